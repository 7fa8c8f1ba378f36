/*
 * Holds the rules of capturing a page that need no window: the waits each browser needs, the
 * address cut from clipboard text, the add request built from hand-over lines, and a quiet add
 * into the bookmark session. The tray hints only join a fixed phrase with a hotkey's shortcut
 * text.
 */
#include "browser/core/page_capture_rules.h"

#include "common/clock.h"
#include "common/text.h"
#include "session/bookmark_session.h"
#include "store/date_text.h"
#include "store/xbel_builder.h"

namespace tessellink {

namespace {

std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  // Counts UTF-8 characters by skipping continuation bytes and returns their bytes: "é" is two
  // bytes but one character.
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

TCaptureWaits CaptureWaitsFor(TBrowserKind kind, bool longWaits) {
  TCaptureWaits w;
  // Other browsers keep the defaults: no wait before the keys and no F8.
  if (kind == TBrowserKind::Opera) {
    w.beforeKeys = longWaits ? 500 : 100;
    w.pressF8 = true;
  } else if (kind == TBrowserKind::Chrome) {
    w.beforeKeys = longWaits ? 800 : 100;
  }
  return w;
}

std::string AddressFromClipboard(std::string_view text) {
  // The cut comes before trimming, so leading blanks count toward the 399 characters.
  return std::string(Trim(FirstCharacters(text, kAddressCharacters)));
}

TAddRequest AddRequestFromLines(const std::vector<std::string>& lines, std::string_view shownTitle) {
  TAddRequest r;
  if (lines.size() >= 3) {
    std::string title = lines[2];
    const std::size_t at = FindText(title, "- Mozilla Firefox", 0, true);
    if (at != std::string::npos) title.erase(at, std::string_view("- Mozilla Firefox").size());
    r.title = title;
  }
  // Tags are set only together with a link. They come from the lines' title when there is one,
  // otherwise from shownTitle; fewer than two lines leave every field unset.
  if (lines.size() >= 2) {
    r.link = lines[1];
    r.tags = TXbelBuilder::AutoTags(r.title ? std::string_view(*r.title) : shownTitle, *r.link);
  }
  return r;
}

TXMLBookmarkType AddPageQuietly(TBookmarkSession& session, std::string_view title, std::string_view address) {
  if (title.empty() || address.empty()) return {};
  // The day is computed once, so added and modified always match.
  const std::string today = DayText(Clock().Now());
  TBookmarkFields fields;
  fields.title = std::string(title);
  fields.href = std::string(address);
  fields.tags = TXbelBuilder::AutoTags(title, address);
  fields.added = today;
  fields.modified = today;
  return session.AddBookmark(session.Root(), fields);
}

std::string CaptureTrayHint(std::string_view shortcutText) {
  return "Add bookmark from current browser window. " + std::string(shortcutText);
}

std::string QuietCaptureTrayHint(std::string_view shortcutText) {
  return "Add bookmark from current browser window silently. " + std::string(shortcutText);
}

std::string MainTrayHint(std::string_view shortcutText) { return "Tessellink " + std::string(shortcutText); }

}  // namespace tessellink
