/*
 * Provides the password change dialog and the flow behind the options dialog's button.
 * TFrmChangePwd holds three masked fields whose Enter key moves the focus instead of accepting.
 * Its accept keeps the dialog open while CheckNewPassword reports a fault. ChangeAccountPassword
 * checks the user name and runs the dialog. It then sends the change to the storage service
 * through a TAccountRequest that shares its abort flag with the storage. The outcome goes out
 * through the caller's message-box function.
 */
#include "ui/dialogs/account_password.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "settings/app_settings.h"
#include "sync/account_checks.h"
#include "sync/s3_storage.h"
#include "ui/dialogs/account_request.h"
#include "ui/dialogs/dialog_buttons.h"

namespace tessellink {

TCaptionedBox MessageBoxesOver(QWidget* parent) {
  return [parent](QMessageBox::Icon icon, const QString& caption, const QString& text) {
    // Each call shows a modal box and returns once the user closes it.
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
  };
}

TFrmChangePwd::TFrmChangePwd(TCaptionedBox box, QWidget* parent) : QDialog(parent), box_(std::move(box)) {
  setObjectName("TFrmChangePwd");
  setAccessibleName("Change Password");
  setWindowTitle("Change Password");
  auto* form = new QFormLayout;
  // Captures form by reference; each field masks its input and sends its key presses to
  // eventFilter.
  auto field = [&](const char* name, const char* caption) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setEchoMode(QLineEdit::Password);
    edit->installEventFilter(this);
    auto* label = new QLabel(caption, this);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
  };
  old_ = field("edtOldPassword", "Old Password");
  new_ = field("edtNewPassword", "New Password");
  confirm_ = field("edtConfirmPassword", "Confirm Password");
  QDialogButtonBox* buttons = OkCancelButtons(this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  // Enter walks the fields and the OK button rather than closing the dialog.
  ok_->setDefault(false);
  ok_->setAutoDefault(false);
  buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
  // Filtering OK as well means Enter on the focused button moves on instead of pressing it; a
  // click still presses it.
  ok_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

std::string TFrmChangePwd::OldPassword() const { return old_->text().toStdString(); }
std::string TFrmChangePwd::NewPassword() const { return new_->text().toStdString(); }

bool TFrmChangePwd::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Moves the focus on in tab order. Returning true swallows the key, so no button is pressed.
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmChangePwd::accept() {
  // Only the new password and its confirmation are checked here; the old one goes to the service
  // as typed.
  const std::string fault = CheckNewPassword(NewPassword(), confirm_->text().toStdString());
  if (!fault.empty()) {
    // Returning without QDialog::accept keeps the dialog open with its entries intact.
    box_(QMessageBox::Critical, "Error", QString::fromStdString(fault));
    return;
  }
  QDialog::accept();
}

std::optional<std::string> ChangeAccountPassword(const TXMLAppSettingType& settings, const std::string& user,
                                                 const std::function<int(QDialog&)>& runDialog,
                                                 const TCaptionedBox& box, QWidget* parent) {
  if (user.empty()) {
    box(QMessageBox::Warning, "Warning", "Please input user name");
    return std::nullopt;
  }
  TFrmChangePwd dialog(box, parent);
  // An empty runDialog falls back to the modal exec; any result other than Accepted ends the flow
  // with no request.
  if ((runDialog ? runDialog(dialog) : dialog.exec()) != QDialog::Accepted) return std::nullopt;
  const std::string oldPassword = dialog.OldPassword(), newPassword = dialog.NewPassword();

  TS3Storage storage(StorageEndpointFromSettings(settings));
  // The SSL choice comes from the settings separately from the endpoint.
  storage.SetUseSsl(settings.Tesselsync().Usessl());
  TAccountRequest request;
  storage.Abort = request.AbortFlag();
  bool changed = false;
  try {
    changed = request.Run([&] { return storage.ChangePassword(user, oldPassword, newPassword); });
  } catch (const std::exception&) {
    // A thrown exception leaves changed false. The reply description is cleared before RefusalText
    // reads the storage.
    storage.LastReply.Desc.clear();
  }
  if (!changed) {
    box(QMessageBox::Critical, "Error", QString::fromStdString(RefusalText(storage, "Password change failed.")));
    return std::nullopt;
  }
  box(QMessageBox::Information, "Information", "Password changed!");
  // The new password is returned only after the service took it; nothing is written to the
  // settings here.
  return newPassword;
}

}  // namespace tessellink
