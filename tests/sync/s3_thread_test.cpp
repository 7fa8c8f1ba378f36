/*
 * Tests the background storage worker against an in-process fake storage server. It checks each
 * command's result message, the stored object, the error list and the reported progress. The
 * fixture builds workers through Worker, whose status and progress callbacks assert they run on
 * the fixture's thread. Run starts a worker, drains the queue dispatcher until the completion
 * handler has fired, joins the thread and drains once more. S3SyncTest adds an opened bookmark
 * session and a merge step, so SYNC's download, owner-thread merge and upload can be checked,
 * including failures that must leave the local file and the remote object untouched.
 */
#include "sync/s3_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/environment_services.h"
#include "common/atomic_file.h"
#include "session/bookmark_session.h"
#include "store/xbel_document.h"
#include "sync/sync_controller.h"
#include "support/test_support.h"
#include "sync/fake_s3_server.h"

namespace tessellink {
namespace {

using test::FakeS3Server;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Key under which the fake server holds the object the workers read and write; every
// server_.Object lookup in this file uses it.
constexpr char kObject[] = "corvane_bmk/alice.xbel";

using test::OneBookmarkXbel;

// Appends "|" after every entry, so {"a","b"} becomes "a|b|"; it only feeds the failure message of
// an assertion.
std::string JoinErrorsForTest(const std::vector<std::string>& errors) {
  std::string text;
  for (const std::string& line : errors) text += line + "|";
  return text;
}

// Decompresses through a file named "inflated" in dir and reads it back, so an uploaded body can
// be compared with the plain file text.
std::string Inflate(const std::string& compressed, const TempDir& dir) {
  const auto file = dir / "inflated";
  ExtractToFile(&compressed, file);
  return ReadFile(file);
}

// Runs workers the way the main window does: reports and the completion
// handler arrive through a queue that this (the owner's) thread drains.
class S3ThreadTest : public ::testing::Test {
 protected:
  // The data argument is moved into the worker and is the body PUT commands upload. The status and
  // position callbacks assert the owner thread, so a report delivered straight from the worker
  // thread fails the test. The maximum callback only records its value.
  std::shared_ptr<TS3Thread> Worker(const std::string& command, std::string data = {}) {
    auto worker = TS3Thread::Create(command, true, server_.NewStorage(), std::move(data), "alice.xbel",
                                    kStorageBucket, dispatcher_);
    worker->StatusPanel = [this](const std::string& text) {
      EXPECT_EQ(std::this_thread::get_id(), owner_);
      statuses_.push_back(text);
    };
    worker->ProgressPosition = [this](int64_t position) {
      EXPECT_EQ(std::this_thread::get_id(), owner_);
      positions_.push_back(position);
    };
    worker->ProgressMaximum = [this](int64_t maximum) { maximum_ = maximum; };
    return worker;
  }

  // Starts the worker and drains the queue until its completion handler has run.
  void Run(const std::shared_ptr<TS3Thread>& worker) {
    bool done = false;
    // The handler captures done by reference; RunUntil keeps executing queued calls on this thread
    // until it sees done set.
    worker->OnComplete = [&](TS3Thread& w) {
      EXPECT_EQ(std::this_thread::get_id(), owner_);
      EXPECT_EQ(&w, worker.get());
      done = true;
    };
    worker->Start();
    dispatcher_.RunUntil([&] { return done; });
    // Completion has been delivered, so this only joins the worker thread.
    worker->Wait();
    // Delivers anything queued after the completion handler, so the status and position vectors
    // are complete before the test checks them.
    dispatcher_.Drain();
  }

  // rfind at position 0 is a prefix test: true as soon as any reported status starts with prefix.
  bool Shown(const std::string& prefix) const {
    for (const std::string& s : statuses_) {
      if (s.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  // Non-decreasing check: equal neighbours pass, a drop fails.
  static void ExpectRising(const std::vector<int64_t>& positions) {
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_LE(positions[i - 1], positions[i]);
  }

  FakeS3Server server_;
  TQueueDispatcher dispatcher_;
  // Captured when gtest builds the fixture on the test thread, which is the thread that drains the
  // dispatcher.
  std::thread::id owner_ = std::this_thread::get_id();
  std::vector<std::string> statuses_;
  std::vector<int64_t> positions_;
  // -1 stays in place when no maximum is ever reported.
  int64_t maximum_ = -1;
};

// Only the exact upper-case names and their short aliases parse; lower case and the empty string
// give nullopt.
TEST(S3CommandTest, NamesAndAliases) {
  EXPECT_EQ(ParseS3Command("SYNC"), TS3Command::Sync);
  EXPECT_EQ(ParseS3Command("GETFILE"), TS3Command::GetFile);
  EXPECT_EQ(ParseS3Command("GET"), TS3Command::GetFile);
  EXPECT_EQ(ParseS3Command("PUTFILE"), TS3Command::PutFile);
  EXPECT_EQ(ParseS3Command("PUT"), TS3Command::PutFile);
  EXPECT_EQ(ParseS3Command("HEADEREX"), TS3Command::HeaderEx);
  EXPECT_EQ(ParseS3Command("HEADER"), TS3Command::HeaderEx);
  EXPECT_EQ(ParseS3Command("sync"), std::nullopt);
  EXPECT_EQ(ParseS3Command(""), std::nullopt);
}

TEST(S3StatusTextTest, EveryReason) {
  const char* const fixed[] = {"Resolving...", "Resolved",  "Begin to connect...", "Disconnected", "Socket bound",
                               "Server connected", "Read OK", "Write OK", "Listening", "Accepting connection"};
  // Reasons 0 to 9 map to fixed texts whatever the other arguments are.
  for (int reason = 0; reason < 10; ++reason) EXPECT_EQ(S3StatusText(reason, "", 0, 0), fixed[reason]);
  // Reason 10 shows the third argument and reason 11 the fourth; the second argument is ignored
  // here and only appears with reason 12.
  EXPECT_EQ(S3StatusText(10, "5", 105, 7), "Bytes read: 105");
  EXPECT_EQ(S3StatusText(11, "5", 105, 7), "Bytes written: 7");
  EXPECT_EQ(S3StatusText(12, "a moment", 0, 0), "Waiting: a moment");
  EXPECT_EQ(S3StatusText(13, "", 0, 0), "Error");
  EXPECT_EQ(S3StatusText(14, "", 0, 0), "Unknown status");
  // Both the first value past the table (14) and a negative one fall back to the same text.
  EXPECT_EQ(S3StatusText(-1, "", 0, 0), "Unknown status");
}

TEST_F(S3ThreadTest, PutFileUploadsWithTheVersionAndReportsBytesWritten) {
  const std::string data(20000, 'z');
  // Both spellings run against the same server, so the second upload overwrites the first; the
  // status and position vectors are cleared so each round checks only its own reports.
  for (const char* command : {"PUTFILE", "PUT"}) {
    SCOPED_TRACE(command);
    statuses_.clear();
    positions_.clear();
    auto worker = Worker(command, data);
    // Set before Run so the upload carries it; the object's version "6" proves it was sent.
    worker->Storage().SetVersion("6");
    Run(worker);
    EXPECT_TRUE(worker->Success());
    EXPECT_EQ(worker->ResultMessage(), "Upload succeeded.");
    const auto object = server_.Object(kObject);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->body, data);
    EXPECT_EQ(object->version, "6");
    // The counts run over the signing exchange too, so they reach at least the body.
    EXPECT_GE(worker->BytesWritten(), static_cast<int64_t>(data.size()));
    EXPECT_TRUE(Shown("Bytes written: " + std::to_string(worker->BytesWritten())));
    ASSERT_FALSE(positions_.empty());
    ExpectRising(positions_);
    // The final progress position must equal the total the worker counted as written.
    EXPECT_EQ(positions_.back(), worker->BytesWritten());
    EXPECT_FALSE(worker->Storage().OnStatus);  // released at the end
  }
}

TEST_F(S3ThreadTest, PutFileFailures) {
  // Every upload now fails with 500, and the error text carries that code.
  server_.FailUploads(500);
  auto refused = Worker("PUTFILE", "data");
  Run(refused);
  EXPECT_FALSE(refused->Success());
  EXPECT_EQ(refused->ResultMessage(), "Error");
  EXPECT_EQ(refused->Storage().Errors, std::vector<std::string>{"Upload Error, return code is:500"});
  EXPECT_FALSE(server_.Object(kObject));

  // Passing 0 turns upload failures off again before the signing test.
  server_.FailUploads(0);
  server_.RefuseSigning("Wrong password.");
  auto unsigned_ = Worker("PUTFILE", "data");
  Run(unsigned_);
  EXPECT_FALSE(unsigned_->Success());
  EXPECT_EQ(unsigned_->ResultMessage(), "Error");
  // The service's own message comes first, followed by the worker's generic one.
  EXPECT_EQ(unsigned_->Storage().Errors, (std::vector<std::string>{"Wrong password.", "Authentication failed."}));
  EXPECT_FALSE(server_.Object(kObject));
}

// A 1234-byte object with version "9": the header parse must yield the integer 9 and a length of
// 1234, for both spellings.
TEST_F(S3ThreadTest, HeaderExReadsVersionAndLength) {
  server_.PutObject(kObject, std::string(1234, 'b'), "9");
  for (const char* command : {"HEADEREX", "HEADER"}) {
    SCOPED_TRACE(command);
    auto worker = Worker(command);
    Run(worker);
    EXPECT_TRUE(worker->Success());
    EXPECT_EQ(worker->ResultMessage(), "Remote file information returned.");
    EXPECT_NE(worker->HeaderText().find("x-amz-meta-version"), std::string::npos);
    EXPECT_EQ(worker->Storage().RemoteVersion, 9);
    EXPECT_EQ(worker->Storage().ContentLength, 1234);
    EXPECT_TRUE(worker->Storage().Errors.empty());
  }
}

TEST_F(S3ThreadTest, HeaderExOutcomes) {
  // No object exists yet: a missing object still counts as success and is reported through
  // kFileMissing rather than as an error.
  auto missing = Worker("HEADEREX");
  Run(missing);
  EXPECT_TRUE(missing->Success());
  EXPECT_EQ(missing->HeaderText(), kFileMissing);

  // A 403 with an error body is a failure, and the header text stays empty.
  server_.FailStorage(403, "<Error>\n<Code>AccessDenied</Code>\n</Error>");
  auto refused = Worker("HEADEREX");
  Run(refused);
  EXPECT_FALSE(refused->Success());
  EXPECT_EQ(refused->ResultMessage(), "Error");
  EXPECT_TRUE(refused->HeaderText().empty());
  EXPECT_FALSE(refused->Storage().Errors.empty());
}

TEST_F(S3ThreadTest, GetFileDownloadsAndMovesTheProgress) {
  const std::string body(50000, 'q');
  server_.PutObject(kObject, body, "2");
  for (const char* command : {"GETFILE", "GET"}) {
    SCOPED_TRACE(command);
    positions_.clear();
    auto worker = Worker(command);
    Run(worker);
    EXPECT_TRUE(worker->Success());
    EXPECT_EQ(worker->ResultMessage(), "Download succeeded.");
    EXPECT_EQ(worker->Data(), body);
    EXPECT_EQ(worker->Storage().RemoteVersion, 2);
    // The maximum is the body length, 50000. Positions may pass it because reads can include more
    // than the body, hence the GE below.
    EXPECT_EQ(maximum_, static_cast<int64_t>(body.size()));
    ASSERT_FALSE(positions_.empty());
    ExpectRising(positions_);
    EXPECT_GE(positions_.back(), static_cast<int64_t>(body.size()));
    EXPECT_TRUE(Shown("Bytes read: "));
  }
}

TEST_F(S3ThreadTest, GetFileOfAMissingObjectFails) {
  auto worker = Worker("GETFILE");
  Run(worker);
  EXPECT_FALSE(worker->Success());
  EXPECT_EQ(worker->ResultMessage(), "Error");
  EXPECT_TRUE(worker->Data().empty());
  EXPECT_FALSE(worker->Storage().Errors.empty());
}

TEST_F(S3ThreadTest, UnknownCommandFailsWithoutRequests) {
  // "DELETE" is not a known command, so no status means no request was ever started.
  auto worker = Worker("DELETE");
  Run(worker);
  EXPECT_FALSE(worker->Success());
  EXPECT_EQ(worker->ResultMessage(), "Error");
  EXPECT_TRUE(statuses_.empty());
}

// Nothing drains a queue here, yet both the completion and the statuses are seen right after Wait.
// The in-place dispatcher therefore delivers them without the owner pumping.
TEST_F(S3ThreadTest, InPlaceDispatcherRunsReportsAndCompletion) {
  server_.PutObject(kObject, "abc", "1");
  TInPlaceDispatcher inPlace;
  auto worker = TS3Thread::Create("HEADEREX", true, server_.NewStorage(), {}, "alice.xbel", kStorageBucket, inPlace);
  int statuses = 0;
  bool done = false;
  worker->StatusPanel = [&](const std::string&) { ++statuses; };
  worker->OnComplete = [&](TS3Thread& w) { done = w.Success(); };
  worker->Start();
  worker->Wait();
  EXPECT_TRUE(done);
  EXPECT_GT(statuses, 0);
}

// "SYNC": the fixture holds an open document and its default file.
class S3SyncTest : public S3ThreadTest {
 protected:
  // Writes and opens a one-bookmark default file and keeps its bytes, so failure tests can demand
  // it is unchanged byte for byte.
  S3SyncTest() {
    WriteFile(defaultFile_, OneBookmarkXbel("Local", "http://local.example/"));
    open_.Open(defaultFile_);
    before_ = ReadFile(defaultFile_);
  }

  // The downloaded copy lands in the temp directory, and NewVersion is the version the upload is
  // tagged with. The merge step asserts it runs on the owner thread, counts its calls and merges
  // into the open session.
  std::shared_ptr<TS3Thread> SyncWorker(int32_t newVersion) {
    auto worker = Worker("SYNC");
    worker->DownloadedFile = dir_ / "temp.xbel";
    worker->NewVersion = newVersion;
    worker->MergeStep = [this](const std::filesystem::path& downloaded) {
      EXPECT_EQ(std::this_thread::get_id(), owner_);
      ++merges_;
      return MergeDownloadedFile(open_, downloaded);
    };
    return worker;
  }

  // An empty remoteBody skips the object check; it is used where no object existed.
  void ExpectNothingChanged(const TS3Thread& worker, const std::string& remoteBody) {
    EXPECT_FALSE(worker.Success());
    EXPECT_EQ(ReadFile(defaultFile_), before_);
    EXPECT_EQ(server_.Puts(), 0);
    const auto object = server_.Object(kObject);
    if (!remoteBody.empty()) {
      ASSERT_TRUE(object);
      EXPECT_EQ(object->body, remoteBody);
    }
  }

  TempDir dir_;
  // Declared after dir_, so dir_ is constructed first and the path can be built from it.
  std::filesystem::path defaultFile_ = dir_ / "default.xbel";
  TBookmarkSession open_;
  std::string before_;
  int merges_ = 0;
};

TEST_F(S3SyncTest, DownloadsMergesOnTheOwnerThreadAndUploadsTheNewVersion) {
  // Remote holds version "3", and the sync is asked to upload version "4". Data keeps the
  // compressed bytes as fetched, while the uploaded body must decompress to exactly the merged
  // local file.
  const std::string remote = CompressBytes(OneBookmarkXbel("Remote", "http://remote.example/"));
  server_.PutObject(kObject, remote, "3");
  auto worker = SyncWorker(4);
  Run(worker);
  EXPECT_TRUE(worker->Success()) << JoinErrorsForTest(worker->Storage().Errors);
  // The SYNC path reports its own wording, different from PUTFILE's message.
  EXPECT_EQ(worker->ResultMessage(), "Upload succeed.");
  EXPECT_EQ(merges_, 1);
  EXPECT_EQ(worker->Data(), remote);

  const std::string merged = ReadFile(defaultFile_);
  EXPECT_NE(merged.find("http://local.example/"), std::string::npos);
  EXPECT_NE(merged.find("http://remote.example/"), std::string::npos);
  EXPECT_NE(open_.Builder().Document().SaveText(XbelSaveMode::Ordinary).find("http://remote.example/"), std::string::npos);

  const auto object = server_.Object(kObject);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->version, "4");
  EXPECT_EQ(Inflate(object->body, dir_), merged);
  EXPECT_TRUE(Shown("Bytes read: "));
  EXPECT_TRUE(Shown("Bytes written: "));
}

TEST_F(S3SyncTest, FailedDownloadChangesNothing) {
  // No object: the download fails, the merge never runs and nothing is uploaded.
  auto worker = SyncWorker(4);
  Run(worker);
  EXPECT_EQ(worker->ResultMessage(), "Download failed.");
  EXPECT_EQ(merges_, 0);
  ExpectNothingChanged(*worker, {});
  EXPECT_FALSE(server_.Object(kObject));
}

TEST_F(S3SyncTest, CorruptDownloadChangesNothing) {
  // Not compressed data: extraction fails before the merge step, so merges_ stays 0 and the single
  // error is the extract message.
  server_.PutObject(kObject, "not a zlib stream", "3");
  auto worker = SyncWorker(4);
  Run(worker);
  EXPECT_EQ(worker->ResultMessage(), "Error");
  EXPECT_EQ(merges_, 0);
  EXPECT_EQ(worker->Storage().Errors, std::vector<std::string>{"Extract file error"});
  ExpectNothingChanged(*worker, "not a zlib stream");
}

TEST_F(S3SyncTest, DownloadThatIsNotXbelChangesNothing) {
  // The download decompresses but is not a bookmark file. The merge runs once, fails with one
  // error and nothing is written or uploaded.
  const std::string remote = CompressBytes("<html>not bookmarks</html>");
  server_.PutObject(kObject, remote, "3");
  auto worker = SyncWorker(4);
  Run(worker);
  EXPECT_EQ(worker->ResultMessage(), "Error");
  EXPECT_EQ(merges_, 1);
  EXPECT_EQ(worker->Storage().Errors.size(), 1u);
  ExpectNothingChanged(*worker, remote);
}

TEST_F(S3SyncTest, FailedUploadIsReported) {
  const std::string remote = CompressBytes(OneBookmarkXbel("Remote", "http://remote.example/"));
  server_.PutObject(kObject, remote, "3");
  // Uploads fail with 503 after a good merge; the remote must still hold version "3" and the old
  // body.
  server_.FailUploads(503);
  auto worker = SyncWorker(4);
  Run(worker);
  EXPECT_FALSE(worker->Success());
  EXPECT_EQ(worker->ResultMessage(), "Upload failed.");
  EXPECT_EQ(worker->Storage().Errors, std::vector<std::string>{"Upload Error, return code is:503"});
  const auto object = server_.Object(kObject);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->version, "3");
  EXPECT_EQ(object->body, remote);
}

// A worker started while another one is inside its run waits for it: the
// header request of the second arrives only after the first one's upload.
TEST_F(S3SyncTest, WorkersRunOneAtATime) {
  server_.PutObject(kObject, CompressBytes(OneBookmarkXbel("Remote", "http://remote.example/")), "3");
  auto first = SyncWorker(4);
  auto second = Worker("HEADEREX");
  bool secondDone = false;
  second->OnComplete = [&](TS3Thread&) { secondDone = true; };
  // Keeps the original step and wraps it, so the second worker starts while the first is inside
  // its run.
  const TS3Thread::TMergeStep merge = first->MergeStep;
  first->MergeStep = [&](const std::filesystem::path& downloaded) {
    second->Start();
    return merge(downloaded);
  };
  Run(first);
  dispatcher_.RunUntil([&] { return secondDone; });
  second->Wait();
  EXPECT_TRUE(first->Success());
  EXPECT_TRUE(second->Success());
  // Version 4 can only be read after the first worker's upload, proving the second's request
  // waited.
  EXPECT_EQ(second->Storage().RemoteVersion, 4);
  const std::vector<std::string> log = server_.Log();
  // Exactly four requests in order: download, upload, the first worker's own header check, then
  // the second's header request.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "GET /corvane_bmk/alice.xbel");
  EXPECT_EQ(log[1], "PUT /corvane_bmk/alice.xbel");
  EXPECT_EQ(log[2], "HEAD /corvane_bmk/alice.xbel");  // the first one's check of its upload
  EXPECT_EQ(log[3], "HEAD /corvane_bmk/alice.xbel");
}

// An owner that goes away while the merge step waits for its thread never runs
// it: the abort ends the wait, and neither the file nor the online copy changes.
TEST_F(S3SyncTest, AbortEndsTheWaitForTheOwnersMergeStep) {
  const std::string remote = CompressBytes(OneBookmarkXbel("Remote", "http://remote.example/"));
  server_.PutObject(kObject, remote, "3");
  auto worker = SyncWorker(4);
  // Started without Run, so nothing drains the dispatcher and the queued merge step is never
  // executed.
  worker->Start();
  // The step is queued once the download is through; this thread does not run it.
  for (int i = 0; i < 500 && server_.Log().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Abort must end the worker's wait for the owner, otherwise Wait below would block.
  worker->Abort();
  worker->Wait();
  EXPECT_FALSE(worker->Success());
  EXPECT_EQ(merges_, 0);
  ExpectNothingChanged(*worker, remote);
  // Version "3" shows no upload happened after the abort.
  EXPECT_EQ(server_.Object(kObject)->version, "3");
}

}  // namespace
}  // namespace tessellink
