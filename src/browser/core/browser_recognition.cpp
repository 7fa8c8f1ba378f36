/*
 * Tells which browser owns a window by trying a fixed table of rows against its window class, in
 * order, until one matches. BrowserRowOf is the one lookup behind the name, kind and page-title
 * functions. PageTitleOf first cuts the caption to a number of characters rather than bytes. It
 * then deletes the matched row's caption texts, and last " - " followed by the browser name.
 */
#include "browser/core/browser_recognition.h"

#include "common/text.h"

namespace tessellink {

namespace {

using T = TBrowserRow::TTest;

// The first four rows are the Windows classes; the X11 ones follow. Firefox
// and Firefox ESR write an em dash before their name, Chromium and Chrome a
// hyphen.
constexpr TBrowserRow kRows[] = {
    {T::EqualsIgnoringCase, "IEFrame", "Windows Internet Explorer", TBrowserKind::InternetExplorer,
     {" - Microsoft Internet Explorer", nullptr}},
    {T::EqualsIgnoringCase, "MozillaUIWindowClass", "Mozilla Firefox", TBrowserKind::Firefox, {nullptr, nullptr}},
    {T::EqualsIgnoringCase, "OpWindow", "Opera", TBrowserKind::Opera, {nullptr, nullptr}},
    {T::Contains, "Chrome", "Chrome", TBrowserKind::Chrome, {" - Google Chrome", nullptr}},
    {T::EqualsIgnoringCase, "firefox-esr", "Mozilla Firefox", TBrowserKind::Firefox,
     {" \u2014 Mozilla Firefox ESR", " \u2014 Mozilla Firefox"}},
    {T::EqualsIgnoringCase, "firefox", "Mozilla Firefox", TBrowserKind::Firefox,
     {" \u2014 Mozilla Firefox", nullptr}},
    {T::EqualsIgnoringCase, "Chromium", "Chromium", TBrowserKind::Chrome, {nullptr, nullptr}},
    {T::EqualsIgnoringCase, "Google-chrome", "Chrome", TBrowserKind::Chrome, {" - Google Chrome", nullptr}},
    {T::EqualsIgnoringCase, "Opera", "Opera", TBrowserKind::Opera, {nullptr, nullptr}},
};

// A Contains row matches the text anywhere in the class with letter case counting; every other row
// needs the whole class and ignores case. Because the Contains row is fourth, any class holding
// "Chrome" stops there before the X11 rows are tried.
bool Matches(const TBrowserRow& row, std::string_view className) {
  if (row.test == T::Contains) return className.find(row.className) != std::string_view::npos;
  return SameText(className, row.className);
}

// The first `count` characters; a byte that is not UTF-8 counts as one.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  // `at` is the byte offset reached. Each loop pass consumes one character whose length comes from
  // its lead byte.
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // A lead byte of 0x80 to 0xBF cannot start a UTF-8 sequence, so it counts as a one-byte
    // character.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Only bytes of the form 10xxxxxx are taken as continuations. A sequence cut short by the end
    // or by a foreign byte ends early instead of swallowing the next character.
    std::size_t i = 1;
    while (i < length && at + i < text.size() && (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80) ++i;
    at += i;
  }
  // For example, "éa" (C3 A9 61) with count 1 gives the first two bytes.
  return text.substr(0, at);
}

}  // namespace

std::span<const TBrowserRow> BrowserTable() { return kRows; }

const TBrowserRow* BrowserRowOf(const TWindowClass& windowClass) {
  for (const TBrowserRow& row : kRows)
    if (Matches(row, windowClass.className)) return &row;
  return nullptr;
}

std::string BrowserNameOf(const TWindowClass& windowClass) {
  const TBrowserRow* row = BrowserRowOf(windowClass);
  return row ? row->browserName : std::string();
}

TBrowserKind BrowserKindOf(const TWindowClass& windowClass) {
  const TBrowserRow* row = BrowserRowOf(windowClass);
  return row ? row->kind : TBrowserKind::None;
}

std::string PageTitleOf(const TWindowClass& windowClass, std::string_view caption) {
  std::string title(FirstCharacters(caption, kCaptionCharacters));
  const TBrowserRow* row = BrowserRowOf(windowClass);
  if (!row) return title;
  // The order matters for firefox-esr. " — Mozilla Firefox ESR" is removed first, so "Page —
  // Mozilla Firefox ESR" becomes "Page". Removing " — Mozilla Firefox" first would leave "Page
  // ESR".
  for (const char* text : row->captionTexts)
    if (text) title = ReplaceAll(title, text, "");
  return ReplaceAll(title, std::string(" - ") + row->browserName, "");
}

}  // namespace tessellink
