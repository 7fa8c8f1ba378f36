#pragma once
// Tags for an imported bookmark: from the titles of the folders that hold it,
// and from the tags other programs keep.

#include <cstddef>
#include <string>
#include <string_view>

#include "store/xbel_elements.h"

namespace tessellink {

// Folder-name tags stop at a whole word within this many bytes.
inline constexpr std::size_t kMaxFolderNameTagsBytes = 16 * 1024;

// The tags text made from the folder titles above the bookmark: filler words
// and one-character words dropped, duplicates collapsed, sorted, each word
// preceded by a space.
std::string FolderNameTags(TXMLBookmarkType bookmark);
// Sets the bookmark's tags value to FolderNameTags, empty text included.
void TagsFromFolderNames(TXMLBookmarkType bookmark);

// Another program's tag (Firefox's, a TAGS attribute's) as one item of a tag
// text. The items of a tag text are separated by blanks and commas, and the tag
// list counts a quoted item with a blank as two tags, so every run of blanks,
// commas and control characters becomes one "_" (trimmed at both ends) and
// double quotes are dropped: "two words" becomes "two_words", whichever program
// it came from. Empty when nothing is left.
std::string ForeignTagWord(std::string_view tag);

}  // namespace tessellink
