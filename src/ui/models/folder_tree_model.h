#pragma once
// The folder tree (vstFolder): "All", "Hot", "Recent", then the library root
// with the document's folders as they nest. A mirror of the folders is kept so
// that rows and parents are found without walking the document; session events
// keep it in step row by row, a reset rebuilds it.

#include <QAbstractItemModel>

#include <memory>
#include <unordered_map>
#include <vector>

#include "session/bookmark_session.h"
#include "session/view_rules.h"

namespace tessellink {


class TFolderTreeModel : public QAbstractItemModel, public ISessionListener {
  Q_OBJECT
 public:
  enum Roles { KindRole = Qt::UserRole + 1, FolderPathRole };

  explicit TFolderTreeModel(TBookmarkSession& session, QObject* parent = nullptr);
  ~TFolderTreeModel() override;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The tree hides its header; screen readers still speak it.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // ---- entries
  TFolderNodeKind Kind(const QModelIndex& index) const;
  // The element a kind-0 entry stands for (a folder or the document's root);
  // empty for the fixed entries and invalid indexes.
  TXMLContainerType Container(const QModelIndex& index) const;
  bool IsTopLevel(const QModelIndex& index) const { return index.isValid() && !index.parent().isValid(); }
  bool IsFixedEntry(const QModelIndex& index) const;
  QModelIndex FixedEntry(TFolderNodeKind kind) const;
  QModelIndex LibraryRoot() const;
  QModelIndex IndexOf(TXMLContainerType container) const;
  // The tree path of an entry ("Daily\News\"); empty for top-level entries.
  std::string FolderPath(const QModelIndex& index) const;
  // The first entry in tree order whose path is `path`; invalid when none.
  QModelIndex FindPath(const std::string& path) const;

  // ISessionListener
  void BeforeInsert(const TItemEvent& e) override;
  void AfterInsert(const TItemEvent& e) override;
  void BeforeRemove(const TItemEvent& e) override;
  void AfterRemove(const TItemEvent& e) override;
  void BeforeMove(const TItemEvent& e) override;
  void AfterMove(const TItemEvent& e) override;
  void AfterChange(const TItemEvent& e) override;
  void BeforeReset() override;
  void AfterReset() override;

 private:
  struct Node {
    pugi::xml_node_struct* element = nullptr;  // null for the fixed entries
    TFolderNodeKind kind = TFolderNodeKind::Folder;
    Node* parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
  };

  void Rebuild();
  Node* AddNode(pugi::xml_node element, Node* parent, int row);
  void AddSubfolders(Node* node);
  void Forget(Node* node);
  static void Renumber(std::vector<std::unique_ptr<Node>>& rows, int from);
  std::vector<std::unique_ptr<Node>>& RowsOf(Node* parent) { return parent ? parent->children : top_; }
  Node* NodeOf(const QModelIndex& index) const;
  Node* NodeOf(pugi::xml_node element) const;
  QModelIndex IndexOfNode(const Node* node) const;

  TBookmarkSession& session_;
  std::vector<std::unique_ptr<Node>> top_;
  std::unordered_map<pugi::xml_node_struct*, Node*> byElement_;
  bool moving_ = false;  // a folder move was announced to the views
};

}  // namespace tessellink
