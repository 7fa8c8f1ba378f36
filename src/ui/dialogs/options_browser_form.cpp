/*
 * Implements the browser entry dialog and the list model behind the options dialog's browser page.
 * TBrowserForm holds three line edits and a browse button; Browse takes a program file from the
 * ChooseFile hook or a file dialog, and derives a name only while the name field is empty.
 * TBrowserListModel serves its own snapshot of the list's browsers, taken in Reload inside a model
 * reset, and answers the display, tooltip, bold-font and theme-icon roles from that snapshot.
 */
#include "ui/dialogs/options_browser_form.h"

#include <QFileDialog>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "ui/dialogs/dialog_buttons.h"
#include "ui/views/browser_toolbar.h"

namespace tessellink {

namespace {

QLineEdit* Field(const char* name, const QString& spoken, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAccessibleName(spoken);
  return e;
}

// Uses the string's explicit length, so the UTF-8 bytes need no terminator and embedded zero bytes
// are kept.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TBrowserForm::TBrowserForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TBrowserForm");
  setAccessibleName("Browser Setting");
  setWindowTitle("Browser Setting");
  path_ = Field("edtPath", "Filename", this);
  name_ = Field("edtName", "Browser name", this);
  para_ = Field("edtPara", "Parameters", this);
  browse_ = new QToolButton(this);
  browse_->setObjectName("btnBrowse");
  browse_->setAccessibleName("Browse");
  browse_->setText("...");
  connect(browse_, &QToolButton::clicked, this, &TBrowserForm::Browse);

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(path_, 1);
  pathRow->addWidget(browse_);
  auto* form = new QFormLayout;
  form->addRow("Filename", pathRow);
  form->addRow("Browser name", name_);
  form->addRow("Parameters", para_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(this));
  resize(440, sizeHint().height());
}

void TBrowserForm::Browse() {
  // Programs carry no ".exe" here: every file is offered.
  const QString file = ChooseFile ? ChooseFile()
                                  : QFileDialog::getOpenFileName(this, "Browser", path_->text(), "Application(*)");
  if (file.isEmpty()) return;
  path_->setText(file);
  // A name that is already present is never overwritten; only an empty name is filled from the
  // chosen file.
  if (name_->text().isEmpty()) name_->setText(Text(BrowserNameFromFileName(file.toStdString())));
}

TBrowserListModel::TBrowserListModel(TXMLBrowserSettingType& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {
  Reload();
}

void TBrowserListModel::Reload() {
  beginResetModel();
  // The model reads only this snapshot, so changes to list_ show up only after the next Reload.
  rows_ = list_.Browsers();
  endResetModel();
}

int TBrowserListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invalid root index has rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TBrowserListModel::data(const QModelIndex& index, int role) const {
  // Rejects invalid indexes and any row past the snapshot's end.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const TXMLBrowserType& entry = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return Text(entry.BrowserName());
    case Qt::ToolTipRole: return Text(entry.Path());
    case Qt::FontRole:
      if (entry.ShownAsDefault()) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::DecorationRole: {
      std::error_code ec;
      // The error_code overload keeps a missing or unreadable path from throwing; such rows simply
      // get no icon.
      if (!std::filesystem::exists(entry.Path(), ec)) return {};
      // The first name found in the current icon theme wins; if none is found, the row gets no
      // icon.
      for (const QString& name : BrowserIconNames(entry.Path()))
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
      return {};
    }
    default: return {};
  }
}

}  // namespace tessellink
