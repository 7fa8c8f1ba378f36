// The commands of TBookmarkSession that take items out of their places:
// removing, pasting and moving, one item or many at once.

#include <unordered_set>
#include <utility>

#include "session/bookmark_session.h"
#include "session/bookmark_session_detail.h"
#include "store/xbel_namespaces.h"

namespace tessellink {

using namespace session_detail;

void TBookmarkSession::RemoveOne(pugi::xml_node node) { RemoveWith(EventFor(node)); }

void TBookmarkSession::RemoveWith(TItemEvent e) {
  const pugi::xml_node node = e.item.Node();
  Tell([&](ISessionListener& l) { l.BeforeRemove(e); });
  for (int i = 0; i < e.recordCount; ++i)
    byNode_.erase(records_[static_cast<std::size_t>(e.recordFirst + i)]->Bookmark.Node().internal_object());
  records_.Erase(static_cast<std::size_t>(e.recordFirst), static_cast<std::size_t>(e.recordCount));
  TXbelBuilder::RemoveNode(TXMLElement(node));
  e.item = TXMLElement();
  Tell([&](ISessionListener& l) { l.AfterRemove(e); });
}

void TBookmarkSession::Remove(std::span<const TXMLElement> items) {
  const pugi::xml_node root = Root().Node();
  for (TXMLElement item : items) CheckItem(item, root);
  // An item inside another one of the list goes with that one; its handle
  // would be gone by its turn.
  std::unordered_set<pugi::xml_node_struct*> listed;
  for (TXMLElement item : items) listed.insert(item.Node().internal_object());
  std::vector<pugi::xml_node> doomed;
  std::unordered_set<pugi::xml_node_struct*> taken;
  for (TXMLElement item : items) {
    bool inner = false;
    for (pugi::xml_node p = item.Node().parent(); p && !inner; p = p.parent())
      inner = listed.count(p.internal_object()) != 0;
    if (!inner && taken.insert(item.Node().internal_object()).second) doomed.push_back(item.Node());
  }
  if (doomed.size() == 1)
    RemoveOne(doomed.front());
  else if (doomed.size() > 1)
    RemoveMany(doomed);
  if (!doomed.empty()) Changed(TSaveWhen::Now);
}

// Items none of which holds another, removed in their order. Their figures
// come from one walk beforehand; each removal lowers the figures of the
// items after it (records) and of its later siblings (rows).
void TBookmarkSession::RemoveMany(std::span<const pugi::xml_node> nodes) {
  const std::vector<TItemEvent> events = EventsFor(nodes);
  // Records removed so far, by their first position before any removal.
  std::vector<int> gone(records_.size() + 1, 0);  // a Fenwick tree
  const auto goneBefore = [&](int at) {
    int sum = 0;
    for (int i = at; i > 0; i -= i & -i) sum += gone[static_cast<std::size_t>(i)];
    return sum;
  };
  const auto addGone = [&](int at, int count) {
    for (int i = at + 1; i < static_cast<int>(gone.size()); i += i & -i) gone[static_cast<std::size_t>(i)] += count;
  };
  struct Left {
    int row;
    TItemKind kind;
  };
  std::unordered_map<pugi::xml_node_struct*, std::vector<Left>> leftParent;
  TBulk bulk(*this);
  for (const TItemEvent& planned : events) {
    TItemEvent e = planned;
    e.recordFirst -= goneBefore(planned.recordFirst);
    std::vector<Left>& left = leftParent[planned.place.parent.Node().internal_object()];
    for (const Left& l : left) {
      if (l.row >= planned.place.row) continue;
      --e.place.row;
      if (l.kind == e.kind) --e.place.kindRow;
    }
    RemoveWith(e);
    addGone(planned.recordFirst, planned.recordCount);
    left.push_back({planned.place.row, planned.kind});
  }
}

void TBookmarkSession::Remove(std::span<const TXMLBookmarkType> bookmarks) {
  std::vector<TXMLElement> items(bookmarks.begin(), bookmarks.end());
  Remove(std::span<const TXMLElement>(items));
}

bool TBookmarkSession::CanPaste(std::span<const TXMLElement> items, TXMLContainerType target) {
  const pugi::xml_node t = target.Node();
  if (!t || !(IsFolderNode(t) || (t.parent() && t.parent().type() == pugi::node_document))) return false;
  for (TXMLElement item : items) {
    const pugi::xml_node n = item.Node();
    if (!n || !IsItem(n) || n.root() != t.root()) return false;
    if (IsFolderNode(n) && Holds(item, target)) return false;
  }
  return true;
}

namespace {

void CheckPaste(std::span<const TXMLElement> items, TXMLContainerType target, const pugi::xml_node& root) {
  CheckContainer(target, root);
  for (TXMLElement item : items) {
    CheckItem(item, root);
    if (TBookmarkSession::Holds(item, target))
      throw AppError("A folder cannot be put into itself or one of its own subfolders.");
  }
}

}  // namespace

bool TBookmarkSession::MoveOne(pugi::xml_node node, pugi::xml_node parent, pugi::xml_node before) {
  TItemEvent e = EventFor(node);
  e.to = PlaceBefore(parent, before, e.kind, node);
  const bool sameParent = node.parent() == parent;
  if (sameParent && e.to.row == e.place.row) return false;  // it stays where it is
  const int insertAt = RecordsBefore(parent, before);
  e.recordTo = insertAt > e.recordFirst ? insertAt - e.recordCount : insertAt;
  MoveWith(e, parent, before);
  return true;
}

void TBookmarkSession::MoveWith(TItemEvent& e, pugi::xml_node parent, pugi::xml_node before) {
  const pugi::xml_node node = e.item.Node();
  Tell([&](ISessionListener& l) { l.BeforeMove(e); });
  TNamespaceCarrier carrier(parent);
  if (before)
    carrier.InsertBefore(node, before, CarryMode::Move);
  else
    carrier.Append(node, CarryMode::Move);
  // The records travel with their bookmarks: the same objects, in a new place.
  MoveRecords(e.recordFirst, e.recordCount, e.recordTo);
  Tell([&](ISessionListener& l) { l.AfterMove(e); });
}

// Paste by moving, for items none of which holds another nor comes twice:
// each goes last into `target` in turn. The figures come from one walk
// beforehand and are carried along the moves: an item's records by the moves
// of the ones before it, its row by the siblings that left before it, the
// target's end by what joined it. False when nothing moved.
bool TBookmarkSession::MoveManyToEnd(std::span<const pugi::xml_node> nodes, pugi::xml_node target) {
  std::vector<TItemEvent> events = EventsFor(nodes);
  std::vector<int> at(events.size());  // where each item's records stand now
  for (std::size_t i = 0; i < events.size(); ++i) at[i] = events[i].recordFirst;
  int targetRows = 0, targetKind[2] = {0, 0};
  for (pugi::xml_node c = target.first_child(); c; c = c.next_sibling()) {
    if (!IsItem(c)) continue;
    ++targetRows;
    ++targetKind[IsFolderNode(c) ? 1 : 0];
  }
  int insertAt = RecordsBefore(target, {});
  struct Left {
    int row;
    TItemKind kind;
  };
  std::unordered_map<pugi::xml_node_struct*, std::vector<Left>> leftParent;
  bool moved = false;
  std::optional<TBulk> bulk;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const TItemEvent& planned = events[i];
    TItemEvent e = planned;
    const pugi::xml_node node = e.item.Node();
    const pugi::xml_node from = node.parent();
    std::vector<Left>& left = leftParent[from.internal_object()];
    for (const Left& l : left) {
      if (l.row >= planned.place.row) continue;
      --e.place.row;
      if (l.kind == e.kind) --e.place.kindRow;
    }
    // An empty folder has no record to follow; it is counted afresh.
    e.recordFirst = e.recordCount > 0 ? at[i] : RecordsBefore(from, node);
    const bool inTarget = from == target;
    const int kind = e.kind == TItemKind::Folder ? 1 : 0;
    e.to.parent = TXMLContainerType(target);
    e.to.row = targetRows - (inTarget ? 1 : 0);
    e.to.kindRow = targetKind[kind] - (inTarget ? 1 : 0);
    if (inTarget && e.to.row == e.place.row) continue;  // last there already
    e.recordTo = insertAt > e.recordFirst ? insertAt - e.recordCount : insertAt;
    if (!bulk) bulk.emplace(*this);
    MoveWith(e, target, {});
    moved = true;
    left.push_back({planned.place.row, planned.kind});
    if (!inTarget) {
      ++targetRows;
      ++targetKind[kind];
    }
    insertAt = e.recordTo + e.recordCount;
    // The records of the items still to come followed this move.
    const int f = e.recordFirst, c = e.recordCount, t = e.recordTo;
    if (c == 0 || t == f) continue;
    for (std::size_t j = i + 1; j < events.size(); ++j) {
      int& p = at[j];
      if (p >= f && p < f + c)
        p = p - f + t;
      else if (t < f && p >= t && p < f)
        p += c;
      else if (t > f && p >= f + c && p < t + c)
        p -= c;
    }
  }
  return moved;
}

TXMLElement TBookmarkSession::CopyOne(pugi::xml_node node, pugi::xml_node parent) {
  TItemEvent e;
  e.kind = KindOf(node);
  e.place = PlaceAtEnd(parent, e.kind);
  e.recordFirst = RecordsBefore(parent, {});
  e.recordCount = CountBookmarks(node);
  return CopyWith(node, parent, e);
}

TXMLElement TBookmarkSession::CopyWith(pugi::xml_node node, pugi::xml_node parent, TItemEvent e) {
  Tell([&](ISessionListener& l) { l.BeforeInsert(e); });
  const pugi::xml_node placed = TNamespaceCarrier(parent).Append(node, CarryMode::Copy);
  AddRecords(placed, static_cast<std::size_t>(e.recordFirst));
  e.item = TXMLElement(placed);
  Tell([&](ISessionListener& l) { l.AfterInsert(e); });
  return e.item;
}

std::vector<TXMLElement> TBookmarkSession::Paste(std::span<const TXMLElement> items, TXMLContainerType target,
                                                 PasteMode mode) {
  CheckPaste(items, target, Root().Node());
  std::vector<TXMLElement> placed;
  bool changed = false;
  if (mode == PasteMode::Move && items.size() > 1) {
    std::unordered_set<pugi::xml_node_struct*> listed;
    for (TXMLElement item : items) listed.insert(item.Node().internal_object());
    bool simple = listed.size() == items.size();
    for (std::size_t i = 0; i < items.size() && simple; ++i)
      for (pugi::xml_node p = items[i].Node().parent(); p && simple; p = p.parent())
        simple = listed.count(p.internal_object()) == 0;
    if (simple) {
      std::vector<pugi::xml_node> nodes;
      nodes.reserve(items.size());
      for (TXMLElement item : items) nodes.push_back(item.Node());
      if (MoveManyToEnd(nodes, target.Node())) Changed(TSaveWhen::Now);
      return std::vector<TXMLElement>(items.begin(), items.end());
    }
  }
  if (mode == PasteMode::Copy && items.size() > 1) {
    // Each copy goes last: the target's end is counted once and carried on.
    const pugi::xml_node parent = target.Node();
    TItemEvent end;
    end.place.parent = TXMLContainerType(parent);
    end.place.row = 0;
    int kindRows[2] = {0, 0};
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
      if (!IsItem(c)) continue;
      ++end.place.row;
      ++kindRows[IsFolderNode(c) ? 1 : 0];
    }
    end.recordFirst = RecordsBefore(parent, {});
    TBulk bulk(*this);
    for (TXMLElement item : items) {
      TItemEvent e = end;
      e.kind = KindOf(item.Node());
      const int kind = e.kind == TItemKind::Folder ? 1 : 0;
      e.place.kindRow = kindRows[kind];
      e.recordCount = CountBookmarks(item.Node());
      placed.push_back(CopyWith(item.Node(), parent, e));
      ++end.place.row;
      ++kindRows[kind];
      end.recordFirst += e.recordCount;
    }
    changed = true;
  }
  if (mode == PasteMode::Move || items.size() == 1) {
    std::optional<TBulk> bulk;
    if (items.size() > 1) bulk.emplace(*this);
    for (TXMLElement item : items) {
      if (mode == PasteMode::Copy) {
        placed.push_back(CopyOne(item.Node(), target.Node()));
        changed = true;
      } else {
        changed = MoveOne(item.Node(), target.Node(), {}) || changed;
        placed.push_back(item);
      }
    }
  }
  if (changed) Changed(TSaveWhen::Now);
  return placed;
}

void TBookmarkSession::MoveItem(TXMLElement item, TXMLContainerType parent, TXMLElement sibling) {
  const TXMLElement items[] = {item};
  CheckPaste(items, parent, Root().Node());
  if (sibling && (sibling.Node().parent() != parent.Node() || sibling == item))
    throw AppError("The item can only be put before another item of the same folder.");
  if (MoveOne(item.Node(), parent.Node(), sibling.Node())) Changed(TSaveWhen::Now);
}

}  // namespace tessellink
