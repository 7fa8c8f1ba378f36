#pragma once
// "Help": the help pages opened with the desktop's opener (xdg-open), which
// shows them in the user's browser.

#include <filesystem>
#include <memory>

#include "ui/mainwindow/main_window.h"

namespace tessellink {

class IProgramStarter;

inline constexpr const char* kHelpOpener = "xdg-open";
inline constexpr const char* kHelpMissing = "The help pages are not installed.";

class THelpPart : public TWindowPart {
 public:
  // `starter` null: the opener starts detached. `helpFolder` empty: the pages
  // of the running program (HelpFolderFor its own folder).
  explicit THelpPart(TBkMainForm& window, std::unique_ptr<IProgramStarter> starter = nullptr,
                     std::filesystem::path helpFolder = {});
  ~THelpPart() override;

  void Help();

 private:
  TBkMainForm& window_;
  std::unique_ptr<IProgramStarter> starter_;
  std::filesystem::path helpFolder_;
};

}  // namespace tessellink
