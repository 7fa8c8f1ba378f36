#include "browser/core/float_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "session/bookmark_session.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

using Kind = TFloatMenuItem::Kind;

std::string Folders(int count) {
  std::string xml;
  for (int i = 0; i < count; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "F%03d", i);
    xml += std::string("<folder><title>") + title + "</title></folder>";
  }
  return xml;
}

std::string Bookmarks(int count, const std::string& prefix) {
  std::string xml;
  for (int i = 0; i < count; ++i) {
    char title[16];
    std::snprintf(title, sizeof title, "%03d", i);
    xml += "<bookmark href='http://" + prefix + title + "/'><title>" + prefix + title + "</title></bookmark>";
  }
  return xml;
}

std::string Xbel(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">" + body + "</xbel>";
}

class FloatMenuTest : public ::testing::Test {
 protected:
  void Open(const std::string& body) {
    test::WriteFile(dir_ / "m.xbel", Xbel(body));
    session_.Open(dir_ / "m.xbel");
  }
  // 0-based positions of the items that start a column.
  static std::vector<std::size_t> Breaks(const TFloatMenu& menu) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < menu.size(); ++i)
      if (menu[i].columnBreak) at.push_back(i);
    return at;
  }
  static std::vector<std::string> Captions(const TFloatMenu& menu) {
    std::vector<std::string> out;
    for (const TFloatMenuItem& i : menu) out.push_back(i.caption);
    return out;
  }
  test::TempDir dir_;
  TBookmarkSession session_{dir_.path(), nullptr};
};

TEST(FloatMenuRules, ColumnBreakTable) {
  struct Case {
    std::size_t position, offset;
    int n;
    bool breaks;
  };
  const Case cases[] = {
      {26, 4, 30, true},   // the 27th folder of the top level when 30 rows fit
      {25, 4, 30, false},  //
      {56, 4, 30, true},   // and every 30 after it
      {29, 1, 30, true},   // a list's 30th item
      {0, 1, 30, false},   //
      {0, 1, 1, true},     // one row per column: every item
      {5, 4, 0, false},    // no height known: no breaks
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartsColumn(c.position, c.offset, c.n), c.breaks) << c.position << "+" << c.offset << " n=" << c.n;
  EXPECT_EQ(ItemsPerColumn(1080, 36), 30);
  EXPECT_EQ(ItemsPerColumn(20, 36), 1);
  EXPECT_EQ(ItemsPerColumn(1080, 0), 1);
}

TEST(FloatMenuRules, CaptionsAreCompactedToFiftyCharacters) {
  const std::string fifty(50, 'a');
  struct Case {
    std::string title, caption;
  };
  const Case cases[] = {
      {fifty, fifty},
      {fifty + "b", std::string(47, 'a') + "..."},
      // a path keeps its last piece
      {std::string(60, 'x') + "\\last.html", std::string(37, 'x') + "...\\last.html"},
      {"http://example.org/" + std::string(40, 'p') + "/page", "http://example.org/" + std::string(23, 'p') + ".../page"},
      // characters, not bytes: 51 two-byte letters
      {[] { std::string s; for (int i = 0; i < 51; ++i) s += "\xc3\xa9"; return s; }(),
       [] { std::string s; for (int i = 0; i < 47; ++i) s += "\xc3\xa9"; return s + "..."; }()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompactCaption(c.title), c.caption) << c.title;
    EXPECT_LE(CharacterCount(CompactCaption(c.title)), 50u);
  }
}

TEST_F(FloatMenuTest, DefaultViewBreaksBeforeThe27thFolderWhenThirtyRowsFit) {
  Open(Folders(40) + Bookmarks(30, "b"));
  const TFloatMenu menu = PlanBookmarkMenu(session_, TFloatView::Default, 20, 30);
  ASSERT_EQ(menu.size(), 3u + 40 + 30);
  EXPECT_EQ(menu[0].kind, Kind::HotList);
  EXPECT_EQ(menu[1].kind, Kind::Recent);
  EXPECT_EQ(menu[2].kind, Kind::Separator);
  EXPECT_EQ(menu[3 + 26].caption, "F026");
  // Menu positions: the 27th folder (29), then every 30 rows, the bookmarks
  // counting on after the folders.
  EXPECT_EQ(Breaks(menu), (std::vector<std::size_t>{29, 59}));
  EXPECT_EQ(menu[59].kind, Kind::Bookmark);
  EXPECT_EQ(menu[59].caption, "b016");
}

TEST_F(FloatMenuTest, FoldersComeFirstAndBothSortIgnoringLetterCase) {
  Open("<bookmark href='http://z/'><title>zeta</title></bookmark>"
       "<folder><title>beta</title><bookmark href='http://in/'><title>Inner</title></bookmark>"
       "<folder><title>Sub</title></folder></folder>"
       "<bookmark href='http://a/'><title>Alpha</title></bookmark>"
       "<folder><title>Apple</title></folder>");
  const TFloatMenu top = PlanBookmarkMenu(session_, TFloatView::Default, 20, 30);
  EXPECT_EQ(Captions(top), (std::vector<std::string>{"Hot List", "Recent", "", "Apple", "beta", "Alpha", "zeta"}));
  EXPECT_TRUE(top[3].opensSubmenu());
  EXPECT_FALSE(top[5].opensSubmenu());
  const TFloatMenu beta = PlanSubmenu(session_, top[4], 20, 30);
  EXPECT_EQ(Captions(beta), (std::vector<std::string>{"Sub", "Inner"}));
  EXPECT_EQ(TXMLBookmarkType(beta[1].element.Node()).Href(), "http://in/");
}

TEST_F(FloatMenuTest, SubmenuBreaksCountFromOneAcrossFoldersAndBookmarks) {
  Open("<folder><title>Big</title>" + Folders(3) + Bookmarks(10, "b") + "</folder>");
  const TFloatMenu top = PlanBookmarkMenu(session_, TFloatView::Default, 20, 5);
  const TFloatMenu big = PlanSubmenu(session_, top[3], 20, 5);
  ASSERT_EQ(big.size(), 13u);
  EXPECT_EQ(Breaks(big), (std::vector<std::size_t>{4, 9}));
}

TEST_F(FloatMenuTest, TagViewListsSortedTagsAndFillsATagWithItsBookmarks) {
  const std::string tags = "http://www.tessellink.net/xbel/tags";
  Open("<bookmark href='http://1/'><title>zoo</title><info><metadata owner='" + tags +
       "'>news work</metadata></info></bookmark>"
       "<bookmark href='http://2/'><title>Apple</title><info><metadata owner='" + tags +
       "'>work</metadata></info></bookmark>"
       "<bookmark href='http://3/' added='2030-01-01'><title>hot one</title><info><metadata owner='" + tags +
       "'>[Hot]</metadata></info></bookmark>");
  const TFloatMenu menu = PlanBookmarkMenu(session_, TFloatView::Tags, 20, 30);
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Hot List", "Recent", "", "news", "work", "[Hot]"}));
  const TFloatMenu work = PlanSubmenu(session_, menu[4], 20, 30);
  EXPECT_EQ(Captions(work), (std::vector<std::string>{"Apple", "zoo"}));
  const TFloatMenu hot = PlanSubmenu(session_, menu[0], 20, 30);
  EXPECT_EQ(Captions(hot), (std::vector<std::string>{"hot one"}));
  const TFloatMenu recent = PlanSubmenu(session_, menu[1], 2, 30);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].caption, "hot one");  // newest first, at most two
}

TEST_F(FloatMenuTest, HotAndRecentViewsHoldOnlyTheirBookmarksWithBreaksOnMultiplesOfN) {
  std::string body;
  for (int i = 0; i < 7; ++i)
    body += "<bookmark href='http://h" + std::to_string(i) + "/' added='2024-01-0" + std::to_string(i + 1) +
            "'><title>h" + std::to_string(i) +
            "</title><info><metadata owner='http://www.tessellink.net/xbel/tags'>[Hot]</metadata></info></bookmark>";
  Open(body + Bookmarks(2, "cold"));
  const TFloatMenu hot = PlanBookmarkMenu(session_, TFloatView::HotList, 20, 3);
  EXPECT_EQ(Captions(hot), (std::vector<std::string>{"h0", "h1", "h2", "h3", "h4", "h5", "h6"}));
  EXPECT_EQ(Breaks(hot), (std::vector<std::size_t>{2, 5}));
  const TFloatMenu recent = PlanBookmarkMenu(session_, TFloatView::RecentList, 4, 3);
  EXPECT_EQ(Captions(recent), (std::vector<std::string>{"h6", "h5", "h4", "h3"}));
}

TEST_F(FloatMenuTest, AnEmptyDocumentStillOffersTheListItems) {
  Open("");
  EXPECT_EQ(PlanBookmarkMenu(session_, TFloatView::Default, 20, 30).size(), 3u);
  EXPECT_EQ(PlanBookmarkMenu(session_, TFloatView::Tags, 20, 30).size(), 3u);
  EXPECT_TRUE(PlanBookmarkMenu(session_, TFloatView::HotList, 20, 30).empty());
}

// Every leaf reached by opening the ranges, in order; each menu on the way
// holds at most `limit` rows.
void CollectLeaves(const TBookmarkSession& session, const TFloatMenu& menu, std::size_t limit,
                   std::vector<std::string>& leaves, std::size_t& deepest, std::size_t depth = 0) {
  EXPECT_LE(menu.size(), limit);
  deepest = std::max(deepest, depth);
  for (const TFloatMenuItem& item : menu) {
    if (item.kind == Kind::Range)
      CollectLeaves(session, PlanSubmenu(session, item, 20, 5, limit), limit, leaves, deepest, depth + 1);
    else if (item.kind == Kind::Bookmark || item.kind == Kind::Folder)
      leaves.push_back(item.caption);
  }
}

TEST_F(FloatMenuTest, LongMenusAreCutIntoRangesThatHoldEveryItemInOrder) {
  Open(Folders(5) + Bookmarks(1000, "b"));
  const TFloatMenu whole = PlanBookmarkMenu(session_, TFloatView::Default, 20, 5);
  std::vector<std::string> expected;
  for (std::size_t i = 3; i < whole.size(); ++i) expected.push_back(whole[i].caption);

  struct Case {
    std::size_t limit;
    std::size_t depth;  // ranges within ranges
  };
  for (const Case& c : {Case{40, 1}, Case{20, 2}, Case{2000, 0}, Case{1008, 0}, Case{1007, 1}, Case{4, 5}}) {
    SCOPED_TRACE(c.limit);
    const TFloatMenu top = PlanBookmarkMenu(session_, TFloatView::Default, 20, 5, c.limit);
    EXPECT_EQ(Captions(top).front(), "Hot List");
    EXPECT_EQ(top[2].kind, Kind::Separator);
    std::vector<std::string> leaves;
    std::size_t deepest = 0;
    CollectLeaves(session_, top, std::max<std::size_t>(c.limit, 5), leaves, deepest);
    EXPECT_EQ(leaves, expected);
    EXPECT_EQ(deepest, c.depth);
  }
  // A range names its first and last item; its breaks count from its own first row.
  const TFloatMenu top = PlanBookmarkMenu(session_, TFloatView::Default, 20, 5, 20);
  ASSERT_EQ(top[3].kind, Kind::Range);
  EXPECT_EQ(top[3].caption, "F000 - b394");
  const TFloatMenu first = PlanSubmenu(session_, top[3], 20, 5, 20);
  EXPECT_EQ(first.front().caption, "F000 - b014");
  EXPECT_EQ(Breaks(PlanSubmenu(session_, first.front(), 20, 5, 20)), (std::vector<std::size_t>{4, 9, 14, 19}));
}

TEST_F(FloatMenuTest, ALongFolderSubmenuIsCutToo) {
  Open("<folder><title>big</title>" + Bookmarks(100, "x") + "</folder>");
  const TFloatMenu top = PlanBookmarkMenu(session_, TFloatView::Default, 20, 5, 30);
  ASSERT_EQ(top.size(), 4u);
  const TFloatMenu big = PlanSubmenu(session_, top[3], 20, 5, 30);
  ASSERT_EQ(big.size(), 4u);
  EXPECT_EQ(Captions(big), (std::vector<std::string>{"x000 - x029", "x030 - x059", "x060 - x089", "x090 - x099"}));
}

TEST(FloatMenuRules, RowLimitIsTheColumnsThatFitTheScreenTimesTheRows) {
  EXPECT_EQ(MenuRowLimit(1920, 400, 30), 120u);
  EXPECT_EQ(MenuRowLimit(300, 400, 30), 30u);  // one column at the least
  EXPECT_EQ(MenuRowLimit(1920, 0, 0), 1u);
}

}  // namespace
}  // namespace tessellink
