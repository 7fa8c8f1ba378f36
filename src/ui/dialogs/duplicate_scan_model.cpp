/*
 * Presents a TDuplicateScan as a two-level tree without storing any rows itself. Each call reads
 * the scan's groups directly, and an index's internal id tells which level it is on. Ticks flow
 * the other way, through setData into the scan. The form calls Reload after rows come or go, and
 * TicksChanged after ticks change in bulk.
 */
#include "ui/dialogs/duplicate_scan_model.h"

#include <QFont>

#include "store/duplicate_scan.h"

namespace tessellink {

namespace {

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TDuplicateModel::TDuplicateModel(TDuplicateScan& scan, QObject* parent) : QAbstractItemModel(parent), scan_(scan) {}

void TDuplicateModel::Reload() {
  // Nothing changes between the two calls. The rows have already changed in the scan, and the
  // reset makes the views ask for them again.
  beginResetModel();
  endResetModel();
}

void TDuplicateModel::TicksChanged() {
  const int groups = static_cast<int>(scan_.Groups().size());
  for (int g = 0; g < groups; ++g) {
    const QModelIndex header = index(g, 0);
    const int rows = rowCount(header);
    // One signal per group, covering the first column of its bookmark rows with the check-state
    // role only. Groups without rows are skipped.
    if (rows > 0) emit dataChanged(index(0, 0, header), index(rows - 1, 0, header), {Qt::CheckStateRole});
  }
}

QModelIndex TDuplicateModel::index(int row, int column, const QModelIndex& parent) const {
  // The bounds come from rowCount, so no index is made past the end of a group or of the group
  // list.
  if (row < 0 || column < 0 || column >= ColumnCount || row >= rowCount(parent)) return {};
  if (!parent.isValid()) return createIndex(row, column, quintptr{0});
  // A bookmark row takes its group's row + 1 as its id. For example, row 2 of group 3 gets id 4,
  // and parent() turns that back into header row 3.
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex TDuplicateModel::parent(const QModelIndex& child) const {
  if (!IsBookmarkRow(child)) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int TDuplicateModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(scan_.Groups().size());
  // Only the first column of a header row has children; bookmark rows have none.
  if (IsBookmarkRow(parent) || parent.column() != 0) return 0;
  return static_cast<int>(scan_.Groups()[static_cast<std::size_t>(parent.row())].rows.size());
}

int TDuplicateModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant TDuplicateModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (!IsBookmarkRow(index)) {
    const TDuplicateGroup& group = scan_.Groups()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole && index.column() == DuplicatesColumn) return Text(group.HeaderText());
    // Header rows are bold in every column but show text only in the Duplicates column.
    if (role == Qt::FontRole) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    return {};
  }
  const TDuplicateRow& row =
      scan_.Groups()[static_cast<std::size_t>(index.internalId() - 1)].rows[static_cast<std::size_t>(index.row())];
  // The tooltip repeats the cell's text.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (index.column()) {
      case DuplicatesColumn: return Text(row.title);
      case PathColumn: return Text(row.path);
      case UrlColumn: return Text(row.link);
      default: return {};
    }
  }
  if (role == Qt::CheckStateRole && index.column() == DuplicatesColumn)
    return row.ticked ? Qt::Checked : Qt::Unchecked;
  return {};
}

bool TDuplicateModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!IsBookmarkRow(index) || role != Qt::CheckStateRole || index.column() != DuplicatesColumn) return false;
  // The id minus one gives the group. The tick is stored in the scan, not in the model.
  scan_.SetTicked(index.internalId() - 1, static_cast<std::size_t>(index.row()),
                  value.value<Qt::CheckState>() == Qt::Checked);
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags TDuplicateModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (IsBookmarkRow(index) && index.column() == DuplicatesColumn) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TDuplicateModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case DuplicatesColumn: return QStringLiteral("Duplicates");
    case PathColumn: return QStringLiteral("Path");
    case UrlColumn: return QStringLiteral("Url");
    default: return {};
  }
}

}  // namespace tessellink
