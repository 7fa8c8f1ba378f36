// Import reads and exports on a thread of their own: progress seen from the
// owner's thread, a cancel that gets through the importers' own guards, and
// errors handed back as text.

#include "interchange/interchange_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/errors.h"
#include "interchange/import_flows.h"
#include "interchange/merge.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

std::string ManyAnchors(int count) {
  std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
  for (int i = 0; i < count; ++i)
    html += "<DT><A HREF=\"http://many.example/" + std::to_string(i) + "\">M" + std::to_string(i) + "</A>\n";
  return html + "</DL><p>\n";
}

void WaitFor(const TInterchangeJob& job) {
  while (!job.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(InterchangeJob, OutcomesOfARun) {
  struct Case {
    const char* name;
    TInterchangeJob::TWork work;
    bool cancelled;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"whole", [](IProgress& p) { p.SetTotal(3); p.Advance(3); }, false, ""},
      {"app error", [](IProgress&) { throw FileReadError("Cannot read \"x\""); }, false, "Cannot read \"x\""},
      {"not a std::exception", [](IProgress&) { throw 7; }, false, "unknown error"},
  };
  for (const Case& c : cases) {
    TInterchangeJob job;
    ASSERT_TRUE(job.Start(c.work));
    job.Wait();
    EXPECT_TRUE(job.Finished()) << c.name;
    EXPECT_EQ(job.Cancelled(), c.cancelled) << c.name;
    EXPECT_EQ(job.Error(), c.error) << c.name;
  }
}

// An importer that catches std::exception around each entry must not swallow
// the cancel: the run ends at the next step after it.
TEST(InterchangeJob, CancelPassesThroughGuardsAroundEntries) {
  TInterchangeJob job;
  std::atomic<int> steps{0};
  std::atomic<bool> running{false};
  job.Start([&](IProgress& progress) {
    progress.SetTotal(1000000);
    for (int i = 0; i < 1000000; ++i) {
      try {
        running = true;
        ++steps;
        progress.Advance();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      } catch (const std::exception&) {
        // one entry lost, the next goes on
      }
    }
  });
  while (!running) std::this_thread::yield();
  EXPECT_TRUE(job.Running());
  job.Cancel();
  WaitFor(job);
  EXPECT_TRUE(job.Cancelled());
  EXPECT_TRUE(job.Error().empty());
  EXPECT_LT(steps.load(), 1000000);
  EXPECT_FALSE(job.Running());
}

// The wizard's way: the source read on the job into a fresh builder, watched
// from here, then merged into the target on this thread.
TEST(InterchangeJob, ReadsAnImportThenMergesHere) {
  test::TempDir dir;
  test::WriteFile(dir / "b.html", ManyAnchors(2000));
  TXbelBuilder builder;
  TInterchangeJob job;
  job.Start([&](IProgress& progress) {
    ReadImport(builder, ImportSource::Firefox, dir / "b.html", {dir.path(), dir.path(), &progress, nullptr});
  });
  job.Wait();
  ASSERT_TRUE(job.Error().empty()) << job.Error();
  EXPECT_EQ(job.Total(), 2000);
  EXPECT_EQ(job.Done(), 2000);
  TXbelBuilder target;
  const TImportCounts counts = MergeImported(target.Root(), builder);
  EXPECT_EQ(counts.bookmarks, 2000);
  EXPECT_EQ(TXbelBuilder::CountItems(target.Root()), 2000);
}

// A cancelled read leaves the target alone; the job then runs again.
TEST(InterchangeJob, CancelledReadThenAnotherRun) {
  test::TempDir dir;
  test::WriteFile(dir / "big.html", ManyAnchors(100000));
  TXbelBuilder builder;
  TInterchangeJob job;
  job.Start([&](IProgress& progress) {
    ReadImport(builder, ImportSource::BookmarkHtml, dir / "big.html", {dir.path(), dir.path(), &progress, nullptr});
  });
  while (job.Done() == 0 && !job.Finished()) std::this_thread::yield();
  job.Cancel();
  job.Wait();
  EXPECT_TRUE(job.Cancelled());
  EXPECT_LT(job.Done(), 100000);
  ASSERT_TRUE(job.Start([](IProgress& p) { p.SetTotal(1); p.Advance(); }));
  job.Wait();
  EXPECT_FALSE(job.Cancelled());
  EXPECT_EQ(job.Done(), 1);
}

// The places database that is not there keeps the wizard's own text.
TEST(InterchangeJob, MissingPlacesDatabaseKeepsTheWizardText) {
  test::TempDir dir;
  TXbelBuilder builder;
  TInterchangeJob job;
  job.Start([&](IProgress& progress) {
    ReadImport(builder, ImportSource::Firefox, dir / "places.sqlite", {dir.path(), dir.path(), &progress, nullptr});
  });
  job.Wait();
  EXPECT_EQ(job.Error(), "Selected bookmark file does not exist.");
}

}  // namespace
}  // namespace tessellink
