#pragma once
// The float button's bookmark menus as plain lists: what each item shows, what
// it is bound to and where a new column starts. The Qt menus only draw these
// lists; a folder's, tag's or list's own items are planned when it opens.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/xbel_elements.h"

namespace tessellink {

class TBmkRec;
class TBookmarkSession;

// The four exclusive views of the bookmark menu.
enum class TFloatView { HotList, RecentList, Default, Tags };

// Longest caption in characters; longer titles are shortened.
inline constexpr std::size_t kFloatCaptionLength = 50;

// The path-compacting rule for captions: a title of more than `limit`
// characters keeps its last path piece ("\" or "/") after an ellipsis when
// that fits, and is cut at the end with an ellipsis otherwise.
std::string CompactCaption(std::string_view title, std::size_t limit = kFloatCaptionLength);

// Items per column: how many menu rows of `rowHeight` the screen takes (at least one).
int ItemsPerColumn(int screenHeight, int rowHeight);

// Whether the item with 0-based `position` starts a new column when the
// numbering is shifted by `offset`: (position + offset) is a multiple of n.
bool StartsColumn(std::size_t position, std::size_t offset, int n);

struct TFloatMenuItem {
  enum class Kind {
    Bookmark,   // opens its address
    Folder,     // fills with its folder's items when opened
    Tag,        // fills with the bookmarks carrying the tag when opened
    HotList,    // "Hot List": fills with the hot list when opened
    Recent,     // "Recent": fills with the recent list when opened
    Range,      // a run of a longer menu's items, shown when opened
    Separator,
  };
  Kind kind = Kind::Bookmark;
  std::string caption;
  TXMLElement element;  // the bookmark or folder; empty for the others
  std::string tag;      // Tag items
  std::shared_ptr<const std::vector<TFloatMenuItem>> range;  // Range items
  bool columnBreak = false;
  bool opensSubmenu() const { return kind != Kind::Bookmark && kind != Kind::Separator; }
};
using TFloatMenu = std::vector<TFloatMenuItem>;

// No limit on a menu's rows.
inline constexpr std::size_t kUnlimitedMenu = 0;

// How many rows a menu may hold: the columns that fit `screenWidth` side by
// side, each `columnWidth` wide, of `n` rows each. Wider menus would run off
// the screen and take Qt many seconds to lay out.
std::size_t MenuRowLimit(int screenWidth, int columnWidth, int n);

// `menu` cut down to at most `limit` rows: the leading list items stay, the
// rest goes into Range items of at most `limit` rows each, grouped again
// while there are too many of them. Each Range is captioned with its first
// and last captions.
TFloatMenu LimitMenuRows(TFloatMenu menu, std::size_t limit, int n);

// The bookmark menu that pops up under `view`, top level only, cut to `limit` rows.
TFloatMenu PlanBookmarkMenu(const TBookmarkSession& session, TFloatView view, int recentCount, int n,
                            std::size_t limit = kUnlimitedMenu);
// What an item opens into, cut to `limit` rows; an empty list for bookmarks and separators.
TFloatMenu PlanSubmenu(const TBookmarkSession& session, const TFloatMenuItem& item, int recentCount, int n,
                       std::size_t limit = kUnlimitedMenu);

// Building blocks, each with its own break rule.
// Records in the given order; a break on every n-th item.
TFloatMenu PlanRecords(std::span<TBmkRec* const> records, int n);
// A folder's subfolders, then its bookmarks, each sorted by title ignoring
// letter case. The top level numbers its items after the three list items.
TFloatMenu PlanFolder(TXMLElement container, bool topLevel, int n);
// The distinct tags of the records, sorted, after the three list items.
TFloatMenu PlanTags(std::span<TBmkRec* const> records, int n);
// The bookmarks carrying `tag`, sorted by title ignoring letter case.
TFloatMenu PlanTag(std::span<TBmkRec* const> records, std::string_view tag, int n);
// "Hot List", "Recent" and a separator, put in front of the tag and default views.
TFloatMenu ListItems();

}  // namespace tessellink
