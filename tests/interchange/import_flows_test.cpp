// The import and export runs as the wizards and the command-line tool drive them.

#include "interchange/import_flows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::CopyFixture;
using test::TempDir;
using test::WriteFile;

// The counts start at zero; the tests compare total_ with done_ and with fixed numbers.
class CountingProgress : public IProgress {
 public:
  void SetTotal(int64_t total) override { total_ = total; }
  void Advance(int64_t steps) override { done_ += steps; }
  int64_t total_ = 0, done_ = 0;
};

// A second builder serves only as a walker over another tree; its OnBookmark collects titles in
// walk order, and the context pointer goes unused.
std::vector<std::string> Titles(TXMLContainerType root) {
  std::vector<std::string> titles;
  TXbelBuilder walker;
  void* context = nullptr;
  walker.OnBookmark = [&](TXMLBookmarkType b, void*&) { titles.emplace_back(b.Title()); };
  walker.Walk(root, context);
  return titles;
}

class ImportFlows : public testing::Test {
 protected:
  // Each run gets the fixture's data folder, its fake home and the shared progress counter.
  TInterchangeContext Context() {
    TInterchangeContext c;
    c.dataFolder = data_.path();
    c.home = home_.path();
    c.progress = &progress_;
    return c;
  }
  // The whole saved text serves as a fingerprint, so any change to the document shows up.
  std::string TargetText() { return target_.Document().SaveText(XbelSaveMode::Ordinary); }

  TempDir data_, home_, work_;
  CountingProgress progress_;
  TXbelBuilder target_;
};

// Because the file is named places.SQLITE, the import must read it as the HTML fixture and find
// its nine bookmarks.
TEST_F(ImportFlows, FirefoxSourceIsChosenByTheExactExtension) {
  // Letter case counts: an HTML export named like a database is read as HTML.
  const fs::path html = work_ / "places.SQLITE";
  fs::copy_file(test::FixturePath("html/firefox_export.html"), html);
  const TImportCounts counts = ImportAndMerge(target_.Root(), ImportSource::Firefox, html, Context());
  EXPECT_EQ(counts.bookmarks, 9);
  EXPECT_EQ(progress_.done_, progress_.total_);

  // An exact ".sqlite" name is read as a database, and afterwards ff3.sqlite must exist in the
  // data folder.
  const fs::path places = CopyFixture("places/firefox_esr_places.sqlite", work_.path());
  const TImportCounts fromPlaces = ImportAndMerge(target_.Root(), ImportSource::Firefox, places, Context());
  EXPECT_GT(fromPlaces.bookmarks, 0);
  EXPECT_TRUE(fs::exists(data_ / "ff3.sqlite"));
}

// Each source fails in its own way, by being missing, malformed or empty of content. Every error
// is checked by a piece of its message, and the target's saved text must not change.
TEST_F(ImportFlows, UnusableSourcesChangeNothing) {
  TXbelBuilder::AppendBookmark(target_.Root()).SetTitle("kept");
  const std::string before = TargetText();
  WriteFile(work_ / "not_a_database.sqlite", "plain text, not SQLite");
  WriteFile(work_ / "broken.xbel", "<xbel><folder>");
  fs::create_directories(work_ / "no-shortcuts" / "Sub");
  WriteFile(work_ / "no-shortcuts" / "Sub" / "notes.txt", "no favorite");
  struct Case {
    ImportSource kind;
    fs::path source;
    std::string message;
  };
  const Case cases[] = {
      {ImportSource::InternetExplorer, work_ / "no-such-folder", std::string(kInvalidDirectoryText)},
      {ImportSource::Firefox, work_ / "missing.sqlite", "Selected bookmark file does not exist."},
      {ImportSource::Places, work_ / "not_a_database.sqlite", "not_a_database"},
      {ImportSource::BookmarkHtml, work_ / "missing.html", "missing.html"},
      {ImportSource::XbelFile, work_ / "broken.xbel", "broken.xbel"},
      {ImportSource::Opera, work_ / "missing.adr", "missing.adr"},
      {ImportSource::Powermarks, work_ / "missing.htm", "missing.htm"},
      {ImportSource::InternetExplorer, work_ / "no-shortcuts", "holds no internet shortcut (.url) file"},
      {ImportSource::Chromium, work_ / "missing", "missing"},
      {ImportSource::Chromium, work_ / "broken.xbel", "broken.xbel\" is not a Chromium bookmark file"},
      {ImportSource::Chromium, work_ / "no-shortcuts", "no-shortcuts/Bookmarks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.string());
    try {
      ImportAndMerge(target_.Root(), c.kind, c.source, Context());
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(TargetText(), before);
  }
}

// A Chromium profile is read from its Bookmarks file or from the profile
// folder; importing it again adds nothing.
TEST_F(ImportFlows, ChromiumReadsTheFileOrItsProfileFolder) {
  // The profile folder holds the fixture, whose six folders and five bookmarks match the dump in
  // the Chromium tests.
  const fs::path profile = work_ / "Default";
  fs::create_directories(profile);
  CopyFixture("chromium/Bookmarks", profile);
  const TImportCounts counts = ImportAndMerge(target_.Root(), ImportSource::Chromium, profile, Context());
  EXPECT_EQ(counts.folders, 6);
  EXPECT_EQ(counts.bookmarks, 5);
  EXPECT_EQ(progress_.total_, 5);
  EXPECT_EQ(progress_.done_, 5);
  // The second import names the file directly; since everything it holds is already in the target,
  // the merge adds no folder and no bookmark.
  const TImportCounts again =
      ImportAndMerge(target_.Root(), ImportSource::Chromium, profile / "Bookmarks", Context());
  EXPECT_EQ(again.folders + again.bookmarks, 0);
}

// The first entry's href is the bare word "href", and it is dropped while only the real bookmark
// is merged.
TEST_F(ImportFlows, BrokenBookmarksAreDroppedBeforeTheMerge) {
  WriteFile(work_ / "source.xbel",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
            "<bookmark href=\"href\"><title>placeholder</title></bookmark>"
            "<bookmark href=\"http://a.example/\"><title>real</title></bookmark></xbel>");
  const TImportCounts counts = ImportAndMerge(target_.Root(), ImportSource::XbelFile, work_ / "source.xbel", Context());
  EXPECT_EQ(counts.bookmarks, 1);
  EXPECT_EQ(Titles(target_.Root()), std::vector<std::string>{"real"});
}

// Texts that grow when saved (escaped, or repaired into replacement
// characters) still give a file that opens again, holding what was imported.
TEST_F(ImportFlows, ImportsOfLongTextsSaveAFileThatOpensAgain) {
  // Escaping makes every ">" four bytes when saved, and each 0xFF is repaired into a three-byte
  // U+FFFD, so 400000 invalid bytes become 1.2 million. An empty keptTitle means only that the
  // saved file must open again.
  const std::string angles(300 * 1000, '>');
  const std::string invalid(400 * 1000, '\xFF');
  struct Case {
    const char* name;
    ImportSource kind;
    std::string source;  // a file, or a .url file in a favorites folder
    std::string keptTitle;
  };
  const Case cases[] = {
      {"title.xbel", ImportSource::XbelFile, test::OneBookmarkXbel(angles, "http://a.example/"), angles},
      {"title.html", ImportSource::BookmarkHtml,
       "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"http://a.example/?" + angles + "\">" + angles +
           "</A>\n</DL>\n",
       ""},
      {"title.adr", ImportSource::Opera,
       "Opera Hotlist version 2.0\n\n#URL\n\tNAME=" + angles.substr(0, 170000) + "\n\tURL=http://a.example/\n",
       angles.substr(0, 170000)},
      {"url", ImportSource::InternetExplorer, "[InternetShortcut]\r\nURL=http://a.example/" + invalid + "\r\n", ""},
      {"modified", ImportSource::InternetExplorer,
       "[InternetShortcut]\r\nURL=http://a.example/\r\nModified=" + invalid + "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work;
    fs::path source = work / c.name;
    // The Internet Explorer source is a favorites folder holding one .url file; every other source
    // is a single file.
    if (c.kind == ImportSource::InternetExplorer) {
      fs::create_directories(source);
      WriteFile(source / "Long.url", c.source);
    } else {
      WriteFile(source, c.source);
    }
    TXbelBuilder target;
    ImportAndMerge(target.Root(), c.kind, source, Context());
    const fs::path saved = work / "target.xbel";
    TXbelBuilder reloaded;
    // If saving or loading fails, the case counts as failed and its titles are not checked.
    try {
      target.SaveDocument(saved, XbelSaveMode::Ordinary);
      reloaded.LoadDocument(saved);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    if (!c.keptTitle.empty()) {
      EXPECT_EQ(Titles(reloaded.Root()), std::vector<std::string>{c.keptTitle});
    }
  }
}

// Each case builds a fresh home with the layout one browser uses, then imports by the short
// browser code. An unknown or empty code, or a missing favorites folder, must give no bookmarks
// and no error.
TEST_F(ImportFlows, DefaultBrowserImportLooksInTheUsersFolders) {
  struct Case {
    const char* kind;
    void (*prepare)(const fs::path& home);
    bool expectsBookmarks;
  };
  const Case cases[] = {
      {"IE",
       [](const fs::path& home) {
         fs::create_directories(home / "Favorites" / "Links");
         WriteFile(home / "Favorites" / "Links" / "Example.url", "[InternetShortcut]\r\nURL=http://example.com/\r\n");
       },
       true},
      {"FF",
       [](const fs::path& home) {
         const fs::path profile = home / ".mozilla" / "firefox" / "abcd.default-esr";
         fs::create_directories(profile);
         fs::copy_file(test::FixturePath("places/firefox_esr_places.sqlite"), profile / "places.sqlite");
       },
       true},
      {"OP",
       [](const fs::path& home) {
         fs::create_directories(home / ".opera");
         fs::copy_file(test::FixturePath("opera/opera9_hotlist.adr"), home / ".opera" / "opera6.adr");
       },
       true},
      {"IE", [](const fs::path&) {}, false},  // no favorites folder: nothing, no error
      {"", [](const fs::path&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir home;
    c.prepare(home.path());
    // Every field is kept from the fixture context except home, which points to this case's home.
    TInterchangeContext context = Context();
    context.home = home.path();
    TXbelBuilder builder;
    ImportFromDefaultBrowser(builder, c.kind, context);
    EXPECT_EQ(!Titles(builder.Root()).empty(), c.expectsBookmarks);
  }
}

// firefoxheader.txt is placed in the data folder that the exports run with. Each export is read
// back with the matching importer, and both the export's progress total and the number of
// bookmarks read back must equal the document's bookmark count.
TEST_F(ImportFlows, ExportsRoundTripThroughEachFormat) {
  fs::copy_file(test::SuppliedDataPath("firefoxheader.txt"), data_ / "firefoxheader.txt");
  target_.LoadDocument(test::FixturePath("xbel/sample.xbel"));
  const std::vector<std::string> original = Titles(target_.Root());
  struct Case {
    ExportTarget to;
    ImportSource back;
    const char* name;
  };
  const Case cases[] = {{ExportTarget::InternetExplorer, ImportSource::InternetExplorer, "favorites"},
                        {ExportTarget::Firefox, ImportSource::BookmarkHtml, "bookmarks.html"},
                        {ExportTarget::Opera, ImportSource::Opera, "opera6.adr"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportDocument(target_, c.to, work_ / c.name, Context());
    EXPECT_EQ(progress_.total_, static_cast<int64_t>(original.size()));
    TXbelBuilder back;
    const TImportCounts counts = ImportAndMerge(back.Root(), c.back, work_ / c.name, Context());
    EXPECT_EQ(counts.bookmarks, static_cast<int>(original.size()));
  }
  // An empty destination is the wizard's "nothing chosen".
  EXPECT_NO_THROW(ExportDocument(target_, ExportTarget::Firefox, fs::path(), Context()));
}

}  // namespace
}  // namespace tessellink
