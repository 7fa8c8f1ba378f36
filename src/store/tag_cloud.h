#pragma once
// The tag cloud page: one link per tag, sized by how often the tag is used
// compared with the other tags. The page is plain HTML over a header file
// supplied with the program ("tagcloudheader.htm"), which opens the document
// and its body and styles the size classes.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/tag_types.h"

namespace tessellink {

inline constexpr const char* kTagCloudHeaderFileName = "tagcloudheader.htm";
inline constexpr const char* kTagCloudScheme = "tag:";

// 0 to 5 for `count` among the distinct counts `distinct` (ascending), or none
// when no interval holds it (a single distinct count). Intervals share their
// ends and the first one that holds the count wins.
std::optional<int> SizeClass(int count, std::span<const int> distinct);

// "smallestTag", "mediumTag", "largeTag" or "largestTag"; empty for none.
std::string_view SizeClassName(std::optional<int> sizeClass);

// The address a tag's link carries: "tag:" and the tag with every byte outside
// letters, digits, "-._~()" percent-encoded, so that blanks, "#", "&" and
// letters beyond ASCII come back whole from any browser widget.
std::string TagCloudAddress(std::string_view tag);

// The tag a clicked address names, or none when it is no tag link (it does
// not begin with "tag:" exactly). "(no%20tag)" in any letter case, as older
// pages wrote it, names "(none)"; otherwise percent escapes are decoded.
std::optional<std::string> TagFromCloudAddress(std::string_view address);

// The page for `tags` in the order given, after the header's lines (each
// ended by CR LF); empty without tags. Tag texts are HTML-escaped in the link
// text and percent-encoded in the address.
std::string BuildTagCloudHtml(std::span<const TTagEx> tags, std::span<const std::string> headerLines);

// The header file's lines; throws FileReadError when it cannot be read.
std::vector<std::string> ReadTagCloudHeader(const std::filesystem::path& file);

}  // namespace tessellink
