/*
 * Finds the records that share a link exactly and builds the tickable duplicate groups from them.
 * Scan sorts (link, index) pairs and cuts them into runs of equal links. It orders the runs
 * case-blind and copies each run's rows out of the records. The tick operations and DropTicked
 * then work only on those copied rows, so the records need to live only while Scan runs.
 */
#include "store/duplicate_scan.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/text.h"
#include "store/xbel_builder.h"

namespace tessellink {

std::string TDuplicateGroup::HeaderText() const {
  // Counts the rows left now, so the number falls after DropTicked.
  return firstTitle + " (" + std::to_string(rows.size()) + ")";
}

void TDuplicateScan::Scan(std::span<TBmkRec* const> records) {
  groups_.clear();
  // Index pairs sorted by link, then by index: equal links stand together in
  // record-list order.
  std::vector<std::pair<std::string_view, std::size_t>> byLink;
  byLink.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) byLink.emplace_back(records[i]->Link(), i);
  // Pairs compare by link first and index second, so equal links end up next to each other in
  // ascending index order.
  std::sort(byLink.begin(), byLink.end());

  struct Run {
    std::size_t first, end;  // in byLink
    std::string key;         // the link in upper case, made once per run
  };
  std::vector<Run> runs;
  for (std::size_t first = 0; first < byLink.size();) {
    std::size_t end = first + 1;
    while (end < byLink.size() && byLink[end].first == byLink[first].first) ++end;
    // A link held by one record makes no group. The upper-case key is made once per run rather
    // than once per comparison.
    if (end - first >= 2) runs.push_back({first, end, UpperCase(byLink[first].first)});
    first = end;
  }
  // The exact order is already there; a stable sort by the case-blind order
  // keeps it among links that differ in letter case only.
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.key < b.key; });

  groups_.reserve(runs.size());
  for (const Run& run : runs) {
    TDuplicateGroup& group = groups_.emplace_back();
    group.rows.reserve(run.end - run.first);
    for (std::size_t k = run.first; k < run.end; ++k) {
      const TBmkRec& r = *records[byLink[k].second];
      TDuplicateRow& row = group.rows.emplace_back();
      row.bookmark = r.Bookmark;
      row.title = std::string(Trim(r.Title()));
      row.path = TXbelBuilder::FolderPathOf(r.Bookmark);
      row.link = std::string(r.Link());
    }
    // Every run has at least two rows, so front() always exists.
    group.firstTitle = group.rows.front().title;
  }
}

std::size_t TDuplicateScan::BookmarkCount() const {
  std::size_t n = 0;
  for (const TDuplicateGroup& g : groups_) n += g.rows.size();
  return n;
}

void TDuplicateScan::SetTicked(std::size_t group, std::size_t row, bool ticked) {
  // at() throws std::out_of_range for a group or row that does not exist.
  groups_.at(group).rows.at(row).ticked = ticked;
}

void TDuplicateScan::SelectAll(bool ticked) {
  for (TDuplicateGroup& g : groups_)
    for (TDuplicateRow& r : g.rows) r.ticked = ticked;
}

void TDuplicateScan::AutoSelect() {
  for (TDuplicateGroup& g : groups_)
    for (std::size_t i = 0; i < g.rows.size(); ++i) g.rows[i].ticked = i + 1 < g.rows.size();
}

std::size_t TDuplicateScan::TickedCount() const {
  std::size_t n = 0;
  for (const TDuplicateGroup& g : groups_)
    for (const TDuplicateRow& r : g.rows) n += r.ticked ? 1 : 0;
  return n;
}

std::vector<TXMLBookmarkType> TDuplicateScan::TickedBookmarks() const {
  std::vector<TXMLBookmarkType> out;
  for (const TDuplicateGroup& g : groups_)
    for (const TDuplicateRow& r : g.rows)
      if (r.ticked) out.push_back(r.bookmark);
  return out;
}

std::size_t TDuplicateScan::DropTicked() {
  std::size_t dropped = 0;
  for (TDuplicateGroup& g : groups_)
    dropped += std::erase_if(g.rows, [](const TDuplicateRow& r) { return r.ticked; });
  return dropped;
}

}  // namespace tessellink
