#pragma once
// The templated export ("Export"): the selected bookmarks written through one
// style of "export.ini" with the fields checked; the choice of fields and the
// file are remembered there after each export.

#include <QDialog>
#include <filesystem>
#include <memory>
#include <vector>

#include "interchange/export_formatter.h"
#include "store/bookmark_record.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessellink {

class IUserQuestions;

class TExportHtmlForm : public QDialog {
  Q_OBJECT
 public:
  // Reads "export.ini" in `dataFolder` (an unreadable file throws, a missing
  // one gives empty lists). `records` are written in the order given.
  TExportHtmlForm(std::filesystem::path dataFolder, std::vector<const TBmkRec*> records, IUserQuestions& questions,
                  QWidget* parent = nullptr, TShortDateFormatter shortDate = {});
  ~TExportHtmlForm() override;

  QLineEdit* FileBox() const { return edtFile_; }
  QListWidget* Fields() const { return lstFields_; }
  QComboBox* Style() const { return cbStyle_; }

 public slots:
  void accept() override;

 private:
  void StyleChanged();

  std::filesystem::path dataFolder_;
  std::vector<const TBmkRec*> records_;
  IUserQuestions& questions_;
  TShortDateFormatter shortDate_;
  QLineEdit* edtFile_;
  QListWidget* lstFields_;
  QComboBox* cbStyle_;
};

}  // namespace tessellink
