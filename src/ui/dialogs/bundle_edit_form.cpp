/*
 * Builds the "Bundle Edit" tool window: two line edits filled from the constructor's arguments, an
 * OK/Cancel row, and an accept that refuses an empty title. Title() and Tags() read the boxes
 * directly, so callers read them after the dialog closes.
 */
#include "ui/dialogs/bundle_edit_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/user_questions.h"
#include "ui/dialogs/dialog_buttons.h"

namespace tessellink {

TBundleEditForm::TBundleEditForm(IUserQuestions& questions, const QString& title, const QString& tags,
                                 QWidget* parent)
    : QDialog(parent, Qt::Tool), questions_(questions) {
  setObjectName("BundleEditForm");
  setAccessibleName("Bundle Edit");
  setWindowTitle("Bundle Edit");
  title_ = new QLineEdit(title, this);
  title_->setObjectName("edtTitle");
  title_->setAccessibleName("Title");
  tags_ = new QLineEdit(tags, this);
  tags_->setObjectName("edtTags");
  tags_->setAccessibleName("Tags");
  // The tags copy the title while they are empty or still a substring of it. With tags "news",
  // typing the title "newsx" sets the tags to "newsx". With tags "misc" and the title "daily", the
  // tags stay as they are.
  connect(title_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString current = tags_->text();
    if (current.isEmpty() || text.contains(current)) tags_->setText(text);
  });

  auto* form = new QFormLayout;
  form->addRow("Title", title_);
  form->addRow("Tags", tags_);
  auto* buttons = OkCancelButtons(this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(320, 120);
}

QString TBundleEditForm::Title() const { return title_->text(); }
QString TBundleEditForm::Tags() const { return tags_->text(); }

void TBundleEditForm::accept() {
  // A title of only spaces counts as empty, and the dialog stays open after the message.
  if (title_->text().trimmed().isEmpty()) {
    questions_.ShowError(kBundleTitleEmpty);
    return;
  }
  QDialog::accept();
}

}  // namespace tessellink
