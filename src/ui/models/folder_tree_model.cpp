/*
 * Mirrors the document's folder elements in a tree of Node objects, so the view's rows, parents
 * and indexes resolve without walking the XML. Each index carries its Node, and byElement_ maps an
 * XML element back to its Node. Rebuild fills the mirror from kTopLevelKinds: the Folder kind
 * becomes the library root with its nested folders, and every other kind becomes a fixed entry
 * with no element. Session listener callbacks keep the mirror in step, bracketing each folder
 * insert, remove or move with Qt's begin/end row signals, and a session reset rebuilds it. Drags
 * carry folders as item MIME data, and PlanDrop turns a drop into either a move before a sibling
 * or a paste into a container.
 */
#include "ui/models/folder_tree_model.h"

#include <QApplication>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

#include <algorithm>
#include <exception>
#include <functional>

#include "ui/models/item_mime.h"

namespace tessellink {

TFolderTreeModel::TFolderTreeModel(TBookmarkSession& session, QObject* parent)
    : QAbstractItemModel(parent), session_(session) {
  // The mirror is built before listening, and the destructor stops listening, so no session event
  // reaches a model without a mirror.
  Rebuild();
  session_.AddListener(this);
}

TFolderTreeModel::~TFolderTreeModel() { session_.RemoveListener(this); }

// ---------------------------------------------------------------- the mirror

TFolderTreeModel::Node* TFolderTreeModel::AddNode(pugi::xml_node element, Node* parent, int row) {
  auto node = std::make_unique<Node>();
  // Nodes are keyed by the element's internal pointer, the same key NodeOf(element) looks up.
  node->element = element.internal_object();
  node->kind = TFolderNodeKind::Folder;
  node->parent = parent;
  Node* raw = node.get();
  auto& rows = RowsOf(parent);
  rows.insert(rows.begin() + row, std::move(node));
  // Renumbering from the insert row shifts later siblings: inserting X at 1 into A,B gives A 0, X
  // 1, B 2.
  Renumber(rows, row);
  byElement_[raw->element] = raw;
  return raw;
}

void TFolderTreeModel::AddSubfolders(Node* node) {
  int row = 0;
  for (pugi::xml_node c = pugi::xml_node(node->element).first_child(); c; c = c.next_sibling())
    if (IsFolderNode(c)) AddSubfolders(AddNode(c, node, row++));
}

void TFolderTreeModel::Forget(Node* node) {
  byElement_.erase(node->element);
  // Only map entries are removed; the Nodes are freed when their owning unique_ptr is erased, so
  // Forget must run before that erase.
  for (auto& c : node->children) Forget(c.get());
}

void TFolderTreeModel::Renumber(std::vector<std::unique_ptr<Node>>& rows, int from) {
  for (int i = std::max(from, 0); i < static_cast<int>(rows.size()); ++i) rows[static_cast<std::size_t>(i)]->row = i;
}

void TFolderTreeModel::Rebuild() {
  top_.clear();
  byElement_.clear();
  for (TFolderNodeKind kind : kTopLevelKinds) {
    if (kind == TFolderNodeKind::Folder) {
      pugi::xml_node root = session_.Root().Node();
      // Without a document root the library root entry is left out and only the fixed entries
      // remain.
      if (root) AddSubfolders(AddNode(root, nullptr, static_cast<int>(top_.size())));
      continue;
    }
    auto fixed = std::make_unique<Node>();
    fixed->kind = kind;
    fixed->row = static_cast<int>(top_.size());
    top_.push_back(std::move(fixed));
  }
}

TFolderTreeModel::Node* TFolderTreeModel::NodeOf(const QModelIndex& index) const {
  // The internal pointer is a mirror Node, valid until the mirror drops or rebuilds that node.
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

TFolderTreeModel::Node* TFolderTreeModel::NodeOf(pugi::xml_node element) const {
  const auto it = byElement_.find(element.internal_object());
  return it == byElement_.end() ? nullptr : it->second;
}

QModelIndex TFolderTreeModel::IndexOfNode(const Node* node) const {
  return node ? createIndex(node->row, 0, const_cast<Node*>(node)) : QModelIndex();
}

// ---------------------------------------------------------------- the model

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) return {};
  // RowsOf is non-const, hence the cast, though it only reads here; an invalid parent selects
  // top_.
  const auto& rows = const_cast<TFolderTreeModel*>(this)->RowsOf(NodeOf(parent));
  if (row >= static_cast<int>(rows.size())) return {};
  return createIndex(row, 0, rows[static_cast<std::size_t>(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
  const Node* node = NodeOf(child);
  return node ? IndexOfNode(node->parent) : QModelIndex();
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(const_cast<TFolderTreeModel*>(this)->RowsOf(NodeOf(parent)).size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TFolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return QStringLiteral("Folder");
  return {};
}

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeOf(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
      if (node->kind != TFolderNodeKind::Folder)
        return QString::fromUtf8(FixedEntryCaption(node->kind).data(), FixedEntryCaption(node->kind).size());
      // The Folder-kind node without a parent is the library root and shows its fixed caption
      // instead of a title.
      if (!node->parent) return QString::fromUtf8(kLibraryRootCaption);
      return QString::fromUtf8(TXMLFolderType(pugi::xml_node(node->element)).Title().data(),
                               static_cast<qsizetype>(TXMLFolderType(pugi::xml_node(node->element)).Title().size()));
    case Qt::DecorationRole:
      // Icons need the widget style, so they are given only when the application is a
      // QApplication.
      if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app->style()->standardIcon(node->kind == TFolderNodeKind::Folder ? QStyle::SP_DirIcon
                                                                                : QStyle::SP_FileDialogContentsView);
      return {};
    case KindRole: return static_cast<int>(node->kind);
    case FolderPathRole: return QString::fromStdString(FolderPath(index));
    default: return {};
  }
}

bool TFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const Node* node = NodeOf(index);
  // Only non-root folders can be renamed; an exception from the session's rename becomes a false
  // return instead of reaching the view.
  if (role != Qt::EditRole || !node || node->kind != TFolderNodeKind::Folder || !node->parent) return false;
  try {
    session_.RenameFolder(TXMLFolderType(pugi::xml_node(node->element)), value.toString().toStdString());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  if (!node) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (node->kind == TFolderNodeKind::Folder) {
    // Every folder, root included, accepts drops; only non-root folders can be renamed or dragged.
    f |= Qt::ItemIsDropEnabled;
    if (node->parent) f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
  }
  return f;
}

// ---------------------------------------------------------------- entries

TFolderNodeKind TFolderTreeModel::Kind(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node ? node->kind : TFolderNodeKind::Folder;
}

TXMLContainerType TFolderTreeModel::Container(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node && node->element ? TXMLContainerType(pugi::xml_node(node->element)) : TXMLContainerType();
}

bool TFolderTreeModel::IsFixedEntry(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node && node->kind != TFolderNodeKind::Folder;
}

QModelIndex TFolderTreeModel::FixedEntry(TFolderNodeKind kind) const {
  for (const auto& n : top_)
    if (n->kind == kind && !n->element) return IndexOfNode(n.get());
  return {};
}

QModelIndex TFolderTreeModel::LibraryRoot() const {
  for (const auto& n : top_)
    if (n->element) return IndexOfNode(n.get());
  return {};
}

QModelIndex TFolderTreeModel::IndexOf(TXMLContainerType container) const {
  return IndexOfNode(NodeOf(container.Node()));
}

std::string TFolderTreeModel::FolderPath(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  if (!node || !node->parent) return {};
  return FolderPathText(TXMLContainerType(pugi::xml_node(node->element)));
}

QModelIndex TFolderTreeModel::FindPath(const std::string& path) const {
  return IndexOf(FolderByPath(session_.Root(), path));
}

// ---------------------------------------------------------------- drag and drop

QStringList TFolderTreeModel::mimeTypes() const { return {QString::fromLatin1(kItemsMimeFormat)}; }

QMimeData* TFolderTreeModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<TXMLElement> items;
  for (const QModelIndex& i : indexes) {
    const Node* node = NodeOf(i);
    // The root and fixed entries are left out; when nothing remains, null MIME data means no drag.
    if (node && node->element && node->parent) items.emplace_back(pugi::xml_node(node->element));
  }
  return items.empty() ? nullptr : MakeItemsMime(session_, items);
}

namespace {

// What a drop on the folder tree does: put `items` into `target`, or, for one
// folder dropped on a sibling, move it to stand before that sibling.
struct TDropPlan {
  std::vector<TXMLElement> items;
  TXMLContainerType target;
  TXMLElement before;  // set: one folder to stand before this sibling
  bool valid = false;
};

TDropPlan PlanDrop(const TBookmarkSession& session, const std::vector<TDraggedItem>& dragged,
                          const std::function<bool(pugi::xml_node_struct*)>& isFolder, TXMLContainerType on,
                          TXMLContainerType between, TXMLElement beforeRow) {
  TDropPlan plan;
  for (const TDraggedItem& d : dragged) {
    const pugi::xml_node node(d.Node);
    // Folders count as known only when mirrored and not the root, bookmarks only when the session
    // finds their record; one unknown item leaves the whole plan invalid.
    const bool known = d.Kind == TItemKind::Folder ? isFolder(d.Node)
                                                   : session.FindRecord(TXMLBookmarkType(node)) != nullptr;
    if (!known) return plan;
    plan.items.emplace_back(node);
  }
  if (plan.items.empty()) return plan;
  // on is set for a drop onto an entry, and between for a drop between rows, with beforeRow as the
  // following folder or empty at the end.
  if (on) {
    // One folder dropped on a sibling stands before it; anything else goes in.
    if (plan.items.size() == 1 && IsFolderNode(plan.items[0].Node()) &&
        plan.items[0].Node().parent() == on.Node().parent() && !(plan.items[0] == on) && IsFolderNode(on.Node())) {
      // The folder's parent becomes the target, so the folder is reordered among its siblings
      // rather than nested into on.
      plan.target = TXMLContainerType(on.Node().parent());
      plan.before = on;
    } else {
      plan.target = on;
    }
  } else {
    plan.target = between;
    plan.before = beforeRow;
  }
  // The session's CanPaste decides validity, for a reorder as well as a paste.
  plan.valid = plan.target && TBookmarkSession::CanPaste(plan.items, plan.target);
  return plan;
}

}  // namespace

bool TFolderTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent) const {
  // Only moves into column 0 are accepted; a copy drop is refused.
  if (action != Qt::MoveAction || column > 0) return false;
  const Node* p = NodeOf(parent);
  if (!p || !p->element) return false;
  const auto dragged = ReadItemsMime(data, session_);
  if (dragged.empty()) return false;
  auto isFolder = [this](pugi::xml_node_struct* n) {
    const Node* node = NodeOf(pugi::xml_node(n));
    return node && node->parent;
  };
  const TXMLContainerType container(pugi::xml_node(p->element));
  TXMLElement before;
  // Rows count folder children only; a row past them leaves before empty, as for a drop after the
  // last folder.
  if (row >= 0 && row < static_cast<int>(p->children.size()))
    before = TXMLElement(pugi::xml_node(p->children[static_cast<std::size_t>(row)]->element));
  // Qt gives row -1 for a drop onto the entry itself, and a row number for a drop between its
  // children.
  const TDropPlan plan = row < 0 ? PlanDrop(session_, dragged, isFolder, container, {}, {})
                                 : PlanDrop(session_, dragged, isFolder, {}, container, before);
  return plan.valid;
}

bool TFolderTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  const Node* p = NodeOf(parent);
  auto isFolder = [this](pugi::xml_node_struct* n) {
    const Node* node = NodeOf(pugi::xml_node(n));
    return node && node->parent;
  };
  const TXMLContainerType container(pugi::xml_node(p->element));
  TXMLElement before;
  if (row >= 0 && row < static_cast<int>(p->children.size()))
    before = TXMLElement(pugi::xml_node(p->children[static_cast<std::size_t>(row)]->element));
  const auto dragged = ReadItemsMime(data, session_);
  // The plan is built again because canDropMimeData returns only whether it is valid.
  const TDropPlan plan = row < 0 ? PlanDrop(session_, dragged, isFolder, container, {}, {})
                                 : PlanDrop(session_, dragged, isFolder, {}, container, before);
  try {
    // With a sibling set, each item is moved before it one by one; otherwise all items are pasted
    // as a move into the target.
    if (plan.before) {
      // An item dropped right before itself stays where it is.
      for (const TXMLElement& item : plan.items)
        if (!(item == plan.before)) session_.MoveItem(item, plan.target, plan.before);
    }
    else
      session_.Paste(plan.items, plan.target, PasteMode::Move);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- session events

void TFolderTreeModel::BeforeInsert(const TItemEvent& e) {
  // Bookmarks are not in the tree, so only folder events matter.
  if (e.kind != TItemKind::Folder) return;
  // An unmirrored parent gets no begin call, and AfterInsert then skips the end call too, so the
  // pair stays matched.
  if (Node* p = NodeOf(e.place.parent.Node())) beginInsertRows(IndexOfNode(p), e.place.kindRow, e.place.kindRow);
}

void TFolderTreeModel::AfterInsert(const TItemEvent& e) {
  if (e.kind != TItemKind::Folder) return;
  Node* p = NodeOf(e.place.parent.Node());
  if (!p) return;
  // An inserted folder can bring subfolders, which are mirrored with it.
  AddSubfolders(AddNode(e.item.Node(), p, e.place.kindRow));
  endInsertRows();
}

void TFolderTreeModel::BeforeRemove(const TItemEvent& e) {
  if (e.kind != TItemKind::Folder) return;
  if (Node* p = NodeOf(e.place.parent.Node())) beginRemoveRows(IndexOfNode(p), e.place.kindRow, e.place.kindRow);
}

void TFolderTreeModel::AfterRemove(const TItemEvent& e) {
  if (e.kind != TItemKind::Folder) return;
  Node* p = NodeOf(e.place.parent.Node());
  if (!p) return;
  auto& rows = p->children;
  // Map entries are dropped before the erase frees the subtree, so byElement_ holds no freed
  // Nodes.
  Forget(rows[static_cast<std::size_t>(e.place.kindRow)].get());
  rows.erase(rows.begin() + e.place.kindRow);
  Renumber(rows, e.place.kindRow);
  endRemoveRows();
}

void TFolderTreeModel::BeforeMove(const TItemEvent& e) {
  if (e.kind != TItemKind::Folder) return;
  Node* from = NodeOf(e.place.parent.Node());
  Node* to = NodeOf(e.to.parent.Node());
  if (!from || !to) return;
  const int dest = RowBeforeMove(e.place.kindRow, e.to.kindRow, 1, from == to);
  // beginMoveRows returns false for a move Qt rejects, such as one into the folder's own subtree;
  // the model then falls back to a reset.
  moving_ = beginMoveRows(IndexOfNode(from), e.place.kindRow, e.place.kindRow, IndexOfNode(to), dest);
  if (!moving_) beginResetModel();  // not expected: the session refuses such moves
}

void TFolderTreeModel::AfterMove(const TItemEvent& e) {
  if (e.kind != TItemKind::Folder) return;
  Node* from = NodeOf(e.place.parent.Node());
  Node* to = NodeOf(e.to.parent.Node());
  if (!from || !to) return;
  if (!moving_) {
    Rebuild();
    endResetModel();
    return;
  }
  auto& src = from->children;
  // The Node moves with its subtree, so byElement_ keeps pointing at the same objects.
  std::unique_ptr<Node> node = std::move(src[static_cast<std::size_t>(e.place.kindRow)]);
  src.erase(src.begin() + e.place.kindRow);
  Renumber(src, e.place.kindRow);
  node->parent = to;
  auto& dst = to->children;
  dst.insert(dst.begin() + e.to.kindRow, std::move(node));
  // The whole target list is renumbered because, within one parent, the erase and the insert shift
  // different rows.
  Renumber(dst, 0);
  moving_ = false;
  endMoveRows();
}

void TFolderTreeModel::AfterChange(const TItemEvent& e) {
  if (e.kind != TItemKind::Folder) return;
  const QModelIndex i = IndexOf(TXMLContainerType(e.item.Node()));
  if (i.isValid()) emit dataChanged(i, i);
}

void TFolderTreeModel::BeforeReset() { beginResetModel(); }

void TFolderTreeModel::AfterReset() {
  // The mirror is rebuilt between the reset signals, so views never see new Nodes under old
  // indexes.
  Rebuild();
  endResetModel();
}

}  // namespace tessellink
