#pragma once
// Opening an address in the default browser of the browser list: the browser
// started with an argument vector (its path, the address, then the words of
// its "Para"), never through a shell.

#include <string>
#include <string_view>
#include <vector>

#include "app/program_starter.h"
#include "settings/browser_list.h"

namespace tessellink {

class TRunLog;

// The words of a "Para" text: blanks separate, double quotes group (and go).
std::vector<std::string> SplitParameterText(std::string_view text);

// argv for the entry: its path (surrounding double quotes dropped), the
// address unchanged, then the parameter words.
std::vector<std::string> BrowserLaunchArguments(const TXMLBrowserType& entry, std::string_view url);

// The desktop's own opener, for a list without a default entry.
inline constexpr const char* kSystemOpener = "xdg-open";

enum class TLaunchResult {
  Browser,       // the default entry's program was started
  SystemOpener,  // no default entry, or its program did not start: the desktop's opener was
  Refused,       // an address a program would take for one of its options
  Failed,
};

// Starts the default browser with the address. An address beginning with "-"
// is refused: every browser would read it as an option.
TLaunchResult LaunchBrowser(const TXMLBrowserSettingType& list, std::string_view url, IProgramStarter& starter,
                            TRunLog* log = nullptr);

// Starts the browser with the address, as for "open the link in a new
// window". The setting's choice, with the reuse of an open window, is
// OpenUrl of browser/core/window_reuse.h.
inline TLaunchResult OpenUrl(const TXMLBrowserSettingType& list, std::string_view url, IProgramStarter& starter,
                             TRunLog* log = nullptr) {
  return LaunchBrowser(list, url, starter, log);
}

}  // namespace tessellink
