/*
 * Tests the synchronisation controller end to end against the fake storage server, a temporary
 * directory with the default bookmark file and the local sync record, and scripted user answers.
 * The fixture points an account at the fake endpoint, opens the default file and counts session
 * resets. Controller saves a record with given versions before building the controller that reads
 * it, and Run calls one command, then runs until idle on the queue dispatcher. Parameterised rows
 * cover each version decision, conflicts cover each user choice, race rows let the fake server
 * replace the object around the upload, and further tests cover failures and the default-file
 * check.
 */
#include "sync/sync_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/environment_services.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "session/bookmark_session.h"
#include "store/xbel_document.h"
#include "support/test_support.h"
#include "sync/fake_s3_server.h"

namespace tessellink {
namespace {

using test::FakeS3Server;
using test::Intervention;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

constexpr char kObject[] = "corvane_bmk/alice.xbel";

using test::OneBookmarkXbel;

// Substring test used for file and status contents.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FakeQuestions : public IUserQuestions {
 public:
  bool AskYesNo(const std::string& question) override {
    asked.push_back(question);
    return answer;
  }
  void Inform(const std::string& notice) override { notices.push_back(notice); }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  int Choose(const TChoiceQuestion& question) override {
    ++conflicts;
    EXPECT_EQ(question.choices.size(), 3u);
    // Cancel becomes -1; any other choice is returned as its enum value, taken as the chosen
    // index.
    return choice == SyncChoice::Cancel ? -1 : static_cast<int>(choice);
  }
  // Reply to every yes/no question.
  bool answer = true;
  // Conflict answer; Cancel by default, so a test must set it to get a transfer.
  SyncChoice choice = SyncChoice::Cancel;
  // Counts conflict questions, so tests can assert zero, one or one per lost race.
  int conflicts = 0;
  std::vector<std::string> asked, notices, errors;
};

class SyncControllerTest : public ::testing::Test {
 protected:
  // The account uses a scrambled password, no SSL and the fake endpoint's URLs. The default file
  // gets one local bookmark and is opened, and the listener is attached so merges and downloads
  // that replace the document are counted.
  SyncControllerTest() {
    const TStorageEndpoint endpoint = server_.Endpoint();
    TXMLTesselsyncType account = settings_.Tesselsync();
    account.SetUsername("alice");
    account.SetPassword(Scramble("secret"));
    account.SetUsessl(false);
    account.SetBaseUrl(endpoint.baseUrl);
    account.SetStorageUrl(endpoint.storageHost);
    settings_.SetDefaultFile(defaultFile_.string());
    WriteFile(defaultFile_, OneBookmarkXbel("Local", "http://local.example/"));
    session_.Open(defaultFile_);
    session_.AddListener(&resets_);
  }

  // Writes the record, then makes the controller that reads it.
  TSyncController& Controller(int32_t download, int32_t local) {
    // The record is saved before the controller is built because the controller reads it.
    // controller_ is replaced on every call, so a loop can start again from fresh versions.
    TXMLFileInfoType record;
    record.File = dir_ / kFileInfoFileName;
    record.Download.version = download;
    record.Local.version = local;
    SaveFileInfo(record);
    controller_ = std::make_unique<TSyncController>(
        session_, questions_, [this](const std::string& text) { statuses_.push_back(text); }, dispatcher_);
    return *controller_;
  }

  // Takes a member pointer so any command can run and ignores its return value. RunUntilIdle
  // drives the queued transfers, and Drain delivers what is left.
  void Run(bool (TSyncController::*command)()) {
    ((*controller_).*command)();
    controller_->RunUntilIdle(dispatcher_);
    dispatcher_.Drain();
  }

  TXMLFileInfoType SavedRecord() { return LoadFileInfo(dir_ / kFileInfoFileName); }

  // Checks the saved record file and the controller's in-memory copy agree on both versions.
  void ExpectRecord(int32_t download, int32_t local) {
    const TXMLFileInfoType saved = SavedRecord();
    EXPECT_EQ(saved.Download.version, download);
    EXPECT_EQ(saved.Local.version, local);
    EXPECT_EQ(controller_->Record().Download.version, download);
    EXPECT_EQ(controller_->Record().Local.version, local);
  }

  // Exact match, unlike the prefix match in the worker tests.
  bool Shown(const std::string& text) const {
    for (const std::string& s : statuses_)
      if (s == text) return true;
    return false;
  }

  // Returns an empty string when no object exists; otherwise decompresses the object through a
  // file.
  std::string Remote() {
    const auto object = server_.Object(kObject);
    if (!object) return {};
    const auto file = dir_ / "inflated";
    ExtractToFile(&object->body, file);
    return ReadFile(file);
  }

  FakeS3Server server_;
  TempDir dir_;
  std::filesystem::path defaultFile_ = dir_ / "default.xbel";
  TXMLAppSettingType settings_;
  // Built from dir_ and settings_, which are declared above it and therefore constructed first.
  TBookmarkSession session_{dir_.path(), &settings_};
  // A merge or a download replaced the open document.
  struct Resets : ISessionListener {
    int count = 0;
    void AfterReset() override { ++count; }
  } resets_;
  // Alias for the reset counter read by the assertions.
  int& documentChanges_ = resets_.count;
  FakeQuestions questions_;
  TQueueDispatcher dispatcher_;
  std::vector<std::string> statuses_;
  std::unique_ptr<TSyncController> controller_;
};

// ---------------------------------------------------------------- decisions

enum class Action { Upload, Download, Nothing };

struct DecisionCase {
  const char* name;
  int32_t download, local;
  bool remoteExists;
  std::optional<std::string> remoteVersion;
  SyncDecision decision;
  Action action;
  // After a successful run, both the download and local versions must equal this value.
  int32_t recordAfter;  // both versions
};
// Lets gtest print a row by its name.
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class SyncDecisionRows : public SyncControllerTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(SyncDecisionRows, LeadToTheirTransferAndRecord) {
  const DecisionCase& c = GetParam();
  const std::string remote = OneBookmarkXbel("Remote", "http://remote.example/");
  // A nullopt version stores the object without a version header.
  if (c.remoteExists) server_.PutObject(kObject, CompressBytes(remote), c.remoteVersion);
  Controller(c.download, c.local);
  Run(&TSyncController::Synchronize);

  ASSERT_EQ(controller_->LastDecision(), c.decision);
  EXPECT_FALSE(controller_->Failed()) << controller_->LastStatus();
  EXPECT_EQ(statuses_.front(), "Begin to get remote file information...");
  EXPECT_TRUE(Shown(DecisionStatusText(c.decision)));
  EXPECT_EQ(questions_.conflicts, 0);
  // Every decision row ends with both versions equal, and no conflict question is asked.
  ExpectRecord(c.recordAfter, c.recordAfter);
  switch (c.action) {
    case Action::Upload: {
      EXPECT_EQ(controller_->LastStatus(), "Upload succeeded.");
      const auto object = server_.Object(kObject);
      ASSERT_TRUE(object);
      // An upload tags the object with the local version from the record.
      EXPECT_EQ(object->version, std::to_string(c.local));
      EXPECT_EQ(Remote(), ReadFile(defaultFile_));
      break;
    }
    case Action::Download:
      EXPECT_EQ(controller_->LastStatus(), "Download succeeded.");
      EXPECT_EQ(ReadFile(defaultFile_), remote);
      EXPECT_TRUE(Has(session_.Builder().Document().SaveText(XbelSaveMode::Ordinary), "http://remote.example/"));
      // A download replaces the open document exactly once.
      EXPECT_EQ(documentChanges_, 1);
      break;
    case Action::Nothing:
      EXPECT_EQ(server_.Puts(), 0);
      EXPECT_TRUE(Has(ReadFile(defaultFile_), "http://local.example/"));
      EXPECT_EQ(documentChanges_, 0);
      break;
  }
}

// Worked rows. Record 2/3 against remote "2" means only the local side changed: LocalNewer, upload
// as "3", record 3/3. Record 2/2 against remote "5" means only the remote changed: RemoteNewer,
// download, record 5/5. A missing object always uploads, even from 0/0. An object without a
// version header is never newer, so 2/2 stays Identical.
INSTANTIATE_TEST_SUITE_P(
    Rows, SyncDecisionRows,
    ::testing::Values(DecisionCase{"FreshRecordNoObject", 0, 0, false, std::nullopt, SyncDecision::RemoteMissing,
                                   Action::Upload, 0},
                      DecisionCase{"ChangedNoObject", 2, 3, false, std::nullopt, SyncDecision::RemoteMissing,
                                   Action::Upload, 3},
                      DecisionCase{"LocalNewer", 2, 3, true, "2", SyncDecision::LocalNewer, Action::Upload, 3},
                      DecisionCase{"RemoteNewer", 2, 2, true, "5", SyncDecision::RemoteNewer, Action::Download, 5},
                      DecisionCase{"Identical", 2, 2, true, "2", SyncDecision::Identical, Action::Nothing, 2},
                      DecisionCase{"NoVersionHeaderIsNeverNewer", 2, 2, true, std::nullopt, SyncDecision::Identical,
                                   Action::Nothing, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- conflicts

class SyncConflict : public SyncControllerTest {
 protected:
  // Remote "5" against record 2/3 means both sides changed since the last transfer, which is what
  // raises the conflict; the choice is set before running.
  void RunConflict(SyncChoice choice) {
    server_.PutObject(kObject, CompressBytes(remote_), "5");
    Controller(2, 3);
    questions_.choice = choice;
    Run(&TSyncController::Synchronize);
    EXPECT_EQ(controller_->LastDecision(), SyncDecision::Conflict);
    EXPECT_EQ(questions_.conflicts, 1);
    EXPECT_TRUE(Shown("Local file was updated but not uploaded"));
  }
  std::string remote_ = OneBookmarkXbel("Remote", "http://remote.example/");
};

TEST_F(SyncConflict, DownloadOverwritesTheLocalFileAndKeepsItAsABackup) {
  const std::string before = ReadFile(defaultFile_);
  RunConflict(SyncChoice::Download);
  // The pre-download file is kept as default.xbel.bak, and the record takes the remote version 5.
  EXPECT_EQ(ReadFile(defaultFile_), remote_);
  EXPECT_EQ(ReadFile(dir_ / "default.xbel.bak"), before);
  ExpectRecord(5, 5);
  EXPECT_EQ(server_.Puts(), 0);

  // One generation: the next download keeps the file it replaces.
  const std::string newer = OneBookmarkXbel("Newer", "http://newer.example/");
  server_.PutObject(kObject, CompressBytes(newer), "6");
  // Downloads directly; the backup now holds the previous download, not the original file.
  Run(&TSyncController::DownloadFile);
  EXPECT_EQ(ReadFile(defaultFile_), newer);
  EXPECT_EQ(ReadFile(dir_ / "default.xbel.bak"), remote_);
  ExpectRecord(6, 6);
}

TEST_F(SyncConflict, UploadOverwritesTheRemoteWithTheLocalVersion) {
  // The remote becomes the local version "3" and the record follows it to 3/3.
  RunConflict(SyncChoice::Upload);
  const auto object = server_.Object(kObject);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->version, "3");
  EXPECT_EQ(Remote(), ReadFile(defaultFile_));
  ExpectRecord(3, 3);
}

// Remote 5 is merged with the local file and uploaded as "6", one above the remote. Both sides
// then hold both bookmarks, the session resets once, and a further sync finds them Identical
// without uploading again.
TEST_F(SyncConflict, MergeUploadsTheNextVersionAndThenBothSidesAreIdentical) {
  RunConflict(SyncChoice::Merge);
  EXPECT_FALSE(controller_->Failed()) << controller_->LastStatus();
  EXPECT_TRUE(Shown("Begin to download..."));
  EXPECT_EQ(controller_->LastStatus(), "Synchronize succeed");
  const auto object = server_.Object(kObject);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->version, "6");
  for (const std::string& text : {ReadFile(defaultFile_), Remote()}) {
    EXPECT_TRUE(Has(text, "http://local.example/")) << text;
    EXPECT_TRUE(Has(text, "http://remote.example/")) << text;
  }
  EXPECT_TRUE(Has(session_.Builder().Document().SaveText(XbelSaveMode::Ordinary), "http://remote.example/"));
  EXPECT_EQ(documentChanges_, 1);
  ExpectRecord(6, 6);

  Run(&TSyncController::Synchronize);
  EXPECT_EQ(controller_->LastDecision(), SyncDecision::Identical);
  EXPECT_EQ(server_.Puts(), 1);
}

TEST_F(SyncConflict, CancelChangesNothing) {
  const std::string before = ReadFile(defaultFile_);
  // The record stays 2/3, so the same conflict is raised on the next synchronisation.
  RunConflict(SyncChoice::Cancel);
  EXPECT_TRUE(controller_->Cancelled());
  EXPECT_EQ(ReadFile(defaultFile_), before);
  EXPECT_EQ(server_.Puts(), 0);
  ExpectRecord(2, 3);
}

// ---------------------------------------------------------------- races

// Another computer uploads at the moment this one does. Whichever way the two
// meet, the upload that lost is found out, the conflict is merged, and the
// online copy and the local file end up holding the edits of both.
struct RaceCase {
  const char* name;
  bool storageHonoursConditions;
  Intervention when;
  // Also the number of conflict questions, with one merge per lost race.
  int others;  // how many of our uploads in a row meet another computer's
};
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class SyncRace : public SyncControllerTest, public ::testing::WithParamInterface<RaceCase> {};

// The base is version 2. Each intervention installs another computer's object numbered 3, 4 and so
// on, and Merge is always chosen. The final version is 2 + others + 1, e.g. two lost races end at
// "5".
TEST_P(SyncRace, LosesNoEditOfEitherComputer) {
  const RaceCase& c = GetParam();
  server_.PutObject(kObject, CompressBytes(OneBookmarkXbel("Base", "http://base.example/")), "2");
  // The fake then accepts uploads whatever their conditions, so the lost race can only be found
  // after the upload.
  if (!c.storageHonoursConditions) server_.IgnoreConditions();
  int others = 0;
  server_.Intervene(
      c.when,
      [&others] {
        ++others;
        const std::string n = std::to_string(others);
        return test::FakeObject{CompressBytes(OneBookmarkXbel("Other " + n, "http://other" + n + ".example/")),
                                std::to_string(2 + others)};
      },
      c.others);
  questions_.choice = SyncChoice::Merge;
  Controller(2, 3);  // changed since the last transfer, which saw version 2
  Run(&TSyncController::Synchronize);

  ASSERT_EQ(others, c.others);
  EXPECT_FALSE(controller_->Failed()) << controller_->LastStatus();
  EXPECT_TRUE(Shown("Remote file was changed by another upload."));
  EXPECT_EQ(questions_.conflicts, c.others);
  const auto object = server_.Object(kObject);
  ASSERT_TRUE(object);
  const int32_t final = 2 + c.others + 1;
  EXPECT_EQ(object->version, std::to_string(final));
  ExpectRecord(final, final);
  for (const std::string& text : {ReadFile(defaultFile_), Remote()}) {
    EXPECT_TRUE(Has(text, "http://local.example/")) << text;
    for (int n = 1; n <= c.others; ++n) EXPECT_TRUE(Has(text, "http://other" + std::to_string(n) + ".example/"));
  }
  // Settled: the next look finds both sides the same.
  Run(&TSyncController::Synchronize);
  EXPECT_EQ(controller_->LastDecision(), SyncDecision::Identical);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SyncRace,
    ::testing::Values(RaceCase{"RefusedByTheStorage", true, Intervention::BeforeUpload, 1},
                      RaceCase{"ReplacedRightAfter", true, Intervention::AfterUpload, 1},
                      RaceCase{"ReplacedRightAfterOnAStorageWithoutConditions", false, Intervention::AfterUpload, 1},
                      RaceCase{"TheMergeRacesToo", true, Intervention::BeforeUpload, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The intervention would fire up to 100 times, but the controller stops after 1 + kMaxRacedUploads
// lost uploads and reports failure. The record stays 2/3 and the local bookmark is kept.
TEST_F(SyncControllerTest, UploadsThatKeepLosingRacesGiveUpWithNothingLost) {
  server_.PutObject(kObject, CompressBytes(OneBookmarkXbel("Base", "http://base.example/")), "2");
  int others = 0;
  server_.Intervene(
      Intervention::BeforeUpload,
      [&others] {
        ++others;
        return test::FakeObject{CompressBytes(OneBookmarkXbel("Other " + std::to_string(others), "http://other.example/")),
                                std::to_string(2 + others)};
      },
      100);
  questions_.choice = SyncChoice::Merge;
  Controller(2, 3);
  Run(&TSyncController::Synchronize);
  EXPECT_TRUE(controller_->Failed());
  EXPECT_TRUE(Has(controller_->LastStatus(), "keeps changing")) << controller_->LastStatus();
  EXPECT_EQ(others, 1 + kMaxRacedUploads);
  ExpectRecord(2, 3);  // still changed: the next synchronisation tries again
  EXPECT_TRUE(Has(ReadFile(defaultFile_), "http://local.example/"));
}

// ---------------------------------------------------------------- failures

TEST_F(SyncControllerTest, FailedHeaderRequestIsANetworkError) {
  // A 500 on the header request yields NetworkError before any transfer, leaving the record as it
  // was.
  server_.FailStorage(500, "<Error><Code>InternalError</Code></Error>");
  Controller(2, 3);
  Run(&TSyncController::Synchronize);
  EXPECT_EQ(controller_->LastDecision(), SyncDecision::NetworkError);
  EXPECT_TRUE(controller_->Failed());
  EXPECT_TRUE(controller_->LastStatus().starts_with("Can not get remote file information.")) << controller_->LastStatus();
  bool networkError = false;
  for (const std::string& s : statuses_) networkError |= s.starts_with("Network error.");
  EXPECT_TRUE(networkError);
  ExpectRecord(2, 3);
}

// A refused signing stops before any storage request, so the server log stays empty.
TEST_F(SyncControllerTest, RefusedSigningReportsTheServiceMessage) {
  server_.RefuseSigning("Authentication failed.");
  Controller(2, 3);
  Run(&TSyncController::Synchronize);
  EXPECT_EQ(controller_->LastDecision(), SyncDecision::NetworkError);
  EXPECT_TRUE(Has(controller_->LastStatus(), "Authentication failed.")) << controller_->LastStatus();
  EXPECT_TRUE(server_.Log().empty());
  ExpectRecord(2, 3);
}

TEST_F(SyncControllerTest, FailedUploadLeavesTheRecord) {
  server_.PutObject(kObject, CompressBytes(OneBookmarkXbel("Remote", "http://remote.example/")), "2");
  // The decision is LocalNewer, but the 403 upload fails, so the record keeps 2/3.
  server_.FailUploads(403, "<Error><Code>AccessDenied</Code></Error>");
  Controller(2, 3);
  Run(&TSyncController::Synchronize);
  EXPECT_EQ(controller_->LastDecision(), SyncDecision::LocalNewer);
  EXPECT_TRUE(controller_->Failed());
  EXPECT_TRUE(controller_->LastStatus().starts_with("Upload failed.")) << controller_->LastStatus();
  ExpectRecord(2, 3);
}

// Only a bookmark file that loads may replace the local one.
TEST_F(SyncControllerTest, DownloadThatIsNotABookmarkFileLeavesFileAndRecord) {
  // Four remote bodies that must not replace the local file. Each should produce exactly one error
  // starting with the extract message and containing the case's text. No backup is made and the
  // session is not reset.
  const struct {
    const char* name;
    std::string object;
    const char* shown;
  } cases[] = {
      {"not zlib", "not a zlib stream", "Extract file error"},
      {"zlib of plain text", CompressBytes("just some text"), "not a bookmark file"},
      {"zlib of an HTML page", CompressBytes("<html><body>Welcome to our hotspot</body></html>"), "not a bookmark file"},
      {"zlib of a cut bookmark file", CompressBytes("<?xml version=\"1.0\"?><xbel><bookmark href="),
       "not a bookmark file"},
  };
  const std::string before = ReadFile(defaultFile_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.PutObject(kObject, c.object, "5");
    // Cleared and the record rewritten to 2/2 so every case starts from the same RemoteNewer
    // situation.
    questions_.errors.clear();
    Controller(2, 2);
    Run(&TSyncController::Synchronize);
    EXPECT_EQ(controller_->LastDecision(), SyncDecision::RemoteNewer);
    EXPECT_TRUE(controller_->Failed());
    ASSERT_EQ(questions_.errors.size(), 1u);
    EXPECT_TRUE(questions_.errors[0].starts_with("Extract file error")) << questions_.errors[0];
    EXPECT_TRUE(Has(questions_.errors[0], c.shown)) << questions_.errors[0];
    EXPECT_EQ(ReadFile(defaultFile_), before);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "default.xbel.bak"));
    EXPECT_EQ(documentChanges_, 0);
    ExpectRecord(2, 2);
  }
}

// A merge against a body that is not a bookmark file fails before anything is written, so the
// file, the object and the record stay as they were.
TEST_F(SyncControllerTest, MergeWithARemoteThatIsNotABookmarkFileLeavesEverything) {
  const std::string object = CompressBytes("just some text");
  server_.PutObject(kObject, object, "5");
  questions_.choice = SyncChoice::Merge;
  Controller(2, 3);
  const std::string before = ReadFile(defaultFile_);
  Run(&TSyncController::Synchronize);
  EXPECT_TRUE(controller_->Failed());
  EXPECT_TRUE(controller_->LastStatus().starts_with("Synchronize failed.")) << controller_->LastStatus();
  EXPECT_EQ(ReadFile(defaultFile_), before);
  EXPECT_EQ(server_.Object(kObject)->body, object);
  ExpectRecord(2, 3);
}

TEST_F(SyncControllerTest, FailedMergeUploadLeavesTheRecord) {
  server_.PutObject(kObject, CompressBytes(OneBookmarkXbel("Remote", "http://remote.example/")), "5");
  // The merge succeeds but its upload fails: the remote stays "5" and the record 2/3.
  server_.FailUploads(500);
  questions_.choice = SyncChoice::Merge;
  Controller(2, 3);
  Run(&TSyncController::Synchronize);
  EXPECT_TRUE(controller_->Failed());
  EXPECT_TRUE(controller_->LastStatus().starts_with("Synchronize failed.")) << controller_->LastStatus();
  EXPECT_EQ(server_.Object(kObject)->version, "5");
  ExpectRecord(2, 3);
}

// No object to download: the status holds only the storage errors, without the "Download" prefix.
TEST_F(SyncControllerTest, MissingObjectDownloadReportsTheErrorsAlone) {
  Controller(2, 2);
  Run(&TSyncController::DownloadFile);
  EXPECT_TRUE(controller_->Failed());
  EXPECT_FALSE(controller_->LastStatus().empty());
  EXPECT_FALSE(controller_->LastStatus().starts_with("Download"));
  ExpectRecord(2, 2);
}

// ---------------------------------------------------------------- the default file

TEST_F(SyncControllerTest, NoUserNameDoesNothing) {
  // Without a user name every command returns false at once, with no question, status or transfer,
  // and the controller is not busy.
  settings_.Tesselsync().SetUsername("");
  Controller(2, 3);
  EXPECT_FALSE(controller_->Synchronize());
  EXPECT_FALSE(controller_->UploadFile());
  EXPECT_FALSE(controller_->DownloadFile());
  EXPECT_FALSE(controller_->Busy());
  EXPECT_TRUE(questions_.asked.empty());
  EXPECT_TRUE(statuses_.empty());
}

// An open path that differs from the default only in letter case counts as the default, and no
// question is asked.
TEST_F(SyncControllerTest, OpenFileDifferingOnlyInLetterCaseIsTheDefault) {
  Controller(2, 3);
  fs::copy_file(defaultFile_, dir_ / "DEFAULT.XBEL");
  session_.Open(dir_ / "DEFAULT.XBEL");
  EXPECT_TRUE(controller_->EnsureDefaultFile());
  EXPECT_TRUE(questions_.asked.empty());
}

// When the user declines, a notice is shown and the default stays. When the user agrees, the open
// file becomes the default and is also written to the settings file in dir_.
TEST_F(SyncControllerTest, AnotherOpenFileAsksToBecomeTheDefault) {
  Controller(2, 3);
  const auto other = dir_ / "other.xbel";
  fs::copy_file(defaultFile_, other);
  session_.Open(other);

  questions_.answer = false;
  EXPECT_FALSE(controller_->EnsureDefaultFile());
  EXPECT_EQ(questions_.notices,
            std::vector<std::string>{"Please open default local file to upload or download. Check it in Option window."});
  EXPECT_EQ(settings_.DefaultFile(), defaultFile_.string());

  questions_.answer = true;
  EXPECT_TRUE(controller_->EnsureDefaultFile());
  EXPECT_EQ(questions_.asked.back(),
            "Current open file is not the default local file. Do you want to set it as default?");
  EXPECT_EQ(settings_.DefaultFile(), other.string());
  EXPECT_EQ(LoadAppSettingStrict(dir_ / kAppSettingFileName).DefaultFile(), other.string());
}

}  // namespace
}  // namespace tessellink
