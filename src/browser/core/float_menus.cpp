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
  for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(UpperCase(items[i].Title()), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const auto& k : keys) sorted.push_back(items[k.second]);
  items = std::move(sorted);
}

struct TRecordTitle {
  TBmkRec* record;
  std::string_view Title() const { return record->Title(); }
};

}  // namespace

std::string CompactCaption(std::string_view title, std::size_t limit) {
  const std::size_t length = CharacterCount(title);
  if (length <= limit) return std::string(title);
  if (limit <= kEllipsis.size()) return std::string(kEllipsis.substr(0, limit));
  // Keep the last piece of a path after the ellipsis when the front can keep something too.
  const std::size_t slash = title.find_last_of("\\/");
  if (slash != std::string_view::npos && slash > 0) {
    const std::string_view last = title.substr(slash);  // with its separator
    const std::size_t lastLength = CharacterCount(last);
    if (lastLength + kEllipsis.size() < limit) {
      const std::size_t front = limit - kEllipsis.size() - lastLength;
      return std::string(title.substr(0, ByteOfCharacter(title, front))) + std::string(kEllipsis) + std::string(last);
    }
  }
  return std::string(title.substr(0, ByteOfCharacter(title, limit - kEllipsis.size()))) + std::string(kEllipsis);
}

int ItemsPerColumn(int screenHeight, int rowHeight) {
  if (rowHeight <= 0) return 1;
  return std::max(1, screenHeight / rowHeight);
}

bool StartsColumn(std::size_t position, std::size_t offset, int n) {
  if (n <= 0) return false;
  return (position + offset) % static_cast<std::size_t>(n) == 0;
}

TFloatMenu ListItems() {
  TFloatMenu items(3);
  items[0].kind = TFloatMenuItem::Kind::HotList;
  items[0].caption = "Hot List";
  items[1].kind = TFloatMenuItem::Kind::Recent;
  items[1].caption = "Recent";
  items[2].kind = TFloatMenuItem::Kind::Separator;
  return items;
}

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

TFloatMenu PlanBookmarkMenu(const TBookmarkSession& session, TFloatView view, int recentCount, int n) {
  switch (view) {
    case TFloatView::RecentList: return RecentMenu(session, recentCount, n);
    case TFloatView::HotList: return HotMenu(session, n);
    case TFloatView::Tags: return PlanTags(AllRecords(session), n);
    case TFloatView::Default:
      if (!session.Root()) return ListItems();
      return PlanFolder(session.Root(), true, n);
  }
  return {};
}

TFloatMenu PlanSubmenu(const TBookmarkSession& session, const TFloatMenuItem& item, int recentCount, int n) {
  switch (item.kind) {
    case TFloatMenuItem::Kind::Folder: return PlanFolder(item.element, false, n);
    case TFloatMenuItem::Kind::Tag: return PlanTag(AllRecords(session), item.tag, n);
    case TFloatMenuItem::Kind::HotList: return HotMenu(session, n);
    case TFloatMenuItem::Kind::Recent: return RecentMenu(session, recentCount, n);
    case TFloatMenuItem::Kind::Bookmark:
    case TFloatMenuItem::Kind::Separator: break;
  }
  return {};
}

}  // namespace tessellink
