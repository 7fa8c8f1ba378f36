/*
 * Builds the conflict dialog from ConflictQuestion: the caption, the text and three radio buttons,
 * one per choice, with the question's preselected one checked. Choice converts the index of the
 * checked button straight into a SyncChoice, so the order of the question's choices must match the
 * first three SyncChoice values.
 */
#include "ui/dialogs/sync_conflict_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_buttons.h"

namespace tessellink {

TTakeActionDlg::TTakeActionDlg(QWidget* parent) : QDialog(parent) {
  const TChoiceQuestion question = ConflictQuestion();
  setObjectName("TTakeActionDlg");
  setAccessibleName(QString::fromStdString(question.caption));
  setWindowTitle(QString::fromStdString(question.caption));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QString::fromStdString(question.text), this);
  text->setObjectName("lblText");
  text->setWordWrap(true);
  layout->addWidget(text);
  layout->addSpacing(6);
  const char* names[] = {"rbDownload", "rbUpload", "rbMerge"};
  auto* group = new QButtonGroup(this);
  // Each button's index is both its id in the exclusive group and the SyncChoice value that Choice
  // returns.
  for (int i = 0; i < 3; ++i) {
    const QString caption = QString::fromStdString(question.choices[static_cast<std::size_t>(i)]);
    choices_[i] = new QRadioButton(caption, this);
    choices_[i]->setObjectName(names[i]);
    choices_[i]->setAccessibleName(caption);
    group->addButton(choices_[i], i);
    layout->addWidget(choices_[i]);
  }
  // preselected indexes choices_ directly, so it must be 0, 1 or 2.
  choices_[question.preselected]->setChecked(true);
  layout->addSpacing(6);
  layout->addWidget(OkCancelButtons(this));
  setMinimumWidth(540);
}

SyncChoice TTakeActionDlg::Choice() const {
  for (int i = 0; i < 3; ++i)
    if (choices_[i]->isChecked()) return static_cast<SyncChoice>(i);
  // Cancel is returned only when no button is checked.
  return SyncChoice::Cancel;
}

}  // namespace tessellink
