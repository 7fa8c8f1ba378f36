#pragma once
// Capturing the page of the browser window in front: the two hotkeys and the
// two tray icons that add it (through "Add new bookmark" or silently), the
// "show" hotkey, and the tray icons' hints. Without an X11 display (Wayland,
// offscreen) the capture and the hotkeys are off.

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "browser/core/desktop_windows.h"
#include "browser/global_hotkeys.h"
#include "ui/mainwindow/main_window.h"

class QSystemTrayIcon;

namespace tessellink {

class TBrowserHelper;
class TToolsPart;
class TX11Desktop;

class TCapturePart : public QObject, public TWindowPart {
  Q_OBJECT
 public:
  // `desktop` null: no capture (no X11 display). `hotkeys` null: no hotkeys.
  TCapturePart(TBkMainForm& window, IDesktopWindows* desktop, TGlobalHotkeys* hotkeys);
  ~TCapturePart() override;

  // The four triggers.
  void AddFromHotkey();
  void AddFromTray();
  void AddQuietlyFromHotkey();
  void AddQuietlyFromTray();
  // Grabs the three hotkeys from the settings; a key another program holds
  // is logged and told in a balloon.
  void ApplyHotkeys();
  void UpdateTrayHints();
  void ShowTrayIcons(bool on);

  QSystemTrayIcon* CaptureIcon() const { return captureIcon_; }
  QSystemTrayIcon* QuietCaptureIcon() const { return quietIcon_; }
  // Waits of each capture; the tests shorten them.
  std::function<void(TBrowserHelper&)> PrepareHelper;
  // The last balloon: title and text (for the tests and the log).
  QString LastBalloonTitle, LastBalloonText;

  // Owns the X11 parts when the part made them itself.
  std::unique_ptr<TX11Desktop> ownDesktop;
  std::unique_ptr<TGlobalHotkeys> ownHotkeys;

 private:
  bool CapturePage(TBrowserHelper& helper, TWindowId window);
  void AddQuietly(TBrowserHelper& helper, TWindowId window, bool fromTray);
  void Balloon(QSystemTrayIcon* icon, const QString& title, const QString& text, int ms);
  void Log(const std::string& line);
  QString ShortcutText(int value) const;

  TBkMainForm& window_;
  IDesktopWindows* desktop_;
  TGlobalHotkeys* hotkeys_;
  QSystemTrayIcon* captureIcon_ = nullptr;
  QSystemTrayIcon* quietIcon_ = nullptr;
  bool busy_ = false;
  QPointer<TToolsPart> tools_;  // whose options dialog suspends the hotkeys
};

}  // namespace tessellink
