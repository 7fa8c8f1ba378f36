#pragma once
// The tools of the main window: the options dialog, the tag cloud and the
// duplicate scan. The global hotkeys are not the part's; the hooks below are
// where they plug in (switched off while the options dialog is open, applied
// again when it has closed).

#include <QObject>

#include <functional>
#include <memory>

#include "app/environment_services.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink {

class TTagCloud;

class TToolsPart : public QObject, public TWindowPart {
  Q_OBJECT
 public:
  // `env` is the desktop's (autostart); the system's own when null.
  explicit TToolsPart(TBkMainForm& window, std::unique_ptr<IEnvironmentServices> env = nullptr);
  ~TToolsPart() override;

  // True before the options dialog shows, false once it closed: the global
  // hotkeys must not take the keys its hotkey boxes are given.
  std::function<void(bool off)> SuspendHotkeys;
  // "Create Account..." and "Change Password..." of the options dialog; the
  // synchronisation part's when left empty.
  std::function<bool()> CreateAccount;
  std::function<std::optional<std::string>(const std::string& user)> ChangePassword;
  // After the options dialog closed, whatever its result, and after the
  // synchronisation timer took a new interval: the hotkeys and the tray
  // hints follow the settings.
  std::function<void()> AfterOptions;

  void ShowOptions();
  void CheckDuplicates();
  TTagCloud& Cloud() { return *cloud_; }
  // The installed part of `window`, if any.
  static TToolsPart* Of(TBkMainForm& window);
  const IEnvironmentServices& Environment() const { return *env_; }

 private:
  TBkMainForm& window_;
  std::unique_ptr<IEnvironmentServices> env_;
  std::unique_ptr<TTagCloud> cloud_;
};

}  // namespace tessellink
