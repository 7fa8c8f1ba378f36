/*
 * Tests TRunLog, which keeps lines in memory and writes them to app.log in its folder. A fixed
 * clock installed through SetClockForTesting and a locale-free stamp format make every line's
 * prefix exact. Log puts three spaces after the stamp and LogFmt one. SaveLog and the log's
 * destruction write the file, and the first write replaces an earlier run's file. A failed write
 * adds "save to log error!!!" to the lines instead of throwing.
 */
#include "app/run_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

std::string TwoDigits(int n) {
  char buffer[16];
  // Zero-pads to two digits, so 5 becomes "05".
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// Gives the "YYYY-MM-DD" and "HH:MM:SS" forms regardless of locale, so expected lines can be
// written out exactly.
TLogStampFormat FixedFormat() {
  TLogStampFormat format;
  format.shortDate = [](const DateTimeFields& f) {
    return std::to_string(f.year) + "-" + TwoDigits(f.month) + "-" + TwoDigits(f.day);
  };
  format.longTime = [](const DateTimeFields& f) {
    return TwoDigits(f.hour) + ":" + TwoDigits(f.minute) + ":" + TwoDigits(f.second);
  };
  return format;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  // Each line, the last one included, ends in "\r\n", as in the file.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class RunLogTest : public ::testing::Test {
 protected:
  // Installs the clock in the constructor and clears it in the destructor, so the fixed clock
  // never outlives the fixture.
  RunLogTest() : clock_(EncodeDateTime({2024, 3, 5, 14, 7, 9, 0}), 0.0, 1000) { SetClockForTesting(&clock_); }
  ~RunLogTest() override { SetClockForTesting(nullptr); }

  TFixedClock clock_;
  TempDir dir_;
};

TEST_F(RunLogTest, LogHasThreeBlanksAndLogFmtOneAfterTheTime) {
  TRunLog log(dir_.path(), FixedFormat());
  log.Log("app started");
  log.LogFmt("decode url is %s", "tslink:url=a&title=b");
  log.LogFmt("%d of %s", 3, "five");
  const std::vector<std::string> expected = {"2024-03-05 14:07:09   app started",
                                             "2024-03-05 14:07:09 decode url is tslink:url=a&title=b",
                                             "2024-03-05 14:07:09 3 of five"};
  EXPECT_EQ(log.Lines(), expected);
  log.SaveLog();
  EXPECT_EQ(ReadFile(dir_ / "app.log"), Joined(expected));
}

// The file is written at SaveLog (a command's end) and when the log goes (the
// program's end); its first write replaces the file of the run before.
TEST_F(RunLogTest, FileHoldsOnlyThisRunAfterEachSaveAndAtTheEnd) {
  // Text from an earlier run must be gone after the first save.
  test::WriteFile(dir_ / "app.log", "line of an earlier run\r\n");
  {
    TRunLog log(dir_.path(), FixedFormat());
    log.Log("first");
    log.SaveLog();
    EXPECT_EQ(ReadFile(dir_ / "app.log"), "2024-03-05 14:07:09   first\r\n");
    // Only lines logged after this keep the new stamp; earlier lines keep theirs.
    clock_.Set(EncodeDateTime({2024, 3, 5, 14, 8, 0, 0}), 0.0);
    log.Log("second");
    log.SaveLog();
    EXPECT_EQ(ReadFile(dir_ / "app.log"), "2024-03-05 14:07:09   first\r\n2024-03-05 14:08:00   second\r\n");
    // This line is never saved explicitly. Destroying the log at the brace writes it.
    log.LogFmt("%s", "third");
  }
  EXPECT_EQ(ReadFile(dir_ / "app.log"),
            "2024-03-05 14:07:09   first\r\n2024-03-05 14:08:00   second\r\n2024-03-05 14:08:00 third\r\n");
}

// Far more lines than one batch: every one reaches the file once, in order,
// whether written along the way or at the end.
TEST_F(RunLogTest, ManyLinesAllReachTheFileInOrder) {
  std::vector<std::string> lines;
  {
    TRunLog log(dir_.path(), FixedFormat());
    for (int i = 0; i < 20000; ++i) log.Log("import geth error:'x' is not a valid integer value <A HREF=\"" +
                                            std::to_string(i) + "\">");
    // The file already exists before the log is destroyed, so lines are written in batches along
    // the way.
    EXPECT_TRUE(fs::exists(dir_ / "app.log"));  // batches went out before the end
    lines = log.Lines();
  }
  ASSERT_EQ(lines.size(), 20000u);
  EXPECT_EQ(ReadFile(dir_ / "app.log"), Joined(lines));
}

TEST_F(RunLogTest, FailedWriteAddsErrorLineAndKeepsEveryLineForTheNext) {
  // A full disk: the file opens, its write fails.
  fs::create_symlink("/dev/full", dir_ / "app.log");
  TRunLog log(dir_.path(), FixedFormat());
  log.Log("before");
  EXPECT_NO_THROW(log.SaveLog());
  // With the link gone, the next save creates a normal file. That file holds the error line too,
  // because it stays among the lines.
  fs::remove(dir_ / "app.log");
  log.Log("after");
  log.SaveLog();
  const std::vector<std::string> expected = {"2024-03-05 14:07:09   before", "save to log error!!!",
                                             "2024-03-05 14:07:09   after"};
  EXPECT_EQ(log.Lines(), expected);
  EXPECT_EQ(ReadFile(dir_ / "app.log"), Joined(expected));
}

TEST_F(RunLogTest, MissingFolderOnlyCostsErrorLines) {
  // A missing folder costs an error line per save and never an exception.
  TRunLog log(dir_ / "gone", FixedFormat());
  EXPECT_NO_THROW(log.Log("x"));
  EXPECT_NO_THROW(log.SaveLog());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"2024-03-05 14:07:09   x", "save to log error!!!"}));
}

TEST_F(RunLogTest, TimingLinesCountFromStartTiming) {
  TRunLog log(dir_.path(), FixedFormat());
  // StartTiming logs "Start Monitor". Both LogTimeUsed calls report 1234 after the clock advanced
  // 1234, so reporting does not restart the timer.
  log.StartTiming();
  clock_.Advance(1234);
  log.LogTimeUsed("import");
  log.LogTimeUsed("100%s %d done");  // the message is never read as a format
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"2024-03-05 14:07:09   Start Monitor",
                                                   "2024-03-05 14:07:09 import: time used 1234",
                                                   "2024-03-05 14:07:09 100%s %d done: time used 1234"}));
}

TEST_F(RunLogTest, TwoThreadsLoggingAtOnceLoseNothing) {
  TRunLog log(dir_.path(), FixedFormat());
  constexpr int kPerThread = 150;
  // Even counts use Log and odd counts use LogFmt, so each line's spacing shows which call wrote
  // it.
  auto worker = [&log](const char* name) {
    for (int i = 0; i < kPerThread; ++i) {
      if (i % 2 == 0)
        log.Log(std::string(name) + " " + std::to_string(i));
      else
        log.LogFmt("%s %d", name, i);
    }
  };
  std::thread a(worker, "main");
  std::thread b(worker, "share");
  a.join();
  b.join();

  const std::vector<std::string> lines = log.Lines();
  // 150 lines from each of the two threads make 300, so none are lost.
  ASSERT_EQ(lines.size(), 2u * kPerThread);
  log.SaveLog();
  EXPECT_EQ(ReadFile(dir_ / "app.log"), Joined(lines));
  for (const std::string name : {"main", "share"}) {
    int next = 0;  // each thread's lines keep their order
    for (const std::string& line : lines) {
      const std::string rest = line.substr(std::string("2024-03-05 14:07:09").size());
      // Removes the stamp and then the spaces after it, leaving the message.
      const std::string trimmed = rest.substr(rest.find_first_not_of(' '));
      if (trimmed.rfind(name + " ", 0) == 0) {
        EXPECT_EQ(trimmed, name + " " + std::to_string(next));
        // The spacing removed must be three spaces for even counts (Log) and one for odd counts
        // (LogFmt).
        EXPECT_EQ(rest.size() - trimmed.size(), next % 2 == 0 ? 3u : 1u);
        ++next;
      }
    }
    EXPECT_EQ(next, kPerThread) << name;
  }
}

TEST(LocaleStampFormat, UsesTheLocaleFormsAndFallsBackToC) {
  const DateTimeFields f{2009, 7, 4, 9, 5, 3, 0};
  // An unknown locale name falls back to C, which gives the same month/day/two-digit-year date and
  // the zero-padded time.
  for (const std::string name : {"C", "no_SUCH.locale"}) {
    const TLogStampFormat format = LocaleStampFormat(name);
    EXPECT_EQ(format.shortDate(f), "07/04/09") << name;
    EXPECT_EQ(format.longTime(f), "09:05:03") << name;
  }
}

TEST(LocaleStampFormat, UserFormatProducesText) {
  // The user's locale differs between machines, so only non-empty output is checked.
  const TLogStampFormat format = UserStampFormat();
  const DateTimeFields f{2009, 7, 4, 9, 5, 3, 0};
  EXPECT_FALSE(format.shortDate(f).empty());
  EXPECT_FALSE(format.longTime(f).empty());
}

}  // namespace
}  // namespace tessellink
