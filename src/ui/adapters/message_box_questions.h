#pragma once
// The user's answers to the core's questions, by message boxes over a window.

#include <QPointer>
#include <QWidget>

#include "app/user_questions.h"

namespace tessellink {

class TMessageBoxQuestions : public IUserQuestions {
 public:
  explicit TMessageBoxQuestions(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  bool AskYesNo(const std::string& question) override;
  void Inform(const std::string& notice) override;
  void ShowError(const std::string& message) override;
  int Choose(const TChoiceQuestion& question) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace tessellink
