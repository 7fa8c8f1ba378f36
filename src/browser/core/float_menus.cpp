/*
 * Plans the float button's menus as lists of TFloatMenuItem: the top menu of a view (folder tree,
 * tags, hot or recent list) and the submenu an item opens. Each planner sorts and captions its
 * items. It sets columnBreak by counting rows from an offset, so that no column exceeds n rows.
 * PlanBookmarkMenu and PlanSubmenu then pass the list through LimitMenuRows. Beyond the row limit,
 * that folds the items after the leading list items into nested Range items, each holding its run
 * through a shared pointer. Opening a Range returns that run with fresh column breaks.
 */
#include "browser/core/float_menus.h"

#include <algorithm>

#include "common/text.h"
#include "session/bookmark_session.h"
#include "store/bookmark_record.h"
#include "store/tag_types.h"
#include "store/xbel_builder.h"

namespace tessellink {

namespace {

constexpr std::string_view kEllipsis = "...";
// The hot and recent items and the separator come before the folders or tags.
constexpr std::size_t kListItemsOffset = 4;
// A submenu's own items, numbered from one.
constexpr std::size_t kFirstItemOffset = 1;

// Byte offset of the character at index `chars` (or the end).
std::size_t ByteOfCharacter(std::string_view text, std::size_t chars) {
  // Each pass steps over one lead byte and its continuation bytes. For "aéb" and chars 2, the
  // result is 3: 'a' takes one byte and 'é' (C3 A9) takes two.
  std::size_t i = 0;
  while (i < text.size() && chars > 0) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    --chars;
  }
  return i;
}

TFloatMenuItem BookmarkItem(TXMLBookmarkType bookmark, std::string_view title) {
  TFloatMenuItem item;
  item.kind = TFloatMenuItem::Kind::Bookmark;
  item.caption = CompactCaption(title);
  item.element = bookmark;
  return item;
}

// Sorted by title ignoring letter case; the upper-case keys are made once, so
// a folder of many thousand bookmarks sorts quickly.
template <class T>
void SortByTitle(std::vector<T>& items) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(items.size());
  // Upper-casing each title once and sorting index pairs avoids converting titles in every
  // comparison. The stable sort keeps document order among titles equal apart from case.
  for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(UpperCase(items[i].Title()), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& k : keys) sorted.push_back(items[k.second]);
  items = std::move(sorted);
}

// Adapts a record pointer to the Title() member that SortByTitle needs.
struct TRecordTitle {
  TBmkRec* record;
  std::string_view Title() const { return record->Title(); }
};

}  // namespace

// Lengths are counted in characters. For example, with limit 20, "abcdefghijklmnopqrstu/x.htm" (27
// characters) keeps "/x.htm" (6). The front then gets 20-3-6 = 11 characters, giving
// "abcdefghijk.../x.htm", exactly 20 characters.
std::string CompactCaption(std::string_view title, std::size_t limit) {
  const std::size_t length = CharacterCount(title);
  if (length <= limit) return std::string(title);
  // With no room for more than the ellipsis, only dots are returned, e.g. ".." for limit 2.
  if (limit <= kEllipsis.size()) return std::string(kEllipsis.substr(0, limit));
  // Keep the last piece of a path after the ellipsis when the front can keep something too.
  const std::size_t slash = title.find_last_of("\\/");
  if (slash != std::string_view::npos && slash > 0) {
    const std::string_view last = title.substr(slash);  // with its separator
    const std::size_t lastLength = CharacterCount(last);
    // The strict comparison leaves the front at least one character.
    if (lastLength + kEllipsis.size() < limit) {
      const std::size_t front = limit - kEllipsis.size() - lastLength;
      return std::string(title.substr(0, ByteOfCharacter(title, front))) + std::string(kEllipsis) + std::string(last);
    }
  }
  // With no usable path piece, the front keeps limit-3 characters, so the result is exactly
  // `limit` characters long.
  return std::string(title.substr(0, ByteOfCharacter(title, limit - kEllipsis.size()))) + std::string(kEllipsis);
}

// For example, a 1080-pixel screen with 20-pixel rows gives 54; a zero or negative row height
// gives 1.
int ItemsPerColumn(int screenHeight, int rowHeight) {
  if (rowHeight <= 0) return 1;
  return std::max(1, screenHeight / rowHeight);
}

// The offset accounts for rows ahead of the counted items. With offset 4 and n 10, breaks fall at
// positions 6, 16, 26; with offset 1 they fall at 9, 19.
bool StartsColumn(std::size_t position, std::size_t offset, int n) {
  if (n <= 0) return false;
  return (position + offset) % static_cast<std::size_t>(n) == 0;
}

// For example, a width of 1920 with 300-pixel columns gives 6 columns, and with n 54 the limit is
// 324 rows.
std::size_t MenuRowLimit(int screenWidth, int columnWidth, int n) {
  const int columns = columnWidth > 0 ? std::max(1, screenWidth / columnWidth) : 1;
  return static_cast<std::size_t>(columns) * static_cast<std::size_t>(std::max(1, n));
}

namespace {

constexpr std::size_t kRangeEndLength = 20;

// Descends nested ranges, so a range of ranges is captioned with the real first and last items
// rather than another range's caption.
const TFloatMenuItem& FirstOf(const TFloatMenuItem& item) {
  return item.kind == TFloatMenuItem::Kind::Range && item.range && !item.range->empty() ? FirstOf(item.range->front())
                                                                                        : item;
}

const TFloatMenuItem& LastOf(const TFloatMenuItem& item) {
  return item.kind == TFloatMenuItem::Kind::Range && item.range && !item.range->empty() ? LastOf(item.range->back())
                                                                                        : item;
}

// Runs of `size` items, each behind one Range item.
TFloatMenu GroupIntoRanges(TFloatMenu items, std::size_t size) {
  // Each run is non-empty, since begin < size, so front() and back() are valid; `size` must be
  // positive. For example, 25 items in runs of 10 become ranges of 10, 10 and 5.
  TFloatMenu ranges;
  ranges.reserve(items.size() / size + 1);
  for (std::size_t begin = 0; begin < items.size(); begin += size) {
    const std::size_t end = std::min(items.size(), begin + size);
    auto run = std::make_shared<TFloatMenu>(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(begin)),
                                            std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(end)));
    TFloatMenuItem range;
    range.kind = TFloatMenuItem::Kind::Range;
    range.caption = CompactCaption(FirstOf(run->front()).caption, kRangeEndLength) + " - " +
                    CompactCaption(LastOf(run->back()).caption, kRangeEndLength);
    range.range = std::move(run);
    ranges.push_back(std::move(range));
  }
  return ranges;
}

bool IsListItem(const TFloatMenuItem& item) {
  using K = TFloatMenuItem::Kind;
  return item.kind == K::HotList || item.kind == K::Recent || item.kind == K::Separator;
}

}  // namespace

TFloatMenu LimitMenuRows(TFloatMenu menu, std::size_t limit, int n) {
  // The kUnlimitedMenu sentinel or a menu already within the limit returns the menu unchanged.
  if (limit == kUnlimitedMenu || menu.size() <= limit) return menu;
  std::size_t lead = 0;
  while (lead < menu.size() && IsListItem(menu[lead])) ++lead;
  // Two rows at the least, or grouping would never end.
  const std::size_t size = std::max<std::size_t>(limit, 2);
  // `room` is what the limit leaves after the list items. When the list items alone fill the
  // limit, two rows are still granted.
  const std::size_t room = size > lead + 1 ? size - lead : 2;
  // Only the items after the list items are grouped. The list items stay in `menu` and the rest
  // are moved out.
  TFloatMenu rest(std::make_move_iterator(menu.begin() + static_cast<std::ptrdiff_t>(lead)),
                  std::make_move_iterator(menu.end()));
  menu.resize(lead);
  while (rest.size() > room) rest = GroupIntoRanges(std::move(rest), size);
  const std::size_t offset = lead > 0 ? kListItemsOffset : kFirstItemOffset;
  // Grouping changed the positions, so the breaks are worked out again.
  for (std::size_t i = 0; i < rest.size(); ++i) rest[i].columnBreak = StartsColumn(i, offset, n);
  menu.insert(menu.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  return menu;
}

TFloatMenu ListItems() {
  // The separator gets no caption.
  TFloatMenu items(3);
  items[0].kind = TFloatMenuItem::Kind::HotList;
  items[0].caption = "Hot List";
  items[1].kind = TFloatMenuItem::Kind::Recent;
  items[1].caption = "Recent";
  items[2].kind = TFloatMenuItem::Kind::Separator;
  return items;
}

// The records keep the order they were given in; only captions and breaks are added.
TFloatMenu PlanRecords(std::span<TBmkRec* const> records, int n) {
  TFloatMenu menu;
  menu.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    TFloatMenuItem item = BookmarkItem(records[i]->Bookmark, records[i]->Title());
    item.columnBreak = StartsColumn(i, kFirstItemOffset, n);
    menu.push_back(std::move(item));
  }
  return menu;
}

// Only folder and bookmark children are taken. Folders come before bookmarks, and each group is
// sorted on its own.
TFloatMenu PlanFolder(TXMLElement container, bool topLevel, int n) {
  std::vector<TXMLFolderType> folders;
  std::vector<TXMLBookmarkType> bookmarks;
  for (pugi::xml_node c = container.Node().first_child(); c; c = c.next_sibling()) {
    if (IsFolderNode(c))
      folders.emplace_back(c);
    else if (IsBookmarkNode(c))
      bookmarks.emplace_back(c);
  }
  SortByTitle(folders);
  SortByTitle(bookmarks);
  const std::size_t offset = topLevel ? kListItemsOffset : kFirstItemOffset;
  TFloatMenu menu;
  // The top level starts with the list items, which is why its breaks count from kListItemsOffset.
  if (topLevel) menu = ListItems();
  menu.reserve(menu.size() + folders.size() + bookmarks.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    TFloatMenuItem item;
    item.kind = TFloatMenuItem::Kind::Folder;
    item.caption = CompactCaption(folders[i].Title());
    item.element = folders[i];
    item.columnBreak = StartsColumn(i, offset, n);
    menu.push_back(std::move(item));
  }
  // The bookmarks go on counting after the folders, so that no column holds
  // more rows than the screen.
  for (std::size_t i = 0; i < bookmarks.size(); ++i) {
    TFloatMenuItem item = BookmarkItem(bookmarks[i], bookmarks[i].Title());
    item.columnBreak = StartsColumn(i + folders.size(), offset, n);
    menu.push_back(std::move(item));
  }
  return menu;
}

TFloatMenu PlanTags(std::span<TBmkRec* const> records, int n) {
  TTagExList tags;
  TXbelBuilder::TagCounts(records, tags);
  TFloatMenu menu = ListItems();
  menu.reserve(menu.size() + tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    TFloatMenuItem item;
    item.kind = TFloatMenuItem::Kind::Tag;
    item.caption = CompactCaption(tags[i].Tag);
    item.tag = tags[i].Tag;
    item.columnBreak = StartsColumn(i, kListItemsOffset, n);
    menu.push_back(std::move(item));
  }
  return menu;
}

// The records carrying the tag are sorted by title before planning; PlanRecords itself does not
// sort.
TFloatMenu PlanTag(std::span<TBmkRec* const> records, std::string_view tag, int n) {
  TBmkRecRefs carrying;
  TXbelBuilder::RecordsWithTag(records, tag, carrying);
  std::vector<TRecordTitle> sorted;
  sorted.reserve(carrying.size());
  for (TBmkRec* r : carrying) sorted.push_back({r});
  SortByTitle(sorted);
  std::vector<TBmkRec*> ordered;
  ordered.reserve(sorted.size());
  for (const TRecordTitle& r : sorted) ordered.push_back(r.record);
  return PlanRecords(ordered, n);
}

namespace {

TFloatMenu HotMenu(const TBookmarkSession& session, int n) {
  TBmkRecRefs hot;
  TXbelBuilder::HotRecords(session.Records(), hot);
  return PlanRecords(hot, n);
}

TFloatMenu RecentMenu(const TBookmarkSession& session, int recentCount, int n) {
  TBmkRecRefs recent;
  // The record list keeps document order; the newest-first sort works on a copy.
  std::vector<TBmkRec*> order(session.Records().begin(), session.Records().end());
  TXbelBuilder::RecentRecords(order, recent, recentCount);
  return PlanRecords(recent, n);
}

std::span<TBmkRec* const> AllRecords(const TBookmarkSession& session) { return session.Records(); }

}  // namespace

TFloatMenu PlanBookmarkMenu(const TBookmarkSession& session, TFloatView view, int recentCount, int n,
                            std::size_t limit) {
  TFloatMenu menu;
  switch (view) {
    case TFloatView::RecentList: menu = RecentMenu(session, recentCount, n); break;
    case TFloatView::HotList: menu = HotMenu(session, n); break;
    case TFloatView::Tags: menu = PlanTags(AllRecords(session), n); break;
    // Without a root, the default view shows only the list items.
    case TFloatView::Default: menu = session.Root() ? PlanFolder(session.Root(), true, n) : ListItems(); break;
  }
  return LimitMenuRows(std::move(menu), limit, n);
}

TFloatMenu PlanSubmenu(const TBookmarkSession& session, const TFloatMenuItem& item, int recentCount, int n,
                       std::size_t limit) {
  TFloatMenu menu;
  switch (item.kind) {
    case TFloatMenuItem::Kind::Folder: menu = PlanFolder(item.element, false, n); break;
    case TFloatMenuItem::Kind::Tag: menu = PlanTag(AllRecords(session), item.tag, n); break;
    case TFloatMenuItem::Kind::HotList: menu = HotMenu(session, n); break;
    case TFloatMenuItem::Kind::Recent: menu = RecentMenu(session, recentCount, n); break;
    // It returns early, so LimitMenuRows is not applied to the run a second time; a null range
    // yields an empty menu.
    case TFloatMenuItem::Kind::Range:
      // Already cut to size; only the breaks count from its own first row.
      if (item.range) menu = *item.range;
      for (std::size_t i = 0; i < menu.size(); ++i) menu[i].columnBreak = StartsColumn(i, kFirstItemOffset, n);
      return menu;
    // A bookmark or a separator opens nothing, so the empty menu passes through LimitMenuRows
    // unchanged.
    case TFloatMenuItem::Kind::Bookmark:
    case TFloatMenuItem::Kind::Separator: break;
  }
  return LimitMenuRows(std::move(menu), limit, n);
}

}  // namespace tessellink
