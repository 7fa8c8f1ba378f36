#pragma once
// The bookmark editor ("Bookmark"): edits one bookmark of the open document,
// or makes a new one in a folder on OK. The checks run on OK and keep the
// dialog open with their message; nothing is written before they pass.

#include <QDialog>
#include <filesystem>

#include "store/xbel_elements.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QDialogButtonBox;

namespace tessellink {

class TBookmarkSession;
class IUserQuestions;
class TTagEdit;

// The tags the completion lists propose: the tag list's tags, "(none)" included.
QStringList DocumentTags(const TBookmarkSession& session);
// The share entries of both editors, by index.
QStringList ShareEntries();

class TBookmarkForm : public QDialog {
  Q_OBJECT
 public:
  // `formIni` keeps the dialog's position ("form.ini"); empty keeps none.
  TBookmarkForm(TBookmarkSession& session, IUserQuestions& questions, std::filesystem::path formIni,
                QWidget* parent = nullptr);

  // Edit this bookmark...
  void SetBookmark(TXMLBookmarkType bookmark);
  // ...or make a new one, last in this folder, on OK.
  void SetNewIn(TXMLContainerType folder);
  // The bookmark written on OK (the new one for SetNewIn).
  TXMLBookmarkType Bookmark() const { return bookmark_; }
  // The share index chosen differs from the one shown at the start.
  bool ShareChanged() const;
  int ShareIndex() const;

  QLineEdit* TitleBox() const { return title_; }
  QLineEdit* LinkBox() const { return link_; }
  TTagEdit* TagsBox() const { return tags_; }
  QPlainTextEdit* DescriptionBox() const { return desc_; }
  QComboBox* ShareBox() const { return share_; }

 public slots:
  void accept() override;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void RestorePosition();
  void SavePosition();

  TBookmarkSession& session_;
  IUserQuestions& questions_;
  std::filesystem::path formIni_;
  TXMLBookmarkType bookmark_;
  TXMLContainerType newIn_;
  int shownShare_ = 0;
  QLineEdit* title_;
  QLineEdit* link_;
  TTagEdit* tags_;
  QPlainTextEdit* desc_;
  QComboBox* share_;
  QDialogButtonBox* buttons_;
};

}  // namespace tessellink
