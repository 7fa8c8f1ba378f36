/*
 * Tests the account form checks and the helpers that write an account into the settings file. Each
 * check returns the message of its first failing rule, or an empty string when the input passes.
 * The new-account table pins the order of the rules: empty name, then illegal characters, then
 * empty password, then empty email, then confirmation.
 */
#include "sync/account_checks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "sync/s3_storage.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

// The message names space, +, -, * and /. The cases put each of these at a different place in the
// name, from the middle to the last character.
constexpr const char* kIllegal = "Illegal character found in User name, please do not use space,+,-,*,/ in text";

struct NewAccountCase {
  const char* name;
  const char* user;
  const char* password;
  const char* confirmation;
  const char* email;
  const char* message;  // empty: passes
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const NewAccountCase& c, std::ostream* os) { *os << c.name; }

class NewAccountChecks : public testing::TestWithParam<NewAccountCase> {};

// The first failing check wins, in the page's order.
TEST_P(NewAccountChecks, FirstFailureInThePagesOrder) {
  const NewAccountCase& c = GetParam();
  EXPECT_EQ(CheckNewAccount(c.user, c.password, c.confirmation, c.email), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NewAccountChecks,
    testing::Values(
        NewAccountCase{"passes", "alice_1.x", "pw", "pw", "a@example.com", ""},
        NewAccountCase{"everything_empty", "", "", "x", "", "User name can't be empty"},
        NewAccountCase{"blank_in_name_before_empty_password", "al ice", "", "", "", kIllegal},
        NewAccountCase{"plus", "a+b", "pw", "pw", "e", kIllegal},
        NewAccountCase{"minus", "a-b", "pw", "pw", "e", kIllegal},
        NewAccountCase{"star", "a*b", "pw", "pw", "e", kIllegal},
        NewAccountCase{"slash_last", "ab/", "pw", "pw", "e", kIllegal},
        NewAccountCase{"empty_password_before_email", "alice", "", "", "", "Password can not be empty."},
        NewAccountCase{"empty_email_before_mismatch", "alice", "pw", "other", "", "EMail can not be empty."},
        NewAccountCase{"mismatch", "alice", "pw", "pw2", "e", "Password does not match the text in Confirm Password"},
        NewAccountCase{"letter_case_mismatch", "alice", "Pw", "pw", "e",
                       "Password does not match the text in Confirm Password"}),
    [](const testing::TestParamInfo<NewAccountCase>& info) { return std::string(info.param.name); });

// Login has no email or confirmation. Its empty-name message reads "can not", not the "can't" of
// the new-account check, and an illegal name is still caught once a password is given.
TEST(AccountChecks, LoginAsksOnlyNameAndPassword) {
  EXPECT_EQ(CheckLogin("", ""), "User name can not be empty");
  EXPECT_EQ(CheckLogin("bob", ""), "Password can not be empty.");
  EXPECT_EQ(CheckLogin("b b", "pw"), kIllegal);
  EXPECT_EQ(CheckLogin("bob", "pw"), "");
}

// The mismatch is checked before emptiness, so an empty password with a non-empty confirmation
// reports the mismatch. Only when both are empty does the empty message appear, and that text
// contains two spaces.
TEST(AccountChecks, NewPasswordConfirmationFirstThenEmpty) {
  EXPECT_EQ(CheckNewPassword("a", "b"), "Confirm password does not match the password!");
  EXPECT_EQ(CheckNewPassword("", "x"), "Confirm password does not match the password!");
  EXPECT_EQ(CheckNewPassword("", ""), "The password  can not be empty!");
  EXPECT_EQ(CheckNewPassword("new", "new"), "");
}

// The settings are reloaded strictly from the folder's settings file, and the password is compared
// with Scramble of the plain text. The later login gives no email, yet the registered address
// survives in the file.
TEST(AccountChecks, StoringAnAccountWritesTheSettingsFileAndALoginKeepsTheEmail) {
  test::TempDir dir;
  TXMLAppSettingType settings;
  StoreRegisteredAccount(settings, dir.path(), "alice", "s3cret", "a@example.com");
  TXMLAppSettingType stored = LoadAppSettingStrict(dir / kAppSettingFileName);
  EXPECT_EQ(stored.Tesselsync().Username(), "alice");
  EXPECT_EQ(stored.Tesselsync().Password(), Scramble("s3cret"));
  EXPECT_EQ(stored.Tesselsync().Email(), "a@example.com");

  StoreLoggedInAccount(settings, dir.path(), "bob", "other");
  stored = LoadAppSettingStrict(dir / kAppSettingFileName);
  EXPECT_EQ(stored.Tesselsync().Username(), "bob");
  EXPECT_EQ(stored.Tesselsync().Password(), Scramble("other"));
  EXPECT_EQ(stored.Tesselsync().Email(), "a@example.com");
}

// RefusalText prefers the Desc of the storage's last reply and falls back to the given text only
// when Desc is empty.
TEST(AccountChecks, RefusalTextFallsBackOnlyWithoutAReason) {
  TS3Storage storage;
  storage.LastReply.Desc = "User name already exists.";
  EXPECT_EQ(RefusalText(storage, "Login failed."), "User name already exists.");
  storage.LastReply.Desc.clear();
  EXPECT_EQ(RefusalText(storage, "Login failed."), "Login failed.");
}

}  // namespace
}  // namespace tessellink
