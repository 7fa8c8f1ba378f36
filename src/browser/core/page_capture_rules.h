#pragma once
// The rules of capturing a browser's page that need no window: the waits a
// browser needs, the address taken from the clipboard, the add request the
// "Add new bookmark" window is filled from, the quiet add into the document,
// and the texts of the tray icons and their balloons.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/core/browser_recognition.h"
#include "store/xbel_elements.h"

namespace tessellink {

class TBookmarkSession;

// Milliseconds; what the browsers need before they take the keys.
struct TCaptureWaits {
  int afterActivate = 50;
  int beforeKeys = 0;     // Opera and Chrome are slow to take the focus
  bool pressF8 = false;   // Opera reaches its address bar through F8 first
  int afterAddressBar = 100;
  int afterCopy = 200;
};
// Long waits for the hotkeys, short ones for the tray icons.
TCaptureWaits CaptureWaitsFor(TBrowserKind kind, bool longWaits);

inline constexpr std::size_t kAddressCharacters = 399;
// At most 399 characters of the clipboard's text, without leading and
// trailing blanks and control characters.
std::string AddressFromClipboard(std::string_view text);

// What the "Add new bookmark" window is filled with from an add request's
// lines ("[Tessellink]", address, title). A field that is not set keeps what
// the window shows.
struct TAddRequest {
  std::optional<std::string> title;
  std::optional<std::string> link;
  std::optional<std::string> tags;
};
// `shownTitle` is the title box's text before, which the tags come from
// when the lines carry no title.
TAddRequest AddRequestFromLines(const std::vector<std::string>& lines, std::string_view shownTitle = {});

// Appends a bookmark to the top level of the document (after every other
// child of the root) with today's local date as added and modified, and the
// automatic tags; saved at once. None, and nothing changed, when the title or
// the address is empty.
TXMLBookmarkType AddPageQuietly(TBookmarkSession& session, std::string_view title, std::string_view address);

// Tray icons and balloons.
inline constexpr const char* kCaptureFailedTitle = "Failed";
inline constexpr const char* kCaptureFailedText = "Can not get url from current browser window, please try again.";
inline constexpr const char* kQuietAddedText = "New bookmark is added";
inline constexpr const char* kQuietAddFailedText = "Adding bookmark failed, please try again.";
inline constexpr int kHotkeyBalloonMs = 2000;
inline constexpr int kTrayBalloonMs = 5000;

// The hints of the capture icon, the silent-capture icon and the main tray
// icon, each followed by the shortcut text of its hotkey ("Ctrl+P").
std::string CaptureTrayHint(std::string_view shortcutText);
std::string QuietCaptureTrayHint(std::string_view shortcutText);
std::string MainTrayHint(std::string_view shortcutText);

}  // namespace tessellink
