/*
 * Presents a TDeadLinkScan's rows as a four-column Qt table, reading each cell from the scan and
 * turning the scan's callbacks into view signals. OnVerdict notes the row a verdict touched, and
 * the next OnChanged consumes it in Changed. Dirty widens one pending row range, and Flush emits a
 * single dataChanged for it, either at once or from a 100 ms timer while a scan runs. HeaderClick
 * and DeleteTicked wrap sorting and deletion in layout or reset signals, with quiet_ keeping
 * Changed silent meanwhile.
 */
#include "ui/models/dead_link_list_model.h"

#include <algorithm>

namespace tessellink {

namespace {

constexpr int kRepaintMs = 100;

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TDeadLinkListModel::TDeadLinkListModel(TDeadLinkScan& scan, QObject* parent)
    : QAbstractTableModel(parent), scan_(scan) {
  scan_.OnChanged = [this] { Changed(); };
  scan_.OnVerdict = [this](const TScanRow& row) { verdict_ = &row; };
  // The timer is single shot and only started when inactive, so a batch repaints 100 ms after its
  // first dirty row and later verdicts do not push it back.
  flush_.setSingleShot(true);
  flush_.setInterval(kRepaintMs);
  connect(&flush_, &QTimer::timeout, this, &TDeadLinkListModel::Flush);
}

void TDeadLinkListModel::Dirty(int first, int last) {
  // A first of -1 means nothing is pending; later calls widen the range, e.g. 7..7 then 3..3 gives
  // 3..7.
  dirtyFirst_ = dirtyFirst_ < 0 ? first : std::min(dirtyFirst_, first);
  dirtyLast_ = std::max(dirtyLast_, last);
}

void TDeadLinkListModel::Flush() {
  flush_.stop();
  // The range is clamped to the current rows: pending 5..12 with 10 rows emits 5..9, and pending
  // 12..12 emits nothing.
  const int last = static_cast<int>(scan_.RowCount()) - 1;
  const int first = dirtyFirst_;
  const int upTo = std::min(dirtyLast_, last);
  dirtyFirst_ = dirtyLast_ = -1;
  if (first < 0 || first > upTo) return;
  emit dataChanged(index(first, 0), index(upTo, 3));
}

int TDeadLinkListModel::IndexOf(const TScanRow* row) {
  // The map is rebuilt only when its size differs from the row count; HeaderClick and DeleteTicked
  // clear it so that reorders rebuild it too.
  if (at_.size() != scan_.RowCount()) {
    at_.clear();
    for (std::size_t i = 0; i < scan_.RowCount(); ++i) at_.emplace(&scan_.Row(i), static_cast<int>(i));
  }
  const auto it = at_.find(row);
  return it == at_.end() ? -1 : it->second;
}

int TDeadLinkListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(scan_.RowCount());
}

int TDeadLinkListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TDeadLinkListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= scan_.RowCount()) return {};
  const TScanRow& row = scan_.Row(static_cast<std::size_t>(index.row()));
  const auto column = static_cast<TScanColumn>(index.column());
  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case TScanColumn::Title: return Text(row.record.Title());
        case TScanColumn::Status: return Text(row.StatusText());
        case TScanColumn::Path: return Text(row.path);
        default: return {};
      }
    case Qt::CheckStateRole:
      if (column == TScanColumn::Check) return row.ticked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::AccessibleTextRole:
      if (column == TScanColumn::Check) return row.ticked ? QStringLiteral("Ticked") : QStringLiteral("Not ticked");
      return {};
    case Qt::ToolTipRole:
    case HrefRole:
      return Text(row.Hint());
    default:
      return {};
  }
}

bool TDeadLinkListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != static_cast<int>(TScanColumn::Check))
    return false;
  // Any value but Qt::Checked unticks the row.
  scan_.SetTicked(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
  return true;
}

QVariant TDeadLinkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  static const char* const kHeaders[] = {"", "Tite", "Status", "Path"};
  if (section < 0 || section > 3) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kHeaders[section]);
  // The check column has no caption; a screen reader still names it.
  if (role == Qt::AccessibleTextRole) return section == 0 ? QStringLiteral("Selected") : QString(kHeaders[section]);
  return {};
}

Qt::ItemFlags TDeadLinkListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == static_cast<int>(TScanColumn::Check)) f |= Qt::ItemIsUserCheckable;
  return f;
}

void TDeadLinkListModel::Changed() {
  // The verdict is taken and cleared first, so it applies to this change only, even when quiet_ or
  // an empty scan returns early.
  const TScanRow* verdict = verdict_;
  verdict_ = nullptr;
  if (quiet_ || scan_.RowCount() == 0) return;
  const int last = static_cast<int>(scan_.RowCount()) - 1;
  // A verdict row that IndexOf cannot find is treated as no verdict and repaints every row.
  const int row = verdict ? IndexOf(verdict) : -1;
  if (row < 0) {
    // Start, Stop, Auto Select, a tick: any row may have changed, and the
    // user waits for it.
    Dirty(0, last);
    Flush();
    return;
  }
  Dirty(row, row);
  // The row the scan moved on to is repainted too, when it lies inside the table.
  const int started = scan_.RowCursor();
  if (started >= 0 && started <= last) Dirty(started, started);
  if (!scan_.Scanning())
    Flush();  // the last verdict: the window shows the end at once
  else if (!flush_.isActive())
    flush_.start();
}

bool TDeadLinkListModel::HeaderClick(int column) {
  if (!scan_.Idle()) return false;
  // Pending ranges use the old row numbers, so they are sent before the order changes.
  Flush();
  emit layoutAboutToBeChanged();
  // quiet_ keeps the scan's callbacks from emitting dataChanged between the layout signals.
  quiet_ = true;
  // The persistent indexes follow their rows through the new order.
  std::vector<const TScanRow*> before;
  const QModelIndexList persistent = persistentIndexList();
  before.reserve(static_cast<std::size_t>(persistent.size()));
  // Rows are remembered by address; at.at below throws unless each row keeps its address through
  // the sort.
  for (const QModelIndex& i : persistent) before.push_back(&scan_.Row(static_cast<std::size_t>(i.row())));
  const bool sorted = scan_.HeaderClick(column);
  at_.clear();
  quiet_ = false;
  if (sorted && !persistent.isEmpty()) {
    std::unordered_map<const TScanRow*, int> at;
    for (std::size_t i = 0; i < scan_.RowCount(); ++i) at.emplace(&scan_.Row(i), static_cast<int>(i));
    QModelIndexList after;
    after.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i)
      after.push_back(index(at.at(before[static_cast<std::size_t>(i)]), persistent[i].column()));
    changePersistentIndexList(persistent, after);
  }
  emit layoutChanged();
  return sorted;
}

std::size_t TDeadLinkListModel::DeleteTicked() {
  // The reset repaints everything, so a pending range is dropped rather than flushed.
  flush_.stop();
  dirtyFirst_ = dirtyLast_ = -1;
  beginResetModel();
  quiet_ = true;
  std::size_t removed = 0;
  at_.clear();
  try {
    removed = scan_.Delete();
    at_.clear();
  } catch (...) {
    at_.clear();
    quiet_ = false;
    endResetModel();
    throw;
  }
  quiet_ = false;
  endResetModel();
  return removed;
}

}  // namespace tessellink
