/*
 * Checks how bookmark records sort, display and parse by column. Rows turns plain Row values into
 * a real document through TXbelBuilder and makes a record for each bookmark, so the column code
 * reads every value the way the program does. RuleAsWritten restates each column's comparison
 * directly, as a reference. The parameterized tests hold RowLess to being a strict weak ordering
 * that agrees with that reference, and SortRows to matching a stable sort by RowLess. Fixed tables
 * then pin the sorted orders, insertion positions, cell texts and images, caption lookup and day
 * parsing.
 */
#include "session/bookmark_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/text.h"
#include "store/xbel_builder.h"

namespace tessellink {
namespace {

// An empty string leaves that field unset, except title and link, which are always written; a
// visits value of 0 writes no count.
struct Row {
  std::string title, link, tags, desc, added, modified, visited, share;
  int visits = 0;
};

// Bookmarks in a document of their own, so that every column (the share mark
// too) reads them as the program does.
class Rows {
 public:
  // list holds raw pointers into owned_, in the order of the rows given, and the records refer to
  // bookmarks inside builder_'s document, so a Rows must outlive every use of list.
  explicit Rows(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      TXMLBookmarkType b = TXbelBuilder::AppendBookmark(builder_.Root());
      b.SetTitle(r.title);
      b.SetHref(r.link);
      if (!r.desc.empty()) b.SetDesc(r.desc);
      if (!r.added.empty()) b.SetAdded(r.added);
      if (!r.modified.empty()) b.SetModified(r.modified);
      if (!r.visited.empty()) b.SetVisited(r.visited);
      if (!r.tags.empty()) TXbelBuilder::SetMetadata(b, TagsOwnerUri, r.tags);
      if (!r.share.empty()) TXbelBuilder::SetShareMark(b, r.share);
      if (r.visits) TXbelBuilder::SetMetadata(b, VisitCountOwner, std::to_string(r.visits));
      owned_.push_back(TXbelBuilder::MakeRecord(b));
      list.push_back(owned_.back().get());
    }
  }
  std::vector<TBmkRec*> list;

 private:
  // Declared before owned_, so it is destroyed after it: the records go before the document they
  // point into.
  TXbelBuilder builder_;
  std::vector<std::unique_ptr<TBmkRec>> owned_;
};

// The comparison of two rows exactly as the column table states it (result
// for A against B). It answers "equal" for few columns, so it is no ordering
// to sort with; the tests hold RowLess against it.
int RuleAsWritten(const TBmkRec& a, const TBmkRec& b, TBmkColumn c) {
  // Only the exact text [Hot] counts here, so a row tagged "[hot] sport" is not hot under this
  // rule.
  const auto hot = [](const TBmkRec& r) { return r.Tags().find("[Hot]") != std::string_view::npos; };
  const auto share = [](const TBmkRec& r) { return std::string(TXbelBuilder::ShareMark(r.Bookmark)); };
  switch (c) {
    case TBmkColumn::Hot:
      // Gives 1 when only A is hot, 0 when both are, and -1 otherwise, including when neither is
      // hot.
      if (hot(a) && !hot(b)) return 1;
      if (!hot(a) || !hot(b)) return -1;
      return 0;
    // Plain byte order of the titles; equal titles give -1, which the equivalence check below
    // accepts in both directions.
    case TBmkColumn::Title: return a.Title() > b.Title() ? 1 : -1;
    case TBmkColumn::Link: return CompareText(a.Link(), b.Link());
    case TBmkColumn::Visited:
      // The higher visit count is greater; an equal count falls back on the added text in byte
      // order.
      if (a.VisitCount != b.VisitCount) return a.VisitCount > b.VisitCount ? 1 : -1;
      return a.Added() > b.Added() ? 1 : -1;
    case TBmkColumn::Created: return CompareText(a.Added(), b.Added());
    case TBmkColumn::LastAccess: return CompareText(a.LastVisit(), b.LastVisit());
    case TBmkColumn::Modified: return CompareText(a.Modified(), b.Modified());
    case TBmkColumn::Tags: return CompareText(a.Tags(), b.Tags());
    case TBmkColumn::Desc: return CompareText(a.Desc(), b.Desc());
    case TBmkColumn::Share: return share(a) > share(b) ? 1 : -1;
    case TBmkColumn::None: return 0;
  }
  return 0;
}

// Ties, empty values, letter case, non-ASCII text, both date forms.
const std::vector<Row> kTable = {
    {"Beta", "http://B.example/", "news [Hot]", "second", "2024-03-01T10:00:00Z", "2024-03-02", "", "public", 3},
    {"alpha", "http://a.example/", "", "", "2024-03-01", "", "2024-05-01T08:00:00Z", "", 3},
    {"Beta", "http://b.example/", "[hot] sport", "Second", "2024-03-01T09:00:00Z", "", "", "private", 0},
    {"Émile", "http://é.example/", "news", "zeta", "", "2023-12-31T23:59:59Z", "2024-05-01", "no", 7},
    {"", "", "News", "", "2024-03-01", "2024-03-02T00:00:00Z", "", "public", 3},
    {"Zed", "http://z.example/", "[Hot]", "émile", "2022-01-01T00:00:00Z", "2022-01-01", "", "", 0},
};

class ColumnOrderTest : public ::testing::TestWithParam<TBmkColumn> {};

// Runs over every pair and triple of the six rows. No row may be less than itself, no pair may be
// less both ways, and both less and equivalence must be transitive. When RowLess puts i before j,
// the rule must rank j above i; rows that RowLess calls equivalent must be rows the rule lets
// stand in either order.
TEST_P(ColumnOrderTest, IsAStrictWeakOrderingThatTheWrittenRuleAgreesWith) {
  const TBmkColumn c = GetParam();
  Rows rows(kTable);
  const auto& r = rows.list;
  const std::size_t n = r.size();
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_FALSE(RowLess(*r[i], *r[i], c)) << i;
    for (std::size_t j = 0; j < n; ++j) {
      const bool less = RowLess(*r[i], *r[j], c);
      const bool greater = RowLess(*r[j], *r[i], c);
      EXPECT_FALSE(less && greater) << i << " " << j;
      if (less) {
        // i must stand first: the rule must not allow j before i.
        EXPECT_GT(RuleAsWritten(*r[j], *r[i], c), 0) << i << " " << j;
      } else if (!greater) {
        // Equivalent: the rule lets either stand first.
        EXPECT_LE(RuleAsWritten(*r[i], *r[j], c), 0) << i << " " << j;
        EXPECT_LE(RuleAsWritten(*r[j], *r[i], c), 0) << i << " " << j;
      }
      for (std::size_t k = 0; k < n; ++k) {
        if (less && RowLess(*r[j], *r[k], c)) {
          EXPECT_TRUE(RowLess(*r[i], *r[k], c)) << i << j << k;
        }
        const bool eqIJ = !less && !greater;
        const bool eqJK = !RowLess(*r[j], *r[k], c) && !RowLess(*r[k], *r[j], c);
        if (eqIJ && eqJK) {
          EXPECT_FALSE(RowLess(*r[i], *r[k], c) || RowLess(*r[k], *r[i], c)) << i << j << k;
        }
      }
    }
  }
}

TEST_P(ColumnOrderTest, SortRowsMatchesAStableSortByRowLess) {
  const TBmkColumn c = GetParam();
  // Many rows from the table's values, shuffled: the sort with keys read once
  // must give what a stable sort with the comparison gives.
  std::vector<Row> many;
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    Row row = kTable[random() % kTable.size()];
    // Only three title suffixes and three visit counts are used, so many rows stay exact ties and
    // the stable order of ties is really tested.
    row.title += static_cast<char>('a' + random() % 3);
    row.visits = static_cast<int>(random() % 3);
    many.push_back(row);
  }
  Rows rows(many);
  // Descending swaps the arguments instead of reversing the result, so equal rows keep their input
  // order in both directions.
  for (TSortDirection d : {TSortDirection::Ascending, TSortDirection::Descending}) {
    std::vector<TBmkRec*> expected = rows.list;
    std::stable_sort(expected.begin(), expected.end(), [&](const TBmkRec* a, const TBmkRec* b) {
      return d == TSortDirection::Ascending ? RowLess(*a, *b, c) : RowLess(*b, *a, c);
    });
    std::vector<TBmkRec*> sorted = rows.list;
    SortRows(sorted, c, d);
    // Pointers are compared, so tied rows must come out in the same order, not just with the same
    // values.
    EXPECT_EQ(sorted, expected) << ColumnCaption(c) << " " << static_cast<int>(d);
  }
}

INSTANTIATE_TEST_SUITE_P(AllColumns, ColumnOrderTest,
                         ::testing::Values(TBmkColumn::Hot, TBmkColumn::Title, TBmkColumn::Link, TBmkColumn::Visited,
                                           TBmkColumn::Created, TBmkColumn::LastAccess, TBmkColumn::Modified,
                                           TBmkColumn::Tags, TBmkColumn::Desc, TBmkColumn::Share, TBmkColumn::None),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so spaces
                           // are dropped from the caption; the None column has an empty caption
                           // and gets the name None.
                           const std::string_view c = ColumnCaption(info.param);
                           std::string name(c.empty() ? "None" : c);
                           std::erase(name, ' ');
                           return name;
                         });

std::vector<std::string> Titles(const std::vector<TBmkRec*>& rows) {
  std::vector<std::string> out;
  // An empty title shows as - so that it stays visible in the failure output.
  for (const TBmkRec* r : rows) out.emplace_back(r->Title().empty() ? "-" : r->Title());
  return out;
}

// Worked Hot ascending case: rows A (x) and C ([hot]) are not hot, while b and the second A ([Hot]
// x) are, so non-hot rows come first and ties keep table order, giving A, C, b, A. Share ascending
// puts the two rows without a mark first, then private, then public.
TEST(BookmarkColumnsTest, SortedOrderOfEachColumn) {
  // Titles name the rows; ties keep the table's order (the sort is stable).
  const std::vector<Row> table = {
      {"A", "http://b/", "x", "", "2024-01-02", "", "", "public", 2},
      {"b", "http://A/", "[Hot]", "Z", "2024-01-01T10:00:00Z", "2024-01-05", "2024-02-01", "", 2},
      {"C", "", "[hot]", "y", "", "2024-01-04", "", "private", 5},
      {"A", "http://c/", "[Hot] x", "", "2024-01-01", "", "2024-01-01", "", 0},
  };
  struct Case {
    TBmkColumn column;
    TSortDirection direction;
    std::vector<std::string> titles;
  };
  // In the Created case, C has no date and comes first; the second A's 2024-01-01 precedes b's
  // 2024-01-01T10:00:00Z, and the first A's 2024-01-02 comes last. None keeps the table order even
  // when descending.
  const std::vector<Case> cases = {
      {TBmkColumn::Title, TSortDirection::Ascending, {"A", "A", "C", "b"}},
      {TBmkColumn::Title, TSortDirection::Descending, {"b", "C", "A", "A"}},
      // "[hot]" in lower case sorts as not hot.
      {TBmkColumn::Hot, TSortDirection::Ascending, {"A", "C", "b", "A"}},
      {TBmkColumn::Link, TSortDirection::Ascending, {"C", "b", "A", "A"}},
      // Equal counts fall back on the added text.
      {TBmkColumn::Visited, TSortDirection::Ascending, {"A", "b", "A", "C"}},
      // The day form sorts before the full form of its day; empty first.
      {TBmkColumn::Created, TSortDirection::Ascending, {"C", "A", "b", "A"}},
      {TBmkColumn::LastAccess, TSortDirection::Descending, {"b", "A", "A", "C"}},
      {TBmkColumn::Share, TSortDirection::Ascending, {"b", "A", "C", "A"}},
      {TBmkColumn::Desc, TSortDirection::Ascending, {"A", "A", "C", "b"}},
      {TBmkColumn::None, TSortDirection::Descending, {"A", "b", "C", "A"}},
  };
  Rows rows(table);
  for (const Case& c : cases) {
    std::vector<TBmkRec*> sorted = rows.list;
    SortRows(sorted, c.column, c.direction);
    EXPECT_EQ(Titles(sorted), c.titles) << ColumnCaption(c.column);
  }
  // The visited tie-break picks the full date of 2024-01-01 over its day form.
  std::vector<TBmkRec*> sorted = rows.list;
  // The second A has no visits and comes first. b and the first A both have 2, and b's added text
  // 2024-01-01T10:00:00Z sorts before 2024-01-02, so b is second, as the pointer check confirms.
  SortRows(sorted, TBmkColumn::Visited, TSortDirection::Ascending);
  EXPECT_EQ(sorted[1], rows.list[1]);
}

TEST(BookmarkColumnsTest, SortedPositionEndsTheGroupOfEquivalentRows) {
  const auto titled = [](const char* title) {
    Row r;
    r.title = title;
    return r;
  };
  Rows rows({titled("a"), titled("b"), titled("b"), titled("c"), titled("b")});
  std::vector<TBmkRec*> shown(rows.list.begin(), rows.list.begin() + 4);
  // The shown rows read a, b, b, c, and a further b goes after the b's already there, at index 3.
  // Reversed and descending, the answer is again 3. With no column, the new row goes at the end,
  // index 4.
  EXPECT_EQ(SortedPosition(shown, *rows.list[4], TBmkColumn::Title, TSortDirection::Ascending), 3u);
  std::reverse(shown.begin(), shown.end());
  EXPECT_EQ(SortedPosition(shown, *rows.list[4], TBmkColumn::Title, TSortDirection::Descending), 3u);
  EXPECT_EQ(SortedPosition(shown, *rows.list[4], TBmkColumn::None, TSortDirection::Ascending), 4u);
}

TEST(BookmarkColumnsTest, CellTextsAndImages) {
  Rows rows({{"Title", "http://x/", "[hot] a", "described", "2024-03-05T10:11:12Z", "not a date", "", "private", 4},
             {"T2", "http://y/", "a [Hot]", "", "", "2024-13-01", "2024-02-29", "public", 0}});
  const TBmkRec& a = *rows.list[0];
  const TBmkRec& b = *rows.list[1];
  // Formats a day without leading zeros, so 2024-03-05 becomes 5.3.2024.
  const auto day = [](const TDayDate& d) { return std::to_string(d.Day) + "." + std::to_string(d.Month) + "." +
                                                   std::to_string(d.Year); };
  EXPECT_EQ(ColumnText(a, TBmkColumn::Title), "Title");
  EXPECT_EQ(ColumnText(a, TBmkColumn::Link), "http://x/");
  EXPECT_EQ(ColumnText(a, TBmkColumn::Visited), "4");
  EXPECT_EQ(ColumnText(b, TBmkColumn::Visited), "0");
  // Without a formatter, the date column shows the day part of the stored text.
  EXPECT_EQ(ColumnText(a, TBmkColumn::Created), "2024-03-05");
  EXPECT_EQ(ColumnText(a, TBmkColumn::Created, day), "5.3.2024");
  EXPECT_EQ(ColumnText(b, TBmkColumn::Created, day), "");            // no date
  EXPECT_EQ(ColumnText(a, TBmkColumn::Modified, day), "not a date");  // shown as it is
  // Text that does not parse as a day, such as one with month 13, is shown unchanged.
  EXPECT_EQ(ColumnText(b, TBmkColumn::Modified, day), "2024-13-01");  // no month 13
  EXPECT_EQ(ColumnText(b, TBmkColumn::LastAccess, day), "29.2.2024");
  EXPECT_EQ(ColumnText(a, TBmkColumn::Tags), "[hot] a");
  // Columns that are drawn as an image, or not drawn at all, have no text.
  for (TBmkColumn empty : {TBmkColumn::Hot, TBmkColumn::Desc, TBmkColumn::Share, TBmkColumn::None})
    EXPECT_EQ(ColumnText(a, empty), "") << ColumnCaption(empty);

  // The hot image follows the mark in any letter case; the share images the mark.
  EXPECT_EQ(ColumnImage(a, TBmkColumn::Hot), TBmkCellImage::Hot);
  EXPECT_EQ(ColumnImage(b, TBmkColumn::Hot), TBmkCellImage::Hot);
  EXPECT_EQ(ColumnImage(a, TBmkColumn::Share), TBmkCellImage::Private);
  EXPECT_EQ(ColumnImage(b, TBmkColumn::Share), TBmkCellImage::Public);
  EXPECT_EQ(ColumnImage(a, TBmkColumn::Title), TBmkCellImage::None);
  // Unlike the Hot sort, this check accepts the lower-case [hot] in a's tags.
  EXPECT_TRUE(RecordLooksHot(a));
}

TEST(BookmarkColumnsTest, CaptionsAndDays) {
  for (int i = 0; i < kBmkColumnCount; ++i) {
    const auto column = static_cast<TBmkColumn>(i);
    EXPECT_EQ(ColumnByCaption(ColumnCaption(column)), column);
  }
  // Caption lookup matches letter case exactly, so title is no column, and an unknown caption
  // gives None.
  EXPECT_EQ(ColumnByCaption("title"), TBmkColumn::None);
  EXPECT_EQ(ColumnByCaption("Last access"), TBmkColumn::LastAccess);
  EXPECT_EQ(ColumnByCaption("Columns"), TBmkColumn::None);

  EXPECT_EQ(DayOfDateText("2024-03-05T10:11:12Z"), (TDayDate{2024, 3, 5}));
  EXPECT_EQ(DayOfDateText("2024-03-05"), (TDayDate{2024, 3, 5}));
  // Rejected forms: empty text, unpadded fields, other separators, month 0, day 32 and letters.
  for (const char* bad : {"", "2024-3-5", "2024/03/05", "2024-00-05", "2024-03-32", "abcd-ef-gh"})
    EXPECT_FALSE(DayOfDateText(bad)) << bad;
}

}  // namespace
}  // namespace tessellink
