/*
 * Implements the shared wizard pieces. TWizardPage forwards QWizard's page hooks (entry,
 * validation, completeness, next page) to std::function members set by the owning wizard, and
 * falls back to QWizardPage's default wherever none is set. TFileField pairs a line edit with a
 * browse button that opens an open-file, save-file or folder dialog and writes back only a
 * non-empty choice. SetUpWizard gives a wizard and its four standard buttons object names and
 * spoken names.
 */
#include "ui/dialogs/import_wizard_parts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWizard>

namespace tessellink {

TWizardPage::TWizardPage(const char* name, const QString& title, const QString& subtitle, QWidget* parent)
    : QWizardPage(parent) {
  setObjectName(name);
  setAccessibleName(title);
  setTitle(title);
  setSubTitle(subtitle);
}

void TWizardPage::initializePage() {
  // Runs on every forward entry, because QWizard calls initializePage then, so OnEnter can reset
  // the page each time.
  if (OnEnter) OnEnter();
}

// With OnNext unset, Next always proceeds; when it is set, returning false keeps the wizard on
// this page.
bool TWizardPage::validatePage() { return OnNext ? OnNext() : true; }

// The wizard only re-asks this after completeChanged, which Recheck emits, so a changed CanGoOn
// answer needs Recheck to reach the buttons.
bool TWizardPage::isComplete() const { return CanGoOn ? CanGoOn() : true; }

// Without Next, QWizardPage::nextId follows the wizard's own page order.
int TWizardPage::nextId() const { return Next ? Next() : QWizardPage::nextId(); }

TFileField::TFileField(const char* name, const QString& accessibleName, const QString& filter, bool save,
                       QWidget* parent)
    : QWidget(parent), filter_(filter), save_(save) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName(name);
  edit_->setAccessibleName(accessibleName);
  browse_ = new QToolButton(this);
  browse_->setObjectName(QString(name) + "Browse");
  browse_->setText("...");
  browse_->setAccessibleName("Browse for " + accessibleName.toLower());
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(edit_, 1);
  row->addWidget(browse_);
  connect(browse_, &QToolButton::clicked, this, &TFileField::Browse);
}

TFileField* TFileField::Folder(const char* name, const QString& accessibleName, QWidget* parent) {
  auto* field = new TFileField(name, accessibleName, {}, false, parent);
  // Browse tests folder_ before save_, so the false save flag passed above has no effect on a
  // folder field.
  field->folder_ = true;
  return field;
}

QString TFileField::Text() const { return edit_->text(); }
void TFileField::SetText(const QString& text) { edit_->setText(text); }

void TFileField::Browse() {
  QString chosen;
  if (folder_)
    chosen = QFileDialog::getExistingDirectory(this, edit_->accessibleName(), edit_->text());
  else if (save_)
    chosen = QFileDialog::getSaveFileName(this, edit_->accessibleName(), edit_->text(), filter_);
  else
    chosen = QFileDialog::getOpenFileName(this, edit_->accessibleName(), edit_->text(), filter_);
  // A cancelled dialog returns an empty string, so the field keeps its previous text.
  if (!chosen.isEmpty()) edit_->setText(chosen);
}

void SetUpWizard(QWizard& wizard, const char* name, const QString& caption) {
  wizard.setObjectName(name);
  wizard.setAccessibleName(caption);
  wizard.setWindowTitle(caption);
  wizard.setWizardStyle(QWizard::ModernStyle);
  wizard.setOption(QWizard::NoBackButtonOnStartPage);
  const std::pair<QWizard::WizardButton, const char*> buttons[] = {{QWizard::BackButton, "btnBack"},
                                                                   {QWizard::NextButton, "btnNext"},
                                                                   {QWizard::FinishButton, "btnFinish"},
                                                                   {QWizard::CancelButton, "btnCancel"}};
  for (const auto& [which, objectName] : buttons) {
    QAbstractButton* button = wizard.button(which);
    button->setObjectName(objectName);
    // Mnemonic and arrow characters are stripped from the caption, e.g. "< &Back" becomes "<
    // Back", then " Back", then "Back" after trimming.
    button->setAccessibleName(button->text().remove('&').remove('<').remove('>').trimmed());
  }
  wizard.setMinimumSize(560, 420);
}

}  // namespace tessellink
