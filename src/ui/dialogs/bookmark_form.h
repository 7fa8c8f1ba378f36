#pragma once
// The bookmark editor ("Bookmark"): edits one bookmark of the open document,
// or makes a new one in a folder on OK. The checks run on OK and keep the
// dialog open with their message; nothing is written before they pass.

#include <QDialog>
#include <filesystem>

#include "session/bookmark_session.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QDialogButtonBox;

namespace tessellink {

class IUserQuestions;
class TTagEdit;

// The tags the completion lists propose: the tag list's tags, "(none)" included.
QStringList DocumentTags(const TBookmarkSession& session);
// The share entries of both editors, by index.
QStringList ShareEntries();

inline constexpr const char* kBookmarkGone = "The bookmark was removed from the document meanwhile; nothing was written.";

class TBookmarkForm : public QDialog, private ISessionListener {
  Q_OBJECT
 public:
  // `formIni` keeps the dialog's position ("form.ini"); empty keeps none.
  TBookmarkForm(TBookmarkSession& session, IUserQuestions& questions, std::filesystem::path formIni,
                QWidget* parent = nullptr);
  ~TBookmarkForm() override;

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
  // A bookmark or folder that leaves the document while the dialog is open
  // (a synchronisation's merge, say) is never written to.
  void BeforeRemove(const TItemEvent& e) override;
  void BeforeReset() override { gone_ = true; }
  void RestorePosition();
  void SavePosition();

  TBookmarkSession& session_;
  IUserQuestions& questions_;
  std::filesystem::path formIni_;
  TXMLBookmarkType bookmark_;
  TXMLContainerType newIn_;
  int shownShare_ = 0;
  bool gone_ = false;
  QLineEdit* title_;
  QLineEdit* link_;
  TTagEdit* tags_;
  QPlainTextEdit* desc_;
  QComboBox* share_;
  QDialogButtonBox* buttons_;
};

}  // namespace tessellink
