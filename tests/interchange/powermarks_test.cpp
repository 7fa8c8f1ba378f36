// Powermarks export files into a document.
#include "interchange/powermarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/run_log.h"
#include "common/errors.h"
#include "common/text.h"
#include "interchange/bookmark_html.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Both callbacks ignore the date and time they are given and return "D" and "T", so log lines come
// out the same on every run and the tests can match them as text.
TLogStampFormat FixedStamp() {
  return {[](const DateTimeFields&) { return std::string("D"); }, [](const DateTimeFields&) { return std::string("T"); }};
}

// Walks only the direct children of the root and writes one line per child. A non-bookmark child
// gives "? name". A bookmark gives "title | href", then added, visited and modified in that order
// where present, then desc, then each metadata entry in document order, with the tags owner URI
// printed as "tags".
std::string Dump(const TXbelBuilder& builder) {
  std::string out;
  for (pugi::xml_node child = builder.Root().Node().first_child(); child; child = child.next_sibling()) {
    if (!IsBookmarkNode(child)) {
      out += "? " + std::string(child.name()) + "\n";
      continue;
    }
    const TXMLBookmarkType b(child);
    out += std::string(b.Title()) + " | " + std::string(b.Href());
    for (const char* name : {"added", "visited", "modified"})
      if (pugi::xml_attribute a = child.attribute(name)) out += std::string(" ") + name + "=" + a.value();
    // Tested by the presence of the desc element, not by its text, so an empty description still
    // prints "desc=" while a missing one prints nothing.
    if (child.child("desc")) out += " desc=" + std::string(b.Desc());
    if (b.Info()) {
      b.Info().ForEach([&](TXMLMetadataType m) {
        out += " [" + std::string(m.Owner() == TagsOwnerUri ? "tags" : m.Owner()) + "=" + std::string(m.Value()) + "]";
      });
    }
    out += "\n";
  }
  return out;
}

// Adds up the steps passed to Advance and ignores the total, so a test can compare the steps
// reported against the number of anchors in the file.
class CountingProgress : public IProgress {
 public:
  void SetTotal(int64_t) override {}
  void Advance(int64_t steps) override { count += steps; }
  int64_t count = 0;
};

class PowermarksTest : public ::testing::Test {
 protected:
  // dir_ is declared before log_, so the temporary directory exists as a value when log_'s
  // initializer uses its path. The builder is given log_ so that import problems land where Logged
  // can find them.
  PowermarksTest() : log_(dir_ / "logs", FixedStamp()) {
    fs::create_directories(dir_ / "logs");
    builder_.RunLog = &log_;
  }
  // True when any logged line contains text; the third argument to Contains is passed as false.
  bool Logged(std::string_view text) const {
    const auto lines = log_.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return Contains(l, text, false); });
  }
  // Each call overwrites the same in.html and imports into the same builder_, so the dump includes
  // everything imported earlier in the test.
  std::string Import(std::string_view text) {
    test::WriteFile(dir_ / "in.html", text);
    ImportPowermarks(builder_, dir_ / "in.html");
    return Dump(builder_);
  }

  test::TempDir dir_;
  TRunLog log_;
  TXbelBuilder builder_;
};

// The sample holds five anchors but only three bookmarks survive. The nested anchor is refused for
// lacking a list and the ftp one leaves no line, yet both still advance progress. Exactly two log
// lines are allowed, one for each refused record.
TEST_F(PowermarksTest, ImportsTheSampleFile) {
  const fs::path file = test::CopyFixture("powermarks/sample.pmk.html", dir_.path());
  CountingProgress progress;
  builder_.Progress = &progress;
  ImportPowermarks(builder_, file);
  EXPECT_EQ(Dump(builder_),
            "Example & News | http://www.example.com/news?a=1&b=2 added=2011-08-29T05:56:16Z "
            "visited=2011-08-29T21:09:20Z modified=2011-08-30T16:29:52Z desc=Daily news \"digest\" "
            "[tags=news daily] [n-visit=31]\n"
            "Secure | HTTPS://secure.example.com/ added=2011-08-29T05:56:16Z modified=2011-08-29T05:56:16Z "
            "[tags=late keywords]\n"
            "Bad record | http://bad.example.com/ desc=still open\n");
  EXPECT_EQ(progress.count, 5);  // the ftp and the nested anchors count too
  EXPECT_EQ(CountAnchors(file), 5);
  EXPECT_TRUE(Logged("import powermarks: geth error:no list for the entry <A HREF=\"http://nested.example.com/\">"));
  EXPECT_TRUE(Logged("import powermarks: geth error:'XYZ' is not a valid integer value <!--mdata=[0,XYZ"));
  EXPECT_EQ(log_.Lines().size(), 2u);
}

// Bytes that are not valid UTF-8 (\xE9, \xFF) must come out as U+FFFD (EF BF BD). An empty anchor
// keeps the text after it, here "\r\n", as its title. An href of four characters is kept, while
// one of three gives no bookmark.
TEST_F(PowermarksTest, TextsAreRepairedAndTitlesFallBack) {
  const std::string tree = Import(
      "<DL><DT><A HREF=\"http://a/\">Caf\xE9</A>\r\n<!--desc-->x\xFFy\r\n"
      "<DT><A HREF=\"http://b/\"></A>\r\n<!--keywords-->"
      "<DT><A HREF=\"http\">four letters</A>"
      "<DT><A HREF=\"htt\">too short</A></DL>");
  EXPECT_EQ(tree,
            "Caf\xEF\xBF\xBD | http://a/ desc=x\xEF\xBF\xBDy\n"
            "\r\n | http://b/\n"
            // Keywords expected and no text until the next entry: its title serves as both.
            "four letters | http [tags=four letters]\n");
  // Saving and reloading shows that the repaired texts and the odd title still make a file the
  // XBEL loader accepts.
  builder_.SaveDocument(dir_ / "saved.xbel", XbelSaveMode::Ordinary);
  EXPECT_NO_THROW(TXbelDocument::Load(dir_ / "saved.xbel"));
}

// Both closes arrive with no list open, and each is logged. The entry that follows then sits
// outside any list, so nothing is imported and the dump is empty.
TEST_F(PowermarksTest, SurplusCloseIsLogged) {
  const std::string tree = Import("</DL></DL><DT><A HREF=\"http://a/\">a</A><!--desc-->");
  EXPECT_EQ(tree, "");
  EXPECT_TRUE(Logged("import powermarks: geth error:no open list to close </DL>"));
  EXPECT_TRUE(Logged("import powermarks: geth error:no list for the entry"));
}

// A missing file must throw before anything is added to the document.
TEST_F(PowermarksTest, UnreadableFileThrows) {
  EXPECT_THROW(ImportPowermarks(builder_, dir_ / "missing.html"), FileReadError);
  EXPECT_EQ(builder_.Root().Bookmark().Count(), 0u);
}

// Files of other kinds carry none of Powermarks' comments: refused before the
// document changes, rather than read as nothing or as a flat list.
TEST_F(PowermarksTest, FilesWithoutItsCommentsAreRefused) {
  // Each case is either another program's export, an empty file, or a Powermarks-like list whose
  // only comment is not one of its own.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"export.html", test::ReadFile(test::FixturePath("html/firefox_export.html"))},
      {"Bookmarks", test::ReadFile(test::FixturePath("chromium/Bookmarks"))},
      {"empty.html", ""},
      {"commented.html", "<DL><!-- mdata in a comment of another kind --><DT><A HREF=\"http://a/\">a</A></DL>"},
  };
  // Each case has to throw FileReadError naming the file and leave the document with no bookmarks.
  // Returning normally counts as a failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(dir_ / c.name, c.text);
    try {
      ImportPowermarks(builder_, dir_ / c.name);
      ADD_FAILURE() << "accepted";
    } catch (const FileReadError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(c.name) + "\" is not a Powermarks export"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(builder_.Root().Bookmark().Count(), 0u);
  }
  // The contrast case: the same shape with a single keywords comment is accepted. The builder also
  // remains usable after the refusals above.
  EXPECT_EQ(Import("<DL><DT><A HREF=\"http://a/\">a</A>\r\n<!--keywords-->k</DL>"), "a | http://a/ [tags=k]\n");
}

// From these expectations: the mdata wrapper and inner brackets are dropped, an empty field
// between two commas is kept as "", and each result ends with one empty entry.
TEST(PowermarksMetadata, SplitsTheRecord) {
  EXPECT_EQ(SplitMetadata("<!--mdata=[0,4E5B2A00,,3]-->"), (std::vector<std::string>{"0", "4E5B2A00", "", "3", ""}));
  EXPECT_EQ(SplitMetadata("<!--mdata=[[a] b]-->"), (std::vector<std::string>{"a", "b", ""}));
}

// Worked example: 0x4E5B2A00 = 78·2^24 + 91·2^16 + 42·2^8 = 1314597376. Lower-case digits are read
// too. At most eight digits are accepted, so "100000000" throws, as do empty text, non-hex
// characters, a sign and a leading blank.
TEST(PowermarksMetadata, ReadsHexadecimalSeconds) {
  EXPECT_EQ(HexSecondsToDate("4E5B2A00"), 1314597376);
  EXPECT_EQ(HexSecondsToDate("1f"), 31);
  EXPECT_EQ(HexSecondsToDate("FFFFFFFF"), 4294967295);  // a count, so never before 1970
  for (const char* bad : {"", "XYZ", "100000000", "-1", " 1"}) EXPECT_THROW(HexSecondsToDate(bad), AppError) << bad;
}

}  // namespace
}  // namespace tessellink
