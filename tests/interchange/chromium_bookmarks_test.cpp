// Chromium's "Bookmarks" file: the import, its refusals and the profile search.
#include "interchange/chromium_bookmarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_log.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/xbel_builder.h"
#include "store/xbel_document.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Appends " name=value" only when the node carries that attribute, so an absent date leaves no
// trace and the expected dumps list just the dates that were imported.
void DumpAttribute(std::string& out, pugi::xml_node node, const char* name) {
  if (pugi::xml_attribute a = node.attribute(name)) out += std::string(" ") + name + "=" + a.value();
}

// One line per folder and bookmark, indented two blanks per level, in document order.
void Dump(std::string& out, pugi::xml_node container, int depth) {
  // Children that are neither folders nor bookmarks print nothing and are not descended into.
  for (pugi::xml_node child = container.first_child(); child; child = child.next_sibling()) {
    // Two blanks per level: a child at depth 2 is indented by four blanks.
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (IsFolderNode(child)) {
      // A folder line shows only its title and "added"; its contents follow one level deeper.
      out += indent + "F " + std::string(TXMLFolderType(child).Title());
      DumpAttribute(out, child, "added");
      out += "\n";
      Dump(out, child, depth + 1);
    } else if (IsBookmarkNode(child)) {
      out += indent + "B " + std::string(TXMLBookmarkType(child).Title());
      // The attributes print in this fixed order whatever order the node holds them in, so whole
      // dumps can be compared as strings.
      for (const char* name : {"href", "added", "modified", "visited"}) DumpAttribute(out, child, name);
      out += "\n";
    }
  }
}

// Starts at depth 0, so the roots are not indented.
std::string Dump(TXMLContainerType root) {
  std::string out;
  Dump(out, root.Node(), 0);
  return out;
}

// total starts at -1 so a test can tell "SetTotal never called" apart from a total of zero; done
// adds up every Advance step.
struct CountingProgress : IProgress {
  int64_t total = -1;
  int64_t done = 0;
  void SetTotal(int64_t t) override { total = t; }
  void Advance(int64_t steps) override { done += steps; }
};

// A file with the given roots member and nothing else Chromium writes.
std::string WithRoots(const std::string& roots) { return "{\"roots\": " + roots + ", \"version\": 1}"; }

std::string Folder(const std::string& name, const std::string& children, const std::string& more = "") {
  return "{\"type\": \"folder\", \"name\": \"" + name + "\", \"children\": [" + children + "]" + more + "}";
}

// Same rules as Folder: raw JSON text in, and more starts with a comma.
std::string Url(const std::string& name, const std::string& url, const std::string& more = "") {
  return "{\"type\": \"url\", \"name\": \"" + name + "\", \"url\": \"" + url + "\"" + more + "}";
}

// Wires one builder to a run log and a progress counter so each test can check the tree, the
// logged messages and the progress together.
class ChromiumImport : public testing::Test {
 protected:
  // log_ is built from dir_.path(), which depends on dir_ being declared before log_. builder_ is
  // declared last, so its pointers are set only after everything they point to exists.
  ChromiumImport() : log_(dir_.path()) {
    // Every run-log message is also collected in logged_, so a test can compare the exact
    // messages.
    log_.OnMessage = [this](std::string_view m) { logged_.emplace_back(m); };
    builder_.RunLog = &log_;
    builder_.Progress = &progress_;
  }
  // The name "Bookmarks" is what refusals would name. The dump covers the whole document, so two
  // imports in one test pile up unless NewDocument runs between them.
  std::string Import(const std::string& json) {
    ImportChromiumBookmarksText(builder_, json, "Bookmarks");
    return Dump(builder_.Root());
  }

  test::TempDir dir_;
  TRunLog log_;
  std::vector<std::string> logged_;
  CountingProgress progress_;
  TXbelBuilder builder_;
};

// Reads the fixture from disk. Titles with "&", "<", quotes, backslashes and characters outside
// the Basic Multilingual Plane must come through, and so must dates before 1970 and a bookmark
// with no dates at all.
TEST_F(ChromiumImport, ReadsAProfileFileInItsOrder) {
  ImportChromiumBookmarks(builder_, test::FixturePath("chromium/Bookmarks"));
  const std::string expected =
      "F Bookmarks bar added=2023-11-14T22:13:20Z\n"
      "  B Example & Co <b> href=https://example.com/search?q=tea&lang=en added=2008-08-01T00:00:00Z "
      "modified=2008-08-01T00:00:00Z visited=2023-11-14T22:13:20Z\n"
      "  F Lesen ♥ 読む added=2023-11-14T22:13:20Z\n"
      "    F Empty\n"
      "    B Ünïcödé – 日本語 😀 href=https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9 added=2024-02-29T12:34:56Z "
      "modified=2024-02-29T12:34:56Z\n"
      "    F Deeper added=2023-11-14T22:13:20Z\n"
      "      F Deepest added=2023-11-14T22:13:20Z\n"
      "        B Deep link href=http://deep.example/a/b/c added=2023-11-14T22:13:20Z modified=2023-11-14T22:13:20Z\n"
      "  B No dates href=http://nodates.example/\n"
      "F Other bookmarks added=2023-11-14T22:13:20Z\n"
      "  B Smile 😀 \"quoted\" \\ back href=https://example.org/?a=1&b=2#frag added=1969-12-31T23:59:59Z "
      "modified=1969-12-31T23:59:59Z\n";
  EXPECT_EQ(Dump(builder_.Root()), expected);
  // Progress counts bookmarks, not folders: the expected dump holds five "B" lines and six "F"
  // lines.
  EXPECT_EQ(progress_.total, 5);
  EXPECT_EQ(progress_.done, 5);
  EXPECT_EQ(logged_, std::vector<std::string>{});

  // Saving and loading again must give the same dump, so every imported title, address and date
  // survives the XBEL file unchanged.
  builder_.SaveDocument(dir_ / "saved.xbel", XbelSaveMode::Ordinary);
  TXbelBuilder reloaded;
  reloaded.LoadDocument(dir_ / "saved.xbel");
  EXPECT_EQ(Dump(reloaded.Root()), expected);
}

// The roots get the names Chromium shows in English whatever the file says, so
// that imports from browsers in different languages merge; the mobile root
// appears, as in Chromium, only when it holds something.
TEST_F(ChromiumImport, RootsTakeFixedNamesAndTheMobileRootOnlyWhenFilled) {
  // The file's own names are ignored, and the "workspaces" root is dropped without a refusal
  // because a known root is also present.
  EXPECT_EQ(Import(WithRoots("{\"other\": " + Folder("Weitere Lesezeichen", "") +
                             ", \"synced\": " + Folder("Mobile Lesezeichen", Url("m", "http://m/")) +
                             ", \"workspaces\": " + Folder("ignored", Url("w", "http://w/")) + "}")),
            "F Other bookmarks\nF Mobile bookmarks\n  B m href=http://m/\n");
  // Clears the document so the next dump shows only the next import.
  builder_.NewDocument();
  EXPECT_EQ(Import(WithRoots("{\"synced\": " + Folder("x", "") + ", \"bookmark_bar\": " + Folder("y", "") + "}")),
            "F Bookmarks bar\n");
  builder_.NewDocument();
  // A file whose only root is an empty synced folder imports as an empty document rather than
  // being refused.
  EXPECT_EQ(Import(WithRoots("{\"synced\": " + Folder("m", "") + "}")), "");
}

// Chromium stores times as microseconds since 1601-01-01 UTC, and 1601 lies 11644473600 seconds
// before 1970. So 11644473599000000 microseconds is one second short of 1970, which gives
// 1969-12-31T23:59:59Z. Going the other way, 12862022400 seconds is 1217548800 seconds after 1970,
// which is 2008-08-01.
TEST(ChromiumDates, CountMicrosecondsSince1601) {
  const struct {
    const char* text;
    std::optional<std::string> date;
  } cases[] = {
      {"0", ""},
      {"", ""},
      {"12862022400000000", "2008-08-01T00:00:00Z"},
      {"12862022400999999", "2008-08-01T00:00:00Z"},  // the fraction is dropped
      {"0012862022400000000", "2008-08-01T00:00:00Z"},
      {"11644473599000000", "1969-12-31T23:59:59Z"},
      {"1", "1601-01-01T00:00:00Z"},
      {"9223372036854775807", std::nullopt},  // past the year 9999
      {"99999999999999999999", std::nullopt},
      {"-12862022400000000", std::nullopt},
      {"+12862022400000000", std::nullopt},
      {"1.5e16", std::nullopt},
      {" 12862022400000000", std::nullopt},
      {"2008-08-01", std::nullopt},
  };
  // An empty string means "no date" and is accepted, while nullopt means unreadable. "0" and ""
  // give the first; signs, exponents, blanks, ISO text, digit strings too large for 64 bits, and
  // values past year 9999 (even INT64_MAX) give the second.
  for (const auto& c : cases) EXPECT_EQ(ChromiumDateText(c.text), c.date) << c.text;
}

// A bad date is logged and left out, but the entry and the rest of the file are still imported.
// Valid dates arrive both as strings and, as entry b shows, as JSON numbers.
TEST_F(ChromiumImport, UnreadableDatesAreLeftOutAndLogged) {
  const std::string tree = Import(WithRoots(
      "{\"bookmark_bar\": " +
      Folder("bar",
             Url("a", "http://a/", ", \"date_added\": \"yesterday\", \"date_last_used\": -5") + ", " +
                 Url("b", "http://b/", ", \"date_added\": 12862022400000000, \"date_last_used\": null") + ", " +
                 Folder("f", "", ", \"date_added\": \"99999999999999999999\""),
             ", \"date_added\": true") +
      "}"));
  // In the expected output, modified repeats the added date. Entry b's null last-used date gives
  // no visited attribute.
  EXPECT_EQ(tree,
            "F Bookmarks bar\n"
            "  B a href=http://a/\n"
            "  B b href=http://b/ added=2008-08-01T00:00:00Z modified=2008-08-01T00:00:00Z\n"
            "  F f\n");
  // Each message names the entry by its JSON path (roots.<root>.children[<index>]) and by the type
  // or text it found.
  EXPECT_EQ(logged_,
            (std::vector<std::string>{
                "chromium import error, roots.bookmark_bar: \"date_added\" holds true or false, not a date; left out",
                "chromium import error, roots.bookmark_bar.children[0]: \"date_added\" holds \"yesterday\", not a "
                "date; left out",
                "chromium import error, roots.bookmark_bar.children[0]: \"date_last_used\" holds a number, not a "
                "date; left out",
                "chromium import error, roots.bookmark_bar.children[1]: \"date_last_used\" holds null, not a date; "
                "left out",
                "chromium import error, roots.bookmark_bar.children[2]: \"date_added\" holds "
                "\"99999999999999999999\", not a date; left out",
            }));
}

// Every refusal names the file and what is wrong where, and leaves the
// document as it was, also when the fault comes after roots already read.
TEST_F(ChromiumImport, BrokenFilesAreRefusedAndChangeNothing) {
  // A bookmark that a refusal must never leave behind, even when the fault lies in a later root
  // ("late fault").
  const std::string bar = "\"bookmark_bar\": " + Folder("b", Url("kept?", "http://a/"));
  const struct {
    const char* name;
    std::string json;
    const char* reason;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"blank", " \r\n", "not JSON (at line 2, column 1: syntax error while parsing value - unexpected end of input"},
      {"html", test::ReadFile(test::FixturePath("html/firefox_export.html")), "not JSON (at line 1, column 1"},
      {"xbel", test::ReadFile(test::FixturePath("xbel/sample.xbel")), "not JSON (at line 1, column 1"},
      {"truncated", "{\"roots\": {" + bar, "not JSON (at line 1, column"},
      {"trailing text", WithRoots("{" + bar + "}") + " x", "not JSON ("},
      {"comment", "/* c */" + WithRoots("{" + bar + "}"), "not JSON ("},
      {"leading zero", WithRoots("{" + bar + "}").replace(0, 1, "{\"n\": 01, "), "not JSON ("},
      {"huge number", WithRoots("{" + bar + "}").replace(0, 1, "{\"n\": 1e999, "), "not JSON (number overflow"},
      {"latin1 name", WithRoots("{\"bookmark_bar\": " + Folder("Caf\xE9", "") + "}"), "byte 58 is not valid UTF-8"},
      {"encoded surrogate", WithRoots("{\"bookmark_bar\": " + Folder("\xED\xA0\x80", "") + "}"), "byte 55 is not"},
      {"overlong", WithRoots("{\"bookmark_bar\": " + Folder("\xC0\xAF", "") + "}"), "byte 55 is not valid UTF-8"},
      {"lone surrogate escape", WithRoots("{\"bookmark_bar\": " + Folder("\\ud83d", "") + "}"),
       "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {"raw control character", WithRoots("{\"bookmark_bar\": " + Folder("a\tb", "") + "}"), "not JSON ("},
      {"deep lists", std::string(100000, '[') + std::string(100000, ']'), "nested more than 512 levels deep"},
      {"list", "[]", "its top level is a list, not an object"},
      {"no roots", "{\"version\": 1}", "it has no \"roots\" object"},
      {"roots a list", "{\"roots\": []}", "it has no \"roots\" object"},
      {"unknown roots", WithRoots("{\"workspaces\": " + Folder("w", "") + "}"),
       "\"roots\" holds none of \"bookmark_bar\", \"other\" and \"synced\""},
      {"root text", WithRoots("{\"bookmark_bar\": \"b\"}"), "roots.bookmark_bar is text, not an object"},
      {"root a bookmark", WithRoots("{\"bookmark_bar\": " + Url("u", "http://u/") + "}"),
       "roots.bookmark_bar is not a folder"},
      {"root without children", WithRoots("{\"bookmark_bar\": {\"type\": \"folder\"}}"),
       "roots.bookmark_bar has no \"children\" list"},
      {"entry a number", WithRoots("{\"bookmark_bar\": " + Folder("b", "1") + "}"),
       "roots.bookmark_bar.children[0] is a number, not an object"},
      {"entry without type", WithRoots("{\"bookmark_bar\": " + Folder("b", "{\"url\": \"http://a/\"}") + "}"),
       "roots.bookmark_bar.children[0] has no \"type\""},
      {"unknown type", WithRoots("{\"bookmark_bar\": " + Folder("b", "{\"type\": \"separator\"}") + "}"),
       "roots.bookmark_bar.children[0] has the unknown type \"separator\""},
      {"bookmark without url", WithRoots("{\"bookmark_bar\": " + Folder("b", "{\"type\": \"url\"}") + "}"),
       "roots.bookmark_bar.children[0] has no \"url\""},
      {"url a number", WithRoots("{\"bookmark_bar\": " + Folder("b", "{\"type\": \"url\", \"url\": 5}") + "}"),
       "roots.bookmark_bar.children[0] has a number as \"url\", not text"},
      {"name a list",
       WithRoots("{\"bookmark_bar\": " + Folder("b", "{\"type\": \"folder\", \"name\": [], \"children\": []}") + "}"),
       "roots.bookmark_bar.children[0] has a list as \"name\", not text"},
      {"children an object",
       WithRoots("{\"bookmark_bar\": " + Folder("b", "{\"type\": \"folder\", \"children\": {}}") + "}"),
       "roots.bookmark_bar.children[0] has no \"children\" list"},
      {"late fault", WithRoots("{" + bar + ", \"other\": " + Folder("o", Folder("in", "{}")) + "}"),
       "roots.other.children[0].children[0] has no \"type\""},
  };
  // The document holds one bookmark before the loop, and after every case it must still be exactly
  // that one.
  TXbelBuilder::AppendBookmark(builder_.Root()).SetTitle("mine");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ImportChromiumBookmarksText(builder_, c.json, "/home/u/Bookmarks");
      ADD_FAILURE() << "accepted";
    } catch (const ChromiumBookmarksError& e) {
      const std::string message = e.what();
      // rfind with position 0 can only match at the very start, so this checks that the message
      // begins with the quoted file name and the fixed prefix.
      EXPECT_EQ(message.rfind("\"/home/u/Bookmarks\" is not a Chromium bookmark file: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    EXPECT_EQ(Dump(builder_.Root()), "B mine\n");
  }
  // Refusals are thrown, never logged, so the log stays empty across every case.
  EXPECT_EQ(logged_, std::vector<std::string>{});
}

// Each folder takes two levels of JSON: folders as deep as the limit allows
// import and give a bookmark file that loads again; one more level is refused.
TEST_F(ChromiumImport, NestingUpToTheLimitSavesAndLoads) {
  // Wraps one bookmark in the given number of nested folders, all inside the bookmark bar.
  auto nested = [](int folders) {
    std::string inner = Url("deep", "http://deep/");
    for (int i = 0; i < folders; ++i) inner = Folder("f", inner);
    return WithRoots("{\"bookmark_bar\": " + Folder("bar", inner) + "}");
  };
  // top object, roots, the bar and its list: four levels before the first folder.
  const int deepest = (kMaxChromiumJsonDepth - 4 - 1) / 2;
  // The refused attempt must leave nothing behind, otherwise the count below would be off.
  EXPECT_THROW(ImportChromiumBookmarksText(builder_, nested(deepest + 1), "Bookmarks"), ChromiumBookmarksError);
  ImportChromiumBookmarksText(builder_, nested(deepest), "Bookmarks");
  // deepest nested folders, plus the bar folder itself, plus the one bookmark.
  EXPECT_EQ(TXbelBuilder::CountItems(builder_.Root()), deepest + 2);
  builder_.SaveDocument(dir_ / "deep.xbel", XbelSaveMode::Ordinary);
  TXbelBuilder reloaded;
  ASSERT_NO_THROW(reloaded.LoadDocument(dir_ / "deep.xbel"));
  EXPECT_EQ(Dump(reloaded.Root()), Dump(builder_.Root()));
}

// 200 KiB is over the 131072-byte limit named in the messages, whether it is in a name or in an
// address.
TEST_F(ChromiumImport, TooLongTextsSkipTheirEntry) {
  const std::string huge(200 * 1024, 'x');
  const std::string tree = Import(WithRoots(
      "{\"bookmark_bar\": " +
      Folder("bar", Url(huge, "http://a/") + ", " + Url("b", "http://b/" + huge) + ", " +
                        Folder(huge, Url("in", "http://in/")) + ", " + Url("kept\\u0000", "http://kept/")) +
      "}"));
  // The skipped folder takes its bookmark "in" with it, and the escaped NUL is removed from
  // "kept".
  EXPECT_EQ(tree, "F Bookmarks bar\n  B kept href=http://kept/\n");  // NUL characters go
  EXPECT_EQ(logged_, (std::vector<std::string>{
                         "chromium import error, roots.bookmark_bar.children[0]: name longer than 131072 bytes; skipped",
                         "chromium import error, roots.bookmark_bar.children[1]: address longer than 131072 bytes; "
                         "skipped",
                         "chromium import error, roots.bookmark_bar.children[2]: name longer than 131072 bytes; "
                         "skipped with its contents",
                     }));
  // All four url entries count toward progress, including the skipped ones and the one inside the
  // skipped folder.
  EXPECT_EQ(progress_.total, 4);
  EXPECT_EQ(progress_.done, 4);
}

// The escapes decode to é, <, >, a blank, a double quote and a slash, which gives the title é<b>
// "/.
TEST_F(ChromiumImport, AcceptsWhatChromiumsFilesMayHold) {
  // A byte-order mark, members it does not know, escapes, a "meta_info" of any
  // shape, the checksum and sync data at the top.
  EXPECT_EQ(Import("\xEF\xBB\xBF{\"checksum\": \"abc\", \"sync_metadata\": \"CgQ=\", \"roots\": {\"other\": " +
                   Folder("o", Url("\\u00e9\\u003Cb\\u003E \\\"\\/", "http://a/?x=1&y=2",
                                   ", \"meta_info\": {\"a\": [1, {\"b\": null}]}, \"show_icon\": false, "
                                   "\"id\": \"5\", \"guid\": \"g\"")) +
                   "}, \"version\": 1}"),
            "F Other bookmarks\n  B é<b> \"/ href=http://a/?x=1&y=2\n");
}

// The Bookmarks files hold only "{}", so finding a profile does not parse its bookmarks.
TEST(ChromiumProfiles, FindsEveryProfileWithABookmarksFile) {
  test::TempDir home;
  auto profile = [&](const std::string& relative) {
    fs::create_directories(home / relative);
    test::WriteFile(home / relative / "Bookmarks", "{}");
  };
  // Profiles are created out of order; the result must list Default first and then order numbered
  // profiles by their number, putting Profile 2 before Profile 10, which a plain string sort would
  // not.
  profile(".config/chromium/Profile 10");
  profile(".config/chromium/Profile 2");
  profile(".config/chromium/Default");
  // A profile folder without a Bookmarks file is left out, and so is one where Bookmarks is a
  // directory.
  fs::create_directories(home / ".config/chromium/System Profile");       // no bookmarks file
  fs::create_directories(home / ".config/chromium/Guest Profile/Bookmarks");  // a folder, not a file
  // Display names come from Local State. A non-text name (7) falls back to the folder name, and so
  // does every profile of a browser whose Local State is not valid JSON.
  test::WriteFile(home / ".config/chromium/Local State",
                  "{\"profile\": {\"info_cache\": {\"Default\": {\"name\": \"Person 1\"}, "
                  "\"Profile 2\": {\"name\": \"Work ♥\"}, \"Profile 10\": {\"name\": 7}}}}");
  profile(".config/google-chrome/Default");
  test::WriteFile(home / ".config/google-chrome/Local State", "{not json");
  profile("snap/chromium/common/chromium/Default");

  std::vector<std::string> found;
  // Paths are made relative to the temporary home so the expected strings do not depend on where
  // it was created.
  for (const TChromiumProfile& p : FindChromiumProfiles(home.path())) {
    found.push_back(p.browser + " | " + p.folder + " | " + p.name + " | " +
                    p.bookmarks.lexically_relative(home.path()).string());
  }
  EXPECT_EQ(found, (std::vector<std::string>{
                       "Chromium | Default | Person 1 | .config/chromium/Default/Bookmarks",
                       "Chromium | Profile 2 | Work ♥ | .config/chromium/Profile 2/Bookmarks",
                       "Chromium | Profile 10 | Profile 10 | .config/chromium/Profile 10/Bookmarks",
                       "Chromium | Default | Default | snap/chromium/common/chromium/Default/Bookmarks",
                       "Google Chrome | Default | Default | .config/google-chrome/Default/Bookmarks",
                   }));
  test::TempDir empty;
  // A home with no browser folders gives an empty list, not an error.
  EXPECT_TRUE(FindChromiumProfiles(empty.path()).empty());
}

}  // namespace
}  // namespace tessellink
