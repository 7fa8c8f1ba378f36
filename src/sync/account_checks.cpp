/*
 * Checks the account forms' input before anything is sent, and stores an accepted account in the
 * settings. Each single check returns one fixed message or an empty text. CheckNewAccount and
 * CheckLogin chain those checks in the pages' order and return the first message that is not
 * empty. StoreRegisteredAccount and StoreLoggedInAccount write the account into the Tesselsync
 * section and save the settings file. RefusalText chooses between the service's last reason and
 * the caller's text.
 */
#include "sync/account_checks.h"

#include "app/account_name.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "sync/s3_storage.h"

namespace tessellink {

namespace {

// The empty name has a message of its own on each page.
std::string NameRule(std::string_view user) {
  // CheckAccountName gives a fault code: kNone becomes the empty text that means the name passes,
  // and any other fault becomes its fixed message.
  const AccountNameFault fault = CheckAccountName(user);
  return fault == AccountNameFault::kNone ? std::string() : std::string(AccountNameMessage(fault));
}

}  // namespace

std::string CheckNewUserName(std::string_view user) {
  // The empty test runs first, so NameRule never sees an empty name; only this wording differs
  // from the login check.
  if (user.empty()) return "User name can't be empty";
  return NameRule(user);
}

std::string CheckLoginUserName(std::string_view user) {
  if (user.empty()) return "User name can not be empty";
  return NameRule(user);
}

std::string CheckPasswordGiven(std::string_view password) {
  return password.empty() ? "Password can not be empty." : "";
}

std::string CheckEmailGiven(std::string_view email) { return email.empty() ? "EMail can not be empty." : ""; }

std::string CheckPasswordConfirmed(std::string_view password, std::string_view confirmation) {
  return password == confirmation ? "" : "Password does not match the text in Confirm Password";
}

std::string CheckNewAccount(std::string_view user, std::string_view password, std::string_view confirmation,
                            std::string_view email) {
  // All four checks run before the loop looks at them. The first message in list order wins: an
  // empty user name together with a mismatched confirmation reports only the user name.
  for (std::string message : {CheckNewUserName(user), CheckPasswordGiven(password), CheckEmailGiven(email),
                              CheckPasswordConfirmed(password, confirmation)})
    if (!message.empty()) return message;
  return {};
}

std::string CheckLogin(std::string_view user, std::string_view password) {
  // The password is checked only when the name passes.
  std::string message = CheckLoginUserName(user);
  return message.empty() ? CheckPasswordGiven(password) : message;
}

std::string CheckNewPassword(std::string_view newPassword, std::string_view confirmation) {
  // The mismatch is tested before emptiness: "" confirmed by "x" reports the mismatch, and only ""
  // confirmed by "" reports the empty password.
  if (newPassword != confirmation) return "Confirm password does not match the password!";
  if (newPassword.empty()) return "The password  can not be empty!";
  return {};
}

void StoreRegisteredAccount(TXMLAppSettingType& settings, const std::filesystem::path& dataFolder,
                            std::string_view user, std::string_view password, std::string_view email) {
  TXMLTesselsyncType account = settings.Tesselsync();
  account.SetUsername(std::string(user));
  // Only the scrambled form of the password reaches the settings.
  account.SetPassword(Scramble(std::string(password)));
  account.SetEmail(std::string(email));
  SaveSettings(settings, dataFolder);
}

void StoreLoggedInAccount(TXMLAppSettingType& settings, const std::filesystem::path& dataFolder,
                          std::string_view user, std::string_view password) {
  TXMLTesselsyncType account = settings.Tesselsync();
  account.SetUsername(std::string(user));
  // Unlike a registration, the e-mail member is not written.
  account.SetPassword(Scramble(std::string(password)));
  SaveSettings(settings, dataFolder);
}

std::string RefusalText(const TS3Storage& storage, std::string_view fallback) {
  // ReadReply puts a raw body that is not a Msg document into Desc, so even an unreadable answer
  // is shown instead of the fallback.
  return storage.LastReply.Desc.empty() ? std::string(fallback) : storage.LastReply.Desc;
}

}  // namespace tessellink
