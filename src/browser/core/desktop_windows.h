#pragma once
// The desktop's windows and keyboard as a capture needs them. X11 implements
// it in platform/linux; the tests give their own.

#include <cstdint>
#include <optional>
#include <string>

#include "browser/core/browser_recognition.h"
#include "browser/core/key_strokes.h"

namespace tessellink {

using TWindowId = uint32_t;  // 0: none

class IDesktopWindows {
 public:
  virtual ~IDesktopWindows() = default;
  // The window in front: the window manager's active window, or the top-level
  // window holding the input focus where the manager names none.
  virtual TWindowId ActiveWindow() = 0;
  // The top-most ordinary window that is not this program's, for a click on
  // a tray icon, which leaves the window in front as it was or makes it ours.
  virtual TWindowId WindowInFrontOfOthers(uint32_t ownProcess) = 0;
  virtual TWindowClass ClassOf(TWindowId window) = 0;
  // Empty when the window has none.
  virtual std::string CaptionOf(TWindowId window) = 0;
  // Asks the window manager to bring the window to the front.
  virtual void Activate(TWindowId window) = 0;
  virtual void SendKeys(const TKeyStrokes& keys) = 0;
  // Any of Shift, Ctrl, Alt or Super still down (the user's hotkey).
  virtual bool ModifiersDown() = 0;
};

// The result of grabbing one hotkey.
enum class TGrabResult { Grabbed, HeldByAnother, NoKey };

}  // namespace tessellink
