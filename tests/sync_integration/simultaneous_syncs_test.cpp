// Two computers that synchronise at the same moment, each a tessellink-cli
// process of its own, against the real account service and s3rver. Whatever
// order their requests take, no edit of either may be lost.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_support.h"
#include "sync_integration/sync_servers.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr const char* kRacedText = "Remote file was changed by another upload.";

class SimultaneousSyncs : public testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = test::MissingS3rverTools();
    ASSERT_TRUE(missing.empty()) << missing;
    servers_ = std::make_unique<test::SyncServers>(work_.path());
    for (const fs::path& folder : {first_, second_})
      test::WriteSyncSettings(folder, servers_->BaseUrl(), servers_->StorageHost());
    ASSERT_EQ(test::RunCliIn(first_, {"account", "register", "alice", "alice@example.com"}).code, 0);
    ASSERT_EQ(test::RunCliIn(second_, {"account", "login", "alice"}).code, 0);
  }

  std::unique_ptr<test::ChildProcess> StartSync(const fs::path& folder, const std::string& log) {
    return std::make_unique<test::ChildProcess>(
        std::vector<std::string>{std::string(TESSELLINK_BIN_DIR) + "/tessellink-cli", "--data-folder", folder.string(),
                                 "sync", "--on-conflict", "merge"},
        work_ / log);
  }

  // Synchronises each computer in turn until both find the online copy identical.
  void Settle() {
    for (int pass = 0; pass < 4; ++pass) {
      bool identical = true;
      for (const fs::path& folder : {first_, second_}) {
        const test::CliResult r = test::RunCliIn(folder, {"sync", "--on-conflict", "merge"});
        ASSERT_EQ(r.code, 0) << folder << "\n" << r.out << r.err;
        identical = identical && Has(r.out, "decision: Identical\n");
      }
      if (identical) return;
    }
    FAIL() << "the two computers did not settle";
  }

  std::string Bookmarks(const fs::path& folder) { return test::ReadFile(folder / "default.xbel"); }

  test::TempDir work_;
  fs::path first_ = work_ / "first";
  fs::path second_ = work_ / "second";
  std::unique_ptr<test::SyncServers> servers_;
};

TEST_F(SimultaneousSyncs, EveryEditOfBothComputersEndsUpOnBoth) {
  test::WriteFile(first_ / "default.xbel", test::OneBookmarkXbel("start", "http://start.example/"));
  Settle();
  std::vector<std::string> edits = {"start"};
  constexpr int kRounds = 8;
  int raced = 0;  // uploads that met the other computer's, found out and merged
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& [folder, name] : {std::pair{first_, "first"}, std::pair{second_, "second"}}) {
      const std::string edit = std::string(name) + std::to_string(round);
      const test::CliResult r = test::EditByImport(folder, work_.path(), edit);
      ASSERT_EQ(r.code, 0) << r.err;
      edits.push_back(edit);
    }
    {
      const auto a = StartSync(first_, "first.log");
      const auto b = StartSync(second_, "second.log");
      for (const auto* process : {a.get(), b.get()}) {
        const std::optional<int> status = const_cast<test::ChildProcess*>(process)->Wait(std::chrono::seconds(60));
        ASSERT_TRUE(status.has_value()) << "round " << round << ": a sync did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "round " << round << ": " << test::ReadFile(work_ / (process == a.get() ? "first.log" : "second.log"));
        const std::string out = process->Output();
        for (size_t at = out.find(kRacedText); at != std::string::npos; at = out.find(kRacedText, at + 1)) ++raced;
      }
    }
    Settle();
    for (const std::string& edit : edits) {
      const std::string href = "http://" + edit + ".example/";
      EXPECT_TRUE(Has(Bookmarks(first_), href)) << "round " << round << ": the first computer lost " << edit;
      EXPECT_TRUE(Has(Bookmarks(second_), href)) << "round " << round << ": the second computer lost " << edit;
    }
    if (HasFailure()) return;
  }
  RecordProperty("RacedUploads", raced);
  std::printf("%d uploads in %d rounds of simultaneous syncs met the other computer's\n", raced, kRounds);
}

}  // namespace
}  // namespace tessellink
