/*
 * Turns hand-over texts into actions on the main window. Clipboard changes in Clipboard mode and
 * texts passed to TakeHandOver both go to Deal. Deal drops texts that are oversized, empty or not
 * accepted by ReadHandOver. For an Open message it opens the named document; for any other it
 * shows the add request and emits AddTaken with the message's address and title.
 */
#include "browser/clipboard_watcher.h"

#include <QClipboard>
#include <QMimeData>

#include "app/hand_over.h"
#include "app/run_log.h"
#include "common/text.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink {

TClipboardWatcher::TClipboardWatcher(TBkMainForm& window, QClipboard* clipboard)
    : QObject(&window), window_(window), clipboard_(clipboard) {
  setObjectName("ClipboardWatcher");
  connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
    // Changes to the selection and find buffer are ignored.
    if (mode == QClipboard::Clipboard) ClipboardChanged();
  });
}

void TClipboardWatcher::Log(const char* line) {
  if (log_ != nullptr) log_->Log(line);
}

void TClipboardWatcher::ClipboardChanged() {
  Log("clipboard changed");
  const QMimeData* mime = clipboard_->mimeData(QClipboard::Clipboard);
  if (mime == nullptr) return;
  if (!mime->hasText()) return;
  const QString text = mime->text();
  // A null text is logged as an open error, while a missing mime object or one without text
  // returns silently.
  if (text.isNull()) {
    Log("Open clipboard error");
    return;
  }
  Deal(text, true);
}

void TClipboardWatcher::TakeHandOver(const QString& text) { Deal(text, false); }

void TClipboardWatcher::Deal(const QString& text, bool onClipboard) {
  const std::string bytes = text.toStdString();
  // Large clipboard contents are never messages; not even split into lines.
  if (CharacterCount(bytes) > kHandOverMaxCharacters) return;
  Log("deal clipboard text");
  if (SplitLines(bytes).empty()) return;
  Log("deal clipboard text1");
  const std::optional<THandOver> message = ReadHandOver(bytes);
  if (!message) return;
  if (message->kind == THandOver::Kind::Open) {
    // The clipboard keeps an open message.
    const QString file = QString::fromStdString(message->file);
    window_.OpenDocument(file);
    emit OpenTaken(file);
    return;
  }
  Log("deal clipboard text2");
  // Taken once: the same page must not come again with the next change.
  if (onClipboard) {
    // Only for clipboard messages, and before the add request is shown.
    clipboard_->clear(QClipboard::Clipboard);
    Log("clipboard clear");
  }
  const QString address = QString::fromStdString(message->address);
  const QString title = QString::fromStdString(message->title);
  window_.ShowAddRequest(SplitLines(bytes));
  Log("bookmarkex form destroy");
  // The log is written after each add request.
  if (log_ != nullptr) log_->SaveLog();
  emit AddTaken(address, title);
}

}  // namespace tessellink
