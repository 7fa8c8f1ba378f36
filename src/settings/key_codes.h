#pragma once
// Hotkeys are stored in the Windows virtual-key coding (shortcut.h); the
// desktop reads keys in Qt's coding. One table holds the keys both know, so
// that the conversion is the same in both directions. The Qt values are the
// numbers of Qt::Key (the GUI checks them against Qt at compile time), kept
// here so that the core needs no Qt.

#include <span>

namespace tessellink {

struct TKeyCodePair {
  int virtualKey;
  int qtKey;
  const char* name;  // for messages and tests
};

// Letters, digits, F1 to F24, the editing and moving keys and the US
// punctuation keys; each virtual key and each Qt key at most once.
std::span<const TKeyCodePair> KeyCodeTable();

// 0 when the key has no counterpart.
int QtKeyFromVirtualKey(int virtualKey);
int VirtualKeyFromQtKey(int qtKey);

}  // namespace tessellink
