#pragma once
// The bookmark list (vstBmk): one set of records at a time (a folder's own
// bookmarks, a fixed entry, a tag, a bundle or a search), in columns named by
// caption and sorted by the column rules of the core. Rows point at the
// session's records, so an edited record shows at the next repaint; session
// events insert, remove and refresh rows one by one, and a bulk of them (many
// items at once) all together at its end.

#include <QAbstractItemModel>
#include <QColor>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "session/bookmark_columns.h"
#include "session/bookmark_session.h"
#include "session/view_rules.h"

namespace tessellink {

// Even rows (counting from 0) are painted in this colour.
inline const QColor kRowHighlightColour(239, 244, 253);

class TBookmarkListModel : public QAbstractItemModel, public ISessionListener {
  Q_OBJECT
 public:
  enum Roles {
    RecordRole = Qt::UserRole + 1,  // the TBmkRec*, as quintptr
    HotRole,                        // bool: the hot image is shown
    ShareRole,                      // the share mark text
  };

  explicit TBookmarkListModel(TBookmarkSession& session, QObject* parent = nullptr);
  ~TBookmarkListModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Sorts by that column and direction and remembers them as the sort state.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

  // ---- columns: captions in display order; unknown captions show nothing
  void SetColumns(const std::vector<std::string>& captions);
  const std::vector<std::string>& Columns() const { return captions_; }
  TBmkColumn ColumnAt(int column) const;
  // The display index of a caption's column, or -1.
  int ColumnOf(TBmkColumn column) const;

  // ---- the set shown
  // The source's set, sorted by the sort state.
  void Show(const TListSource& source);
  // Exactly these records (a search's result), sorted by the sort state.
  void ShowRecords(TBmkRecRefs records, const TListSource& source);
  void Clear();
  const TListSource& Source() const { return source_; }
  const std::vector<TBmkRec*>& Rows() const { return rows_; }

  // ---- sorting: a column outside 0..columnCount()-1 leaves the given order
  TSortState SortState() const { return sort_; }
  // Remembers the state and sorts the rows by it.
  void SetSortState(const TSortState& state);
  bool IsSorted() const { return SortColumn() != TBmkColumn::None; }

  // ---- rows
  TBmkRec* Record(const QModelIndex& index) const;
  TBmkRec* Record(int row) const;
  int RowOf(const TBmkRec* record) const;
  QModelIndex IndexOf(const TBmkRec* record, int column = 0) const;

  // Rows drawn ghosted (bookmarks held by a cut).
  void SetGhosted(const std::vector<TXMLBookmarkType>& bookmarks);

  // ISessionListener
  void AfterInsert(const TItemEvent& e) override;
  void BeforeRemove(const TItemEvent& e) override;
  void BeforeMove(const TItemEvent& e) override;
  void AfterMove(const TItemEvent& e) override;
  void AfterChange(const TItemEvent& e) override;
  void BeforeReset() override;
  void AfterReset() override;
  void BeforeBulk() override;
  void AfterBulk() override;

 signals:
  // The set shown was replaced (not for single inserts and removes).
  void SetReplaced();

 private:
  TBmkColumn SortColumn() const;
  void SortRowsNow();
  void InsertRecord(TBmkRec* record, int unsortedRow);
  void RemoveRows(const std::unordered_set<const TBmkRec*>& doomed);
  // ---- a bulk: rows that go are emptied (null) at once and taken out at its
  // end, rows that join wait for its end
  int BulkRowOf(const TBmkRec* record);
  void BulkLeave(const TBmkRec* record);
  void BulkJoin(TBmkRec* record);
  void EndBulk();
  void RelayoutRows();

  TBookmarkSession& session_;
  std::vector<std::string> captions_;
  std::vector<TBmkColumn> columns_;
  std::vector<TBmkRec*> rows_;
  TListSource source_;
  TSortState sort_;
  std::unordered_set<pugi::xml_node_struct*> ghosted_;
  std::vector<TBmkRec*> moving_;  // records of a move in progress
  bool bulk_ = false;
  bool bulkChanged_ = false;  // texts of rows changed
  bool bulkReorder_ = false;  // rows moved within the folder shown
  bool bulkIndexed_ = false;
  std::unordered_map<const TBmkRec*, int> bulkRows_;  // built at the first need in a bulk
  std::vector<TBmkRec*> joining_;
  std::unordered_set<const TBmkRec*> joiningSet_;
};

}  // namespace tessellink
