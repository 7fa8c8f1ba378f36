#pragma once
// Drag data of bookmarks and folders: the element handles of this process's
// open document, plus the links as text for other programs. A drop checks
// every handle against the session before it touches one: the document may
// have changed since the drag began.

#include <QMimeData>

#include <vector>

#include "session/bookmark_session.h"

namespace tessellink {

inline constexpr const char* kItemsMimeFormat = "application/x-tessellink-items";

struct TDraggedItem {
  TItemKind Kind = TItemKind::Bookmark;
  pugi::xml_node_struct* Node = nullptr;  // not to be used before it is checked
};

QMimeData* MakeItemsMime(const TBookmarkSession& session, const std::vector<TXMLElement>& items);
// The dragged items when the data comes from this process and `session`;
// empty otherwise.
std::vector<TDraggedItem> ReadItemsMime(const QMimeData* data, const TBookmarkSession& session);

}  // namespace tessellink
