#pragma once
// The rule for account user names, one for the program and the account service.
//
// A name becomes the storage object "/corvane_bmk/<name>.xbel" and travels
// unescaped in the storage address and in the string the service signs, so it
// may hold only characters that mean nothing in a path or a query: the ASCII
// letters, the digits, "." and "_"; it begins with a letter or a digit (no ".",
// ".." or hidden-file look-alikes) and has 1 to 64 characters. "-" stays out,
// as the program has always refused it; whatever that old check refused
// (blanks, "+", "-", "*", "/") keeps its old message.
//
// Header-only and free of dependencies: the account service links no core
// library and checks names with this same function.

#include <cstddef>
#include <string_view>

namespace tessellink {

inline constexpr std::size_t kMaxAccountNameLength = 64;

enum class AccountNameFault {
  kNone,
  kEmpty,
  kIllegalCharacter,   // a blank, "+", "-", "*" or "/"
  kOtherCharacter,     // anything else but letters, digits, "." and "_"
  kBadFirstCharacter,  // "." or "_" first
  kTooLong,
};

constexpr bool IsAccountNameLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr AccountNameFault CheckAccountName(std::string_view name) {
  if (name.empty()) return AccountNameFault::kEmpty;
  if (name.find_first_of(" +-*/") != std::string_view::npos) return AccountNameFault::kIllegalCharacter;
  for (char c : name) {
    if (!IsAccountNameLetterOrDigit(c) && c != '.' && c != '_') return AccountNameFault::kOtherCharacter;
  }
  if (!IsAccountNameLetterOrDigit(name.front())) return AccountNameFault::kBadFirstCharacter;
  if (name.size() > kMaxAccountNameLength) return AccountNameFault::kTooLong;
  return AccountNameFault::kNone;
}

// What to tell the user; empty for kNone.
constexpr std::string_view AccountNameMessage(AccountNameFault fault) {
  switch (fault) {
    case AccountNameFault::kNone: return {};
    case AccountNameFault::kEmpty: return "User name can't be empty.";
    case AccountNameFault::kIllegalCharacter:
      return "Illegal character found in User name, please do not use space,+,-,*,/ in text";
    case AccountNameFault::kOtherCharacter:
      return "User name may only contain the letters A-Z and a-z, the digits 0-9, \".\" and \"_\".";
    case AccountNameFault::kBadFirstCharacter: return "User name must begin with a letter or a digit.";
    case AccountNameFault::kTooLong: return "User name is too long (at most 64 characters).";
  }
  return {};
}

}  // namespace tessellink
