#include "session/bookmark_columns.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/comma_text.h"
#include "common/text.h"
#include "store/tag_types.h"
#include "store/xbel_builder.h"

namespace tessellink {

TBmkColumn ColumnByCaption(std::string_view caption) {
  for (int i = 0; i < kBmkColumnCount; ++i)
    if (kBmkColumnCaptions[static_cast<std::size_t>(i)] == caption) return static_cast<TBmkColumn>(i);
  return TBmkColumn::None;
}

std::string_view ColumnCaption(TBmkColumn column) {
  const int i = static_cast<int>(column);
  return i >= 0 && i < kBmkColumnCount ? kBmkColumnCaptions[static_cast<std::size_t>(i)] : std::string_view();
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool HotAsWritten(const TBmkRec& r) { return r.Tags().find(kHotTag) != std::string_view::npos; }

std::string_view ShareOf(const TBmkRec& r) { return r.Bookmark ? TXbelBuilder::ShareMark(r.Bookmark) : ""; }

std::string_view FoldedField(const TBmkRec& r, TBmkColumn column) {
  switch (column) {
    case TBmkColumn::Link: return r.Link();
    case TBmkColumn::Created: return r.Added();
    case TBmkColumn::LastAccess: return r.LastVisit();
    case TBmkColumn::Modified: return r.Modified();
    case TBmkColumn::Tags: return r.Tags();
    case TBmkColumn::Desc: return r.Desc();
    default: return {};
  }
}

std::string DateCell(std::string_view text, const TDayFormatter& day) {
  if (text.empty()) return {};
  if (const auto d = DayOfDateText(text)) return day ? day(*d) : IsoDay(*d);
  return std::string(text);
}

}  // namespace

std::optional<TDayDate> DayOfDateText(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!IsDigit(text[i])) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  TDayDate d{Number(text.substr(0, 4)), Number(text.substr(5, 2)), Number(text.substr(8, 2))};
  if (d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > 31) return std::nullopt;
  return d;
}

std::string IsoDay(const TDayDate& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.Year, day.Month, day.Day);
  return text;
}

std::string ColumnText(const TBmkRec& r, TBmkColumn column, const TDayFormatter& day) {
  switch (column) {
    case TBmkColumn::Title: return std::string(r.Title());
    case TBmkColumn::Link: return std::string(r.Link());
    case TBmkColumn::Visited: return std::to_string(r.VisitCount);
    case TBmkColumn::Created: return DateCell(r.Added(), day);
    case TBmkColumn::LastAccess: return DateCell(r.LastVisit(), day);
    case TBmkColumn::Modified: return DateCell(r.Modified(), day);
    case TBmkColumn::Tags: return std::string(r.Tags());
    default: return {};
  }
}

bool RecordLooksHot(const TBmkRec& r) { return Contains(r.Tags(), "[hot]", true); }

TBmkCellImage ColumnImage(const TBmkRec& r, TBmkColumn column) {
  if (column == TBmkColumn::Hot) return InCommaList(kHotTag, r.Tags()) ? TBmkCellImage::Hot : TBmkCellImage::None;
  if (column == TBmkColumn::Share) {
    const std::string_view mark = ShareOf(r);
    if (mark == "public") return TBmkCellImage::Public;
    if (mark == "private") return TBmkCellImage::Private;
  }
  return TBmkCellImage::None;
}

bool RowLess(const TBmkRec& a, const TBmkRec& b, TBmkColumn column) {
  switch (column) {
    case TBmkColumn::Hot: return !HotAsWritten(a) && HotAsWritten(b);
    case TBmkColumn::Title: return a.Title() < b.Title();
    case TBmkColumn::Visited:
      if (a.VisitCount != b.VisitCount) return a.VisitCount < b.VisitCount;
      return a.Added() < b.Added();
    case TBmkColumn::Share: return ShareOf(a) < ShareOf(b);
    case TBmkColumn::None: return false;
    default: return CompareText(FoldedField(a, column), FoldedField(b, column)) < 0;
  }
}

namespace {

// Sorts (key, row) pairs by key and writes the rows back; stable.
template <typename Key, typename MakeKey>
void SortByKey(std::vector<TBmkRec*>& rows, TSortDirection direction, MakeKey make) {
  std::vector<std::pair<Key, TBmkRec*>> keyed;
  keyed.reserve(rows.size());
  for (TBmkRec* r : rows) keyed.emplace_back(make(*r), r);
  if (direction == TSortDirection::Ascending)
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  else
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return y.first < x.first; });
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

}  // namespace

void SortRows(std::vector<TBmkRec*>& rows, TBmkColumn column, TSortDirection direction) {
  switch (column) {
    case TBmkColumn::None: return;
    case TBmkColumn::Hot: return SortByKey<int>(rows, direction, [](const TBmkRec& r) { return HotAsWritten(r); });
    case TBmkColumn::Title:
      return SortByKey<std::string_view>(rows, direction, [](const TBmkRec& r) { return r.Title(); });
    case TBmkColumn::Visited:
      return SortByKey<std::pair<int64_t, std::string_view>>(
          rows, direction, [](const TBmkRec& r) { return std::make_pair(r.VisitCount, r.Added()); });
    case TBmkColumn::Share:
      return SortByKey<std::string_view>(rows, direction, [](const TBmkRec& r) { return ShareOf(r); });
    default:
      // The upper-case forms compare by code point as CompareText does; folding
      // each text once beats folding it in every comparison.
      return SortByKey<std::string>(rows, direction,
                                    [column](const TBmkRec& r) { return UpperCase(FoldedField(r, column)); });
  }
}

std::size_t SortedPosition(const std::vector<TBmkRec*>& rows, const TBmkRec& record, TBmkColumn column,
                           TSortDirection direction) {
  if (column == TBmkColumn::None) return rows.size();
  const auto it = std::upper_bound(rows.begin(), rows.end(), &record, [&](const TBmkRec* x, const TBmkRec* y) {
    return direction == TSortDirection::Ascending ? RowLess(*x, *y, column) : RowLess(*y, *x, column);
  });
  return static_cast<std::size_t>(it - rows.begin());
}

}  // namespace tessellink
