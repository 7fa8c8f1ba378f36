/*
 * Tests the main-window command layer against a real session opened on a small XBEL tree in a
 * temporary directory. The Doc fixture writes and opens that tree and finds folders and bookmarks
 * by title. TableQuestions supplies scripted yes/no answers and records the questions, errors and
 * notices it receives. The tests cover the action-enable table, clipboard copy, cut and paste of
 * bookmarks and folders, and confirmed deletes that are saved at once. They also cover browser,
 * mail and clipboard callbacks swapped in through setters, the file open/new/save-as questions,
 * and search conditions and history.
 */
#include "session/main_commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "session/command_states.h"
#include "settings/app_settings.h"
#include "support/table_questions.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TableQuestions;
using test::WriteFile;

// Root: A, folder Work (W1, folder Projects (P1), W2), folder Empty.
constexpr const char* kTree =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://a.example/' id='a1' added='2020-01-02T03:04:05Z'><title>A</title>"
    "<desc>about a</desc></bookmark>"
    "<folder><title>Work</title>"
    "<bookmark href='http://w1.example/'><title>W1</title></bookmark>"
    "<folder><title>Projects</title><bookmark href='http://p1.example/'><title>P1</title></bookmark></folder>"
    "<bookmark href='http://w2.example/'><title>W2</title></bookmark></folder>"
    "<folder><title>Empty</title></folder></xbel>";

// dir and settings are declared before session on purpose: members are built in declaration order,
// and session's initializer uses both.
struct Doc {
  TempDir dir;
  TXMLAppSettingType settings;
  TBookmarkSession session{dir.path(), &settings};
  Doc() {
    WriteFile(dir / "b.xbel", kTree);
    session.Open(dir / "b.xbel");
  }
  // Walks a slash-separated path down from the root, taking at each level the first subfolder
  // whose title matches. An empty path leaves the root itself.
  TXMLFolderType Folder(std::string_view path) {
    TXMLContainerType c = session.Root();
    std::size_t pos = 0;
    while (pos < path.size()) {
      const std::size_t end = path.find('/', pos);
      // With no further '/', npos as the length takes the rest of the path as the last name.
      const std::string_view name = path.substr(pos, end == std::string_view::npos ? path.npos : end - pos);
      TXMLFolderType found;
      c.Folder().ForEach([&](TXMLFolderType f) {
        // !found keeps the first match when two sibling folders share a title.
        if (!found && f.Title() == name) found = f;
      });
      c = found;
      pos = end == std::string_view::npos ? path.size() : end + 1;
    }
    // Rewraps whatever container was reached as a folder, so Folder("") hands back the root node.
    return TXMLFolderType(c.Node());
  }
  // Returns the first record with that title, or a default-constructed handle when none matches.
  TXMLBookmarkType Bookmark(std::string_view title) {
    for (TBmkRec* r : session.Records())
      if (r->Title() == title) return r->Bookmark;
    return {};
  }
  // Lists only the direct bookmark and folder children, in document order; title and desc elements
  // are skipped.
  std::vector<std::string> Titles(TXMLContainerType c) {
    std::vector<std::string> out;
    for (pugi::xml_node n = c.Node().first_child(); n; n = n.next_sibling())
      if (std::string_view(n.name()) == "bookmark" || std::string_view(n.name()) == "folder")
        out.emplace_back(TXMLItemType(n).Title());
    return out;
  }
};

// ---------------------------------------------------------------- action states

struct StateCase {
  const char* name;
  TViewState state;
  // Actions named in neither list are not checked by that case.
  std::vector<TAction> on;
  std::vector<TAction> off;
};

// Each case fixes a view state and lists actions that must be on and actions that must be off.
class ActionStatesTest : public testing::TestWithParam<StateCase> {};

TEST_P(ActionStatesTest, EnablesByFocusSelectionAndClipboard) {
  const StateCase& c = GetParam();
  const TActionStates st = ActionStates(c.state);
  for (TAction a : c.on) EXPECT_TRUE(st.Enabled(a)) << ActionName(a);
  for (TAction a : c.off) EXPECT_FALSE(st.Enabled(a)) << ActionName(a);
  // Commands that no view state touches are always on.
  for (TAction a : {TAction::FileNew, TAction::FileOpen, TAction::SearchEx, TAction::Sync, TAction::Help})
    EXPECT_TRUE(st.Enabled(a)) << ActionName(a);
}

using A = TAction;
using F = TFocusView;
using K = TFolderFocus;

// The view state is positional. The fourth value is the selected row count, where two rows turn
// off OpenBmk. The fifth is whether the clipboard holds something, as the cut test passes Holds()
// there. A sixth false, as in CutFolderOverItsOwnSubfolder, turns Paste off even with a full
// clipboard. The last lambda turns each case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Table, ActionStatesTest,
    testing::Values(
        StateCase{"ListOneRowInFolder", {F::BookmarkList, K::Folder, true, 1, false},
                  {A::OpenBmk, A::OpenInBrowser, A::Copy, A::Cut, A::Delete, A::SetHot, A::MailTo, A::NewBmk,
                   A::AddFolder, A::DeleteFolder, A::RenameFolder},
                  {A::Paste}},
        StateCase{"ListTwoRows", {F::BookmarkList, K::Folder, true, 2, true},
                  {A::Copy, A::Cut, A::Delete, A::SetHot, A::MailTo, A::Paste},
                  {A::OpenBmk, A::OpenInBrowser}},
        StateCase{"ListEmpty", {F::BookmarkList, K::Folder, false, 0, true},
                  {A::Paste, A::NewBmk},
                  {A::OpenBmk, A::OpenInBrowser, A::Copy, A::Cut, A::Delete, A::SetHot, A::MailTo, A::Share,
                   A::ShareAsPublic, A::DeleteShare}},
        StateCase{"ListUnderAll", {F::BookmarkList, K::Fixed, true, 1, true},
                  {A::OpenBmk, A::OpenInBrowser, A::Delete, A::SetHot, A::NewBmk},
                  {A::Copy, A::Cut, A::Paste, A::AddFolder, A::DeleteFolder, A::RenameFolder,
                   A::ShareFolder}},
        StateCase{"TreeOnFolder", {F::FolderTree, K::Folder, true, 1, true},
                  {A::Copy, A::Cut, A::Paste, A::AddFolder, A::DeleteFolder, A::RenameFolder, A::ShareFolder},
                  {A::Delete}},
        StateCase{"TreeOnEmptyFolder", {F::FolderTree, K::Folder, false, 0, false},
                  {A::Copy, A::Cut, A::AddFolder, A::DeleteFolder},
                  {A::Paste, A::OpenBmk}},
        StateCase{"TreeOnLibraryRoot", {F::FolderTree, K::LibraryRoot, true, 1, true},
                  {A::Paste, A::AddFolder, A::NewBmk},
                  {A::Copy, A::Cut, A::DeleteFolder, A::RenameFolder}},
        StateCase{"TreeOnHot", {F::FolderTree, K::Fixed, true, 1, true},
                  {A::OpenBmk, A::NewBmk},
                  {A::Copy, A::Cut, A::Paste, A::AddFolder, A::DeleteFolder, A::RenameFolder}},
        StateCase{"CutFolderOverItsOwnSubfolder", {F::FolderTree, K::Folder, false, 0, true, false},
                  {A::Copy, A::Cut},
                  {A::Paste}},
        StateCase{"TagListHasNoCopy", {F::TagList, K::Folder, true, 1, true},
                  {A::OpenBmk, A::Paste},
                  {A::Copy, A::Cut, A::Delete}},
        StateCase{"SearchBoxDeletesText", {F::SearchBox, K::Fixed, false, 0, false},
                  {A::Delete},
                  {A::Copy, A::Cut, A::Paste, A::OpenBmk}},
        StateCase{"NoFolderFocused", {F::BookmarkList, K::None, true, 1, true},
                  {A::NewBmk, A::Copy},
                  {A::Paste, A::AddFolder, A::ShareFolder, A::DeleteFolder, A::RenameFolder}}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// The loop assumes TAction values run without gaps from 0 to kActionCount and checks that every
// one has a name.
TEST(ActionNames, AreTheWindowsObjectNames) {
  EXPECT_EQ(ActionName(TAction::NewBmk), "actNewBmk");
  EXPECT_EQ(ActionName(TAction::FileOpen), "FileOpen1");
  EXPECT_EQ(ActionName(TAction::FileSaveAs), "FileSaveAs1");
  EXPECT_EQ(ActionName(TAction::PropertyWindow), "actPropertyWindow");
  for (std::size_t i = 0; i < kActionCount; ++i) EXPECT_FALSE(ActionName(static_cast<TAction>(i)).empty());
}

// ---------------------------------------------------------------- clipboard

TEST(Clipboard, CopyTwoThenOneOtherPastesOnlyTheOneWithItsAttributes) {
  // The second TakeBookmarks replaces the first, so only A is pasted. The copy keeps the id and
  // added attributes. Pasting empties the clipboard, and the records grow from 4 to 5.
  Doc d;
  TableQuestions q;
  TMainCommands cmd(d.session, q);
  const TXMLBookmarkType two[] = {d.Bookmark("W1"), d.Bookmark("W2")};
  cmd.Clipboard().TakeBookmarks(two, false);
  const TXMLBookmarkType one[] = {d.Bookmark("A")};
  cmd.Clipboard().TakeBookmarks(one, false);
  const auto placed = cmd.Clipboard().Paste(d.Folder("Empty"));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(d.Titles(d.Folder("Empty")), std::vector<std::string>{"A"});
  const TXMLBookmarkType copy(placed[0].Node());
  EXPECT_EQ(copy.Id(), "a1");
  EXPECT_EQ(copy.Added(), "2020-01-02T03:04:05Z");
  EXPECT_EQ(d.Titles(d.session.Root()), (std::vector<std::string>{"A", "Work", "Empty"}));  // the original stays
  EXPECT_FALSE(cmd.Clipboard().Holds());
  EXPECT_EQ(d.session.Records().size(), 5u);
}

// The cut marks W1 as a cut item, and pasting moves it out of Work instead of copying it.
TEST(Clipboard, CutBookmarkMovesItAndEmptiesTheClipboard) {
  Doc d;
  TableQuestions q;
  TMainCommands cmd(d.session, q);
  const TXMLBookmarkType w1[] = {d.Bookmark("W1")};
  cmd.Clipboard().TakeBookmarks(w1, true);
  EXPECT_TRUE(cmd.Clipboard().IsCutItem(w1[0]));
  cmd.Clipboard().Paste(d.Folder("Empty"));
  EXPECT_EQ(d.Titles(d.Folder("Empty")), std::vector<std::string>{"W1"});
  EXPECT_EQ(d.Titles(d.Folder("Work")), (std::vector<std::string>{"Projects", "W2"}));
  EXPECT_FALSE(cmd.Clipboard().Holds());
  // With the clipboard emptied by the paste, the action table turns Paste off for the tree.
  EXPECT_FALSE(ActionStates({F::FolderTree, K::Folder, false, 0, cmd.Clipboard().Holds()}).Enabled(A::Paste));
}

// A cut folder never goes into itself or below itself; anywhere else it moves
// with everything inside.
TEST(Clipboard, CutFolderRefusesItsOwnSubtree) {
  // Work itself and its child Projects are refused. Empty and the root ("") accept the folder.
  struct Case {
    const char* target;
    bool moves;
  } cases[] = {{"Work", false}, {"Work/Projects", false}, {"Empty", true}, {"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Doc d;
    TableQuestions q;
    TMainCommands cmd(d.session, q);
    cmd.Clipboard().TakeFolder(d.Folder("Work"), true);
    // The file snapshot proves a refused paste writes nothing to disk.
    const std::string before = test::ReadFile(d.dir / "b.xbel");
    const TXMLContainerType target = d.Folder(c.target);
    // Fits must agree with what Paste then does.
    EXPECT_EQ(cmd.Clipboard().Fits(target), c.moves);
    const auto placed = cmd.Clipboard().Paste(target);
    EXPECT_EQ(placed.size(), c.moves ? 1u : 0u);
    EXPECT_EQ(cmd.Clipboard().Holds(), !c.moves);  // a refused paste keeps the content
    if (c.moves) {
      EXPECT_EQ(TXMLItemType(placed[0].Node()).Title(), "Work");
      // The moved folder becomes a direct child of the target, and its children keep their order.
      EXPECT_EQ(placed[0].Node().parent(), target.Node());
      EXPECT_EQ(d.Titles(TXMLContainerType(placed[0].Node())), (std::vector<std::string>{"W1", "Projects", "W2"}));
    } else {
      EXPECT_EQ(test::ReadFile(d.dir / "b.xbel"), before);
    }
  }
}

// The copy of Work duplicates W1, P1 and W2, so the 4 records become 7. A copy into Work's own
// subfolder is refused as well.
TEST(Clipboard, CopiedFolderBringsItsSubfoldersAndRecords) {
  Doc d;
  TableQuestions q;
  TMainCommands cmd(d.session, q);
  cmd.Clipboard().TakeFolder(d.Folder("Work"), false);
  EXPECT_TRUE(cmd.Clipboard().Paste(d.Folder("Work/Projects")).empty());  // not even a copy goes inside itself
  cmd.Clipboard().Paste(d.Folder("Empty"));
  EXPECT_EQ(d.Titles(d.Folder("Empty/Work")), (std::vector<std::string>{"W1", "Projects", "W2"}));
  EXPECT_EQ(d.Titles(d.Folder("Empty/Work/Projects")), std::vector<std::string>{"P1"});
  EXPECT_EQ(d.session.Records().size(), 7u);
}

TEST(Clipboard, NeverTakesTheRootAndDropsWhatLeavesTheDocument) {
  Doc d;
  // The single scripted yes answers the folder-delete question.
  TableQuestions q({true});
  TMainCommands cmd(d.session, q);
  cmd.Clipboard().TakeFolder(TXMLFolderType(d.session.Root().Node()), false);
  EXPECT_FALSE(cmd.Clipboard().Holds());

  const TXMLBookmarkType p1[] = {d.Bookmark("P1")};
  cmd.Clipboard().TakeBookmarks(p1, true);
  EXPECT_TRUE(cmd.DeleteFolder(d.Folder("Work")));  // P1 goes with its folder
  EXPECT_FALSE(cmd.Clipboard().Holds());
  EXPECT_TRUE(cmd.Clipboard().Paste(d.Folder("Empty")).empty());

  cmd.Clipboard().TakeFolder(d.Folder("Empty"), false);
  // Reopening loads a new document, so the held folder handle no longer counts.
  d.session.Open(d.dir / "b.xbel");  // another document: the handles are gone
  EXPECT_FALSE(cmd.Clipboard().Holds());
}

// ---------------------------------------------------------------- delete questions

TEST(DeleteCommands, AskByTheTable) {
  // One row gets the singular question and several rows the plural one. Deleting A, W1 and P1
  // removes only A from the root list; Work stays, still holding W2 and Projects.
  struct Case {
    std::vector<const char*> rows;
    bool answer;
    const char* question;
    std::vector<std::string> rootAfter;
  } cases[] = {
      {{"A"}, true, "Are you sure to delete the bookmark?", {"Work", "Empty"}},
      {{"A"}, false, "Are you sure to delete the bookmark?", {"A", "Work", "Empty"}},
      {{"A", "W1", "P1"}, true, "Are you sure to delete the bookmarks?", {"Work", "Empty"}},
  };
  for (const Case& c : cases) {
    Doc d;
    TableQuestions q({c.answer});
    TMainCommands cmd(d.session, q);
    std::vector<TXMLBookmarkType> rows;
    for (const char* t : c.rows) rows.push_back(d.Bookmark(t));
    EXPECT_EQ(cmd.DeleteBookmarks(rows), c.answer);
    EXPECT_EQ(q.asked, std::vector<std::string>{c.question});
    EXPECT_EQ(d.Titles(d.session.Root()), c.rootAfter);
    // Saved at once: the file on disk says the same.
    TBookmarkSession again;
    again.Open(d.dir / "b.xbel");
    EXPECT_EQ(again.Records().size(), d.session.Records().size());
  }
}

TEST(DeleteCommands, FolderQuestionAndNoKeepsIt) {
  for (bool yes : {false, true}) {
    Doc d;
    TableQuestions q({yes});
    TMainCommands cmd(d.session, q);
    EXPECT_EQ(cmd.DeleteFolder(d.Folder("Work")), yes);
    EXPECT_EQ(q.asked, std::vector<std::string>{"Do you want to delete this folder?"});
    // Yes removes Work with W1, P1 and W2, leaving only A; no keeps all 4 records.
    EXPECT_EQ(d.session.Records().size(), yes ? 1u : 4u);
  }
}

// ---------------------------------------------------------------- hot, open, mail

TEST(Commands, OpenInBrowserCountsTheVisitOnlyWhenTheBrowserStarted) {
  Doc d;
  TableQuestions q;
  TMainCommands cmd(d.session, q);
  std::vector<std::string> opened;
  bool works = false;
  // The launcher's return value says whether the browser started; both calls receive the
  // bookmark's URL.
  cmd.SetBrowserLauncher([&](const std::string& url) {
    opened.push_back(url);
    return works;
  });
  const TXMLBookmarkType a = d.Bookmark("A");
  // The failed start reports one error and leaves VisitCount at 0. After the successful start it
  // is 1, and the session still does not count as modified.
  EXPECT_FALSE(cmd.OpenInBrowser(a));
  EXPECT_EQ(d.session.FindRecord(a)->VisitCount, 0);
  EXPECT_EQ(q.errors.size(), 1u);
  works = true;
  EXPECT_TRUE(cmd.OpenInBrowser(a));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://a.example/", "http://a.example/"}));
  EXPECT_EQ(d.session.FindRecord(a)->VisitCount, 1);
  EXPECT_FALSE(d.session.Modified());
}

TEST(Commands, MailToPutsTheListingOnTheClipboardAndOpensTheMailProgram) {
  Doc d;
  TableQuestions q;
  TMainCommands cmd(d.session, q);
  std::string clip;
  std::vector<std::string> shell;
  cmd.SetClipboardWriter([&](const std::string& t) { clip = t; });
  cmd.SetShellOpener([&](const std::string& url) {
    shell.push_back(url);
    return true;
  });
  const TXMLBookmarkType rows[] = {d.Bookmark("W1"), d.Bookmark("A")};
  EXPECT_TRUE(cmd.MailTo(rows));
  // Each bookmark gives its title, CRLF, "link: " and its URL, then a blank line, in row order. A
  // description follows the URL after a backslash and "desc: ".
  EXPECT_EQ(clip, "W1\r\nlink: http://w1.example/\r\n\r\nA\r\nlink: http://a.example/\\desc: about a\r\n\r\n");
  EXPECT_EQ(q.notices, std::vector<std::string>{kMailCopied});
  EXPECT_EQ(shell, std::vector<std::string>{"mailto:?subject=A%20link%20for%20you"});
  // With no rows there is nothing to mail, so MailTo returns false.
  EXPECT_FALSE(cmd.MailTo({}));
}

TEST(Commands, HotToggleFlipsEachByItsOwnState) {
  Doc d;
  d.session.EditBookmark(d.Bookmark("A"), TBookmarkFields{.hot = true});
  const TXMLBookmarkType rows[] = {d.Bookmark("A"), d.Bookmark("W1")};
  // Each row flips its own flag: A goes from hot to not hot while W1 becomes hot, rather than both
  // getting one value.
  d.session.ToggleHot(rows);
  EXPECT_FALSE(TXbelBuilder::IsHot(d.Bookmark("A")));
  EXPECT_TRUE(TXbelBuilder::IsHot(d.Bookmark("W1")));
}

// ---------------------------------------------------------------- file commands

TEST(FileCommands, OverwriteQuestionsAndLoadFailure) {
  Doc d;
  WriteFile(d.dir / "other.xbel", "<xbel version=\"1.0\"/>");
  WriteFile(d.dir / "broken.xbel", "<xbel><unclosed>");
  {
    // Answering no to the overwrite question stops NewFile and leaves the session on b.xbel;
    // SaveAs asks its own overwrite question.
    TableQuestions q({false});
    TMainCommands cmd(d.session, q);
    EXPECT_FALSE(cmd.NewFile(d.dir / "other.xbel"));
    EXPECT_EQ(q.asked, std::vector<std::string>{kAskOverwriteNew});
    EXPECT_EQ(d.session.File(), d.dir / "b.xbel");
    EXPECT_FALSE(cmd.SaveAs(d.dir / "other.xbel"));
    EXPECT_EQ(q.asked.back(), kAskOverwriteSaveAs);
  }
  {
    TableQuestions q;
    TMainCommands cmd(d.session, q);
    // A file that does not parse reports kCannotOpenFile and keeps the open document with its 4
    // records.
    EXPECT_FALSE(cmd.OpenFile(d.dir / "broken.xbel"));
    EXPECT_EQ(q.errors, std::vector<std::string>{kCannotOpenFile});
    EXPECT_EQ(d.session.File(), d.dir / "b.xbel");
    EXPECT_EQ(d.session.Records().size(), 4u);
    EXPECT_FALSE(cmd.OpenFile(d.dir / "missing.xbel"));  // changes nothing, says nothing
    EXPECT_EQ(q.errors.size(), 1u);
    // A well-formed but empty XBEL opens with no records, and NewFile on a path that does not
    // exist yet creates the file.
    EXPECT_TRUE(cmd.OpenFile(d.dir / "other.xbel"));
    EXPECT_TRUE(d.session.Records().empty());
    EXPECT_TRUE(cmd.NewFile(d.dir / "fresh.xbel"));
    EXPECT_TRUE(fs::exists(d.dir / "fresh.xbel"));
  }
}

// ---------------------------------------------------------------- search

TEST(Search, ConditionsAndHistory) {
  TSearchScope scope;
  scope.all = false;
  scope.link = scope.tags = true;
  // Turning off the all-fields scope leaves only the chosen fields, here link and tags. A default
  // scope searches sfAll.
  const TSearchCondition dlg = DialogSearchCondition("a b", scope);
  EXPECT_EQ(dlg.Fields, sfLink | sfTags);
  EXPECT_TRUE(dlg.AllWords);
  EXPECT_EQ(DialogSearchCondition("x", TSearchScope{}).Fields, sfAll);

  TSearchHistory h;
  // Newest entries come first, empty text is dropped, and a repeat moves to the front: one, two,
  // skip "", then one gives [one, two].
  for (const char* t : {"one", "two", "", "one"}) h.Add(t);
  EXPECT_EQ(h.Items(), (std::vector<std::string>{"one", "two"}));
  // After forty more adds the list is cut to kLimit, with the newest, "t39", first.
  for (int i = 0; i < 40; ++i) h.Add("t" + std::to_string(i));
  EXPECT_EQ(h.Items().size(), TSearchHistory::kLimit);
  EXPECT_EQ(h.Items().front(), "t39");
}

}  // namespace
}  // namespace tessellink
