/*
 * Lists each tag of the session's records with its count as a flat, two-column Qt model. The
 * constructor builds the rows from the records and registers as a session listener. After that,
 * insert, remove and change events become signed per-tag deltas, and Apply adds them to the rows,
 * updating, inserting or removing single rows, while a reset rebuilds the whole list. Inside a
 * bulk the deltas are summed per lower-case tag and applied once when the bulk ends.
 */
#include "ui/models/tag_list_model.h"

#include <algorithm>

#include "common/text.h"
#include "store/xbel_builder.h"

namespace tessellink {

TTagListModel::TTagListModel(TBookmarkSession& session, QObject* parent)
    : QAbstractItemModel(parent), session_(session) {
  rows_ = TagListRows(session_.Records(), sort_);
  session_.AddListener(this);
}

// Unregistering keeps the session from calling into a destroyed model.
TTagListModel::~TTagListModel() { session_.RemoveListener(this); }

QModelIndex TTagListModel::index(int row, int column, const QModelIndex& parent) const {
  // The list is flat: any valid parent, or a row or column out of range, gives an invalid index.
  if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount) return {};
  return createIndex(row, column);
}

QModelIndex TTagListModel::parent(const QModelIndex&) const { return {}; }

int TTagListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TTagListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TTagListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == TagColumn) return QStringLiteral("Tag");
  if (section == CountColumn) return QStringLiteral("Count");
  return {};
}

QVariant TTagListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TTagEx& t = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == TagColumn) return QString::fromStdString(t.Tag);
      // Every column other than the tag shows the count in parentheses, e.g. 3 as "(3)".
      return QStringLiteral("(%1)").arg(t.Count);
    case Qt::AccessibleTextRole: return QStringLiteral("%1 (%2)").arg(QString::fromStdString(t.Tag)).arg(t.Count);
    case Qt::ForegroundRole:
      if (index.column() == CountColumn) return kTagCountColour;
      return {};
    case TagRole: return QString::fromStdString(t.Tag);
    case CountRole: return t.Count;
    default: return {};
  }
}

Qt::ItemFlags TTagListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

std::string TTagListModel::Tag(const QModelIndex& index) const {
  return index.isValid() && index.row() < rowCount() ? rows_[static_cast<std::size_t>(index.row())].Tag
                                                     : std::string();
}

QModelIndex TTagListModel::IndexOfTag(std::string_view tag) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (SameText(rows_[i].Tag, tag)) return index(static_cast<int>(i), 0);
  return {};
}

// The order of the menu's choice; ties fall back on the alphabetical order in
// which the list is built, so that the order is complete.
bool TTagListModel::Less(const TTagEx& a, const TTagEx& b) const {
  if (TagRowLess(a, b, sort_)) return true;
  // With ByTitle a tie stays a tie, and stable_sort and upper_bound settle the order; every other
  // sort breaks the tie by the tag text.
  if (TagRowLess(b, a, sort_) || sort_ == TTagSort::ByTitle) return false;
  return CompareText(a.Tag, b.Tag) < 0;
}

void TTagListModel::Reorder() {
  // A list already in order emits no layout signals.
  if (std::is_sorted(rows_.begin(), rows_.end(), [this](const TTagEx& a, const TTagEx& b) { return Less(a, b); }))
    return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Persistent indexes such as the selection are noted by tag before sorting, then each is moved
  // to its tag's new row in the same column; a tag that is no longer found becomes an invalid
  // index.
  const QModelIndexList before = persistentIndexList();
  std::vector<std::string> held;
  for (const QModelIndex& i : before) held.push_back(Tag(i));
  std::stable_sort(rows_.begin(), rows_.end(), [this](const TTagEx& a, const TTagEx& b) { return Less(a, b); });
  QModelIndexList after;
  for (qsizetype i = 0; i < before.size(); ++i) {
    const QModelIndex now = IndexOfTag(held[static_cast<std::size_t>(i)]);
    after << (now.isValid() ? index(now.row(), before[i].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TTagListModel::SetSort(TTagSort sort) {
  sort_ = sort;
  Reorder();
}

void TTagListModel::Refresh() {
  beginResetModel();
  rows_ = TagListRows(session_.Records(), sort_);
  endResetModel();
}

TTagExList TTagListModel::TagsOf(const TBmkRec& record, int sign) {
  // The one-element array lets the list-based TagCounts count a single record.
  TBmkRec* const one[] = {const_cast<TBmkRec*>(&record)};
  TTagExList tags;
  TXbelBuilder::TagCounts(one, tags);
  // A sign of -1 turns each count c into -c, for a removal or for the state before an edit.
  for (TTagEx& t : tags) t.Count *= sign;
  return tags;
}

void TTagListModel::Count(const TBmkRec& record, int sign) { Add(TagsOf(record, sign)); }

void TTagListModel::Add(const TTagExList& delta) {
  if (!bulk_) {
    Apply(delta);
    return;
  }
  for (const TTagEx& t : delta) {
    // Keying by lower case sums "Work" and "work" into one entry, which keeps the first spelling
    // seen.
    const auto [it, fresh] = pendingAt_.try_emplace(LowerCase(t.Tag), pending_.size());
    if (fresh)
      pending_.push_back(t);
    else
      pending_[it->second].Count += t.Count;
  }
}

void TTagListModel::BeforeBulk() {
  bulk_ = true;
  pending_.clear();
  pendingAt_.clear();
}

void TTagListModel::AfterBulk() {
  bulk_ = false;
  // Moving leaves pending_ in an unspecified state, so it is cleared; bulk_ is already false, so
  // later deltas apply at once.
  const TTagExList delta = std::move(pending_);
  pending_.clear();
  pendingAt_.clear();
  Apply(delta);
}

// Adds signed counts; a tag whose count reaches 0 leaves the list.
void TTagListModel::Apply(const TTagExList& delta) {
  for (const TTagEx& t : delta) {
    // Zero deltas, such as a tag an edit kept, change nothing.
    if (t.Count == 0) continue;
    const QModelIndex at = IndexOfTag(t.Tag);
    if (at.isValid()) {
      TTagEx& row = rows_[static_cast<std::size_t>(at.row())];
      row.Count += t.Count;
      // Otherwise the count has reached 0 or less and the row leaves: a row at 1 with a delta of
      // -1 is removed.
      if (row.Count > 0) {
        emit dataChanged(at, index(at.row(), CountColumn));
      } else {
        beginRemoveRows({}, at.row(), at.row());
        rows_.erase(rows_.begin() + at.row());
        endRemoveRows();
      }
    } else if (t.Count > 0) {
      // A new tag goes after its equals under Less; a negative delta for a tag not in the list is
      // dropped.
      const auto it =
          std::upper_bound(rows_.begin(), rows_.end(), t, [this](const TTagEx& a, const TTagEx& b) { return Less(a, b); });
      const int row = static_cast<int>(it - rows_.begin());
      beginInsertRows({}, row, row);
      rows_.insert(rows_.begin() + row, t);
      endInsertRows();
    }
  }
  // Changed counts may move rows under the current sort; Reorder moves them and keeps persistent
  // indexes on their tags.
  Reorder();
}

void TTagListModel::AfterInsert(const TItemEvent& e) {
  const TBmkRecList& records = session_.Records();
  // The records in [recordFirst, recordFirst + recordCount) are already in the list and each
  // counts +1 per tag.
  for (int i = 0; i < e.recordCount; ++i) Count(*records[static_cast<std::size_t>(e.recordFirst + i)], 1);
}

void TTagListModel::BeforeRemove(const TItemEvent& e) {
  const TBmkRecList& records = session_.Records();
  // This runs before removal, while the records can still be read.
  for (int i = 0; i < e.recordCount; ++i) Count(*records[static_cast<std::size_t>(e.recordFirst + i)], -1);
}

void TTagListModel::BeforeChange(const TItemEvent& e) {
  changing_.clear();
  if (e.kind != TItemKind::Bookmark) return;
  // The tags are snapped as negative counts; a folder or a bookmark with no record leaves
  // changing_ empty.
  if (const TBmkRec* r = session_.FindRecord(TXMLBookmarkType(e.item.Node()))) changing_ = TagsOf(*r, -1);
}

void TTagListModel::AfterChange(const TItemEvent& e) {
  if (e.kind != TItemKind::Bookmark) return;
  const TBmkRec* r = session_.FindRecord(TXMLBookmarkType(e.item.Node()));
  if (!r) return;
  // Only the difference: an edit that keeps a tag keeps its row.
  TTagExList delta = std::move(changing_);
  changing_.clear();
  // E.g. before {a:-1, b:-1} and after {a:1, c:1} give {a:0, b:-1, c:1}; Apply skips a, so a's row
  // stays.
  for (const TTagEx& now : TagsOf(*r, 1)) {
    const auto it = std::find_if(delta.begin(), delta.end(), [&](const TTagEx& d) { return SameText(d.Tag, now.Tag); });
    if (it != delta.end())
      it->Count += now.Count;
    else
      delta.push_back(now);
  }
  // Going through Add means a change inside a bulk is summed with the others.
  Add(delta);
}

void TTagListModel::BeforeReset() {
  beginResetModel();
  rows_.clear();
  // Sums of a bulk in progress are dropped, since AfterReset counts everything again from the
  // records.
  pending_.clear();
  pendingAt_.clear();
}

void TTagListModel::AfterReset() {
  rows_ = TagListRows(session_.Records(), sort_);
  endResetModel();
}

}  // namespace tessellink
