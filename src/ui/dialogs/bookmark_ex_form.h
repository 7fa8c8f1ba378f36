#pragma once
// "Add new bookmark": the editor fields plus a folder chooser over the open
// document. Made once by the main window and shown whenever a page is handed
// over; it stays on top and creates the bookmark itself on OK.

#include <QDialog>
#include <filesystem>

#include "session/bookmark_session.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessellink {

class IUserQuestions;
class TTagEdit;

class TBookmarkExForm : public QDialog, private ISessionListener {
  Q_OBJECT
 public:
  TBookmarkExForm(TBookmarkSession& session, IUserQuestions& questions, std::filesystem::path formIni,
                  QWidget* parent = nullptr);
  ~TBookmarkExForm() override;

  // Fills the page's fields and shows the window with `focusFolder` chosen
  // (the library root when it is empty or not a folder).
  void ShowFor(const QString& address, const QString& title, TXMLContainerType focusFolder = {});
  // Rebuilds the folder tree from the document and chooses `folder`.
  void RebuildFolders(TXMLContainerType folder = {});
  TXMLContainerType ChosenFolder() const;
  bool ChooseFolder(TXMLContainerType folder);
  // The bookmark made by the last OK.
  TXMLBookmarkType Made() const { return made_; }
  int RememberedShare() const { return rememberedShare_; }

  QLineEdit* TitleBox() const { return title_; }
  QLineEdit* LinkBox() const { return link_; }
  TTagEdit* TagsBox() const { return tags_; }
  QPlainTextEdit* DescriptionBox() const { return desc_; }
  QComboBox* ShareBox() const { return share_; }
  QTreeWidget* FolderTree() const { return folders_; }
  QPushButton* CreateFolderButton() const { return createFolder_; }

 public slots:
  void accept() override;
  void reject() override;
  // "Create folder...": a new folder in the chosen one, its caption in edit.
  void CreateFolder();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void AfterReset() override;
  void AfterInsert(const TItemEvent& e) override;
  void AfterRemove(const TItemEvent& e) override;
  void AfterMove(const TItemEvent& e) override;
  void AfterChange(const TItemEvent& e) override;
  void FoldersChanged(const TItemEvent& e);
  void ItemRenamed(QTreeWidgetItem* item, int column);
  void SaveLayout();
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, TXMLContainerType folder, const QString& caption);

  TBookmarkSession& session_;
  IUserQuestions& questions_;
  std::filesystem::path formIni_;
  TXMLBookmarkType made_;
  int rememberedShare_ = 0;
  bool building_ = false;
  QLineEdit* title_;
  QLineEdit* link_;
  TTagEdit* tags_;
  QPlainTextEdit* desc_;
  QComboBox* share_;
  QTreeWidget* folders_;
  QPushButton* createFolder_;
};

}  // namespace tessellink
