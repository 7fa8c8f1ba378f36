/*
 * Builds a bookmark session for tests: the fixture writes a document into its temporary folder and
 * opens it, then finds folders by backslash path and bookmarks by title. DocumentFolderPaths walks
 * the document's folders in tree order, and FlattenTree walks a Qt item model's rows the same way,
 * so a test can compare the document with a view. SessionOperations returns named steps that each
 * run against one fixture. Later steps look up items that earlier steps created or renamed (C, AA,
 * Later, Deep, Full), so the list must run in order on the same fixture.
 */
#include "support/gui/session_fixture.h"

#include "session/view_rules.h"
#include "store/xbel_builder.h"

namespace tessellink::test {

// Tags sit in metadata elements under one owner, as space-separated words, and P1 carries the Hot
// tag. The root's info holds two bundles whose lines are separated by CRLF. The separator in Work
// and the Empty folder give the operations an odd child and a childless folder to act on.
const char* const kViewsDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://a/' added='2024-01-01'><title>A</title>"
    "<info><metadata owner='http://www.tessellink.net/xbel/tags'>news</metadata></info></bookmark>"
    "<bookmark href='http://b/' added='2024-01-02'><title>B</title></bookmark>"
    "<folder><title>Work</title>"
    "<bookmark href='http://w1/'><title>W1</title>"
    "<info><metadata owner='http://www.tessellink.net/xbel/tags'>work news</metadata></info></bookmark>"
    "<folder><title>Projects</title>"
    "<bookmark href='http://p1/'><title>P1</title>"
    "<info><metadata owner='http://www.tessellink.net/xbel/tags'>[Hot] work</metadata></info></bookmark>"
    "<bookmark href='http://p2/'><title>P2</title></bookmark></folder>"
    "<separator/><bookmark href='http://w2/'><title>W2</title></bookmark></folder>"
    "<folder><title>Empty</title></folder>"
    "<info><metadata owner='bundle'><bundle title='Daily'>news\r\nsport\r\n</bundle>"
    "<bundle title='Work'>work\r\n</bundle></metadata></info>"
    "</xbel>";

// session_ is built in the initializer list from dir_.path(), which needs dir_ declared before
// session_ so that the folder exists first.
SessionFixture::SessionFixture(const std::string& xml) : session_(dir_.path(), nullptr) {
  WriteFile(dir_ / "views.xbel", xml);
  session_.Open(dir_ / "views.xbel");
}

// An empty path means the root. Any other path goes to FolderByPath in the backslash-terminated
// form the table uses, such as "Work\Projects\".
TXMLContainerType SessionFixture::Folder(const std::string& path) {
  if (path.empty()) return session_.Root();
  return FolderByPath(session_.Root(), path);
}

// Scans the session's records in order and returns the first one with an equal title. If no title
// matches, it returns a default-constructed bookmark.
TXMLBookmarkType SessionFixture::BookmarkTitled(const std::string& title) {
  for (TBmkRec* r : session_.Records())
    if (r->Title() == title) return r->Bookmark;
  return {};
}

// The file is opened through the same session, and the operation table uses this as its reset
// step.
void SessionFixture::OpenOther(const std::string& xml, const std::string& name) {
  WriteFile(dir_ / name, xml);
  session_.Open(dir_ / name);
}

namespace {

// Walks depth first in pre-order, recording a folder's path before those of its subfolders.
// Children that are not folders are skipped and never entered.
void Paths(pugi::xml_node container, std::vector<std::string>& out) {
  for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
    if (!IsFolderNode(c)) continue;
    out.push_back(FolderPathText(TXMLContainerType(c)));
    Paths(c, out);
  }
}

// Joins the display texts of column 0 with backslashes. For example, a row "Projects" under "Work"
// under a top row "Top" yields "Top\Work\Projects", and top-level rows have no prefix.
void Flatten(const QAbstractItemModel& model, const QModelIndex& parent, const QString& prefix,
             std::vector<std::string>& out) {
  for (int r = 0; r < model.rowCount(parent); ++r) {
    const QModelIndex i = model.index(r, 0, parent);
    const QString path = prefix.isEmpty() ? i.data().toString() : prefix + "\\" + i.data().toString();
    out.push_back(path.toStdString());
    Flatten(model, i, path, out);
  }
}

}  // namespace

std::vector<std::string> DocumentFolderPaths(TBookmarkSession& session) {
  std::vector<std::string> out;
  Paths(session.Root().Node(), out);
  return out;
}

std::vector<std::string> FlattenTree(const QAbstractItemModel& model) {
  std::vector<std::string> out;
  // Starts from the invalid index, which stands for the model's top level, with an empty prefix.
  Flatten(model, {}, {}, out);
  return out;
}

std::vector<SessionOperation> SessionOperations() {
  using F = SessionFixture;
  // Builds the form values that the add and edit steps pass to the session.
  const auto field = [](const char* title, const char* href, const char* tags) {
    TBookmarkFields f;
    f.title = title;
    f.href = href;
    f.tags = tags;
    return f;
  };
  return {
      {"add bookmark to root", [=](F& f) { f.session().AddBookmark(f.Folder(""), field("C", "http://c/", "sport")); }},
      {"add bookmark to Projects",
       [=](F& f) { f.session().AddBookmark(f.Folder("Work\\Projects\\"), field("P0", "http://p0/", "news new")); }},
      {"add folder to root", [](F& f) { f.session().AddFolder(f.Folder(""), "Later"); }},
      {"add folder to Projects", [](F& f) { f.session().AddFolder(f.Folder("Work\\Projects\\"), "Deep"); }},
      {"edit bookmark", [=](F& f) { f.session().EditBookmark(f.BookmarkTitled("A"), field("AA", "http://aa/", "sport")); }},
      {"toggle hot", [](F& f) {
         // Toggles P1, which is already Hot, and B, which is not, in one call.
         const TXMLBookmarkType b[] = {f.BookmarkTitled("P1"), f.BookmarkTitled("B")};
         f.session().ToggleHot(b);
       }},
      {"rename folder", [](F& f) { f.session().RenameFolder(TXMLFolderType(f.Folder("Empty\\").Node()), "Full"); }},
      {"copy folder with subfolders",
       [](F& f) {
         // Copies Work, with its subfolders, into the folder that the rename step just created.
         const TXMLElement items[] = {f.Folder("Work\\")};
         f.session().Paste(items, f.Folder("Full\\"), PasteMode::Copy);
       }},
      // Many items at once, from several folders (one bulk each).
      {"move many across folders",
       [](F& f) {
         // C sits in the root and the other two sit in folders, so one paste takes items from
         // several source folders.
         const TXMLElement items[] = {f.BookmarkTitled("P2"), f.BookmarkTitled("C"), f.BookmarkTitled("W2")};
         f.session().Paste(items, f.Folder("Full\\Work\\Projects\\"), PasteMode::Move);
       }},
      {"copy many across folders",
       [](F& f) {
         // Mixes two bookmarks and a folder in one copy.
         const TXMLElement items[] = {f.BookmarkTitled("AA"), f.Folder("Work\\Projects\\Deep\\"), f.BookmarkTitled("B")};
         f.session().Paste(items, f.Folder("Work\\Projects\\"), PasteMode::Copy);
       }},
      {"remove scattered items",
       [](F& f) {
         // Removes items from different parents in a single call.
         const TXMLElement items[] = {f.BookmarkTitled("P1"), f.BookmarkTitled("AA"),
                                      f.Folder("Work\\Projects\\Deep\\")};
         f.session().Remove(items);
       }},
      {"move bookmark to another folder",
       [](F& f) {
         const TXMLElement items[] = {f.BookmarkTitled("W1")};
         // Moves W1 up to the root.
         f.session().Paste(items, f.Folder(""), PasteMode::Move);
       }},
      {"move folder before a sibling",
       [](F& f) { f.session().MoveItem(f.Folder("Later\\"), f.Folder(""), f.Folder("Work\\")); }},
      {"move folder down among siblings",
       [](F& f) { f.session().MoveItem(f.Folder("Later\\"), f.Folder(""), f.Folder("Full\\")); }},
      {"move folder into another folder",
       [](F& f) { f.session().MoveItem(f.Folder("Work\\"), f.Folder("Full\\Work\\Projects\\")); }},
      {"remove bookmark", [](F& f) { f.session().Remove(std::vector<TXMLBookmarkType>{f.BookmarkTitled("B")}); }},
      {"remove folder with content",
       [](F& f) {
         // Removing the copied Work folder also takes everything inside it.
         const TXMLElement items[] = {f.Folder("Full\\Work\\")};
         f.session().Remove(items);
       }},
      {"save bundles", [](F& f) {
         // A bundle list with one entry, saved over the document's two bundles.
         TBundleList list;
         list.Add("Only");
         f.session().SaveBundles(list);
       }},
      {"open another file", [](F& f) { f.OpenOther(kViewsDocument); }},
  };
}

}  // namespace tessellink::test
