/*
 * Presents the session's records to Qt views as a flat, sortable table. rows_ holds pointers into
 * the session's record list, columns_ maps display positions to core columns by caption, and sort_
 * sets the order through the core's SortRows. The session calls the listener methods. Outside a
 * bulk, each insert, removal, move or change reaches the views at once. Inside a bulk, leaving
 * rows are nulled and joining records wait in a queue; EndBulk then settles them either as row
 * removals or as one layout change. Persistent indexes follow their records across sorts and
 * relayouts.
 */
#include "ui/models/bookmark_list_model.h"

#include <QDate>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <unordered_map>

#include "store/xbel_builder.h"
#include "ui/models/item_mime.h"

namespace tessellink {

namespace {

// Passes an explicit length, so the view's text need not be null-terminated.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A day that QDate rejects, such as month 0, falls back to the ISO form. Valid days use the user's
// short locale format.
std::string LocalDay(const TDayDate& day) {
  const QDate date(day.Year, day.Month, day.Day);
  if (!date.isValid()) return IsoDay(day);
  return QLocale().toString(date, QLocale::ShortFormat).toStdString();
}

// The cell images, drawn once: a star for hot, a filled dot for public and a
// ring for private sharing.
QIcon CellIcon(TBmkCellImage image) {
  // Returns no icon when there is no GUI application, since pixmaps need one. The enum's value
  // indexes the four static slots, so each image is drawn only on its first use.
  if (image == TBmkCellImage::None || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  static QIcon icons[4];
  QIcon& icon = icons[static_cast<int>(image)];
  if (icon.isNull()) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (image == TBmkCellImage::Hot) {
      p.setPen(QColor(200, 90, 0));
      p.setBrush(QColor(255, 150, 20));
      // Ten points that alternate between the outer tips and the inner corners of a five-pointed
      // star in a 16-pixel square.
      const QPointF star[] = {{8, 1}, {10, 6}, {15, 6}, {11, 9.5}, {12.5, 15}, {8, 11.5}, {3.5, 15}, {5, 9.5}, {1, 6}, {6, 6}};
      p.drawPolygon(star, 10);
    } else {
      // Public and private sharing both draw a ring. Only public gets a fill, so private shows a
      // hollow ring.
      p.setPen(QPen(image == TBmkCellImage::Public ? QColor(30, 140, 60) : QColor(90, 90, 160), 2));
      p.setBrush(image == TBmkCellImage::Public ? QColor(60, 190, 90) : Qt::NoBrush);
      p.drawEllipse(QRectF(3, 3, 10, 10));
    }
    p.end();
    icon = QIcon(pixmap);
  }
  return icon;
}

}  // namespace

TBookmarkListModel::TBookmarkListModel(TBookmarkSession& session, QObject* parent)
    : QAbstractItemModel(parent), session_(session) {
  // Starts with every known caption in its listed order; SetColumns can replace them later.
  std::vector<std::string> all(kBmkColumnCaptions.begin(), kBmkColumnCaptions.end());
  captions_ = all;
  for (const auto& c : captions_) columns_.push_back(ColumnByCaption(c));
  // The destructor removes this listener again, so the session does not call a destroyed model.
  session_.AddListener(this);
}

TBookmarkListModel::~TBookmarkListModel() { session_.RemoveListener(this); }

// ---------------------------------------------------------------- the model

QModelIndex TBookmarkListModel::index(int row, int column, const QModelIndex& parent) const {
  // The list is flat: any valid parent, or a cell outside the rows and columns, gives an invalid
  // index.
  if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
  return createIndex(row, column);
}

QModelIndex TBookmarkListModel::parent(const QModelIndex&) const { return {}; }

int TBookmarkListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TBookmarkListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TBookmarkListModel::data(const QModelIndex& index, int role) const {
  const TBmkRec* r = Record(index);
  if (!r) return {};
  // A caption the core does not know maps to TBmkColumn::None, and its cells then show whatever
  // the column rules give for None.
  const TBmkColumn column = ColumnAt(index.column());
  switch (role) {
    case Qt::DisplayRole:
    // Cell text comes from the core column rules, with LocalDay formatting the dates.
    case Qt::AccessibleTextRole: return QString::fromStdString(ColumnText(*r, column, LocalDay));
    case Qt::DecorationRole: return CellIcon(ColumnImage(*r, column));
    case Qt::ToolTipRole:
      if (column == TBmkColumn::Hot) return ColumnImage(*r, column) == TBmkCellImage::Hot ? QStringLiteral("Hot") : QVariant();
      if (column == TBmkColumn::Share) return Text(TXbelBuilder::ShareMark(r->Bookmark));
      return {};
    case Qt::BackgroundRole:
      // Banding follows the row number, not the record, so the colours still alternate after a
      // sort.
      if (index.row() % 2 == 0) return kRowHighlightColour;
      return {};
    case Qt::ForegroundRole:
      // ghosted_ holds XML node pointers, so a row is grey when its bookmark's node was in the
      // last SetGhosted list. The empty check skips the lookup in the usual case.
      if (!ghosted_.empty() && ghosted_.count(r->Bookmark.Node().internal_object())) return QColor(Qt::gray);
      return {};
    // The record pointer travels as an integer, so a view can cast it back to TBmkRec*.
    case RecordRole: return QVariant::fromValue(reinterpret_cast<quintptr>(r));
    case HotRole: return ColumnImage(*r, TBmkColumn::Hot) == TBmkCellImage::Hot;
    case ShareRole: return Text(TXbelBuilder::ShareMark(r->Bookmark));
    default: return {};
  }
}

QVariant TBookmarkListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return QString::fromStdString(captions_[static_cast<std::size_t>(section)]);
  return {};
}

Qt::ItemFlags TBookmarkListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // There is no ItemIsDropEnabled: the list offers drags but takes no drops itself.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

void TBookmarkListModel::sort(int column, Qt::SortOrder order) {
  // Qt's column number becomes the sort state's column index. SortColumn turns an index outside
  // the columns into None, which leaves the rows in their given order.
  SetSortState({column, order == Qt::AscendingOrder ? TSortDirection::Ascending : TSortDirection::Descending});
}

QStringList TBookmarkListModel::mimeTypes() const { return {QString::fromLatin1(kItemsMimeFormat)}; }

// A selection gives one index per cell, so the rows are sorted and deduplicated. For example,
// selecting rows 5 and 2 across 3 columns gives six indexes, which become items for row 2, then
// row 5. The result is null when no index is valid.
QMimeData* TBookmarkListModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.isValid()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<TXMLElement> items;
  for (int row : rows) items.push_back(Record(row)->Bookmark);
  return items.empty() ? nullptr : MakeItemsMime(session_, items);
}

// ---------------------------------------------------------------- columns

void TBookmarkListModel::SetColumns(const std::vector<std::string>& captions) {
  // A reset is used because any column may change. The rows are sorted again because the stored
  // sort column index may now name a different column, or none.
  beginResetModel();
  captions_ = captions;
  columns_.clear();
  for (const auto& c : captions_) columns_.push_back(ColumnByCaption(c));
  SortRowsNow();
  endResetModel();
}

TBmkColumn TBookmarkListModel::ColumnAt(int column) const {
  return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(column)]
                                                                   : TBmkColumn::None;
}

int TBookmarkListModel::ColumnOf(TBmkColumn column) const {
  const auto it = std::find(columns_.begin(), columns_.end(), column);
  // None never matches, even when an unknown caption put None into columns_.
  return it == columns_.end() || column == TBmkColumn::None ? -1 : static_cast<int>(it - columns_.begin());
}

// ---------------------------------------------------------------- the set

void TBookmarkListModel::Show(const TListSource& source) { ShowRecords(BookmarkSet(session_, source), source); }

// source_ is kept so that later session events can test which records belong. SetReplaced is
// emitted only after endResetModel, so its receivers see the new rows.
void TBookmarkListModel::ShowRecords(TBmkRecRefs records, const TListSource& source) {
  beginResetModel();
  rows_ = std::move(records);
  source_ = source;
  SortRowsNow();
  endResetModel();
  emit SetReplaced();
}

void TBookmarkListModel::Clear() { ShowRecords({}, TListSource()); }

TBmkColumn TBookmarkListModel::SortColumn() const { return ColumnAt(sort_.Column); }

void TBookmarkListModel::SortRowsNow() { SortRows(rows_, SortColumn(), sort_.Direction); }

// Uses the vertical sort hint because only the row order changes. Persistent indexes are remapped
// by record, not by row: a selected record that moves from row 0 to row 7 keeps its selection at
// row 7.
void TBookmarkListModel::SetSortState(const TSortState& state) {
  sort_ = state;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The records are read before sorting, because afterwards the same row numbers name other
  // records.
  const QModelIndexList before = persistentIndexList();
  std::vector<const TBmkRec*> held;
  held.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& i : before) held.push_back(Record(i));
  SortRowsNow();
  if (!before.isEmpty()) {
    std::unordered_map<const TBmkRec*, int> rowOf;
    rowOf.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) rowOf.emplace(rows_[i], static_cast<int>(i));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      // A nulled row (emptied during a bulk), or a record no longer listed, maps to an invalid
      // index.
      const auto it = held[static_cast<std::size_t>(i)] ? rowOf.find(held[static_cast<std::size_t>(i)]) : rowOf.end();
      after << (it == rowOf.end() ? QModelIndex() : createIndex(it->second, before[i].column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- rows

TBmkRec* TBookmarkListModel::Record(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)] : nullptr;
}

TBmkRec* TBookmarkListModel::Record(const QModelIndex& index) const {
  // Indexes of other models are refused, so a proxy's index must be mapped to this model before
  // the call.
  return index.isValid() && index.model() == this ? Record(index.row()) : nullptr;
}

int TBookmarkListModel::RowOf(const TBmkRec* record) const {
  // A linear search over the rows; -1 when the record is not shown.
  const auto it = std::find(rows_.begin(), rows_.end(), record);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

QModelIndex TBookmarkListModel::IndexOf(const TBmkRec* record, int column) const {
  const int row = RowOf(record);
  return row < 0 ? QModelIndex() : index(row, column);
}

// Replaces the whole ghosted set. Every cell gets a foreground-only change, since any row may have
// gained or lost its grey.
void TBookmarkListModel::SetGhosted(const std::vector<TXMLBookmarkType>& bookmarks) {
  ghosted_.clear();
  for (const auto& b : bookmarks) ghosted_.insert(b.Node().internal_object());
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

// When sorted, the core finds the place among rows_. When unsorted, the caller's row is clamped:
// with 5 rows, a request for row 12 gives 5, which appends.
void TBookmarkListModel::InsertRecord(TBmkRec* record, int unsortedRow) {
  int row;
  if (IsSorted())
    row = static_cast<int>(SortedPosition(rows_, *record, SortColumn(), sort_.Direction));
  else
    row = std::clamp(unsortedRow, 0, static_cast<int>(rows_.size()));
  beginInsertRows({}, row, row);
  rows_.insert(rows_.begin() + row, record);
  endInsertRows();
}

void TBookmarkListModel::RemoveRows(const std::unordered_set<const TBmkRec*>& doomed) {
  if (doomed.empty()) return;
  // Contiguous runs from the end, so that earlier rows keep their numbers.
  for (int row = static_cast<int>(rows_.size()) - 1; row >= 0;) {
    if (!doomed.count(rows_[static_cast<std::size_t>(row)])) {
      --row;
      continue;
    }
    int first = row;
    while (first > 0 && doomed.count(rows_[static_cast<std::size_t>(first - 1)])) --first;
    beginRemoveRows({}, first, row);
    rows_.erase(rows_.begin() + first, rows_.begin() + row + 1);
    endRemoveRows();
    row = first - 1;
  }
}

// ---------------------------------------------------------------- session events

void TBookmarkListModel::AfterInsert(const TItemEvent& e) {
  // Lists of kind None or Recent never gain rows from inserts.
  if (source_.Kind == TListKind::None || source_.Kind == TListKind::Recent) return;
  const TBmkRecList& records = session_.Records();
  for (int i = 0; i < e.recordCount; ++i) {
    // The event names a range of the session's record list: recordCount records starting at
    // recordFirst.
    TBmkRec* r = records[static_cast<std::size_t>(e.recordFirst + i)];
    if (!source_.Holds(*r)) continue;
    if (bulk_) {
      BulkJoin(r);
      continue;
    }
    // In a folder shown unsorted, a new bookmark takes its place among the folder's bookmarks
    // (kindRow). Anything else is appended. InsertRecord ignores this row when the list is sorted.
    const int unsorted = source_.Kind == TListKind::Folder && e.kind == TItemKind::Bookmark
                             ? e.place.kindRow
                             : static_cast<int>(rows_.size());
    InsertRecord(r, unsorted);
  }
}

void TBookmarkListModel::BeforeRemove(const TItemEvent& e) {
  if (source_.Kind == TListKind::Folder && e.item && TBookmarkSession::Holds(e.item, source_.Container))
    source_.Container = {};  // the folder shown goes; nothing can join the list now
  const TBmkRecList& records = session_.Records();
  if (bulk_) {
    // In a bulk the rows are only emptied; they are taken out when EndBulk runs.
    for (int i = 0; i < e.recordCount; ++i) BulkLeave(records[static_cast<std::size_t>(e.recordFirst + i)]);
    return;
  }
  std::unordered_set<const TBmkRec*> doomed;
  for (int i = 0; i < e.recordCount; ++i) doomed.insert(records[static_cast<std::size_t>(e.recordFirst + i)]);
  RemoveRows(doomed);
}

void TBookmarkListModel::BeforeMove(const TItemEvent& e) {
  // The records are taken here, from the range the event names, for AfterMove to judge once the
  // move is done.
  moving_.clear();
  const TBmkRecList& records = session_.Records();
  for (int i = 0; i < e.recordCount; ++i) moving_.push_back(records[static_cast<std::size_t>(e.recordFirst + i)]);
}

void TBookmarkListModel::AfterMove(const TItemEvent& e) {
  if (source_.Kind != TListKind::Folder) {
    moving_.clear();
    return;  // membership of the other sets does not depend on places
  }
  const std::vector<TBmkRec*> moved = std::move(moving_);
  moving_.clear();
  for (TBmkRec* r : moved) {
    const bool belongs = source_.Holds(*r);
    if (bulk_) {
      // In a bulk, a record counts as shown if it is queued to join or still holds its row from
      // before the bulk. A bookmark that stays in an unsorted folder only sets bulkReorder_, which
      // makes EndBulk rebuild the folder's order.
      const bool shown = joiningSet_.count(r) != 0 || BulkRowOf(r) >= 0;
      if (shown && !belongs)
        BulkLeave(r);
      else if (!shown && belongs)
        BulkJoin(r);
      else if (shown && !IsSorted() && e.kind == TItemKind::Bookmark)
        bulkReorder_ = true;
      continue;
    }
    // Three cases: the record left the folder, it entered the folder, or it moved inside the
    // folder shown.
    const int row = RowOf(r);
    if (row >= 0 && !belongs) {
      RemoveRows({r});
    } else if (row < 0 && belongs) {
      InsertRecord(r, e.kind == TItemKind::Bookmark ? e.to.kindRow : static_cast<int>(rows_.size()));
    } else if (row >= 0 && !IsSorted() && e.kind == TItemKind::Bookmark && e.to.kindRow != row) {
      // A bookmark moved within the folder shown, which is in document order.
      const int to = std::clamp(e.to.kindRow, 0, static_cast<int>(rows_.size()) - 1);
      if (beginMoveRows({}, row, row, {}, RowBeforeMove(row, to, 1, true))) {
        rows_.erase(rows_.begin() + row);
        rows_.insert(rows_.begin() + to, r);
        endMoveRows();
      }
    }
  }
}

void TBookmarkListModel::AfterChange(const TItemEvent& e) {
  // Only bookmark changes touch rows, and an empty list has nothing to refresh.
  if (e.kind != TItemKind::Bookmark || rows_.empty()) return;
  if (bulk_) {
    // One refresh of all rows when the bulk ends, instead of one refresh per change.
    bulkChanged_ = true;
    return;
  }
  // The record is looked up from the changed node. A record that is not shown gives -1, and
  // nothing is emitted.
  const int row = RowOf(session_.FindRecord(TXMLBookmarkType(e.item.Node())));
  if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TBookmarkListModel::BeforeReset() {
  // Opens the reset that AfterReset closes. All state that points at records or nodes is cleared
  // in between.
  beginResetModel();
  rows_.clear();
  source_ = TListSource();
  ghosted_.clear();
  bulkIndexed_ = false;
  bulkRows_.clear();
  joining_.clear();
  joiningSet_.clear();
}

void TBookmarkListModel::AfterReset() { endResetModel(); }

// ---------------------------------------------------------------- bulks

void TBookmarkListModel::BeforeBulk() {
  // Each bulk starts with clear flags and an empty queue. The row map is built only when it is
  // first needed.
  bulk_ = true;
  bulkChanged_ = bulkReorder_ = bulkIndexed_ = false;
  bulkRows_.clear();
  joining_.clear();
  joiningSet_.clear();
}

void TBookmarkListModel::AfterBulk() { EndBulk(); }

// The row of a record shown before the bulk and not gone since; -1 otherwise.
// Rows keep their numbers until the bulk ends.
int TBookmarkListModel::BulkRowOf(const TBmkRec* record) {
  // The map is built at the first lookup. BulkLeave looks a row up before it nulls anything, so
  // the numbers are the rows from before the bulk. Nulled rows are skipped.
  if (!bulkIndexed_) {
    bulkRows_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i]) bulkRows_.emplace(rows_[i], static_cast<int>(i));
    bulkIndexed_ = true;
  }
  const auto it = bulkRows_.find(record);
  return it == bulkRows_.end() ? -1 : it->second;
}

// The record's row stays, empty, until the bulk ends: nothing reads a record
// that is gone, and the row count stays what the views were told.
void TBookmarkListModel::BulkLeave(const TBmkRec* record) {
  // A record that joined during this bulk and now leaves simply drops out of the queue; it never
  // had a row.
  if (joiningSet_.erase(record)) {
    std::erase(joining_, record);
    return;
  }
  const int row = BulkRowOf(record);
  if (row < 0) return;
  // The row is nulled rather than erased, so data() returns nothing for it.
  rows_[static_cast<std::size_t>(row)] = nullptr;
  bulkRows_.erase(record);
}

void TBookmarkListModel::BulkJoin(TBmkRec* record) {
  // A record that is already shown or already queued is not queued twice.
  if (BulkRowOf(record) < 0 && joiningSet_.insert(record).second) joining_.push_back(record);
}

void TBookmarkListModel::EndBulk() {
  bulk_ = false;
  bulkIndexed_ = false;
  bulkRows_.clear();
  // Counts runs of nulled rows. A run starts at a null whose predecessor is not null, so rows [a,
  // null, null, b, null] make 2 runs.
  int runs = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (!rows_[i] && (i == 0 || rows_[i - 1])) ++runs;
  // Each removal makes a view lay out its rows again; past a few runs one
  // change of the whole layout is far cheaper.
  constexpr int kFewRuns = 16;
  // Joining records or a reorder always need the layout change, and so do more than 16 runs.
  // Otherwise each run is removed from the end, as in RemoveRows.
  if (!joining_.empty() || bulkReorder_ || runs > kFewRuns) {
    RelayoutRows();
  } else if (runs > 0) {
    for (int row = static_cast<int>(rows_.size()) - 1; row >= 0;) {
      if (rows_[static_cast<std::size_t>(row)]) {
        --row;
        continue;
      }
      int first = row;
      while (first > 0 && !rows_[static_cast<std::size_t>(first - 1)]) --first;
      beginRemoveRows({}, first, row);
      rows_.erase(rows_.begin() + first, rows_.begin() + row + 1);
      endRemoveRows();
      row = first - 1;
    }
  }
  joining_.clear();
  joiningSet_.clear();
  bulkReorder_ = false;
  // Every cell is refreshed at once, because which rows changed was not kept.
  if (bulkChanged_ && !rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  bulkChanged_ = false;
}

// The rows of the bulk's end in one layout change: gone rows out, joining
// rows in their places; persistent indexes (selection, current row) follow
// their records, those of gone rows become invalid.
void TBookmarkListModel::RelayoutRows() {
  // No layout hint is given, because rows may appear and vanish, not only move.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::NoLayoutChangeHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<const TBmkRec*> held;
  held.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& i : before) held.push_back(Record(i));
  // An unsorted folder that gained records or had rows reordered is rebuilt from the session, so
  // it follows the document order. Otherwise nulls are dropped and joining records are appended in
  // the order they arrived, then sorted if a sort column is set.
  if (source_.Kind == TListKind::Folder && source_.Container && !IsSorted() && (!joining_.empty() || bulkReorder_)) {
    rows_ = BookmarkSet(session_, source_);  // the folder's own order
  } else {
    std::erase(rows_, nullptr);
    rows_.insert(rows_.end(), joining_.begin(), joining_.end());
    if (IsSorted() && !joining_.empty()) SortRowsNow();
  }
  if (!before.isEmpty()) {
    std::unordered_map<const TBmkRec*, int> rowOf;
    rowOf.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) rowOf.emplace(rows_[i], static_cast<int>(i));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      const TBmkRec* r = held[static_cast<std::size_t>(i)];
      const auto it = r ? rowOf.find(r) : rowOf.end();
      after << (it == rowOf.end() ? QModelIndex() : createIndex(it->second, before[i].column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint);
}

}  // namespace tessellink
