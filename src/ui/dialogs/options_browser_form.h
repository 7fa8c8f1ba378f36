#pragma once
// The browser page's parts of the options dialog: the entry dialog
// TBrowserForm ("Browser Setting") and the list model over the dialog's copy
// of the browser list (each name with its program's icon when the program
// exists, the default in bold).

#include <QAbstractListModel>
#include <QDialog>

#include <functional>

#include "settings/browser_list.h"

class QLineEdit;
class QToolButton;

namespace tessellink {

class TBrowserForm : public QDialog {
  Q_OBJECT
 public:
  explicit TBrowserForm(QWidget* parent = nullptr);

  // Asks for a program file; a file dialog by default. Empty: cancelled.
  std::function<QString()> ChooseFile;

  QLineEdit* PathEdit() const { return path_; }  // edtPath, "Filename"
  QLineEdit* NameEdit() const { return name_; }  // edtName, "Browser name"
  QLineEdit* ParaEdit() const { return para_; }  // edtPara, "Parameters"
  QToolButton* BrowseButton() const { return browse_; }

 public slots:
  // The browse button: a chosen file fills "Filename", and "Browser name" when
  // that is empty.
  void Browse();

 private:
  QLineEdit* path_;
  QLineEdit* name_;
  QLineEdit* para_;
  QToolButton* browse_;
};

class TBrowserListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TBrowserListModel(TXMLBrowserSettingType& list, QObject* parent = nullptr);
  void Reload();
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  TXMLBrowserSettingType& list_;
  std::vector<TXMLBrowserType> rows_;
};

}  // namespace tessellink
