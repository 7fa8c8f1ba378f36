#pragma once
// TDuplicateScan: the bookmarks of a document that share their link exactly
// (letter case counting), grouped by link, with a tick per bookmark that says
// which copies the user wants gone. The desktop dialog and the command line
// work on the same groups; removing the ticked bookmarks from the document is
// the caller's (it goes through the session), after which DropTicked keeps the
// groups in step.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "store/bookmark_record.h"
#include "store/xbel_elements.h"

namespace tessellink {

inline constexpr const char* kNoDuplicatesMessage = "There are no duplicate bookmarks.";
inline constexpr const char* kDeleteDuplicatesQuestion = "Delete all selected bookmarks?";

struct TDuplicateRow {
  TXMLBookmarkType bookmark;
  std::string title;  // blanks trimmed
  std::string path;   // the folder path of the bookmark
  std::string link;
  bool ticked = false;
};

struct TDuplicateGroup {
  std::string firstTitle;  // of the group's first bookmark at the scan, trimmed
  std::vector<TDuplicateRow> rows;
  // The first title and the count of rows left, as "Title (3)".
  std::string HeaderText() const;
};

class TDuplicateScan {
 public:
  // Groups the records by exact link; groups of two or more are kept, in the
  // order of their links compared ignoring letter case (exact order breaks
  // ties), each group's bookmarks in record-list order. Every tick is cleared.
  void Scan(std::span<TBmkRec* const> records);

  const std::vector<TDuplicateGroup>& Groups() const { return groups_; }
  bool Empty() const { return groups_.empty(); }
  std::size_t BookmarkCount() const;  // bookmark rows of all groups

  void SetTicked(std::size_t group, std::size_t row, bool ticked);
  // "Select all duplicates": every bookmark row ticked or unticked.
  void SelectAll(bool ticked);
  // "Auto Select": every row of each group but its last ticked, the last
  // unticked, so that one bookmark of each group survives.
  void AutoSelect();
  std::size_t TickedCount() const;
  // The ticked bookmarks in list order.
  std::vector<TXMLBookmarkType> TickedBookmarks() const;
  // After the ticked bookmarks left the document: their rows go; the groups
  // (and their headers) stay, even when they lost rows. Returns how many went.
  std::size_t DropTicked();

 private:
  std::vector<TDuplicateGroup> groups_;
};

}  // namespace tessellink
