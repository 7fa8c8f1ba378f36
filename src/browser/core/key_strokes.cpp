/*
 * Maps stored hotkeys to X keysyms and modifier masks, and builds the press and release sequences
 * a capture sends. A virtual key gets a keysym only when the key-code table lists it. Letters,
 * digits and one run of codes follow range rules, and the other listed keys come from kSpecial.
 * Hold wraps any sequence in a modifier's press and release, and TypeText supplies the inner
 * strokes.
 */
#include "browser/core/key_strokes.h"

#include <cstring>

#include "settings/key_codes.h"
#include "settings/shortcut.h"

namespace tessellink {

namespace {

// The keys of the key-code table whose keysym is not their own character code.
struct TSpecialKey {
  int virtualKey;
  uint32_t keysym;
};
constexpr TSpecialKey kSpecial[] = {
    {0x08, 0xFF08},  // BackSpace
    {0x09, 0xFF09},  // Tab
    {0x0D, 0xFF0D},  // Return
    {0x13, 0xFF13},  // Pause
    {0x1B, 0xFF1B},  // Escape
    {0x20, 0x0020},  // space
    {0x21, 0xFF55},  // Prior
    {0x22, 0xFF56},  // Next
    {0x23, 0xFF57},  // End
    {0x24, 0xFF50},  // Home
    {0x25, 0xFF51},  // Left
    {0x26, 0xFF52},  // Up
    {0x27, 0xFF53},  // Right
    {0x28, 0xFF54},  // Down
    {0x2C, 0xFF61},  // Print
    {0x2D, 0xFF63},  // Insert
    {0x2E, 0xFFFF},  // Delete
    {0x90, 0xFF7F},  // Num_Lock
    {0x91, 0xFF14},  // Scroll_Lock
    {0x14, 0xFFE5},  // Caps_Lock
    {0xBA, ';'},  {0xBB, '='}, {0xBC, ','}, {0xBD, '-'}, {0xBE, '.'}, {0xBF, '/'},
    {0xC0, '`'},  {0xDB, '['}, {0xDC, '\\'}, {0xDD, ']'}, {0xDE, '\''},
};

bool InKeyCodeTable(int virtualKey) {
  for (const TKeyCodePair& p : KeyCodeTable())
    if (p.virtualKey == virtualKey) return true;
  return false;
}

bool TypedWithShift(char c) {
  // The nonzero test matters: strchr also finds the string's own terminating NUL, so without it
  // '\0' would count as shifted.
  return (c >= 'A' && c <= 'Z') || (c != '\0' && std::strchr("!\"#$%&()*+:<>?@^_{|}~", c) != nullptr);
}

void Hold(TKeyStrokes& out, uint32_t modifier, const TKeyStrokes& inner) {
  out.push_back({modifier, true});
  out.insert(out.end(), inner.begin(), inner.end());
  out.push_back({modifier, false});
}

}  // namespace

uint32_t XKeysymOfVirtualKey(int virtualKey) {
  // A key outside the table yields 0 even when a rule below would map it.
  if (!InKeyCodeTable(virtualKey)) return 0;
  // 'A' gives 'a': letter keys are named by their lower-case keysym.
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<uint32_t>(virtualKey - 'A' + 'a');
  if (virtualKey >= '0' && virtualKey <= '9') return static_cast<uint32_t>(virtualKey);
  // Codes 0x70 to 0x87 map one by one onto keysyms from 0xFFBE: 0x77 gives 0xFFC5, the header's
  // kXkF8.
  if (virtualKey >= 0x70 && virtualKey <= 0x87) return 0xFFBE + static_cast<uint32_t>(virtualKey - 0x70);
  for (const TSpecialKey& k : kSpecial)
    if (k.virtualKey == virtualKey) return k.keysym;
  return 0;
}

std::optional<TXHotkey> XHotkeyOfShortcut(int shortcutValue) {
  const TShortcut s = DecodeShortcut(shortcutValue);
  if (s.IsNone()) return std::nullopt;
  const uint32_t keysym = XKeysymOfVirtualKey(s.virtualKey);
  // A key without a keysym cannot be grabbed, so the shortcut is treated like no hotkey.
  if (keysym == 0) return std::nullopt;
  TXHotkey h{keysym, 0};
  if (s.shift) h.modifiers |= kXShiftMask;
  if (s.ctrl) h.modifiers |= kXControlMask;
  if (s.alt) h.modifiers |= kXMod1Mask;
  return h;
}

std::vector<uint16_t> GrabModifierVariants(uint16_t modifiers, uint16_t numLockMask) {
  // Control (4) with a Num Lock mask of 0x10 gives {4, 6, 20, 22}. With a mask of 0, or one equal
  // to Lock, only the first two are grabbed, so no set is grabbed twice.
  std::vector<uint16_t> out{modifiers, static_cast<uint16_t>(modifiers | kXLockMask)};
  if (numLockMask != 0 && numLockMask != kXLockMask) {
    out.push_back(modifiers | numLockMask);
    out.push_back(modifiers | numLockMask | kXLockMask);
  }
  return out;
}

TKeyStrokes TypeText(std::string_view text) {
  TKeyStrokes out;
  for (char c : text) {
    // Each byte of a multi-byte UTF-8 character is dropped, and so is every control character.
    if (static_cast<unsigned char>(c) >= 0x80 || c < 0x20) continue;
    // "A" gives Shift_L down, a down, a up, Shift_L up; shifted punctuation keeps its own code as
    // its keysym.
    const uint32_t keysym = (c >= 'A' && c <= 'Z') ? static_cast<uint32_t>(c - 'A' + 'a') : static_cast<uint32_t>(c);
    if (TypedWithShift(c))
      Hold(out, kXkShiftL, {{keysym, true}, {keysym, false}});
    else
      out.insert(out.end(), {{keysym, true}, {keysym, false}});
  }
  return out;
}

TKeyStrokes AltKey(char key) {
  TKeyStrokes out;
  // The key goes through TypeText, so an upper-case key also gets Shift inside Alt, and a control
  // or non-ASCII key leaves only Alt pressed and released.
  Hold(out, kXkAltL, TypeText(std::string_view(&key, 1)));
  return out;
}

TKeyStrokes AltEscape() {
  TKeyStrokes out;
  Hold(out, kXkAltL, PressKey(kXkEscape));
  return out;
}

TKeyStrokes CtrlText(std::string_view text) {
  TKeyStrokes out;
  Hold(out, kXkControlL, TypeText(text));
  return out;
}

TKeyStrokes PressKey(uint32_t keysym) { return {{keysym, true}, {keysym, false}}; }

}  // namespace tessellink
