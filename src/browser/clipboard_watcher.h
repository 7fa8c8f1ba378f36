#pragma once
// The running instance's reader of hand-over messages: it watches the
// clipboard (the float button's drops and "New Bookmark..." arrive there, as
// do messages of programs that still use it), and a second start's message
// from the instance channel goes through the same code.

#include <QObject>
#include <QString>

class QClipboard;

namespace tessellink {

class TBkMainForm;
class TRunLog;

class TClipboardWatcher : public QObject {
  Q_OBJECT
 public:
  // A child of the window; the window's clipboard commands go on as before.
  TClipboardWatcher(TBkMainForm& window, QClipboard* clipboard);
  void SetLog(TRunLog* log) { log_ = log; }

  // A message that did not come over the clipboard: handled alike, but there
  // is no clipboard of the sender's to clear.
  void TakeHandOver(const QString& text);

 signals:
  // What a message asked for, once it was acted on.
  void OpenTaken(const QString& file);
  void AddTaken(const QString& address, const QString& title);

 private:
  void ClipboardChanged();
  void Deal(const QString& text, bool onClipboard);
  void Log(const char* line);

  TBkMainForm& window_;
  QClipboard* clipboard_;
  TRunLog* log_ = nullptr;
};

}  // namespace tessellink
