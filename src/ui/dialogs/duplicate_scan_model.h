#pragma once
// The rows of the duplicate scan: one header row per group with its
// bookmarks under it, each with a check box. The rows are the scan's; the
// model only shows them and passes ticks to it.

#include <QAbstractItemModel>

namespace tessellink {

class TDuplicateScan;

class TDuplicateModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum Column { DuplicatesColumn, PathColumn, UrlColumn, ColumnCount };

  explicit TDuplicateModel(TDuplicateScan& scan, QObject* parent = nullptr);

  // After the scan's rows came or went.
  void Reload();
  // After ticks changed in the scan.
  void TicksChanged();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  // Bookmark rows carry their group + 1 as internal id; header rows 0.
  static bool IsBookmarkRow(const QModelIndex& index) { return index.isValid() && index.internalId() != 0; }

  TDuplicateScan& scan_;
};

}  // namespace tessellink
