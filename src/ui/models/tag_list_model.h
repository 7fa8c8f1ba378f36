#pragma once
// The tag list (vstMainTag): every tag of the record list with its count,
// "(none)" for the bookmarks without tags, in one of the two orders of its
// menu. New, removed and edited bookmarks change the counts row by row.

#include <QAbstractItemModel>
#include <QColor>

#include <string>
#include <unordered_map>

#include "session/bookmark_session.h"
#include "session/view_rules.h"

namespace tessellink {

inline const QColor kTagCountColour(100, 100, 100);

class TTagListModel : public QAbstractItemModel, public ISessionListener {
  Q_OBJECT
 public:
  enum Roles { TagRole = Qt::UserRole + 1, CountRole };
  // Column 0 the tag, column 1 its count in parentheses.
  enum Columns { TagColumn, CountColumn, ColumnCount };

  explicit TTagListModel(TBookmarkSession& session, QObject* parent = nullptr);
  ~TTagListModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The list hides its header; screen readers still speak it.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  TTagSort Sort() const { return sort_; }
  void SetSort(TTagSort sort);
  // Counts everything again from the record list.
  void Refresh();
  const TTagExList& Rows() const { return rows_; }
  std::string Tag(const QModelIndex& index) const;
  QModelIndex IndexOfTag(std::string_view tag) const;  // letter case ignored

  // ISessionListener
  void AfterInsert(const TItemEvent& e) override;
  void BeforeRemove(const TItemEvent& e) override;
  void BeforeChange(const TItemEvent& e) override;
  void AfterChange(const TItemEvent& e) override;
  void BeforeReset() override;
  void AfterReset() override;
  void BeforeBulk() override;
  void AfterBulk() override;

 private:
  bool Less(const TTagEx& a, const TTagEx& b) const;
  static TTagExList TagsOf(const TBmkRec& record, int sign);
  void Count(const TBmkRec& record, int sign);
  void Apply(const TTagExList& delta);
  // In a bulk the counts are summed up and applied at its end, in one go.
  void Add(const TTagExList& delta);
  void Reorder();

  TBookmarkSession& session_;
  TTagExList rows_;
  TTagSort sort_ = TTagSort::Alphabetical;
  TTagExList changing_;  // the tags of a bookmark being changed, before the change
  bool bulk_ = false;
  TTagExList pending_;                                    // a bulk's sums
  std::unordered_map<std::string, std::size_t> pendingAt_;  // lower-case tag -> its sum
};

}  // namespace tessellink
