#pragma once
// "Change Password": the old password, the new one and its confirmation,
// checked on OK; and the options dialog's "Change Password..." button that
// shows it and asks the account service.

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace tessellink {

class TXMLAppSettingType;

// A message box with a caption of its own ("Warning", "Error", "Information").
using TCaptionedBox = std::function<void(QMessageBox::Icon icon, const QString& caption, const QString& text)>;
// QMessageBox over `parent`.
TCaptionedBox MessageBoxesOver(QWidget* parent);

class TFrmChangePwd : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmChangePwd(TCaptionedBox box, QWidget* parent = nullptr);

  std::string OldPassword() const;
  std::string NewPassword() const;
  QLineEdit* OldBox() const { return old_; }
  QLineEdit* NewBox() const { return new_; }
  QLineEdit* ConfirmBox() const { return confirm_; }
  QPushButton* OkButton() const { return ok_; }

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TCaptionedBox box_;
  QLineEdit* old_;
  QLineEdit* new_;
  QLineEdit* confirm_;
  QPushButton* ok_;
};

// The "Change Password..." button of the options dialog's "Synchronize" page:
// `user` is the dialog's user name field. Shows the dialog through
// `runDialog`, asks the account service (named by the settings), and tells
// the outcome. Returns the new password when the service took it; the caller
// puts it into its password field (stored when that dialog is confirmed).
std::optional<std::string> ChangeAccountPassword(const TXMLAppSettingType& settings, const std::string& user,
                                                 const std::function<int(QDialog&)>& runDialog,
                                                 const TCaptionedBox& box, QWidget* parent = nullptr);

}  // namespace tessellink
