#pragma once
// The OK and Cancel row every dialog of the program ends with: OK the
// default button, both named for screen readers and the tests.

#include <QDialogButtonBox>

class QDialog;

namespace tessellink {

// A button box owned by `dialog`, its buttons accepting and rejecting it.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

}  // namespace tessellink
