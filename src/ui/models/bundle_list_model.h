#pragma once
// The bundle list (TBundleFrame's rows): the bundles of the open document, one
// column "Bundle". The model owns the bundle list; each change is written into
// the document and saved through the session. Rows move by drag: a bundle
// dropped on another row stands before it.

#include <QAbstractItemModel>

#include <string>

#include "session/bookmark_session.h"
#include "store/bundles.h"

namespace tessellink {

inline constexpr const char* kBundleRowMimeFormat = "application/x-tessellink-bundle-row";

class TBundleListModel : public QAbstractItemModel, public ISessionListener {
  Q_OBJECT
 public:
  enum Roles { TagsTextRole = Qt::UserRole + 1 };

  explicit TBundleListModel(TBookmarkSession& session, QObject* parent = nullptr);
  ~TBundleListModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  const TBundleList& Bundles() const { return bundles_; }
  const TBundle* Bundle(const QModelIndex& index) const;
  // Loads the bundles of the open document again.
  void Load();

  // ---- the commands; each saves the document. False when the save failed
  // (the change stays, as with every other change).
  // "New bundle": a bundle with that title, its items from the tags text.
  bool AddBundle(const std::string& title, const std::string& tagsText);
  bool RemoveBundle(int row);
  bool EditBundle(int row, const std::string& title, const std::string& tagsText);
  // Moves the bundle at `from` to stand before the one at `before` (at the end
  // for rowCount()). Nothing happens for a bundle dropped on itself.
  bool MoveBundle(int from, int before);

  // ISessionListener
  void BeforeReset() override;
  void AfterReset() override;
  void BundlesChanged() override;

 private:
  bool Save();

  TBookmarkSession& session_;
  TBundleList bundles_;
  bool saving_ = false;
};

}  // namespace tessellink
