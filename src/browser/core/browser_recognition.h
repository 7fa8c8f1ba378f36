#pragma once
// Which browser a window belongs to, told by its window class, and the page
// title its caption carries. The Windows classes are kept beside the X11
// ones so that a settings or log line from either reads the same.

#include <span>
#include <string>
#include <string_view>

namespace tessellink {

// How the address is reached in the window: what to wait for and which key
// comes before the address bar's.
enum class TBrowserKind { None, InternetExplorer, Firefox, Opera, Chrome };

// X11's WM_CLASS is two texts (instance, class); a Windows class name is one
// and goes in `className`.
struct TWindowClass {
  std::string instance;
  std::string className;
};

struct TBrowserRow {
  enum class TTest { EqualsIgnoringCase, Contains };
  TTest test;
  const char* className;
  const char* browserName;
  TBrowserKind kind;
  // Removed from the caption in this order, every occurrence; " - " followed
  // by the browser name comes last for every row.
  const char* captionTexts[2];
};

// The rows in the order they are tried; the first that matches wins.
std::span<const TBrowserRow> BrowserTable();

const TBrowserRow* BrowserRowOf(const TWindowClass& windowClass);
// Empty when the window is no browser.
std::string BrowserNameOf(const TWindowClass& windowClass);
TBrowserKind BrowserKindOf(const TWindowClass& windowClass);

// The caption cut to its first 199 characters, with the browser's caption
// texts removed; the caption as it is for a window that is no browser.
std::string PageTitleOf(const TWindowClass& windowClass, std::string_view caption);

inline constexpr std::size_t kCaptionCharacters = 199;

}  // namespace tessellink
