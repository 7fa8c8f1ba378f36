/*
 * Makes the OK/Cancel row for a dialog, with the box as a child of the dialog, so Qt deletes it
 * together with the dialog.
 */
#include "ui/dialogs/dialog_buttons.h"

#include <QDialog>
#include <QPushButton>

namespace tessellink {

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setText("OK");
  ok->setObjectName("btnOK");
  ok->setAccessibleName("OK");
  ok->setDefault(true);
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  cancel->setText("Cancel");
  cancel->setObjectName("btnCancel");
  cancel->setAccessibleName("Cancel");
  // accept and reject are virtual, so these connections run a dialog's own overrides, such as a
  // check that keeps it open.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace tessellink
