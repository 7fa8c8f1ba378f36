#pragma once
// What the views of the open document show, without a widget toolkit: the
// bookmark set of each folder tree entry, tag, bundle and search, the tag list
// and its orders, the status and title texts, and the view state kept in the
// settings between runs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "session/bookmark_columns.h"
#include "store/bookmark_record.h"
#include "store/bundles.h"
#include "store/tag_types.h"
#include "store/xbel_elements.h"

namespace tessellink {

class TBookmarkSession;
class TXMLAppSettingType;

// ---- the folder tree: "All", "Hot", "Recent", then the library root
enum class TFolderNodeKind : int8_t { Folder = 0, Hot = 1, Recent = 2, All = 3 };
inline constexpr const char* kLibraryRootCaption = "Bookmark Libary";
inline constexpr int kFixedEntryCount = 3;
// The top-level rows in order; the library root (a Folder) stands last.
inline constexpr std::array<TFolderNodeKind, 4> kTopLevelKinds = {TFolderNodeKind::All, TFolderNodeKind::Hot,
                                                                  TFolderNodeKind::Recent, TFolderNodeKind::Folder};
std::string_view FixedEntryCaption(TFolderNodeKind kind);  // "All", "Hot", "Recent"; empty for Folder

// ---- what the bookmark list shows
enum class TListKind : int8_t { None, Folder, Hot, Recent, All, Tag, Bundle, Search };

// Where the list's rows came from; also tells whether a bookmark that appears
// or changes later belongs in the list.
struct TListSource {
  TListKind Kind = TListKind::None;
  TXMLContainerType Container;  // Folder: the folder or the root
  std::string Tag;              // Tag
  TSearchCondition Condition;   // Bundle and Search
  int Count = 0;                // Recent

  static TListSource Folder(TXMLContainerType container);
  static TListSource OfKind(TFolderNodeKind kind, TXMLContainerType container, int recentCount);
  static TListSource ForTag(std::string_view tag);
  static TListSource ForBundle(const TBundle& bundle);
  static TListSource ForSearch(const TSearchCondition& condition);

  // Whether a bookmark of the document, read into `record`, is one of this
  // source's set. Recent answers no: its set is fixed when it is made.
  bool Holds(const TBmkRec& record) const;
};

// The set of a source, in the order the list takes it before any sort:
//   Folder: the folder's own bookmarks (not its subfolders'), document order;
//   Hot: the records whose tag text holds "[hot]" in any letter case;
//   Recent: the `Count` records added last, newest first (the record list
//     itself keeps document order);
//   All: the record list; Tag: the records with that tag ("(none)": without);
//   Bundle, Search: the record search with the source's condition.
TBmkRecRefs BookmarkSet(const TBookmarkSession& session, const TListSource& source);

// A bundle selects the records whose tag text contains any of its words,
// letter case ignored.
TSearchCondition BundleCondition(const TBundle& bundle);
// The quick search box: the box text in the chosen fields, letter case
// ignored, every word of the text required.
TSearchCondition QuickSearchCondition(std::string_view text, uint8_t fields);

// ---- the tag list
enum class TTagSort : uint8_t { Alphabetical, ByCount, ByTitle };
// The tag counts of the records, sorted ignoring letter case, then ordered by
// `sort` (stable: ties keep the order before).
TTagExList TagListRows(std::span<TBmkRec* const> records, TTagSort sort);
// ByCount: largest first. ByTitle: character codes, letter case counting.
// Alphabetical: letter case ignored.
void SortTagRows(TTagExList& rows, TTagSort sort);
// A strict weak ordering for the sort above.
bool TagRowLess(const TTagEx& a, const TTagEx& b, TTagSort sort);

// ---- texts
std::string FolderStatusText(int count);   // "%d bookmarks in folder"
std::string ListStatusText(int count);     // "%d bookmarks showing"
std::string TotalStatusText(int count);    // "Total %d bookmarks"
std::string WindowTitleText(const std::filesystem::path& file);  // "Tessellink-%s"

// The folder tree path of a folder: the captions from below the library root
// down to it, each followed by a backslash ("Daily\News\"); empty for the root
// and for no folder.
std::string FolderPathText(TXMLContainerType folder);
// The first folder in tree order (each before its subfolders) whose path is
// `path`; empty for an empty path or none.
TXMLFolderType FolderByPath(TXMLContainerType root, std::string_view path);

// ---- type-ahead: the first entry after `from` whose caption begins with
// `typed` (letter case ignored) among entries that can be reached; -1 when
// none. `wrap` searches once more from the first entry.
int TypeAheadMatch(std::span<const std::string> captions, std::span<const bool> reachable, int from,
                   std::string_view typed, bool wrap);

// ---- view state in the settings
struct TSortState {
  int Column = 1;
  TSortDirection Direction = TSortDirection::Ascending;
  friend bool operator==(const TSortState&, const TSortState&) = default;
};
TSortState ReadSortState(const TXMLAppSettingType& settings);
void WriteSortState(TXMLAppSettingType& settings, const TSortState& state);
// A click on a header: that column, the direction flipped whatever the column was.
TSortState HeaderClicked(const TSortState& state, int column);
std::string ReadLastFolderPath(const TXMLAppSettingType& settings);
void WriteLastFolderPath(TXMLAppSettingType& settings, std::string_view path);

}  // namespace tessellink
