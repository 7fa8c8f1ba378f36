#pragma once
// Chromium's and Google Chrome's bookmark store: the JSON file "Bookmarks" in
// each profile folder. Its roots hold folders ("type": "folder", with
// "children") and bookmarks ("type": "url"); dates count microseconds since
// 1601-01-01 00:00:00 UTC, written as decimal text, "0" for none.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "store/xbel_builder.h"

namespace tessellink {

// The file is not what Chromium writes: empty, not UTF-8, not JSON, nested too
// deep, or JSON of another shape. The message names the file and, for a shape
// fault, the place in it ("roots.bookmark_bar.children[2]").
class ChromiumBookmarksError : public FileReadError {
 public:
  using FileReadError::FileReadError;
};

// Deeper JSON is refused before it is built. Chromium's own reader stops at 200
// levels; every folder takes two (its object and its "children" list), so the
// folders that pass stay well within what a bookmark file may nest.
inline constexpr int kMaxChromiumJsonDepth = 512;

// The folders the roots become, whatever language the browser wrote their names in.
inline constexpr std::string_view kChromiumBarTitle = "Bookmarks bar";
inline constexpr std::string_view kChromiumOtherTitle = "Other bookmarks";
inline constexpr std::string_view kChromiumMobileTitle = "Mobile bookmarks";

// Appends the roots as folders to the top level of the builder's working
// document: "Bookmarks bar" and "Other bookmarks" when the file has them,
// "Mobile bookmarks" when it holds anything (Chromium shows it only then).
// Folders and bookmarks keep the file's order; empty folders stay. A bookmark
// gets `added` and `modified` from "date_added" and `visited` from
// "date_last_used"; a folder gets `added`.
//
// Throws FileReadError when the file cannot be read and ChromiumBookmarksError
// when it is not a Chromium bookmark file; the document is unchanged then. An
// entry whose name or address is too long is skipped and a date that cannot be
// read is left out, each with a line "chromium import error, ..." in
// builder.RunLog. Sets builder.Progress's total to the number of bookmarks and
// advances it once per bookmark.
void ImportChromiumBookmarks(TXbelBuilder& builder, const std::filesystem::path& file);
// The same on the file's bytes; `sourceName` stands for the file in messages.
void ImportChromiumBookmarksText(TXbelBuilder& builder, std::string_view bytes, std::string_view sourceName);

// A Chromium date (decimal microseconds since 1601-01-01 00:00:00 UTC) as a date
// text of whole seconds; empty text for "0". None for text that is no such
// count, or a moment outside the years 1 to 9999.
std::optional<std::string> ChromiumDateText(std::string_view microseconds);

struct TChromiumProfile {
  std::string browser;              // "Chromium" or "Google Chrome"
  std::string folder;               // the profile folder's name: "Default", "Profile 1"
  std::string name;                 // the name the browser shows for it, else the folder's name
  std::filesystem::path bookmarks;  // its "Bookmarks" file
};

// Every profile folder holding a "Bookmarks" file, under these folders of
// `home` in this order: .config/chromium, snap/chromium/common/chromium,
// .var/app/org.chromium.Chromium/config/chromium, .config/google-chrome,
// .var/app/com.google.Chrome/config/google-chrome. Within one, "Default" comes
// first, then the others by name, numbers in them compared as numbers
// ("Profile 2" before "Profile 10"). Names come from the browser's "Local
// State" file beside the profile folders when it has them.
std::vector<TChromiumProfile> FindChromiumProfiles(const std::filesystem::path& home);

}  // namespace tessellink
