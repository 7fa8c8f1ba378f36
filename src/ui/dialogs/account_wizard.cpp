/*
 * Builds a four-page account wizard: the radio choice on the Setting page decides, through nextId,
 * whether the user goes to the sign-up form, the login form or straight to the finish page.
 * Pressing Next on the sign-up or login page runs validateCurrentPage. That method checks the
 * fields locally, then sends the request through TAccountRequest so the window keeps handling
 * events while TS3Storage waits on the service. On success it writes the account into the
 * settings. Cancel during a request only aborts it; Request closes the wizard itself once Run has
 * returned.
 */
#include "ui/dialogs/account_wizard.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

#include "app/user_questions.h"
#include "settings/app_settings.h"
#include "sync/account_checks.h"

namespace tessellink {

namespace {

// File name joined to dataFolder_ when the privacy link is activated.
constexpr const char* kPrivacyFile = "privacy.txt";

QLabel* Text(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// The object name lets the field be found by name; `masked` turns on password echo so typed
// characters are hidden.
QLineEdit* Field(const char* name, const char* accessible, bool masked, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setAccessibleName(accessible);
  if (masked) box->setEchoMode(QLineEdit::Password);
  return box;
}

// The caption label is made a buddy of the field, so a mnemonic in the caption moves focus to it.
void AddRow(QFormLayout* form, const char* caption, QLineEdit* field) {
  auto* label = new QLabel(caption, field->parentWidget());
  label->setBuddy(field);
  form->addRow(label, field);
}

std::string Std(const QLineEdit* box) { return box->text().toStdString(); }

}  // namespace

// The storage endpoint is built from the settings passed in; the body then adds the SSL choice and
// the abort flag to it.
TUserSetupWizard::TUserSetupWizard(TXMLAppSettingType& settings, std::filesystem::path dataFolder,
                                   IUserQuestions& questions, QWidget* parent)
    : QWizard(parent),
      settings_(settings),
      dataFolder_(std::move(dataFolder)),
      questions_(questions),
      storage_(StorageEndpointFromSettings(settings)) {
  setObjectName("TUserSetupWizard");
  setAccessibleName("Account");
  setWindowTitle("Account");
  setWizardStyle(QWizard::ModernStyle);
  setOption(QWizard::HaveHelpButton, true);
  setOption(QWizard::NoBackButtonOnStartPage, false);
  setButtonText(QWizard::BackButton, "< &Back");
  setButtonText(QWizard::NextButton, "&Next >");
  setButtonText(QWizard::FinishButton, "&Finish");
  setButtonText(QWizard::CancelButton, "Cancel");
  setButtonText(QWizard::HelpButton, "&Help");
  // CommitButton gets a name as well, so every wizard button can be looked up by object name.
  const std::pair<WizardButton, const char*> names[] = {{BackButton, "btnBack"},     {NextButton, "btnNext"},
                                                        {FinishButton, "btnFinish"}, {CancelButton, "btnCancel"},
                                                        {HelpButton, "btnHelp"},     {CommitButton, "btnCommit"}};
  for (const auto& [which, name] : names) {
    button(which)->setObjectName(name);
    // The accessible name is the caption without mnemonic and arrow signs, e.g. "< &Back" becomes
    // "Back" and "&Next >" becomes "Next".
    button(which)->setAccessibleName(buttonText(which).remove('&').remove('<').remove('>').trimmed());
  }
  connect(this, &QWizard::helpRequested, this, &TUserSetupWizard::ShowHelp);

  // The storage reads the same atomic that Abort sets, so Cancel can stop a Register or Login
  // while it is running.
  storage_.SetUseSsl(settings_.Tesselsync().Usessl());
  storage_.Abort = request_.AbortFlag();
  // Default opener: the path goes to xdg-open as a detached process, and the result is whether
  // that process started. SetFileOpener can replace it.
  openFile_ = [](const std::filesystem::path& file) {
    return QProcess::startDetached("xdg-open", {QString::fromStdString(file.string())});
  };

  // Pages are registered under the enum ids that nextId and validateCurrentPage switch on.
  setPage(kSettingPage, MakeSettingPage());
  setPage(kNewAccountPage, MakeNewAccountPage());
  setPage(kLoginPage, MakeLoginPage());
  setPage(kFinishPage, MakeFinishPage());
  setStartId(kSettingPage);
  resize(560, 420);
}

TUserSetupWizard::~TUserSetupWizard() = default;

QWizardPage* TUserSetupWizard::MakeSettingPage() {
  auto* page = new QWizardPage(this);
  page->setObjectName("pgSetting");
  page->setTitle("Setting");
  page->setSubTitle("Setup an account to synchronize favorites(bookmarks).");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Text("Would you like to create a new account on our server to sync your bookmarks?", page));
  const char* texts[] = {"Yes, I want to sign up a new one.", "No, I have one already.",
                         "No, I just use it in one computer."};
  const char* names[] = {"rbNewAccount", "rbHaveAccount", "rbOneComputer"};
  auto* group = new QButtonGroup(page);
  // Button-group ids 0 to 2 match the indices of choices_, which nextId reads.
  for (int i = 0; i < 3; ++i) {
    choices_[i] = new QRadioButton(texts[i], page);
    choices_[i]->setObjectName(names[i]);
    choices_[i]->setAccessibleName(texts[i]);
    group->addButton(choices_[i], i);
    layout->addWidget(choices_[i]);
  }
  // With the first option checked at start, Next leads to the new-account page unless the user
  // picks another option.
  choices_[0]->setChecked(true);
  layout->addStretch();
  privacy_ = new QLabel("<a href=\"privacy\">Click to view our privacy policy</a>", page);
  privacy_->setObjectName("lblPrivacy");
  privacy_->setAccessibleName("Click to view our privacy policy");
  privacy_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  privacy_->setFocusPolicy(Qt::StrongFocus);
  // The link target is ignored; any activation opens the privacy file through openFile_, and
  // nothing happens if the opener was cleared.
  connect(privacy_, &QLabel::linkActivated, this, [this] {
    if (openFile_) openFile_(dataFolder_ / kPrivacyFile);
  });
  layout->addWidget(privacy_);
  return page;
}

QWizardPage* TUserSetupWizard::MakeNewAccountPage() {
  auto* page = new QWizardPage(this);
  page->setObjectName("pgNewAccount");
  page->setTitle("New Account");
  page->setSubTitle("Create a new account to sync your favorites.");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      Text("Please input your username and password to create a new account, click Next to continue", page));
  // The form layout has no parent yet; addLayout below puts it under the page's layout.
  auto* form = new QFormLayout;
  newUser_ = Field("edtUserName", "Username", false, page);
  newPassword_ = Field("edtPassword", "Password", true, page);
  confirm_ = Field("edtConfirmPassword", "Confirm Password", true, page);
  email_ = Field("edtEMail", "EMail", false, page);
  AddRow(form, "Username", newUser_);
  AddRow(form, "Password", newPassword_);
  AddRow(form, "Confirm Password", confirm_);
  AddRow(form, "EMail", email_);
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

QWizardPage* TUserSetupWizard::MakeLoginPage() {
  auto* page = new QWizardPage(this);
  page->setObjectName("pgLogin");
  page->setTitle("Login");
  page->setSubTitle("Input your user name and password to synchronize your favorites(bookmarks)");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Text("Input your user name and password to login, click Next to continue", page));
  auto* form = new QFormLayout;
  loginUser_ = Field("edtLoginUserName", "User Name", false, page);
  loginPassword_ = Field("edtLoginPassword", "Password", true, page);
  AddRow(form, "User Name", loginUser_);
  AddRow(form, "Password", loginPassword_);
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

QWizardPage* TUserSetupWizard::MakeFinishPage() {
  auto* page = new QWizardPage(this);
  page->setObjectName("pgFinish");
  page->setTitle("Finish");
  page->setSubTitle("Account wizard completed");
  // Marks this page as final, so the wizard shows Finish here.
  page->setFinalPage(true);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Text("Account created. Click Finish to close window.", page));
  layout->addStretch();
  return page;
}

int TUserSetupWizard::nextId() const {
  switch (currentId()) {
    case kSettingPage:
      if (choices_[0]->isChecked()) return kNewAccountPage;
      if (choices_[1]->isChecked()) return kLoginPage;
      return kFinishPage;
    case kNewAccountPage:
    case kLoginPage:
      return kFinishPage;
    default:
      return -1;
  }
}

bool TUserSetupWizard::validateCurrentPage() {
  // While Run's local event loop is spinning, a further Next must not start a second request;
  // TAccountRequest is not re-entrant.
  if (request_.Running()) return false;
  switch (currentId()) {
    case kNewAccountPage: return CreateAccount();
    case kLoginPage: return LogIn();
    default: return true;
  }
}

// Counts the request and disables Next and Back while Run spins its local event loop, so only
// Cancel can act meanwhile. `answered` receives the service's yes or no. The return value is false
// only when the request threw or the wizard was cancelled during it. In the cancel case the wizard
// is closed here, and no error is shown.
bool TUserSetupWizard::Request(const std::function<bool()>& request, bool& answered, const char* failedText) {
  ++requests_;
  button(NextButton)->setEnabled(false);
  button(BackButton)->setEnabled(false);
  bool ok = true;
  try {
    answered = request_.Run(request);
  } catch (const std::exception&) {
    ok = false;
  }
  button(NextButton)->setEnabled(true);
  button(BackButton)->setEnabled(true);
  if (closeAfterRequest_) {
    QWizard::reject();
    return false;
  }
  if (!ok) questions_.ShowError(failedText);
  return ok;
}

bool TUserSetupWizard::CreateAccount() {
  const std::string user = Std(newUser_), password = Std(newPassword_), email = Std(email_);
  // An empty text from CheckNewAccount means the fields pass; otherwise its message is shown and
  // no request is sent. The confirmation is read only for this check.
  if (const std::string fault = CheckNewAccount(user, password, Std(confirm_), email); !fault.empty()) {
    questions_.ShowError(fault);
    return false;
  }
  bool answered = false;
  const char* failed = "Account create failed.";
  // The lambda captures the local strings by reference; they outlive the worker thread because Run
  // joins it before returning.
  if (!Request([&] { return storage_.Register(user, password, email); }, answered, failed)) return false;
  // A request that ran but was refused is told apart from one that threw. RefusalText builds the
  // message from the storage, with `failed` as its base text.
  if (!answered) {
    questions_.ShowError(RefusalText(storage_, failed));
    return false;
  }
  try {
    // Writing the account into the settings can throw. The user then stays on this page, and the
    // exception's text is shown under the failure line.
    StoreRegisteredAccount(settings_, dataFolder_, user, password, email);
  } catch (const std::exception& e) {
    questions_.ShowError(std::string(failed) + "\n" + e.what());
    return false;
  }
  questions_.Inform("Account created.");
  return true;
}

bool TUserSetupWizard::LogIn() {
  const std::string user = Std(loginUser_), password = Std(loginPassword_);
  if (const std::string fault = CheckLogin(user, password); !fault.empty()) {
    questions_.ShowError(fault);
    return false;
  }
  bool answered = false;
  const char* failed = "Login failed.";
  // Same sequence as CreateAccount: local check, request, refusal, then storing the account.
  if (!Request([&] { return storage_.Login(user, password); }, answered, failed)) return false;
  if (!answered) {
    questions_.ShowError(RefusalText(storage_, failed));
    return false;
  }
  try {
    StoreLoggedInAccount(settings_, dataFolder_, user, password);
  } catch (const std::exception& e) {
    questions_.ShowError(std::string(failed) + "\n" + e.what());
    return false;
  }
  questions_.Inform("Login success.");
  return true;
}

void TUserSetupWizard::reject() {
  // A request on its way is stopped first; the wizard closes once it has returned.
  if (request_.Running()) {
    // Request checks this flag once Run returns and calls QWizard::reject directly, bypassing this
    // override.
    closeAfterRequest_ = true;
    request_.Abort();
    return;
  }
  QWizard::reject();
}

// Help text depends on the current page; the finish page, and any other id, gets the closing hint.
void TUserSetupWizard::ShowHelp() {
  switch (currentId()) {
    case kSettingPage:
      questions_.Inform(
          "An account keeps an online copy of your default bookmark file, so that your other computers can "
          "synchronize with it. Choose the last option to keep your bookmarks on this computer only.");
      break;
    case kNewAccountPage:
      questions_.Inform(
          "Choose a user name of letters, digits, \".\" and \"_\", a password, and the e-mail address to reach you "
          "at if you forget the password.");
      break;
    case kLoginPage:
      questions_.Inform("Enter the user name and password of the account you created before.");
      break;
    default:
      questions_.Inform("Click Finish to close the wizard.");
      break;
  }
}

}  // namespace tessellink
