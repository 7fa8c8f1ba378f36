#pragma once
// What a new account may look like.

#include <optional>
#include <string>
#include <string_view>

namespace tessellink::accountd {

inline constexpr size_t kMaxEmailBytes = 254;

// The message that refuses a new user name, or nothing when it is acceptable: the
// program's own rule (app/account_name.h), since the name becomes the storage
// object's key and the program checks it before sending.
std::optional<std::string> CheckNewUserName(std::string_view name);

// True when the name may log in and have requests signed. Names registered under
// older, looser rules may not: their storage path could be another user's.
bool IsUsableUserName(std::string_view name);

std::optional<std::string> CheckEmail(std::string_view email);

// The form under which names are unique: Unicode case folding, so that "Alice" and
// "ALICE" cannot be two accounts with two storage objects. Expects valid UTF-8.
std::string UserNameKey(std::string_view name);

bool IsValidUtf8(std::string_view text);

}  // namespace tessellink::accountd
