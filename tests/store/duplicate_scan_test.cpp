/*
 * Tests the duplicate scan, which groups bookmarks whose links are exactly the same, letter case
 * included. Each test builds an XBEL document from small markup helpers, turns it into a record
 * list and scans it. Listing flattens the groups into header and row text, so a whole result can
 * be checked in one comparison. The last test ticks rows, removes the ticked bookmarks from the
 * document, and then drops them from the scan.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/duplicate_scan.h"
#include "store/xbel_builder.h"

namespace tessellink {
namespace {

// A document and its record list.
class Doc {
 public:
  // Wraps the body in an xbel root, parses it under the name "t", and builds the records from the
  // adopted document.
  explicit Doc(const std::string& body) {
    builder.AdoptDocument(TXbelDocument::Parse("<?xml version=\"1.0\"?><xbel version=\"1.0\">" + body + "</xbel>", "t"));
    builder.BuildRecords(records);
  }
  TXbelBuilder builder;
  TBmkRecList records;
};

// The title and href are inserted as they are, so callers pass text without markup characters.
std::string B(const std::string& title, const std::string& href) {
  return "<bookmark href=\"" + href + "\"><title>" + title + "</title></bookmark>";
}
std::string F(const std::string& title, const std::string& items) {
  return "<folder><title>" + title + "</title>" + items + "</folder>";
}

// Each group as its header and its rows "title|path|link|ticked".
std::vector<std::string> Listing(const TDuplicateScan& scan) {
  std::vector<std::string> out;
  for (const TDuplicateGroup& g : scan.Groups()) {
    out.push_back(g.HeaderText());
    for (const TDuplicateRow& r : g.rows)
      out.push_back("  " + r.title + "|" + r.path + "|" + r.link + (r.ticked ? "|x" : "|"));
  }
  return out;
}

struct ScanCase {
  const char* name;
  std::string body;
  std::vector<std::string> listing;
};

class DuplicateScanTable : public testing::TestWithParam<ScanCase> {};

// In the first case the title " One " shows as "One" in both the header and the row, and "Other"
// has no twin, so it forms no group.
TEST_P(DuplicateScanTable, GroupsByExactLink) {
  Doc d(GetParam().body);
  TDuplicateScan scan;
  scan.Scan(d.records);
  EXPECT_EQ(Listing(scan), GetParam().listing);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DuplicateScanTable,
    testing::Values(
        ScanCase{"ThreeFoldersOneGroup",
                 B(" One ", "http://a/") + F("Work", B("Two", "http://a/")) + F("Home", F("Sub", B("Three", "http://a/"))) +
                     B("Other", "http://b/"),
                 {"One (3)", "  One|\\|http://a/|", "  Two|Work\\|http://a/|", "  Three|Home\\Sub\\|http://a/|"}},
        ScanCase{"LetterCaseCounts",
                 B("a", "http://Example.com/") + B("b", "http://example.com/") + B("c", "http://EXAMPLE.com/"), {}},
        ScanCase{"NoDuplicates", B("a", "http://a/") + B("b", "http://b/"), {}},
        // Groups in case-blind order of their links; case twins keep the exact order.
        ScanCase{"GroupOrder",
                 B("z1", "http://zeta/") + B("B1", "http://Beta/") + B("a1", "http://alpha/") + B("z2", "http://zeta/") +
                     B("b1", "http://beta/") + B("a2", "http://alpha/") + B("B2", "http://Beta/") +
                     B("b2", "http://beta/"),
                 {"a1 (2)", "  a1|\\|http://alpha/|", "  a2|\\|http://alpha/|", "B1 (2)", "  B1|\\|http://Beta/|",
                  "  B2|\\|http://Beta/|", "b1 (2)", "  b1|\\|http://beta/|", "  b2|\\|http://beta/|", "z1 (2)",
                  "  z1|\\|http://zeta/|", "  z2|\\|http://zeta/|"}},
        // The group whose link sorts first keeps every member, the empty link too.
        ScanCase{"EmptyLinksSortFirst", B("e1", "") + B("x", "http://x/") + B("e2", ""),
                 {"e1 (2)", "  e1|\\||", "  e2|\\||"}}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(DuplicateScan, SelectAllAutoSelectAndDelete) {
  Doc d(B("One", "http://a/") + F("Work", B("Two", "http://a/")) + B("Three", "http://a/") + B("x", "http://b/") +
        B("y", "http://b/"));
  TDuplicateScan scan;
  scan.Scan(d.records);
  ASSERT_EQ(scan.BookmarkCount(), 5u);
  EXPECT_EQ(scan.TickedCount(), 0u);
  scan.SelectAll(true);
  EXPECT_EQ(scan.TickedCount(), 5u);
  scan.SelectAll(false);
  EXPECT_EQ(scan.TickedCount(), 0u);

  scan.SetTicked(0, 2, true);  // AutoSelect unticks it again: the last survives
  scan.AutoSelect();
  EXPECT_EQ(Listing(scan), (std::vector<std::string>{"One (3)", "  One|\\|http://a/|x", "  Two|Work\\|http://a/|x",
                                                     "  Three|\\|http://a/|", "x (2)", "  x|\\|http://b/|x",
                                                     "  y|\\|http://b/|"}));
  const std::vector<TXMLBookmarkType> ticked = scan.TickedBookmarks();
  ASSERT_EQ(ticked.size(), 3u);
  EXPECT_EQ(ticked[0].Title(), "One");
  EXPECT_EQ(ticked[2].Title(), "x");

  // The bookmarks leave the document first; DropTicked then removes their rows and returns how
  // many it dropped.
  for (const TXMLBookmarkType& b : ticked) TXbelBuilder::RemoveNode(b);
  EXPECT_EQ(scan.DropTicked(), 3u);
  // The headers stay with the first title and the count of rows left.
  EXPECT_EQ(Listing(scan),
            (std::vector<std::string>{"One (1)", "  Three|\\|http://a/|", "x (1)", "  y|\\|http://b/|"}));
  // Only Three and y are left in the document.
  EXPECT_EQ(d.builder.Root().Node().select_nodes("//bookmark").size(), 2u);
}

}  // namespace
}  // namespace tessellink
