#include "ui/startup/desktop_startup.h"

#include <unistd.h>

#include <QAction>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/desktop_arguments.h"
#include "app/environment_services.h"
#include "app/hand_over.h"
#include "app/run_log.h"
#include "browser/clipboard_watcher.h"
#include "browser/core/window_reuse.h"
#include "common/errors.h"
#include "common/text.h"
#include "platform/linux/instance_channel.h"
#include "platform/linux/instance_lock.h"
#include "platform/linux/program_starter.h"
#include "settings/browser_launch.h"
#include "session/bookmark_session.h"
#include "ui/dialogs/account_wizard.h"
#include "ui/mainwindow/interchange_part.h"
#include "ui/mainwindow/main_window.h"
#include "ui/startup/instance_server.h"
#include "ui/views/browser_toolbar.h"

namespace tessellink {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(100);

// A run log nobody keeps: a second start must not replace the running
// instance's "app.log" with its own lines.
class TScratchLog {
 public:
  TScratchLog() {
    std::string pattern = (fs::temp_directory_path() / "tessellink-start-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    log_ = std::make_unique<TRunLog>(folder_.empty() ? fs::path("/nonexistent") : folder_);
  }
  ~TScratchLog() {
    log_.reset();
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  TRunLog& Log() { return *log_; }

 private:
  fs::path folder_;
  std::unique_ptr<TRunLog> log_;
};

void PrintError(const std::string& text) {
  std::fputs(("tessellink: " + text + "\n").c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

TStartupServices TStartupServices::ForThisUser(const IEnvironmentServices& env, const IBrowserDetection& browsers) {
  TStartupServices services;
  services.places = UserInstancePlaces();
  services.env = &env;
  services.browsers = &browsers;
  services.programPath = RunningExecutablePath();
  services.defaultDataFolder = ProgramDataFolder;
  services.suppliedFilesFolder = ProgramSuppliedFilesFolder;
  services.firstRunAccount = [](QDialog& wizard) { return wizard.exec(); };
  return services;
}

TDesktopStartup::TDesktopStartup(std::vector<std::string> arguments, TStartupServices services, QObject* parent)
    : QObject(parent), arguments_(std::move(arguments)), services_(std::move(services)) {}

TDesktopStartup::~TDesktopStartup() {
  window_.reset();  // before the session and the questions it holds
  if (channel_ >= 0) ::close(channel_);
}

TDesktopStartup::TOutcome TDesktopStartup::Begin() {
  const TDesktopArguments parsed = ParseDesktopArguments(arguments_);
  if (!parsed.error.empty()) {
    PrintError(parsed.error);
    std::fputs(DesktopUsageText().c_str(), stderr);
    exitCode_ = 2;
    return TOutcome::Finished;
  }
  if (parsed.help || parsed.version) {
    std::fputs((parsed.help ? DesktopUsageText() : DesktopVersionText()).c_str(), stdout);
    std::fflush(stdout);
    exitCode_ = 0;
    return TOutcome::Finished;
  }
  parameters_ = parsed.parameters;
  try {
    dataFolder_ = parsed.dataFolder ? fs::absolute(*parsed.dataFolder).lexically_normal()
                                    : services_.defaultDataFolder();
    std::error_code ec;
    fs::create_directories(dataFolder_, ec);
    if (!fs::is_directory(dataFolder_, ec)) throw AppError("cannot make the data folder \"" + dataFolder_.string() + "\"");
    // A folder of the user's choosing is filled as the per-user one is: what
    // it lacks is copied, nothing it holds is replaced.
    if (parsed.dataFolder && services_.suppliedFilesFolder)
      if (const fs::path supplied = services_.suppliedFilesFolder(); !supplied.empty())
        PrepareUserDataFolder(supplied, kSuppliedDataFiles, dataFolder_);
  } catch (const std::exception& e) {
    PrintError(e.what());
    exitCode_ = 1;
    return TOutcome::Finished;
  }

  const SteadyClock::time_point deadline = SteadyClock::now() + services_.handOverTime;
  lock_ = std::make_unique<TFlockInstanceLock>(services_.places.lockFile);
  const TLockResult lock = lock_->TryAcquire();
  if (lock != TLockResult::HeldElsewhere) return BecomeInstance(lock);
  return HandOver(deadline);
}

TDesktopStartup::TOutcome TDesktopStartup::BecomeInstance(TLockResult lock) {
  // The channel first: a second start may already be waiting for it.
  if (lock == TLockResult::Acquired) channel_ = ListenOnInstanceChannel(services_.places.channel);
  log_ = std::make_unique<TRunLog>(dataFolder_);
  ownHandOver_ = HandOverForCommandLine(parameters_, *log_, *services_.env);
  if (lock != TLockResult::Acquired)
    log_->Log("instance lock \"" + services_.places.lockFile.string() + "\" cannot be made; running without it");
  else if (channel_ < 0)
    log_->Log("instance channel \"" + services_.places.channel.string() + "\" cannot be opened");
  return TOutcome::Instance;
}

TDesktopStartup::TOutcome TDesktopStartup::HandOver(SteadyClock::time_point deadline) {
  std::optional<std::string> text;
  {
    TScratchLog scratch;
    text = HandOverForCommandLine(parameters_, scratch.Log(), *services_.env);
  }
  // A second start with nothing to hand over ends quietly.
  if (!text) {
    exitCode_ = 0;
    return TOutcome::Finished;
  }
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    const TSendResult sent =
        SendToInstance(services_.places.channel, *text, std::max(left, std::chrono::milliseconds(50)));
    if (sent == TSendResult::Delivered) {
      exitCode_ = 0;
      return TOutcome::HandedOver;
    }
    if (sent == TSendResult::Failed) {
      // A busy instance reads it later; sending again would add the page twice.
      PrintError("the running Tessellink did not confirm the parameter within " +
                 std::to_string(services_.handOverTime.count()) + " ms; it may still take it");
      exitCode_ = 1;
      return TOutcome::Finished;
    }
    if (SteadyClock::now() + kRetryPause >= deadline) break;
    std::this_thread::sleep_for(kRetryPause);
    // The instance may have ended meanwhile; then this start is the instance.
    const TLockResult lock = lock_->TryAcquire();
    if (lock == TLockResult::Acquired) return BecomeInstance(lock);
  }
  PrintError("no running Tessellink took the parameter within " + std::to_string(services_.handOverTime.count()) +
             " ms; it was not handed over");
  exitCode_ = 1;
  return TOutcome::Finished;
}

IUserQuestions& TDesktopStartup::Questions() {
  return services_.questions != nullptr ? *services_.questions : boxQuestions_;
}

bool TDesktopStartup::OpenWindow() {
  log_->Log("app started");
  try {
    settings_ = LoadAppSetting(dataFolder_ / kAppSettingFileName, [this](const std::string& line) { log_->Log(line); });
  } catch (const std::exception& e) {
    // A settings file that cannot even be moved aside would be lost by the next save.
    Questions().ShowError(e.what());
    exitCode_ = 1;
    return false;
  }
  firstRun_ = IsFirstRun(settings_);
  if (firstRun_) {
    services_.env->RegisterFileType(".xbel", "xbel", "xml bookmark file", services_.programPath.string(), "");
    settings_.SetDefaultFile(AppPath(dataFolder_) + kDefaultBookmarkFileName);
    try {
      SaveSettings(settings_, dataFolder_);
    } catch (const std::exception& e) {
      log_->Log(e.what());
    }
    if (services_.firstRunAccount) {
      // Before the window: an account set here decides what the first start imports.
      TUserSetupWizard wizard(settings_, dataFolder_, Questions());
      services_.firstRunAccount(wizard);  // its result is not looked at
    }
  }
  LoadBrowserList();

  session_ = std::make_unique<TBookmarkSession>(dataFolder_, &settings_);
  // The document operations and the parts of the window write to the run log.
  session_->Builder().RunLog = log_.get();
  window_ = std::make_unique<TBkMainForm>(*session_, settings_, Questions());
  boxQuestions_.SetParent(window_.get());
  browserToolBar_ = new TBrowserToolBar(browserList_, dataFolder_ / kBrowserListFileName, window_.get());
  window_->addToolBar(Qt::TopToolBarArea, browserToolBar_);
  connect(browserToolBar_, &TBrowserToolBar::SaveFailed, this,
          [this](const QString& message) { Questions().ShowError(message.toStdString()); });
  // Links the window opens go to the browser chosen in the tool bar.
  window_->SetBrowserLauncher([this](const std::string& url) {
    IProgramStarter& starter = services_.starter != nullptr ? *services_.starter : detachedStarter_;
    const TOpenLinkMode mode =
        settings_.OpenLinkInNewWindow() ? TOpenLinkMode::NewWindow : TOpenLinkMode::ReuseWindow;
    const TLaunchResult result = OpenUrl(browserList_, url, mode, starter, log_.get());
    return result == TLaunchResult::Browser || result == TLaunchResult::SystemOpener;
  });

  const bool loaded = OpenDefaultFile();
  if (firstRun_) services_.env->RegisterUrlProtocol();
  window_->show();
  log_->SaveLog();
  if (auto* watcher = window_->findChild<TClipboardWatcher*>()) watcher->SetLog(log_.get());

  if (channel_ >= 0) {
    server_ = new TInstanceServer(this);
    if (server_->Adopt(channel_)) {
      channel_ = -1;
      connect(server_, &TInstanceServer::MessageReceived, this, &TDesktopStartup::ReceiveHandOver);
    } else {
      log_->Log("instance channel cannot be served");
    }
  }
  // After the window is up: the message over it, then this start's own parameter.
  QTimer::singleShot(0, this, [this, loaded] {
    if (!loaded) Questions().ShowError(kCannotOpenDefaultFile);
    emit DefaultFileOpened(loaded);
    if (firstRun_) RunFirstRunImport(*window_, services_.env->DefaultBrowserKind());
    if (ownHandOver_) ReceiveHandOver(QString::fromStdString(*ownHandOver_));
    // "Auto sync on startup"; a first run has steps of its own.
    const TXMLTesselsyncType account = settings_.Tesselsync();
    if (!firstRun_ && account.Autosync() && !account.Username().empty()) window_->Action(TAction::Sync)->trigger();
  });
  return true;
}

bool TDesktopStartup::OpenDefaultFile() {
  const fs::path file = session_->DefaultFilePath();
  try {
    std::error_code ec;
    // Only a file that is not there starts empty; one that does not load is
    // left alone on disk, and the window shows no file.
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) {
      session_->StartNew(file);
      log_->Log("default bookmark file \"" + file.string() + "\" does not exist yet; it is made at the first change");
    } else {
      session_->Open(file);
    }
    return true;
  } catch (const std::exception& e) {
    log_->Log(std::string(kCannotOpenDefaultFile) + " " + e.what());
    return false;
  }
}

void TDesktopStartup::LoadBrowserList() {
  const fs::path file = dataFolder_ / kBrowserListFileName;
  std::error_code ec;
  try {
    if (!fs::exists(fs::symlink_status(file, ec))) {
      browserList_ = DetectBrowsers(*services_.browsers, file);
      log_->Log("browser list made: " + std::to_string(browserList_.Count()) + " browsers found");
    } else {
      browserList_ = tessellink::LoadBrowserList(file);
    }
  } catch (const std::exception& e) {
    // Links then go to the desktop's own opener; the file is left for the user to mend.
    log_->Log(e.what());
    browserList_ = NewBrowserList();
  }
}

void TDesktopStartup::Raise() {
  if (!window_) return;
  if (window_->isMinimized()) window_->showNormal();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void TDesktopStartup::ReceiveHandOver(const QString& text) {
  const std::optional<THandOver> handOver = ReadHandOver(text.toStdString());
  if (!handOver || !window_) {
    if (log_) log_->Log("not a hand-over message; ignored");
    return;
  }
  // The clipboard watcher acts on it as on a message left on the clipboard.
  auto* watcher = window_->findChild<TClipboardWatcher*>();
  if (handOver->kind == THandOver::Kind::Open) {
    // The user asked for a file: it is shown. An add request shows only the
    // add window.
    Raise();
    log_->Log("hand-over: open " + handOver->file);
    log_->SaveLog();
    const QString file = QString::fromStdString(handOver->file);
    emit OpenHandOverTaken(file);
    if (watcher != nullptr)
      watcher->TakeHandOver(text);
    else
      window_->OpenDocument(file);
  } else {
    log_->Log("hand-over: add " + handOver->address);
    log_->SaveLog();
    const QString address = QString::fromStdString(handOver->address);
    const QString title = QString::fromStdString(handOver->title);
    emit AddHandOverTaken(address, title);
    if (watcher != nullptr)
      watcher->TakeHandOver(text);
    else
      window_->ShowAddRequest(SplitLines(text.toStdString()));
  }
}

}  // namespace tessellink
