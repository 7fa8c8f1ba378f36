#pragma once
// The rules of the bookmark editors that do not need a window: the field
// checks with their messages, the address as it is stored, the description's
// lines, and the tag completion of the tags box.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessellink {

inline constexpr const char* kTitleEmpty = "Title can't not be empty.";
inline constexpr const char* kUrlEmpty = "URL can't not be empty.";
inline constexpr const char* kUrlIllegal = "URL is illegal.";

// The address as the editors store it: without leading and trailing blanks,
// with inner blanks written as %20 (a browser reads them so, a shell never
// splits them). Empty when it holds a control character, which no address may.
std::string CleanAddress(std::string_view typed);

struct TEditorCheck {
  std::string error;  // the message to show; empty when the fields pass
  std::string href;   // the address to store
};
// The editor's checks in their order, stopping at the first failure.
TEditorCheck CheckBookmarkFields(std::string_view title, std::string_view link);

// A description as stored: every line followed by CR LF. A final line break
// opens no further line.
std::string DescriptionFromText(std::string_view text);
// The stored description as the editor shows it: lines joined by LF.
std::string DescriptionToText(std::string_view desc);

// ---- tag completion (byte offsets into UTF-8 text)
struct TTagWord {
  std::size_t start = 0;  // where the word begins
  std::string word;       // without blanks; empty when there is none
};
// The word being typed: from the last blank before the caret up to the caret.
TTagWord TagWordAt(std::string_view text, std::size_t caret);
// The tags that begin with `word`, letter case ignored, in the order given.
std::vector<std::string> TagCandidates(const std::vector<std::string>& tags, std::string_view word);

struct TCompletion {
  std::string text;
  std::size_t caret = 0;
};
// Inserts the rest of `entry` after as many characters as the typed word has,
// followed by one blank, at the caret.
TCompletion CompleteTag(std::string_view text, std::size_t caret, std::string_view entry);

}  // namespace tessellink
