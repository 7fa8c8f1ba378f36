#pragma once
// The rows of the dead-link checker (vstScan) over a TDeadLinkScan: a check
// box, the title, the verdict and the folder path. The scan keeps the rows;
// this model only tells the view when they changed, so verdicts show as they
// arrive and thousands of rows cost no widgets.

#include <QAbstractTableModel>
#include <QTimer>

#include <unordered_map>

#include "linkcheck/dead_link_scan.h"

namespace tessellink {

class TDeadLinkListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Roles { HrefRole = Qt::UserRole + 1 };

  // Takes the scan's OnChanged; the scan outlives the model's use of it.
  explicit TDeadLinkListModel(TDeadLinkScan& scan, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The scan's own changes of the row set go through these, so that views
  // keep their selection and scroll place where the rows allow it.
  bool HeaderClick(int column);
  std::size_t DeleteTicked();

 private:
  void Changed();
  void Flush();
  void Dirty(int first, int last);
  int IndexOf(const TScanRow* row);

  TDeadLinkScan& scan_;
  bool quiet_ = false;  // the row set is being changed: no dataChanged meanwhile
  // A verdict changes its own row and starts the next one: only those two
  // are repainted, which keeps a scan of thousands of rows as fast as the
  // scan without a window.
  const TScanRow* verdict_ = nullptr;
  std::unordered_map<const TScanRow*, int> at_;  // empty: to be built again
  // Verdicts arrive by the hundred a second on a fast network: the rows they
  // changed are repainted together a few times a second, never one by one.
  QTimer flush_;
  int dirtyFirst_ = -1, dirtyLast_ = -1;
};

}  // namespace tessellink
