/*
 * Pure text rules for the bookmark editors: field checks, the stored address form, CR LF
 * description lines and tag completion. Completion works in byte offsets, but the helpers count
 * UTF-8 code points, so a typed prefix is matched against a tag letter for letter rather than byte
 * for byte.
 */
#include "session/editor_rules.h"

#include "common/text.h"
#include "store/xbel_builder.h"

namespace tessellink {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Code points in UTF-8 text.
std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  // A byte of the form 10xxxxxx continues a code point, so only the other bytes are counted; a
  // two-byte letter counts once.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Byte offset after the first `count` code points.
std::size_t SkipCodePoints(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  while (i < s.size() && count > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --count;
  }
  return i;
}

}  // namespace

std::string CleanAddress(std::string_view typed) {
  const std::string_view t = Trim(typed);
  std::string out;
  out.reserve(t.size());
  for (char c : t) {
    const auto u = static_cast<unsigned char>(c);
    // Spaces become %20 and other bytes pass unchanged, so "a b" becomes "a%20b"; a control byte
    // ends the loop with an empty result.
    if (c == ' ')
      out += "%20";
    else if (u < 0x20 || u == 0x7F)
      return {};
    else
      out += c;
  }
  return out;
}

TEditorCheck CheckBookmarkFields(std::string_view title, std::string_view link) {
  TEditorCheck r;
  if (Trim(title).empty()) {
    r.error = kTitleEmpty;
  } else if (Trim(link).empty()) {
    r.error = kUrlEmpty;
  } else {
    r.href = CleanAddress(link);
    // An empty cleaned address, which comes from a control byte, counts as illegal; href keeps
    // that result even when the error is set.
    if (r.href.empty() || !TXbelBuilder::IsUrl(r.href)) r.error = kUrlIllegal;
  }
  return r;
}

std::string DescriptionFromText(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // A CR before the LF is dropped so it is not doubled; a text ending in LF stops the loop
    // there, so "a\n" gives "a\r\n" and empty text gives empty.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line).append("\r\n");
    pos = end + 1;
  }
  return out;
}

std::string DescriptionToText(std::string_view desc) {
  std::string out;
  for (std::size_t i = 0; i < desc.size(); ++i) {
    if (desc[i] == '\r') {
      if (i + 1 < desc.size() && desc[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += desc[i];
    }
  }
  // Drops the one break stored after the last line, so "a\r\nb\r\n" gives "a\nb".
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TTagWord TagWordAt(std::string_view text, std::size_t caret) {
  caret = std::min(caret, text.size());
  std::size_t start = caret;
  while (start > 0 && !IsBlank(text[start - 1])) --start;
  TTagWord w;
  w.start = start;
  w.word = std::string(Trim(text.substr(start, caret - start)));
  return w;
}

std::vector<std::string> TagCandidates(const std::vector<std::string>& tags, std::string_view word) {
  std::vector<std::string> out;
  if (word.empty()) return out;
  const std::size_t n = CodePoints(word);
  for (const std::string& tag : tags) {
    const std::size_t cut = SkipCodePoints(tag, n);
    // cut spans n code points only when the tag has at least that many, so shorter tags are
    // skipped before SameText compares the prefix.
    if (CodePoints(std::string_view(tag).substr(0, cut)) == n && SameText(std::string_view(tag).substr(0, cut), word))
      out.push_back(tag);
  }
  return out;
}

TCompletion CompleteTag(std::string_view text, std::size_t caret, std::string_view entry) {
  caret = std::min(caret, text.size());
  const TTagWord w = TagWordAt(text, caret);
  // Example: text "foo ba", caret 6, entry "bar": the word "ba" has 2 code points, so rest is "r
  // ", the text becomes "foo bar " and the caret 8.
  const std::string rest = std::string(entry.substr(SkipCodePoints(entry, CodePoints(w.word)))) + " ";
  TCompletion c;
  c.text = std::string(text.substr(0, caret)) + rest + std::string(text.substr(caret));
  c.caret = caret + rest.size();
  return c;
}

}  // namespace tessellink
