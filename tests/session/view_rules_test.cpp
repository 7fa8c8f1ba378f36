#include "session/view_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

using test::TempDir;
using test::WriteFile;

std::string Bookmark(const std::string& title, const std::string& tags = "", const std::string& added = "") {
  std::string b = "<bookmark href='http://" + title + "/'";
  if (!added.empty()) b += " added='" + added + "'";
  b += "><title>" + title + "</title>";
  if (!tags.empty())
    b += "<info><metadata owner='http://www.tessellink.net/xbel/tags'>" + tags + "</metadata></info>";
  return b + "</bookmark>";
}

// Root: R1; Daily (D1 [hot], News (N1 news), D2); Notes (T1 (no tags)); R2.
const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">" + Bookmark("R1", "news sport", "2024-01-03") +
    "<folder><title>Daily</title>" + Bookmark("D1", "[hot] Sport", "2024-02-01T10:00:00Z") +
    "<folder><title>News</title>" + Bookmark("N1", "News", "2024-02-01") + "</folder>" +
    Bookmark("D2", "newsletter [Hot]", "2023-12-31") + "</folder>" + "<folder><title>Notes</title>" +
    Bookmark("T1", "", "2024-02-01T09:00:00Z") + "</folder>" + Bookmark("R2", "sport", "") + "</xbel>";

using Titles = std::vector<std::string>;

class ViewRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "v.xbel", kDocument);
    session_.Open(dir_ / "v.xbel");
  }
  std::vector<std::string> SetTitles(const TListSource& source) {
    std::vector<std::string> out;
    for (const TBmkRec* r : BookmarkSet(session_, source)) out.emplace_back(r->Title());
    return out;
  }
  TXMLFolderType Folder(std::string_view path) { return FolderByPath(session_.Root(), path); }

  TempDir dir_;
  TBookmarkSession session_;
};

TEST_F(ViewRulesTest, SetOfEachSource) {
  struct Case {
    const char* name;
    TListSource source;
    Titles titles;
  };
  TBundle daily;
  daily.SetTagsFromText("sport\r\nNEWS\r\n");
  TBundle empty;
  const std::vector<Case> cases = {
      // Only a folder's own bookmarks, never those of its subfolders.
      {"root", TListSource::Folder(session_.Root()), {"R1", "R2"}},
      {"Daily", TListSource::Folder(Folder("Daily\\")), {"D1", "D2"}},
      {"News", TListSource::Folder(Folder("Daily\\News\\")), {"N1"}},
      {"All", TListSource::OfKind(TFolderNodeKind::All, {}, 20), {"R1", "D1", "N1", "D2", "T1", "R2"}},
      // "[hot]" in any letter case, anywhere in the tag text.
      {"Hot", TListSource::OfKind(TFolderNodeKind::Hot, {}, 20), {"D1", "D2"}},
      // Newest first by added text; a day text before the full texts of its day.
      {"Recent 3", TListSource::OfKind(TFolderNodeKind::Recent, {}, 3), {"D1", "T1", "N1"}},
      {"Recent 50", TListSource::OfKind(TFolderNodeKind::Recent, {}, 50), {"D1", "T1", "N1", "R1", "D2", "R2"}},
      {"tag news", TListSource::ForTag("NEWS"), {"R1", "N1"}},
      {"tag (none)", TListSource::ForTag("(none)"), {"T1"}},
      // A bundle matches any of its words as text inside the tags, letter case ignored.
      {"bundle", TListSource::ForBundle(daily), {"R1", "D1", "N1", "D2", "R2"}},
      {"empty bundle", TListSource::ForBundle(empty), {"R1", "D1", "N1", "D2", "T1", "R2"}},
      // The quick search wants every word.
      {"quick", TListSource::ForSearch(QuickSearchCondition("news sport", sfTags)), {"R1"}},
      {"quick title", TListSource::ForSearch(QuickSearchCondition("d", sfTitle)), {"D1", "D2"}},
      {"none", TListSource(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SetTitles(c.source), c.titles) << c.name;
  // "Recent" leaves the record list in document order.
  EXPECT_EQ(SetTitles(TListSource::OfKind(TFolderNodeKind::All, {}, 20)), (Titles{"R1", "D1", "N1", "D2", "T1", "R2"}));
}

TEST_F(ViewRulesTest, SourceHoldsWhatItsSetHolds) {
  TBundle bundle;
  bundle.SetTagsFromText("letter");
  const std::vector<TListSource> sources = {
      TListSource::Folder(session_.Root()),      TListSource::Folder(Folder("Daily\\")),
      TListSource::OfKind(TFolderNodeKind::Hot, {}, 20), TListSource::OfKind(TFolderNodeKind::All, {}, 20),
      TListSource::ForTag("sport"),             TListSource::ForTag("(none)"),
      TListSource::ForBundle(bundle),           TListSource::ForSearch(QuickSearchCondition("R", sfTitle))};
  for (const TListSource& s : sources) {
    const TBmkRecRefs set = BookmarkSet(session_, s);
    for (TBmkRec* r : session_.Records()) {
      const bool inSet = std::find(set.begin(), set.end(), r) != set.end();
      EXPECT_EQ(s.Holds(*r), inSet) << static_cast<int>(s.Kind) << " " << r->Title();
    }
  }
}

TEST_F(ViewRulesTest, TagListInBothOrders) {
  // news: R1, N1 ("News"); sport: R1, D1 ("Sport"), R2; [hot]: D1, D2; newsletter: D2; (none): T1.
  // Letter case ignored in the order too: "[" stands after the letters.
  const auto rowsOf = [](const TTagExList& list) {
    std::vector<std::pair<std::string, int>> rows;
    for (const TTagEx& t : list) rows.emplace_back(LowerCase(t.Tag), t.Count);
    return rows;
  };
  using Rows = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(rowsOf(TagListRows(session_.Records(), TTagSort::Alphabetical)),
            (Rows{{"(none)", 1}, {"news", 2}, {"newsletter", 1}, {"sport", 3}, {"[hot]", 2}}));
  // By count, largest first; ties keep the alphabetical order.
  EXPECT_EQ(rowsOf(TagListRows(session_.Records(), TTagSort::ByCount)),
            (Rows{{"sport", 3}, {"news", 2}, {"[hot]", 2}, {"(none)", 1}, {"newsletter", 1}}));

  // By title: character codes, letter case counting.
  TTagExList byTitle = {{"b", 1}, {"B", 1}, {"a", 1}, {"[x", 1}, {"A", 1}};
  SortTagRows(byTitle, TTagSort::ByTitle);
  std::vector<std::string> order;
  for (const TTagEx& t : byTitle) order.push_back(t.Tag);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "[x", "a", "b"}));
}

TEST_F(ViewRulesTest, FolderPathsFindTheFirstFolderInTreeOrder) {
  EXPECT_EQ(FolderPathText(Folder("Daily\\News\\")), "Daily\\News\\");
  EXPECT_EQ(FolderPathText(session_.Root()), "");
  EXPECT_EQ(FolderPathText({}), "");
  EXPECT_FALSE(FolderByPath(session_.Root(), ""));
  EXPECT_FALSE(FolderByPath(session_.Root(), "Daily\\Nothing\\"));
  EXPECT_FALSE(FolderByPath(session_.Root(), "Daily"));  // without the final backslash
  // Two folders of one path: the first in tree order.
  const TXMLFolderType second = session_.AddFolder(session_.Root(), "Daily");
  session_.AddFolder(second, "News");
  EXPECT_EQ(FolderByPath(session_.Root(), "Daily\\News\\").Node().parent(), Folder("Daily\\").Node());
  EXPECT_NE(Folder("Daily\\").Node(), second.Node());
}

TEST(ViewTextsTest, StatusAndTitle) {
  EXPECT_EQ(FolderStatusText(0), "0 bookmarks in folder");
  EXPECT_EQ(ListStatusText(12), "12 bookmarks showing");
  EXPECT_EQ(TotalStatusText(100000), "Total 100000 bookmarks");
  EXPECT_EQ(WindowTitleText("/home/u/default.xbel"), "Tessellink-/home/u/default.xbel");
  EXPECT_EQ(FixedEntryCaption(TFolderNodeKind::All), "All");
  EXPECT_EQ(FixedEntryCaption(TFolderNodeKind::Recent), "Recent");
  EXPECT_STREQ(kLibraryRootCaption, "Bookmark Libary");
}

TEST(ViewTextsTest, TypeAhead) {
  // All, Hot, Recent, library, News, Other, Notes (under a collapsed folder: x), Notes.
  const std::vector<std::string> captions = {"All", "Hot", "Recent", "Bookmark Libary", "News", "Other", "Notes", "Notes"};
  const bool reachable[] = {true, true, true, true, true, true, false, true};
  EXPECT_EQ(TypeAheadMatch(captions, reachable, 5, "n", false), 7);   // Notes below, not the hidden one
  EXPECT_EQ(TypeAheadMatch(captions, reachable, 7, "n", false), -1);  // no wrap in the tree
  EXPECT_EQ(TypeAheadMatch(captions, reachable, 7, "N", true), 4);    // the tag list wraps
  EXPECT_EQ(TypeAheadMatch(captions, {}, -1, "h", false), 1);
  EXPECT_EQ(TypeAheadMatch(captions, {}, 0, "", false), -1);
}

TEST(ViewStateTest, SortStateAndLastFolderLiveInTheSettings) {
  TXMLAppSettingType settings;
  EXPECT_EQ(ReadSortState(settings), (TSortState{1, TSortDirection::Ascending}));
  // Sorted by Title ascending, a click on Link sorts it descending, a second click ascending.
  TSortState s = HeaderClicked(ReadSortState(settings), 2);
  EXPECT_EQ(s, (TSortState{2, TSortDirection::Descending}));
  WriteSortState(settings, s);
  EXPECT_EQ(settings.LastSortColumn(), 2);
  EXPECT_EQ(settings.LastSortDirection(), 1);
  EXPECT_EQ(HeaderClicked(ReadSortState(settings), 2), (TSortState{2, TSortDirection::Ascending}));

  EXPECT_EQ(ReadLastFolderPath(settings), "");
  WriteLastFolderPath(settings, "Daily\\News\\");
  EXPECT_EQ(ReadLastFolderPath(settings), "Daily\\News\\");
}

}  // namespace
}  // namespace tessellink
