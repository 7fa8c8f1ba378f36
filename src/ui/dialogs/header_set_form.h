#pragma once
// The column dialog ("Columns"): which captions the bookmark list shows and
// in which order, kept in "bookmark.ini" ("headers": "titles" and "checked").

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tessellink {

class TIniFile;

class THeaderSetForm : public QDialog {
  Q_OBJECT
 public:
  // Reads the captions from `bookmarkIni` now and writes them there on OK;
  // the caller saves the file.
  explicit THeaderSetForm(TIniFile& bookmarkIni, QWidget* parent = nullptr);

  QListWidget* List() const { return list_; }
  QPushButton* UpButton() const { return up_; }
  QPushButton* DownButton() const { return down_; }

 public slots:
  void accept() override;
  void MoveUp() { Move(-1); }
  void MoveDown() { Move(1); }

 private:
  void Move(int by);

  TIniFile& ini_;
  QListWidget* list_;
  QPushButton* up_;
  QPushButton* down_;
};

}  // namespace tessellink
