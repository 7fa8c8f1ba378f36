/*
 * Builds what the bookmark views show from the open session. Each list source picks its set of
 * records, and for tags, bundles and searches it answers whether one record belongs by running the
 * same builder filter on a one-record list. Tag rows come from the builder's counts and are
 * re-sorted stably unless the alphabetical order is asked for. Folder paths are built upward from
 * a folder through its parents, and looked up downward by following the folders whose path begins
 * the wanted one. The rest turns counts, files and header clicks into texts and settings values.
 */
#include "session/view_rules.h"

#include <algorithm>

#include "common/text.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "store/xbel_builder.h"

namespace tessellink {

// Any kind without a caption, Folder among them, gets an empty view.
std::string_view FixedEntryCaption(TFolderNodeKind kind) {
  switch (kind) {
    case TFolderNodeKind::All: return "All";
    case TFolderNodeKind::Hot: return "Hot";
    case TFolderNodeKind::Recent: return "Recent";
    default: return {};
  }
}

// ---------------------------------------------------------------- sources

TListSource TListSource::Folder(TXMLContainerType container) {
  TListSource s;
  s.Kind = TListKind::Folder;
  s.Container = container;
  return s;
}

// Only Folder keeps `container`, through the early return, and only Recent keeps `recentCount`; a
// kind outside the four cases leaves Kind as None.
TListSource TListSource::OfKind(TFolderNodeKind kind, TXMLContainerType container, int recentCount) {
  TListSource s;
  switch (kind) {
    case TFolderNodeKind::Folder: return Folder(container);
    case TFolderNodeKind::Hot: s.Kind = TListKind::Hot; break;
    case TFolderNodeKind::Recent:
      s.Kind = TListKind::Recent;
      s.Count = recentCount;
      break;
    case TFolderNodeKind::All: s.Kind = TListKind::All; break;
  }
  return s;
}

TListSource TListSource::ForTag(std::string_view tag) {
  TListSource s;
  s.Kind = TListKind::Tag;
  s.Tag = tag;
  return s;
}

TListSource TListSource::ForBundle(const TBundle& bundle) {
  TListSource s;
  s.Kind = TListKind::Bundle;
  s.Condition = BundleCondition(bundle);
  return s;
}

TListSource TListSource::ForSearch(const TSearchCondition& condition) {
  TListSource s;
  s.Kind = TListKind::Search;
  s.Condition = condition;
  return s;
}

// The record is wrapped in a one-element list, so that the builder's list filters decide for it
// alone: a non-empty `out` means it passed. Recent and None fall to the default and answer false.
bool TListSource::Holds(const TBmkRec& record) const {
  TBmkRec* const one[] = {const_cast<TBmkRec*>(&record)};
  TBmkRecRefs out;
  switch (Kind) {
    // Only a direct child counts, so a bookmark in a subfolder is not held, and an empty container
    // holds nothing.
    case TListKind::Folder: return Container && record.Bookmark.Node().parent() == Container.Node();
    case TListKind::Hot: return RecordLooksHot(record);
    case TListKind::All: return true;
    case TListKind::Tag: TXbelBuilder::RecordsWithTag(one, Tag, out); return !out.empty();
    case TListKind::Bundle:
    case TListKind::Search: TXbelBuilder::SearchRecords(one, out, Condition); return !out.empty();
    default: return false;
  }
}

TBmkRecRefs BookmarkSet(const TBookmarkSession& session, const TListSource& source) {
  const TBmkRecList& records = session.Records();
  TBmkRecRefs out;
  switch (source.Kind) {
    case TListKind::Folder:
      // The folder's children in order; a record lookup each, no walk of the list.
      if (source.Container)
        for (pugi::xml_node c = source.Container.Node().first_child(); c; c = c.next_sibling())
          if (IsBookmarkNode(c))
            if (TBmkRec* r = session.FindRecord(TXMLBookmarkType(c))) out.push_back(r);
      break;
    case TListKind::Hot: TXbelBuilder::HotRecords(records, out); break;
    case TListKind::Recent: {
      // The session keeps its record list in document order (its events count
      // places in it), so the newest-first order is taken on a copy.
      std::vector<TBmkRec*> order(records.begin(), records.end());
      TXbelBuilder::RecentRecords(order, out, source.Count);
      break;
    }
    // The pointers are copied as they stand, so All comes out in record-list order.
    case TListKind::All: out.assign(records.begin(), records.end()); break;
    case TListKind::Tag: TXbelBuilder::RecordsWithTag(records, source.Tag, out); break;
    case TListKind::Bundle:
    case TListKind::Search: TXbelBuilder::SearchRecords(records, out, source.Condition); break;
    // None leaves the set empty.
    case TListKind::None: break;
  }
  return out;
}

TSearchCondition BundleCondition(const TBundle& bundle) {
  TSearchCondition c;
  c.Keywords = bundle.TagsText();
  c.Fields = sfTags;
  c.CaseSensitive = false;
  c.AllWords = false;
  return c;
}

TSearchCondition QuickSearchCondition(std::string_view text, uint8_t fields) {
  TSearchCondition c;
  c.Keywords = text;
  c.Fields = fields;
  c.CaseSensitive = false;
  c.AllWords = true;
  return c;
}

// ---------------------------------------------------------------- tag list

bool TagRowLess(const TTagEx& a, const TTagEx& b, TTagSort sort) {
  // ByCount uses `>` so larger counts sort first; with the stable sort, rows of equal count keep
  // their earlier order, e.g. counts 2, 5, 2 become 5, 2, 2 with the two 2s unswapped.
  switch (sort) {
    case TTagSort::ByCount: return a.Count > b.Count;
    case TTagSort::ByTitle: return a.Tag < b.Tag;
    case TTagSort::Alphabetical: return CompareText(a.Tag, b.Tag) < 0;
  }
  // A value outside the enum ties every pair, so the stable sort leaves the rows as they were.
  return false;
}

void SortTagRows(TTagExList& rows, TTagSort sort) {
  std::stable_sort(rows.begin(), rows.end(), [sort](const TTagEx& a, const TTagEx& b) { return TagRowLess(a, b, sort); });
}

TTagExList TagListRows(std::span<TBmkRec* const> records, TTagSort sort) {
  TTagExList rows;
  TXbelBuilder::TagCounts(records, rows);
  // Alphabetical skips the sort and keeps the order TagCounts produced.
  if (sort != TTagSort::Alphabetical) SortTagRows(rows, sort);
  return rows;
}

// ---------------------------------------------------------------- texts

std::string FolderStatusText(int count) { return std::to_string(count) + " bookmarks in folder"; }
std::string ListStatusText(int count) { return std::to_string(count) + " bookmarks showing"; }
std::string TotalStatusText(int count) { return "Total " + std::to_string(count) + " bookmarks"; }
std::string WindowTitleText(const std::filesystem::path& file) { return "Tessellink-" + file.string(); }

// Each step prepends the title and a backslash, so the names come out from the top down: for
// "News" inside "Daily", the first pass gives "News\" and the second "Daily\News\". The walk stops
// at the first node that is not a folder; a null node gives an empty path.
std::string FolderPathText(TXMLContainerType folder) {
  std::string path;
  for (pugi::xml_node n = folder.Node(); n && IsFolderNode(n); n = n.parent())
    path.insert(0, std::string(TXMLFolderType(n).Title()) + "\\");
  return path;
}

namespace {

// Depth-first in document order, each folder tested before its subfolders. `prefix` holds the path
// of the folder being tested; e.g. for "Daily\News\", "Daily\" does not match but begins the path,
// so its children are searched, where "News" makes "Daily\News\".
TXMLFolderType FindPath(pugi::xml_node container, std::string& prefix, std::string_view path) {
  for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
    if (!IsFolderNode(c)) continue;
    const std::size_t keep = prefix.size();
    prefix.append(TXMLFolderType(c).Title());
    prefix.push_back('\\');
    if (prefix == path) return TXMLFolderType(c);
    // Only a folder whose path begins the wanted one can hold it.
    if (path.substr(0, prefix.size()) == prefix)
      if (TXMLFolderType found = FindPath(c, prefix, path)) return found;
    // Restores the parent's path so the next sibling's title is appended to it rather than to this
    // folder's.
    prefix.resize(keep);
  }
  return {};
}

}  // namespace

// Every path built here ends in a backslash, so a path without a trailing one never matches.
TXMLFolderType FolderByPath(TXMLContainerType root, std::string_view path) {
  if (path.empty() || !root) return {};
  std::string prefix;
  return FindPath(root.Node(), prefix, path);
}

// The search starts at `from + 1`, clamped to 0, so -1 starts at the first entry. A non-empty
// `reachable` is indexed alongside `captions` and must be at least as long. Example: captions
// "Alpha", "beta", "Bravo", from 0, typed "b": index 1 matches; from 2 with `wrap` the first pass
// finds nothing and the second returns 1.
int TypeAheadMatch(std::span<const std::string> captions, std::span<const bool> reachable, int from,
                   std::string_view typed, bool wrap) {
  if (typed.empty()) return -1;
  const int n = static_cast<int>(captions.size());
  auto matches = [&](int i) {
    const std::string& c = captions[static_cast<std::size_t>(i)];
    return (reachable.empty() || reachable[static_cast<std::size_t>(i)]) &&
           SameText(std::string_view(c).substr(0, std::min(c.size(), typed.size())), typed);
  };
  for (int i = std::max(from + 1, 0); i < n; ++i)
    if (matches(i)) return i;
  if (wrap)
    for (int i = 0; i < n; ++i)
      if (matches(i)) return i;
  return -1;
}

// ---------------------------------------------------------------- view state

TSortState ReadSortState(const TXMLAppSettingType& settings) {
  TSortState s;
  s.Column = settings.LastSortColumn();
  // Only a stored 1 reads as descending; any other value is ascending.
  s.Direction = settings.LastSortDirection() == 1 ? TSortDirection::Descending : TSortDirection::Ascending;
  return s;
}

void WriteSortState(TXMLAppSettingType& settings, const TSortState& state) {
  settings.SetLastSortColumn(state.Column);
  // Writes 1 or 0, the values ReadSortState tells apart.
  settings.SetLastSortDirection(state.Direction == TSortDirection::Descending ? 1 : 0);
}

TSortState HeaderClicked(const TSortState& state, int column) {
  TSortState s;
  s.Column = column;
  s.Direction = state.Direction == TSortDirection::Ascending ? TSortDirection::Descending : TSortDirection::Ascending;
  return s;
}

std::string ReadLastFolderPath(const TXMLAppSettingType& settings) { return std::string(settings.LastFolderPath()); }

void WriteLastFolderPath(TXMLAppSettingType& settings, std::string_view path) { settings.SetLastFolderPath(path); }

}  // namespace tessellink
