/*
 * Builds the virtual-key and Qt pairs once, at compile time, into one fixed array. Both
 * conversions scan that same array, so a pair added to it serves both directions. Every code in
 * the table is non-zero, which lets 0 mean that a key has no counterpart.
 */
#include "settings/key_codes.h"

#include <array>

namespace tessellink {

namespace {

// Base of Qt's codes for keys without a printable character; the function, moving and editing keys
// are offsets from it.
constexpr int kQtSpecial = 0x01000000;

constexpr auto kTable = [] {
  // The size is the sum of the five groups' rows, 91 in all. A row added to a group needs its
  // count added here too, or the constant evaluation writes past the end and the build fails.
  std::array<TKeyCodePair, 26 + 10 + 24 + 20 + 11> t{};
  std::size_t n = 0;
  constexpr const char* kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                      "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  constexpr const char* kFunctions[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                        "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                        "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
  // Letters and digits have the same code in both codings: "A" is 0x41 in each.
  for (int i = 0; i < 26; ++i) t[n++] = {0x41 + i, 0x41 + i, kLetters[i]};
  for (int i = 0; i < 10; ++i) t[n++] = {0x30 + i, 0x30 + i, kDigits[i]};
  // F1 is virtual key 0x70 and Qt key kQtSpecial + 0x30, and each later F key adds one to both.
  for (int i = 0; i < 24; ++i) t[n++] = {0x70 + i, kQtSpecial + 0x30 + i, kFunctions[i]};
  const TKeyCodePair special[] = {
      {0x08, kQtSpecial + 0x03, "Backspace"}, {0x09, kQtSpecial + 0x01, "Tab"},
      {0x0D, kQtSpecial + 0x04, "Return"},    {0x13, kQtSpecial + 0x08, "Pause"},
      {0x1B, kQtSpecial + 0x00, "Escape"},    {0x20, 0x20, "Space"},
      {0x21, kQtSpecial + 0x16, "PageUp"},    {0x22, kQtSpecial + 0x17, "PageDown"},
      {0x23, kQtSpecial + 0x11, "End"},       {0x24, kQtSpecial + 0x10, "Home"},
      {0x25, kQtSpecial + 0x12, "Left"},      {0x26, kQtSpecial + 0x13, "Up"},
      {0x27, kQtSpecial + 0x14, "Right"},     {0x28, kQtSpecial + 0x15, "Down"},
      {0x2C, kQtSpecial + 0x09, "Print"},     {0x2D, kQtSpecial + 0x06, "Insert"},
      {0x2E, kQtSpecial + 0x07, "Delete"},    {0x90, kQtSpecial + 0x25, "NumLock"},
      {0x91, kQtSpecial + 0x26, "ScrollLock"}, {0x14, kQtSpecial + 0x24, "CapsLock"},
  };
  for (const TKeyCodePair& p : special) t[n++] = p;
  const TKeyCodePair punctuation[] = {
      {0xBA, 0x3B, "Semicolon"}, {0xBB, 0x3D, "Equal"},        {0xBC, 0x2C, "Comma"},
      {0xBD, 0x2D, "Minus"},     {0xBE, 0x2E, "Period"},       {0xBF, 0x2F, "Slash"},
      {0xC0, 0x60, "QuoteLeft"}, {0xDB, 0x5B, "BracketLeft"},  {0xDC, 0x5C, "Backslash"},
      {0xDD, 0x5D, "BracketRight"}, {0xDE, 0x27, "Apostrophe"},
  };
  for (const TKeyCodePair& p : punctuation) t[n++] = p;
  return t;
}();

}  // namespace

std::span<const TKeyCodePair> KeyCodeTable() { return kTable; }

int QtKeyFromVirtualKey(int virtualKey) {
  // Linear scan with the first match winning. For example, 0x70 gives kQtSpecial + 0x30, and a
  // code missing from the table falls through to 0.
  for (const TKeyCodePair& p : kTable)
    if (p.virtualKey == virtualKey) return p.qtKey;
  return 0;
}

int VirtualKeyFromQtKey(int qtKey) {
  for (const TKeyCodePair& p : kTable)
    if (p.qtKey == qtKey) return p.virtualKey;
  return 0;
}

}  // namespace tessellink
