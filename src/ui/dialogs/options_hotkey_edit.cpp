#include "ui/dialogs/options_hotkey_edit.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "settings/key_codes.h"
#include "settings/shortcut.h"

namespace tessellink {

// The core's table holds Qt's key numbers without Qt; these keep it honest.
static_assert(Qt::Key_A == 0x41 && Qt::Key_Z == 0x5A && Qt::Key_0 == 0x30 && Qt::Key_Space == 0x20);
static_assert(Qt::Key_F1 == 0x01000030 && Qt::Key_F24 == 0x01000047);
static_assert(Qt::Key_Escape == 0x01000000 && Qt::Key_Tab == 0x01000001 && Qt::Key_Backspace == 0x01000003 &&
              Qt::Key_Return == 0x01000004 && Qt::Key_Insert == 0x01000006 && Qt::Key_Delete == 0x01000007 &&
              Qt::Key_Pause == 0x01000008 && Qt::Key_Print == 0x01000009);
static_assert(Qt::Key_Home == 0x01000010 && Qt::Key_End == 0x01000011 && Qt::Key_Left == 0x01000012 &&
              Qt::Key_Up == 0x01000013 && Qt::Key_Right == 0x01000014 && Qt::Key_Down == 0x01000015 &&
              Qt::Key_PageUp == 0x01000016 && Qt::Key_PageDown == 0x01000017);
static_assert(Qt::Key_CapsLock == 0x01000024 && Qt::Key_NumLock == 0x01000025 && Qt::Key_ScrollLock == 0x01000026);
static_assert(Qt::Key_Semicolon == 0x3B && Qt::Key_Equal == 0x3D && Qt::Key_Comma == 0x2C && Qt::Key_Minus == 0x2D &&
              Qt::Key_Period == 0x2E && Qt::Key_Slash == 0x2F && Qt::Key_QuoteLeft == 0x60 &&
              Qt::Key_BracketLeft == 0x5B && Qt::Key_Backslash == 0x5C && Qt::Key_BracketRight == 0x5D &&
              Qt::Key_Apostrophe == 0x27);

QKeyCombination QtKeysOfShortcut(int value) {
  const TShortcut s = DecodeShortcut(value);
  const int key = s.IsNone() ? 0 : QtKeyFromVirtualKey(s.virtualKey);
  if (key == 0) return QKeyCombination(Qt::Key_unknown);
  Qt::KeyboardModifiers mods;
  if (s.shift) mods |= Qt::ShiftModifier;
  if (s.ctrl) mods |= Qt::ControlModifier;
  if (s.alt) mods |= Qt::AltModifier;
  return QKeyCombination(mods, static_cast<Qt::Key>(key));
}

int ShortcutOfQtKeys(QKeyCombination keys) {
  const int vk = VirtualKeyFromQtKey(static_cast<int>(keys.key()));
  if (vk == 0) return 0;
  TShortcut s;
  s.virtualKey = vk;
  s.shift = keys.keyboardModifiers().testFlag(Qt::ShiftModifier);
  s.ctrl = keys.keyboardModifiers().testFlag(Qt::ControlModifier);
  s.alt = keys.keyboardModifiers().testFlag(Qt::AltModifier);
  return EncodeShortcut(s);
}

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);  // typed keys are taken as the hotkey, never as text
  SetValue(0);
}

void THotKeyEdit::SetValue(int value) {
  // A key this desktop has no name for (a settings file from elsewhere) is
  // kept and shown by its code, so that OK does not lose it.
  const TShortcut s = DecodeShortcut(value);
  value_ = s.IsNone() ? 0 : value;
  const QKeyCombination keys = QtKeysOfShortcut(value_);
  if (value_ == 0)
    setText(QStringLiteral("None"));
  else if (keys.key() != Qt::Key_unknown)
    setText(QKeySequence(keys).toString(QKeySequence::NativeText));
  else
    setText(QStringLiteral("%1%2%3Key %4")
                .arg(s.ctrl ? "Ctrl+" : "", s.alt ? "Alt+" : "", s.shift ? "Shift+" : "")
                .arg(s.virtualKey));
}

// Tab and Shift+Tab still move the focus; every other key is the box's.
bool THotKeyEdit::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) return focusNextPrevChild(true);
    if (key->key() == Qt::Key_Backtab) return focusNextPrevChild(false);
    keyPressEvent(key);
    return true;
  }
  return QLineEdit::event(e);
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && mods == Qt::NoModifier) {
    SetValue(0);
    emit ValueChanged(0);
    return;
  }
  const int value = ShortcutOfQtKeys(QKeyCombination(mods, static_cast<Qt::Key>(key)));
  if (value == 0) return;  // a modifier alone, or a key the stored coding lacks
  SetValue(value);
  emit ValueChanged(value);
}

}  // namespace tessellink
