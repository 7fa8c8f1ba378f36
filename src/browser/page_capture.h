#pragma once
// Reading the page of a browser window: its title from the caption, its
// address through the keys a user would press (the address bar, then copy)
// and the clipboard. One object per capture.

#include <functional>
#include <string>

#include "browser/core/desktop_windows.h"

namespace tessellink {

class TRunLog;

class TBrowserHelper {
 public:
  // `longWaits` for the hotkeys, which leave the user's hands on the keys;
  // short ones for the tray icons.
  TBrowserHelper(IDesktopWindows& desktop, TRunLog* log, bool longWaits);

  std::string BrowserNameOf(TWindowId window);
  std::string PageTitleOf(TWindowId window);
  // Empty when the window is no browser or the copy gave no text. Leaves the
  // address on the clipboard.
  std::string PageAddressOf(TWindowId window);

  // Runs the event loop for `ms`, or until `done` holds; the tests shorten it.
  std::function<void(int ms, const std::function<bool()>& done)> Wait;

 private:
  void Log(const std::string& line);

  IDesktopWindows& desktop_;
  TRunLog* log_;
  bool longWaits_;
};

// The event loop run for at most `ms`, checked every few milliseconds.
void WaitRunningEvents(int ms, const std::function<bool()>& done = {});

}  // namespace tessellink
