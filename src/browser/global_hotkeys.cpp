/*
 * Keeps up to three X11 key grabs, one slot per THotkeyId, and filters the application's native
 * events while it exists. Set replaces one slot's grab. Suspend releases every grab but keeps the
 * slots, and takes them again when it resumes. The filter matches key events against the slots,
 * remembers which hotkey was pressed, and emits Released, queued, on that hotkey's release.
 */
#include "browser/global_hotkeys.h"

#include <QCoreApplication>

#include <vector>

#include "platform/linux/x11_desktop.h"

namespace tessellink {

TGlobalHotkeys::TGlobalHotkeys(TX11Desktop& desktop, QObject* parent) : QObject(parent), desktop_(desktop) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TGlobalHotkeys::~TGlobalHotkeys() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
  // While suspended nothing is grabbed, so there is nothing to release.
  if (!suspended_)
    for (const auto& key : keys_)
      if (key) desktop_.Ungrab(*key);
}

TGrabResult TGlobalHotkeys::Set(THotkeyId id, int shortcutValue) {
  std::optional<TXHotkey>& slot = keys_[static_cast<std::size_t>(id)];
  if (slot && !suspended_) desktop_.Ungrab(*slot);
  slot.reset();
  const std::optional<TXHotkey> wanted = XHotkeyOfShortcut(shortcutValue);
  if (!wanted) return TGrabResult::NoKey;
  // While suspended, the key is only stored and reported as Grabbed. Suspend(false) grabs it later
  // and empties the slot if that fails.
  if (suspended_) {
    slot = wanted;
    return TGrabResult::Grabbed;
  }
  const TGrabResult result = desktop_.Grab(*wanted);
  if (result == TGrabResult::Grabbed) slot = wanted;
  return result;
}

void TGlobalHotkeys::Suspend(bool off) {
  if (off == suspended_) return;
  suspended_ = off;
  pressed_.reset();
  for (std::optional<TXHotkey>& key : keys_) {
    if (!key) continue;
    if (off)
      desktop_.Ungrab(*key);
    else if (desktop_.Grab(*key) != TGrabResult::Grabbed)
      key.reset();  // taken meanwhile by another program
  }
}

bool TGlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  // Other event types, and every event while suspended, pass through untouched.
  if (suspended_ || eventType != "xcb_generic_event_t") return false;
  std::vector<TXHotkey> grabbed;
  for (const auto& key : keys_)
    if (key) grabbed.push_back(*key);
  if (grabbed.empty()) return false;
  const auto event = desktop_.HotkeyEventOf(static_cast<const xcb_generic_event_t*>(message), grabbed);
  if (!event) return false;
  std::optional<THotkeyId> id;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] && *keys_[i] == event->hotkey) id = static_cast<THotkeyId>(i);
  if (!id) return false;
  if (event->press) {
    pressed_ = id;
  } else if (pressed_ == id) {
    pressed_.reset();
    // After the filter returns: the capture runs its own event loop.
    QMetaObject::invokeMethod(this, [this, which = *id] { emit Released(which); }, Qt::QueuedConnection);
  }
  return true;
}

}  // namespace tessellink
