#pragma once
// The tags box of the bookmark editors: a line edit that proposes the
// document's tags for the word under the caret in a completion list below it.
// Down and Up move in the list, Space and Enter complete, Escape hides it; a
// click on an entry completes with it. While the list is shown, Enter and
// Escape belong to it, not to the dialog.

#include <QLineEdit>
#include <QStringList>

class QCompleter;
class QStringListModel;

namespace tessellink {

class TTagEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TTagEdit(QWidget* parent = nullptr);

  // Every tag the list may propose, in the tag list's order.
  void SetTags(const QStringList& tags) { tags_ = tags; }
  bool CompletionShown() const;
  QStringList Proposals() const;
  int CurrentProposal() const;
  void HideCompletion();
  QCompleter* Completer() const { return completer_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Keys that belong to the shown list; true when consumed.
  bool CompletionKey(QKeyEvent* event);
  void Refresh();
  void CompleteWith(const QString& entry);
  void Step(int by);

  QStringList tags_;
  QCompleter* completer_;
  QStringListModel* model_;
};

}  // namespace tessellink
