/*
 * Presents the bookmark list's column captions in their stored order, each with a check box for
 * whether it is shown. Up and Down move the current row one place, and the new order is what
 * accept saves. accept writes every caption in list order, plus the checked ones, back to the same
 * TIniFile through WriteHeaderSet. Cancel writes nothing.
 */
#include "ui/dialogs/header_set_form.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.h"
#include "session/layout_files.h"
#include "ui/dialogs/dialog_buttons.h"

namespace tessellink {

THeaderSetForm::THeaderSetForm(TIniFile& bookmarkIni, QWidget* parent) : QDialog(parent), ini_(bookmarkIni) {
  setObjectName("HeaderSetForm");
  setAccessibleName("Columns");
  setWindowTitle("Columns");

  list_ = new QListWidget(this);
  list_->setObjectName("lstColumns");
  list_->setAccessibleName("Columns");
  list_->setUniformItemSizes(true);
  const THeaderSet headers = ReadHeaderSet(ini_);
  for (const std::string& caption : headers.titles) {
    auto* item = new QListWidgetItem(QString::fromStdString(caption), list_);
    // Checkable but not editable, so the caption text written back on accept is exactly what was
    // read.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    // A caption starts checked when any stored checked entry matches it by SameText.
    const bool shown = std::any_of(headers.checked.begin(), headers.checked.end(),
                                   [&](const std::string& c) { return SameText(c, caption); });
    item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
  }

  up_ = new QPushButton("&Up", this);
  up_->setObjectName("btnUp");
  up_->setAccessibleName("Up");
  up_->setAutoDefault(false);
  down_ = new QPushButton("&Down", this);
  down_->setObjectName("btnDown");
  down_->setAccessibleName("Down");
  down_->setAutoDefault(false);
  connect(up_, &QPushButton::clicked, this, &THeaderSetForm::MoveUp);
  connect(down_, &QPushButton::clicked, this, &THeaderSetForm::MoveDown);

  auto* buttons = OkCancelButtons(this);
  // This dialog's own caption for it.
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setText("&Ok");
  ok->setAccessibleName("Ok");

  auto* side = new QVBoxLayout;
  side->addWidget(up_);
  side->addWidget(down_);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(list_);
  top->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  resize(300, 340);
}

void THeaderSetForm::Move(int by) {
  const int row = list_->currentRow();
  const int to = row + by;
  // Nothing moves without a current row (-1) or past either end: Up on row 0 gives to = -1, and
  // Down on the last row gives to = count.
  if (row < 0 || to < 0 || to >= list_->count()) return;
  // takeItem detaches the item without deleting it, so it is reinserted with its check state
  // intact.
  QListWidgetItem* item = list_->takeItem(row);
  list_->insertItem(to, item);
  // The selection follows the moved item, so repeated clicks keep moving the same caption.
  list_->setCurrentRow(to);
}

void THeaderSetForm::accept() {
  THeaderSet headers;
  for (int i = 0; i < list_->count(); ++i) {
    const std::string caption = list_->item(i)->text().toStdString();
    headers.titles.push_back(caption);
    if (list_->item(i)->checkState() == Qt::Checked) headers.checked.push_back(caption);
  }
  // This changes only the in-memory TIniFile; saving it to disk is left to the caller.
  WriteHeaderSet(ini_, headers);
  QDialog::accept();
}

}  // namespace tessellink
