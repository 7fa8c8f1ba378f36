#pragma once
// The desktop program's start: its options and data folder, the single-instance
// rule with the hand-over to a running instance, the first run, the browser
// list, the main window with the default bookmark file, and the hand-overs the
// instance receives while it runs. main() only makes the QApplication and
// calls Begin, OpenWindow and exec.

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/instance_lock.h"
#include "settings/app_settings.h"
#include "settings/browser_list.h"
#include "platform/linux/program_starter.h"
#include "ui/adapters/message_box_questions.h"

class QDialog;

namespace tessellink {

class IEnvironmentServices;
class IUserQuestions;
class TBkMainForm;
class TBookmarkSession;
class TBrowserToolBar;
class TInstanceServer;
class TRunLog;

// What start-up takes from the machine. The program uses the user's own
// (ForThisUser); tests point every part at temporary folders.
struct TStartupServices {
  TInstancePlaces places;
  const IEnvironmentServices* env = nullptr;   // file type and link registration, long paths
  const IBrowserDetection* browsers = nullptr;  // the first "Browser.xml"
  std::filesystem::path programPath;            // registered as the opener of ".xbel" files
  std::function<std::filesystem::path()> defaultDataFolder;  // without --data-folder
  // Where the shipped files are (templates, the tag cloud's header ...): a
  // --data-folder that lacks one gets a copy. None or empty: nothing copied.
  std::function<std::filesystem::path()> suppliedFilesFolder;
  std::chrono::milliseconds handOverTime{2000};  // a second start tries this long
  IUserQuestions* questions = nullptr;           // none: message boxes over the window
  IProgramStarter* starter = nullptr;            // none: browsers started detached
  // Runs the account wizard a first run shows before the window; none: it is
  // left out (the program's own start runs it modally).
  std::function<int(QDialog&)> firstRunAccount;

  static TStartupServices ForThisUser(const IEnvironmentServices& env, const IBrowserDetection& browsers);
};

inline constexpr const char* kCannotOpenDefaultFile = "Cannot open default bookmark file.";

class TDesktopStartup : public QObject {
  Q_OBJECT
 public:
  enum class TOutcome {
    Instance,    // this process runs the program: OpenWindow next
    HandedOver,  // a running instance took the parameter; end with ExitCode
    Finished,    // nothing to run (help, wrong usage, no instance reached); end with ExitCode
  };

  TDesktopStartup(std::vector<std::string> arguments, TStartupServices services, QObject* parent = nullptr);
  ~TDesktopStartup() override;

  // Options, data folder, the instance lock; for a second start the hand-over.
  // Blocks for at most the hand-over time.
  TOutcome Begin();
  int ExitCode() const { return exitCode_; }

  // The instance: settings, first run, browser list, the window shown with the
  // default file; the channel starts taking hand-overs. False when the program
  // cannot go on (ExitCode says how it ends).
  bool OpenWindow();

  // What the clipboard watcher does with a text: an open hand-over opens the
  // file in the window, an add hand-over shows "Add new bookmark" filled in;
  // either brings the window to the front. Other texts are ignored.
  void ReceiveHandOver(const QString& text);

  const std::filesystem::path& DataFolder() const { return dataFolder_; }
  bool FirstRun() const { return firstRun_; }
  TBkMainForm* Window() const { return window_.get(); }
  TBookmarkSession* Session() const { return session_.get(); }
  TXMLAppSettingType& Settings() { return settings_; }
  TXMLBrowserSettingType& BrowserList() { return browserList_; }
  TBrowserToolBar* BrowserToolBar() const { return browserToolBar_; }
  TRunLog* Log() const { return log_.get(); }
  // The parameter this instance was started with, as a hand-over text.
  const std::optional<std::string>& OwnHandOver() const { return ownHandOver_; }

 signals:
  // A hand-over was read and is acted on: an open hand-over (file, empty) or
  // an add hand-over (address, title).
  void OpenHandOverTaken(const QString& file);
  void AddHandOverTaken(const QString& address, const QString& title);
  // The default file was opened, or a missing one started (false: it did not load).
  void DefaultFileOpened(bool loaded);

 private:
  TOutcome BecomeInstance(TLockResult lock);
  TOutcome HandOver(std::chrono::steady_clock::time_point deadline);
  bool OpenDefaultFile();
  void LoadBrowserList();
  void Raise();
  IUserQuestions& Questions();

  std::vector<std::string> arguments_;
  std::vector<std::string> parameters_;
  TStartupServices services_;
  int exitCode_ = 0;
  std::filesystem::path dataFolder_;
  std::unique_ptr<IInstanceLock> lock_;
  int channel_ = -1;  // the listening socket until the server takes it
  std::unique_ptr<TRunLog> log_;
  std::optional<std::string> ownHandOver_;
  bool firstRun_ = false;
  TXMLAppSettingType settings_;
  TXMLBrowserSettingType browserList_;
  std::unique_ptr<TBookmarkSession> session_;
  TMessageBoxQuestions boxQuestions_;
  std::unique_ptr<TBkMainForm> window_;
  TBrowserToolBar* browserToolBar_ = nullptr;  // owned by the window
  TDetachedProgramStarter detachedStarter_;
  TInstanceServer* server_ = nullptr;          // owned by this object
};

}  // namespace tessellink
