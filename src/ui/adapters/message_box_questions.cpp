/*
 * Answers the core's questions with modal Qt dialogs over the parent window, each captioned with
 * the application's display name. Yes/no questions, notices and errors use standard message boxes.
 * Choices get a radio-button dialog built for each call. Each call blocks until the user closes
 * its dialog.
 */
#include "ui/adapters/message_box_questions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessellink {

namespace {
QString Caption() { return QApplication::applicationDisplayName(); }
}  // namespace

bool TMessageBoxQuestions::AskYesNo(const std::string& question) {
  // Any answer but Yes, including closing the box, counts as no.
  return QMessageBox::question(parent_, Caption(), QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TMessageBoxQuestions::Inform(const std::string& notice) {
  QMessageBox::information(parent_, Caption(), QString::fromStdString(notice));
}

void TMessageBoxQuestions::ShowError(const std::string& message) {
  QMessageBox::critical(parent_, Caption(), QString::fromStdString(message));
}

int TMessageBoxQuestions::Choose(const TChoiceQuestion& question) {
  QDialog dialog(parent_);
  dialog.setWindowTitle(QString::fromStdString(question.caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QLabel(QString::fromStdString(question.text), &dialog);
  text->setWordWrap(true);
  layout->addWidget(text);
  // The group is exclusive by default, and each button's id is its index, so checkedId maps
  // straight back into question.choices.
  QButtonGroup group(&dialog);
  for (std::size_t i = 0; i < question.choices.size(); ++i) {
    auto* choice = new QRadioButton(QString::fromStdString(question.choices[i]), &dialog);
    // A preselected value that matches no index leaves every button unchecked.
    choice->setChecked(static_cast<int>(i) == question.preselected);
    group.addButton(choice, static_cast<int>(i));
    layout->addWidget(choice);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Cancel, Escape or closing the window gives -1. OK gives the checked index (the third choice
  // gives 2), or -1 when nothing was checked.
  if (dialog.exec() != QDialog::Accepted) return -1;
  return group.checkedId();
}

}  // namespace tessellink
