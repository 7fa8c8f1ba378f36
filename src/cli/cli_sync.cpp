/*
 * Runs sync, upload and download on the data folder's default file through a sync controller. The
 * account comes from the settings, and the default file is opened, or started empty if it does not
 * exist yet. The controller's log lines and notices are appended to the command's text. Conflicts
 * are answered from --on-conflict rather than by asking. When the controller is idle, a cancelled
 * conflict or a failure sends the collected text to standard error and throws AppError.
 * CheckSyncOperands validates the option separately, with UsageError.
 */
#include "cli/cli_sync.h"

#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

#include "common/errors.h"
#include "session/bookmark_session.h"
#include "sync/sync_controller.h"

namespace tessellink {

namespace {

namespace fs = std::filesystem;

const char* DecisionName(SyncDecision decision) {
  switch (decision) {
    case SyncDecision::RemoteMissing:
      return "RemoteMissing";
    case SyncDecision::Conflict:
      return "Conflict";
    case SyncDecision::RemoteNewer:
      return "RemoteNewer";
    case SyncDecision::LocalNewer:
      return "LocalNewer";
    case SyncDecision::NetworkError:
      return "NetworkError";
    case SyncDecision::Identical:
      return "Identical";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

std::optional<SyncChoice> ParseChoice(std::string_view text) {
  if (text == "download") return SyncChoice::Download;
  if (text == "upload") return SyncChoice::Upload;
  if (text == "merge") return SyncChoice::Merge;
  return std::nullopt;
}

// No one to ask: the command line chose beforehand, and the open file is
// always the default file.
class CliQuestions : public IUserQuestions {
 public:
  CliQuestions(SyncChoice choice, std::string& text) : choice_(choice), text_(text) {}
  bool AskYesNo(const std::string&) override { return false; }
  void Inform(const std::string& notice) override { text_ += notice + "\n"; }
  void ShowError(const std::string& message) override { text_ += message + "\n"; }
  // Returns the numeric value of the chosen SyncChoice as the answer index, or -1 when the choice
  // is Cancel.
  int Choose(const TChoiceQuestion&) override { return choice_ == SyncChoice::Cancel ? -1 : static_cast<int>(choice_); }

 private:
  SyncChoice choice_;
  std::string& text_;
};

enum class Operation { Sync, Upload, Download };

void Run(Session& s, std::string& text, Operation operation) {
  // The default file comes from the settings, so a named file cannot be synchronised.
  if (s.Args().file) throw AppError("sync, upload and download work on the default file; --file does not apply");
  TXMLAppSettingType& settings = s.Settings();
  if (settings.Tesselsync().Username().empty())
    throw AppError("No synchronisation account: log in with 'account login USER' first");
  // Change use makes the session mark program files from the data folder's settings.
  TBookmarkSession& session = s.Bookmarks(Session::TUse::Change);
  const fs::path defaultFile = session.DefaultFilePath();
  std::error_code ec;
  if (fs::exists(defaultFile, ec))
    session.Open(defaultFile);
  else
    session.StartNew(defaultFile);  // a download brings it

  const std::optional<std::string>& onConflict = s.Args().onConflict;
  // A missing --on-conflict, or one that does not parse, becomes Cancel, so a conflict is refused
  // rather than guessed.
  const SyncChoice choice = onConflict ? ParseChoice(*onConflict).value_or(SyncChoice::Cancel) : SyncChoice::Cancel;
  CliQuestions questions(choice, text);
  TQueueDispatcher dispatcher;
  TSyncController controller(session, questions, [&text](const std::string& line) { text += line + "\n"; },
                             dispatcher);
  bool started = false;
  switch (operation) {
    case Operation::Sync:
      started = controller.Synchronize();
      break;
    case Operation::Upload:
      started = controller.UploadFile();
      break;
    case Operation::Download:
      started = controller.DownloadFile();
      break;
  }
  // The controller runs on the dispatcher until idle, and then anything still queued is drained.
  // Only after that is the last decision read.
  controller.RunUntilIdle(dispatcher);
  dispatcher.Drain();
  if (controller.LastDecision()) text += std::string("decision: ") + DecisionName(*controller.LastDecision()) + "\n";

  std::string failure;
  // Cancellation is checked first because it needs its own hint about --on-conflict, not the
  // generic failure message.
  if (controller.Cancelled()) {
    failure = "local and remote files both changed; choose with --on-conflict download|upload|merge";
  } else if (!started || controller.Failed()) {
    failure = operation == Operation::Sync ? "synchronisation failed"
              : operation == Operation::Upload ? "upload failed"
                                               : "download failed";
  }
  // The text gathered so far is moved to standard error, so that nothing of a failed run appears
  // as normal output.
  if (!failure.empty()) {
    // What happened so far belongs with the failure on standard error.
    s.Err() << text;
    text.clear();
    throw AppError(failure);
  }
}

}  // namespace

// Called on the parsed invocation. It accepts no option at all, and refuses --on-conflict on any
// command other than sync or with an unknown value.
void CheckSyncOperands(const Invocation& inv) {
  if (!inv.onConflict) return;
  if (inv.command != "sync") throw UsageError("option --on-conflict applies to sync only");
  if (!ParseChoice(*inv.onConflict))
    throw UsageError("unknown --on-conflict choice '" + *inv.onConflict + "' (use download, upload, merge)");
}

void RunSync(Session& s, std::string& text) { Run(s, text, Operation::Sync); }
void RunUpload(Session& s, std::string& text) { Run(s, text, Operation::Upload); }
void RunDownload(Session& s, std::string& text) { Run(s, text, Operation::Download); }

}  // namespace tessellink
