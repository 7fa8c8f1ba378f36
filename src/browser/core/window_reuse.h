#pragma once
// Handing a link to a browser that keeps running. Each browser has its own
// way for a new start to pass a link to the instance already running; used
// on the command line, the link lands in that instance's open window.

#include <string>
#include <string_view>
#include <vector>

#include "settings/browser_launch.h"
#include "settings/browser_list.h"

namespace tessellink {

// Browser families by the program file's name.
enum class TBrowserFamily { Other, Firefox, Chromium, Opera };
TBrowserFamily BrowserFamilyOf(std::string_view programPath);

// argv that has a running browser open `url` in a new tab of its open window
// (a browser that is not running starts with it): Firefox takes "--new-tab";
// the Chromium family and Opera do it for a plain link already. The entry's
// "Para" words follow, as when the browser is started.
std::vector<std::string> ReuseWindowArguments(const TXMLBrowserType& entry, std::string_view url);

// Sends the address to the running default browser's window; a browser that
// is not running is started with it. Without a default entry, or when it
// cannot be started, the desktop's opener takes the address.
TLaunchResult ReuseBrowserWindow(const TXMLBrowserSettingType& list, std::string_view url, IProgramStarter& starter,
                                 TRunLog* log = nullptr);

// The setting "Open the link in new window or new tab" (OpenLinkInNewWindow).
enum class TOpenLinkMode { NewWindow, ReuseWindow };

// What every "open this address" of the program calls.
TLaunchResult OpenUrl(const TXMLBrowserSettingType& list, std::string_view url, TOpenLinkMode mode,
                      IProgramStarter& starter, TRunLog* log = nullptr);

}  // namespace tessellink
