#include "ui/models/dead_link_list_model.h"

namespace tessellink {

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TDeadLinkListModel::TDeadLinkListModel(TDeadLinkScan& scan, QObject* parent)
    : QAbstractTableModel(parent), scan_(scan) {
  scan_.OnChanged = [this] { Changed(); };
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
  if (quiet_ || scan_.RowCount() == 0) return;
  // A verdict, a started check or a tick: the view repaints what it shows.
  emit dataChanged(index(0, 0), index(static_cast<int>(scan_.RowCount()) - 1, 3));
}

bool TDeadLinkListModel::HeaderClick(int column) {
  if (!scan_.Idle()) return false;
  emit layoutAboutToBeChanged();
  quiet_ = true;
  // The persistent indexes follow their rows through the new order.
  std::vector<const TScanRow*> before;
  const QModelIndexList persistent = persistentIndexList();
  before.reserve(static_cast<std::size_t>(persistent.size()));
  for (const QModelIndex& i : persistent) before.push_back(&scan_.Row(static_cast<std::size_t>(i.row())));
  const bool sorted = scan_.HeaderClick(column);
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
  beginResetModel();
  quiet_ = true;
  std::size_t removed = 0;
  try {
    removed = scan_.Delete();
  } catch (...) {
    quiet_ = false;
    endResetModel();
    throw;
  }
  quiet_ = false;
  endResetModel();
  return removed;
}

}  // namespace tessellink
