#pragma once
// The account wizard ("Account"): create an account on the account service,
// log in to one, or go on without; what it learns goes into the settings
// (saved at each successful request, so cancelling afterwards keeps it).

#include <QWizard>
#include <filesystem>
#include <functional>
#include <memory>

#include "sync/s3_storage.h"
#include "ui/dialogs/account_request.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace tessellink {

class IUserQuestions;
class TXMLAppSettingType;

class TUserSetupWizard : public QWizard {
  Q_OBJECT
 public:
  enum Page { kSettingPage, kNewAccountPage, kLoginPage, kFinishPage };

  // `dataFolder` holds "AppSetting.xml" and "privacy.txt".
  TUserSetupWizard(TXMLAppSettingType& settings, std::filesystem::path dataFolder, IUserQuestions& questions,
                   QWidget* parent = nullptr);
  ~TUserSetupWizard() override;

  // Opens a file with the desktop's own handler; xdg-open by default.
  void SetFileOpener(std::function<bool(const std::filesystem::path&)> opener) { openFile_ = std::move(opener); }

  int nextId() const override;
  bool validateCurrentPage() override;

  QRadioButton* Choice(int index) const { return choices_[index]; }
  QLineEdit* NewUserBox() const { return newUser_; }
  QLineEdit* NewPasswordBox() const { return newPassword_; }
  QLineEdit* ConfirmBox() const { return confirm_; }
  QLineEdit* EmailBox() const { return email_; }
  QLineEdit* LoginUserBox() const { return loginUser_; }
  QLineEdit* LoginPasswordBox() const { return loginPassword_; }
  QLabel* PrivacyLink() const { return privacy_; }
  // How many requests went to the account service.
  int Requests() const { return requests_; }

 public slots:
  void reject() override;

 private:
  QWizardPage* MakeSettingPage();
  QWizardPage* MakeNewAccountPage();
  QWizardPage* MakeLoginPage();
  QWizardPage* MakeFinishPage();
  bool CreateAccount();
  bool LogIn();
  // Runs one request with Next and Back off; false when it threw (the message is shown).
  bool Request(const std::function<bool()>& request, bool& answered, const char* failedText);
  void ShowHelp();

  TXMLAppSettingType& settings_;
  std::filesystem::path dataFolder_;
  IUserQuestions& questions_;
  TS3Storage storage_;
  TAccountRequest request_;
  std::function<bool(const std::filesystem::path&)> openFile_;
  bool closeAfterRequest_ = false;
  int requests_ = 0;

  QRadioButton* choices_[3] = {};
  QLabel* privacy_ = nullptr;
  QLineEdit* newUser_ = nullptr;
  QLineEdit* newPassword_ = nullptr;
  QLineEdit* confirm_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* loginUser_ = nullptr;
  QLineEdit* loginPassword_ = nullptr;
};

}  // namespace tessellink
