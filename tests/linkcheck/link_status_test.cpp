// Verdicts at the edges of their code ranges, and the texts the status column shows.

#include <gtest/gtest.h>

#include "linkcheck/link_status.h"

namespace tessellink {
namespace {

// Each band is checked at both ends: 200–206 Ok, 300–307 Redirected, 400–417 Error, 500–505
// PossibleError. Every other code, 0 and 6 included, is UnknownError. Only the Error band ticks a
// row when its verdict arrives.
TEST(LinkStatus, CodeRangesGiveTheirVerdictAtBothEdges) {
  const struct {
    int code;
    LinkStatus verdict;
    bool ticks;
  } cases[] = {
      {0, LinkStatus::UnknownError, false},        {6, LinkStatus::UnknownError, false},
      {199, LinkStatus::UnknownError, false},      {200, LinkStatus::Ok, false},
      {206, LinkStatus::Ok, false},                {207, LinkStatus::UnknownError, false},
      {299, LinkStatus::UnknownError, false},      {300, LinkStatus::Redirected, false},
      {307, LinkStatus::Redirected, false},        {308, LinkStatus::UnknownError, false},
      {399, LinkStatus::UnknownError, false},      {400, LinkStatus::Error, true},
      {417, LinkStatus::Error, true},              {418, LinkStatus::UnknownError, false},
      {499, LinkStatus::UnknownError, false},      {500, LinkStatus::PossibleError, false},
      {505, LinkStatus::PossibleError, false},     {506, LinkStatus::UnknownError, false},
      {999, LinkStatus::UnknownError, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VerdictOf(c.code), c.verdict) << c.code;
    EXPECT_EQ(TicksOnArrival(c.code), c.ticks) << c.code;
  }
}

// Other client errors such as 403, 405 and 429 could come from a live page, so only 404 and 410
// are treated as dead.
TEST(LinkStatus, OnlyNotFoundAndGoneAreDeadForSure) {
  for (int code : {0, 6, 200, 301, 400, 401, 403, 405, 409, 411, 417, 429, 451, 500, 501, 503, 599})
    EXPECT_FALSE(IsDeadForSure(code)) << code;
  EXPECT_TRUE(IsDeadForSure(404));
  EXPECT_TRUE(IsDeadForSure(410));
}

// Codes 500–505 ignore the given reason and use a fixed name. Codes from 506 give an empty detail
// even when a reason is given. Codes below 500 pass the reason through unchanged.
TEST(LinkStatus, DetailIsTheFixedNameAbove499AndTheReasonBelow) {
  const struct {
    int code;
    const char* reason;
    const char* detail;
  } cases[] = {
      {404, "Gone Fishing", "Gone Fishing"},     {499, "Odd", "Odd"},
      {500, "Oops", "Internal Server Error"},     {501, "", "Not Implemented"},
      {502, "x", "Bad Gateway"},                  {503, "Busy", "Service Unavailable"},
      {504, "", "Gateway Time-out"},              {505, "", "HTTP Version not supported"},
      {506, "Variant Also Negotiates", ""},       {599, "Custom", ""},
      {6, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DetailOf(c.code, c.reason), c.detail) << c.code;
}

TEST(LinkStatus, ShownTextPutsNoBlankBetweenVerdictAndDetail) {
  // NotChecked shows nothing and Waiting and OK show only their word, whatever detail is passed.
  EXPECT_EQ(StatusText(LinkStatus::NotChecked, "x"), "");
  EXPECT_EQ(StatusText(LinkStatus::Waiting, "x"), "Waiting");
  EXPECT_EQ(StatusText(LinkStatus::Ok, "x"), "OK");
  EXPECT_EQ(StatusText(LinkStatus::Error, "Not Found"), "Error,Not Found");
  EXPECT_EQ(StatusText(LinkStatus::Redirected, "Found"), "Redirected,Found");
  EXPECT_EQ(StatusText(LinkStatus::PossibleError, "Bad Gateway"), "Possible error,Bad Gateway");
  // The detail goes straight after the full stop, as in "Unknow Error.I'm a teapot".
  EXPECT_EQ(StatusText(LinkStatus::UnknownError, ""), "Unknow Error.");
  // The three error kinds count as bad links, which is what AutoSelect ticks. Redirected does not
  // count.
  for (LinkStatus s : {LinkStatus::Error, LinkStatus::PossibleError, LinkStatus::UnknownError})
    EXPECT_TRUE(IsBadLink(s));
  for (LinkStatus s : {LinkStatus::NotChecked, LinkStatus::Waiting, LinkStatus::Ok, LinkStatus::Redirected})
    EXPECT_FALSE(IsBadLink(s));
}

}  // namespace
}  // namespace tessellink
