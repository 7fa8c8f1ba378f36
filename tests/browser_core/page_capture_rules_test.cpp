/*
 * Tests the rules used when capturing the page in the current browser window. These cover the wait
 * times for each browser kind, cleaning the address taken from the clipboard, turning hand-over
 * lines into an add request, adding a bookmark quietly to an open session, and the tray hint
 * texts. The quiet-add test opens a small XBEL file in a temporary folder. It installs a fixed
 * clock through SetClockForTesting and clears it right after the call, so the date stamps are
 * predictable and no later test sees the fixed clock.
 */
#include "browser/core/page_capture_rules.h"

#include <gtest/gtest.h>

#include "common/clock.h"
#include "session/bookmark_session.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

// Only beforeKeys and pressF8 depend on the browser kind and on longWaits. The other three waits
// are 50, 100 and 200 ms in every case.
TEST(PageCaptureRulesTest, WaitsFollowTheBrowserAndTheTrigger) {
  struct Case {
    TBrowserKind kind;
    bool longWaits;
    int beforeKeys;
    bool f8;
  } cases[] = {
      {TBrowserKind::Opera, true, 500, true},    {TBrowserKind::Opera, false, 100, true},
      {TBrowserKind::Chrome, true, 800, false},  {TBrowserKind::Chrome, false, 100, false},
      {TBrowserKind::Firefox, true, 0, false},   {TBrowserKind::InternetExplorer, false, 0, false},
  };
  for (const Case& c : cases) {
    const TCaptureWaits w = CaptureWaitsFor(c.kind, c.longWaits);
    EXPECT_EQ(w.beforeKeys, c.beforeKeys);
    EXPECT_EQ(w.pressF8, c.f8);
    EXPECT_EQ(w.afterActivate, 50);
    EXPECT_EQ(w.afterAddressBar, 100);
    EXPECT_EQ(w.afterCopy, 200);
  }
}

TEST(PageCaptureRulesTest, AddressIsTrimmedAndCutTo399Characters) {
  EXPECT_EQ(AddressFromClipboard("  http://example.org/\r\n"), "http://example.org/");
  EXPECT_EQ(AddressFromClipboard(""), "");
  const std::string longAddress = "http://example.org/" + std::string(500, 'x');
  EXPECT_EQ(AddressFromClipboard(longAddress), longAddress.substr(0, 399));
  // Characters, not bytes.
  std::string wide = "http://example.org/";
  for (int i = 0; i < 400; ++i) wide += "\u00e9";
  // The 19-character prefix plus 380 of the two-byte characters make 399 characters, which is 19 +
  // 380 × 2 = 779 bytes.
  EXPECT_EQ(AddressFromClipboard(wide).size(), 19u + (399u - 19u) * 2);
}

TEST(PageCaptureRulesTest, AddRequestFillsWhatItsLinesCarry) {
  // The window suffix is removed even in lowercase, so the match ignores letter case. The blank
  // before the suffix stays in the title, but the tags are trimmed.
  const TAddRequest full = AddRequestFromLines({"[Tessellink]", "http://www.example.com/", "Example Shop - mozilla firefox"});
  EXPECT_EQ(full.title, "Example Shop ");
  EXPECT_EQ(full.link, "http://www.example.com/");
  EXPECT_EQ(full.tags, "Example Shop");
  // Only the first occurrence goes.
  EXPECT_EQ(AddRequestFromLines({"[Tessellink]", "u", "a- Mozilla Firefox- Mozilla Firefox"}).title,
            "a- Mozilla Firefox");
  // Without a title line the window's title counts for the tags.
  const TAddRequest linkOnly = AddRequestFromLines({"[Tessellink]", "http://news.example.org/"}, "Latest News");
  EXPECT_EQ(linkOnly.title, std::nullopt);
  EXPECT_EQ(linkOnly.link, "http://news.example.org/");
  // The tags hold the window title followed by "example", a word from the link's host.
  EXPECT_EQ(linkOnly.tags, "Latest News example");
  const TAddRequest none = AddRequestFromLines({"[Tessellink]"});
  // With only the header line, all three fields stay empty.
  EXPECT_FALSE(none.title || none.link || none.tags);
}

TEST(PageCaptureRulesTest, QuietAddAppendsToTheTopLevelWithTodaysDate) {
  test::TempDir dir;
  const auto file = dir / "quiet.xbel";
  test::WriteFile(file,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"><folder><title>F</title></folder>"
                  "<bookmark href=\"http://a.example/\"><title>A</title></bookmark><folder><title>G</title></folder></xbel>");
  TBookmarkSession session;
  session.Open(file);
  // Both expected stamps are 2024-03-09, the day of the first time given to the clock.
  TFixedClock clock(*EncodeDate(2024, 3, 9) + 0.5, *EncodeDate(2024, 3, 8) + 0.9);
  SetClockForTesting(&clock);
  const TXMLBookmarkType made = AddPageQuietly(session, "Example Shop", "http://www.example.com/");
  SetClockForTesting(nullptr);
  ASSERT_TRUE(made);
  // The new bookmark comes after the folder G, as the root's last child, not inside any folder.
  EXPECT_EQ(made.Node(), session.Root().Node().last_child());
  EXPECT_EQ(made.Added(), "2024-03-09");
  EXPECT_EQ(made.Modified(), "2024-03-09");
  EXPECT_TRUE(session.FindRecord(made));
  const std::string saved = test::ReadFile(file);
  // Reading the file back shows the add was written at once, with no separate save.
  EXPECT_NE(saved.find("http://www.example.com/"), std::string::npos) << "saved at once";
  EXPECT_NE(saved.find("Example Shop"), std::string::npos);

  const std::size_t records = session.Records().size();
  // An empty title or an empty address gives a false result, and the record count shows nothing
  // was added.
  EXPECT_FALSE(AddPageQuietly(session, "", "http://x.example/"));
  EXPECT_FALSE(AddPageQuietly(session, "Title", ""));
  EXPECT_EQ(session.Records().size(), records);
}

TEST(PageCaptureRulesTest, TrayHintsNameTheirHotkeys) {
  // The hotkey text comes after a fixed sentence and one blank, and the blank is kept even when
  // the hotkey is empty.
  EXPECT_EQ(CaptureTrayHint("Ctrl+P"), "Add bookmark from current browser window. Ctrl+P");
  EXPECT_EQ(QuietCaptureTrayHint(""), "Add bookmark from current browser window silently. ");
  EXPECT_EQ(MainTrayHint("Ctrl+Alt+T"), "Tessellink Ctrl+Alt+T");
}

}  // namespace
}  // namespace tessellink
