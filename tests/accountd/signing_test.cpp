// Signing of storage requests: who may have what signed, and the signature itself.

#include <gtest/gtest.h>

#include "accountd/account_service.h"
#include "accountd/account_test_server.h"
#include "accountd/request_signing.h"

namespace tessellink::accountd::test {
namespace {

// Builds the text a request signature covers. It is the method, an empty Content-MD5 line, the
// content type, the date, an optional x-amz-meta-version header line and then the resource, with
// lines joined by "\n". For example, ("GET", "", d, "/b/o") gives "GET\n\n\nd\n/b/o".
std::string StringToSign(const std::string& method, const std::string& content_type, const std::string& date,
                         const std::string& resource, const std::string& version = "") {
  std::string text = method + "\n\n" + content_type + "\n" + date + "\n";
  // The version line sits between the date and the resource. A version such as
  // "1\nx-amz-acl:public-read" therefore slips a second header line into the text, which the
  // refusal table uses.
  if (!version.empty()) text += "x-amz-meta-version:" + version + "\n";
  return text + resource;
}

// Registers two users so that each test has an owner and another user whose object must not be
// signed for the owner.
class Signing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Register("alice", "pw", "a@x").ok());
    ASSERT_TRUE(server_.Register("bob", "pw2", "b@x").ok());
  }
  // Returns a request date shifted by shift_seconds from kServerTime and written in a zone
  // zone_minutes from UTC. The default of 480 puts a "+" in the offset, which the literal-plus
  // test relies on.
  std::string Now(int shift_seconds = 0, int zone_minutes = 480) {
    return RequestDate(kServerTime + shift_seconds, zone_minutes);
  }

  AccountTestServer server_;
};

TEST_F(Signing, SignsTheUsersOwnRequests) {
  // Covers PUT with and without a version, GET and HEAD with an empty content type, and dates 900
  // seconds (15 minutes) early or late in other zones. All are accepted, because the date is
  // compared as an instant and 15 minutes is still inside the window.
  const std::string cases[] = {
      StringToSign("PUT", "binary/octet-stream", Now(), "/corvane_bmk/alice.xbel", "7"),
      StringToSign("PUT", "text/html", Now(), "/corvane_bmk/alice.xbel"),
      StringToSign("GET", "", Now(), "/corvane_bmk/alice.xbel"),
      StringToSign("HEAD", "", Now(-900, -300), "/corvane_bmk/alice.xbel"),
      StringToSign("GET", "", Now(900, 0), "/corvane_bmk/alice.xbel"),
  };
  for (const std::string& text : cases) {
    // On success reply.desc holds the signature itself rather than a message.
    MsgResult reply = server_.Sign("alice", "pw", text);
    ASSERT_TRUE(reply.ok()) << text << ": " << reply.desc;
    // The signature travels percent-encoded: no "+", "/" or "=" left in it.
    EXPECT_EQ(reply.desc.find_first_of("+/="), std::string::npos) << reply.desc;
    // After percent-decoding, the reply equals the signature of the exact text under the service
    // key, so the service signs the bytes it was sent unchanged.
    EXPECT_EQ(PercentDecodeForTest(reply.desc), ExpectedSignature(kSecretKey, text)) << text;
  }
}

TEST_F(Signing, RefusesWhatTheUserMayNotHaveSigned) {
  // The only resource alice may have signed is this one: the bucket, then her name with exact
  // letter case plus ".xbel", with no query.
  const std::string own = "/corvane_bmk/alice.xbel";
  // Each refusal has its own message. A bad login, including an unknown user, gives kWrongLogin.
  // Another object, bucket, listing or query, or a method other than upper-case GET, HEAD or PUT,
  // gives kSignNotAllowed. A date more than 15 minutes off gives kDateOff. A broken layout gives
  // kSignMalformed: a missing or GMT date, a filled MD5 line, a missing or extra line, a non-digit
  // version, a carriage return or empty text.
  struct Case {
    const char* why;
    std::string user, password, text, message;
  } cases[] = {
      {"wrong password", "alice", "pw2", StringToSign("GET", "", Now(), own), std::string(kWrongLogin)},
      {"unknown user", "carol", "pw", StringToSign("GET", "", Now(), "/corvane_bmk/carol.xbel"), std::string(kWrongLogin)},
      {"other user's object", "alice", "pw", StringToSign("GET", "", Now(), "/corvane_bmk/bob.xbel"),
       std::string(kSignNotAllowed)},
      {"other letter case", "alice", "pw", StringToSign("GET", "", Now(), "/corvane_bmk/Alice.xbel"),
       std::string(kSignNotAllowed)},
      {"other bucket", "alice", "pw", StringToSign("GET", "", Now(), "/other/alice.xbel"), std::string(kSignNotAllowed)},
      {"sub-resource", "alice", "pw", StringToSign("GET", "", Now(), own + "?acl"), std::string(kSignNotAllowed)},
      {"bucket listing", "alice", "pw", StringToSign("GET", "", Now(), "/corvane_bmk/"), std::string(kSignNotAllowed)},
      {"DELETE", "alice", "pw", StringToSign("DELETE", "", Now(), own), std::string(kSignNotAllowed)},
      {"POST", "alice", "pw", StringToSign("POST", "", Now(), own), std::string(kSignNotAllowed)},
      {"lower-case get", "alice", "pw", StringToSign("get", "", Now(), own), std::string(kSignNotAllowed)},
      {"16 minutes late", "alice", "pw", StringToSign("GET", "", Now(-960), own), std::string(kDateOff)},
      {"16 minutes early", "alice", "pw", StringToSign("PUT", "text/html", Now(960, -600), own), std::string(kDateOff)},
      {"no date", "alice", "pw", StringToSign("GET", "", "", own), std::string(kSignMalformed)},
      {"GMT date", "alice", "pw", StringToSign("GET", "", "Tue, 09 Dec 2008 08:22:05 GMT", own),
       std::string(kSignMalformed)},
      {"content MD5", "alice", "pw", "GET\nabc\n\n" + Now() + "\n" + own, std::string(kSignMalformed)},
      {"too few lines", "alice", "pw", "GET\n\n" + Now() + "\n" + own, std::string(kSignMalformed)},
      {"extra header", "alice", "pw", StringToSign("GET", "", Now(), own, "1\nx-amz-acl:public-read"),
       std::string(kSignMalformed)},
      {"bad version", "alice", "pw", StringToSign("PUT", "text/html", Now(), own, "1x"), std::string(kSignMalformed)},
      {"carriage return", "alice", "pw", StringToSign("GET", "", Now(), own + "\r"), std::string(kSignMalformed)},
      {"empty", "alice", "pw", "", std::string(kSignMalformed)},
  };
  for (const Case& c : cases) {
    MsgResult reply = server_.Sign(c.user, c.password, c.text);
    // "FALSE" marks a refusal, and desc carries the message the client sees.
    EXPECT_EQ(reply.result, "FALSE") << c.why;
    EXPECT_EQ(reply.desc, c.message) << c.why;
  }
}

// The window is measured against the service's own clock set by set_now, not the wall clock. The
// same text fails at 16 minutes past and passes at exactly 15, so the 15-minute edge is accepted.
TEST_F(Signing, FollowsTheServiceClock) {
  const std::string text = StringToSign("GET", "", Now(), "/corvane_bmk/alice.xbel");
  server_.set_now(kServerTime + 16 * 60);
  EXPECT_EQ(server_.Sign("alice", "pw", text).desc, kDateOff);
  server_.set_now(kServerTime + 15 * 60);
  EXPECT_TRUE(server_.Sign("alice", "pw", text).ok());
}

// A name that ends the path early would have the service sign another user's object.
TEST_F(Signing, NeverSignsForANameThatChangesTheStoragePath) {
  // The "?" and "=" turn the resource into "/corvane_bmk/bob.xbel?versionId=x.xbel", a query on
  // bob's object.
  const std::string name = "bob.xbel?versionId=x";
  const std::string text = StringToSign("PUT", "binary/octet-stream", Now(), "/corvane_bmk/" + name + ".xbel", "9");
  EXPECT_EQ(server_.Register(name, "pw", "m@x").result, "FALSE");
  // Bypasses the name rule so that Sign is shown to check the name on its own and not rely on
  // registration having refused it.
  server_.AddAccountDirectly(name, "pw");  // registered before the name rule
  MsgResult reply = server_.Sign(name, "pw", text);
  EXPECT_EQ(reply.result, "FALSE");
  // A bad user name has its own message, distinct from kSignNotAllowed.
  EXPECT_EQ(reply.desc, kNameNotAllowed);
  // The signing rule itself refuses it too, even with the resource built from that name.
  EXPECT_EQ(CheckStringToSign(text, name, kServerTime), SignCheck::kNotAllowed);
  // A name made of letters, a dot and an underscore builds an allowed resource, so dots and
  // underscores in names are not refused outright.
  EXPECT_EQ(CheckStringToSign(StringToSign("GET", "", Now(), "/corvane_bmk/a.b_c.xbel"), "a.b_c", kServerTime),
            SignCheck::kAllowed);
}

TEST_F(Signing, LiteralPlusInTheQueryStandsForItself) {
  // The program escapes "+" itself; a hand-written request with "+0800" works too.
  std::string date = Now();
  // The default zone gives a "+0800"-style offset, which is the character this test needs.
  ASSERT_NE(date.find('+'), std::string::npos);
  const std::string text = StringToSign("GET", "", date, "/corvane_bmk/alice.xbel");
  std::string escaped = EscapeValue(text);
  // Turns every %2B back into a raw "+", as a hand-written URL would have it. The service must
  // read it as "+" and not as a space, or the signed date would differ.
  for (size_t at = escaped.find("%2B"); at != std::string::npos; at = escaped.find("%2B")) escaped.replace(at, 3, "+");
  // The password goes in the query as the MD5 hex of the plain password.
  MsgResult reply =
      server_.GetRaw("/bmkuserlogin.php?UserName=alice&Password=" + Md5Hex("pw") + "&Auth=" + escaped);
  ASSERT_TRUE(reply.ok()) << reply.desc;
  EXPECT_EQ(PercentDecodeForTest(reply.desc), ExpectedSignature(kSecretKey, text));
}

TEST(SignatureTest, MatchesTheS3DocumentationExample) {
  // Signature returns plain base64 that may contain "+", "/" and "=". Percent-encoding is added
  // only to the Sign reply.
  EXPECT_EQ(Signature("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                      "GET\n\n\nTue, 27 Mar 2007 19:36:42 +0000\n/johnsmith/photos/puppy.jpg"),
            "bWq2s1WEIj+Ydj0vQ697zp+IXMU=");
}

// Only the form "Day, D Mon YYYY HH:MM:SS +HHMM" parses. The day may have one or two digits and
// the day name must match the date. Month names keep their case, the offset needs a sign and four
// digits, and nothing may trail. Failures give nullopt.
TEST(RequestDateTest, ParsesTheProgramsFormOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> unix_seconds;
  } cases[] = {
      {"Tue, 9 Dec 2008 16:22:05 +0800", 1228810925},
      {"Tue, 09 Dec 2008 16:22:05 +0800", 1228810925},
      {"Tue, 9 Dec 2008 03:22:05 -0500", 1228810925},
      {"Tue, 9 Dec 2008 08:22:05 +0000", 1228810925},
      {"Tue, 9 Dec 2008 13:52:05 +0530", 1228810925},
      {"Thu, 1 Jan 1970 00:00:00 +0000", 0},
      {"Thu, 29 Feb 2024 12:00:00 +0000", 1709208000},
      {"Wed, 9 Dec 2008 16:22:05 +0800", std::nullopt},   // wrong day name
      {"Thu, 29 Feb 2023 12:00:00 +0000", std::nullopt},  // no such day
      {"Tue, 9 Dec 2008 24:00:00 +0800", std::nullopt},
      {"Tue, 9 Dec 2008 16:60:05 +0800", std::nullopt},
      {"Tue, 9 Dec 2008 16:22:05 0800", std::nullopt},
      {"Tue, 9 Dec 2008 16:22:05 +08", std::nullopt},
      {"Tue, 9 Dec 2008 16:22:05 +0800 ", std::nullopt},
      {"Tue, 9 dec 2008 16:22:05 +0800", std::nullopt},
      {"Tue 9 Dec 2008 16:22:05 +0800", std::nullopt},
      {"Tue, 9 Dec 08 16:22:05 +0800", std::nullopt},
      {"Tue, 9 Dec 2008 16:22:05 GMT", std::nullopt},
      {"Tue, 9 Dec 2008 16:22:05 +1500", std::nullopt},
      {"", std::nullopt},
  };
  // The offset is subtracted, so the first five rows, one instant written in different zones, give
  // one value. For example, 16:22:05 at +0800 is 08:22:05 at +0000.
  for (const Case& c : cases) EXPECT_EQ(ParseRequestDate(c.text), c.unix_seconds) << c.text;
}

}  // namespace
}  // namespace tessellink::accountd::test
