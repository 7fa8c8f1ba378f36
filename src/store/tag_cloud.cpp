/*
 * Builds the tag cloud page and maps tags to and from the addresses of its links. Each tag's count
 * is ranked among the distinct counts to pick one of six size classes, and each class maps to a
 * CSS class name. The header file's lines come first, then one link per tag, then the closing tags
 * of the page.
 */
#include "store/tag_cloud.h"

#include <algorithm>

#include "common/atomic_file.h"
#include "common/text.h"

namespace tessellink {

namespace {

// Indexed by size class: 0 and 1 share "smallestTag", 2 and 3 share "mediumTag", 4 is "largeTag"
// and 5 is "largestTag".
constexpr std::string_view kClassNames[] = {"smallestTag", "smallestTag", "mediumTag",
                                            "mediumTag",   "largeTag",    "largestTag"};

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '(' || c == ')';
}

// Answers -1 for any character that is not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes the four characters that would break the link text or an attribute value.
void AppendHtmlText(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::optional<int> SizeClass(int count, std::span<const int> distinct) {
  const std::size_t n = distinct.size();
  // The distinct counts are cut into about five intervals of `step` entries each, and neighbouring
  // intervals share an end. With distinct {1, 2, 3}, step is 1: the intervals are [1, 2] as class
  // 0 and [2, 3] as class 1, so 2 gets class 0 and 3 gets class 1. With a single distinct count,
  // the loop never runs and the result is none.
  std::size_t step = n / 5;
  if (step == 0) step = 1;
  int i = 0;
  for (std::size_t s = 0; s + 1 < n; s += step, ++i) {
    const int low = distinct[s];
    const int high = s + step < n ? distinct[s + step] : distinct[n - 1];
    // When there are many distinct counts, the tail can go past six intervals; with 13 counts
    // there is a seventh interval, and min folds it into class 5.
    if (low <= count && count <= high) return std::min(i, 5);
  }
  return std::nullopt;
}

std::string_view SizeClassName(std::optional<int> sizeClass) {
  if (!sizeClass || *sizeClass < 0 || *sizeClass > 5) return {};
  return kClassNames[*sizeClass];
}

std::string TagCloudAddress(std::string_view tag) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string address = kTagCloudScheme;
  address.reserve(address.size() + tag.size() * 3);
  for (const char ch : tag) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      address += ch;
    } else {
      address += '%';
      // Upper-case hex, so a blank becomes "%20" and "(no tag)" becomes "tag:(no%20tag)".
      address += kHex[c >> 4];
      address += kHex[c & 15];
    }
  }
  return address;
}

std::optional<std::string> TagFromCloudAddress(std::string_view address) {
  if (!address.starts_with(kTagCloudScheme)) return std::nullopt;
  const std::string_view rest = address.substr(std::string_view(kTagCloudScheme).size());
  if (SameAsciiText(rest, "(no%20tag)")) return std::string(kNoneTag);
  std::string tag;
  tag.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A "%" that has too few characters after it, or whose next two are not both hex digits, is
    // kept as a plain character.
    if (rest[i] == '%' && i + 2 < rest.size()) {
      const int hi = HexValue(rest[i + 1]);
      const int lo = HexValue(rest[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // Decodes a single byte, so a multi-byte character encoded as several escapes comes back
        // whole.
        tag += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    tag += rest[i];
  }
  return tag;
}

std::string BuildTagCloudHtml(std::span<const TTagEx> tags, std::span<const std::string> headerLines) {
  if (tags.empty()) return {};
  std::vector<int> distinct;
  distinct.reserve(tags.size());
  for (const TTagEx& t : tags) distinct.push_back(t.Count);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

  std::string page;
  // The reserve is only an estimate; an escaped tag is counted at up to four times its length in
  // each of its two places.
  std::size_t size = 32;
  for (const std::string& line : headerLines) size += line.size() + 2;
  for (const TTagEx& t : tags) size += t.Tag.size() * 4 + 48;
  page.reserve(size);
  for (const std::string& line : headerLines) {
    page += line;
    page += "\r\n";
  }
  for (const TTagEx& t : tags) {
    page += "<a href=\"";
    page += TagCloudAddress(t.Tag);
    page += "\" ";
    const std::string_view name = SizeClassName(SizeClass(t.Count, distinct));
    if (!name.empty()) {
      page += "class=\"";
      page += name;
      page += '"';
    }
    page += '>';
    AppendHtmlText(page, t.Tag);
    page += "</a> ";
  }
  // Closes the body and document that the header's lines opened.
  page += "</body></html>";
  return page;
}

std::vector<std::string> ReadTagCloudHeader(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.emplace_back(bytes, pos, end - pos);
    // A CR directly followed by LF counts as one line break. A lone CR or a lone LF also ends a
    // line, so "\r\r" yields an empty line. A final line break adds no empty line, and an empty
    // file gives no lines.
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    pos = end + 1;
  }
  return lines;
}

}  // namespace tessellink
