#pragma once
// X11 through xcb: the active window, WM_CLASS and the caption, bringing a
// window to the front through the window manager, key presses through XTest,
// and the global hotkeys as passive key grabs on the root window. Works on a
// connection it is given (the GUI's, so that the grabbed keys arrive where
// the GUI reads its events).

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "browser/core/desktop_windows.h"

struct _XCBKeySymbols;

namespace tessellink {

class TX11Desktop : public IDesktopWindows {
 public:
  TX11Desktop(xcb_connection_t* connection, xcb_window_t root);
  ~TX11Desktop() override;
  TX11Desktop(const TX11Desktop&) = delete;
  TX11Desktop& operator=(const TX11Desktop&) = delete;

  // False when the server lacks the XTest extension (no keys can be sent).
  bool HasXTest() const { return xtest_; }

  TWindowId ActiveWindow() override;
  TWindowId WindowInFrontOfOthers(uint32_t ownProcess) override;
  TWindowClass ClassOf(TWindowId window) override;
  std::string CaptionOf(TWindowId window) override;
  void Activate(TWindowId window) override;
  void SendKeys(const TKeyStrokes& keys) override;
  bool ModifiersDown() override;

  // ---- global hotkeys
  // Grabs the key with each Caps Lock and Num Lock variant of its modifiers;
  // nothing stays grabbed when another client holds any of them.
  TGrabResult Grab(const TXHotkey& hotkey);
  void Ungrab(const TXHotkey& hotkey);
  // The hotkey a key event on the root window is for, with whether it was
  // pressed or released.
  struct TKeyEvent {
    TXHotkey hotkey;
    bool press;
  };
  std::optional<TKeyEvent> HotkeyEventOf(const xcb_generic_event_t* event, std::span<const TXHotkey> grabbed);

 private:
  xcb_atom_t Atom(const char* name);
  std::vector<uint8_t> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t length = 4096);
  xcb_window_t ClientOf(xcb_window_t window);
  std::vector<xcb_keycode_t> KeycodesOf(uint32_t keysym);
  uint16_t NumLockMask();
  void RefreshKeyboard();

  xcb_connection_t* c_;
  xcb_window_t root_;
  _XCBKeySymbols* symbols_ = nullptr;
  bool xtest_ = false;
};

}  // namespace tessellink
