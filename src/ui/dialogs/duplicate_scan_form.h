#pragma once
// The duplicate scan window ("Scan for duplicates"): the bookmarks of the
// open document that share a link, grouped, with a tick for each copy to
// delete. It scans when shown and on "Scan again"; "Delete" removes the
// ticked bookmarks through the session, which saves the file at once.

#include <QDialog>

#include <functional>

#include "session/bookmark_session.h"
#include "store/duplicate_scan.h"

class QCheckBox;
class QPushButton;
class QTreeView;

namespace tessellink {

class IUserQuestions;
class TDuplicateModel;

class TFrmScan : public QDialog, private ISessionListener {
  Q_OBJECT
 public:
  TFrmScan(TBookmarkSession& session, IUserQuestions& questions, QWidget* parent = nullptr);
  ~TFrmScan() override;

  // After a delete: the window lists the whole record list again.
  std::function<void()> AfterDelete;

  TDuplicateScan& Scan() { return scan_; }
  TDuplicateModel* Model() const { return model_; }
  QTreeView* List() const { return list_; }
  QCheckBox* SelectAllBox() const { return selectAll_; }
  QPushButton* ScanButton() const { return scanButton_; }
  QPushButton* ChooseButton() const { return chooseButton_; }
  QPushButton* DeleteButton() const { return deleteButton_; }
  QPushButton* CloseButton() const { return closeButton_; }

 public slots:
  void Rescan();
  void SelectAll();
  void AutoSelect();
  void DeleteTicked();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Another document while the window is open: its rows would point nowhere.
  void AfterReset() override { Rescan(); }
  void ScanRecords();

  TBookmarkSession& session_;
  IUserQuestions& questions_;
  TDuplicateScan scan_;
  TDuplicateModel* model_;
  QTreeView* list_;
  QCheckBox* selectAll_;
  QPushButton* scanButton_;
  QPushButton* chooseButton_;
  QPushButton* deleteButton_;
  QPushButton* closeButton_;
  bool scanned_ = false;
};

}  // namespace tessellink
