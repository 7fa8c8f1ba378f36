// Where a request ends and which limits it breaks, on the bytes received so far.

#include "accountd/request_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace tessellink::accountd {
namespace {

TEST(RequestFramingTest, FindsTheEndOrTheBrokenLimit) {
  // From the cases below: the request line may have 100 bytes without its CRLF, the whole head 200
  // bytes with its closing blank line, and the body 10 bytes.
  const RequestLimits limits{100, 200, 10};
  // 15 + 2 + 7 + 2 + 2 bytes: request line, CRLF, host header, CRLF, and the empty line.
  const std::string get = "GET /x HTTP/1.1\r\nHost: h\r\n\r\n";  // 28 bytes
  using S = FrameStatus;
  // size is the length of the first whole request, body included, and 0 for every other status.
  // Bytes of a following request are not counted, so "next one follows" stays 28. Limits apply
  // before a request is whole: 101 bytes without a line end already pass the request-line limit,
  // and an unfinished 200-byte head still needs its closing blank line, so it cannot end within
  // 200.
  const struct {
    const char* why;
    std::string bytes;
    FrameStatus status;
    size_t size;
  } cases[] = {
      {"nothing yet", "", S::kIncomplete, 0},
      {"half a head", "GET /x HTTP/1.1\r\nHo", S::kIncomplete, 0},
      {"whole", get, S::kComplete, 28},
      {"next one follows", get + "GET /y", S::kComplete, 28},
      {"body", "GET /x HTTP/1.1\r\ncontent-length: 3\r\n\r\nabcGET", S::kComplete, 41},
      {"body on its way", "GET /x HTTP/1.1\r\nContent-Length:  3 \r\n\r\nab", S::kIncomplete, 0},
      {"same length twice", "GET /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nz", S::kComplete, 58},
      {"largest body", "GET /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n" + std::string(10, 'b'), S::kComplete, 49},
      {"request line at the limit", "GET /" + std::string(86, 'a') + " HTTP/1.1\r\n\r\n", S::kComplete, 104},
      {"request line past the limit", "GET /" + std::string(87, 'a') + " HTTP/1.1\r\n\r\n", S::kUriTooLong, 0},
      {"request line past the limit, unfinished", std::string(101, 'a'), S::kUriTooLong, 0},
      {"head at the limit", "GET / HTTP/1.1\r\nX: " + std::string(177, 'x') + "\r\n\r\n", S::kComplete, 200},
      {"head past the limit", "GET / HTTP/1.1\r\nX: " + std::string(178, 'x') + "\r\n\r\n", S::kHeadTooLarge, 0},
      {"head past the limit, unfinished", "GET / HTTP/1.1\r\n" + std::string(184, 'x'), S::kHeadTooLarge, 0},
      {"body past the limit", "GET /x HTTP/1.1\r\nContent-Length: 11\r\n\r\n", S::kBodyTooLarge, 0},
      {"huge body", "GET /x HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", S::kBodyTooLarge, 0},
      {"chunked", "GET /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", S::kLengthRequired, 0},
      {"two lengths", "GET /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", S::kBadRequest, 0},
      {"length not a number", "GET /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", S::kBadRequest, 0},
      {"empty length", "GET /x HTTP/1.1\r\nContent-Length:\r\n\r\n", S::kBadRequest, 0},
  };
  for (const auto& c : cases) {
    // Content-Length is matched in any letter case and with blanks around its value; equal repeats
    // are accepted, while differing ones are bad requests. A length too large for any integer is
    // still kBodyTooLarge.
    const Frame frame = FrameRequest(c.bytes, limits);
    EXPECT_EQ(frame.status, c.status) << c.why;
    EXPECT_EQ(frame.size, c.size) << c.why;
  }
  // kComplete maps to 0, meaning no refusal to send.
  EXPECT_EQ(StatusOf(S::kHeadTooLarge), 431);
  EXPECT_EQ(StatusOf(S::kBodyTooLarge), 413);
  EXPECT_EQ(StatusOf(S::kUriTooLong), 414);
  EXPECT_EQ(StatusOf(S::kLengthRequired), 411);
  EXPECT_EQ(StatusOf(S::kComplete), 0);
}

}  // namespace
}  // namespace tessellink::accountd
