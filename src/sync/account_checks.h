#pragma once
// What the account forms check before anything is sent, and the messages
// they show: one copy for the account wizard, the change password dialog and
// the command line. Each check answers the first message that applies, or an
// empty text when the input passes.

#include <filesystem>
#include <string>
#include <string_view>

namespace tessellink {

class TS3Storage;
class TXMLAppSettingType;

// A new account's user name: not empty, and no character the storage address
// cannot carry (the account name rule of app/account_name.h).
std::string CheckNewUserName(std::string_view user);
// A login's user name: not empty, and held to the same rule.
std::string CheckLoginUserName(std::string_view user);
std::string CheckPasswordGiven(std::string_view password);
std::string CheckEmailGiven(std::string_view email);
// Compared exactly: a difference in letter case is a mismatch.
std::string CheckPasswordConfirmed(std::string_view password, std::string_view confirmation);

// The pages' Next checks, in the order the pages make them.
std::string CheckNewAccount(std::string_view user, std::string_view password, std::string_view confirmation,
                            std::string_view email);
std::string CheckLogin(std::string_view user, std::string_view password);
// The change password dialog's OK: the confirmation first, then the new password.
std::string CheckNewPassword(std::string_view newPassword, std::string_view confirmation);

// After a successful registration or login: the account goes into the
// "Tesselsync" section (the password scrambled) and the settings file is
// written. A login leaves the stored e-mail as it is. Throws AppError when the
// file cannot be written.
void StoreRegisteredAccount(TXMLAppSettingType& settings, const std::filesystem::path& dataFolder, std::string_view user,
                            std::string_view password, std::string_view email);
void StoreLoggedInAccount(TXMLAppSettingType& settings, const std::filesystem::path& dataFolder, std::string_view user,
                          std::string_view password);

// The service's refusal, or `fallback` when it gave no reason (no answer at all).
std::string RefusalText(const TS3Storage& storage, std::string_view fallback);

}  // namespace tessellink
