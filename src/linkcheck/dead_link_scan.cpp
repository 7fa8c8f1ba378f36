/*
 * Runs the dead-link check over copies of the owner's bookmark records, one shared TScanRow per
 * bookmark. Start launches up to ParallelChecks TDetectThread checks. Each finished check reaches
 * OnCheckDone through the dispatcher, records its verdict and starts the next row. So rowCursor_
 * walks the rows in order while progressPosition_ counts finished checks. run_ and the
 * running_/stopping_ lists tell current results from late ones of a stopped run. Delete removes
 * ticked rows through remove_ and corrects the cursor and progress so that a running scan can go
 * on.
 */
#include "linkcheck/dead_link_scan.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace tessellink {

// The folder path is taken now, while every listed bookmark is still in the document.
TDeadLinkScan::TDeadLinkScan(std::span<TBmkRec* const> records, TRemoveBookmarks remove,
                             IWorkerDispatcher& dispatcher)
    : remove_(std::move(remove)), dispatcher_(dispatcher) {
  rows_.reserve(records.size());
  for (const TBmkRec* rec : records) {
    auto row = std::make_shared<TScanRow>();
    row->record = *rec;
    row->path = TXbelBuilder::FolderPathOf(rec->Bookmark);
    rows_.push_back(std::move(row));
  }
}

TDeadLinkScan::TDeadLinkScan(TBmkRecList& records, IWorkerDispatcher& dispatcher)
    : TDeadLinkScan(
          records.Items(),
          [&records](const std::vector<TXMLBookmarkType>& bookmarks) {
            // Elements are matched by their pugixml node pointer. Records go first and the nodes
            // after, so no record is left pointing at a removed element.
            std::unordered_set<pugi::xml_node_struct*> removed;
            for (TXMLBookmarkType b : bookmarks) removed.insert(b.Node().internal_object());
            records.RemoveIf([&](const TBmkRec& rec) { return removed.count(rec.Bookmark.Node().internal_object()); });
            for (TXMLBookmarkType b : bookmarks) TXbelBuilder::RemoveNode(b);
          },
          dispatcher) {}

// The threads post to the dispatcher as their last act: none may still be at
// it when the scan goes, so they are aborted and joined.
TDeadLinkScan::~TDeadLinkScan() = default;

void TDeadLinkScan::Changed() const {
  if (OnChanged) OnChanged();
}

void TDeadLinkScan::ScanClick() {
  if (scanning_)
    Stop();
  else
    Start();
}

void TDeadLinkScan::Start() {
  if (scanning_) return;
  // A new run number lets OnCheckDone recognise results still on their way from an earlier run.
  ++run_;
  stopped_ = false;
  rowCursor_ = -1;
  progressPosition_ = 0;
  progressMaximum_ = static_cast<int>(rows_.size());
  // With no rows, scanning_ never becomes true, so the caption stays "Start Scan".
  if (rows_.empty()) {
    // Nothing to wait for: the scan is finished as soon as it starts.
    stopped_ = true;
    Changed();
    return;
  }
  idle_ = false;
  scanning_ = true;
  progressVisible_ = true;
  // With 12 rows, rows 0 to 4 start here and rowCursor_ ends at 4; each completion then starts one
  // more.
  const std::size_t first = std::min<std::size_t>(ParallelChecks, rows_.size());
  for (std::size_t i = 0; i < first; ++i) {
    rowCursor_ = static_cast<int>(i);
    StartCheck(i);
  }
  Changed();
}

void TDeadLinkScan::StartCheck(std::size_t index) {
  const std::shared_ptr<TScanRow>& row = rows_[index];
  // Status and code are reset so that a rescan shows the row as waiting.
  row->status = LinkStatus::Waiting;
  row->code = 0;
  auto thread = TDetectThread::Create(std::string(row->record.Link()), Options, dispatcher_);
  // Guard wraps the handler through checks_, the TWorkerOwner whose queued tasks find the scan
  // closed once it is gone.
  thread->OnTerminate = checks_.Guard([this](TDetectThread& done) { OnCheckDone(done); });
  checks_.Track(thread);
  // Registered before the thread starts, so even an immediate completion finds its entry.
  running_.push_back({thread, row, run_});
  try {
    thread->Start();
  } catch (...) {
    // No thread to run it: the check ends at once without an answer (code 0).
    dispatcher_.Post([thread] {
      if (thread->OnTerminate) thread->OnTerminate(*thread);
    });
  }
}

void TDeadLinkScan::OnCheckDone(TDetectThread& thread) {
  // The worker posted this as its last act and is leaving; once joined, no
  // thread of this scan is still inside the dispatcher when the scan goes.
  checks_.Join(&thread);
  const auto of = [&](const Check& c) { return c.thread.get() == &thread; };
  auto it = std::find_if(running_.begin(), running_.end(), of);
  // A result is stale when its check was moved to stopping_, when the scan is stopped, or when the
  // entry belongs to an older run.
  if (it == running_.end() || stopped_ || it->run != run_) {
    // A late result of a stopped run: only its bookkeeping goes.
    std::erase_if(stopping_, of);
    return;
  }
  const std::shared_ptr<TScanRow> row = it->row;
  running_.erase(it);
  // A null row was deleted while its check ran: the check still counts for progress, but its
  // verdict goes nowhere.
  if (row) {
    const int code = thread.Code();
    row->status = VerdictOf(code);
    row->code = code;
    // Codes 400 to 417 tick the row; any other code leaves an earlier tick as it is.
    if (TicksOnArrival(code)) row->ticked = true;
    row->detail = DetailOf(code, thread.Reason());
    if (OnVerdict) OnVerdict(*row);
  }
  // Continuing with 12 rows: the first seven completions bring the cursor from 4 to 11 and start
  // the rest, and the last five completions start nothing.
  if (rowCursor_ + 1 < static_cast<int>(rows_.size())) {
    ++rowCursor_;
    StartCheck(static_cast<std::size_t>(rowCursor_));
  }
  ++progressPosition_;
  // After the 12th finished check, progressPosition_ reaches 12 and the scan finishes on its own.
  if (progressPosition_ >= progressMaximum_) Finish();
  Changed();
}

void TDeadLinkScan::Finish() {
  progressVisible_ = false;
  StopScan();
}

void TDeadLinkScan::AbortAll() {
  // Aborted checks move to stopping_ so that their late completions can be matched and dropped.
  // Abort only sets a flag and returns.
  for (Check& c : running_) {
    c.thread->Abort();
    stopping_.push_back(std::move(c));
  }
  running_.clear();
}

void TDeadLinkScan::StopScan() {
  stopped_ = true;
  idle_ = true;
  progressVisible_ = false;
  AbortAll();
  scanning_ = false;
}

void TDeadLinkScan::Stop() {
  if (!scanning_) return;
  StopScan();
  Changed();
}

void TDeadLinkScan::Cancel() {
  // Unlike Stop, this runs even when no scan is going, so it always ends in the stopped, idle
  // state.
  StopScan();
  Changed();
}

void TDeadLinkScan::Ok() {
  if (OnModified) OnModified();
}

void TDeadLinkScan::AutoSelect() {
  // Every tick is overwritten, including ticks set by hand.
  for (auto& row : rows_) row->ticked = IsBadLink(row->status);
  Changed();
}

void TDeadLinkScan::SelectDead() {
  // Hand-set ticks on other rows are cleared as well.
  for (auto& row : rows_) row->ticked = IsDeadForSure(row->code);
  Changed();
}

void TDeadLinkScan::SetTicked(std::size_t row, bool ticked) {
  // An index past the end is ignored without notice.
  if (row >= rows_.size()) return;
  rows_[row]->ticked = ticked;
  Changed();
}

std::size_t TDeadLinkScan::Delete() {
  std::unordered_set<pugi::xml_node_struct*> removed;
  std::vector<TXMLBookmarkType> doomed;
  std::vector<std::shared_ptr<TScanRow>> kept;
  kept.reserve(rows_.size());
  int startedGone = 0, unstartedGone = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::shared_ptr<TScanRow>& row = rows_[i];
    if (!row->ticked) {
      kept.push_back(row);
      continue;
    }
    // Rows up to rowCursor_ have had a check started. This split decides how the cursor and the
    // progress maximum move below.
    if (static_cast<int>(i) <= rowCursor_)
      ++startedGone;
    else
      ++unstartedGone;
    // Detaching the row lets the running check finish and count without writing into a removed
    // row.
    for (Check& c : running_)
      if (c.row == row) c.row = nullptr;
    const pugi::xml_node node = row->record.Bookmark.Node();
    // Each element is handed over once, even if two rows share it; a row without a node only loses
    // its row.
    if (node && removed.insert(node.internal_object()).second) doomed.push_back(row->record.Bookmark);
  }
  const std::size_t count = rows_.size() - kept.size();
  rows_ = std::move(kept);
  if (!doomed.empty()) remove_(doomed);

  if (scanning_) {
    // The rows still to come moved up; rows that will never be started no longer count.
    rowCursor_ -= startedGone;
    progressMaximum_ -= unstartedGone;
    // Deleting every unstarted row can leave nothing more to wait for.
    if (progressPosition_ >= progressMaximum_) Finish();
  }
  if (OnModified) OnModified();
  Changed();
  return count;
}

bool TDeadLinkScan::HeaderClick(int column, bool leftButton) {
  // Sorting is refused while checks may run, since rowCursor_ and Delete's started/unstarted split
  // depend on row positions. Column 0, the tick box, never sorts.
  if (!idle_ || !leftButton) return false;
  if (column < static_cast<int>(TScanColumn::Title) || column > static_cast<int>(TScanColumn::Path)) return false;
  if (column == sortColumn_) {
    sortAscending_ = !sortAscending_;
  } else {
    sortColumn_ = column;
    sortAscending_ = true;
  }
  const auto key = [column](const TScanRow& row) -> std::string_view {
    switch (static_cast<TScanColumn>(column)) {
      case TScanColumn::Title: return row.record.Title();
      case TScanColumn::Status: return row.detail;
      default: return row.path;
    }
  };
  // Byte order, letter case counting; equal keys keep their order.
  const bool ascending = sortAscending_;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) {
    return ascending ? key(*a) < key(*b) : key(*b) < key(*a);
  });
  Changed();
  return true;
}

}  // namespace tessellink
