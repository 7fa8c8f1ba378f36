/*
 * Tests the bookmark editor helpers, which are pure functions plus the layout ini files. The
 * helpers check bookmark fields, convert description line endings, and find and complete tag
 * words. The layout tests save header sets, column widths and window placement, then read them
 * back from disk or from reparsed ini text.
 */
#include "session/editor_rules.h"

#include <gtest/gtest.h>

#include "session/layout_files.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

TEST(EditorChecks, MessagesInTheirOrder) {
  struct Case {
    const char* title;
    const char* link;
    const char* error;
    const char* href;
  } cases[] = {
      {" ", "http://a.example/", kTitleEmpty, ""},
      {"", "", kTitleEmpty, ""},
      {"T", "  ", kUrlEmpty, ""},
      {"T", "word", kUrlIllegal, ""},
      {"T", "example.com", kUrlIllegal, ""},
      {"T", "http://a.example/\x01x", kUrlIllegal, ""},
      {"T", "http://a.example/\tx", kUrlIllegal, ""},
      {"T", "www.example.com", "", "www.example.com"},
      {"T", "  http://a.example/a b  ", "", "http://a.example/a%20b"},
      {" T ", "https://x.example/", "", "https://x.example/"},
  };
  for (const Case& c : cases) {
    // Prefixes failures with "title|link" so the failing row can be told apart.
    SCOPED_TRACE(std::string(c.title) + "|" + c.link);
    const TEditorCheck r = CheckBookmarkFields(c.title, c.link);
    EXPECT_EQ(r.error, c.error);
    // The href column is only compared when no error is expected; the error rows leave it empty
    // and it goes unchecked.
    if (r.error.empty()) {
      EXPECT_EQ(r.href, c.href);
    }
  }
}

// Every line, the last one included, ends in CRLF. A trailing newline in the input adds no extra
// line, and DescriptionToText drops the final CRLF, so a round trip keeps the blank middle line of
// "a\n\nb".
TEST(EditorDescription, LinesEachEndWithCrLf) {
  EXPECT_EQ(DescriptionFromText("one\ntwo"), "one\r\ntwo\r\n");
  EXPECT_EQ(DescriptionFromText("one\ntwo\n"), "one\r\ntwo\r\n");
  EXPECT_EQ(DescriptionFromText(""), "");
  // A lone newline is one empty line and gives "\r\n", while empty text gives nothing at all.
  EXPECT_EQ(DescriptionFromText("\n"), "\r\n");
  EXPECT_EQ(DescriptionToText("one\r\ntwo\r\n"), "one\ntwo");
  EXPECT_EQ(DescriptionToText(DescriptionFromText("a\n\nb")), "a\n\nb");
}

// TagWordAt returns the word that ends at the caret and where it starts. In "news ne", caret 7
// gives "ne" starting at 5, and caret 4 gives "news".
TEST(TagCompletion, WordCandidatesAndCompletion) {
  EXPECT_EQ(TagWordAt("news ne", 7).word, "ne");
  EXPECT_EQ(TagWordAt("news ne", 7).start, 5u);
  EXPECT_EQ(TagWordAt("news ne", 4).word, "news");
  EXPECT_EQ(TagWordAt("   ", 3).word, "");
  EXPECT_EQ(TagWordAt("", 0).word, "");

  // Prefix matching ignores case, even for "ök" against "Ökologie", and keeps the list order. An
  // empty prefix matches nothing rather than everything.
  const std::vector<std::string> tags = {"(none)", "Music", "news", "network", "Ökologie"};
  EXPECT_EQ(TagCandidates(tags, "ne"), (std::vector<std::string>{"news", "network"}));
  EXPECT_EQ(TagCandidates(tags, "MU"), std::vector<std::string>{"Music"});
  EXPECT_EQ(TagCandidates(tags, "ök"), std::vector<std::string>{"Ökologie"});
  EXPECT_EQ(TagCandidates(tags, "("), std::vector<std::string>{"(none)"});
  EXPECT_TRUE(TagCandidates(tags, "").empty());

  // The rest of the candidate and one space go after the typed prefix, and the caret lands after
  // that space: "ne" + "twork " puts the caret at 8.
  TCompletion c = CompleteTag("ne", 2, "network");
  EXPECT_EQ(c.text, "network ");
  EXPECT_EQ(c.caret, 8u);
  // Caret 4 follows "ne", so "ws " is inserted there and the caret moves to 4 + 3 = 7.
  c = CompleteTag("a ne b", 4, "news");  // in the middle: the rest goes at the caret
  EXPECT_EQ(c.text, "a news  b");
  EXPECT_EQ(c.caret, 7u);
  EXPECT_EQ(CompleteTag("mU", 2, "Music").text, "mUsic ");  // the typed letters stay
  // Caret 3 is the UTF-8 byte length of "ök", so carets count bytes, not characters.
  EXPECT_EQ(CompleteTag("ök", 3, "Ökologie").text, "ökologie ");
}

// A missing file reads as the default header set: only "Title", with nothing checked. On save,
// captions that contain a space are quoted inside the comma lists. Width lookup ignores case, and
// a column with no saved width gets kDefaultColumnWidth.
TEST(LayoutFiles, HeadersRoundTripWithQuotedCaptions) {
  test::TempDir dir;
  {
    TLayoutFile f(dir / kBookmarkIniName);
    EXPECT_FALSE(f.Exists());
    const THeaderSet none = ReadHeaderSet(f.Ini());
    EXPECT_EQ(none.titles, std::vector<std::string>{"Title"});
    EXPECT_TRUE(none.checked.empty());
    WriteHeaderSet(f.Ini(), {{"Hot", "Last access", "Title"}, {"Last access", "Title"}});
    WriteColumnWidth(f.Ini(), "Last access", 77);
    ASSERT_TRUE(f.Save());
  }
  const std::string text = test::ReadFile(dir / kBookmarkIniName);
  EXPECT_NE(text.find("titles=Hot,\"Last access\",Title"), std::string::npos) << text;
  EXPECT_NE(text.find("checked=\"Last access\",Title"), std::string::npos) << text;
  TLayoutFile again(dir / kBookmarkIniName);
  const THeaderSet h = ReadHeaderSet(again.Ini());
  EXPECT_EQ(h.titles, (std::vector<std::string>{"Hot", "Last access", "Title"}));
  EXPECT_EQ(h.checked, (std::vector<std::string>{"Last access", "Title"}));
  EXPECT_EQ(ReadColumnWidth(again.Ini(), "last access"), 77);
  EXPECT_EQ(ReadColumnWidth(again.Ini(), "Title"), kDefaultColumnWidth);
}

// An empty ini gives a placement that is not valid. The written placement survives a trip through
// Text() and Parse(), and its section is found by a name in another case.
TEST(LayoutFiles, PlacementRoundTrip) {
  TIniFile ini;
  EXPECT_FALSE(ReadPlacement(ini, "BkMainForm").valid());
  WritePlacement(ini, "BkMainForm", {10, 20, 800, 600, true});
  const TWindowPlacement p = ReadPlacement(TIniFile::Parse(ini.Text()), "bkmainform");
  EXPECT_EQ(p.left, 10);
  EXPECT_EQ(p.top, 20);
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, 600);
  EXPECT_TRUE(p.maximized);
}

}  // namespace
}  // namespace tessellink
