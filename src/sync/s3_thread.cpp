/*
 * Runs one storage operation per worker on a thread of its own, and a process-wide mutex lets only
 * one worker run at a time. Create points the storage's Abort at the worker's flag. Start hands
 * the thread a shared handle, and Execute runs RunCommand under the lock and then posts OnComplete
 * through the dispatcher. For "SYNC", RunSync downloads the object, ties the upload to the
 * downloaded ETag, has the owner's thread merge through OnOwnerThread, and uploads the result.
 * After each acknowledged upload, Upload reads the headers back to learn whether another upload
 * replaced it. Transfer reports from the storage become status texts and progress positions,
 * posted through the dispatcher.
 */
#include "sync/s3_thread.h"

#include <zlib.h>

#include <chrono>
#include <exception>
#include <future>
#include <limits>
#include <utility>

#include "app/environment_services.h"
#include "common/atomic_file.h"
#include "common/errors.h"
#include "common/text.h"

namespace tessellink {
namespace {

// One worker at a time in the whole process.
std::mutex& SyncLock() {
  // A function-local static is built once, on first use, and is shared by every worker in the
  // process.
  static std::mutex lock;
  return lock;
}

// The result message for any failure that has no more specific text.
constexpr const char* kError = "Error";
constexpr const char* kRaced = "Remote file was changed by another upload.";

}  // namespace

// The compare is exact and case-sensitive, so "sync" yields nothing, and RunCommand turns that
// into a failure that sends no request.
std::optional<TS3Command> ParseS3Command(std::string_view command) {
  if (command == "SYNC") return TS3Command::Sync;
  if (command == "GETFILE" || command == "GET") return TS3Command::GetFile;
  if (command == "PUTFILE" || command == "PUT") return TS3Command::PutFile;
  if (command == "HEADEREX" || command == "HEADER") return TS3Command::HeaderEx;
  return std::nullopt;
}

// Codes 0 to 13 map to fixed texts. Only 10 and 11 use the running counts, and only 12 uses
// `value`. For example, reason 10 with bytesRead 2048 gives "Bytes read: 2048", and reason 42
// gives "Unknown status".
std::string S3StatusText(int reason, std::string_view value, int64_t bytesRead, int64_t bytesWritten) {
  switch (reason) {
    case 0: return "Resolving...";
    case 1: return "Resolved";
    case 2: return "Begin to connect...";
    case 3: return "Disconnected";
    case 4: return "Socket bound";
    case 5: return "Server connected";
    case 6: return "Read OK";
    case 7: return "Write OK";
    case 8: return "Listening";
    case 9: return "Accepting connection";
    case 10: return "Bytes read: " + std::to_string(bytesRead);
    case 11: return "Bytes written: " + std::to_string(bytesWritten);
    case 12: return "Waiting: " + std::string(value);
    case 13: return "Error";
    default: return "Unknown status";
  }
}

// compressBound gives the worst-case output size. compress2 writes the real size back into `size`,
// and the buffer is then trimmed to it.
std::string CompressBytes(std::string_view bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                           static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) throw AppError("Could not compress the bookmark file.");
  out.resize(size);
  return out;
}

// The constructor is private, so every worker lives in a shared_ptr, as shared_from_this in Start
// and Execute requires.
std::shared_ptr<TS3Thread> TS3Thread::Create(std::string command, bool octetStream,
                                             std::shared_ptr<TS3Storage> storage, std::string data, std::string key,
                                             std::string bucket, ISyncDispatcher& dispatcher) {
  return std::shared_ptr<TS3Thread>(new TS3Thread(std::move(command), octetStream, std::move(storage),
                                                  std::move(data), std::move(key), std::move(bucket), dispatcher));
}

TS3Thread::TS3Thread(std::string command, bool octetStream, std::shared_ptr<TS3Storage> storage, std::string data,
                     std::string key, std::string bucket, ISyncDispatcher& dispatcher)
    : command_(std::move(command)),
      operation_(ParseS3Command(command_)),
      octetStream_(octetStream),
      storage_(storage ? std::move(storage) : std::make_shared<TS3Storage>()),
      data_(std::move(data)),
      key_(std::move(key)),
      bucket_(std::move(bucket)),
      dispatcher_(dispatcher) {
  // Abort() can then stop a running request. The destructor clears the pointer only while it still
  // points here.
  storage_->Abort = &abort_;
}

TS3Thread::~TS3Thread() {
  // The storage may outlive this worker (its owner still reads the errors).
  if (storage_->Abort == &abort_) storage_->Abort = nullptr;
}

void TS3Thread::Start() {
  // The captured handle keeps the worker alive until Execute returns, even after the owner drops
  // its own handle.
  thread_.Start([self = shared_from_this()] { self->Execute(); });
}

void TS3Thread::Wait() {
  thread_.Wait();
}

void TS3Thread::Execute() {
  {
    // The lock is held for the whole command, so a second worker's Execute blocks here until the
    // first has finished.
    std::lock_guard lock(SyncLock());
    // The callback captures a raw `this`. It is cleared again before the lock is released, so the
    // storage does not call into a finished run.
    storage_->OnStatus = [this](int reason, std::string_view value) { OnStorageStatus(reason, value); };
    try {
      RunCommand();
    } catch (const std::exception& e) {
      // An exception's text joins the storage's Errors. Any throw ends the run as a failure with
      // kError.
      storage_->Errors.emplace_back(e.what());
      Finish(false, kError);
    } catch (...) {
      Finish(false, kError);
    }
    storage_->OnStatus = nullptr;
  }
  // The targets are released before completion. Tasks already posted hold their own copies and
  // still run.
  StatusPanel = nullptr;
  ProgressPosition = nullptr;
  ProgressMaximum = nullptr;
  MergeStep = nullptr;
  // The handler may drop the owner's last handle; the task keeps the worker alive until it returns.
  dispatcher_.Post([self = shared_from_this()] {
    if (self->OnComplete) {
      // The handler is moved out and cleared before it runs, so it runs at most once, even if it
      // resets OnComplete itself.
      TCompletion handler = std::move(self->OnComplete);
      self->OnComplete = nullptr;
      handler(*self);
    }
  });
}

void TS3Thread::Finish(bool success, std::string message) {
  success_ = success;
  resultMessage_ = std::move(message);
}

void TS3Thread::RunCommand() {
  if (!operation_) {
    Finish(false, kError);
    return;
  }
  switch (*operation_) {
    case TS3Command::GetFile: {
      readProgress_ = false;
      // The header request only fills ContentLength for the progress maximum, and its return value
      // is ignored.
      storage_->GetObjectInfo(bucket_, key_);
      if (ProgressPosition || ProgressMaximum) {
        if (ProgressMaximum) {
          dispatcher_.Post([target = ProgressMaximum, max = int64_t{storage_->ContentLength}] { target(max); });
        }
        // Bytes read move the progress bar only when a progress target was set.
        readProgress_ = true;
      }
      std::string body;
      // data_ is replaced only on success; a failed download leaves it unchanged.
      if (storage_->GetObject(bucket_, key_, body)) {
        data_ = std::move(body);
        Finish(true, "Download succeeded.");
      } else {
        Finish(false, kError);
      }
      return;
    }
    case TS3Command::PutFile:
      if (Upload(data_)) {
        Finish(true, "Upload succeeded.");
      } else {
        // raced_ was set by Upload and picks the more specific message.
        Finish(false, raced_ ? kRaced : kError);
      }
      return;
    case TS3Command::HeaderEx:
      headerText_ = storage_->GetObjectInfo(bucket_, key_);
      // kFileMissing is not empty, so a missing object still counts as success here.
      if (!headerText_.empty()) {
        Finish(true, "Remote file information returned.");
      } else {
        Finish(false, kError);
      }
      return;
    case TS3Command::Sync:
      RunSync();
      return;
  }
}

void TS3Thread::RunSync() {
  readProgress_ = true;
  std::string body;
  if (!storage_->GetObject(bucket_, key_, body)) {
    Finish(false, "Download failed.");
    return;
  }
  data_ = std::move(body);
  // The merge must replace exactly what it merged, and carry a version above it.
  if (storage_->HasRemoteVersion && storage_->RemoteVersion >= NewVersion &&
      storage_->RemoteVersion < std::numeric_limits<int32_t>::max())
    NewVersion = storage_->RemoteVersion + 1;
  // The upload goes through only while the object still has the ETag just downloaded. An empty
  // ETag makes it unconditional.
  storage_->SetUploadCondition(TUploadCondition::ObjectMatches, storage_->ETag);
  // This is checked after the download, and the run fails before anything is written or merged.
  if (!MergeStep || DownloadedFile.empty()) {
    Finish(false, kError);
    return;
  }
  std::string compressed;
  try {
    // The downloaded body is written to DownloadedFile before the owner's merge step reads that
    // path. Its exceptions, and the merge's exceptions rethrown from the future, end the run as a
    // failure.
    ExtractToFile(&data_, DownloadedFile);
    // By value: after an abort the step may still be queued when this run has ended.
    compressed = OnOwnerThread([merge = MergeStep, downloaded = DownloadedFile] { return merge(downloaded); });
  } catch (const std::exception& e) {
    storage_->Errors.emplace_back(e.what());
    Finish(false, kError);
    return;
  }
  // The version is set only after the merge, once NewVersion is final.
  storage_->SetVersion(std::to_string(NewVersion));
  if (Upload(compressed)) {
    Finish(true, "Upload succeed.");
  } else {
    Finish(false, raced_ ? kRaced : "Upload failed.");
  }
}

bool TS3Thread::Upload(std::string_view data) {
  if (!storage_->PutObject(bucket_, key_, octetStream_, data)) {
    // A refused conditional upload (412) counts as a lost race, not as a plain failure.
    raced_ = storage_->ConditionFailed;
    return false;
  }
  raced_ = UploadWasReplaced();
  return !raced_;
}

// A storage that ignores upload conditions lets a racing upload through: read
// the object's headers back, and another ETag (or, without ETags, another
// version) means another computer's upload replaced this one. A check that
// gets no answer leaves the upload standing, as the storage acknowledged it.
bool TS3Thread::UploadWasReplaced() {
  // The check runs on a copy, so the worker's storage keeps the ETag, Errors and version of the
  // upload it just made.
  TS3Storage check = *storage_;
  check.SetVersion("");  // a header request signs no version
  check.Errors.clear();
  check.HasRemoteVersion = false;
  const std::string headerText = check.GetObjectInfo(bucket_, key_);
  // No answer, a missing object or any error leaves the acknowledged upload standing.
  if (headerText.empty() || headerText == kFileMissing || !check.Errors.empty()) return false;
  // When both ETags are known they decide the case. Otherwise a version differs: uploaded "8" but
  // the header says 9, so the upload was replaced.
  if (!check.ETag.empty() && !storage_->ETag.empty()) return !SameETag(check.ETag, storage_->ETag);
  return check.HasRemoteVersion && !storage_->Version().empty() &&
         std::to_string(check.RemoteVersion) != storage_->Version();
}

std::string TS3Thread::OnOwnerThread(const std::function<std::string()>& step) {
  // The promise is shared with the posted task, which may still run after an abort has ended this
  // function.
  auto promise = std::make_shared<std::promise<std::string>>();
  std::future<std::string> result = promise->get_future();
  dispatcher_.Post([promise, step] {
    try {
      promise->set_value(step());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  // An owner that is closing may never run the step: an abort ends the wait.
  while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (abort_) throw AppError("The synchronisation was stopped.");
  }
  // get() returns the step's text, or rethrows the exception the step raised.
  return result.get();
}

void TS3Thread::OnStorageStatus(int reason, std::string_view value) {
  bool moveProgress = false;
  int64_t position = 0;
  if (reason == 10 || reason == 11) {
    // The value is parsed as int32, and an unparsable or negative count adds 0. For example, "512"
    // after 1024 bytes read brings bytesRead_ to 1536.
    const std::optional<int32_t> count = ParseInteger(value);
    const int64_t bytes = count && *count > 0 ? *count : 0;
    if (reason == 10) {
      bytesRead_ += bytes;
      moveProgress = readProgress_;
      position = bytesRead_;
    } else {
      bytesWritten_ += bytes;
      moveProgress = true;
      position = bytesWritten_;
    }
  }
  if (StatusPanel) {
    // The text is built on the worker thread now, and the task carries its own copy of the target
    // and the text.
    dispatcher_.Post([target = StatusPanel, text = S3StatusText(reason, value, bytesRead_, bytesWritten_)] {
      target(text);
    });
  }
  if (moveProgress && ProgressPosition) {
    dispatcher_.Post([target = ProgressPosition, position] { target(position); });
  }
}

}  // namespace tessellink
