/*
 * Lists the session's bundles in one column for Qt views and edits them. Each command changes
 * bundles_, tells the views, then saves through the session. The model reloads on a session reset,
 * and on BundlesChanged unless the change came from its own save. Drag and drop only reorders rows
 * within this same model. The mime data carries the row and the model's address.
 */
#include "ui/models/bundle_list_model.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace tessellink {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TBundleListModel::TBundleListModel(TBookmarkSession& session, QObject* parent)
    : QAbstractItemModel(parent), session_(session) {
  // Loaded before the listener is registered, so the first events find a full list.
  LoadBundles(bundles_, session_.Root().Node());
  session_.AddListener(this);
}

TBundleListModel::~TBundleListModel() { session_.RemoveListener(this); }

QModelIndex TBundleListModel::index(int row, int column, const QModelIndex& parent) const {
  // One column only: any column other than 0 gives an invalid index.
  if (parent.isValid() || column != 0 || row < 0 || row >= rowCount()) return {};
  return createIndex(row, column);
}

QModelIndex TBundleListModel::parent(const QModelIndex&) const { return {}; }

int TBundleListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(bundles_.Count());
}

int TBundleListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

const TBundle* TBundleListModel::Bundle(const QModelIndex& index) const {
  // The row is checked against the count, and indexes from other models are refused.
  return index.isValid() && index.model() == this && index.row() < rowCount()
             ? bundles_.Item(static_cast<std::size_t>(index.row()))
             : nullptr;
}

QVariant TBundleListModel::data(const QModelIndex& index, int role) const {
  const TBundle* b = Bundle(index);
  if (!b) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole: return Text(b->Title);
    case Qt::ToolTipRole:
    // The tooltip shows the tags text, the same text as TagsTextRole.
    case TagsTextRole: return Text(b->TagsText());
    default: return {};
  }
}

QVariant TBundleListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return QStringLiteral("Bundle");
  return {};
}

Qt::ItemFlags TBundleListModel::flags(const QModelIndex& index) const {
  // The empty area also accepts drops, so a drop below the last row reaches canDropMimeData.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
         Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------- loading and saving

void TBundleListModel::Load() {
  beginResetModel();
  bundles_.Clear();
  LoadBundles(bundles_, session_.Root().Node());
  endResetModel();
}

bool TBundleListModel::Save() {
  // saving_ stops BundlesChanged from reloading (and resetting the views) in reply to this model's
  // own save. The catch clears the flag before rethrowing, so a throw does not leave reloads
  // switched off.
  saving_ = true;
  bool ok = false;
  try {
    session_.SaveBundles(bundles_);
    // Success means the session's last save error is empty.
    ok = session_.LastSaveError().empty();
  } catch (...) {
    saving_ = false;
    throw;
  }
  saving_ = false;
  return ok;
}

void TBundleListModel::BeforeReset() {
  beginResetModel();
  bundles_.Clear();
}

void TBundleListModel::AfterReset() {
  LoadBundles(bundles_, session_.Root().Node());
  endResetModel();
}

void TBundleListModel::BundlesChanged() {
  if (!saving_) Load();
}

// ---------------------------------------------------------------- commands

bool TBundleListModel::AddBundle(const std::string& title, const std::string& tagsText) {
  // The new bundle goes at the end, and the insert is announced before Add changes the list.
  const int row = rowCount();
  beginInsertRows({}, row, row);
  TBundle* b = bundles_.Add(title);
  b->SetTagsFromText(tagsText);
  endInsertRows();
  // Returns the save's result. The change in memory stays even when the save fails.
  return Save();
}

bool TBundleListModel::RemoveBundle(int row) {
  if (row < 0 || row >= rowCount()) return false;
  beginRemoveRows({}, row, row);
  bundles_.Remove(static_cast<std::size_t>(row));
  endRemoveRows();
  return Save();
}

bool TBundleListModel::EditBundle(int row, const std::string& title, const std::string& tagsText) {
  if (row < 0 || row >= rowCount()) return false;
  TBundle* b = bundles_.Item(static_cast<std::size_t>(row));
  b->Title = title;
  b->SetTagsFromText(tagsText);
  emit dataChanged(index(row, 0), index(row, 0));
  return Save();
}

bool TBundleListModel::MoveBundle(int from, int before) {
  const int n = rowCount();
  // before is an insert-before row, so before == from or before == from + 1 would leave the bundle
  // in place. For example, from 2 with before 3 is no move.
  if (from < 0 || from >= n || before < 0 || before > n || before == from || before == from + 1) return false;
  if (!beginMoveRows({}, from, from, {}, before)) return false;
  // Moving down, the row lands at before - 1 once the original is taken out: from 1 with before 4
  // ends at index 3.
  bundles_.Move(static_cast<std::size_t>(from), static_cast<std::size_t>(before > from ? before - 1 : before));
  endMoveRows();
  return Save();
}

// ---------------------------------------------------------------- drag and drop

QStringList TBundleListModel::mimeTypes() const { return {QString::fromLatin1(kBundleRowMimeFormat)}; }

QMimeData* TBundleListModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty() || !indexes.front().isValid()) return nullptr;
  QByteArray bytes;
  // Only the first index's row is carried, together with this model's address, so a drop can tell
  // that it came from the same model.
  QDataStream(&bytes, QIODevice::WriteOnly) << static_cast<qint32>(indexes.front().row())
                                            << static_cast<quint64>(reinterpret_cast<quintptr>(this));
  auto* data = new QMimeData;
  data->setData(kBundleRowMimeFormat, bytes);
  return data;
}

namespace {

bool ReadRow(const QMimeData* data, const void* model, int& row) {
  if (!data || !data->hasFormat(kBundleRowMimeFormat)) return false;
  QDataStream in(data->data(kBundleRowMimeFormat));
  qint32 r = -1;
  quint64 from = 0;
  in >> r >> from;
  row = r;
  // A stream error, or another model's address, refuses the drop.
  return in.status() == QDataStream::Ok && from == static_cast<quint64>(reinterpret_cast<quintptr>(model));
}

}  // namespace

bool TBundleListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent) const {
  int from = -1;
  // Only moves are taken, in column 0 or with no column, from this model, of a row that still
  // exists.
  if (action != Qt::MoveAction || column > 0 || !ReadRow(data, this, from) || from < 0 || from >= rowCount())
    return false;
  // On a row: before that row. Between rows: at that place. Elsewhere: nothing.
  const int before = parent.isValid() ? parent.row() : row;
  // The same no-op rule as MoveBundle: dropping a row before itself or before the next row does
  // nothing.
  return before >= 0 && before <= rowCount() && before != from && before != from + 1;
}

bool TBundleListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  int from = -1;
  ReadRow(data, this, from);
  // The canDropMimeData check has already confirmed the row. MoveBundle's result, which is the
  // save's result, is not passed on.
  MoveBundle(from, parent.isValid() ? parent.row() : row);
  return true;
}

}  // namespace tessellink
