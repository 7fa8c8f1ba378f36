#pragma once
// The synchronisation commands of the main window without the window: check,
// decide, upload, download and merge, each operation on a storage of its own,
// and the completion handlers that bring the record and the open document up
// to date. Everything here runs on the owner's thread; the workers report
// through the owner's dispatcher.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/user_questions.h"
#include "app/worker_owner.h"
#include "sync/s3_thread.h"
#include "sync/sync_decision.h"
#include "sync/sync_record.h"

namespace tessellink {

class TBookmarkSession;
class TXMLAppSettingType;

// The conflict dialog's choices, in the order it shows them (Cancel is -1).
enum class SyncChoice { Download, Upload, Merge, Cancel };
TChoiceQuestion ConflictQuestion();
SyncChoice SyncChoiceOf(int answer);

// The merge step of "SYNC", for the owner's thread: the downloaded XBEL file is
// merged into the session's open document, which the session saves; returns
// the saved file's bytes compressed. Throws AppError (and its kinds) on any
// failure; a downloaded file that does not load changes nothing.
std::string MergeDownloadedFile(TBookmarkSession& session, const std::filesystem::path& downloaded);

inline constexpr const char* kTempXbelFileName = "temp.xbel";
// Beside the default file: what the last download replaced.
inline constexpr const char* kDownloadBackupSuffix = ".bak";
// Uploads that may lose a race to another computer in a row before a chain gives up.
inline constexpr int kMaxRacedUploads = 3;

class TSyncController {
 public:
  // Works on the session's open document, data folder and settings (the
  // session must know both). The record "FileInfo.xml" of the data folder is
  // read now (created when missing). A download or a merge replaces or
  // rewrites the open document through the session, whose listeners hear of
  // it as a reset.
  TSyncController(TBookmarkSession& session, IUserQuestions& questions, TSyncStatusText status,
                  ISyncDispatcher& dispatcher);
  ~TSyncController();
  TSyncController(const TSyncController&) = delete;
  TSyncController& operator=(const TSyncController&) = delete;

  // Optional targets.
  TSyncStatusText TransferStatus;                // each exchange's report ("Bytes read: ..." and so on)
  std::function<void(int64_t)> ProgressPosition;
  std::function<void(int64_t)> ProgressMaximum;
  std::function<void(bool)> ProgressVisible;
  std::optional<TStorageEndpoint> EndpointOverride;  // in place of the settings' endpoint (tests)

  // Each command returns whether an operation started.
  bool EnsureDefaultFile();
  bool Synchronize();
  bool UploadFile();
  bool UploadFile(const std::filesystem::path& file);
  bool DownloadFile();
  bool MergeAndUpload();
  void ApplyDecision(SyncDecision decision);

  // True while an operation, or one it leads to, has not finished. With a
  // TQueueDispatcher the owner runs RunUntilIdle.
  bool Busy() const { return running_ > 0; }
  void RunUntilIdle(TQueueDispatcher& dispatcher);

  // The outcome of the last chain of operations.
  std::optional<SyncDecision> LastDecision() const { return lastDecision_; }
  const std::string& LastStatus() const { return lastStatus_; }
  bool Failed() const { return failed_; }          // a step failed or the decision was NetworkError
  bool Cancelled() const { return cancelled_; }    // the conflict dialog was cancelled
  int32_t RemoteVersion() const { return remoteVersion_; }

  const TXMLFileInfoType& Record() const { return record_; }
  TXMLFileInfoType& Record() { return record_; }
  void ReloadRecord();

 private:
  std::shared_ptr<TS3Storage> NewStorage() const;
  std::shared_ptr<TS3Thread> NewWorker(const char* command, std::shared_ptr<TS3Storage> storage, std::string data,
                                       bool progress);
  bool StartUpload(const std::filesystem::path& file, TUploadCondition condition);
  void AfterRacedUpload();
  void ResetChain();
  void ReplaceDefaultFile(const std::string& compressed, const std::filesystem::path& defaultFile);
  void Start(const std::shared_ptr<TS3Thread>& worker);
  void Complete(TS3Thread& worker);
  void CompleteUpload(TS3Thread& worker);
  void CompleteHeader(TS3Thread& worker);
  void CompleteMerge(TS3Thread& worker);
  void CompleteDownload(TS3Thread& worker);
  bool SaveRecord(const TXMLFileInfoType& record);
  void Status(const std::string& text);
  void Fail(const std::string& text);
  void HideProgress(bool reset);

  TBookmarkSession& session_;
  TXMLAppSettingType& settings_;
  std::filesystem::path dataFolder_;
  IUserQuestions& questions_;
  TSyncStatusText status_;
  ISyncDispatcher& dispatcher_;

  TXMLFileInfoType record_;
  int32_t remoteVersion_ = 0;
  std::string remoteETag_;  // of the object the last header request saw
  int racedUploads_ = 0;
  std::atomic<int> running_{0};
  std::optional<SyncDecision> lastDecision_;
  std::string lastStatus_;
  bool failed_ = false;
  bool cancelled_ = false;
  // Workers are joined once idle: a finished one may still be leaving the
  // dispatcher's Post. Reports of workers that outlive the controller find it gone.
  TWorkerOwner workers_;
  void JoinFinishedWorkers();
};

}  // namespace tessellink
