#pragma once
// The user's part in a command run by the core: message boxes and the few
// questions a command asks. The program answers them with dialogs; the command
// line and the tests with answers prepared beforehand.

#include <string>
#include <vector>

namespace tessellink {

// A choice among exclusive options, such as the synchronisation's conflict dialog.
struct TChoiceQuestion {
  std::string caption;
  std::string text;
  std::vector<std::string> choices;
  int preselected = 0;  // the choice selected when the question is shown
};

class IUserQuestions {
 public:
  virtual ~IUserQuestions() = default;
  // Yes and No, question icon.
  virtual bool AskYesNo(const std::string& question) = 0;
  // Information icon.
  virtual void Inform(const std::string& notice) = 0;
  // Error icon.
  virtual void ShowError(const std::string& message) = 0;
  // The index of the choice taken; -1 when the question was cancelled.
  virtual int Choose(const TChoiceQuestion& question) = 0;
};

}  // namespace tessellink
