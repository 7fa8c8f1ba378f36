/*
 * Checks how TXbelDocument parses, loads and saves XBEL text: the declaration each save mode
 * writes, reading through the element views, keeping unknown content across an ordinary save, and
 * the size, depth, encoding and character rules that make a load or save fail. Documents come from
 * inline strings through Parse or from fixtures copied into a TempDir. A refused load must throw
 * XbelLoadError naming the file, and a refused save FileWriteError, with the builder's document
 * and the file left as they were. SaveAs differs from Ordinary by writing a fixed declaration and
 * only the root element.
 */
#include "store/xbel_document.h"

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::CopyFixture;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The root the program creates names the XBEL version; a loaded root keeps
// what its file has.
TEST(XbelDocument, NewDocumentIsADeclarationAndAnEmptyVersionedRoot) {
  TXbelDocument doc;
  // Ordinary writes the encoding as UTF-8 in capitals, SaveAs in lower case; both end lines with
  // CRLF.
  EXPECT_EQ(doc.SaveText(XbelSaveMode::Ordinary),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xbel version=\"1.0\"/>\r\n");
  EXPECT_EQ(doc.SaveText(XbelSaveMode::SaveAs),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<xbel version=\"1.0\"/>\r\n");
  // A loaded root is written back with exactly its own attributes; no version is added.
  for (const char* loaded : {"<xbel/>", "<xbel version=\"1.1\" id=\"r\"/>"})
    EXPECT_EQ(TXbelDocument::Parse(loaded, "loaded")->SaveText(XbelSaveMode::SaveAs),
              std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n") + loaded + "\r\n");
}

TEST(XbelDocument, ReadsTheSampleThroughTheElementViews) {
  auto doc = TXbelDocument::Load(test::FixturePath("xbel/sample.xbel"));
  TXMLXbelType root = doc->Root();
  ASSERT_EQ(root.Folder().Count(), 1u);
  TXMLFolderType work = root.Folder()[0];
  EXPECT_EQ(work.Title(), "Work");
  EXPECT_EQ(work.Folded(), "no");
  TXMLBookmarkType b = work.Folder()[0].Bookmark()[0];
  EXPECT_EQ(b.Href(), "http://example.com/a?x=1&y=2");
  EXPECT_EQ(b.Title(), "Tom & Jerry «café»");
  EXPECT_EQ(b.Desc(), "first line\r\nsecond line\r\n");
  // Info counts the metadata items; Item past the end is empty and tests false.
  EXPECT_EQ(b.Info().Count(), 3u);
  EXPECT_EQ(b.Info().Item(1).Owner(), "n-visit");
  EXPECT_FALSE(b.Info().Item(3));
  EXPECT_EQ(root.Bookmark().Count(), 2u);
  EXPECT_EQ(root.Bookmark()[1].Title(), "FTP");
  // A bookmark without info or desc yields an empty node and empty text rather than failing.
  EXPECT_TRUE(root.Bookmark()[1].Info().Node().empty());  // missing members read empty
  EXPECT_EQ(root.Bookmark()[1].Desc(), "");
}

TEST(XbelDocument, WhatTheProgramDoesNotKnowSurvivesAnOrdinarySave) {
  TempDir dir;
  const fs::path file = CopyFixture("xbel/unknown_parts.xbel", dir.path());
  const std::string original = ReadFile(file);
  TXbelBuilder builder;
  builder.LoadDocument(file);
  // Change something the program owns so the save is not a no-op.
  builder.Root().Folder()[0].Bookmark()[0].SetTitle("A2");
  builder.SaveDocument(file, XbelSaveMode::Ordinary);
  const std::string saved = ReadFile(file);

  // Each piece must survive verbatim: doctype, comments and processing instructions, foreign
  // attributes and elements, mixed content, CDATA and metadata of other owners.
  for (const char* kept :
       {"<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
        "\"http://pyxml.sourceforge.net/topics/dtds/xbel-1.0.dtd\">",
        "<!-- kept: a comment before the root -->", "<?app-hint keep=\"me\"?>",
        "<xbel version=\"1.0\" id=\"root\" added=\"2001-01-01\" xmlns:ext=\"urn:example:ext\">",
        "<title>My bookmarks</title>", "<desc>Root description</desc>",
        "<folder id=\"f7\" folded=\"yes\" ext:colour=\"red\">",
        "<bookmark id=\"b1\" href=\"http://a.example/\" ext:rating=\"5\"><title>A2</title>",
        "<ext:note lang=\"en\">mixed <b>bold</b> <i>text</i></ext:note>",
        "<metadata owner=\"urn:other\">opaque &lt;value&gt;</metadata>", "<alias ref=\"b1\"/>", "<separator/>",
        "<unknown-element with=\"attribute\"><![CDATA[raw <text> & more]]></unknown-element>",
        "<!-- kept: a comment inside -->"}) {
    EXPECT_NE(saved.find(kept), std::string::npos) << "lost: " << kept;
  }
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", 0), 0u);

  // A second load and save changes nothing more: the save is stable.
  builder.LoadDocument(file);
  builder.SaveDocument(file, XbelSaveMode::Ordinary);
  // The second save must match the first byte for byte.
  EXPECT_EQ(ReadFile(file), saved);
}

TEST(XbelDocument, SaveAsWritesTheFixedDeclarationAndTheRootOnly) {
  auto doc = TXbelDocument::Load(test::FixturePath("xbel/unknown_parts.xbel"));
  const std::string text = doc->SaveText(XbelSaveMode::SaveAs);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<xbel ", 0), 0u);
  // The file's DOCTYPE is dropped, and the text ends with the root's closing tag and CRLF.
  EXPECT_EQ(text.find("DOCTYPE"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 9), "</xbel>\r\n");
}

TEST(XbelDocument, ControlCharactersNeverReachTheFile) {
  TXbelDocument doc;
  TXMLBookmarkType b = TXbelBuilder::AppendBookmark(doc.Root());
  b.SetTitle("bell\x07 and tab\t");
  auto reread = TXbelDocument::Parse(doc.SaveText(XbelSaveMode::Ordinary), "memory");
  // The bell is dropped by the save while the tab stays.
  EXPECT_EQ(reread->Root().Bookmark()[0].Title(), "bell and tab\t");
}

TEST(XbelDocument, OddDeclarationsSaveAsWellFormedOnes) {
  struct {
    const char* input;
    const char* declaration;
  } cases[] = {
      {"<?xml version='1\"'?><xbel/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {"<?xml version=\"1.1\" standalone=\"no\"?><xbel/>", "<?xml version=\"1.1\" encoding=\"UTF-8\" standalone=\"no\"?>"},
      {"<?xml version=\"1.0\" standalone=\"maybe\"?><xbel/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
  };
  // A version that is not a clean number becomes 1.0, a valid standalone stays, an invalid one is
  // dropped, UTF-8 is always named, and the result must parse again.
  for (const auto& c : cases) {
    const std::string saved = TXbelDocument::Parse(c.input, "odd")->SaveText(XbelSaveMode::Ordinary);
    EXPECT_EQ(saved.substr(0, saved.find('\r')), c.declaration) << c.input;
    EXPECT_NO_THROW(TXbelDocument::Parse(saved, "saved"));
  }
}

TEST(XbelDocument, GoodCharacterReferencesLoad) {
  // Decimal and hex references, one beyond the basic plane included, load as their characters in
  // attributes and text.
  auto doc = TXbelDocument::Parse("<xbel><bookmark href='a&#38;b'><title>&#xE9;&#233;&#x1F600;</title></bookmark></xbel>", "refs");
  EXPECT_EQ(doc->Root().Bookmark()[0].Href(), "a&b");
  EXPECT_EQ(doc->Root().Bookmark()[0].Title(), "éé😀");
}

TEST(XbelDocument, AcceptsAByteOrderMarkAndNoDeclaration) {
  auto doc = TXbelDocument::Parse("\xEF\xBB\xBF<xbel><bookmark href=\"h\"/></xbel>", "bom");
  EXPECT_EQ(doc->Root().Bookmark()[0].Href(), "h");
  // The root name is accepted in capitals too.
  auto upper = TXbelDocument::Parse("<XBEL><bookmark href=\"h\"/></XBEL>", "upper");
  EXPECT_EQ(upper->Root().Bookmark().Count(), 1u);
}

// One refused input, given as raw bytes or a fixture name, with a piece of text its error must
// contain.
struct BrokenCase {
  const char* name;
  std::string bytes;    // used when `fixture` is empty
  const char* fixture;  // under tests/data/xbel
  const char* expected; // part of the message
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Builds depth folders nested in one root; 200 must load and 600 must be refused.
std::string Nested(int depth) {
  std::string s = "<xbel>";
  for (int i = 0; i < depth; ++i) s += "<folder>";
  for (int i = 0; i < depth; ++i) s += "</folder>";
  return s + "</xbel>";
}

class BrokenXbelTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenXbelTest, IsRefusedClearlyAndChangesNothing) {
  const BrokenCase& c = GetParam();
  TempDir dir;
  fs::path file;
  // An empty fixture name means the case's bytes are written to a new file instead.
  if (*c.fixture) {
    file = CopyFixture(std::string("xbel/") + c.fixture, dir.path());
  } else {
    file = dir / "broken.xbel";
    WriteFile(file, c.bytes);
  }
  const std::string before = ReadFile(file);

  TXbelBuilder builder;
  // A bookmark added before the load shows that a refused load keeps the builder's current
  // document.
  TXbelBuilder::AppendBookmark(builder.Root()).SetHref("kept");
  try {
    builder.LoadDocument(file);
    FAIL() << c.name << " was accepted";
  } catch (const XbelLoadError& e) {
    const std::string message = e.what();
    // The message must name the file and contain the case's expected text.
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
  EXPECT_EQ(builder.Root().Bookmark()[0].Href(), "kept");
  EXPECT_EQ(ReadFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenXbelTest,
    ::testing::Values(BrokenCase{"empty", "", "broken_empty.xbel", "empty"},
                      BrokenCase{"not_xml", "", "broken_not_xml.xbel", "not well-formed XML"},
                      BrokenCase{"truncated", "", "broken_truncated.xbel", "line 2"},
                      BrokenCase{"not_xbel", "", "broken_not_xbel.xbel", "root element is <html>"},
                      BrokenCase{"latin1_bytes", "", "broken_latin1_bytes.xbel", "not valid UTF-8 at line 2"},
                      BrokenCase{"declared_latin1", "", "broken_declared_latin1.xbel", "ISO-8859-1"},
                      BrokenCase{"utf16", "", "broken_utf16.xbel", "UTF-16"},
                      BrokenCase{"entities", "", "broken_entities.xbel", "entities"},
                      BrokenCase{"deep", Nested(600), "", "nested too deeply"},
                      BrokenCase{"megabyte_title",
                                 "<xbel><bookmark><title>" + std::string(1100000, 'x') + "</title></bookmark></xbel>",
                                 "", "more than 1 MiB"},
                      BrokenCase{"megabyte_attribute",
                                 "<xbel><bookmark href=\"" + std::string(1100000, 'x') + "\"/></xbel>", "",
                                 "more than 1 MiB"},
                      BrokenCase{"comment_only", "<!-- nothing -->", "", "No document element"},
                      // Found by fuzzing: a blank before the declaration hid its encoding.
                      BrokenCase{"late_declaration", " <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xbel/>", "",
                                 "ISO-8859-1"},
                      BrokenCase{"surrogate_reference", "<xbel><bookmark><title>&#xD800;</title></bookmark></xbel>", "",
                                 "&#xD800;\" at line 1, column 24 stands for no character"},
                      BrokenCase{"nul_reference", "<xbel><bookmark href=\"a&#0;b\"/></xbel>", "", "&#0;"},
                      BrokenCase{"huge_reference", "<xbel><title>&#4294967296;</title></xbel>", "", "stands for no"},
                      BrokenCase{"beyond_unicode", "<xbel><title>&#x110000;</title></xbel>", "", "stands for no"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit counts a text as the program holds it: characters that a save
// escapes (up to six bytes each) must not push a loadable text over it.
TEST(XbelDocument, TextsAtTheLimitSurviveASaveWhateverTheirEscapedLength) {
  for (const char c : {'>', '<', '&', '"', 'x'}) {
    SCOPED_TRACE(std::string(1, c));
    // Title and href get the same text, so element and attribute escaping are both checked at the
    // limit.
    const std::string text(kMaxXbelTextBytes, c);
    TXbelDocument doc;
    TXMLBookmarkType b = TXbelBuilder::AppendBookmark(doc.Root());
    b.SetTitle(text);
    b.SetHref(text);
    std::unique_ptr<TXbelDocument> reread;
    ASSERT_NO_THROW(reread = TXbelDocument::Parse(doc.SaveText(XbelSaveMode::Ordinary), "saved"));
    EXPECT_EQ(reread->Root().Bookmark()[0].Title(), text);
    EXPECT_EQ(reread->Root().Bookmark()[0].Href(), text);
  }
}

TEST(XbelDocument, ATextOverTheLimitIsRefusedHoweverItIsWritten) {
  const std::string over(kMaxXbelTextBytes + 1, 'x');
  std::string escaped;
  // limit+1 copies of &gt; resolve to limit+1 characters, though each took four bytes in the file.
  for (std::size_t i = 0; i <= kMaxXbelTextBytes; ++i) escaped += "&gt;";
  // Values that hold the characters a file's bytes are first judged by.
  std::string ltQuote, ltApostrophe;
  // limit/2+1 pairs give at least limit+1 characters, each pair holding < and a quote.
  for (std::size_t i = 0; i <= kMaxXbelTextBytes / 2; ++i) {
    ltQuote += "<\"";
    ltApostrophe += "<'";
  }
  // Covers attributes in either quote with blanks around =, escaped text, CDATA, a comment, an
  // element name and a comment before the root.
  const std::string cases[] = {
      "<xbel><bookmark href = \n'" + ltQuote + "'/></xbel>",
      "<xbel><bookmark href=\"" + ltApostrophe + "\"/></xbel>",
      "<xbel><bookmark><title>" + escaped + "</title></bookmark></xbel>",
      "<xbel><bookmark href=\"" + escaped + "\"/></xbel>",
      "<xbel><bookmark><title><![CDATA[" + over + "]]></title></bookmark></xbel>",
      "<xbel><bookmark><title><![CDATA[" + std::string(kMaxXbelTextBytes + 1, '<') + "]]></title></bookmark></xbel>",
      "<xbel><!--" + over + "--></xbel>",
      "<xbel><" + over + "/></xbel>",
      "<!--" + over + "--><xbel/>",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.substr(0, 40));
    try {
      TXbelDocument::Parse(bytes, "long");
      ADD_FAILURE() << "accepted";
    } catch (const XbelLoadError& e) {
      EXPECT_NE(std::string(e.what()).find("more than 1 MiB"), std::string::npos) << e.what();
    }
  }
}

// Texts that no load or import gave it (an edit, a bug) still never reach a
// file that could not be opened again: the save refuses and keeps the old file.
TEST(XbelDocument, SaveRefusesADocumentTheLoaderWouldRefuse) {
  TempDir dir;
  const fs::path file = CopyFixture("xbel/sample.xbel", dir.path());
  const std::string before = ReadFile(file);
  TXbelBuilder builder;
  builder.LoadDocument(file);
  // The oversize title reaches the document by direct editing, not through a load.
  builder.Root().Bookmark()[0].SetTitle(std::string(kMaxXbelTextBytes + 1, 'x'));
  for (const XbelSaveMode mode : {XbelSaveMode::Ordinary, XbelSaveMode::SaveAs}) {
    try {
      builder.SaveDocument(file, mode);
      ADD_FAILURE() << "saved";
    } catch (const FileWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("more than 1 MiB"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadFile(file), before);

  TXbelDocument deep;
  TXMLFolderType folder = TXbelBuilder::AppendFolder(deep.Root());
  // The first folder and kMaxXbelDepth more make kMaxXbelDepth+1 nested folders; saving them
  // throws and no file appears.
  for (std::size_t i = 0; i < kMaxXbelDepth; ++i) folder = TXbelBuilder::AppendFolder(folder);
  EXPECT_THROW(deep.Save(dir / "deep.xbel", XbelSaveMode::Ordinary), FileWriteError);
  EXPECT_FALSE(fs::exists(dir / "deep.xbel"));
}

TEST(XbelDocument, MissingFileAndFolderAreRefused) {
  TempDir dir;
  EXPECT_THROW(TXbelDocument::Load(dir / "missing.xbel"), XbelLoadError);
  // A folder path is refused like a missing file.
  EXPECT_THROW(TXbelDocument::Load(dir.path()), XbelLoadError);
}

TEST(XbelDocument, DeepButReasonableNestingLoads) {
  EXPECT_NO_THROW(TXbelDocument::Parse(Nested(200), "deep"));
}

TEST(XbelDocument, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  const fs::path file = CopyFixture("xbel/sample.xbel", dir.path());
  const std::string before = ReadFile(file);
  TXbelBuilder builder;
  builder.LoadDocument(file);
  builder.Root().Bookmark()[0].SetTitle("changed");
  {
    // A write fault is in effect while fault lives; the failing save must leave the file as it
    // was.
    ScopedWriteFault fault(100);
    EXPECT_THROW(builder.SaveDocument(file, XbelSaveMode::Ordinary), FileWriteError);
  }
  EXPECT_EQ(ReadFile(file), before);
}

TEST(XbelDocument, SaveAsNamesGetTheExtension) {
  struct {
    const char* chosen;
    const char* written;
  } cases[] = {{"/t/books", "/t/books.xbel"},
               {"/t/books.xbel", "/t/books.xbel"},
               {"/t/books.XBEL", "/t/books.XBEL.xbel"},
               {"/t/books.xml", "/t/books.xml.xbel"}};
  // The extension is appended unless the name already ends in lowercase .xbel, so .XBEL and .xml
  // both gain one.
  for (const auto& c : cases) EXPECT_EQ(WithXbelExtension(c.chosen), fs::path(c.written)) << c.chosen;
}

}  // namespace
}  // namespace tessellink
