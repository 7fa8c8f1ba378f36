/*
 * A tag box with a completion list. Each typed character calls Refresh, which finds the tag word
 * at the caret and fills the model with the matching tags. Keys that reach either the box or the
 * popup go first through CompletionKey, which moves in the list, completes, or hides it.
 * CompleteWith replaces the word through CompleteTag, whether it comes from Space or Enter or from
 * a click on an entry. Caret positions pass to the core rules as UTF-8 byte offsets and come back
 * converted to character positions.
 */
#include "ui/dialogs/tag_edit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QStringListModel>

#include "session/editor_rules.h"

namespace tessellink {

namespace {

// Byte offset of a caret position, for the core rules that count bytes.
std::size_t ByteCaret(const QString& text, int caret) { return text.left(caret).toUtf8().size(); }

}  // namespace

TTagEdit::TTagEdit(QWidget* parent) : QLineEdit(parent), model_(new QStringListModel(this)) {
  completer_ = new QCompleter(model_, this);
  // The list holds exactly the proposals; the completer does no filtering of its own.
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setWidget(this);
  completer_->popup()->setObjectName("lstTagCompletion");
  completer_->popup()->setAccessibleName("Tag completion");
  // Installed after the completer's own filter, so it sees the keys first.
  completer_->popup()->installEventFilter(this);
  // A click on an entry emits activated with its text; it completes in the same way as Enter does.
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& entry) { CompleteWith(entry); });
}

bool TTagEdit::CompletionShown() const { return completer_->popup()->isVisible(); }

QStringList TTagEdit::Proposals() const { return model_->stringList(); }

int TTagEdit::CurrentProposal() const { return completer_->popup()->currentIndex().row(); }

void TTagEdit::HideCompletion() { completer_->popup()->hide(); }

// Only key presses on the popup are taken over; every other event goes on to the completer's own
// handling.
bool TTagEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == completer_->popup() && event->type() == QEvent::KeyPress)
    return CompletionKey(static_cast<QKeyEvent*>(event));
  return QLineEdit::eventFilter(watched, event);
}

bool TTagEdit::CompletionKey(QKeyEvent* event) {
  // With the list hidden no key is consumed, so Up, Down, Enter and Escape keep their usual
  // meaning in the box and the dialog.
  if (!CompletionShown()) return false;
  switch (event->key()) {
    case Qt::Key_Down:
      Step(1);
      return true;
    case Qt::Key_Up:
      Step(-1);
      return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const QModelIndex current = completer_->popup()->currentIndex();
      if (current.isValid()) CompleteWith(current.data().toString());
      HideCompletion();
      // Accepting the event keeps Enter from also triggering the dialog's default button, and
      // Escape from closing the dialog.
      event->accept();
      return true;
    }
    case Qt::Key_Escape:
      HideCompletion();
      event->accept();
      return true;
    default:
      return false;
  }
}

void TTagEdit::Step(int by) {
  QAbstractItemView* view = completer_->popup();
  const int rows = model_->rowCount();
  if (rows == 0) return;
  // With no current row, row() is -1, so Down gives 0 and Up is clamped to 0; at the last row,
  // Down stays where it is.
  const int row = std::clamp(view->currentIndex().row() + by, 0, rows - 1);
  view->setCurrentIndex(model_->index(row));
}

void TTagEdit::keyPressEvent(QKeyEvent* event) {
  if (CompletionKey(event)) return;
  QLineEdit::keyPressEvent(event);
  // The line edit has already handled the key; this switch decides only what becomes of the list.
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return;
    // Deleting or moving the caret hides the list rather than updating it; only keys that type
    // text refresh it.
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Escape:
    case Qt::Key_Home:
    case Qt::Key_End:
      HideCompletion();
      return;
    default:
      if (!event->text().isEmpty()) Refresh();
  }
}

void TTagEdit::focusOutEvent(QFocusEvent* event) {
  // The list is a popup: it takes the keyboard without ending the edit.
  if (!completer_->popup()->isVisible() || !completer_->popup()->hasFocus()) {
    if (event->reason() != Qt::PopupFocusReason) HideCompletion();
  }
  QLineEdit::focusOutEvent(event);
}

void TTagEdit::Refresh() {
  // TagWordAt counts in bytes, so the caret is converted with ByteCaret; for example, the caret
  // after "été" is 3 characters but 5 bytes.
  const std::string utf8 = text().toStdString();
  const TTagWord word = TagWordAt(utf8, ByteCaret(text(), cursorPosition()));
  if (word.word.empty()) {
    HideCompletion();
    return;
  }
  std::vector<std::string> all;
  all.reserve(tags_.size());
  for (const QString& t : tags_) all.push_back(t.toStdString());
  QStringList found;
  for (const std::string& t : TagCandidates(all, word.word)) found << QString::fromStdString(t);
  model_->setStringList(found);
  if (found.isEmpty()) {
    HideCompletion();
    return;
  }
  QRect under = cursorRect();
  // The list is at least 160 pixels wide, or half the box if that is wider: a 400-pixel box gives
  // 200, and a 250-pixel box gives 160.
  under.setWidth(std::max(160, width() / 2));
  completer_->complete(under);
  // The first proposal starts out current, so Space or Enter completes with it without any arrow
  // key.
  completer_->popup()->setCurrentIndex(model_->index(0));
}

void TTagEdit::CompleteWith(const QString& entry) {
  const QString current = text();
  const TCompletion c = CompleteTag(current.toStdString(), ByteCaret(current, cursorPosition()), entry.toStdString());
  const QString done = QString::fromStdString(c.text);
  setText(done);
  // CompleteTag returns the caret as a byte offset; decoding that many bytes and counting the
  // characters turns it back into a cursor position.
  setCursorPosition(QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.caret)).size());
  HideCompletion();
}

}  // namespace tessellink
