#pragma once
// The synchronisation in the window: the "Synchronize Tessellink", "Upload
// Favorites" and "Download Favorites" commands on the synchronisation worker,
// the conflict dialog, the automatic synchronisation timer, the status panel
// and tray texts, and the "Account Wizard..." command.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/user_questions.h"
#include "ui/adapters/qt_dispatcher.h"
#include "ui/mainwindow/main_window.h"

class QTimer;

namespace tessellink {

class TSyncController;

class TSyncPart : public QObject, public TWindowPart, private IUserQuestions {
  Q_OBJECT
 public:
  explicit TSyncPart(TBkMainForm& window);
  // Aborts a transfer on its way and joins its worker before the window's
  // session, views and settings go.
  ~TSyncPart() override;

  // An operation, or one it leads to, has not finished.
  bool Busy() const;
  // The timer's interval from the settings: `Interval` minutes, at least 10.
  void ApplyInterval();
  QTimer* Timer() const { return timer_; }
  // Null until the first synchronisation command.
  TSyncController* Controller() const { return controller_.get(); }

  void Synchronize();
  void Upload();
  void Download();
  void AccountWizard();

 private:
  // Made at the first command: the record is read then.
  TSyncController* EnsureController();
  void ShowStatus(const std::string& text);
  // The automatic synchronisation: quietly skipped while one runs.
  void Tick();

  // IUserQuestions, for the controller: the window's boxes and, for the
  // conflict, the dialog with the timer stopped.
  bool AskYesNo(const std::string& question) override;
  void Inform(const std::string& notice) override;
  void ShowError(const std::string& message) override;
  int Choose(const TChoiceQuestion& question) override;

  TBkMainForm& window_;
  TQtDispatcher dispatcher_{this};
  QTimer* timer_;
  std::unique_ptr<TSyncController> controller_;
};

// The window's synchronisation part (tests); null when it has none.
TSyncPart* SyncPartOf(TBkMainForm& window);

// The options dialog's "Change Password..." over the window: for the user name
// given, the new password when the account service took it. The dialog and
// its message boxes run through the window's dialog runner.
std::function<std::optional<std::string>(const std::string& user)> ChangePasswordCommand(TBkMainForm& window);

}  // namespace tessellink
