#pragma once
// A session over a small bookmark file in a temporary folder, and a table of
// the session's changes that model tests run with QAbstractItemModelTester
// watching.

#include <QAbstractItemModel>

#include <functional>
#include <string>
#include <vector>

#include "session/bookmark_session.h"
#include "support/test_support.h"

namespace tessellink::test {

// Root: A, B; Work (W1, Projects (P1 [Hot], P2), W2); Empty; a bundle Daily.
extern const char* const kViewsDocument;

class SessionFixture {
 public:
  explicit SessionFixture(const std::string& xml = kViewsDocument);
  TBookmarkSession& session() { return session_; }
  const TempDir& dir() const { return dir_; }
  // The first folder with this path ("Work\Projects\"); the root for "".
  TXMLContainerType Folder(const std::string& path);
  TXMLBookmarkType BookmarkTitled(const std::string& title);
  // Writes `xml` to a new file in the folder and opens it.
  void OpenOther(const std::string& xml, const std::string& name = "other.xbel");

 private:
  TempDir dir_;
  TBookmarkSession session_;
};

// The document's folder paths in tree order.
std::vector<std::string> DocumentFolderPaths(TBookmarkSession& session);
// Every row of a tree model, each as the path of display texts from the top
// ("Bookmark Libary\Work\Projects"), in tree order.
std::vector<std::string> FlattenTree(const QAbstractItemModel& model);

struct SessionOperation {
  std::string name;
  std::function<void(SessionFixture&)> run;
};
// Inserts, removes, moves, changes and a reset, in an order each can follow.
std::vector<SessionOperation> SessionOperations();

}  // namespace tessellink::test
