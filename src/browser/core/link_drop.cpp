/*
 * Reads a dropped link out of the formats a drag source offers, and builds the clipboard hand-over
 * texts. ReadLinkDrop walks the formats in offered order and keeps the first address found. It
 * takes a title from a URL format only when that format names the same address. A file group
 * descriptor adds a shortcut name that can refuse the drop or supply the title. The helpers decode
 * UTF-16, cut text at its first NUL and pick lines out of line-based formats.
 */
#include "browser/core/link_drop.h"

#include <cstdint>

#include "app/hand_over.h"
#include "common/text.h"

namespace tessellink {

namespace {

// Little-endian UTF-16 (a byte-order mark honoured) up to the first NUL.
std::string FromUtf16(std::string_view bytes) {
  // Little-endian unless an FE FF mark says otherwise; either mark is skipped. Bytes are read in
  // pairs, so an odd trailing byte is ignored.
  bool bigEndian = false;
  std::size_t i = 0;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) i = 2;
    if (b0 == 0xFE && b1 == 0xFF) {
      bigEndian = true;
      i = 2;
    }
  }
  auto unit = [&](std::size_t at) -> char16_t {
    const auto lo = static_cast<unsigned char>(bytes[at]), hi = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? static_cast<char16_t>((lo << 8) | hi) : static_cast<char16_t>((hi << 8) | lo);
  };
  std::string out;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c == 0) break;
    // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. An unpaired half, or a high one in the last unit, becomes U+FFFD, and the
    // unit after an unpaired high one is read on its own.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// An address and a title on the first two lines.
TLinkDrop AddressAndTitle(std::string_view text) {
  const std::vector<std::string> lines = SplitLines(UpToNul(text));
  TLinkDrop drop;
  if (!lines.empty()) drop.address = std::string(Trim(lines[0]));
  if (lines.size() > 1) drop.title = std::string(Trim(lines[1]));
  return drop;
}

std::string FirstUri(std::string_view list) {
  for (const std::string& line : SplitLines(UpToNul(list))) {
    const std::string_view uri = Trim(line);
    // Blank lines and lines starting with '#' (uri-list comments) are passed over; the result is
    // empty when no line is left.
    if (!uri.empty() && uri.front() != '#') return std::string(uri);
  }
  return {};
}

// The first file name of a FILEGROUPDESCRIPTOR(A or W): a count, then
// descriptors whose name starts 72 bytes in.
constexpr std::size_t kFirstNameOffset = 4 + 72;
constexpr std::size_t kNameChars = 260;

std::optional<std::string> DescriptorFileName(const TDropFormat& format, bool wide) {
  const std::string_view data = format.data;
  // The data must hold the count plus at least one name character; substr then takes up to 260
  // characters, fewer when the data ends sooner.
  if (data.size() < kFirstNameOffset + (wide ? 2 : 1)) return std::nullopt;
  const auto count = static_cast<uint32_t>(static_cast<unsigned char>(data[0])) |
                     static_cast<uint32_t>(static_cast<unsigned char>(data[1])) << 8 |
                     static_cast<uint32_t>(static_cast<unsigned char>(data[2])) << 16 |
                     static_cast<uint32_t>(static_cast<unsigned char>(data[3])) << 24;
  // The count is read little-endian and only tested against zero: no files means no name.
  if (count == 0) return std::nullopt;
  const std::string_view name = data.substr(kFirstNameOffset, wide ? kNameChars * 2 : kNameChars);
  return wide ? FromUtf16(name) : std::string(UpToNul(name));
}

bool IsFormat(std::string_view name, std::string_view wanted) { return SameAsciiText(name, wanted); }

}  // namespace

std::optional<TLinkDrop> ReadLinkDrop(const std::vector<TDropFormat>& formats) {
  TLinkDrop drop;
  std::optional<std::string> shortcutName;
  bool refused = false;
  for (const TDropFormat& f : formats) {
    if (IsFormat(f.name, "FileGroupDescriptorW") || IsFormat(f.name, "FileGroupDescriptor")) {
      // Only the first readable descriptor counts. One too short to hold a name leaves
      // shortcutName empty, so a later descriptor format is still read.
      if (shortcutName || refused) continue;
      shortcutName = DescriptorFileName(f, IsFormat(f.name, "FileGroupDescriptorW"));
      // Only an internet shortcut is a link; any other dragged file is not.
      if (shortcutName && AsciiLowerCase(*shortcutName).find("url") == std::string::npos) refused = true;
    } else if (IsFormat(f.name, "UniformResourceLocator") || IsFormat(f.name, "UniformResourceLocatorW")) {
      if (drop.address.empty())
        drop.address = std::string(Trim(IsFormat(f.name, "UniformResourceLocatorW") ? FromUtf16(f.data)
                                                                                     : std::string(UpToNul(f.data))));
    } else if (IsFormat(f.name, "_NETSCAPE_URL") || IsFormat(f.name, "text/x-moz-url")) {
      const TLinkDrop given = AddressAndTitle(IsFormat(f.name, "text/x-moz-url") ? FromUtf16(f.data) : f.data);
      if (drop.address.empty()) drop.address = given.address;
      // A title is taken only along with the address it belongs to, so a link text never pairs
      // with another format's address.
      if (drop.title.empty() && given.address == drop.address) drop.title = given.title;
    } else if (IsFormat(f.name, "text/uri-list")) {
      if (drop.address.empty()) drop.address = FirstUri(f.data);
    }
  }
  // A refused descriptor wins over any address found.
  if (refused) return std::nullopt;
  if (drop.address.empty()) return std::nullopt;
  if (drop.title.empty() && shortcutName) {
    // "News.url" gives "News".
    const std::size_t chars = CharacterCount(*shortcutName);
    std::string title = *shortcutName;
    // The cut walks back four UTF-8 characters, stepping over continuation bytes, so a multi-byte
    // character is never split; a name of four characters or fewer gives an empty title.
    if (chars > 4) {
      std::size_t cut = title.size();
      for (int k = 0; k < 4 && cut > 0; ++k) {
        --cut;
        while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
      }
      title.resize(cut);
    } else {
      title.clear();
    }
    drop.title = title;
  }
  return drop;
}

std::string DropHandOverText(const TLinkDrop& drop) {
  // No CR LF follows the title, so with an empty title the text ends right after the address line.
  std::string text(kAddHandOverHeader);
  text += "\r\n";
  text += drop.address;
  text += "\r\n";
  text += drop.title;
  return text;
}

std::string NewBookmarkHandOverText(const std::optional<std::string>& clipboardText) {
  std::string text(kAddHandOverHeader);
  text += "\r\n";
  // Only "http:" as written: the command was made for plain web addresses.
  if (clipboardText && clipboardText->compare(0, 5, "http:") == 0) {
    text += *clipboardText;
    text += "\r\n";
  }
  return text;
}

}  // namespace tessellink
