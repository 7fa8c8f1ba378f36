#pragma once
// Keys as X11 names them. The hotkeys are stored in the Windows key coding
// (settings/key_codes.h); this maps that table's keys to X keysyms and the
// stored modifier bits to X modifier masks, and spells out the key presses
// a capture sends to a browser.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessellink {

// X11's modifier masks (X.h), kept here so that the core needs no X headers.
inline constexpr uint16_t kXShiftMask = 1 << 0;
inline constexpr uint16_t kXLockMask = 1 << 1;
inline constexpr uint16_t kXControlMask = 1 << 2;
inline constexpr uint16_t kXMod1Mask = 1 << 3;  // Alt

inline constexpr uint32_t kXkShiftL = 0xFFE1;
inline constexpr uint32_t kXkControlL = 0xFFE3;
inline constexpr uint32_t kXkAltL = 0xFFE9;
inline constexpr uint32_t kXkEscape = 0xFF1B;
inline constexpr uint32_t kXkF8 = 0xFFC5;

// 0 for a key outside the key-code table.
uint32_t XKeysymOfVirtualKey(int virtualKey);

// A stored hotkey as X grabs it; none for "no hotkey" or a key without a keysym.
struct TXHotkey {
  uint32_t keysym = 0;
  uint16_t modifiers = 0;
  bool operator==(const TXHotkey&) const = default;
};
std::optional<TXHotkey> XHotkeyOfShortcut(int shortcutValue);

// The modifier sets to grab so that the hotkey works with Caps Lock and Num
// Lock on or off; `numLockMask` is the server's (0 when no key is Num Lock).
std::vector<uint16_t> GrabModifierVariants(uint16_t modifiers, uint16_t numLockMask);

struct TKeyStroke {
  uint32_t keysym;
  bool press;  // false: release
  bool operator==(const TKeyStroke&) const = default;
};
using TKeyStrokes = std::vector<TKeyStroke>;

// Each character pressed and released; upper-case letters and
// !"#$%&()*+:<>?@^_{|}~ with Shift held. Characters outside ASCII are left out.
TKeyStrokes TypeText(std::string_view text);
TKeyStrokes AltKey(char key);            // Alt+D focuses the address bar
TKeyStrokes AltEscape();
TKeyStrokes CtrlText(std::string_view text);  // Ctrl+C copies
TKeyStrokes PressKey(uint32_t keysym);   // F8

}  // namespace tessellink
