#pragma once
// A favorite saved in the browser's favorites folder, taken into the open
// document: its folders are found by title, or made, and the shortcut file
// becomes a bookmark in the innermost one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/xbel_elements.h"

namespace tessellink {

class TBookmarkSession;
class TRunLog;

// The folder titles, outermost first, that a file in `fileFolder` lands in:
// the folder with a trailing "/", less the first occurrence of the favorites
// path (ASCII letter case ignored); empty (the top level) when at most one
// character remains, else the pieces between the slashes after the leading one.
std::vector<std::string> FavoriteFolderTitles(std::string_view fileFolder, std::string_view favoritesPath);

// Adds the shortcut file `file` under the favorites folder `favoritesPath` to
// the session's document: each folder title matched exactly (letter case
// counting) among the children in order, a missing one made with the current
// time as its added date; the bookmark filled from the file, whatever its
// extension. Any failure (the file gone, unreadable, not a plain file) is
// logged as "err:when a ie favorites created:<reason>" and changes nothing.
// Returns the new bookmark.
std::optional<TXMLBookmarkType> AddFavorite(TBookmarkSession& session, const std::filesystem::path& favoritesPath,
                                            const std::filesystem::path& file, TRunLog* log);

}  // namespace tessellink
