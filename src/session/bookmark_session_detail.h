#pragma once
// What the two files of TBookmarkSession share: small questions about nodes,
// the checks of the items a command is given, and the telling of listeners.
// Only bookmark_session*.cpp include it.

#include <algorithm>
#include <vector>

#include "common/errors.h"
#include "session/bookmark_session.h"

namespace tessellink::session_detail {

inline bool IsItem(const pugi::xml_node& node) { return IsBookmarkNode(node) || IsFolderNode(node); }

inline TItemKind KindOf(const pugi::xml_node& node) {
  return IsFolderNode(node) ? TItemKind::Folder : TItemKind::Bookmark;
}

inline bool OfKind(const pugi::xml_node& node, TItemKind kind) {
  return kind == TItemKind::Folder ? IsFolderNode(node) : IsBookmarkNode(node);
}

inline int CountBookmarks(pugi::xml_node item) {
  if (IsBookmarkNode(item)) return 1;
  int count = 0;
  for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling())
    if (IsItem(c)) count += CountBookmarks(c);
  return count;
}

inline void CheckContainer(TXMLContainerType target, const pugi::xml_node& root) {
  const pugi::xml_node node = target.Node();
  if (!node || node.root() != root.root() || (node != root && !IsFolderNode(node)))
    throw AppError("The place is not a folder of the open document.");
}

inline void CheckItem(TXMLElement item, const pugi::xml_node& root) {
  const pugi::xml_node node = item.Node();
  if (node == root) throw AppError("Cannot delete the root folder!");
  if (!node || node.root() != root.root() || !IsItem(node) || !TBookmarkSession::Holds(TXMLElement(root), item))
    throw AppError("The item is not a bookmark or folder of the open document.");
}

}  // namespace tessellink::session_detail

namespace tessellink {

template <typename F>
void TBookmarkSession::Tell(F&& f) {
  // A listener may remove itself (or another) while it is told.
  const std::vector<ISessionListener*> listeners = listeners_;
  for (ISessionListener* l : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

// Brackets a command's many changes with BeforeBulk and AfterBulk, also when
// one of them throws.
class TBookmarkSession::TBulk {
 public:
  explicit TBulk(TBookmarkSession& s) : s_(s) { s_.Tell([](ISessionListener& l) { l.BeforeBulk(); }); }
  ~TBulk() { s_.Tell([](ISessionListener& l) { l.AfterBulk(); }); }
  TBulk(const TBulk&) = delete;
  TBulk& operator=(const TBulk&) = delete;

 private:
  TBookmarkSession& s_;
};

}  // namespace tessellink
