#include "browser/page_capture.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>

#include "app/run_log.h"
#include "browser/core/page_capture_rules.h"

namespace tessellink {

namespace {
constexpr int kCopyRounds = 3;
constexpr int kCopyRoundMs = 700;
}  // namespace

void WaitRunningEvents(int ms, const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    if (done && done()) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    QThread::msleep(5);
  }
}

TBrowserHelper::TBrowserHelper(IDesktopWindows& desktop, TRunLog* log, bool longWaits)
    : Wait(WaitRunningEvents), desktop_(desktop), log_(log), longWaits_(longWaits) {}

void TBrowserHelper::Log(const std::string& line) {
  if (log_) log_->Log(line);
}

std::string TBrowserHelper::BrowserNameOf(TWindowId window) {
  return window ? tessellink::BrowserNameOf(desktop_.ClassOf(window)) : std::string();
}

std::string TBrowserHelper::PageTitleOf(TWindowId window) {
  if (!window) return {};
  return tessellink::PageTitleOf(desktop_.ClassOf(window), desktop_.CaptionOf(window));
}

std::string TBrowserHelper::PageAddressOf(TWindowId window) {
  if (BrowserNameOf(window).empty()) return {};
  const TCaptureWaits waits = CaptureWaitsFor(BrowserKindOf(desktop_.ClassOf(window)), longWaits_);
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Emptied even when it holds no text: while it is ours, the browser's copy
  // shows as the ownership passing to it. The primary selection likewise, so
  // that text the user selected before is never taken for the address.
  clipboard->clear();
  if (clipboard->supportsSelection()) clipboard->clear(QClipboard::Selection);

  desktop_.Activate(window);
  Wait(waits.afterActivate, {});
  // The window manager may take a moment longer than the browsers' own waits.
  Wait(1000, [&] { return desktop_.ActiveWindow() == window; });
  if (waits.beforeKeys > 0) Wait(waits.beforeKeys, {});
  if (waits.pressF8) desktop_.SendKeys(PressKey(kXkF8));
  desktop_.SendKeys(AltKey('d'));
  Wait(waits.afterAddressBar, {});
  // The copy has arrived when the clipboard is no longer ours. A browser
  // slower than the usual waits (a busy machine) may still be moving the
  // focus when Ctrl+C comes, and copy nothing: it gets Ctrl+C once more.
  const auto copied = [clipboard] { return !clipboard->ownsClipboard() && !clipboard->text().isEmpty(); };
  for (int round = 0; round < kCopyRounds && !copied(); ++round) {
    desktop_.SendKeys(CtrlText("c"));
    Wait(std::max(waits.afterCopy, kCopyRoundMs), copied);
  }
  QCoreApplication::processEvents();
  Log("ctrl c pressed");
  Log("clipboard open");

  std::string text;
  for (int attempt = 0; attempt < 10 && text.empty(); ++attempt) {
    text = clipboard->text().toStdString();
    if (text.empty()) Wait(50, {});
  }
  // The address bar's text stays selected after Alt+D: the primary selection,
  // once the browser has taken it from us.
  if (text.empty() && clipboard->supportsSelection() && !clipboard->ownsSelection())
    text = clipboard->text(QClipboard::Selection).toStdString();
  const std::string address = AddressFromClipboard(text);
  if (log_) log_->LogFmt("url is %s,hwnd is %x", address.c_str(), static_cast<unsigned>(window));
  return address;
}

}  // namespace tessellink
