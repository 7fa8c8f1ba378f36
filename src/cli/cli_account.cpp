/*
 * Runs the three account subcommands of the command line: register, login and passwd.
 * CheckAccountOperands checks the operand counts before anything is read, and RunAccount then
 * sends the first operand to Register, Login or ChangePassword. Each of these reads passwords
 * through the session and applies the form checks in turn, where Check throws the first message
 * that is not empty. It then builds a storage client from the settings and throws the service's
 * refusal text when the call fails. On success it stores the account in the settings and appends
 * one confirmation line to `text`.
 */
#include "cli/cli_account.h"

#include "cli/cli_text.h"
#include "common/errors.h"
#include "common/text.h"
#include "settings/password_scramble.h"
#include "sync/account_checks.h"
#include "sync/s3_storage.h"

namespace tessellink {

namespace {

// The endpoint and the SSL flag both come from the sync settings, so every account command talks
// to the service those settings name.
TS3Storage StorageFor(Session& s) {
  TS3Storage storage(StorageEndpointFromSettings(s.Settings()));
  storage.SetUseSsl(s.Settings().Tesselsync().Usessl());
  return storage;
}

// The forms' checks, one at a time as the answers come in.
void Check(const std::string& message) {
  if (!message.empty()) throw AppError(message);
}

// The service's own message, or a plain one when it sent none.
[[noreturn]] void Refused(const TS3Storage& storage, const char* fallback) {
  throw AppError(OneLine(RefusalText(storage, fallback)));
}

// Operands 1 and 2 exist because CheckAccountOperands accepts register only with exactly three
// operands.
void Register(Session& s, std::string& text) {
  const std::string& user = s.Args().operands[1];
  const std::string& email = s.Args().operands[2];
  // The wizard's checks, in its order and with its texts.
  Check(CheckNewUserName(user));
  // The user name is checked before the prompt, so a bad name fails without asking for a password.
  const std::string password = s.ReadPassword("Password: ");
  Check(CheckPasswordGiven(password));
  Check(CheckEmailGiven(email));
  Check(CheckPasswordConfirmed(password, s.ReadPassword("Confirm Password: ")));

  TS3Storage storage = StorageFor(s);
  if (!storage.Register(user, password, email)) Refused(storage, "Account create failed.");
  // Settings change only after the service accepted the account; a refusal throws first and leaves
  // them as they were.
  StoreRegisteredAccount(s.Settings(), s.DataFolder(), user, password, email);
  text += "Account created.\n";
}

void Login(Session& s, std::string& text) {
  const std::string& user = s.Args().operands[1];
  Check(CheckLoginUserName(user));
  const std::string password = s.ReadPassword("Password: ");
  Check(CheckPasswordGiven(password));

  TS3Storage storage = StorageFor(s);
  if (!storage.Login(user, password)) Refused(storage, "Login failed.");
  StoreLoggedInAccount(s.Settings(), s.DataFolder(), user, password);
  text += "Login success.\n";
}

void ChangePassword(Session& s, std::string& text) {
  // passwd takes no USER operand; the name comes from the stored sync settings.
  const std::string user = s.Settings().Tesselsync().Username();
  if (user.empty()) throw AppError("Please input user name");
  Check(CheckLoginUserName(user));  // stored by an older version
  const std::string oldPassword = s.ReadPassword("Old Password: ");
  const std::string newPassword = s.ReadPassword("New Password: ");
  // The old password gets no local check; only the service judges it.
  Check(CheckNewPassword(newPassword, s.ReadPassword("Confirm Password: ")));

  TS3Storage storage = StorageFor(s);
  if (!storage.ChangePassword(user, oldPassword, newPassword)) Refused(storage, "Password change failed.");
  // No options dialog to confirm here: the new password is stored at once.
  s.Settings().Tesselsync().SetPassword(Scramble(newPassword));
  SaveSettings(s.Settings(), s.DataFolder());
  text += "Password changed!\n";
}

}  // namespace

void CheckAccountOperands(const Invocation& inv) {
  const std::string& sub = inv.operands[0];
  const std::size_t n = inv.operands.size();
  if (sub == "register") {
    if (n != 3) throw UsageError("usage: account register USER EMAIL (the password is read from standard input)");
  } else if (sub == "login") {
    if (n != 2) throw UsageError("usage: account login USER (the password is read from standard input)");
  } else if (sub == "passwd") {
    if (n != 1) throw UsageError("usage: account passwd (the passwords are read from standard input)");
  } else {
    throw UsageError("unknown account command " + Quoted(sub) + " (use register, login, passwd)");
  }
}

// Anything other than register or login ends in ChangePassword, which relies on
// CheckAccountOperands having refused every other word.
void RunAccount(Session& s, std::string& text) {
  const std::string& sub = s.Args().operands[0];
  if (sub == "register")
    Register(s, text);
  else if (sub == "login")
    Login(s, text);
  else
    ChangePassword(s, text);
}

}  // namespace tessellink
