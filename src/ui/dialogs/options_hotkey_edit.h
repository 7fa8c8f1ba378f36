#pragma once
// A hotkey box: shows one key combination and takes the next one typed.
// Its value is the stored shortcut number (Windows key codes, shortcut.h);
// keys without a Windows counterpart are not taken. Backspace or Delete
// alone clears it.

#include <QKeyCombination>
#include <QLineEdit>

namespace tessellink {

// Through the one key-code table of the core; nullopt-like 0 results.
QKeyCombination QtKeysOfShortcut(int value);  // Qt::Key_unknown when none
int ShortcutOfQtKeys(QKeyCombination keys);   // 0 when none

class THotKeyEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit THotKeyEdit(QWidget* parent = nullptr);

  int Value() const { return value_; }
  void SetValue(int value);

 signals:
  void ValueChanged(int value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int value_ = 0;
};

}  // namespace tessellink
