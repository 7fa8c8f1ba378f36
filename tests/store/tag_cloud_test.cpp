/*
 * Tests the tag cloud. SizeClass places a tag's count into intervals built from the distinct
 * counts, and SizeClassName turns the class into a CSS class name. BuildTagCloudHtml joins the
 * header lines and one link per tag. TagCloudAddress and TagFromCloudAddress must give back any
 * tag whole after a click, and ReadTagCloudHeader reads the header file line by line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "store/tag_cloud.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

// `distinct` holds the distinct tag counts in ascending order; `expected` is the class for
// `count`, or none when no interval holds it.
struct SizeCase {
  std::vector<int> distinct;
  int count;
  std::optional<int> expected;
};

class SizeClassTable : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeClassTable, GivesTheFirstIntervalThatHoldsTheCount) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(SizeClass(c.count, c.distinct), c.expected);
}

const std::vector<int> kSix = {1, 2, 3, 5, 8, 13};
const std::vector<int> kTwelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::vector<int> kThirty = [] {
  std::vector<int> v;
  for (int i = 1; i <= 30; ++i) v.push_back(i);
  return v;
}();

// The expectations fit these intervals: kSix gives 1..2, 2..3, 3..5, 5..8, 8..13. kTwelve gives
// 1..3, 3..5, 5..7, 7..9, 9..11, 11..12. kThirty gives 1..7, 7..13 and so on up to 25..30.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, SizeClassTable,
    testing::Values(
        // One distinct count: no interval at all.
        SizeCase{{4}, 4, std::nullopt},
        // Two: one interval, class 0.
        SizeCase{{1, 2}, 1, 0}, SizeCase{{1, 2}, 2, 0},
        // Six distinct counts, step 1: the shared end points go to the lower interval.
        SizeCase{kSix, 1, 0}, SizeCase{kSix, 2, 0}, SizeCase{kSix, 3, 1}, SizeCase{kSix, 5, 2},
        SizeCase{kSix, 8, 3}, SizeCase{kSix, 13, 4},
        // Twelve, step 2: 11 falls in 9..11 (class 4), only 12 reaches 5.
        SizeCase{kTwelve, 1, 0}, SizeCase{kTwelve, 3, 0}, SizeCase{kTwelve, 4, 1}, SizeCase{kTwelve, 9, 3},
        SizeCase{kTwelve, 10, 4}, SizeCase{kTwelve, 11, 4}, SizeCase{kTwelve, 12, 5},
        // Thirty, step 6: five intervals.
        SizeCase{kThirty, 7, 0}, SizeCase{kThirty, 30, 4}, SizeCase{kThirty, 29, 4},
        // Eight, step 1: the seventh interval is capped at 5.
        SizeCase{{1, 2, 3, 4, 5, 6, 7, 8}, 8, 5}, SizeCase{{1, 2, 3, 4, 5, 6, 7, 8}, 6, 4},
        // A count outside every interval.
        SizeCase{kSix, 20, std::nullopt}));

// Six classes map onto four names: 0 and 1 share one name, and so do 2 and 3. No class gives an
// empty name.
TEST(SizeClassNames, MapTheSixClasses) {
  const char* expected[] = {"smallestTag", "smallestTag", "mediumTag", "mediumTag", "largeTag", "largestTag"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(SizeClassName(i), expected[i]);
  EXPECT_EQ(SizeClassName(std::nullopt), "");
}

// The class attribute of each <a ...> tag in page order, or "" for a link without one.
std::vector<std::string> ClassesOf(const std::string& page) {
  std::vector<std::string> classes;
  for (std::size_t at = page.find("<a "); at != std::string::npos; at = page.find("<a ", at + 1)) {
    const std::size_t end = page.find('>', at);
    const std::string link = page.substr(at, end - at);
    const std::size_t c = link.find("class=\"");
    classes.push_back(c == std::string::npos ? "" : link.substr(c + 7, link.find('"', c + 7) - c - 7));
  }
  return classes;
}

// The counts 1, 1, 2, 3, 5, 8, 13 give the distinct set of kSix. So a, b and c fall in class 0, d
// in class 1 (all "smallestTag"), e and f in classes 2 and 3 ("mediumTag"), and g in class 4
// ("largeTag"). Header lines end in CRLF, and each link is followed by one space.
TEST(BuildTagCloudHtml, SizesTheTagsByTheirCounts) {
  const std::vector<TTagEx> tags = {{"a", 1}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 5}, {"f", 8}, {"g", 13}};
  const std::string page = BuildTagCloudHtml(tags, std::vector<std::string>{"<html>", "<body>"});
  EXPECT_TRUE(page.starts_with("<html>\r\n<body>\r\n<a href=\"tag:a\" class=\"smallestTag\">a</a> "));
  EXPECT_TRUE(page.ends_with("</a> </body></html>"));
  EXPECT_EQ(ClassesOf(page), (std::vector<std::string>{"smallestTag", "smallestTag", "smallestTag", "smallestTag",
                                                       "mediumTag", "mediumTag", "largeTag"}));
}

// Equal counts leave only one distinct value, so there is no class: the link has an empty class
// slot, which leaves a space before the >. The closing tags are written even with no header, but
// no tags at all give an empty page.
TEST(BuildTagCloudHtml, EqualCountsGiveLinksWithoutClassAndNoTagsNoPage) {
  const std::vector<TTagEx> tags = {{"x", 2}, {"y", 2}};
  EXPECT_EQ(BuildTagCloudHtml(tags, {}), "<a href=\"tag:x\" >x</a> <a href=\"tag:y\" >y</a> </body></html>");
  EXPECT_EQ(BuildTagCloudHtml({}, std::vector<std::string>{"<html>"}), "");
}

// The page's address and text for awkward tags, and what a click on that
// address gives back.
struct ClickCase {
  std::string tag;
  std::string address;  // as written into the page
  std::string text;     // the link text
};

class CloudClicks : public testing::TestWithParam<ClickCase> {};

// The address percent-encodes spaces, #, &, %, <, > and " and writes non-ASCII letters as their
// UTF-8 bytes, while parentheses stay as they are. The link text is HTML-escaped. Either way,
// decoding the address must give back exactly the tag.
TEST_P(CloudClicks, TheClickedAddressGivesTheTagWhole) {
  const ClickCase& c = GetParam();
  EXPECT_EQ(TagCloudAddress(c.tag), c.address);
  const std::string page = BuildTagCloudHtml(std::vector<TTagEx>{{c.tag, 1}}, {});
  EXPECT_NE(page.find("<a href=\"" + c.address + "\" >" + c.text + "</a>"), std::string::npos) << page;
  EXPECT_EQ(TagFromCloudAddress(c.address), c.tag);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, CloudClicks,
    testing::Values(ClickCase{"news", "tag:news", "news"}, ClickCase{"web design", "tag:web%20design", "web design"},
                    ClickCase{"c#", "tag:c%23", "c#"}, ClickCase{"R&D", "tag:R%26D", "R&amp;D"},
                    ClickCase{"Käse", "tag:K%C3%A4se", "Käse"}, ClickCase{"(none)", "tag:(none)", "(none)"},
                    ClickCase{"<b>\"q\"", "tag:%3Cb%3E%22q%22", "&lt;b&gt;&quot;q&quot;"},
                    ClickCase{"100%", "tag:100%25", "100%"}));

// "(no tag)" in any letter case becomes "(none)". Only a lowercase "tag:" scheme is read; other
// addresses give none. A % not followed by two hex digits stays in the tag as it is.
TEST(TagFromCloudAddress, MapsNoTagAndLeavesOtherAddresses) {
  struct Row {
    std::string address;
    std::optional<std::string> tag;
  };
  const Row rows[] = {
      {"tag:(no%20tag)", "(none)"},
      {"tag:(NO%20Tag)", "(none)"},
      {"tag:", ""},
      {"TAG:news", std::nullopt},  // the scheme as written only
      {"http://example.com/", std::nullopt},
      {"about:blank", std::nullopt},
      {"tag:50%", "50%"},        // a stray percent stays
      {"tag:a%zz", "a%zz"},
  };
  for (const Row& r : rows) EXPECT_EQ(TagFromCloudAddress(r.address), r.tag) << r.address;
}

// Lines split at CRLF, LF or a lone CR, and a missing file throws FileReadError. The header
// shipped with the program must open the body and contain a style for each class name.
TEST(ReadTagCloudHeader, SplitsAtAnyLineEndAndReportsAMissingFile) {
  test::TempDir dir;
  const auto file = dir.path() / "header.htm";
  test::WriteFile(file, "<html>\r\n<head>\n</head>\r<body>");
  EXPECT_EQ(ReadTagCloudHeader(file), (std::vector<std::string>{"<html>", "<head>", "</head>", "<body>"}));
  EXPECT_THROW(ReadTagCloudHeader(dir.path() / "missing.htm"), FileReadError);
  // The supplied header opens the body and styles every class.
  std::string supplied;
  for (const std::string& line : ReadTagCloudHeader(test::SuppliedDataPath(kTagCloudHeaderFileName))) supplied += line;
  for (const char* name : {"<body>", ".smallestTag", ".mediumTag", ".largeTag", ".largestTag"})
    EXPECT_NE(supplied.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace tessellink
