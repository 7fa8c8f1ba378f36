/*
 * Reads Chromium's JSON bookmark store into a TXbelBuilder's working document and finds the
 * profile folders that hold such stores. ParseJson refuses empty or non-UTF-8 bytes and parses
 * with a nesting guard. TChromiumReader::Read then checks the top-level shape, sets the progress
 * total and appends one folder per root, descending through ReadChildren, ReadBookmark and
 * ReadFolder. A shape fault throws through Refuse, and Read removes whatever the file had already
 * added; a name, address or date that cannot be taken is logged and dropped instead.
 * FindChromiumProfiles scans fixed folders under the home folder, orders each folder's profiles
 * and names them from "Local State".
 */
#include "interchange/chromium_bookmarks.h"

// nlohmann's parser holds to RFC 8259: it checks the UTF-8 of every string,
// pairs surrogate escapes, refuses numbers in forms JSON does not have and any
// text after the value, and parses without recursion. The depth limit and the
// shape are checked here.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <system_error>
#include <utility>

#include "common/atomic_file.h"
#include "common/text.h"
#include "interchange/html_tokenizer.h"
#include "interchange/interchange_dates.h"
#include "interchange/interchange_log.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Seconds from 1601-01-01 to 1970-01-01, both 00:00:00 UTC.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// Thrown from the parser callback to end parsing; ParseJson turns it into a depth refusal.
struct TooDeep {};

// Runs the text through RepairUtf8, so file names and values quoted in messages stay valid text.
std::string Quoted(std::string_view text) { return "\"" + RepairUtf8(text) + "\""; }

[[noreturn]] void Refuse(std::string_view source, std::string_view reason) {
  throw ChromiumBookmarksError(Quoted(source) + " is not a Chromium bookmark file: " + std::string(reason));
}

// The parser's message without its exception id: "at line 3, column 5: syntax
// error while parsing value - invalid literal; last read: 'x'".
std::string ParserMessage(const Json::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with("[json.exception.")) {
    if (const std::size_t close = text.find("] "); close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  // "parse error " is 12 bytes, so what remains starts "at line ...".
  if (text.starts_with("parse error ")) text.remove_prefix(12);
  return RepairUtf8(text);
}

Json ParseJson(std::string_view bytes, std::string_view source) {
  // Checked before parsing so the message says "empty" rather than a parser error.
  if (bytes.empty()) Refuse(source, "the file is empty");
  // `bad` is the byte offset of the first byte that is not valid UTF-8.
  if (const std::size_t bad = FindInvalidUtf8(bytes); bad != std::string_view::npos)
    Refuse(source, "byte " + std::to_string(bad) + " is not valid UTF-8");
  // In nlohmann's callback, returning false only discards a value; throwing is what stops the
  // parse before a deeper object or list is built.
  const Json::parser_callback_t guard = [](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= kMaxChromiumJsonDepth) throw TooDeep{};
    return true;
  };
  try {
    // Comments are not skipped, so a file with them fails as "not JSON".
    return Json::parse(bytes.begin(), bytes.end(), guard, /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const TooDeep&) {
    Refuse(source, "it is nested more than " + std::to_string(kMaxChromiumJsonDepth) + " levels deep");
  } catch (const Json::exception& e) {
    Refuse(source, "not JSON (" + ParserMessage(e) + ")");
  }
}

// Every number type, and any other type, falls to the default branch.
std::string KindOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "text";
    case Json::value_t::boolean:
      return "true or false";
    case Json::value_t::null:
      return "null";
    default:
      return "a number";
  }
}

// Only an object whose "type" is the string "url" counts; any other "type" value makes it a
// non-bookmark.
bool IsUrlEntry(const Json& entry) {
  if (!entry.is_object()) return false;
  const auto type = entry.find("type");
  return type != entry.end() && type->is_string() && type->get_ref<const std::string&>() == "url";
}

// Bookmarks under a folder entry, as far as the shape allows telling.
int64_t CountBookmarks(const Json& folder) {
  if (!folder.is_object()) return 0;
  const auto children = folder.find("children");
  if (children == folder.end() || !children->is_array()) return 0;
  int64_t count = 0;
  // A url entry counts one and anything else is searched for children. Example: children [url,
  // folder{children:[url,url]}, "x"] give 1 + 2 + 0 = 3. The recursion stays within the parse
  // depth limit.
  for (const Json& child : *children) count += IsUrlEntry(child) ? 1 : CountBookmarks(child);
  return count;
}

class TChromiumReader {
 public:
  TChromiumReader(TXbelBuilder& builder, std::string_view source) : builder_(builder), source_(source) {}

  // The first pass only counts, without checking shapes, so the progress total is set before
  // anything is appended. The second pass checks shapes and appends.
  void Read(const Json& top) {
    if (!top.is_object()) Refuse(source_, "its top level is " + KindOf(top) + ", not an object");
    const auto roots = top.find("roots");
    if (roots == top.end() || !roots->is_object()) Refuse(source_, "it has no \"roots\" object");
    struct Root {
      const char* key;
      std::string_view title;
      bool onlyWhenFilled;
    };
    static constexpr Root kRoots[] = {
        {"bookmark_bar", kChromiumBarTitle, false},
        {"other", kChromiumOtherTitle, false},
        {"synced", kChromiumMobileTitle, true},
    };
    int64_t bookmarks = 0;
    bool known = false;
    for (const Root& root : kRoots) {
      if (const auto it = roots->find(root.key); it != roots->end()) {
        known = true;
        bookmarks += CountBookmarks(*it);
      }
    }
    // Only the three known keys matter; other keys in "roots" are ignored.
    if (!known) Refuse(source_, "\"roots\" holds none of \"bookmark_bar\", \"other\" and \"synced\"");
    if (builder_.Progress) builder_.Progress->SetTotal(bookmarks);

    pugi::xml_node rootNode = builder_.Root().Node();
    // Marks where this file's folders begin, so a late refusal can remove exactly them.
    const pugi::xml_node lastBefore = rootNode.last_child();
    try {
      for (const Root& root : kRoots) {
        const auto it = roots->find(root.key);
        if (it == roots->end()) continue;
        const std::string where = std::string("roots.") + root.key;
        // Shape faults here throw inside the try, so folders already appended for earlier roots
        // are removed.
        const Json& children = FolderChildren(*it, where);
        // An empty "synced" root is still checked for its shape but adds no folder.
        if (root.onlyWhenFilled && children.empty()) continue;
        TXMLFolderType folder = TXbelBuilder::AppendFolder(builder_.Root());
        folder.SetTitle(root.title);
        if (const std::string added = Date(*it, "date_added", where); !added.empty()) folder.SetAdded(added);
        ReadChildren(children, folder, where + ".children");
      }
    } catch (...) {
      // A refusal found late takes back what this file had added.
      pugi::xml_node node = lastBefore ? lastBefore.next_sibling() : rootNode.first_child();
      while (node) {
        const pugi::xml_node next = node.next_sibling();
        rootNode.remove_child(node);
        node = next;
      }
      // Rethrows whatever was caught, not only refusals.
      throw;
    }
  }

 private:
  // Prefixes the path inside the file, such as "roots.other.children[3]".
  [[noreturn]] void Wrong(const std::string& where, std::string_view what) const {
    Refuse(source_, where + " " + std::string(what));
  }

  // A member that must be text when it is there; empty when it is not.
  std::string_view Text(const Json& entry, const char* key, const std::string& where, bool required) const {
    // A missing optional member yields empty text. A present member that is not a string is
    // refused even when optional.
    const auto it = entry.find(key);
    if (it == entry.end()) {
      if (required) Wrong(where, "has no \"" + std::string(key) + "\"");
      return {};
    }
    if (!it->is_string()) Wrong(where, "has " + KindOf(*it) + " as \"" + key + "\", not text");
    return it->get_ref<const std::string&>();
  }

  const Json& FolderChildren(const Json& entry, const std::string& where) const {
    if (!entry.is_object()) Wrong(where, "is " + KindOf(entry) + ", not an object");
    // The "type" is required and must be exactly "folder".
    if (Text(entry, "type", where, true) != "folder") Wrong(where, "is not a folder");
    const auto children = entry.find("children");
    if (children == entry.end() || !children->is_array()) Wrong(where, "has no \"children\" list");
    return *children;
  }

  // The date text of a date member; empty for none, and for one that cannot be
  // read (noted in the log).
  std::string Date(const Json& entry, const char* key, const std::string& where) const {
    const auto it = entry.find(key);
    if (it == entry.end()) return {};
    // Stays empty for negative, fractional and non-numeric values, which are then logged.
    std::optional<std::string> text;
    std::string shown = KindOf(*it);
    if (it->is_string()) {
      const std::string& value = it->get_ref<const std::string&>();
      text = ChromiumDateText(value);
      // Long values are cut to 40 bytes for the log line.
      shown = Quoted(value.size() > 40 ? value.substr(0, 40) + "..." : value);
    } else if (it->is_number_unsigned()) {
      // Chromium writes text; a count written as a number means the same.
      text = ChromiumDateText(std::to_string(it->get<uint64_t>()));
      shown = std::to_string(it->get<uint64_t>());
    }
    // A count of "0" gives empty text, not none, so it is dropped without a log line.
    if (!text) {
      LogFormatted(builder_.RunLog, "chromium import error, %s: \"%s\" holds %s, not a date; left out", where.c_str(),
                   key, shown.c_str());
      return {};
    }
    return *text;
  }

  // Skips a missing Progress and step counts of zero, since CountBookmarks may return 0.
  void Advance(int64_t steps = 1) const {
    if (builder_.Progress && steps > 0) builder_.Progress->Advance(steps);
  }

  void ReadChildren(const Json& children, TXMLContainerType parent, const std::string& where) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Json& entry = children[i];
      // Builds the path reported in refusals, e.g. "roots.bookmark_bar.children[2]".
      const std::string here = where + "[" + std::to_string(i) + "]";
      if (!entry.is_object()) Wrong(here, "is " + KindOf(entry) + ", not an object");
      const std::string_view type = Text(entry, "type", here, true);
      if (type == "url") {
        ReadBookmark(entry, parent, here);
      } else if (type == "folder") {
        ReadFolder(entry, parent, here);
      } else {
        Wrong(here, "has the unknown type " + Quoted(type));
      }
    }
  }

  void ReadBookmark(const Json& entry, TXMLContainerType parent, const std::string& where) {
    // The address is required and the name is optional.
    const std::string_view url = Text(entry, "url", where, true);
    const std::string_view name = Text(entry, "name", where, false);
    std::string href, title;
    try {
      href = ImportedText(url, "address");
      title = ImportedText(name, "name");
    } catch (const AppError& e) {
      // The progress step is still taken for a skipped bookmark, so progress reaches the total
      // counted in Read.
      LogFormatted(builder_.RunLog, "chromium import error, %s: %s; skipped", where.c_str(), e.what());
      Advance();
      return;
    }
    const std::string added = Date(entry, "date_added", where);
    const std::string used = Date(entry, "date_last_used", where);
    TXMLBookmarkType bookmark = TXbelBuilder::AppendBookmark(parent);
    bookmark.SetHref(href);
    bookmark.SetTitle(title);
    if (!added.empty()) {
      bookmark.SetAdded(added);
      bookmark.SetModified(added);  // Chromium keeps no change date for a bookmark
    }
    if (!used.empty()) bookmark.SetVisited(used);
    Advance();
  }

  void ReadFolder(const Json& entry, TXMLContainerType parent, const std::string& where) {
    // The children are checked before the name, so a shape fault is refused even for a folder that
    // would be skipped.
    const Json& children = FolderChildren(entry, where);
    const std::string_view name = Text(entry, "name", where, false);
    std::string title;
    try {
      title = ImportedText(name, "name");
    } catch (const AppError& e) {
      LogFormatted(builder_.RunLog, "chromium import error, %s: %s; skipped with its contents", where.c_str(),
                   e.what());
      // Takes the steps of every bookmark inside the skipped folder, keeping progress in line with
      // the total.
      Advance(CountBookmarks(entry));
      return;
    }
    const std::string added = Date(entry, "date_added", where);
    TXMLFolderType folder = TXbelBuilder::AppendFolder(parent);
    folder.SetTitle(title);
    if (!added.empty()) folder.SetAdded(added);
    ReadChildren(children, folder, where + ".children");
  }

  TXbelBuilder& builder_;
  std::string source_;
};

// The profile folders' names as "Local State" gives them; none when it is
// missing or unreadable, since the folder names serve as well.
std::map<std::string, std::string> ProfileNames(const fs::path& localState) {
  std::map<std::string, std::string> names;
  // Any AppError from reading, parsing or ImportedText gives no names at all.
  try {
    const Json state = ParseJson(ReadFileBytes(localState), localState.string());
    const auto profile = state.find("profile");
    if (!state.is_object() || profile == state.end() || !profile->is_object()) return names;
    const auto cache = profile->find("info_cache");
    if (cache == profile->end() || !cache->is_object()) return names;
    for (const auto& [folder, info] : cache->items()) {
      if (!info.is_object()) continue;
      const auto name = info.find("name");
      if (name != info.end() && name->is_string() && !name->get_ref<const std::string&>().empty())
        names[folder] = ImportedText(name->get_ref<const std::string&>(), "name");
    }
  } catch (const AppError&) {
    // Drops names gathered before the failure.
    names.clear();
  }
  return names;
}

// Digit runs compare as numbers, everything else byte by byte.
bool NaturalLess(std::string_view a, std::string_view b) {
  // Example: "Profile 2" and "Profile 10" match through "Profile ". The digit runs "2" and "10"
  // then differ in length, so "Profile 2" comes first.
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && isDigit(a[iEnd])) ++iEnd;
      while (jEnd < b.size() && isDigit(b[jEnd])) ++jEnd;
      std::string_view x = a.substr(i, iEnd - i), y = b.substr(j, jEnd - j);
      while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
      while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
      // Once leading zeros are stripped, a shorter digit run is the smaller number, and equal
      // lengths compare digit by digit.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      i = iEnd;
      j = jEnd;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  // When one text runs out first, the shorter remainder sorts first, e.g. "Profile" before
  // "Profile 1".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Texts equal as numbers ("007" and "7") fall back to plain byte order, so the order stays
  // strict.
  return a < b;
}

bool ProfileOrder(const TChromiumProfile& a, const TChromiumProfile& b) {
  // "Default" sorts before every other folder; the rest go in natural order.
  const bool aDefault = a.folder == "Default", bDefault = b.folder == "Default";
  if (aDefault != bDefault) return aDefault;
  return NaturalLess(a.folder, b.folder);
}

}  // namespace

std::optional<std::string> ChromiumDateText(std::string_view microseconds) {
  // An empty text and "0" both mean no date.
  if (microseconds.empty() || microseconds == "0") return std::string();
  // 19 digits fit in 64 bits; longer counts lie far past the year 9999 anyway.
  if (microseconds.size() > 19) return std::nullopt;
  uint64_t count = 0;
  for (const char c : microseconds) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + static_cast<uint64_t>(c - '0');
  }
  // "000" passes the digit loop with a count of 0 and also means no date.
  if (count == 0) return std::string();
  // Drops sub-second microseconds, then shifts the epoch. Example: 13000000000000000 µs is
  // 13000000000 s, minus 11644473600 gives 1355526400 Unix seconds.
  const int64_t seconds = static_cast<int64_t>(count / 1000000) - kSecondsFrom1601To1970;
  try {
    return UnixSecondsToDateText(seconds);
  } catch (const AppError&) {
    return std::nullopt;
  }
}

void ImportChromiumBookmarksText(TXbelBuilder& builder, std::string_view bytes, std::string_view sourceName) {
  // The whole file is parsed before the reader touches the builder, so a parse refusal changes
  // nothing.
  const Json top = ParseJson(bytes, sourceName);
  TChromiumReader(builder, sourceName).Read(top);
}

void ImportChromiumBookmarks(TXbelBuilder& builder, const fs::path& file) {
  ImportChromiumBookmarksText(builder, ReadFileBytes(file), file.string());
}

std::vector<TChromiumProfile> FindChromiumProfiles(const fs::path& home) {
  struct Root {
    const char* browser;
    const char* relative;
  };
  static constexpr Root kRoots[] = {
      {"Chromium", ".config/chromium"},
      {"Chromium", "snap/chromium/common/chromium"},
      {"Chromium", ".var/app/org.chromium.Chromium/config/chromium"},
      {"Google Chrome", ".config/google-chrome"},
      {"Google Chrome", ".var/app/com.google.Chrome/config/google-chrome"},
  };
  std::vector<TChromiumProfile> found;
  for (const Root& root : kRoots) {
    const fs::path base = home / root.relative;
    std::error_code error;
    // A folder that is missing or cannot be checked is passed over.
    if (!fs::is_directory(base, error)) continue;
    std::vector<TChromiumProfile> profiles;
    // Listing stops at the first error, keeping the profiles found so far.
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
      // A separate error code lets one unreadable entry be skipped without ending the listing.
      std::error_code entryError;
      const fs::path bookmarks = it->path() / "Bookmarks";
      if (it->is_directory(entryError) && fs::is_regular_file(bookmarks, entryError))
        profiles.push_back({root.browser, it->path().filename().string(), {}, bookmarks});
    }
    // Sorting happens before names are given, so the order follows folder names, not shown names.
    std::sort(profiles.begin(), profiles.end(), ProfileOrder);
    const std::map<std::string, std::string> names = ProfileNames(base / "Local State");
    for (TChromiumProfile& profile : profiles) {
      const auto name = names.find(profile.folder);
      // Falls back to the folder name when "Local State" has no name for it.
      profile.name = name != names.end() ? name->second : profile.folder;
    }
    found.insert(found.end(), std::make_move_iterator(profiles.begin()), std::make_move_iterator(profiles.end()));
  }
  return found;
}

}  // namespace tessellink
