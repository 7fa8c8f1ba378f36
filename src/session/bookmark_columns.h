#pragma once
// The columns of the bookmark list: what each cell shows and how rows sort.
// No widget toolkit here, so the rules are the same in every front end and
// testable on their own.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/bookmark_record.h"

namespace tessellink {

// The ten columns the list knows; a column with any other caption is None
// (empty cells, no order).
enum class TBmkColumn : int8_t {
  Hot,
  Title,
  Link,
  Visited,
  Created,
  LastAccess,
  Modified,
  Tags,
  Desc,
  Share,
  None,
};

inline constexpr int kBmkColumnCount = 10;
inline constexpr std::array<std::string_view, kBmkColumnCount> kBmkColumnCaptions = {
    "Hot", "Title", "Link", "Visited", "Created", "Last access", "Modified", "Tags", "Desc", "Share"};

// Exact caption match (letter case counts, as the layout file writes them).
TBmkColumn ColumnByCaption(std::string_view caption);
std::string_view ColumnCaption(TBmkColumn column);  // empty for None

enum class TBmkCellImage : uint8_t { None, Hot, Public, Private };

struct TDayDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  friend bool operator==(const TDayDate&, const TDayDate&) = default;
};
// The "yyyy-MM-dd" start of a date text; nothing when the text does not begin
// with one (or the month or day is out of range).
std::optional<TDayDate> DayOfDateText(std::string_view text);

// Shows a day in the user's date form; the default writes "yyyy-MM-dd".
using TDayFormatter = std::function<std::string(const TDayDate&)>;
std::string IsoDay(const TDayDate& day);

// The text of a cell. Date columns show the day of the stored text through
// `day`; a text that does not begin with a day is shown as it is, an empty one
// as an empty cell. "Hot", "Share" and "Desc" cells are empty.
std::string ColumnText(const TBmkRec& record, TBmkColumn column, const TDayFormatter& day = IsoDay);
TBmkCellImage ColumnImage(const TBmkRec& record, TBmkColumn column);

// Whether the record is listed as hot and drawn with the hot image: the tag
// text holds "[hot]" in any letter case.
bool RecordLooksHot(const TBmkRec& record);

enum class TSortDirection : uint8_t { Ascending = 0, Descending = 1 };

// A strict weak ordering that gives the column's order: ascending, `a` before
// `b`. Rows the column cannot tell apart are equivalent (false both ways);
// None orders nothing.
//   Hot: rows whose tag text holds "[Hot]" as written come after the others.
//   Title, Share: character codes, letter case counting.
//   Visited: visit count, then the added text by character codes.
//   Link, Created, Last access, Modified, Tags, Desc: letter case ignored.
bool RowLess(const TBmkRec& a, const TBmkRec& b, TBmkColumn column);

// Sorts rows by the column, stable (equivalent rows keep their order), with
// every row's key read once. None leaves the rows as they are.
void SortRows(std::vector<TBmkRec*>& rows, TBmkColumn column, TSortDirection direction);

// Where `record` goes into rows already sorted by the column: after every row
// that is not after it (so a new row ends its group of equivalent rows).
std::size_t SortedPosition(const std::vector<TBmkRec*>& rows, const TBmkRec& record, TBmkColumn column,
                           TSortDirection direction);

}  // namespace tessellink
