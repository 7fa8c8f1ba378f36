#pragma once
// IUserQuestions answered from a table, in order, for the tests; keeps
// every question, notice and error it was shown.

#include <deque>
#include <string>
#include <vector>

#include "app/user_questions.h"

namespace tessellink::test {

class TableQuestions : public IUserQuestions {
 public:
  explicit TableQuestions(std::deque<bool> answers = {}) : answers(std::move(answers)) {}
  bool AskYesNo(const std::string& q) override {
    asked.push_back(q);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void Inform(const std::string& n) override { notices.push_back(n); }
  void ShowError(const std::string& m) override { errors.push_back(m); }
  int Choose(const TChoiceQuestion&) override { return -1; }

  std::deque<bool> answers;
  std::vector<std::string> asked, notices, errors;
};

}  // namespace tessellink::test
