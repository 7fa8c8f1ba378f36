/*
 * Table tests that recognise a browser from a window's class pair and caption. Each case checks
 * the browser's display name, its kind, and the page title left once the browser's suffix is cut.
 * Windows that are not browsers keep their caption unchanged. A second test checks the
 * 199-character cut, which is applied before the suffix is looked for.
 */
#include "browser/core/browser_recognition.h"

#include <gtest/gtest.h>

namespace tessellink {
namespace {

struct RecognitionCase {
  const char* what;
  // Instance first, then class; the Windows cases leave the instance empty.
  TWindowClass windowClass;
  const char* caption;
  const char* browser;  // empty: no browser
  TBrowserKind kind;
  const char* title;
};

// The IE class matches in any letter case, but Chrome's only as written. On X11 the class decides:
// Firefox's em-dash suffix is cut once from the end, so "A — B" keeps its inner dash. An instance
// of firefox-esr with class Other is no browser.
const RecognitionCase kCases[] = {
    // The Windows classes.
    {"IE", {"", "IEFrame"}, "Home - Microsoft Internet Explorer", "Windows Internet Explorer",
     TBrowserKind::InternetExplorer, "Home"},
    {"IE, class in other case, newer caption", {"", "ieframe"}, "Home - Windows Internet Explorer",
     "Windows Internet Explorer", TBrowserKind::InternetExplorer, "Home"},
    {"old Firefox", {"", "MozillaUIWindowClass"}, "News - Mozilla Firefox", "Mozilla Firefox", TBrowserKind::Firefox,
     "News"},
    {"old Opera", {"", "OpWindow"}, "Start - Opera", "Opera", TBrowserKind::Opera, "Start"},
    {"Chrome on Windows", {"", "Chrome_WidgetWin_1"}, "Mail - Google Chrome", "Chrome", TBrowserKind::Chrome,
     "Mail"},
    {"Chrome's test counts letter case", {"", "chrome_widgetwin_1"}, "Mail - Google Chrome", "",
     TBrowserKind::None, "Mail - Google Chrome"},
    // X11: WM_CLASS instance and class.
    {"Firefox ESR", {"Navigator", "firefox-esr"}, "Test page \u2014 Mozilla Firefox", "Mozilla Firefox",
     TBrowserKind::Firefox, "Test page"},
    {"Firefox ESR naming itself", {"Navigator", "firefox-esr"}, "Test page \u2014 Mozilla Firefox ESR",
     "Mozilla Firefox", TBrowserKind::Firefox, "Test page"},
    {"Firefox", {"Navigator", "firefox"}, "A \u2014 B \u2014 Mozilla Firefox", "Mozilla Firefox",
     TBrowserKind::Firefox, "A \u2014 B"},
    {"Chromium", {"chromium", "Chromium"}, "Test page - Chromium", "Chromium", TBrowserKind::Chrome, "Test page"},
    {"Google Chrome", {"google-chrome", "Google-chrome"}, "Docs - Google Chrome", "Chrome", TBrowserKind::Chrome,
     "Docs"},
    {"Opera", {"opera", "Opera"}, "Start - Opera", "Opera", TBrowserKind::Opera, "Start"},
    // Not browsers: the caption stays as it is.
    {"an editor", {"gedit", "Gedit"}, "notes.txt - gedit", "", TBrowserKind::None, "notes.txt - gedit"},
    {"the desktop", {"", ""}, "", "", TBrowserKind::None, ""},
    {"instance alone does not count", {"firefox-esr", "Other"}, "x", "", TBrowserKind::None, "x"},
};

TEST(BrowserRecognitionTest, ClassAndCaptionGiveBrowserAndTitle) {
  for (const RecognitionCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BrowserNameOf(c.windowClass), c.browser);
    EXPECT_EQ(BrowserKindOf(c.windowClass), c.kind);
    EXPECT_EQ(PageTitleOf(c.windowClass, c.caption), c.title);
  }
}

TEST(BrowserRecognitionTest, CaptionIsCutTo199CharactersBeforeTheBrowserNameGoes) {
  const TWindowClass chromium{"chromium", "Chromium"};
  // 195 letters and " - Chromium": the cut leaves " - C", which is no browser name.
  const std::string caption = std::string(195, 'a') + " - Chromium";
  // 206 characters go in and 199 come out, so the browser name is no longer whole.
  EXPECT_EQ(PageTitleOf(chromium, caption), std::string(195, 'a') + " - C");
  // Characters, not bytes: 199 em dashes are 597 bytes.
  std::string dashes;
  for (int i = 0; i < 250; ++i) dashes += "\u2014";
  // Class Other has no suffix to cut, and size() counts the UTF-8 bytes of the std::string.
  EXPECT_EQ(PageTitleOf({"", "Other"}, dashes).size(), 199u * 3);
}

}  // namespace
}  // namespace tessellink
