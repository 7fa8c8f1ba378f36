/*
 * Drives TBookmarkSession through its edits and checks what it tells listeners, what it keeps in
 * its record list and what it writes to disk. Recorder is the listener: it logs each change as a
 * line of text, checks that every position and record range in an event is true of the document at
 * that moment, and rebuilds a copy of the record list from the event ranges alone. SessionTest
 * opens a fixed tree from a temporary file. Each case in a table of operations must match its
 * expected events and folders, leave records equal to a fresh build and be saved at once. Further
 * tests cover random bulk edits, opening, new files, saving elsewhere, failed saves and the
 * default-file rule.
 */
#include "session/bookmark_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/errors.h"
#include "settings/app_settings.h"
#include "store/xbel_document.h"
#include "support/test_support.h"
#include "sync/sync_record.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Bookmarks A and B at the top; folder Work with W1, Projects (P1, P2) and W2;
// an empty folder Empty; a separator that is no item.
constexpr const char* kTree =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://a/'><title>A</title></bookmark>"
    "<folder><title>Work</title>"
    "<bookmark href='http://w1/'><title>W1</title></bookmark>"
    "<folder><title>Projects</title><bookmark href='http://p1/'><title>P1</title></bookmark>"
    "<bookmark href='http://p2/'><title>P2</title></bookmark></folder>"
    "<separator/><bookmark href='http://w2/'><title>W2</title></bookmark></folder>"
    "<folder><title>Empty</title></folder>"
    "<bookmark href='http://b/'><title>B</title></bookmark></xbel>";

// The folder path of a container as the program writes it: "\" for the root.
std::string PathOf(pugi::xml_node container) {
  // Walks up to the root, putting each folder's title and a backslash in front, so Projects gives
  // Work\Projects\.
  if (IsXbelRootNode(container)) return "\\";
  std::string path;
  for (pugi::xml_node n = container; n && !IsXbelRootNode(n); n = n.parent())
    path = std::string(TXMLFolderType(n).Title()) + "\\" + path;
  return path;
}

// Goes depth first, each folder before its subfolders, in document order; for kTree this gives
// Work, Work\Projects, Empty.
void FolderPaths(pugi::xml_node container, std::vector<std::string>& out) {
  for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
    if (!IsFolderNode(c)) continue;
    out.push_back(PathOf(c));
    FolderPaths(c, out);
  }
}

std::vector<std::string> FolderPaths(TBookmarkSession& s) {
  std::vector<std::string> out;
  FolderPaths(s.Root().Node(), out);
  return out;
}

// Gives the parent's path, then the row among all items and the row among items of the same kind.
// W2 in Work, after W1 and Projects with the separator not counted, is 2/1.
std::string PlaceText(const TItemPlace& p) {
  return PathOf(p.parent.Node()) + " " + std::to_string(p.row) + "/" + std::to_string(p.kindRow);
}

// Writes each event down, checks that its positions are the truth of the
// document and record list at that moment, and keeps a copy of the record
// list from the events alone, as a list model would.
class Recorder : public ISessionListener {
 public:
  // The mirror starts from the list at construction, so a Recorder must be made after any setup
  // and before the operation it watches; the destructor removes it again.
  explicit Recorder(TBookmarkSession& s) : s_(s) {
    s_.AddListener(this);
    mirror_.assign(s_.Records().begin(), s_.Records().end());
  }
  ~Recorder() override { s_.RemoveListener(this); }

  std::vector<std::string> events;
  std::vector<std::string> faults;
  // Changed only in the After handlers, from event ranges; it is reread from the session only on a
  // reset.
  std::vector<TBmkRec*> mirror_;

  // Before an insert the item does not exist yet, so its place is logged but not checked.
  void BeforeInsert(const TItemEvent& e) override {
    Check(!e.item, "an insert names its item before it exists");
    Log("insert", e);
  }
  void AfterInsert(const TItemEvent& e) override {
    CheckAt(e, e.place);
    // The new records are taken from the session's list at the same range, so the session must
    // already hold them there when it calls this.
    mirror_.insert(mirror_.begin() + e.recordFirst, s_.Records().Items().begin() + e.recordFirst,
                   s_.Records().Items().begin() + e.recordFirst + e.recordCount);
  }
  void BeforeRemove(const TItemEvent& e) override {
    CheckAt(e, e.place);
    Log("remove", e);
  }
  void AfterRemove(const TItemEvent& e) override {
    Check(!e.item, "a removed item is still named");
    mirror_.erase(mirror_.begin() + e.recordFirst, mirror_.begin() + e.recordFirst + e.recordCount);
  }
  void BeforeMove(const TItemEvent& e) override {
    CheckAt(e, e.place);
    Log("move", e);
  }
  void AfterMove(const TItemEvent& e) override {
    CheckAt(e, e.to);
    // The block is taken out first and put back at recordTo, so recordTo counts positions in the
    // list without the moved records. For example, moving A (r0+1) to the end of Projects leaves
    // W1, P1, P2, W2, B, and r3 then puts A after P2.
    std::vector<TBmkRec*> moving(mirror_.begin() + e.recordFirst, mirror_.begin() + e.recordFirst + e.recordCount);
    mirror_.erase(mirror_.begin() + e.recordFirst, mirror_.begin() + e.recordFirst + e.recordCount);
    mirror_.insert(mirror_.begin() + e.recordTo, moving.begin(), moving.end());
  }
  void BeforeChange(const TItemEvent& e) override {
    CheckAt(e, e.place);
    Log("change", e);
  }
  void AfterChange(const TItemEvent& e) override { CheckAt(e, e.place); }
  void BeforeBulk() override {
    // Bulks may not nest; their events are bracketed by bulk { and } in the log.
    Check(!inBulk_, "bulk inside a bulk");
    inBulk_ = true;
    events.push_back("bulk {");
  }
  void AfterBulk() override {
    Check(inBulk_, "a bulk ends that did not begin");
    inBulk_ = false;
    events.push_back("}");
  }
  void DocumentSaved() override { Check(!inBulk_, "saved before the bulk ended"); }
  void BeforeReset() override { events.push_back("reset"); }
  // Reset events carry no ranges, so the mirror is copied from the session again.
  void AfterReset() override { mirror_.assign(s_.Records().begin(), s_.Records().end()); }
  void BundlesChanged() override { events.push_back("bundles"); }

 private:
  void Log(const char* what, const TItemEvent& e) {
    std::string text = std::string(what) + (e.kind == TItemKind::Folder ? " folder " : " bookmark ") +
                       PlaceText(e.place) + " r" + std::to_string(e.recordFirst) + "+" +
                       std::to_string(e.recordCount);
    if (std::string_view(what) == "move") text += " -> " + PlaceText(e.to) + " r" + std::to_string(e.recordTo);
    events.push_back(text);
  }
  void Check(bool ok, const std::string& what) {
    if (!ok) faults.push_back(what);
  }
  // The item stands where the event says, and its bookmarks' records fill the range.
  void CheckAt(const TItemEvent& e, const TItemPlace& at) {
    // Counts the items before the node in its parent for both row and same-kind row, skipping
    // anything that is neither bookmark nor folder, such as separators. A folder's records must be
    // all the bookmarks below it in document order, found by XPath. Reading stops at the end of
    // the list, so a short list gives faults rather than reading past the end.
    const pugi::xml_node n = e.item.Node();
    Check(static_cast<bool>(n), "no item");
    if (!n) return;
    Check(n.parent() == at.parent.Node(), "parent of " + PlaceText(at));
    int row = 0, kindRow = 0;
    for (pugi::xml_node c = n.parent().first_child(); c != n; c = c.next_sibling()) {
      if (!IsBookmarkNode(c) && !IsFolderNode(c)) continue;
      ++row;
      if (IsFolderNode(c) == IsFolderNode(n)) ++kindRow;
    }
    Check(row == at.row && kindRow == at.kindRow, "rows of " + PlaceText(at));
    // Comparing addresses tells whether the caller passed the event's target place, whose records
    // start at recordTo.
    const int first = &at == &e.to ? e.recordTo : e.recordFirst;
    std::vector<pugi::xml_node> inside;
    if (IsBookmarkNode(n)) {
      inside.push_back(n);
    } else {
      for (pugi::xpath_node x : n.select_nodes(".//bookmark")) inside.push_back(x.node());
    }
    Check(static_cast<int>(inside.size()) == e.recordCount, "record count");
    for (std::size_t i = 0; i < inside.size() && first + i < s_.Records().size(); ++i)
      Check(s_.Records()[first + i]->Bookmark.Node() == inside[i], "record range");
  }
  TBookmarkSession& s_;
  bool inBulk_ = false;
};

// The record list equals a fresh build: the same bookmarks in document order
// with the same texts.
void ExpectFreshRecords(TBookmarkSession& s) {
  // Rebuilds records from the current document and compares each one with the session's by
  // bookmark, every field and visit count; it also checks that FindRecord returns the session's
  // own record.
  TBmkRecList fresh;
  s.Builder().BuildRecords(fresh);
  ASSERT_EQ(s.Records().size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    const TBmkRec& a = *s.Records()[i];
    const TBmkRec& b = *fresh[i];
    EXPECT_EQ(a.Bookmark, b.Bookmark) << i;
    for (int f = 0; f < TBmkRec::kFieldCount; ++f)
      EXPECT_EQ(a.Get(static_cast<TBmkRec::Field>(f)), b.Get(static_cast<TBmkRec::Field>(f))) << i;
    EXPECT_EQ(a.VisitCount, b.VisitCount);
    EXPECT_EQ(s.FindRecord(a.Bookmark), &a);
  }
}

class SessionTest : public testing::Test {
 public:
  // Each test gets its own temporary folder, with kTree written to mine.xbel and opened.
  SessionTest() {
    WriteFile(file_, kTree);
    session_.Open(file_);
  }
  pugi::xml_node Node(const char* title) {
    // Finds the first element in document order whose title child equals the text; titles in kTree
    // are unique, so each one names a single item.
    const std::string query = std::string("//*[title='") + title + "']";
    return session_.Root().Node().select_node(query.c_str()).node();
  }
  TXMLElement Item(const char* title) { return TXMLElement(Node(title)); }
  TXMLContainerType Folder(const char* title) { return TXMLContainerType(Node(title)); }
  TXMLBookmarkType Bookmark(const char* title) { return TXMLBookmarkType(Node(title)); }

 protected:
  // Members initialise in declaration order: file_ needs dir_, and session_ needs both dir_ and
  // the address of settings_.
  TempDir dir_;
  fs::path file_ = dir_ / "mine.xbel";
  TXMLAppSettingType settings_;
  TBookmarkSession session_{dir_.path(), &settings_};
};

// The folder paths of the unchanged kTree.
const std::vector<std::string> kFolders = {"Work\\", "Work\\Projects\\", "Empty\\"};

// events lists the expected log lines in order, folders the folder paths after the run, and
// refused whether run must throw AppError.
struct OperationCase {
  const char* name;
  std::function<void(SessionTest&, TBookmarkSession&)> run;
  std::vector<std::string> events;
  std::vector<std::string> folders;
  bool refused = false;
};

class SessionOperations : public SessionTest, public testing::WithParamInterface<OperationCase> {};

TEST_P(SessionOperations, TellWhatChangedAndKeepTheRecordsInStep) {
  const OperationCase& c = GetParam();
  Recorder recorder(session_);
  // Kept to show that an operation with no events writes nothing.
  const std::string before = ReadFile(file_);
  bool refused = false;
  try {
    c.run(*this, session_);
  } catch (const AppError&) {
    refused = true;
  }
  EXPECT_EQ(refused, c.refused);
  EXPECT_EQ(recorder.events, c.events);
  EXPECT_EQ(recorder.faults, std::vector<std::string>{});
  EXPECT_EQ(FolderPaths(session_), c.folders);
  ExpectFreshRecords(session_);
  EXPECT_TRUE(std::equal(recorder.mirror_.begin(), recorder.mirror_.end(), session_.Records().begin(),
                         session_.Records().end()))
      << "the events alone do not give the record list";
  // Saved at once; nothing written when nothing changed.
  EXPECT_FALSE(session_.Modified());
  // With events, the file must equal the document saved in ordinary mode; without them, it must be
  // the untouched original.
  if (c.events.empty()) {
    EXPECT_EQ(ReadFile(file_), before);
  } else {
    EXPECT_EQ(ReadFile(file_), session_.Builder().Document().SaveText(XbelSaveMode::Ordinary));
  }
}

// Copies the list and appends to the copy, leaving the original as it is.
std::vector<std::string> With(std::vector<std::string> folders, std::initializer_list<std::string> more) {
  folders.insert(folders.end(), more);
  return folders;
}

using S = SessionTest;
using B = TBookmarkSession;

// In kTree the records run A r0, W1 r1, P1 r2, P2 r3, W2 r4, B r5, and the top-level rows are A 0,
// Work 1, Empty 2, B 3.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionOperations,
    testing::Values(
        OperationCase{"AddBookmark",
                      [](S& t, B& s) {
                        // The new bookmark goes last in Work, after W1, Projects and W2: row 3,
                        // and same-kind row 2 after W1 and W2. Its record index 5 puts it between
                        // W2 and B.
                        s.AddBookmark(t.Folder("Work"), TBookmarkFields{.title = "N", .href = "http://n/"});
                      },
                      {"insert bookmark Work\\ 3/2 r5+1"},
                      kFolders},
        OperationCase{"AddFolderAtTheTop", [](S&, B& s) { s.AddFolder(s.Root(), "New"); },
                      {"insert folder \\ 4/2 r6+0"},
                      With(kFolders, {"New\\"})},
        OperationCase{"AddFolderIntoAnEmptyFolder", [](S& t, B& s) { s.AddFolder(t.Folder("Empty")); },
                      {"insert folder Empty\\ 0/0 r5+0"},
                      With(kFolders, {"Empty\\New folder\\"})},
        OperationCase{"RemoveAFolderWithItsBookmarks",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("Projects")};
                        // Projects takes its two bookmarks P1 and P2 with it, records 2 and 3.
                        s.Remove(items);
                      },
                      {"remove folder Work\\ 1/0 r2+2"},
                      {"Work\\", "Empty\\"}},
        OperationCase{"RemoveAnItemInsideAnotherOneOfTheList",
                      [](S& t, B& s) {
                        // P1 lies inside Work, which is also listed, so it gets no event of its
                        // own. Once Work is gone, B is row 2 behind A and Empty, and its record is
                        // 1.
                        const TXMLElement items[] = {t.Item("P1"), t.Item("Work"), t.Item("B")};
                        s.Remove(items);
                      },
                      {"bulk {", "remove folder \\ 1/0 r1+4", "remove bookmark \\ 2/1 r1+1", "}"},
                      {"Empty\\"}},
        OperationCase{"RemoveScatteredItemsInTheGivenOrder",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("B"), t.Item("P1"), t.Item("W2"), t.Item("A"),
                                                     t.Item("Empty")};
                        // Each event gives the positions at its own moment: W2 is r3 once P1 is
                        // gone, and Empty is 1/1 with record 2 once A is gone, with only W1 and P2
                        // before it.
                        s.Remove(items);
                      },
                      {"bulk {", "remove bookmark \\ 3/1 r5+1", "remove bookmark Work\\Projects\\ 0/0 r2+1",
                       "remove bookmark Work\\ 2/1 r3+1", "remove bookmark \\ 0/0 r0+1",
                       "remove folder \\ 1/1 r2+0", "}"},
                      {"Work\\", "Work\\Projects\\"}},
        OperationCase{"RemoveTheRootIsRefused",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("A"), s.Root()};
                        // Having the root in the list refuses the whole call before anything
                        // changes, so A stays.
                        s.Remove(items);
                      },
                      {},
                      kFolders,
                      true},
        OperationCase{"MoveABookmarkToAFolderFurtherDown",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("A")};
                        // A goes last in Projects, at row 2/2 after P1 and P2.
                        s.Paste(items, t.Folder("Projects"), PasteMode::Move);
                      },
                      {"move bookmark \\ 0/0 r0+1 -> Work\\Projects\\ 2/2 r3"},
                      kFolders},
        OperationCase{"MoveABookmarkWhoseRecordStays",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("W2")};
                        // Empty lies after Work and before B, so W2's record keeps index 4.
                        s.Paste(items, t.Folder("Empty"), PasteMode::Move);
                      },
                      {"move bookmark Work\\ 2/1 r4+1 -> Empty\\ 0/0 r4"},
                      kFolders},
        OperationCase{"MoveAFolderIntoAnotherOne",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("Work")};
                        // Empty has no bookmarks and lies before B, so Work's four records stay at
                        // index 1.
                        s.Paste(items, t.Folder("Empty"), PasteMode::Move);
                      },
                      {"move folder \\ 1/0 r1+4 -> Empty\\ 0/0 r1"},
                      {"Empty\\", "Empty\\Work\\", "Empty\\Work\\Projects\\"}},
        OperationCase{"MoveManyFromAcrossTheDocumentIntoAFolder",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("W1"), t.Item("B"), t.Item("Empty"), t.Item("P2"),
                                                     t.Item("A")};
                        // The items move one after another to the end of Work, each event giving
                        // its positions at that moment. W1 goes first, from 0/0 to 2/1, behind
                        // Projects and W2.
                        s.Paste(items, t.Folder("Work"), PasteMode::Move);
                      },
                      {"bulk {", "move bookmark Work\\ 0/0 r1+1 -> Work\\ 2/1 r4",
                       "move bookmark \\ 3/1 r5+1 -> Work\\ 3/2 r5", "move folder \\ 2/1 r6+0 -> Work\\ 4/1 r6",
                       "move bookmark Work\\Projects\\ 1/1 r2+1 -> Work\\ 5/3 r5",
                       "move bookmark \\ 0/0 r0+1 -> Work\\ 6/4 r5", "}"},
                      {"Work\\", "Work\\Projects\\", "Work\\Empty\\"}},
        OperationCase{"MoveAFolderAndABookmarkInIt",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("Projects"), t.Item("P1")};
                        // Projects moves first and brings P1 into Empty. P1 is then moved out of
                        // it to the end of Empty, behind Projects, at row 1 and same-kind row 0,
                        // with its record moving to index 4 after P2.
                        s.Paste(items, t.Folder("Empty"), PasteMode::Move);
                      },
                      {"bulk {", "move folder Work\\ 1/0 r2+2 -> Empty\\ 0/0 r3",
                       "move bookmark Empty\\Projects\\ 0/0 r3+1 -> Empty\\ 1/0 r4", "}"},
                      {"Work\\", "Empty\\", "Empty\\Projects\\"}},
        OperationCase{"MoveManyThatAreLastAlready",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("W2")};
                        const TXMLElement both[] = {t.Item("Projects"), t.Item("W2")};
                        // The first paste changes nothing, since W2 is already last. The second
                        // moves Projects behind W2 and then W2 behind Projects, ending in the
                        // original order yet telling both moves.
                        s.Paste(items, t.Folder("Work"), PasteMode::Move);
                        s.Paste(both, t.Folder("Work"), PasteMode::Move);
                      },
                      {"bulk {", "move folder Work\\ 1/0 r2+2 -> Work\\ 2/0 r3",
                       "move bookmark Work\\ 1/1 r2+1 -> Work\\ 2/1 r4", "}"},
                      kFolders},
        OperationCase{"MovingToTheEndOfItsOwnFolderAgainChangesNothing",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("W2")};
                        // No event and, as the test checks, no write.
                        s.Paste(items, t.Folder("Work"), PasteMode::Move);
                      },
                      {},
                      kFolders},
        OperationCase{"AFolderIntoItsOwnSubfolderIsRefused",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("A"), t.Item("Work")};
                        // Work would go into its own subfolder; A, listed first, is not moved
                        // either.
                        s.Paste(items, t.Folder("Projects"), PasteMode::Move);
                      },
                      {},
                      kFolders,
                      true},
        OperationCase{"AFolderIntoItselfIsRefusedAlsoAsACopy",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("Projects")};
                        // Copying a folder into itself is refused, just as moving it would be.
                        s.Paste(items, t.Folder("Projects"), PasteMode::Copy);
                      },
                      {},
                      kFolders,
                      true},
        OperationCase{"CopyAFolderWithItsBookmarks",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("Projects")};
                        // The copy goes last at the top level: row 4 and same-kind row 2, with its
                        // two records after B at index 6.
                        s.Paste(items, s.Root(), PasteMode::Copy);
                      },
                      {"insert folder \\ 4/2 r6+2"},
                      With(kFolders, {"Projects\\"})},
        OperationCase{"CopyBookmarksIntoTheMiddle",
                      [](S& t, B& s) {
                        const TXMLElement items[] = {t.Item("W1"), t.Item("B")};
                        // Each copy lands at the end of Projects in list order: W1 at 2/2 with
                        // record 4 after P2, then B at 3/3 with record 5.
                        s.Paste(items, t.Folder("Projects"), PasteMode::Copy);
                      },
                      {"bulk {", "insert bookmark Work\\Projects\\ 2/2 r4+1",
                       "insert bookmark Work\\Projects\\ 3/3 r5+1", "}"},
                      kFolders},
        OperationCase{"DragAFolderBeforeASibling",
                      [](S& t, B& s) { s.MoveItem(t.Item("Empty"), s.Root(), t.Item("Work")); },
                      {"move folder \\ 2/1 r5+0 -> \\ 1/0 r1"},
                      {"Empty\\", "Work\\", "Work\\Projects\\"}},
        OperationCase{"MoveAFolderToTheEnd", [](S& t, B& s) { s.MoveItem(t.Item("Work"), s.Root()); },
                      {"move folder \\ 1/0 r1+4 -> \\ 3/1 r2"},
                      {"Empty\\", "Work\\", "Work\\Projects\\"}},
        OperationCase{"AnItemPutBeforeTheItemItStandsBeforeStays",
                      [](S& t, B& s) { s.MoveItem(t.Item("Empty"), s.Root(), t.Item("B")); },
                      {},
                      kFolders},
        OperationCase{"RenameAFolder", [](S& t, B& s) { s.RenameFolder(TXMLFolderType(t.Node("Projects")), " Plans\t"); },
                      {"change folder Work\\ 1/0 r2+2"},
                      {"Work\\", "Work\\Plans\\", "Empty\\"}},
        OperationCase{"EditABookmark",
                      [](S& t, B& s) {
                        s.EditBookmark(t.Bookmark("P2"),
                                       TBookmarkFields{.title = "P2b", .tags = "x y", .desc = "d", .hot = true});
                      },
                      {"change bookmark Work\\Projects\\ 1/1 r3+1"},
                      kFolders},
        OperationCase{"ToggleHot",
                      [](S& t, B& s) {
                        const TXMLBookmarkType list[] = {t.Bookmark("A"), t.Bookmark("B")};
                        // Toggling several bookmarks is one bulk with a change per bookmark.
                        s.ToggleHot(list);
                      },
                      {"bulk {", "change bookmark \\ 0/0 r0+1", "change bookmark \\ 3/1 r5+1", "}"},
                      kFolders},
        OperationCase{"ShareMarkThatIsAlreadySet",
                      [](S& t, B& s) {
                        s.SetShareMark(t.Bookmark("A"), "public");
                        // Setting the mark a bookmark already has gives no event.
                        s.SetShareMark(t.Bookmark("A"), "public");
                      },
                      {"change bookmark \\ 0/0 r0+1"},
                      kFolders},
        OperationCase{"Bundles",
                      [](S&, B& s) {
                        TBundleList bundles;
                        bundles.Add("Daily");
                        // Bundles touch no item, so the event has no places.
                        s.SaveBundles(bundles);
                      },
                      {"bundles"},
                      kFolders},
        OperationCase{"ChangeTheWholeDocument",
                      [](S&, B& s) {
                        // The callback edits the whole document and the session tells it as one
                        // reset; the mirror is then rebuilt.
                        s.ChangeDocument([](TXbelBuilder& b) {
                          TXbelBuilder::AppendFolder(TXbelBuilder::AppendFolder(b.Root()));
                          return true;
                        });
                      },
                      {"reset"},
                      With(kFolders, {"New folder\\", "New folder\\New folder\\"})}),
    [](const auto& info) { return std::string(info.param.name); });

// Many items at once on a larger tree: every event of a bulk Remove, Paste (a
// move or a copy) and ToggleHot is the truth at its moment and the events alone give the record list.
TEST(SessionBulk, ManyItemsAtOnceAreToldAsSingleChanges) {
  // Builds six folders. Each holds five bookmarks, a subfolder with four bookmarks or none (none
  // for folders 0 and 3), a separator and three more bookmarks, and is followed by two top-level
  // bookmarks. n numbers the bookmarks across the whole document, 76 in all.
  std::string xbel = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">";
  int n = 0;
  const auto bookmarks = [&](int count) {
    for (int i = 0; i < count; ++i, ++n)
      xbel += "<bookmark href='http://b" + std::to_string(n) + "/'><title>b" + std::to_string(n) + "</title></bookmark>";
  };
  for (int f = 0; f < 6; ++f) {
    xbel += "<folder><title>f" + std::to_string(f) + "</title>";
    bookmarks(5);
    xbel += "<folder><title>f" + std::to_string(f) + "x</title>";
    bookmarks(f % 3 == 0 ? 0 : 4);
    xbel += "</folder><separator/>";
    bookmarks(3);
    xbel += "</folder>";
    bookmarks(2);
  }
  xbel += "</xbel>";
  TempDir dir;
  const fs::path file = dir / "many.xbel";
  // One fixed seed, so every run draws the same rounds.
  std::mt19937 random(7);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Rewritten each round so that every round starts from the same tree.
    WriteFile(file, xbel);
    TBookmarkSession s;
    s.Open(file);
    std::vector<pugi::xml_node> all;  // every item, folders included
    for (pugi::xpath_node x : s.Root().Node().select_nodes("//bookmark | //folder")) all.push_back(x.node());
    std::vector<pugi::xml_node> folders;
    for (pugi::xml_node x : all)
      if (IsFolderNode(x)) folders.push_back(x);
    // Some distinct items, none inside another, in a shuffled order.
    std::shuffle(all.begin(), all.end(), random);
    // The target is drawn first so that items holding it can be left out, since a move into a
    // descendant is refused.
    const pugi::xml_node target = folders[random() % folders.size()];
    std::vector<TXMLElement> items;
    for (pugi::xml_node x : all) {
      // Up to 4 items in round 0, and one more each round after that.
      if (items.size() >= 4 + static_cast<std::size_t>(round)) break;
      const auto related = [&](TXMLElement o) {
        return B::Holds(o, TXMLElement(x)) || B::Holds(TXMLElement(x), o);
      };
      // An item is kept only if it neither holds nor lies inside an item already chosen, and does
      // not hold the target.
      if (std::none_of(items.begin(), items.end(), related) && !B::Holds(TXMLElement(x), TXMLElement(target)))
        items.push_back(TXMLElement(x));
    }
    Recorder recorder(s);
    // Rounds cycle through remove, move, copy and toggling hot; the last applies only to the
    // bookmarks among the items.
    switch (round % 4) {
      case 0: s.Remove(std::span<const TXMLElement>(items)); break;
      case 1: s.Paste(items, TXMLContainerType(target), PasteMode::Move); break;
      case 2: s.Paste(items, TXMLContainerType(target), PasteMode::Copy); break;
      default: {
        std::vector<TXMLBookmarkType> marks;
        for (TXMLElement e : items)
          if (IsBookmarkNode(e.Node())) marks.emplace_back(e.Node());
        s.ToggleHot(marks);
      }
    }
    EXPECT_EQ(recorder.faults, std::vector<std::string>{});
    EXPECT_EQ(recorder.events.front(), "bulk {");
    EXPECT_EQ(recorder.events.back(), "}");
    ExpectFreshRecords(s);
    EXPECT_TRUE(std::equal(recorder.mirror_.begin(), recorder.mirror_.end(), s.Records().begin(), s.Records().end()));
  }
}

TEST_F(SessionTest, EditsReachTheBookmarkAndItsRecord) {
  const TXMLBookmarkType p2 = Bookmark("P2");
  session_.EditBookmark(p2, TBookmarkFields{.title = "P2b", .tags = "x [hot]", .desc = "d", .modified = "2020-01-02"});
  const TBmkRec* rec = session_.FindRecord(p2);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Title(), "P2b");
  EXPECT_EQ(rec->Tags(), "x [hot]");
  EXPECT_EQ(rec->Desc(), "d");
  EXPECT_EQ(rec->Modified(), "2020-01-02");
  // Not hot means not hot, whatever the letter case of the mark.
  session_.EditBookmark(p2, TBookmarkFields{.hot = false});
  EXPECT_FALSE(TXbelBuilder::IsHot(p2));
  EXPECT_EQ(rec->Tags(), "x ");
  session_.EditBookmark(p2, TBookmarkFields{.hot = true});
  EXPECT_EQ(rec->Tags(), "x  [Hot]");
}

TEST_F(SessionTest, OpenAndNewFileResetAndAFileThatDoesNotLoadChangesNothing) {
  Recorder recorder(session_);
  const fs::path broken = dir_ / "broken.xbel";
  WriteFile(broken, "<xbel><bookmark");
  // A file that does not load throws, leaves the session on its old file with its six records, and
  // sends no reset.
  EXPECT_THROW(session_.Open(broken), XbelLoadError);
  EXPECT_EQ(session_.File(), file_);
  EXPECT_EQ(session_.Records().size(), 6u);

  const fs::path fresh = dir_ / "fresh.xbel";
  // NewFile writes the empty document at once.
  session_.NewFile(fresh);
  EXPECT_EQ(session_.File(), fresh);
  EXPECT_TRUE(session_.Records().empty());
  EXPECT_TRUE(ReadFile(fresh).starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<xbel version=\"1.0\""));

  session_.Open(file_);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"reset", "reset"}));
  EXPECT_EQ(session_.Records().size(), 6u);
  ExpectFreshRecords(session_);
}

TEST_F(SessionTest, StartNewWritesNothingUntilTheFirstChangeAndNeverReplacesAFile) {
  // StartNew refuses a path that already exists and leaves that file as it was.
  EXPECT_THROW(session_.StartNew(file_), AppError);
  EXPECT_EQ(ReadFile(file_), kTree);
  const fs::path later = dir_ / "later.xbel";
  session_.StartNew(later);
  // Nothing is written until the first change; the two header checks pin the first save and the
  // later ones.
  EXPECT_FALSE(fs::exists(later));
  session_.AddFolder(session_.Root(), "F");
  EXPECT_TRUE(ReadFile(later).starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n")) << ReadFile(later);
  session_.AddFolder(session_.Root(), "G");
  EXPECT_TRUE(ReadFile(later).starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << ReadFile(later);
}

TEST_F(SessionTest, SaveAsAppendsTheExtensionAndMovesOn) {
  // The extension check is case sensitive, so copy.XBEL still gets .xbel appended; later edits go
  // to the copy, and the original stays as it was.
  ASSERT_TRUE(session_.SaveAs(dir_ / "copy.XBEL"));
  EXPECT_EQ(session_.File(), dir_ / "copy.XBEL.xbel");
  session_.AddFolder(session_.Root(), "Only in the copy");
  EXPECT_NE(ReadFile(dir_ / "copy.XBEL.xbel").find("Only in the copy"), std::string::npos);
  EXPECT_EQ(ReadFile(file_), kTree);
}

// A save that fails is reported, keeps the change in memory and the document
// modified; the next save writes it.
TEST_F(SessionTest, AFailedSaveLosesNothing) {
  struct Failures : ISessionListener {
    std::vector<std::string> messages;
    void SaveFailed(const std::string& m) override { messages.push_back(m); }
  } failures;
  session_.AddListener(&failures);
  fs::remove(file_);
  fs::create_directory(file_);  // the file's place is taken: the write cannot land
  // One change gives exactly one SaveFailed message, which is also kept as LastSaveError.
  session_.AddFolder(session_.Root(), "Kept");
  EXPECT_TRUE(session_.Modified());
  ASSERT_EQ(failures.messages.size(), 1u);
  EXPECT_EQ(session_.LastSaveError(), failures.messages[0]);
  EXPECT_EQ(FolderPaths(session_), With(kFolders, {"Kept\\"}));

  // With the directory gone, an explicit save succeeds.
  fs::remove(file_);
  EXPECT_TRUE(session_.SaveDocument());
  EXPECT_FALSE(session_.Modified());
  EXPECT_NE(ReadFile(file_).find("Kept"), std::string::npos);
  session_.RemoveListener(&failures);

  // A session with no file cannot save, so a change leaves it modified, with kNoFileMessage as the
  // error.
  TBookmarkSession untitled;
  untitled.AddFolder(untitled.Root(), "x");
  EXPECT_TRUE(untitled.Modified());
  EXPECT_EQ(untitled.LastSaveError(), kNoFileMessage);
}

// The local-change rule: a change of the default file, however the session
// reached it, raises the local version; a change of another file does not.
TEST(SessionDefaultFile, ChangesOfTheDefaultFileMarkALocalChange) {
  TempDir dir;
  WriteFile(dir / "default.xbel", kTree);
  WriteFile(dir / "other.xbel", kTree);
  fs::create_symlink(dir / "default.xbel", dir / "linked.xbel");
  fs::create_directory(dir / "sub");
  WriteFile(dir / "sub" / "mine.xbel", kTree);
  // An empty setting means default.xbel in the data folder, also when reached through a . step or
  // a symbolic link; a relative setting is taken from the data folder.
  const struct {
    const char* setting;  // DefaultFile
    fs::path open;
    bool marks;
  } cases[] = {
      {"", dir / "default.xbel", true},
      {"", dir / "." / "default.xbel", true},
      {"", dir / "linked.xbel", true},
      {"", dir / "other.xbel", false},
      {"sub/mine.xbel", dir / "sub" / "mine.xbel", true},
      {"sub/mine.xbel", dir / "default.xbel", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open.string() + " with DefaultFile '" + c.setting + "'");
    TXMLAppSettingType settings;
    settings.SetDefaultFile(c.setting);
    TXMLFileInfoType record;
    record.File = dir / kFileInfoFileName;
    // Both versions start at 4, so a marked change shows as 5.
    record.Download.version = record.Local.version = 4;
    SaveFileInfo(record);

    TBookmarkSession session(dir.path(), &settings);
    session.Open(c.open);
    EXPECT_EQ(LoadFileInfo(record.File).Local.version, 4) << "opening alone marks nothing here";
    session.AddFolder(session.Root(), "x");
    EXPECT_EQ(LoadFileInfo(record.File).Local.version, c.marks ? 5 : 4);
    // A visit is saved but is no change for the synchronisation.
    SaveFileInfo(record);
    const int64_t visits = session.Records()[0]->VisitCount;
    session.RecordVisit(*session.Records()[0]);
    EXPECT_EQ(LoadFileInfo(record.File).Local.version, 4);
    EXPECT_EQ(session.Records()[0]->VisitCount, visits + 1);
  }
  // The first change in a folder without a record starts one, marked.
  {
    fs::remove(dir / kFileInfoFileName);
    TXMLAppSettingType settings;
    TBookmarkSession session(dir.path(), &settings);
    session.Open(dir / "default.xbel");
    session.AddFolder(session.Root(), "y");
    const TXMLFileInfoType started = LoadFileInfo(dir / kFileInfoFileName);
    EXPECT_EQ(started.Local.version, 1);
    EXPECT_EQ(started.Download.version, 0);
  }
  // Without a data folder no file is the default file.
  TBookmarkSession bare;
  bare.Open(dir / "default.xbel");
  EXPECT_TRUE(bare.DefaultFilePath().empty());
  EXPECT_FALSE(bare.IsDefaultFile(dir / "default.xbel"));
}

TEST(SessionDefaultFile, LetterCaseCountsOnlyBeforeASynchronisation) {
  TempDir dir;
  TXMLAppSettingType settings;
  TBookmarkSession session(dir.path(), &settings);
  // With no setting, the default file is default.xbel in the data folder.
  EXPECT_EQ(session.DefaultFilePath(), dir / "default.xbel");
  EXPECT_FALSE(session.IsDefaultFile(dir / "DEFAULT.XBEL"));
  // Only the case-ignoring check matches a different letter case, and it also resolves .. steps.
  EXPECT_TRUE(session.IsDefaultFileIgnoringCase(dir / "DEFAULT.XBEL"));
  EXPECT_TRUE(session.IsDefaultFileIgnoringCase(dir / "x" / ".." / "Default.xbel"));
  // A setting replaces default.xbel, which the case-ignoring check then no longer matches.
  settings.SetDefaultFile((dir / "Elsewhere.xbel").string());
  EXPECT_TRUE(session.IsDefaultFile(dir / "Elsewhere.xbel"));
  EXPECT_FALSE(session.IsDefaultFileIgnoringCase(dir / "default.xbel"));
}

}  // namespace
}  // namespace tessellink
