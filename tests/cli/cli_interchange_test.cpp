// The import and export commands, run in-process on real fixture files.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "store/xbel_builder.h"
#include "sync/sync_record.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::FixturePath;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// rc stays -1 until RunCli returns.
struct Result {
  int rc = -1;
  std::string out, err;
};

// data_ is the CLI's data folder and work_ holds import targets and export outputs. Keeping them
// apart means a target is never mistaken for the default file.
class CliInterchange : public testing::Test {
 protected:
  // Each test's data folder starts with these two supplied files, copied from the distributed
  // data.
  void SetUp() override {
    for (const char* name : {"firefoxheader.txt", "export.ini"})
      fs::copy_file(test::SuppliedDataPath(name), data_ / name);
  }
  // terminal is passed to the CLI as StderrIsTerminal. The progress test shows this decides
  // whether a progress line is written to standard error.
  Result Run(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), {"--data-folder", data_.path().string()});
    std::ostringstream out, err;
    CliContext context;
    context.StderrIsTerminal = terminal;
    Result r;
    r.rc = RunCli(args, out, err, context);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // This counts the records BuildRecords produces from the saved file, so it measures what was
  // actually written, not what the command reported.
  static int Bookmarks(const fs::path& file) {
    TXbelBuilder builder;
    builder.LoadDocument(file);
    TBmkRecList records;
    builder.BuildRecords(records);
    return static_cast<int>(records.size());
  }

  TempDir data_, work_;
  fs::path target_ = work_ / "target.xbel";
};

TEST_F(CliInterchange, ImportCreatesTheTargetThenMergesWithoutDuplicates) {
  const std::string html = FixturePath("html/firefox_export.html").string();
  // The target does not exist yet, so this import creates it with nine bookmarks in five folders.
  Result r = Run({"import", "html", html, target_.string()});
  ASSERT_EQ(r.rc, kCliOk) << r.err;
  EXPECT_EQ(r.out, "Added 5 folders and 9 bookmarks to " + target_.string() + "\n");
  EXPECT_EQ(Bookmarks(target_), 9);

  // Importing the same file again adds nothing, and the JSON form reports zero for every count.
  r = Run({"--json", "import", "html", html, target_.string()});
  EXPECT_EQ(r.out, "{\"folders\":0,\"bookmarks\":0,\"skipped\":0}\n");
  r = Run({"import", "html", FixturePath("html/buku_export.html").string(), target_.string()});
  EXPECT_EQ(r.rc, kCliOk);
  // The buku export contributes four more addresses that the target does not hold yet, which takes
  // the count from 9 to 13.
  EXPECT_EQ(Bookmarks(target_), 13);
}

TEST_F(CliInterchange, EveryImportFormatReadsItsRealFile) {
  // The ie format reads a folder tree of .url shortcut files. One shortcut under Links is enough
  // to give a non-empty result.
  fs::create_directories(work_ / "favorites" / "Links");
  WriteFile(work_ / "favorites" / "Links" / "Example.url", "[InternetShortcut]\r\nURL=http://example.com/\r\n");
  const struct {
    const char* format;
    fs::path source;
  } cases[] = {
      {"ie", work_ / "favorites"},
      {"html", FixturePath("html/buku_export.html")},
      {"places", FixturePath("places/firefox_esr_places.sqlite")},
      {"opera", FixturePath("opera/opera9_hotlist.adr")},
      {"powermarks", FixturePath("powermarks/sample.pmk.html")},
      {"xbel", FixturePath("xbel/sample.xbel")},
      {"chromium", FixturePath("chromium/Bookmarks")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Each format imports into its own new target, so one format's result cannot mask another's.
    const fs::path target = work_ / (std::string(c.format) + ".xbel");
    const Result r = Run({"import", c.format, c.source.string(), target.string()});
    EXPECT_EQ(r.rc, kCliOk) << r.err;
    EXPECT_GT(Bookmarks(target), 0);
  }
}

TEST_F(CliInterchange, FailuresLeaveTheTargetAlone) {
  WriteFile(target_, ReadFile(FixturePath("xbel/sample.xbel")));
  const std::string before = ReadFile(target_);
  // A missing source fails, the message names it, and the existing target keeps its bytes.
  Result r = Run({"import", "html", (work_ / "missing.html").string(), target_.string()});
  EXPECT_EQ(r.rc, kCliFailed);
  EXPECT_NE(r.err.find("missing.html"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(target_), before);

  r = Run({"import", "netscape", "a", "b"});
  EXPECT_EQ(r.rc, kCliUsage);
  EXPECT_NE(r.err.find("unknown import format 'netscape'"), std::string::npos);
  // places is an import-only format here, so naming it for export is a usage error, as is --fields
  // with stats.
  EXPECT_EQ(Run({"export", "places", target_.string(), "x"}).rc, kCliUsage);
  EXPECT_EQ(Run({"--fields", "title", "stats"}).rc, kCliUsage);

  // An unknown template style fails before any output file is created.
  r = Run({"export-template", "fancy", target_.string(), (work_ / "o.txt").string()});
  EXPECT_EQ(r.rc, kCliFailed);
  EXPECT_NE(r.err.find("no style 'fancy'"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "o.txt"));
}

// A source of another kind than the format named is refused: exit status 1, a
// message naming the source, and no target created or changed.
TEST_F(CliInterchange, ForeignSourcesAreRefusedAndLeaveNoTarget) {
  const fs::path chromium = FixturePath("chromium/Bookmarks");
  const fs::path html = FixturePath("html/firefox_export.html");
  const fs::path xbel = FixturePath("xbel/sample.xbel");
  // This folder has a subfolder and a file but no shortcut, so it is not a favorites tree for ie.
  const fs::path noShortcuts = work_ / "no-shortcuts";
  fs::create_directories(noShortcuts / "Sub");
  WriteFile(noShortcuts / "Sub" / "notes.txt", "not a favorite");
  const struct {
    const char* format;
    fs::path source;
  } cases[] = {
      {"xbel", chromium},     {"xbel", html},           {"opera", chromium},  {"opera", html},
      {"powermarks", chromium}, {"powermarks", html},   {"places", chromium}, {"places", xbel},
      {"ie", chromium},       {"ie", noShortcuts},      {"chromium", html},   {"chromium", xbel},
      {"html", chromium},     {"html", xbel},
  };
  const std::string before = ReadFile(xbel);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.source.string());
    // A fresh target path is removed and the existing target is rewritten on every pass, so each
    // case starts clean.
    const fs::path fresh = work_ / "fresh.xbel";
    fs::remove(fresh);
    WriteFile(target_, before);
    Result r = Run({"import", c.format, c.source.string(), fresh.string()});
    EXPECT_EQ(r.rc, kCliFailed) << r.out;
    // The message must name the source's file name, which in the ie case is the folder name.
    EXPECT_NE(r.err.find(c.source.filename().string()), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(fresh));
    // The same wrong source is then imported into an existing target, which must keep its exact
    // contents.
    r = Run({"import", c.format, c.source.string(), target_.string()});
    EXPECT_EQ(r.rc, kCliFailed) << r.out;
    EXPECT_EQ(ReadFile(target_), before);
  }
}

TEST_F(CliInterchange, SkippedEntriesAreWarnedAbout) {
  const Result r = Run({"import", "powermarks", FixturePath("powermarks/sample.pmk.html").string(), target_.string()});
  EXPECT_EQ(r.rc, kCliOk);
  // The import succeeds even though one entry is skipped, and the skip is reported as a warning on
  // standard error.
  EXPECT_NE(r.err.find("warning: import powermarks: geth error:"), std::string::npos) << r.err;
}

TEST_F(CliInterchange, ExportsRoundTrip) {
  const std::string sample = FixturePath("xbel/sample.xbel").string();
  // The count read from the sample is what each export must report and what importing it back must
  // yield.
  const int expected = Bookmarks(sample);
  const struct {
    const char* format;
    const char* destination;
  } cases[] = {{"html", "b.html"}, {"opera", "o.adr"}, {"ie", "fav"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const fs::path destination = work_ / c.destination;
    Result r = Run({"export", c.format, sample, destination.string()});
    ASSERT_EQ(r.rc, kCliOk) << r.err;
    EXPECT_EQ(r.out, "Exported " + std::to_string(expected) + " bookmarks to " + destination.string() + "\n");
    const fs::path back = work_ / (std::string(c.format) + "-back.xbel");
    // Importing back into a new target tests the export's content, not just its reported count.
    r = Run({"import", c.format, destination.string(), back.string()});
    EXPECT_EQ(Bookmarks(back), expected) << r.err;
  }
}

TEST_F(CliInterchange, TemplatedExportTakesTheChosenFields) {
  const fs::path output = work_ / "list.txt";
  // Only the title and visited fields are written, so the sample's addresses must not appear.
  const Result r = Run({"export-template", "CSV", FixturePath("xbel/sample.xbel").string(), output.string(),
                        "--fields", "title,visited"});
  ASSERT_EQ(r.rc, kCliOk) << r.err;
  const std::string text = ReadFile(output);
  EXPECT_NE(text.find("\"Wikipedia\""), std::string::npos) << text;
  EXPECT_EQ(text.find("https://www.wikipedia.org/"), std::string::npos) << text;
  // The CSV style ends its last line with a carriage return and line feed.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(CliInterchange, ProgressLineOnlyOnATerminal) {
  const std::string html = FixturePath("html/firefox_export.html").string();
  // On a terminal, the progress line is rewritten in place with carriage returns and finishes at
  // 100% with a newline.
  Result r = Run({"import", "html", html, target_.string()}, true);
  EXPECT_NE(r.err.find("\rImporting: "), std::string::npos);
  EXPECT_NE(r.err.find("(100%)\n"), std::string::npos) << r.err;
  // When standard error is not a terminal, a successful import writes nothing there at all.
  r = Run({"import", "html", html, (work_ / "quiet.xbel").string()}, false);
  EXPECT_EQ(r.err, "");
}

// The default file keeps the synchronisation record in step however a
// command names it; another file of the same name does not.
TEST_F(CliInterchange, ImportIntoTheDefaultFileThroughALinkMarksItChanged) {
  const fs::path defaultFile = data_ / "default.xbel";
  WriteFile(defaultFile, "<xbel/>");
  // There are two routes to the same default file: a link to the file itself, and a path through a
  // linked data folder.
  fs::create_symlink(defaultFile, work_ / "linked.xbel");
  fs::create_directory_symlink(data_.path(), work_ / "data");
  const std::string source = FixturePath("html/firefox_export.html").string();
  const fs::path record = data_ / kFileInfoFileName;
  const struct {
    fs::path target;
    bool isDefault;
  } cases[] = {{work_ / "linked.xbel", true}, {work_ / "data" / "default.xbel", true}, {work_ / "default.xbel", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The record is deleted before each case, so its presence afterwards shows whether this import
    // was counted as a change to the default file.
    fs::remove(record);
    ASSERT_EQ(Run({"import", "html", source, c.target.string()}).rc, kCliOk);
    EXPECT_EQ(fs::exists(record), c.isDefault);
    if (c.isDefault) {
      // The record was recreated from nothing, so its local version starts at 1.
      EXPECT_EQ(LoadFileInfo(record).Local.version, 1);
    }
  }
  // Saving wrote through the link, so the link itself is still in place.
  EXPECT_TRUE(fs::is_symlink(work_ / "linked.xbel"));  // saved through the link, not over it
}

}  // namespace
}  // namespace tessellink
