/*
 * Connects the page capture to its four triggers. The two tray icons and the global hotkeys each
 * lead to one Add* method. That method builds a TBrowserHelper over the desktop, waits, reads the
 * title and address of a browser window, and then either opens the window's add request or adds
 * the bookmark quietly. The busy_ flag turns away a second trigger while one capture runs, and
 * each capture that starts ends by saving the run log when there is one. ApplyHotkeys and
 * UpdateTrayHints read the three hotkey settings; the constructor runs both once and hooks them
 * into the tools part so they run again after the options dialog. InstallCapturePart decides
 * whether there is an X11 desktop and, if so, makes the desktop and hotkey objects that the part
 * then owns.
 */
#include "ui/mainwindow/capture_part.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QSystemTrayIcon>

#include <unistd.h>

#include "app/run_log.h"
#include "browser/core/page_capture_rules.h"
#include "browser/page_capture.h"
#include "platform/linux/x11_desktop.h"
#include "settings/app_settings.h"
#include "ui/dialogs/bookmark_ex_form.h"
#include "ui/dialogs/options_hotkey_edit.h"
#include "ui/dialogs/tag_edit.h"
#include "ui/mainwindow/tools_part.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

namespace {

// Reads the std::string as UTF-8 through QString::fromStdString; used for the hint texts handed to
// the tray icons.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A plus on a round badge; the silent one is green.
QIcon BadgeIcon(const QColor& colour) {
  // A 32 by 32 transparent canvas, so only the disc shows: the circle at 2,2 with size 28 leaves a
  // 2 pixel rim, and both strokes run from 9 to 23 through the centre 16,16.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 28, 28);
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(16, 9, 16, 23);
  p.drawLine(9, 16, 23, 16);
  return QIcon(pixmap);
}

}  // namespace

// A null desktop or hotkeys pointer is allowed throughout; each trigger and ApplyHotkeys return
// early on it, and both tray icons stay null when the system has no tray, which every later use
// checks.
TCapturePart::TCapturePart(TBkMainForm& window, IDesktopWindows* desktop, TGlobalHotkeys* hotkeys)
    : window_(window), desktop_(desktop), hotkeys_(hotkeys) {
  // The window gets the same desktop pointer, possibly null; the destructor hands it back as null
  // before the part goes.
  window_.SetDesktopWindows(desktop_);
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    captureIcon_ = new QSystemTrayIcon(BadgeIcon(QColor(0x2a, 0x6f, 0xd6)), this);
    captureIcon_->setObjectName("CaptureTrayIcon");
    quietIcon_ = new QSystemTrayIcon(BadgeIcon(QColor(0x2e, 0x9e, 0x4f)), this);
    quietIcon_->setObjectName("QuietCaptureTrayIcon");
    // Only a plain click (Trigger) starts a capture; a double click or the context request does
    // nothing on these two icons.
    connect(captureIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::Trigger) AddFromTray();
    });
    connect(quietIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::Trigger) AddQuietlyFromTray();
    });
    // The View menu's tray icons check shows and hides both badges together, and its current state
    // is applied once here because Qt tray icons start hidden; without that item the badges are
    // made but never shown.
    if (QAction* item = window_.ViewItem("TBXItem15")) {
      connect(item, &QAction::toggled, this, &TCapturePart::ShowTrayIcons);
      ShowTrayIcons(item->isChecked());
    }
  }
  if (hotkeys_) {
    // The switch covers the three ids registered in ApplyHotkeys; Show brings the window back and
    // puts the focus in the quick search box.
    connect(hotkeys_, &TGlobalHotkeys::Released, this, [this](THotkeyId id) {
      switch (id) {
        case THotkeyId::Show:
          window_.RestoreFromTray();
          window_.SearchBox()->setFocus();
          break;
        case THotkeyId::AddBookmark: AddFromHotkey(); break;
        case THotkeyId::AddBookmarkQuietly: AddQuietlyFromHotkey(); break;
      }
    });
  }
  // Runs even with hotkeys_ null: ApplyHotkeys then returns at once, but the hints are still
  // written from the stored keys.
  ApplyHotkeys();
  UpdateTrayHints();
  // The options dialog's hotkey boxes must get the keys while it is open,
  // and what it saved counts once it has closed.
  tools_ = TToolsPart::Of(window_);
  if (tools_) {
    tools_->SuspendHotkeys = [this](bool off) {
      if (hotkeys_) hotkeys_->Suspend(off);
    };
    tools_->AfterOptions = [this] {
      ApplyHotkeys();
      UpdateTrayHints();
    };
  }
}

// Undoes what the constructor handed out; the owned X11 objects go afterwards with the members,
// ownHotkeys before ownDesktop because members die in reverse order of declaration.
TCapturePart::~TCapturePart() {
  window_.SetDesktopWindows(nullptr);
  if (tools_) {
    tools_->SuspendHotkeys = nullptr;
    tools_->AfterOptions = nullptr;
  }
}

void TCapturePart::Log(const std::string& line) {
  if (TRunLog* log = window_.Session().Builder().RunLog) log->Log(line);
}

// A stored value that maps to Qt::Key_unknown gives an empty text, so the hints and the balloon
// show no key for an unset hotkey.
QString TCapturePart::ShortcutText(int value) const {
  const QKeyCombination keys = QtKeysOfShortcut(value);
  if (keys.key() == Qt::Key_unknown) return {};
  return QKeySequence(keys).toString(QKeySequence::NativeText);
}

void TCapturePart::ShowTrayIcons(bool on) {
  if (captureIcon_) captureIcon_->setVisible(on);
  if (quietIcon_) quietIcon_->setVisible(on);
}

void TCapturePart::UpdateTrayHints() {
  const TXMLAppSettingType& s = window_.Settings();
  // Each of the three icons gets a hint naming its own setting: capture icon AddBookmarkHotkey,
  // quiet icon AddBookmarkHotkey2, the window's tray HotKey.
  if (captureIcon_) captureIcon_->setToolTip(Q(CaptureTrayHint(ShortcutText(s.AddBookmarkHotkey()).toStdString())));
  if (quietIcon_) quietIcon_->setToolTip(Q(QuietCaptureTrayHint(ShortcutText(s.AddBookmarkHotkey2()).toStdString())));
  if (QSystemTrayIcon* main = window_.Tray()) main->setToolTip(Q(MainTrayHint(ShortcutText(s.HotKey()).toStdString())));
}

// Registers all three keys each time it runs. Only the HeldByAnother result is reported; any other
// result passes silently.
void TCapturePart::ApplyHotkeys() {
  if (!hotkeys_) return;
  const TXMLAppSettingType& s = window_.Settings();
  const std::pair<THotkeyId, int> keys[] = {{THotkeyId::Show, s.HotKey()},
                                            {THotkeyId::AddBookmark, s.AddBookmarkHotkey()},
                                            {THotkeyId::AddBookmarkQuietly, s.AddBookmarkHotkey2()}};
  for (const auto& [id, value] : keys) {
    if (hotkeys_->Set(id, value) != TGrabResult::HeldByAnother) continue;
    // A Show key held elsewhere is only logged, while the two add keys are also told in a balloon.
    if (id == THotkeyId::Show) {
      Log("register hotkey failed");
      continue;
    }
    const QString text = QStringLiteral("The hotkey %1 is used by another program.").arg(ShortcutText(value));
    Log("register hotkey failed: " + text.toStdString());
    // The balloon goes to the quiet icon, or to the window's own tray icon when there is no quiet
    // icon.
    Balloon(quietIcon_ ? quietIcon_ : window_.Tray(), QStringLiteral("Hotkey"), text, kHotkeyBalloonMs);
  }
}

// The title and text are recorded even when icon is null, so the last message can still be read
// without a tray.
void TCapturePart::Balloon(QSystemTrayIcon* icon, const QString& title, const QString& text, int ms) {
  LastBalloonTitle = title;
  LastBalloonText = text;
  if (icon) icon->showMessage(title, text, QSystemTrayIcon::Information, ms);
}

// An empty title or an empty address counts as no page found, and the caller then shows the
// failure balloon; otherwise the add request gets the fixed text "[Tessellink]" with the address
// and title.
bool TCapturePart::CapturePage(TBrowserHelper& helper, TWindowId window) {
  const std::string title = helper.PageTitleOf(window);
  const std::string address = helper.PageAddressOf(window);
  if (title.empty() || address.empty()) return false;
  window_.ShowAddRequest({"[Tessellink]", address, title});
  return true;
}

void TCapturePart::AddFromHotkey() {
  // A second trigger while a capture runs, or a part without a desktop, is ignored without a
  // message.
  if (!desktop_ || busy_) return;
  busy_ = true;
  // The hotkey variants construct the helper with true, the tray variants with false;
  // PrepareHelper runs before any wait so the tests can change it.
  TBrowserHelper helper(*desktop_, window_.Session().Builder().RunLog, true);
  if (PrepareHelper) PrepareHelper(helper);
  // The user's fingers may still hold the hotkey's Ctrl or Alt, which would
  // join the keys sent to the browser.
  helper.Wait(1000, [this] { return !desktop_->ModifiersDown(); });
  // Hotkeys capture the active window, whereas the tray variants ask WindowInFrontOfOthers with
  // this process's id.
  if (!CapturePage(helper, desktop_->ActiveWindow()))
    Balloon(quietIcon_, kCaptureFailedTitle, kCaptureFailedText, kHotkeyBalloonMs);
  busy_ = false;
  if (TRunLog* log = window_.Session().Builder().RunLog) log->SaveLog();
}

void TCapturePart::AddFromTray() {
  if (!desktop_ || busy_) return;
  busy_ = true;
  Log("add bmk from tray icon");
  TBrowserHelper helper(*desktop_, window_.Session().Builder().RunLog, false);
  if (PrepareHelper) PrepareHelper(helper);
  // The wait has no condition, so it runs for its whole length before the window is looked up.
  helper.Wait(100, {});
  const TWindowId window = desktop_->WindowInFrontOfOthers(static_cast<uint32_t>(getpid()));
  if (TRunLog* log = window_.Session().Builder().RunLog)
    log->LogFmt("browser window handle is %s", helper.PageTitleOf(window).c_str());
  // The failure balloon shows on the capture icon for kTrayBalloonMs, not on the quiet icon the
  // hotkey path uses.
  if (!CapturePage(helper, window)) Balloon(captureIcon_, kCaptureFailedTitle, kCaptureFailedText, kTrayBalloonMs);
  Log("end:add bmk from tray icon");
  busy_ = false;
  if (TRunLog* log = window_.Session().Builder().RunLog) log->SaveLog();
}

// The quiet counterpart of AddFromHotkey: the same guard, helper and modifier wait, then
// AddQuietly without the extra pause between the reads.
void TCapturePart::AddQuietlyFromHotkey() {
  if (!desktop_ || busy_) return;
  busy_ = true;
  TBrowserHelper helper(*desktop_, window_.Session().Builder().RunLog, true);
  if (PrepareHelper) PrepareHelper(helper);
  helper.Wait(1000, [this] { return !desktop_->ModifiersDown(); });
  AddQuietly(helper, desktop_->ActiveWindow(), false);
  busy_ = false;
  if (TRunLog* log = window_.Session().Builder().RunLog) log->SaveLog();
}

void TCapturePart::AddQuietlyFromTray() {
  if (!desktop_ || busy_) return;
  busy_ = true;
  TBrowserHelper helper(*desktop_, window_.Session().Builder().RunLog, false);
  if (PrepareHelper) PrepareHelper(helper);
  Log("switch to the browser");
  const TWindowId window = desktop_->WindowInFrontOfOthers(static_cast<uint32_t>(getpid()));
  // Read once and reused for both the handle line and the final SaveLog.
  TRunLog* log = window_.Session().Builder().RunLog;
  if (log) log->LogFmt("get prehandle $%x", static_cast<unsigned>(window));
  AddQuietly(helper, window, true);
  busy_ = false;
  if (log) log->SaveLog();
}

// Reads the title first and, for tray runs only, waits before reading the address. The bookmark
// stays default-constructed when AddPageQuietly throws, so the balloon then reports the failure
// text, just as it does for an empty result.
void TCapturePart::AddQuietly(TBrowserHelper& helper, TWindowId window, bool fromTray) {
  TRunLog* log = window_.Session().Builder().RunLog;
  const std::string title = helper.PageTitleOf(window);
  if (log) log->LogFmt("get windows title %s", title.c_str());
  if (fromTray) helper.Wait(100, {});
  const std::string address = helper.PageAddressOf(window);
  if (log) log->LogFmt("get url %s", address.c_str());
  TXMLBookmarkType added;
  try {
    added = AddPageQuietly(window_.Session(), title, address);
  } catch (const std::exception& e) {
    // Only std::exception is caught here; the message goes to the run log.
    Log(e.what());  // the save failed; the session has told the window
  }
  // The result balloon has an empty title and always targets the quiet icon; Balloon tolerates
  // that icon being null.
  Balloon(quietIcon_, QString(), added ? kQuietAddedText : kQuietAddFailedText, kHotkeyBalloonMs);
}

// Three outcomes: a non-xcb platform gives a part without desktop and hotkeys and logs why; xcb
// without a connection gives the same part without a log line; otherwise the part gets an X11
// desktop and global hotkeys.
void InstallCapturePart(TBkMainForm& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    if (TRunLog* log = window.Session().Builder().RunLog)
      log->Log("capture and hotkeys are off: no X11 display (" + QGuiApplication::platformName().toStdString() + ")");
    window.AddPart(std::make_unique<TCapturePart>(window, nullptr, nullptr));
    return;
  }
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) {
    window.AddPart(std::make_unique<TCapturePart>(window, nullptr, nullptr));
    return;
  }
  // The root window of the first screen in the connection's setup; the hotkeys are built over the
  // desktop made on it.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  auto desktop = std::make_unique<TX11Desktop>(connection, root);
  auto hotkeys = std::make_unique<TGlobalHotkeys>(*desktop);
  // The raw pointers are passed before ownership moves into the part; moving a unique_ptr keeps
  // the object's address, so desktop_ and hotkeys_ stay valid.
  TCapturePart& part = window.AddPart(std::make_unique<TCapturePart>(window, desktop.get(), hotkeys.get()));
  part.ownDesktop = std::move(desktop);
  part.ownHotkeys = std::move(hotkeys);
}

}  // namespace tessellink
