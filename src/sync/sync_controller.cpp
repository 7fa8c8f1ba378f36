/*
 * Drives synchronisation of the session's default bookmark file from the owner's thread.
 * Synchronize starts a "HEADEREX" worker. When it completes, Complete calls CompleteHeader, which
 * asks DecideSync and ApplyDecision, and that may chain an upload, download or merge worker. Those
 * workers' completions update the file-info record (record_). A raced upload restarts the chain
 * through Synchronize, up to kMaxRacedUploads times. running_ rises in Start and falls at the end
 * of Complete, after any follow-on worker has started. failed_, cancelled_ and racedUploads_
 * describe the chain and are reset only when a new chain begins.
 */
#include "sync/sync_controller.h"

#include <exception>
#include <utility>

#include "app/environment_services.h"
#include "common/atomic_file.h"
#include "common/errors.h"
#include "common/file_paths.h"
#include "common/text.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "session/bookmark_session.h"
#include "store/xbel_document.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

// Runs in the constructor's initialiser, so a session without settings or a data folder fails the
// construction before anything else is built.
TXMLAppSettingType& SettingsOf(TBookmarkSession& session) {
  if (!session.Settings() || session.DataFolder().empty())
    throw AppError("The synchronisation needs the data folder and its settings.");
  return *session.Settings();
}

}  // namespace

// The default answer's index is Merge, and SyncChoiceOf reads the answer back by the same
// numbering.
TChoiceQuestion ConflictQuestion() {
  return {"Dialog",
          "Local file was updated but not uploaded. It maybe conflict with remote.\n"
          "Please choose an action to continue.",
          {"Download from remote and overwrite local file", "Upload local file and overwrite remote",
           "Merge the remote and local files and update remote"},
          static_cast<int>(SyncChoice::Merge)};
}

// Runs on the owner's thread. If the session is still modified after the merge, its save failed
// and that save's error fails the run. The result is the compressed bytes of the file as it now is
// on disk.
std::string MergeDownloadedFile(TBookmarkSession& session, const fs::path& downloaded) {
  session.MergeFile(downloaded);
  if (session.Modified()) throw AppError(session.LastSaveError());
  return CompressBytes(ReadFileBytes(session.File()));
}

// Values from 0 up to, but not including, Cancel pass through. So -1, Cancel itself, or anything
// larger all give Cancel.
SyncChoice SyncChoiceOf(int answer) {
  return answer >= 0 && answer < static_cast<int>(SyncChoice::Cancel) ? static_cast<SyncChoice>(answer)
                                                                      : SyncChoice::Cancel;
}

TSyncController::TSyncController(TBookmarkSession& session, IUserQuestions& questions, TSyncStatusText status,
                                 ISyncDispatcher& dispatcher)
    : session_(session),
      settings_(SettingsOf(session)),
      dataFolder_(session.DataFolder()),
      questions_(questions),
      status_(std::move(status)),
      dispatcher_(dispatcher) {
  // The record is loaded at once, so a broken file-info file fails the construction.
  ReloadRecord();
}

TSyncController::~TSyncController() {
  // A worker waiting for this thread (the merge step) stops waiting once aborted,
  // so every worker can be joined here; what it reports later finds the controller gone.
  workers_.Close(TWorkerOwner::TClose::AbortAndJoin);
}

void TSyncController::JoinFinishedWorkers() {
  // Threads are joined only when no worker is counted as running, which keeps this call from
  // blocking on a live chain.
  if (!Busy()) workers_.JoinAll();
}

void TSyncController::ReloadRecord() {
  record_ = LoadFileInfo(dataFolder_ / kFileInfoFileName, session_.DefaultFilePath());
}

void TSyncController::RunUntilIdle(TQueueDispatcher& dispatcher) {
  // Pumps the given queue until the chain has ended, so completions run on the calling thread, and
  // then joins the finished threads.
  if (Busy()) dispatcher.RunUntil([this] { return !Busy(); });
  JoinFinishedWorkers();
}

void TSyncController::Status(const std::string& text) {
  lastStatus_ = text;
  if (status_) status_(text);
}

void TSyncController::Fail(const std::string& text) {
  failed_ = true;
  Status(text);
}

void TSyncController::HideProgress(bool reset) {
  // With `reset`, the bar is set back to 0 before it is hidden.
  if (reset && ProgressPosition) ProgressPosition(0);
  if (ProgressVisible) ProgressVisible(false);
}

bool TSyncController::EnsureDefaultFile() {
  // Without a user name nothing is asked, and no worker starts.
  if (settings_.Tesselsync().Username().empty()) return false;
  // The file name is compared without regard to letter case.
  if (session_.IsDefaultFileIgnoringCase(session_.File())) return true;
  if (questions_.AskYesNo("Current open file is not the default local file. Do you want to set it as default?")) {
    settings_.SetDefaultFile(session_.File().string());
    try {
      SaveSettings(settings_, dataFolder_);
    } catch (const std::exception& e) {
      // The choice holds for this run even when it could not be written down.
      Status(e.what());
    }
    return true;
  }
  questions_.Inform("Please open default local file to upload or download. Check it in Option window.");
  return false;
}

std::shared_ptr<TS3Storage> TSyncController::NewStorage() const {
  // An override replaces both the endpoint from the settings and the settings' SSL flag.
  auto storage = std::make_shared<TS3Storage>(EndpointOverride ? *EndpointOverride : StorageEndpointFromSettings(settings_));
  const TXMLTesselsyncType account = settings_.Tesselsync();
  storage->SetUseSsl(EndpointOverride ? EndpointOverride->useSsl : account.Usessl());
  storage->UserName = account.Username();
  // The storage receives the password unscrambled, in clear.
  storage->Password = Unscramble(account.Password());
  return storage;
}

std::shared_ptr<TS3Thread> TSyncController::NewWorker(const char* command, std::shared_ptr<TS3Storage> storage,
                                                      std::string data, bool progress) {
  // The object key follows the user name, and every worker uploads as "binary/octet-stream".
  const std::string key = StorageKey(storage->UserName);
  auto worker = TS3Thread::Create(command, true, std::move(storage), std::move(data), key, kStorageBucket, dispatcher_);
  if (progress) {
    // The status panel shows the controller's texts and, through TransferStatus, each exchange's.
    if (TransferStatus) worker->StatusPanel = TransferStatus;
    worker->ProgressPosition = ProgressPosition;
    worker->ProgressMaximum = ProgressMaximum;
  }
  return worker;
}

void TSyncController::Start(const std::shared_ptr<TS3Thread>& worker) {
  // The handler is set before the thread starts, and running_ is raised before it, so a worker
  // that finishes at once still finds the chain busy.
  worker->OnComplete = workers_.Guard([this](TS3Thread& done) { Complete(done); });
  JoinFinishedWorkers();
  ++running_;
  workers_.Track(worker);
  worker->Start();
}

void TSyncController::ResetChain() {
  failed_ = cancelled_ = false;
  racedUploads_ = 0;
}

bool TSyncController::Synchronize() {
  if (!Busy()) {
    // A call made while busy comes from within a chain (after a raced upload). It keeps the
    // chain's counters, last decision and record.
    lastDecision_.reset();
    ResetChain();
  }
  if (!EnsureDefaultFile()) return false;
  if (!Busy()) {
    try {
      ReloadRecord();
    } catch (const std::exception& e) {
      Fail(e.what());
      return false;
    }
  }
  Status("Begin to get remote file information...");
  // The header check shows no progress bar.
  Start(NewWorker("HEADEREX", NewStorage(), {}, false));
  return true;
}

bool TSyncController::UploadFile() { return UploadFile(session_.File()); }

// Asked for outright: the upload replaces whatever the online copy holds.
bool TSyncController::UploadFile(const fs::path& file) { return StartUpload(file, TUploadCondition::None); }

bool TSyncController::StartUpload(const fs::path& file, TUploadCondition condition) {
  // A chained upload keeps record_ as the chain left it, so it is not reloaded from disk.
  const bool chained = Busy();
  if (!chained) ResetChain();
  if (!EnsureDefaultFile()) return false;
  std::string compressed;
  try {
    if (!chained) ReloadRecord();
    compressed = CompressBytes(ReadFileBytes(file));
  } catch (const std::exception& e) {
    Fail("Upload failed." + std::string(e.what()));
    return false;
  }
  auto storage = NewStorage();
  // The version is the record's local one. The ETag comes from the last header check and matters
  // only for ObjectMatches.
  storage->SetVersion(std::to_string(record_.Local.version));
  storage->SetUploadCondition(condition, remoteETag_);
  const auto length = static_cast<int64_t>(compressed.size());
  auto worker = NewWorker("PUTFILE", std::move(storage), std::move(compressed), true);
  // Progress during an upload follows bytes written, so the maximum is the compressed length.
  if (ProgressMaximum) ProgressMaximum(length);
  if (ProgressVisible) ProgressVisible(true);
  Start(worker);
  return true;
}

bool TSyncController::DownloadFile() {
  const bool chained = Busy();
  if (!chained) ResetChain();
  if (!EnsureDefaultFile()) return false;
  if (!chained) {
    try {
      ReloadRecord();
    } catch (const std::exception& e) {
      Fail(e.what());
      return false;
    }
  }
  auto worker = NewWorker("GETFILE", NewStorage(), {}, true);
  if (ProgressVisible) ProgressVisible(true);
  if (ProgressPosition) ProgressPosition(0);
  // This is the size of the last download on record. A "GETFILE" worker later posts the header's
  // ContentLength in its place.
  if (ProgressMaximum) ProgressMaximum(record_.Download.size);
  Start(worker);
  return true;
}

bool TSyncController::MergeAndUpload() {
  Status("Begin to download...");
  auto worker = NewWorker("SYNC", NewStorage(), {}, true);
  if (ProgressVisible) ProgressVisible(true);
  if (ProgressPosition) ProgressPosition(0);
  if (ProgressMaximum) ProgressMaximum(record_.Download.size);
  worker->DownloadedFile = dataFolder_ / kTempXbelFileName;
  // remoteVersion_ was filled by DecideSync. The worker raises the version further if the
  // downloaded object's own version is higher.
  worker->NewVersion = remoteVersion_ + 1;
  worker->MergeStep = [this, token = workers_.Token()](const fs::path& downloaded) -> std::string {
    // Once the worker owner has closed, the step throws instead of touching the session, and the
    // worker's run fails.
    if (!token.Alive()) throw AppError("The synchronisation was closed.");
    // The open document is the default file (EnsureDefaultFile saw to it).
    return MergeDownloadedFile(session_, downloaded);
  };
  Start(worker);
  return true;
}

// The uploads a decision leads to replace only the online copy the decision
// was taken on, so another computer's upload in between is never lost.
void TSyncController::ApplyDecision(SyncDecision decision) {
  switch (decision) {
    case SyncDecision::RemoteMissing:
      // If another computer creates the object in the meantime, the storage refuses this upload.
      StartUpload(session_.File(), TUploadCondition::ObjectMissing);
      return;
    case SyncDecision::LocalNewer:
      StartUpload(session_.File(), TUploadCondition::ObjectMatches);
      return;
    case SyncDecision::RemoteNewer:
      DownloadFile();
      return;
    case SyncDecision::Conflict:
      // An answer out of range counts as Cancel, which only marks the chain as cancelled.
      switch (SyncChoiceOf(questions_.Choose(ConflictQuestion()))) {
        case SyncChoice::Download:
          DownloadFile();
          return;
        case SyncChoice::Upload:
          StartUpload(session_.File(), TUploadCondition::ObjectMatches);
          return;
        case SyncChoice::Merge:
          MergeAndUpload();
          return;
        case SyncChoice::Cancel:
          cancelled_ = true;
          return;
      }
      return;
    case SyncDecision::NetworkError:
      // Starts no worker. CompleteHeader then reports the failure's reasons if the header request
      // itself failed.
      failed_ = true;
      return;
    case SyncDecision::Identical:
      return;
  }
}

// record_ changes only once the file-info file has been written. A failed write leaves the old
// record in place and fails the chain.
bool TSyncController::SaveRecord(const TXMLFileInfoType& record) {
  try {
    SaveFileInfo(record);
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
  record_ = record;
  return true;
}

void TSyncController::Complete(TS3Thread& worker) {
  // Follow-on operations start before this one counts as finished, so that
  // Busy holds across the whole chain.
  try {
    Status(worker.ResultMessage());
    // A worker whose command did not parse is handled as a header check, and its failed run is
    // reported there.
    switch (worker.Operation().value_or(TS3Command::HeaderEx)) {
      case TS3Command::PutFile:
        CompleteUpload(worker);
        break;
      case TS3Command::HeaderEx:
        CompleteHeader(worker);
        break;
      case TS3Command::Sync:
        CompleteMerge(worker);
        break;
      case TS3Command::GetFile:
        CompleteDownload(worker);
        break;
    }
  } catch (const std::exception& e) {
    // A throw from any completion step fails the chain instead of leaving the dispatcher.
    Fail(e.what());
  }
  // Lowered last, so a follow-on worker started above keeps Busy true.
  --running_;
}

// Another computer's upload got there first, so this one counts for nothing:
// a fresh look at the online copy finds the conflict, resolved as any other.
void TSyncController::AfterRacedUpload() {
  // The count runs across the whole chain. After more than kMaxRacedUploads lost races the chain
  // fails instead of checking again.
  if (++racedUploads_ > kMaxRacedUploads) {
    Fail("Upload failed. The remote file keeps changing; synchronize again later.");
    return;
  }
  Synchronize();
}

void TSyncController::CompleteUpload(TS3Thread& worker) {
  HideProgress(true);
  if (worker.Raced()) {
    AfterRacedUpload();
    return;
  }
  if (!worker.Success()) {
    Fail("Upload failed." + JoinErrors(worker.Storage().Errors));
    return;
  }
  TXMLFileInfoType record = record_;
  // The online copy now holds the local version, so the two versions in the record agree.
  record.Download.version = record.Local.version;
  SaveRecord(record);
}

void TSyncController::CompleteHeader(TS3Thread& worker) {
  HideProgress(false);
  // The header's ContentLength becomes the progress maximum for whatever transfer follows.
  if (ProgressMaximum) ProgressMaximum(worker.Storage().ContentLength);
  const SyncDecision decision = DecideSync(worker.HeaderText(), worker.Storage(), record_, remoteVersion_,
                                           [this](const std::string& text) { Status(text); });
  // The ETag and the decision are kept even when the request failed. Only a successful check acts
  // on the decision.
  remoteETag_ = worker.Storage().ETag;
  lastDecision_ = decision;
  if (worker.Success()) {
    ApplyDecision(decision);
  } else {
    Fail("Can not get remote file information." + JoinErrors(worker.Storage().Errors));
  }
}

void TSyncController::CompleteMerge(TS3Thread& worker) {
  HideProgress(true);
  if (worker.Raced()) {
    AfterRacedUpload();
    return;
  }
  if (!worker.Success()) {
    Fail("Synchronize failed." + JoinErrors(worker.Storage().Errors));
    return;
  }
  TXMLFileInfoType record = record_;
  // Both versions become the version the merged file was uploaded with.
  record.Local.version = record.Download.version = worker.NewVersion;
  if (!SaveRecord(record)) return;
  Status("Synchronize succeed");
}

// Nothing replaces the default file unless it is a bookmark file that loads,
// and the file it replaces is kept beside it, one generation deep, so that a
// wrong choice can still be undone by hand.
void TSyncController::ReplaceDefaultFile(const std::string& compressed, const fs::path& defaultFile) {
  // Inflation and parsing both run before anything is written, so a bad download leaves the
  // default file untouched.
  const std::string bytes = InflateBytes(compressed);
  try {
    TXbelDocument::Parse(bytes, "the downloaded file");
  } catch (const std::exception& e) {
    throw AppError("The remote file is not a bookmark file; the local file was kept. " + std::string(e.what()));
  }
  std::error_code ec;
  // An error while checking for the file counts as no file, and no backup is written.
  if (fs::exists(defaultFile, ec)) {
    fs::path backup = defaultFile;
    backup += kDownloadBackupSuffix;
    // The backup is overwritten each time, so it keeps only the file that was just replaced.
    WriteFileAtomically(backup, ReadFileBytes(defaultFile));
  }
  WriteFileAtomically(defaultFile, bytes);
}

void TSyncController::CompleteDownload(TS3Thread& worker) {
  HideProgress(true);
  if (!worker.Success()) {
    Fail(JoinErrors(worker.Storage().Errors));
    return;
  }
  const fs::path defaultFile = session_.DefaultFilePath();
  try {
    ReplaceDefaultFile(worker.Data(), defaultFile);
  } catch (const std::exception& e) {
    failed_ = true;
    const std::string why = e.what();
    // The message begins with "Extract file error" without repeating it when that is already the
    // whole text.
    questions_.ShowError(why == "Extract file error" ? why : "Extract file error\n" + why);
    return;
  }
  TXMLFileInfoType record = record_;
  // Both versions take the downloaded object's version, as read by the download.
  record.Local.version = record.Download.version = worker.Storage().RemoteVersion;
  if (!SaveRecord(record)) return;
  try {
    // The file and the record are already written, so a failure to open only leaves the views as
    // they were.
    session_.Open(defaultFile);
  } catch (const std::exception&) {
    return;  // the views stay as they were
  }
}

}  // namespace tessellink
