/*
 * Tests that dragged link data is read into an address and a title, and that the clipboard texts
 * built for handing a page over read back as the message they stand for. Utf16 and Descriptor
 * build the raw bytes a drag source would offer. The first table passes each list of offered
 * formats to ReadLinkDrop and expects either an address with its title or nothing at all. The
 * second table first checks each hand-over text byte for byte. It then parses that text with
 * ReadHandOver and expects an Add message with the same address and title.
 */
#include "browser/core/link_drop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/hand_over.h"

namespace tessellink {
namespace {

// Writes each char16_t code unit as two bytes, low byte first. For example, u"A" becomes "A"
// followed by a zero byte. Code units are copied as they are, with no conversion.
std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// A FILEGROUPDESCRIPTOR with one file: the count, then the name 72 bytes into the descriptor.
std::string Descriptor(const std::string& name, bool wide) {
  // The file count is a 4-byte little-endian 1.
  std::string bytes("\x01\0\0\0", 4);
  // Zero bytes fill the 72 bytes of the descriptor that come before the file name.
  bytes += std::string(72, '\0');
  if (wide) {
    // Each byte of the name becomes one code unit, so only ASCII names give correct wide text.
    bytes += Utf16(std::u16string(name.begin(), name.end()));
    // Pads the name to 260 code units of 2 bytes each. For "Daily.URL" (9 units), that is 502 zero
    // bytes, giving 4 + 72 + 18 + 502 = 596 bytes in all.
    bytes += std::string(2 * (260 - name.size()), '\0');
  } else {
    bytes += name;
    bytes += std::string(260 - name.size(), '\0');
  }
  return bytes;
}

TEST(LinkDrop, FormatsTable) {
  // what labels a failing case. formats holds the (format name, bytes) pairs in the order they are
  // offered. drop is the expected result, or nullopt when the drop must be refused.
  struct Case {
    const char* what;
    std::vector<TDropFormat> formats;
    std::optional<TLinkDrop> drop;
  };
  // For a shortcut, the title is the descriptor's file name without its ".url" extension, matched
  // in any letter case. Any other file name is refused. The 13-byte address includes a trailing
  // NUL that must not reach the result. Plain text on its own does not count as a link. A uri list
  // with only comment lines yields nothing.
  const std::vector<Case> cases = {
      {"Firefox: x-moz-url, uri list, _NETSCAPE_URL",
       {{"text/x-moz-url", Utf16(u"http://127.0.0.1:8000/a\nThe link text")},
        {"text/uri-list", "http://127.0.0.1:8000/a\r\n"},
        {"_NETSCAPE_URL", "http://127.0.0.1:8000/a\nThe link text"}},
       TLinkDrop{"http://127.0.0.1:8000/a", "The link text"}},
      {"Chromium: uri list first, then _NETSCAPE_URL with the title",
       {{"text/uri-list", "http://x.org/p"}, {"text/plain", "http://x.org/p"}, {"_NETSCAPE_URL", "http://x.org/p\nX page"}},
       TLinkDrop{"http://x.org/p", "X page"}},
      {"uri list alone: comments skipped, first address, no title",
       {{"text/uri-list", "# from somewhere\r\nhttp://one/\r\nhttp://two/\r\n"}},
       TLinkDrop{"http://one/", ""}},
      {"_NETSCAPE_URL without a title line", {{"_NETSCAPE_URL", "http://only/"}}, TLinkDrop{"http://only/", ""}},
      {"non-ASCII link text through UTF-16", {{"text/x-moz-url", Utf16(u"http://e/\nCaf\u00e9 \u20ac")}},
       TLinkDrop{"http://e/", "Caf\xc3\xa9 \xe2\x82\xac"}},
      {"internet shortcut: News.url gives the title News",
       {{"FileGroupDescriptor", Descriptor("News.url", false)}, {"UniformResourceLocator", std::string("http://news/\0", 13)}},
       TLinkDrop{"http://news/", "News"}},
      {"wide descriptor and name in capitals",
       {{"FileGroupDescriptorW", Descriptor("Daily.URL", true)}, {"UniformResourceLocator", "http://d/"}},
       TLinkDrop{"http://d/", "Daily"}},
      {"another dragged file is refused",
       {{"FileGroupDescriptorW", Descriptor("photo.jpg", true)}, {"UniformResourceLocator", "http://p/"}},
       std::nullopt},
      {"a descriptor without an address is refused", {{"FileGroupDescriptor", Descriptor("News.url", false)}},
       std::nullopt},
      {"plain text only is refused", {{"text/plain", "http://x/"}}, std::nullopt},
      {"nothing offered", {}, std::nullopt},
      {"an empty uri list", {{"text/uri-list", "# only a comment\r\n"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<TLinkDrop> got = ReadLinkDrop(c.formats);
    // Checks presence first, so the fields below are only read when both sides hold a value.
    // Refused cases stop at the continue.
    ASSERT_EQ(got.has_value(), c.drop.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->address, c.drop->address) << c.what;
    EXPECT_EQ(got->title, c.drop->title) << c.what;
  }
}

// What the float button puts on the clipboard must read back as the message it means.
TEST(LinkDrop, HandOverTextsReadBackThroughTheWatchersReader) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
    // address and title are what ReadHandOver must return from text.
    std::string address, title;
  };
  // Each text is the "[Tessellink]" header followed by CRLF-joined lines. A drop has no line break
  // after its title. NewBookmark passes its text on only when it starts with the exact lowercase
  // "http:". https, other text, no text and "HTTP:" all leave just the header.
  const Case cases[] = {
      {"drop", DropHandOverText({"http://a/", "A page"}), "[Tessellink]\r\nhttp://a/\r\nA page", "http://a/", "A page"},
      {"New Bookmark with http: text", NewBookmarkHandOverText(std::string("http://b/")),
       "[Tessellink]\r\nhttp://b/\r\n", "http://b/", ""},
      {"New Bookmark with https: text fills nothing", NewBookmarkHandOverText(std::string("https://c/")),
       "[Tessellink]\r\n", "", ""},
      {"New Bookmark with other text", NewBookmarkHandOverText(std::string("hello")), "[Tessellink]\r\n", "", ""},
      {"New Bookmark without text", NewBookmarkHandOverText(std::nullopt), "[Tessellink]\r\n", "", ""},
      {"New Bookmark keeps letter case: HTTP: is not http:", NewBookmarkHandOverText(std::string("HTTP://d/")),
       "[Tessellink]\r\n", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, c.expected) << c.what;
    // Every text must parse as an Add, even one that holds only the header.
    const std::optional<THandOver> read = ReadHandOver(c.text);
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(read->kind, THandOver::Kind::Add) << c.what;
    EXPECT_EQ(read->address, c.address) << c.what;
    EXPECT_EQ(read->title, c.title) << c.what;
  }
}

}  // namespace
}  // namespace tessellink
