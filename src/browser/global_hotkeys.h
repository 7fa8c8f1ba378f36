#pragma once
// The program's global hotkeys on X11: passive grabs on the root window, read
// by a native event filter of the GUI's connection. A hotkey fires when its
// key is released: until then the grab holds the keyboard, and keys sent to a
// browser would come back here.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <array>
#include <optional>

#include "browser/core/desktop_windows.h"

namespace tessellink {

class TX11Desktop;

enum class THotkeyId { Show = 0, AddBookmark = 1, AddBookmarkQuietly = 2 };

class TGlobalHotkeys : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit TGlobalHotkeys(TX11Desktop& desktop, QObject* parent = nullptr);
  ~TGlobalHotkeys() override;

  // Grabs the stored shortcut for `id` in place of the one before; 0 lets
  // it go. NoKey also for a shortcut without an X key.
  TGrabResult Set(THotkeyId id, int shortcutValue);
  // Off while the options dialog takes keys; on again with the same keys.
  void Suspend(bool off);
  bool Suspended() const { return suspended_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  void Released(tessellink::THotkeyId id);

 private:
  TX11Desktop& desktop_;
  std::array<std::optional<TXHotkey>, 3> keys_{};
  std::optional<THotkeyId> pressed_;
  bool suspended_ = false;
};

}  // namespace tessellink
