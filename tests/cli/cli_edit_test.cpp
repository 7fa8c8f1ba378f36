// The commands that change a bookmark file, run in-process on the default file
// of a temporary data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "common/text.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"
#include "sync/sync_record.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using Lines = std::vector<std::string>;

// Every edit case starts from this document. It has a folder Work holding Projects and bookmark
// Dup 1, and a top-level folder whose title itself holds a backslash. Dup 2 shares its address
// with Dup 1. Top carries an added date and tags metadata "a [hot]". Together these cover nesting,
// duplicate addresses, escaped titles and tags.
constexpr const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<folder><title>Work</title>"
    "<folder><title>Projects</title><bookmark href=\"http://p.example/\"><title>P</title></bookmark></folder>"
    "<bookmark href=\"http://dup.example/\"><title>Dup 1</title></bookmark></folder>"
    "<folder><title>C:\\dir</title></folder>"
    "<bookmark href=\"http://dup.example/\"><title>Dup 2</title></bookmark>"
    "<bookmark href=\"http://top.example/\" added=\"2001-01-01\"><title>Top</title>"
    "<info><metadata owner=\"http://www.tessellink.net/xbel/tags\">a [hot]</metadata></info></bookmark>"
    "</xbel>";

// The document as lines: each folder's path, and each bookmark as its
// folder, title, address, tags and description, in document order.
void Describe(TXMLContainerType container, const std::string& path, Lines& out) {
  // The walk goes depth-first in document order, and each folder's line is pushed before its
  // contents. So a folder always comes right before its bookmarks and subfolders, which is the
  // order kBefore and every expected list rely on.
  for (pugi::xml_node c = container.Node().first_child(); c; c = c.next_sibling()) {
    if (IsFolderNode(c)) {
      // The root path "\" is dropped, so a top-level folder reads "Work\" and not "\Work\". A
      // child then reads "Work\Projects\". Titles are joined unescaped, so the folder titled
      // C:\dir renders as "C:\dir\", which looks exactly like two nested folders.
      const std::string inner = (path == "\\" ? "" : path) + std::string(TXMLFolderType(c).Title()) + "\\";
      out.push_back(inner);
      Describe(TXMLContainerType(c), inner, out);
    } else if (IsBookmarkNode(c)) {
      const TXMLBookmarkType b(c);
      std::string line = path + " " + std::string(b.Title()) + " <" + std::string(b.Href()) + ">";
      // Tags are shown only when metadata under TagsOwnerUri is present and non-empty, and they
      // appear verbatim. So a value with a leading space, such as " [Hot]", prints as "tags=
      // [Hot]".
      if (const std::string_view tags = TXbelBuilder::GetMetadata(b, TagsOwnerUri); !tags.empty())
        line += " tags=" + std::string(tags);
      // A reader takes the saved CR LF as LF.
      if (!b.Desc().empty()) line += " desc=" + ReplaceAll(ReplaceAll(b.Desc(), "\r\n", "|"), "\n", "|");
      out.push_back(line);
    }
  }
}

// This loads the file into a fresh builder each time, so it reflects only what the command saved,
// not any in-memory state.
Lines Describe(const fs::path& file) {
  TXbelBuilder builder;
  builder.LoadDocument(file);
  Lines out;
  Describe(builder.Root(), "\\", out);
  return out;
}

// This is the rendering of kDocument, by index: 0 Work, 1 Projects, 2 P, 3 Dup 1, 4 C:\dir, 5 Dup
// 2, 6 Top. After and the expected lists refer to these positions.
const Lines kBefore = {
    "Work\\",
    "Work\\Projects\\",
    "Work\\Projects\\ P <http://p.example/>",
    "Work\\ Dup 1 <http://dup.example/>",
    "C:\\dir\\",
    "\\ Dup 2 <http://dup.example/>",
    "\\ Top <http://top.example/> tags=a [hot]",
};

// kBefore with lines replaced (index, text), removed (text empty) or, past
// the end, appended.
Lines After(std::initializer_list<std::pair<std::size_t, std::string>> changes) {
  // Indices always refer to kBefore, so removing one line never shifts the index of another. For
  // example, After({{3, ""}, {5, ""}}) drops both Dup lines and keeps the other five.
  Lines lines = kBefore;
  std::vector<bool> gone(lines.size(), false);
  for (const auto& [at, text] : changes) {
    // Any index of 7 or more just appends, so 9 in the add case means "last line", not a position.
    if (at >= kBefore.size())
      lines.push_back(text);
    else if (text.empty())
      gone[at] = true;
    else
      lines[at] = text;
  }
  Lines out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i >= gone.size() || !gone[i]) out.push_back(lines[i]);
  return out;
}

struct Result {
  // This stays -1 until RunCli has returned a status.
  int rc = -1;
  std::string out, err;
};

// Each test gets its own TempDir, so commands run against a fresh default.xbel and synchronisation
// record.
class CliEdit : public testing::Test {
 protected:
  // The constructor writes the document and a record whose Download and Local versions are both 3.
  // A saved change to the default file is expected to raise Local.version to 4. file_ is built
  // from dir_, which works because dir_ is declared first.
  CliEdit() {
    WriteFile(file_, kDocument);
    TXMLFileInfoType record;
    record.File = dir_ / kFileInfoFileName;
    record.Download.version = record.Local.version = 3;
    SaveFileInfo(record);
  }
  Result Run(std::vector<std::string> args) {
    // --data-folder is put in front of every command line, so the default file and record are
    // looked up in the temporary folder, whatever the case's own options are.
    args.insert(args.begin(), {"--data-folder", dir_.path().string()});
    std::ostringstream out, err;
    Result r;
    r.rc = RunCli(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // The record is loaded again on each call, so this shows what the last command saved.
  int LocalVersion() { return LoadFileInfo(dir_ / kFileInfoFileName).Local.version; }

  TempDir dir_;
  fs::path file_ = dir_ / "default.xbel";
};

// args is the command line, out is the exact standard output, and after is the expected Describe
// of the default file.
struct EditCase {
  std::vector<std::string> args;
  std::string out;
  Lines after;
};

TEST_F(CliEdit, EachEditIsSavedAndMarksTheDefaultFileChanged) {
  const EditCase cases[] = {
      {{"add", "http://new.example/", "--title", "New", "--tags", " x y ", "--desc", "one\ntwo", "--folder",
        "Work\\Projects"},
       "Added New <http://new.example/> Work\\Projects\\\n",
       {kBefore[0], kBefore[1], kBefore[2], "Work\\Projects\\ New <http://new.example/> tags=x y desc=one|two|",
        kBefore[3], kBefore[4], kBefore[5], kBefore[6]}},
      {{"add", "www.plain.example", "--hot"},
       "Added www.plain.example <www.plain.example> \\\n",
       After({{9, "\\ www.plain.example <www.plain.example> tags= [Hot]"}})},
      {{"edit", "http://p.example/", "--title", "P2", "--tags", "q"},
       "Changed P2 <http://p.example/> Work\\Projects\\\n",
       After({{2, "Work\\Projects\\ P2 <http://p.example/> tags=q"}})},
      // Not hot, whatever the letter case of the mark; an empty value clears.
      {{"edit", "http://top.example/", "--not-hot", "--desc", ""},
       "Changed Top <http://top.example/> \\\n",
       After({{6, "\\ Top <http://top.example/> tags=a "}})},
      {{"edit", "HTTP://DUP.example/", "--all", "--hot"},
       "Changed Dup 1 <http://dup.example/> Work\\\nChanged Dup 2 <http://dup.example/> \\\n",
       After({{3, "Work\\ Dup 1 <http://dup.example/> tags= [Hot]"}, {5, "\\ Dup 2 <http://dup.example/> tags= [Hot]"}})},
      {{"delete", "http://p.example/"}, "Deleted P <http://p.example/> Work\\Projects\\\n", After({{2, ""}})},
      {{"delete", "http://dup.example/", "--all"},
       "Deleted Dup 1 <http://dup.example/> Work\\\nDeleted Dup 2 <http://dup.example/> \\\n",
       After({{3, ""}, {5, ""}})},
      {{"delete", "--folder", "Work\\"}, "Deleted folder Work\\ with 2 bookmarks\n", After({{0, ""}, {1, ""}, {2, ""}, {3, ""}})},
      // A backslash inside a title is typed twice.
      {{"move", "http://top.example/", "--folder", "C:\\\\dir"},
       "Moved Top <http://top.example/> C:\\dir\\\n",
       {kBefore[0], kBefore[1], kBefore[2], kBefore[3], kBefore[4], "C:\\dir\\ Top <http://top.example/> tags=a [hot]",
        kBefore[5]}},
      {{"mkdir", "Work\\New"}, "Created folder Work\\New\\\n",
       {kBefore[0], kBefore[1], kBefore[2], kBefore[3], "Work\\New\\", kBefore[4], kBefore[5], kBefore[6]}},
      {{"mkdir", "\\C:\\\\dir\\Inner\\"}, "Created folder C:\\dir\\Inner\\\n",
       {kBefore[0], kBefore[1], kBefore[2], kBefore[3], kBefore[4], "C:\\dir\\Inner\\", kBefore[5], kBefore[6]}},
      {{"rename-folder", "Work\\Projects\\", " Plans "}, "Renamed folder Work\\Projects\\ to Work\\Plans\\\n",
       After({{1, "Work\\Plans\\"}, {2, "Work\\Plans\\ P <http://p.example/>"}})},
      {{"move-folder", "Work\\Projects", "\\"}, "Moved folder Work\\Projects\\ to Projects\\\n",
       {kBefore[0], kBefore[3], kBefore[4], kBefore[5], kBefore[6], "Projects\\", "Projects\\ P <http://p.example/>"}},
      {{"--json", "move-folder", "C:\\\\dir", "Work"},
       "{\"moved\":\"C:\\\\dir\\\\\",\"folder\":\"Work\\\\C:\\\\dir\\\\\"}\n",
       {kBefore[0], kBefore[1], kBefore[2], kBefore[3], "Work\\C:\\dir\\", kBefore[5], kBefore[6]}},
      {{"--json", "delete", "http://p.example/"},
       "{\"deleted\":[\n{\"title\":\"P\",\"href\":\"http://p.example/\",\"folder\":\"Work\\\\Projects\\\\\","
       "\"tags\":[],\"added\":\"\"}\n]}\n",
       After({{2, ""}})},
  };
  // Each case begins from kDocument and Local.version 3 again, because the previous case changed
  // both. The rest of the record is kept as loaded.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    WriteFile(file_, kDocument);
    TXMLFileInfoType record = LoadFileInfo(dir_ / kFileInfoFileName);
    record.Local.version = 3;
    SaveFileInfo(record);
    const Result r = Run(c.args);
    // An unexpected failure stops the whole test here, since the later checks would only compare
    // an unchanged file.
    ASSERT_EQ(r.rc, kCliOk) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Describe(file_), c.after);
    // A command raises the version by one exactly once, even when --all changes two bookmarks in
    // one run.
    EXPECT_EQ(LocalVersion(), 4);
  }
}

TEST_F(CliEdit, AddedAndEditedBookmarksGetTheirDates) {
  ASSERT_EQ(Run({"add", "http://new.example/"}).rc, kCliOk);
  ASSERT_EQ(Run({"edit", "http://p.example/", "--title", "P2"}).rc, kCliOk);
  TXbelBuilder builder;
  builder.LoadDocument(file_);
  TBmkRecList records;
  builder.BuildRecords(records);
  // There are four original bookmarks plus the added one. records[0] is P in Work\Projects, and
  // records[4] is the new top-level bookmark, which is appended last.
  ASSERT_EQ(records.size(), 5u);
  const TBmkRec& added = *records[4];
  EXPECT_EQ(added.Added().size(), 20u) << added.Added();  // the full form, "yyyy-MM-ddThh:nn:ssZ"
  EXPECT_EQ(added.Modified(), added.Added());
  const TBmkRec& edited = *records[0];
  EXPECT_EQ(edited.Modified().size(), 10u) << edited.Modified();  // the editor's day form
  EXPECT_EQ(edited.Added(), edited.Modified());  // it had none
}

// Another file changes, the synchronisation record does not.
TEST_F(CliEdit, AnotherFileLeavesTheSynchronisationRecordAlone) {
  const fs::path other = dir_ / "other.xbel";
  WriteFile(other, kDocument);
  const std::string record = ReadFile(dir_ / kFileInfoFileName);
  // --file is accepted both before the command and after its operands. Each of these two changes
  // touches only the other file.
  ASSERT_EQ(Run({"--file", other.string(), "mkdir", "Elsewhere"}).rc, kCliOk);
  ASSERT_EQ(Run({"add", "http://x.example/", "--file", other.string()}).rc, kCliOk);
  // Two lines are added: the new folder "Elsewhere\" and the new top-level bookmark.
  EXPECT_EQ(Describe(other).size(), kBefore.size() + 2);
  EXPECT_EQ(ReadFile(dir_ / kFileInfoFileName), record);
  EXPECT_EQ(ReadFile(file_), kDocument);
}

// A fresh data folder has no default file yet: the first change creates it,
// and the synchronisation record notes it.
TEST_F(CliEdit, TheFirstChangeCreatesAMissingDefaultFile) {
  // With both the default file and the record gone, a read-only command such as stats has nothing
  // to read and fails.
  fs::remove(file_);
  fs::remove(dir_ / kFileInfoFileName);
  ASSERT_EQ(Run({"stats"}).rc, kCliFailed);
  const Result r = Run({"add", "http://x.example/", "--title", "X"});
  ASSERT_EQ(r.rc, kCliOk) << r.err;
  EXPECT_EQ(Describe(file_), (Lines{"\\ X <http://x.example/>"}));
  // A record that did not exist starts at version 1 after the first change.
  EXPECT_EQ(LoadFileInfo(dir_ / kFileInfoFileName).Local.version, 1);
  // A file that is there but broken stays as it is.
  WriteFile(file_, "<xbel><folder>");
  // A file that exists but does not parse is not replaced by a fresh document, so mkdir fails and
  // the bytes stay the same.
  EXPECT_EQ(Run({"mkdir", "New"}).rc, kCliFailed);
  EXPECT_EQ(ReadFile(file_), "<xbel><folder>");
}

// Refusals that depend on the document's contents, such as unknown addresses, folders or name
// clashes, expect kCliFailed. Malformed arguments expect kCliUsage. inErr only needs to appear
// somewhere in standard error.
TEST_F(CliEdit, RefusalsChangeNothing) {
  const struct {
    std::vector<std::string> args;
    int rc;
    std::string inErr;
  } cases[] = {
      {{"edit", "http://none.example/", "--title", "X"}, kCliFailed, "no bookmark with the address 'http://none.example/'"},
      {{"edit", "http://dup.example/", "--title", "X"}, kCliFailed,
       "2 bookmarks have the address 'http://dup.example/' (in Work\\, \\); give --all to edit every one"},
      {{"delete", "http://dup.example/"}, kCliFailed, "give --all to delete every one"},
      {{"move", "http://p.example/", "--folder", "Nowhere"}, kCliFailed, "no folder 'Nowhere'"},
      {{"add", "http://x.example/", "--folder", "Work\\Nowhere"}, kCliFailed, "no folder 'Work\\Nowhere'"},
      // A title with a backslash is not a path of two folders, nor the other way round.
      {{"move", "http://p.example/", "--folder", "C:\\dir"}, kCliFailed, "no folder 'C:\\dir'"},
      {{"move-folder", "Work", "Work\\Projects"}, kCliFailed, "into itself or one of its own subfolders"},
      {{"move-folder", "Work", "Work"}, kCliFailed, "into itself or one of its own subfolders"},
      {{"mkdir", "Work"}, kCliFailed, "a folder 'Work' is in '\\' already"},
      {{"mkdir", "Nowhere\\New"}, kCliFailed, "no folder 'Nowhere\\'"},
      {{"rename-folder", "Work", "C:\\dir"}, kCliFailed, "a folder 'C:\\dir' is in '\\' already"},
      {{"delete", "--folder", "\\"}, kCliUsage, "Cannot delete the root folder!"},
      {{"rename-folder", "\\", "X"}, kCliUsage, "the top level cannot be renamed"},
      {{"rename-folder", "Work", " "}, kCliUsage, "the new title must not be blank"},
      {{"add", "notaurl"}, kCliUsage, "URL is illegal: 'notaurl'"},
      {{"add", " "}, kCliUsage, "the address must not be blank"},
      {{"add", "http://x.example/", "--title", "a\x01" "b"}, kCliUsage, "the title holds a control character"},
      {{"add", "http://x.example/", "--title", "a\nb"}, kCliUsage, "the title holds a control character"},
      {{"add", "http://x.example/", "--title", "\xC3("}, kCliUsage, "the title is not valid UTF-8"},
      {{"add", "http://x.example/", "--title", " "}, kCliUsage, "the title must not be blank"},
      {{"edit", "http://p.example/"}, kCliUsage, "edit needs at least one of"},
      {{"edit", "http://p.example/", "--hot", "--not-hot"}, kCliUsage, "--hot and --not-hot exclude each other"},
      {{"delete", "http://p.example/", "--folder", "Work"}, kCliUsage, "not both"},
      {{"delete"}, kCliUsage, "missing argument: delete URL|--folder PATH"},
      {{"move", "http://p.example/"}, kCliUsage, "move needs --folder PATH"},
      {{"add", "http://x.example/", "--all"}, kCliUsage, "--all applies to search, edit, delete and move only"},
      {{"stats", "--title", "x"}, kCliUsage, "--title applies to add and edit only"},
      {{"add", "http://x.example/", "--not-hot"}, kCliUsage, "--not-hot applies to edit only"},
      {{"add", "http://x.example/", "--title="}, kCliUsage, "--title needs a value that is not empty"},
  };
  // The record is taken once before the loop. Any case that wrote it, even without bumping the
  // version, would fail the comparison below.
  const std::string record = ReadFile(dir_ / kFileInfoFileName);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result r = Run(c.args);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(file_), kDocument);
    EXPECT_EQ(ReadFile(dir_ / kFileInfoFileName), record);
  }
}

// Every command that reads one bookmark file takes it as its FILE operand or
// through --file, never both; without either, the default file.
TEST_F(CliEdit, TheFileIsAnOperandOrAnOptionAlike) {
  // The sample is copied into the data folder next to default.xbel. This lets the last check show
  // that naming it with a path never makes it the default.
  const fs::path sample = test::CopyFixture("xbel/sample.xbel", dir_.path());
  const std::string f = sample.string();
  const struct {
    std::vector<std::string> operand, option;
  } pairs[] = {
      {{"stats", f}, {"--file", f, "stats"}},
      {{"tags", f}, {"tags", "--file", f}},
      {{"hot", f}, {"--file", f, "hot"}},
      {{"bundles", f}, {"--file", f, "bundles"}},
      {{"recent", "2", f}, {"--file", f, "recent", "2"}},
      {{"recent", f}, {"--file", f, "recent"}},
      {{"--json", "export", "opera", f, (dir_ / "a.adr").string()},
       {"--json", "export", "opera", "--file", f, (dir_ / "b.adr").string()}},
      {{"check-links", (dir_ / "empty.xbel").string()}, {"check-links", "--file", (dir_ / "empty.xbel").string()}},
  };
  // check-links on an empty document still prints a summary, which satisfies the non-empty output
  // check.
  WriteFile(dir_ / "empty.xbel", "<xbel/>");
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::PrintToString(p.operand));
    const Result a = Run(p.operand);
    const Result b = Run(p.option);
    EXPECT_EQ(a.rc, kCliOk) << a.err;
    // The two forms write different export files, so stdout is compared here, and the file
    // contents are compared after the loop.
    EXPECT_EQ(a.out, b.out);
    EXPECT_FALSE(a.out.empty());
  }
  EXPECT_EQ(ReadFile(dir_ / "a.adr"), ReadFile(dir_ / "b.adr"));
  // This shows the default file is still kDocument, with four bookmarks and three folders, rather
  // than the sample that was named by path.
  EXPECT_TRUE(Run({"stats"}).out.starts_with("bookmarks: 4\nfolders: 3\n")) << "the default file";

  const struct {
    std::vector<std::string> args;
    std::string inErr;
  } refused[] = {
      {{"stats", f, "--file", f}, "the bookmark file is given with --file already"},
      {{"recent", "2", f, "--file", f}, "the bookmark file is given with --file already"},
      {{"check-links"}, "missing argument: check-links FILE"},
      {{"export", "html"}, "missing argument"},
  };
  // Giving the file twice, or omitting a required FILE, is a usage error. Only the message
  // fragment is checked.
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result r = Run(c.args);
    EXPECT_EQ(r.rc, kCliUsage);
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
}

// Without TARGET an import goes into the default file, which then counts as changed.
TEST_F(CliEdit, ImportWithoutATargetMergesIntoTheDefaultFile) {
  const Result r = Run({"import", "xbel", test::FixturePath("xbel/sample.xbel").string()});
  ASSERT_EQ(r.rc, kCliOk) << r.err;
  // The sample's four bookmarks are merged into the existing default file, which adds no folders.
  // The version goes from 3 to 4.
  EXPECT_EQ(r.out, "Added 0 folders and 4 bookmarks to " + file_.string() + "\n");
  EXPECT_EQ(LocalVersion(), 4);
}

}  // namespace
}  // namespace tessellink
