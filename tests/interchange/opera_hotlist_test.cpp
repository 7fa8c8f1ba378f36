// Opera hotlist files: reading one into a document, writing one from a document.
#include "interchange/opera_hotlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_log.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Both the date and the time formatter return a fixed letter, so every log line starts with "D T "
// and the four characters can be cut off before comparing.
TLogStampFormat FixedStamp() {
  return {[](const DateTimeFields&) { return std::string("D"); }, [](const DateTimeFields&) { return std::string("T"); }};
}

// Line breaks are shown as \r and \n so a description cannot split a line of the dump.
std::string Visible(std::string_view text) { return ReplaceAll(ReplaceAll(text, "\r", "\\r"), "\n", "\\n"); }

// The attribute is written only when present, which tells an absent date from an empty one such as
// "added=".
void DumpAttribute(std::string& out, pugi::xml_node node, const char* name) {
  if (pugi::xml_attribute a = node.attribute(name)) out += std::string(" ") + name + "=" + a.value();
}

// One line per element, indented two blanks per level; attributes only when present.
void Dump(std::string& out, TXMLContainerType container, int depth) {
  for (pugi::xml_node child = container.Node().first_child(); child; child = child.next_sibling()) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (IsFolderNode(child)) {
      const TXMLFolderType folder(child);
      out += indent + "F " + std::string(folder.Title());
      DumpAttribute(out, child, "added");
      // A description is shown only when a desc element exists, again separating absent from
      // empty.
      if (child.child("desc")) out += " desc=" + Visible(folder.Desc());
      out += "\n";
      Dump(out, folder, depth + 1);
    } else if (IsBookmarkNode(child)) {
      const TXMLBookmarkType bookmark(child);
      out += indent + "B " + std::string(bookmark.Title());
      // Fixed attribute order keeps the dump independent of the order in which attributes were
      // set.
      for (const char* name : {"href", "added", "modified", "visited"}) DumpAttribute(out, child, name);
      if (child.child("desc")) out += " desc=" + Visible(bookmark.Desc());
      out += "\n";
    }
  }
}

std::string Dump(TXMLContainerType root) {
  std::string out;
  Dump(out, root, 0);
  return out;
}

// total starts at -1 so a test can tell that SetTotal was never called.
struct CountingProgress : IProgress {
  int64_t total = -1;
  int64_t done = 0;
  void SetTotal(int64_t t) override { total = t; }
  void Advance(int64_t steps) override { done += steps; }
};

struct ImportCase {
  const char* name;
  std::string hotlist;
  std::string expected;
  std::vector<std::string> logged;  // messages after the time stamp
};

class OperaImport : public testing::TestWithParam<ImportCase> {};

TEST_P(OperaImport, BuildsTheDocumentLineByLine) {
  const ImportCase& c = GetParam();
  test::TempDir dir;
  test::WriteFile(dir / "in.adr", c.hotlist);
  TRunLog log(dir.path(), FixedStamp());
  TOperaToXbel converter;
  converter.SetLog(&log);
  converter.LoadHotlist(dir / "in.adr");
  EXPECT_EQ(Dump(converter.Root()), c.expected);
  std::vector<std::string> logged;
  // substr(4) drops the "D T " prefix from FixedStamp.
  for (const std::string& line : log.Lines()) logged.push_back(line.substr(4));  // "D T "
  EXPECT_EQ(logged, c.logged);
}

// The standard first lines of a hotlist, with CR LF endings; cases without it show the parser also
// accepts LF and no header.
const char* const kHeader = "Opera Hotlist version 2.0\r\nOptions: encoding = utf8, version=3\r\n\r\n";

// Each case feeds one hotlist text and compares the dump and the log. CREATED 1217548800 seconds
// gives 2008-08-01T00:00:00Z, setting added and modified on a bookmark but only added on a folder.
// A folder without NAME is titled "New folder", while a bookmark's title stays empty. Byte 0x02 in
// a description becomes CR LF. Bad dates and keys outside a block are logged and skipped, and so
// are the bare #URL and #FOLDER at the end. Inside a folder block, URL and VISITED go to the last
// bookmark.
INSTANTIATE_TEST_SUITE_P(
    Lines, OperaImport,
    testing::Values(
        ImportCase{"UrlKeepsEverythingAfterTheFirstEquals",
                   std::string(kHeader) + "#URL\r\n\tNAME=q\r\n\tURL=http://a/?a=1&b==2\r\n",
                   "B q href=http://a/?a=1&b==2\n", {}},
        ImportCase{"CreatedBecomesTheFullDate",
                   "#FOLDER\n\tCREATED=1217548800\n#URL\n\tCREATED=1217548800\n\tVISITED=1217548801\n-\n",
                   "F New folder added=2008-08-01T00:00:00Z\n"
                   "  B  added=2008-08-01T00:00:00Z modified=2008-08-01T00:00:00Z visited=2008-08-01T00:00:01Z\n",
                   {}},
        ImportCase{"EmptyDateGivesEmptyText", "#URL\n\tCREATED=\n\tVISITED=\n", "B  added= modified= visited=\n", {}},
        ImportCase{"CodeTwoBecomesCrLf",
                   "#FOLDER\n\tDESCRIPTION=f\x02g\n-\n#URL\n\tDESCRIPTION=a\x02" "b\x02" "c\n",
                   "F New folder desc=f\\r\\ng\nB  desc=a\\r\\nb\\r\\nc\n", {}},
        ImportCase{"LowerCaseKeysAndBlockStarts",
                   "#folder\n\tname=Outer\n#Url\n\tnAmE=x\n\turl=http://x/\n\tcreated=0\n-\n",
                   "F Outer\n  B x href=http://x/ added=1970-01-01T00:00:00Z modified=1970-01-01T00:00:00Z\n", {}},
        ImportCase{"FirstTabGoesThenBlanksAreTrimmed",
                   "#URL\r\n\t\tNAME=two tabs \x01\r\n\tURL=a\tb\r\nDESCRIPTION=x\ty\r\n",
                   "B two tabs href=a\tb desc=xy\n", {}},
        ImportCase{"KeysNeedTheirExactSpelling", "#URL\n\tNAME =a\n\tTITLE=b\n\tID=3\n\tNAME\n", "B \n", {}},
        ImportCase{"NestedFoldersFollowTheStack",
                   "#FOLDER\n\tNAME=A\n#FOLDER\n\tNAME=B\n#URL\n\tNAME=in B\n-\n#URL\n\tNAME=in A\n-\n#URL\n\tNAME=top\n",
                   "F A\n  F B\n    B in B\n  B in A\nB top\n", {}},
        ImportCase{"BadLinesAreLoggedAndSkipped",
                   "NAME=early\nURL=http://early/\nCREATED=1\nVISITED=1\nDESCRIPTION=ignored\n"
                   "#URL\n\tNAME=n\n\tCREATED=yesterday\n\tVISITED=soon\n"
                   "#FOLDER\n\tCREATED=12x\n-\n-\n-\n#URL\n#FOLDER\n",
                   "B n added=yesterday\nF New folder\n",
                   {"opera import error, NAME=early", "opera import error, URL=http://early/",
                    "opera import error, CREATED=1", "opera import error, VISITED=1",
                    "opera import error, CREATED=yesterday", "opera import error, VISITED=soon",
                    "opera import error, CREATED=12x", "opera import error, #URL", "opera import error, #FOLDER"}},
        ImportCase{"UrlAndVisitedGoToTheLastBookmarkInsideAFolderBlock",
                   "#URL\n\tNAME=b\n#FOLDER\n\tNAME=F\n\tURL=http://late/\n\tVISITED=0\n\tDESCRIPTION=of F\n-\n",
                   "B b href=http://late/ visited=1970-01-01T00:00:00Z\nF F desc=of F\n", {}}),
    [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// Reads a whole fixture, checks the progress counts, then saves and reloads the result.
TEST(OperaImportFile, ReadsOpera9Layout) {
  test::TempDir dir;
  const fs::path file = test::CopyFixture("opera/opera9_hotlist.adr", dir.path());
  CountingProgress progress;
  TOperaToXbel converter;
  converter.SetProgress(&progress);
  converter.LoadHotlist(file);
  EXPECT_EQ(Dump(converter.Root()),
            "F Opera added=2007-08-01T10:40:00Z\n"
            "  B Download Opera href=http://www.opera.com/download/ added=2007-08-01T10:40:00Z "
            "modified=2007-08-01T10:40:00Z visited=2008-08-01T00:00:00Z desc=Line one\\r\\nLine two\\r\\n\\r\\nLine four\n"
            "  F Café & «Bücher» added=2008-08-01T00:00:00Z\n"
            "    B Search \"quoted\" & <more> href=http://www.example.com/search?q=a=b&lang=de "
            "added=2008-08-01T00:00:00Z modified=2008-08-01T00:00:00Z\n"
            "B 日本語のページ href=http://example.org/\n"
            "F Trash\n");
  EXPECT_EQ(progress.total, 54);
  EXPECT_EQ(progress.done, 54);

  // The document saves and loads back with the same content.
  converter.SaveResult(dir / "out.xbel");
  TXbelBuilder reloaded;
  reloaded.LoadDocument(dir / "out.xbel");
  // The reloaded descriptions hold LF where the converter had CR LF, so the expected dump turns
  // each \r\n into \n.
  EXPECT_EQ(Dump(reloaded.Root()), ReplaceAll(Dump(converter.Root()), "\\r\\n", "\\n"));  // XML reads CR LF as LF
}

// A missing path and a directory both throw FileReadError, and the bookmark read earlier survives
// both failures.
TEST(OperaImportFile, UnreadableFileThrowsAndKeepsTheDocument) {
  test::TempDir dir;
  test::WriteFile(dir / "ok.adr", "#URL\n\tNAME=kept\n");
  TOperaToXbel converter;
  converter.LoadHotlist(dir / "ok.adr");
  EXPECT_THROW(converter.LoadHotlist(dir / "missing.adr"), FileReadError);
  EXPECT_THROW(converter.LoadHotlist(dir.path()), FileReadError);
  EXPECT_EQ(Dump(converter.Root()), "B kept\n");
}

// 1200 nested folder blocks, never closed, hold one bookmark, 1201 items in all. The 300 KiB NAME
// made of quotes is logged once: 29 characters are "D T " (4), "opera import error, " (20) and
// "NAME=" (5). The bookmark still keeps its URL.
TEST(OperaImportFile, HostileNestingAndLongLinesStillSaveAndLoad) {
  test::TempDir dir;
  std::string hotlist;
  for (int i = 0; i < 1200; ++i) hotlist += "#FOLDER\n\tNAME=f" + std::to_string(i) + "\n";
  hotlist += "#URL\n\tNAME=" + std::string(300 * 1024, '"') + "\n\tURL=deep\n";
  test::WriteFile(dir / "deep.adr", hotlist);
  TRunLog log(dir.path(), FixedStamp());
  TXbelBuilder builder;
  ImportOperaViaTempFile(builder, (dir / "deep.adr").string(), dir.path(), nullptr, &log);
  EXPECT_EQ(TXbelBuilder::CountItems(builder.Root()), 1201);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].substr(0, 29), "D T opera import error, NAME=");
  std::vector<TXMLBookmarkType> bookmarks;
  builder.CollectBookmarks(builder.Root(), bookmarks, CollectMode::All);
  ASSERT_EQ(bookmarks.size(), 1u);
  EXPECT_EQ(bookmarks[0].Href(), "deep");
}

// The path arrives wrapped in double quotes and is still found; the stale temp.xbel is replaced,
// as the reload from it shows.
TEST(OperaImportFlow, ConvertsThroughTempFile) {
  test::TempDir dir;
  const fs::path file = test::CopyFixture("opera/opera9_hotlist.adr", dir.path());
  test::WriteFile(dir / "temp.xbel", "stale");
  TXbelBuilder builder;
  CountingProgress progress;
  ImportOperaViaTempFile(builder, "\"" + file.string() + "\"", dir.path(), &progress, nullptr);
  // Six items: the Opera, Café and Trash folders plus three bookmarks, matching the dump of the
  // fixture.
  EXPECT_EQ(TXbelBuilder::CountItems(builder.Root()), 6);
  EXPECT_EQ(progress.done, 54);
  TXbelBuilder fromTemp;
  fromTemp.LoadDocument(dir / "temp.xbel");
  EXPECT_EQ(Dump(fromTemp.Root()), Dump(builder.Root()));

  TXbelBuilder untouched;
  TXbelBuilder::AppendBookmark(untouched.Root()).SetTitle("mine");
  // A missing file throws, and the builder keeps its own bookmark.
  EXPECT_THROW(ImportOperaViaTempFile(untouched, (dir / "none.adr").string(), dir.path(), nullptr, nullptr),
               FileReadError);
  EXPECT_EQ(Dump(untouched.Root()), "B mine\n");
}

// A file that is no hotlist, or not UTF-8, would import as nothing: it is
// refused with the reason and the document stays as it was.
TEST(OperaImportFile, ForeignAndUndecodableFilesAreRefused) {
  // Each file is written into the same directory and read by a fresh converter that already holds
  // one bookmark.
  test::TempDir dir;
  const struct {
    const char* name;
    std::string text;
    const char* reason;  // empty: accepted
  } cases[] = {
      {"latin1.adr", test::ReadFile(test::FixturePath("opera/broken_latin1.adr")), "byte 81 is not valid UTF-8"},
      {"Bookmarks", test::ReadFile(test::FixturePath("chromium/Bookmarks")), "is not an Opera hotlist"},
      {"export.html", test::ReadFile(test::FixturePath("html/firefox_export.html")), "is not an Opera hotlist"},
      {"empty.adr", "", "is not an Opera hotlist"},
      {"blank.adr", "\r\n\t\r\n", "is not an Opera hotlist"},
      {"header.adr", "\xEF\xBB\xBF\r\n opera hotlist version 2.0\r\n", ""},
      {"block.adr", "#folder\n\tNAME=x\n-\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(dir / c.name, c.text);
    TOperaToXbel converter;
    TXMLBookmarkType mine = TXbelBuilder::AppendBookmark(converter.Root());
    mine.SetTitle("mine");
    // An empty reason marks a file that must be accepted: a BOM, blank line and lower-case header,
    // or a file that starts directly with a block.
    if (*c.reason == '\0') {
      EXPECT_NO_THROW(converter.LoadHotlist(dir / c.name));
      continue;
    }
    try {
      converter.LoadHotlist(dir / c.name);
      ADD_FAILURE() << "accepted";
    } catch (const FileReadError& e) {
      // The message must carry both the reason and the file name.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
    // After a refusal, the bookmark added before loading is the only content.
    EXPECT_EQ(Dump(converter.Root()), "B mine\n");
  }
}

// ---------------------------------------------------------------- export

TEST(OperaExport, WritesHeaderBlocksAndCounter) {
  // A folder with a nested bookmark, a top bookmark with line breaks everywhere, and an empty
  // untitled folder.
  test::TempDir dir;
  TXbelBuilder builder;
  TXMLFolderType folder = TXbelBuilder::AppendFolder(builder.Root());
  folder.SetTitle("Folder");
  folder.SetAdded("2008-08-01T13:14:15Z");
  TXMLBookmarkType inner = TXbelBuilder::AppendBookmark(folder);
  inner.SetTitle("Inner");
  inner.SetHref("http://a/?x=1");
  TXMLBookmarkType top = TXbelBuilder::AppendBookmark(builder.Root());
  top.SetTitle("Two\r\nlines\nname");
  top.SetHref("http://b/\r\n");
  top.SetDesc("one\r\ntwo\nthree\rfour");
  top.SetAdded("not a date");
  TXbelBuilder::AppendFolder(builder.Root());  // empty, no date
  CountingProgress progress;
  builder.Progress = &progress;

  ExportOperaHotlist(builder, dir / "out.adr");
  // IDs count from 1 in document order, and "-" closes each folder. Added 2008-08-01T13:14:15Z is
  // written as the day, 1217548800. A date that does not parse is left out. Line breaks in NAME
  // and URL become single blanks, while each of CR LF, LF and CR in a description becomes 0x02.
  EXPECT_EQ(test::ReadFile(dir / "out.adr"),
            "Opera Hotlist version 2.0\r\nOptions: encoding = utf8, version=3\r\n\r\n"
            "#FOLDER\r\nID=1\r\nNAME=Folder\r\nCREATED=1217548800\r\n\r\n"
            "#URL\r\nID=2\r\nNAME=Inner\r\nURL=http://a/?x=1\r\n\r\n"
            "-\r\n\r\n"
            "#URL\r\nID=3\r\nNAME=Two lines name\r\nURL=http://b/ \r\nDESCRIPTION=one\x02two\x02three\x02" "four\r\n\r\n"
            "#FOLDER\r\nID=4\r\nNAME=New folder\r\n\r\n"
            "-\r\n\r\n");
  // done ends at 2, the number of bookmarks in this tree.
  EXPECT_EQ(progress.done, 2);
  // The export must leave none of the builder's callbacks set.
  EXPECT_FALSE(builder.OnBookmark || builder.OnFolderEntered || builder.OnFolderLeft);
}

// Imports the fixture, exports it, and imports the export again through the same temp-file flow.
TEST(OperaExport, RoundTripKeepsTheTree) {
  test::TempDir dir;
  const fs::path file = test::CopyFixture("opera/opera9_hotlist.adr", dir.path());
  TXbelBuilder builder;
  ImportOperaViaTempFile(builder, file.string(), dir.path(), nullptr, nullptr);
  ExportOperaHotlist(builder, dir / "again.adr");
  TXbelBuilder again;
  // Besides the days, visited is gone and CR LF in descriptions reads back as LF.
  ImportOperaViaTempFile(again, (dir / "again.adr").string(), dir.path(), nullptr, nullptr);
  // Dates come back as the day (the export writes days), everything else unchanged.
  EXPECT_EQ(Dump(again.Root()),
            "F Opera added=2007-08-01T00:00:00Z\n"
            "  B Download Opera href=http://www.opera.com/download/ added=2007-08-01T00:00:00Z "
            "modified=2007-08-01T00:00:00Z desc=Line one\\nLine two\\n\\nLine four\n"
            "  F Café & «Bücher» added=2008-08-01T00:00:00Z\n"
            "    B Search \"quoted\" & <more> href=http://www.example.com/search?q=a=b&lang=de "
            "added=2008-08-01T00:00:00Z modified=2008-08-01T00:00:00Z\n"
            "B 日本語のページ href=http://example.org/\n"
            "F Trash\n");
}

// The target path runs through a regular file, so it cannot be created and FileWriteError is
// thrown.
TEST(OperaExport, UnwritablePathThrows) {
  test::TempDir dir;
  test::WriteFile(dir / "file", "x");
  TXbelBuilder builder;
  EXPECT_THROW(ExportOperaHotlist(builder, dir / "file" / "out.adr"), FileWriteError);
}

// Without a .opera directory the result is an empty path.
TEST(OperaHotlistSearch, FindsFirstInSortedListingsTopFirst) {
  test::TempDir home;
  EXPECT_EQ(FindOperaHotlistFile(home.path()), fs::path());
  fs::create_directories(home / ".opera/b");
  fs::create_directories(home / ".opera/a/deeper");
  fs::create_directories(home / ".opera/.hidden");
  test::WriteFile(home / ".opera/.hidden/opera6.adr", "");
  test::WriteFile(home / ".opera/b/opera6.adr", "");
  test::WriteFile(home / ".opera/a/deeper/opera6.adr", "");
  // .hidden sorts first but is passed over, and the a subtree is searched to its depth before b.
  EXPECT_EQ(FindOperaHotlistFile(home.path()), home / ".opera/a/deeper/opera6.adr");
  test::WriteFile(home / ".opera/opera6.adr", "");
  // A file at the top of .opera wins over any in subdirectories.
  EXPECT_EQ(FindOperaHotlistFile(home.path()), home / ".opera/opera6.adr");
}

}  // namespace
}  // namespace tessellink
