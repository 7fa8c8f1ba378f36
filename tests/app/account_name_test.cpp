// The user name rule shared by the program and the account service.

#include "app/account_name.h"

#include <gtest/gtest.h>

#include <string>

#include "app/environment_services.h"

namespace tessellink {
namespace {

TEST(AccountName, OnlyCharactersThatCannotChangeTheStoragePath) {
  using F = AccountNameFault;
  const struct {
    std::string name;
    AccountNameFault fault;
  } cases[] = {
      {"alice", F::kNone},
      {"Bob.Smith_2", F::kNone},
      {"7", F::kNone},
      {"x..y.", F::kNone},
      {std::string(64, 'z'), F::kNone},
      {"", F::kEmpty},
      // The program's old refusals keep their own message, wherever they stand.
      {"john smith", F::kIllegalCharacter},
      {"a+b", F::kIllegalCharacter},
      {"a-b", F::kIllegalCharacter},
      {"a*b", F::kIllegalCharacter},
      {"a/b", F::kIllegalCharacter},
      {".a@b-", F::kIllegalCharacter},
      {"bob.xbel?versionId=x", F::kOtherCharacter},
      {"a#b", F::kOtherCharacter},
      {"a%2F", F::kOtherCharacter},
      {"a\\b", F::kOtherCharacter},
      {"a&b=c", F::kOtherCharacter},
      {"a@b", F::kOtherCharacter},
      {"o'neil", F::kOtherCharacter},
      {"J\xC3\xB6rg", F::kOtherCharacter},
      {"a\tb", F::kOtherCharacter},
      {std::string("a\0b", 3), F::kOtherCharacter},
      {"a~b", F::kOtherCharacter},
      {".", F::kBadFirstCharacter},
      {"..", F::kBadFirstCharacter},
      {".profile", F::kBadFirstCharacter},
      {"_x", F::kBadFirstCharacter},
      {std::string(65, 'z'), F::kTooLong},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckAccountName(c.name), c.fault) << c.name;
    EXPECT_EQ(AccountNameMessage(c.fault).empty(), c.fault == F::kNone) << c.name;
    // The wizard's helper applies the same rule.
    EXPECT_EQ(IsValidAccountName(c.name), c.fault == F::kNone) << c.name;
  }
  // Every byte outside the set is refused, each letter and digit taken.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool allowed = IsAccountNameLetterOrDigit(c) || c == '.' || c == '_';
    EXPECT_EQ(CheckAccountName(std::string("a") + c) == F::kNone, allowed) << byte;
  }
  EXPECT_EQ(AccountNameMessage(F::kIllegalCharacter),
            "Illegal character found in User name, please do not use space,+,-,*,/ in text");
}

}  // namespace
}  // namespace tessellink
