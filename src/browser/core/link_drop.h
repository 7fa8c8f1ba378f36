#pragma once
// What a drop on the float button carries, read from the formats offered with
// it, and the hand-over texts by which the float button reaches its own
// clipboard watcher.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessellink {

// One offered format with its raw bytes, in the order the source offered them.
struct TDropFormat {
  std::string name;  // "text/uri-list", "_NETSCAPE_URL", "text/x-moz-url", "FileGroupDescriptorW", ...
  std::string data;
};

struct TLinkDrop {
  std::string address;
  std::string title;  // empty when the source gave none
};

// The link of a drop, or nothing when the drop is to be refused:
// - "_NETSCAPE_URL" (address LF title) and "text/x-moz-url" (the same in
//   UTF-16) give address and link text;
// - "text/uri-list" gives the first address that is not a comment;
// - the old pair of a file group descriptor (its first file's name, which must
//   contain "url", lower-cased, or the drop is refused) and
//   "UniformResourceLocator" (the address) gives the shortcut's name without
//   its last four characters as the title.
// The first format with an address wins; a title comes from any of them.
std::optional<TLinkDrop> ReadLinkDrop(const std::vector<TDropFormat>& formats);

// "[Tessellink]" CR LF address CR LF title: the add hand-over a drop puts on the clipboard.
std::string DropHandOverText(const TLinkDrop& drop);

// What "New Bookmark..." puts on the clipboard: "[Tessellink]" CR LF, and the
// old clipboard text followed by CR LF when it begins with "http:".
std::string NewBookmarkHandOverText(const std::optional<std::string>& clipboardText);

}  // namespace tessellink
