// Register, log in, change password over real HTTP requests.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "accountd/account_service.h"
#include "accountd/account_test_server.h"

namespace tessellink::accountd::test {
namespace {

// gtest makes a fresh fixture for each test, so each test starts with its own AccountTestServer
// and none of the other tests' accounts.
class AccountRequests : public ::testing::Test {
 protected:
  AccountTestServer server_;
};

TEST_F(AccountRequests, RegisterThenLogInAnswersMsgDocuments) {
  // Register sends the password as its MD5 hex digest; even refusals come back with status 200 and
  // the outcome in Result and Desc.
  MsgResult created = server_.Register("alice", "secret", "alice@example.org");
  EXPECT_EQ(created.status, 200);
  EXPECT_EQ(created.content_type, "text/xml");
  EXPECT_TRUE(created.ok()) << created.desc;

  EXPECT_TRUE(server_.Login("alice", "secret").ok());

  MsgResult wrong = server_.Login("alice", "Secret");
  EXPECT_EQ(wrong.status, 200);
  EXPECT_EQ(wrong.result, "FALSE");
  EXPECT_EQ(wrong.desc, kWrongLogin);
  EXPECT_EQ(server_.Login("bob", "secret").desc, kWrongLogin);
  // The account is the name as registered.
  EXPECT_EQ(server_.Login("Alice", "secret").desc, kWrongLogin);
}

// The cases go through Get rather than Register, so the Password field carries the given text
// unchanged; this is what lets the digest cases send malformed digests.
TEST_F(AccountRequests, RegistrationRefusals) {
  ASSERT_TRUE(server_.Register("alice", "secret", "a@example.org").ok());
  const std::string digest = Md5Hex("pw");
  const std::string old_rule = "Illegal character found in User name, please do not use space,+,-,*,/ in text";
  const std::string letters = "User name may only contain the letters A-Z and a-z, the digits 0-9, \".\" and \"_\".";
  const std::string first = "User name must begin with a letter or a digit.";
  // "a@b c" breaks both the old character rule (the space) and the letters rule (the @) and gets
  // the old message, so the old rule is checked first. "other case" shows that registration
  // compares names without regard to letter case, while login does not accept "Alice" for "alice".
  struct Case {
    const char* why;
    std::string user, password, email, message;
  } cases[] = {
      {"empty name", "", digest, "e@x", "User name can't be empty."},
      {"blank", "a b", digest, "e@x", old_rule},
      {"plus", "a+b", digest, "e@x", old_rule},
      {"minus", "a-b", digest, "e@x", old_rule},
      {"star", "a*b", digest, "e@x", old_rule},
      {"slash", "a/b", digest, "e@x", old_rule},
      {"old rule first", "a@b c", digest, "e@x", old_rule},
      // Each of these would change the storage path the service signs for, or never sync.
      {"query", "bob.xbel?versionId=x", digest, "e@x", letters},
      {"fragment", "bob.xbel#x", digest, "e@x", letters},
      {"escape", "bob%2Exbel", digest, "e@x", letters},
      {"backslash", "a\\b", digest, "e@x", letters},
      {"ampersand", "a&b", digest, "e@x", letters},
      {"at", "a@b", digest, "e@x", letters},
      {"apostrophe", "o'neil", digest, "e@x", letters},
      {"non-ASCII letter", "\xc3\xa9lise", digest, "e@x", letters},
      {"control", "a\tb", digest, "e@x", letters},
      {"NUL", std::string("a\0b", 3), digest, "e@x", letters},
      {"not UTF-8", "a\xff", digest, "e@x", letters},
      {"dot", ".", digest, "e@x", first},
      {"dot dot", "..", digest, "e@x", first},
      {"hidden", ".alice", digest, "e@x", first},
      {"underscore first", "_alice", digest, "e@x", first},
      {"too long", std::string(65, 'n'), digest, "e@x", "User name is too long (at most 64 characters)."},
      {"short digest", "carol", digest.substr(1), "e@x", std::string(kBadDigest)},
      {"not hex", "carol", std::string(31, 'a') + "g", "e@x", std::string(kBadDigest)},
      {"no email", "carol", digest, "", "EMail can not be empty."},
      {"same name", "alice", digest, "e@x", std::string(kNameTaken)},
      {"other case", "ALICE", digest, "e@x", std::string(kNameTaken)},
  };
  for (const Case& c : cases) {
    MsgResult reply = server_.Get("/test.php", {{"UserName", c.user}, {"Password", c.password}, {"EMail", c.email}});
    EXPECT_EQ(reply.result, "FALSE") << c.why;
    EXPECT_EQ(reply.desc, c.message) << c.why;
  }
  // Names that pass: exactly 64 characters, a single digit, dots and an underscore after a letter,
  // repeated and trailing dots, and a name ending in .xbel.
  for (const std::string& name : {std::string(64, 'n'), std::string("Bob.Smith_2"), std::string("7"),
                                  std::string("x..y."), std::string("alice.xbel")}) {
    EXPECT_TRUE(server_.Register(name, "pw", "e@x").ok()) << name;
  }
  // The refused "carol" requests left nothing behind.
  EXPECT_TRUE(server_.Register("carol", "pw", "e@x").ok());
}

TEST_F(AccountRequests, EscapedSeparatorsInTheNameReachTheServiceWhole) {
  // EscapeValue percent-encodes &, =, ?, % and #, so the whole name arrives as one UserName value
  // and the letters rule refuses it.
  MsgResult reply = server_.Register("a&b=c?d%e#f", "pw", "x@y");
  EXPECT_EQ(reply.result, "FALSE");
  EXPECT_NE(reply.desc.find("may only contain"), std::string::npos) << reply.desc;
  // No account "a" appeared from a split query.
  EXPECT_TRUE(server_.Register("a", "pw", "x@y").ok());
}

// Accounts registered before the name rule get a clear refusal, whatever the password.
TEST_F(AccountRequests, AccountsWithNamesTheRuleRefusesCannotBeUsed) {
  const std::string names[] = {"bob.xbel?versionId=x", "\xc3\xa9lise", "o'neil", "a@b", "a&b=c"};
  for (const std::string& name : names) {
    // AddAccountDirectly writes through the store and skips registration's name checks, which
    // stands in for accounts made before the rule.
    server_.AddAccountDirectly(name, "pw");
    // The right and the wrong password get the same kNameNotAllowed answer.
    EXPECT_EQ(server_.Login(name, "pw").desc, kNameNotAllowed) << name;
    EXPECT_EQ(server_.Login(name, "wrong").desc, kNameNotAllowed) << name;
    MsgResult change = server_.Get(
        "/tochangepwd.php", {{"UserName", name}, {"OldPassword", Md5Hex("pw")}, {"NewPassword", Md5Hex("new")}});
    EXPECT_EQ(change.desc, kNameNotAllowed) << name;
  }
  // An unknown name the rule refuses gets the same answer: it tells nothing about who exists.
  EXPECT_EQ(server_.Login("nobody@x", "pw").desc, kNameNotAllowed);
  // An empty name gets the wrong-login answer, not kNameNotAllowed.
  EXPECT_EQ(server_.Login("", "pw").desc, kWrongLogin);
}

TEST_F(AccountRequests, ChangePassword) {
  ASSERT_TRUE(server_.Register("alice", "old", "a@x").ok());
  // Sends the digests as given, so a test can pass text that is not a digest.
  auto change = [&](const std::string& user, const std::string& old_digest, const std::string& new_digest) {
    return server_.Get("/tochangepwd.php", {{"UserName", user}, {"OldPassword", old_digest}, {"NewPassword", new_digest}});
  };
  EXPECT_EQ(change("alice", Md5Hex("wrong"), Md5Hex("new")).desc, kWrongLogin);
  EXPECT_EQ(change("nobody", Md5Hex("old"), Md5Hex("new")).desc, kWrongLogin);
  // A right old password with a malformed new digest is refused with kBadDigest; the next check
  // shows that the old password still works.
  EXPECT_EQ(change("alice", Md5Hex("old"), "not a digest").desc, kBadDigest);
  EXPECT_TRUE(server_.Login("alice", "old").ok()) << "refusals change nothing";

  MsgResult changed = change("alice", Md5Hex("old"), Md5Hex("new"));
  EXPECT_TRUE(changed.ok()) << changed.desc;
  EXPECT_EQ(server_.Login("alice", "old").desc, kWrongLogin);
  EXPECT_TRUE(server_.Login("alice", "new").ok());
}

// Md5Hex yields lowercase hex, so registration stores it from lowercase while login sends the
// uppercased digest.
TEST_F(AccountRequests, DigestIsReadWithoutRegardToHexLetterCase) {
  std::string digest = Md5Hex("pw");
  ASSERT_TRUE(server_.Get("/test.php", {{"UserName", "u"}, {"Password", digest}, {"EMail", "e"}}).ok());
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(server_.Get("/bmkuserlogin.php", {{"UserName", "u"}, {"Password", digest}}).ok());
}

// Reads the accounts table through SQLite, independent of the service's code.
std::vector<std::vector<std::string>> Rows(const std::filesystem::path& file) {
  // Every column is read through sqlite3_column_blob, so an integer column comes back as its
  // decimal text, which the iterations check relies on; NULL becomes an empty string.
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM accounts ORDER BY name", -1, &stmt, nullptr), SQLITE_OK);
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const void* data = sqlite3_column_blob(stmt, i);
      row.emplace_back(data ? static_cast<const char*>(data) : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
    }
    rows.push_back(row);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

std::string RawDigest(const std::string& hex) {
  std::string raw;
  // Each pair of hex digits becomes one byte, so a 32-digit MD5 hex becomes its 16 raw bytes; "0a"
  // becomes byte 10.
  for (size_t i = 0; i < hex.size(); i += 2) raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return raw;
}

TEST_F(AccountRequests, DatabaseHoldsNoDigestAndSaltsEachAccount) {
  ASSERT_TRUE(server_.Register("alice", "same", "a@x").ok());
  ASSERT_TRUE(server_.Register("bob", "same", "b@x").ok());
  ASSERT_TRUE(server_.Get("/tochangepwd.php", {{"UserName", "bob"}, {"OldPassword", Md5Hex("same")},
                                               {"NewPassword", Md5Hex("other")}})
                  .ok());

  const std::string digests[] = {Md5Hex("same"), Md5Hex("other")};
  // The database file is searched as raw bytes for each digest in lowercase hex, uppercase hex and
  // binary form, so the digest would be found whether it was stored as text or as a blob.
  std::string file = tessellink::test::ReadFile(server_.database());
  for (const std::string& digest : digests) {
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(file.find(digest), std::string::npos);
    EXPECT_EQ(file.find(upper), std::string::npos);
    EXPECT_EQ(file.find(RawDigest(digest)), std::string::npos);
  }

  // ORDER BY name puts alice first. The same digest search then runs on each column as SQLite
  // returns it.
  auto rows = Rows(server_.database());
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    for (const std::string& column : row) {
      for (const std::string& digest : digests) EXPECT_EQ(column.find(digest), std::string::npos);
    }
  }
  // Columns: name, name_key, email, salt, hash, iterations, ...
  EXPECT_EQ(rows[0][0], "alice");
  EXPECT_EQ(rows[0][2], "a@x");
  // Each account has a 16-byte salt of its own: alice and bob registered with the same password
  // and still get different salts.
  EXPECT_EQ(rows[0][3].size(), 16u);
  EXPECT_EQ(rows[0][5], std::to_string(kTestIterations));
  EXPECT_NE(rows[0][3], rows[1][3]) << "each account has its own salt";
}

// Six threads register "dave" and "Dave" at the same time. Names match regardless of case, so
// exactly one succeeds and the other five get kNameTaken.
TEST_F(AccountRequests, ConcurrentRegistrationsOfOneNameCreateOneAccount) {
  std::atomic<int> created{0};
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      MsgResult reply = server_.Register(i % 2 ? "Dave" : "dave", "pw" + std::to_string(i), "d@x");
      if (reply.ok()) ++created;
      if (reply.desc == kNameTaken) ++taken;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(taken, 5);
}

TEST_F(AccountRequests, LogHasOneLinePerRequestAndNoDigest) {
  ASSERT_TRUE(server_.Register("alice", "secret", "a@x").ok());
  ASSERT_TRUE(server_.Login("alice", "secret").ok());
  // A request for an unknown path is logged as well, which makes three lines.
  server_.GetRaw("/nothing.php");
  auto lines = server_.log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\"/test.php\" user=\"alice\" register -> OK"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("login -> OK"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Unknown request."), std::string::npos) << lines[2];
  for (const auto& line : lines) {
    EXPECT_EQ(line.find(Md5Hex("secret")), std::string::npos) << line;
    // Login sends only the digest, so neither the hex digest nor the plain password may appear in
    // any line.
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

TEST_F(AccountRequests, UserNameCannotForgeLogLines) {
  // The newline in the name must be written out as \x0a, which keeps the request on one log line.
  server_.Login("x\n2000-01-01 forged", "pw");
  auto lines = server_.log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
  EXPECT_NE(lines[0].find("x\\x0a2000"), std::string::npos) << lines[0];
}

// GetRaw sends each target exactly as written. "%2&" is an incomplete escape and a repeated
// UserName is also malformed. With no parameters the login gives the wrong-login answer, and a
// registration with only a name fails on the digest before the email is looked at.
TEST_F(AccountRequests, OddRequestsStillGetAMsgDocument) {
  struct Case {
    std::string target, result, desc;
  } cases[] = {
      {"/forgetpassword.php", "OK", std::string(kForgotPassword)},
      {"/unknown.php?UserName=a", "FALSE", "Unknown request."},
      {"/bmkuserlogin.php?UserName=a%2&Password=x", "FALSE", "Malformed request."},
      {"/bmkuserlogin.php?UserName=a&UserName=b&Password=x", "FALSE", "Malformed request."},
      {"/bmkuserlogin.php", "FALSE", std::string(kWrongLogin)},
      {"/test.php?UserName=a", "FALSE", std::string(kBadDigest)},
  };
  for (const Case& c : cases) {
    MsgResult reply = server_.GetRaw(c.target);
    EXPECT_EQ(reply.result, c.result) << c.target;
    EXPECT_EQ(reply.desc, c.desc) << c.target;
    // Every answer, whether the request is known or not, is a text/xml Msg document.
    EXPECT_EQ(reply.content_type, "text/xml") << c.target;
  }
}

}  // namespace
}  // namespace tessellink::accountd::test
