#pragma once
// The rows of the dead-link checker (vstScan) over a TDeadLinkScan: a check
// box, the title, the verdict and the folder path. The scan keeps the rows;
// this model only tells the view when they changed, so verdicts show as they
// arrive and thousands of rows cost no widgets.

#include <QAbstractTableModel>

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

  TDeadLinkScan& scan_;
  bool quiet_ = false;  // the row set is being changed: no dataChanged meanwhile
};

}  // namespace tessellink
