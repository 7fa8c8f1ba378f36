#pragma once
// The options dialog TOptionForm ("Option"): the settings of the program on
// the pages "General", "Synchronize", "Browser", "Hot Key" and "Proxy". It
// reads the settings when made and writes them, and saves "AppSetting.xml",
// on OK once the checks pass. The browser list and the autostart entry are
// changed at once, whatever the result.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "session/main_commands.h"
#include "settings/browser_list.h"
#include "settings/option_values.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tessellink {

class IEnvironmentServices;
class IUserQuestions;
class TBrowserListModel;
class THotKeyEdit;
class TLayoutFile;

inline constexpr const char* kTagpostRegisterUrl = "https://www.tagpost.com/register";

class TOptionForm : public QDialog {
  Q_OBJECT
 public:
  // `dataFolder` holds "AppSetting.xml" and "Browser.xml"; `bookmarkIni` is
  // the window's "bookmark.ini" ("closetotray").
  TOptionForm(TXMLAppSettingType& settings, std::filesystem::path dataFolder, const IEnvironmentServices& env,
              TLayoutFile& bookmarkIni, IUserQuestions& questions, QWidget* parent = nullptr);
  ~TOptionForm() override;

  // ---- hooks the window hands in; each may stay empty
  // Opens a link in the browser ("click here", "Forget password?").
  TUrlLauncher OpenUrl;
  // Runs the browser entry dialog; exec by default.
  std::function<int(QDialog&)> RunDialog;
  // Asks for the browser entry dialog's program file (tests); a file dialog by default.
  std::function<QString()> ChooseBrowserFile;
  // Asks for the local bookmark file; a file dialog by default. Empty: cancelled.
  std::function<QString()> ChooseLocalFile;
  // "Create Account...": runs the account wizard; true when it closed with OK
  // (the account is then in the Tesselsync section).
  std::function<bool()> CreateAccount;
  // "Change Password...": for the user name box, the new password when it was
  // changed at the service.
  std::function<std::optional<std::string>(const std::string& user)> ChangePassword;

  // ---- the controls, for the tests
  QTabWidget* Pages() const { return pages_; }
  QCheckBox* RunAtStartup() const { return runAtStartup_; }
  QCheckBox* NewWindow() const { return newWindow_; }
  QCheckBox* CloseToTray() const { return closeToTray_; }
  QSpinBox* Recent() const { return recent_; }
  QLineEdit* TagpostUser() const { return tagpostUser_; }
  QLineEdit* TagpostPassword() const { return tagpostPassword_; }
  QLineEdit* SyncUser() const { return syncUser_; }
  QLineEdit* SyncPassword() const { return syncPassword_; }
  QLineEdit* Email() const { return email_; }
  QLineEdit* LocalFile() const { return localFile_; }
  QCheckBox* AutoSync() const { return autoSync_; }
  QCheckBox* UseSsl() const { return useSsl_; }
  QSpinBox* Interval() const { return interval_; }
  QCheckBox* SavedInLocal() const { return savedInLocal_; }
  QListView* BrowserList() const { return browserList_; }
  TBrowserListModel* BrowserModel() const { return browserModel_; }
  const TXMLBrowserSettingType& Browsers() const { return browsers_; }
  THotKeyEdit* HotKey(int which) const { return hotKeys_[which]; }
  QRadioButton* ProxyChoice(TProxyChoice choice) const { return proxyChoice_[static_cast<int>(choice)]; }
  QLineEdit* ProxyServer() const { return proxyServer_; }
  QLineEdit* ProxyPort() const { return proxyPort_; }
  QLineEdit* ProxyUser() const { return proxyUser_; }
  QLineEdit* ProxyPassword() const { return proxyPassword_; }
  QPushButton* Button(const char* objectName) const;

  // The controls' values as the settings would get them.
  TOptionValues Values() const;

 public slots:
  void accept() override;
  void AddBrowser();
  void ModifyBrowser();
  void DeleteBrowser();
  void SetDefaultBrowser();

 private:
  QWidget* BuildGeneralPage();
  QWidget* BuildSyncPage();
  QWidget* BuildBrowserPage();
  QWidget* BuildHotKeyPage();
  QWidget* BuildProxyPage();
  void Show(const TOptionValues& values);
  void ProxyChosen();
  void LoadBrowsers();
  void SaveBrowsers();
  // Writes the entry, saves the list and shows it again from the top.
  void StoreBrowser(TXMLBrowserType entry, const QString& name, const QString& path, const QString& para);
  int FocusedBrowser() const;
  // The entry dialog over these texts; true on OK.
  bool EditBrowser(QString& name, QString& path, QString& para);
  void Open(const std::string& url);

  TXMLAppSettingType& settings_;
  std::filesystem::path dataFolder_;
  const IEnvironmentServices& env_;
  TLayoutFile& bookmarkIni_;
  IUserQuestions& questions_;
  TOptionValues shown_;  // what was read: the hidden values pass through
  TXMLBrowserSettingType browsers_;

  QTabWidget* pages_ = nullptr;
  QCheckBox* runAtStartup_ = nullptr;
  QCheckBox* newWindow_ = nullptr;
  QCheckBox* closeToTray_ = nullptr;
  QSpinBox* recent_ = nullptr;
  QLineEdit* tagpostUser_ = nullptr;
  QLineEdit* tagpostPassword_ = nullptr;
  QCheckBox* autoDownload_ = nullptr;
  QCheckBox* privateBookmark_ = nullptr;
  QLineEdit* syncUser_ = nullptr;
  QLineEdit* syncPassword_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* localFile_ = nullptr;
  QCheckBox* autoSync_ = nullptr;
  QCheckBox* useSsl_ = nullptr;
  QSpinBox* interval_ = nullptr;
  QCheckBox* savedInLocal_ = nullptr;
  QListView* browserList_ = nullptr;
  TBrowserListModel* browserModel_ = nullptr;
  QCheckBox* monitorIE_ = nullptr;
  THotKeyEdit* hotKeys_[3] = {};
  QRadioButton* proxyChoice_[3] = {};
  QLineEdit* proxyServer_ = nullptr;
  QLineEdit* proxyPort_ = nullptr;
  QLineEdit* proxyUser_ = nullptr;
  QLineEdit* proxyPassword_ = nullptr;
};

}  // namespace tessellink
