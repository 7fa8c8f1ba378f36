/*
 * Binds the Help command to a method that checks for the help index file and opens it with
 * kHelpOpener, started detached. Both failures, a missing file and an opener that does not start,
 * are shown as errors through the window's questions.
 */
#include "ui/mainwindow/help_part.h"

#include "app/data_folder.h"
#include "app/help_pages.h"
#include "app/user_questions.h"
#include "platform/linux/program_starter.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

namespace fs = std::filesystem;

// A null starter becomes a TDetachedProgramStarter; an empty folder becomes HelpFolderFor the
// running executable's folder.
THelpPart::THelpPart(TBkMainForm& window, std::unique_ptr<IProgramStarter> starter, fs::path helpFolder)
    : window_(window),
      starter_(starter ? std::move(starter) : std::make_unique<TDetachedProgramStarter>()),
      helpFolder_(helpFolder.empty() ? HelpFolderFor(RunningExecutablePath().parent_path()) : std::move(helpFolder)) {
  window_.SetCommand(TAction::Help, [this] { Help(); });
}

THelpPart::~THelpPart() = default;

void THelpPart::Help() {
  std::error_code ec;
  const fs::path index = helpFolder_.empty() ? fs::path() : helpFolder_ / kHelpIndexFileName;
  // The error_code keeps a filesystem failure from throwing, and such a failure counts as a
  // missing index.
  if (index.empty() || !fs::is_regular_file(index, ec)) {
    window_.Questions().ShowError(kHelpMissing);
    return;
  }
  // The opener gets the index path as its single argument.
  if (!starter_->StartDetached({kHelpOpener, index.string()}))
    window_.Questions().ShowError(std::string("The help could not be opened: ") + kHelpOpener + " did not start.");
}

void InstallHelpPart(TBkMainForm& window) { window.AddPart(std::make_unique<THelpPart>(window)); }

}  // namespace tessellink
