/*
 * Builds the search dialog: an editable combo for the text, whose items are the earlier searches,
 * and five scope check boxes, with All checked at start. On OK the text is first added to the
 * history and the combo's items are rebuilt from it, and then the dialog closes. Condition turns
 * the text and the boxes into the search request. Each time the dialog is shown, the text box gets
 * the focus with its text selected.
 */
#include "ui/dialogs/search_form.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_buttons.h"

namespace tessellink {

TSearchForm::TSearchForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SearchForm");
  setAccessibleName("Search");
  setWindowTitle("Search");

  text_ = new QComboBox(this);
  text_->setObjectName("cbText");
  text_->setAccessibleName("Text to find");
  text_->view()->setAccessibleName("Earlier searches");
  text_->setEditable(true);
  // With NoInsert the combo never adds typed texts by itself; its items come only from history_,
  // through ReloadHistory.
  text_->setInsertPolicy(QComboBox::NoInsert);
  // The editable combo's own field is what a screen reader lands in.
  text_->lineEdit()->setAccessibleName("Text to find");
  text_->setMinimumWidth(280);
  auto* label = new QLabel("Text to find", this);
  label->setBuddy(text_);

  auto* scope = new QGroupBox("Scope", this);
  scope->setObjectName("grpScope");
  auto* grid = new QGridLayout(scope);
  const char* captions[] = {"All", "Title", "Link", "Tags", "Description"};
  const char* names[] = {"chkAll", "chkTitle", "chkLink", "chkTags", "chkDescription"};
  for (int i = 0; i < 5; ++i) {
    scope_[i] = new QCheckBox(captions[i], scope);
    scope_[i]->setObjectName(names[i]);
    scope_[i]->setAccessibleName(captions[i]);
    // All has the first row to itself; the other four fill two columns: Title (1,0), Link (1,1),
    // Tags (2,0), Description (2,1).
    grid->addWidget(scope_[i], i == 0 ? 0 : 1 + (i - 1) / 2, i == 0 ? 0 : (i - 1) % 2);
  }
  scope_[0]->setChecked(true);

  auto* buttons = OkCancelButtons(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(text_);
  layout->addWidget(scope);
  layout->addWidget(buttons);
}

QString TSearchForm::Text() const { return text_->currentText(); }

TSearchCondition TSearchForm::Condition() const {
  TSearchScope s;
  s.all = scope_[0]->isChecked();
  s.title = scope_[1]->isChecked();
  s.link = scope_[2]->isChecked();
  s.tags = scope_[3]->isChecked();
  s.desc = scope_[4]->isChecked();
  // Each box is read as it stands now, so after a Cancel the request reflects whatever the user
  // left ticked.
  return DialogSearchCondition(Text().toStdString(), s);
}

void TSearchForm::accept() {
  // The history gets the text before the combo is rebuilt, so the rebuilt list already includes
  // this search.
  history_.Add(Text().toStdString());
  // ReloadHistory clears the combo's items, so the typed text is kept here and set back once the
  // list is rebuilt.
  const QString text = Text();
  ReloadHistory();
  text_->setCurrentText(text);
  QDialog::accept();
}

void TSearchForm::ReloadHistory() {
  text_->clear();
  for (const std::string& item : history_.Items()) text_->addItem(QString::fromStdString(item));
}

void TSearchForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  text_->setFocus();
  // Selecting the old text lets a new search be typed straight over it.
  if (text_->lineEdit()) text_->lineEdit()->selectAll();
}

}  // namespace tessellink
