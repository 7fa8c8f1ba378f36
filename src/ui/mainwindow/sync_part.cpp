/*
 * Connects the window's synchronisation commands, a repeating timer and the status bar, progress
 * bar and tray to one TSyncController, which is made at the first command that needs it. The
 * window's Run invokes Synchronize, Upload, Download and AccountWizard through the commands that
 * InstallSyncPart registers, so Run's catch shows their errors; the timer's Tick runs outside Run
 * and catches its own. The part also answers the controller's questions through the window,
 * stopping the timer while the conflict dialog is open. Every command and tick first checks Busy,
 * so only one operation runs at a time.
 */
#include "ui/mainwindow/sync_part.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <exception>

#include "settings/app_settings.h"
#include "sync/sync_controller.h"
#include "ui/dialogs/account_password.h"
#include "ui/dialogs/account_wizard.h"
#include "ui/dialogs/sync_conflict_dialog.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

namespace {

// Progress values come as int64_t while QProgressBar takes int: negatives become 0 and anything
// above INT_MAX becomes INT_MAX, so 5000000000 shows as 2147483647 instead of wrapping.
int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX)); }

}  // namespace

// The timer is parented to the part, so Qt deletes it with the part.
TSyncPart::TSyncPart(TBkMainForm& window) : QObject(&window), window_(window), timer_(new QTimer(this)) {
  setObjectName("SyncPart");
  timer_->setObjectName("tmrSync");
  // The interval is set before start() so that the first timeout already uses the configured
  // interval.
  ApplyInterval();
  connect(timer_, &QTimer::timeout, this, &TSyncPart::Tick);
  // The options dialog may have changed the interval; the window runs it first.
  connect(window_.Action(TAction::ShowOption), &QAction::triggered, this, &TSyncPart::ApplyInterval);
  timer_->start();
  // The tray menu is optional; when present, Sync goes just above Exit, followed by a separator,
  // so Exit stays last.
  if (QMenu* tray = window_.TrayMenu()) {
    QAction* exit = window_.Action(TAction::Exit);
    tray->insertAction(exit, window_.Action(TAction::Sync));
    tray->insertSeparator(exit);
  }
}

TSyncPart::~TSyncPart() {
  timer_->stop();
  controller_.reset();  // aborts and joins its workers
}

// Without a controller nothing has ever started, so the part reports idle.
bool TSyncPart::Busy() const { return controller_ && controller_->Busy(); }

void TSyncPart::ApplyInterval() {
  constexpr int kMsPerMinute = 60 * 1000;
  // Minutes are capped at INT_MAX / 60000 = 35791 before multiplying, so the millisecond product
  // stays within int: 15 minutes gives 900000 ms, and any larger setting gives at most 2147460000
  // ms.
  const int minutes = std::min(SyncIntervalMinutes(window_.Settings().Tesselsync()), INT_MAX / kMsPerMinute);
  timer_->setInterval(minutes * kMsPerMinute);
}

TSyncController* TSyncPart::EnsureController() {
  if (controller_) return controller_.get();
  // The controller takes this part as its question interface; the base is private, so the
  // conversion can only be made inside the class.
  IUserQuestions& questions = *this;
  controller_ = std::make_unique<TSyncController>(window_.Session(), questions,
                                                  [this](const std::string& text) { ShowStatus(text); }, dispatcher_);
  controller_->TransferStatus = [this](const std::string& text) { ShowStatus(text); };
  QProgressBar* progress = window_.Progress();
  // Each lambda captures the window's progress bar pointer, which is only read once, when the
  // controller is made.
  controller_->ProgressPosition = [progress](int64_t position) { progress->setValue(ClampToInt(position)); };
  controller_->ProgressMaximum = [progress](int64_t maximum) { progress->setMaximum(ClampToInt(maximum)); };
  controller_->ProgressVisible = [progress](bool visible) { progress->setVisible(visible); };
  return controller_.get();
}

void TSyncPart::ShowStatus(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  window_.StatusPanel(1)->setText(shown);
  // The tray's hint keeps the window's title and adds the synchronisation's last word.
  if (QSystemTrayIcon* tray = window_.Tray()) tray->setToolTip(window_.windowTitle() + "\n" + shown);
}

void TSyncPart::Synchronize() {
  // Without a user name in the settings, the command does nothing and shows no message; Upload and
  // Download do not make this check.
  if (window_.Settings().Tesselsync().Username().empty()) return;
  if (Busy()) {
    ShowStatus("A synchronisation is running; wait for it to end.");
    return;
  }
  // EnsureController makes the controller the first time, so a first command reads the session and
  // settings at that moment.
  EnsureController()->Synchronize();
}

void TSyncPart::Upload() {
  if (Busy()) {
    ShowStatus("A synchronisation is running; wait for it to end.");
    return;
  }
  EnsureController()->UploadFile();
}

void TSyncPart::Download() {
  if (Busy()) {
    ShowStatus("A synchronisation is running; wait for it to end.");
    return;
  }
  EnsureController()->DownloadFile();
}

void TSyncPart::AccountWizard() {
  TUserSetupWizard wizard(window_.Settings(), window_.Session().DataFolder(), window_.Questions(), &window_);
  window_.RunDialog(wizard);
}

void TSyncPart::Tick() {
  // Unlike the commands, a tick that finds an operation running returns without a status message.
  if (window_.Settings().Tesselsync().Username().empty() || Busy()) return;
  try {
    EnsureController()->Synchronize();
  } catch (const std::exception& e) {
    ShowStatus(e.what());
  }
}

bool TSyncPart::AskYesNo(const std::string& question) { return window_.Questions().AskYesNo(question); }
void TSyncPart::Inform(const std::string& notice) { window_.Questions().Inform(notice); }
void TSyncPart::ShowError(const std::string& message) { window_.Questions().ShowError(message); }

// The question's content is not used; the window's TTakeActionDlg supplies the choice.
int TSyncPart::Choose(const TChoiceQuestion&) {
  // No automatic synchronisation starts while the user decides.
  const bool wasActive = timer_->isActive();
  timer_->stop();
  TTakeActionDlg dialog(&window_);
  const int result = window_.RunDialog(dialog);
  // The timer restarts only if it was running before, so a timer that was stopped stays stopped
  // after the dialog.
  if (wasActive) timer_->start();
  // A cancelled dialog gives -1; an accepted one gives the dialog's choice as an int.
  return result == QDialog::Accepted ? static_cast<int>(dialog.Choice()) : -1;
}

// Finds only a direct child named "SyncPart", which is what the part's constructor sets up through
// QObject(&window) and setObjectName.
TSyncPart* SyncPartOf(TBkMainForm& window) { return window.findChild<TSyncPart*>("SyncPart", Qt::FindDirectChildrenOnly); }

std::function<std::optional<std::string>(const std::string&)> ChangePasswordCommand(TBkMainForm& window) {
  // The returned function holds the window by reference, so it must not be called after the window
  // is gone.
  return [&window](const std::string& user) {
    const TCaptionedBox box = [&window](QMessageBox::Icon icon, const QString& caption, const QString& text) {
      QMessageBox message(icon, caption, text, QMessageBox::Ok, &window);
      window.RunDialog(message);
    };
    // The password dialog and the message box both run through window.RunDialog, so a replaced
    // dialog runner covers them too.
    return ChangeAccountPassword(
        window.Settings(), user, [&window](QDialog& dialog) { return window.RunDialog(dialog); }, box, &window);
  };
}

void InstallSyncPart(TBkMainForm& window) {
  // The lambdas hold a reference to the part that AddPart returns, so the commands are valid only
  // while the window keeps the part.
  TSyncPart& part = window.AddPart(std::make_unique<TSyncPart>(window));
  window.SetCommand(TAction::Sync, [&part] { part.Synchronize(); });
  window.SetCommand(TAction::Upload, [&part] { part.Upload(); });
  window.SetCommand(TAction::Download, [&part] { part.Download(); });
  window.SetCommand(TAction::Account, [&part] { part.AccountWizard(); });
}

}  // namespace tessellink
