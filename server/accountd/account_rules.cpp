/*
 * Applies the rules for a new account's fields. User names go through the program's own
 * CheckAccountName, emails are checked here for emptiness, UTF-8, control bytes and byte length,
 * and UserNameKey case-folds a name into the form under which names are unique.
 */
#include "accountd/account_rules.h"

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "app/account_name.h"

namespace tessellink::accountd {

namespace {

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    // Bytes 0x80 and up pass, so multibyte UTF-8 is left to IsValidUtf8.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  while (i < length) {
    UChar32 c;
    // U8_NEXT steps i past one code point and sets c negative on an ill-formed sequence, such as a
    // lone 0x80 byte.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::optional<std::string> CheckNewUserName(std::string_view name) {
  const AccountNameFault fault = CheckAccountName(name);
  if (fault == AccountNameFault::kNone) return std::nullopt;
  return std::string(AccountNameMessage(fault));
}

bool IsUsableUserName(std::string_view name) { return CheckAccountName(name) == AccountNameFault::kNone; }

std::optional<std::string> CheckEmail(std::string_view email) {
  if (email.empty()) return "EMail can not be empty.";
  if (!IsValidUtf8(email) || HasControlCharacter(email)) return "EMail holds characters that are not allowed.";
  // The limit counts bytes, so 254 bytes of multibyte text are fewer characters.
  if (email.size() > kMaxEmailBytes) {
    return "EMail is too long (at most " + std::to_string(kMaxEmailBytes) + " characters).";
  }
  return std::nullopt;
}

std::string UserNameKey(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  // With default folding, "Alice" and "ALICE" both give the key "alice".
  text.foldCase();
  std::string key;
  text.toUTF8String(key);
  return key;
}

}  // namespace tessellink::accountd
