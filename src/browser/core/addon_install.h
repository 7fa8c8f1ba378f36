#pragma once
// Browser add-ons: which browser of the list takes the add-on, the address of
// the packaged add-on, and the entry old Opera builds get in their menu
// definition file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/core/window_reuse.h"
#include "settings/browser_list.h"

namespace tessellink {

inline constexpr const char* kFirefoxAddonPackage = "bookmark.xpi";
// The unpacked add-on, for browsers that load it from a folder.
inline constexpr const char* kAddonFolder = "tessellink-addon";

inline constexpr const char* kFirefoxNotInstalled = "Firefox is not installed,please install it first.";
inline constexpr const char* kFirefoxAddonHint =
    "Please right click the web page to add bookmark after restarting Firefox.";
inline constexpr const char* kChromiumAddonHint =
    "The extensions page opens now. Please turn on \"Developer mode\", choose \"Load unpacked\" and select the "
    "folder\n%1\nThen right click the web page to add bookmark.";
inline constexpr const char* kOperaNotInstalled = "Opera is not installed,please install it first.";
inline constexpr const char* kOperaAddonExists = "Opera addon already exists.";
inline constexpr const char* kOperaAddonAdded =
    "Opera addon is added. Please right click the web page to add bookmark after restarting Opera.";

// The first entry whose lower-cased path holds `name` ("firefox", "opera").
std::optional<TXMLBrowserType> FindListedBrowser(const TXMLBrowserSettingType& list, std::string_view name);

// The browser "Install Firefox Addon" opens the add-on with: the default entry
// when it is a Firefox or a Chromium-family browser, else the first Firefox
// entry, else the first Chromium-family one; none when the list has neither.
std::optional<TXMLBrowserType> AddonBrowser(const TXMLBrowserSettingType& list);

// A local file as a "file:" address: every byte outside the unreserved
// characters and "/" percent-escaped (so blanks become %20).
std::string FileUrlOf(const std::filesystem::path& file);

// ---- the Opera menu file (old Opera builds: defaults/standard_menu.ini)

inline constexpr const char* kOperaMenuAnchor = "Item, 70464\t\t= Add to bookmarks, 1";

// Item,"Add to Tessellink"=Execute program,"<program>","|%u"
std::string OperaMenuLine(std::string_view programPath);
// <Opera's folder>/defaults/standard_menu.ini
std::filesystem::path OperaMenuFile(const std::filesystem::path& operaProgram);
// standard_menu.bak in the menu file's folder, or the first free of .bak1, .bak2, ...
std::filesystem::path OperaMenuBackupName(const std::filesystem::path& menuFile);

enum class TOperaMenuResult { Added, AlreadyThere, NoAnchor };

// Adds the menu line right after the anchor line; the old file is kept under
// the backup name (a failed rename keeps no backup; the file is written all the
// same). With the line already in the file, or without the anchor, the file is
// left as it is. Throws FileReadError/FileWriteError when the file cannot be
// read or written.
TOperaMenuResult AddOperaMenuEntry(const std::filesystem::path& menuFile, std::string_view programPath);

}  // namespace tessellink
