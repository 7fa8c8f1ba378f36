// The folder tree model over a session, offscreen.

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QtTest>

#include <memory>

#include "session/view_rules.h"
#include "support/gui/session_fixture.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/models/folder_tree_model.h"

namespace tessellink {

using test::SessionFixture;
using Paths = std::vector<std::string>;

namespace {

// Expected builds what FlattenTree should give: the four fixed top rows, then every document
// folder path under the library root's title. For example "Work\Projects\" becomes "Bookmark
// Libary\Work\Projects".
Paths Expected(TBookmarkSession& session) {
  Paths out = {"All", "Hot", "Recent", "Bookmark Libary"};
  // Each folder path ends in a backslash, and substr drops that last character before the path is
  // joined under the root's title.
  for (const std::string& p : test::DocumentFolderPaths(session)) out.push_back("Bookmark Libary\\" + p.substr(0, p.size() - 1));
  return out;
}

}  // namespace

class FolderTreeModelTest : public QObject {
  Q_OBJECT
 private slots:
  // After each session operation, the whole flattened tree must equal what the session now holds.
  // The spy counts resets across the whole run, and only "open another file" may reset the model.
  // So every operation listed after it would see a count of 1 and fail the zero check.
  void followsEverySessionChange() {
    SessionFixture f;
    TFolderTreeModel model(f.session());
    // The tester checks the model's invariants on every signal it sends while the operations run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(test::FlattenTree(model), Expected(f.session()));
    // A persistent index moves with its row. It turns invalid if the folder is removed, and then
    // the title check below is skipped.
    QPersistentModelIndex projects = model.IndexOf(f.Folder("Work\\Projects\\"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    for (const auto& op : test::SessionOperations()) {
      op.run(f);
      QVERIFY2(test::FlattenTree(model) == Expected(f.session()), op.name.c_str());
      if (op.name == "open another file") {
        QCOMPARE(resets.count(), 1);
      } else {
        QCOMPARE(resets.count(), 0);
        // The entry of a folder that stays follows it wherever it moves.
        if (projects.isValid()) QCOMPARE(model.Container(projects).Title(), std::string_view("Projects"));
      }
    }
  }

  void entriesAndPaths() {
    SessionFixture f;
    TFolderTreeModel model(f.session());
    // The three fixed entries take rows 0 to 2, and the library root takes row 3.
    QCOMPARE(model.Kind(model.index(0, 0)), TFolderNodeKind::All);
    QCOMPARE(model.Kind(model.index(1, 0)), TFolderNodeKind::Hot);
    QCOMPARE(model.Kind(model.index(2, 0)), TFolderNodeKind::Recent);
    QCOMPARE(model.LibraryRoot(), model.index(3, 0));
    QCOMPARE(model.Container(model.LibraryRoot()).Node(), f.session().Root().Node());
    // Fixed entries stand for no folder, so the container they give tests false.
    QVERIFY(!model.Container(model.index(0, 0)));
    const QModelIndex projects = model.FindPath("Work\\Projects\\");
    QCOMPARE(model.FolderPath(projects), std::string("Work\\Projects\\"));
    QCOMPARE(model.data(projects, TFolderTreeModel::FolderPathRole).toString(), QStringLiteral("Work\\Projects\\"));
    // The library root and the fixed entries both have an empty path. FindPath("") therefore finds
    // nothing, and the root is reached only through LibraryRoot.
    QCOMPARE(model.FolderPath(model.LibraryRoot()), std::string());
    QCOMPARE(model.FolderPath(model.index(0, 0)), std::string());
    QVERIFY(!model.FindPath("").isValid());
    QVERIFY(model.IsFixedEntry(model.index(2, 0)));
    QVERIFY(!model.IsFixedEntry(model.LibraryRoot()));
  }

  void renamesInPlaceOnlyFolders() {
    SessionFixture f;
    TFolderTreeModel model(f.session());
    const QModelIndex empty = model.FindPath("Empty\\");
    QVERIFY(model.flags(empty) & Qt::ItemIsEditable);
    // Leading and trailing spaces and tabs are trimmed before the title is stored, as the next
    // check shows.
    QVERIFY(model.setData(empty, QStringLiteral("  Renamed \t")));
    QCOMPARE(model.data(empty).toString(), QStringLiteral("Renamed"));
    QVERIFY(!(model.flags(model.LibraryRoot()) & Qt::ItemIsEditable));
    // Only folders can be renamed. The library root and the fixed entries refuse setData, and the
    // root keeps its title.
    QVERIFY(!model.setData(model.LibraryRoot(), QStringLiteral("X")));
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("X")));
    QCOMPARE(model.data(model.LibraryRoot()).toString(), QStringLiteral("Bookmark Libary"));
  }

  void drops_data() {
    QTest::addColumn<QString>("dragged");  // a folder path, or "bookmark:" and a title
    QTest::addColumn<QString>("target");   // a folder path, "" for the library root
    QTest::addColumn<int>("row");          // -1: on the target
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("paths");  // afterwards
    QTest::addColumn<QString>("bookmarkIn");  // where the dragged bookmark is afterwards

    const auto add = [](const char* name, const QString& dragged, const QString& target, int row, bool accepted,
                        const QStringList& paths, const QString& bookmarkIn = {}) {
      QTest::newRow(name) << dragged << target << row << accepted << paths << bookmarkIn;
    };
    // These are the document's folder paths in order, as they stand before any drop.
    const QStringList unchanged = {"Work\\", "Work\\Projects\\", "Empty\\"};
    // A folder may not go into itself or any of its descendants, neither onto the target nor
    // between its rows.
    add("folder into its own subfolder", "Work\\", "Work\\Projects\\", -1, false, unchanged);
    add("folder onto itself", "Work\\", "Work\\", -1, false, unchanged);
    add("folder into itself between rows", "Work\\", "Work\\", 0, false, unchanged);
    // A folder dropped onto a sibling (same parent) is placed before it, not inside it, so Empty
    // moves ahead of Work.
    add("folder onto a sibling stands before it", "Empty\\", "Work\\", -1, true,
        {"Empty\\", "Work\\", "Work\\Projects\\"});
    // A folder dropped onto a folder that is not its sibling goes inside that folder as a child.
    add("folder onto another folder goes in", "Empty\\", "Work\\Projects\\", -1, true,
        {"Work\\", "Work\\Projects\\", "Work\\Projects\\Empty\\"});
    // A subfolder dropped on the root itself becomes its last child, after Empty.
    add("subfolder onto the library root", "Work\\Projects\\", "", -1, true, {"Work\\", "Empty\\", "Projects\\"});
    add("folder between rows", "Empty\\", "", 0, true, {"Empty\\", "Work\\", "Work\\Projects\\"});
    // Bookmark drops leave the folders alone. A drop on the bookmark's own folder is still
    // accepted, and the bookmark stays there.
    add("bookmark onto a folder", "bookmark:A", "Empty\\", -1, true, unchanged, "Empty\\");
    add("bookmark onto its own folder", "bookmark:P1", "Work\\Projects\\", -1, true, unchanged, "Work\\Projects\\");
  }

  void drops() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(int, row);
    QFETCH(bool, accepted);
    QFETCH(QStringList, paths);
    QFETCH(QString, bookmarkIn);
    SessionFixture f;
    TFolderTreeModel tree(f.session());
    TBookmarkListModel list(f.session());
    QAbstractItemModelTester treeTester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The list must show the bookmarks so that IndexOf can find the dragged one and build its mime
    // data.
    list.Show(TListSource::OfKind(TFolderNodeKind::All, {}, 20));

    std::unique_ptr<QMimeData> data;
    TXMLBookmarkType bookmark;
    if (dragged.startsWith("bookmark:")) {
      // mid(9) strips the nine characters of "bookmark:", which leaves the title.
      bookmark = f.BookmarkTitled(dragged.mid(9).toStdString());
      data.reset(list.mimeData({list.IndexOf(f.session().FindRecord(bookmark))}));
      // The text part of a bookmark drag carries its href.
      QCOMPARE(data->text(), QString::fromStdString(std::string(bookmark.Href())));
    } else {
      data.reset(tree.mimeData({tree.FindPath(dragged.toStdString())}));
    }
    QVERIFY(data);
    const QModelIndex parent = target.isEmpty() ? tree.LibraryRoot() : tree.FindPath(target.toStdString());
    QVERIFY(parent.isValid());
    // canDropMimeData and dropMimeData must agree: a refused drop changes nothing.
    QCOMPARE(tree.canDropMimeData(data.get(), Qt::MoveAction, row, 0, parent), accepted);
    QCOMPARE(tree.dropMimeData(data.get(), Qt::MoveAction, row, 0, parent), accepted);
    QStringList now;
    for (const auto& p : test::DocumentFolderPaths(f.session())) now << QString::fromStdString(p);
    QCOMPARE(now, paths);
    // The four fixed rows plus one row per folder show that the tree followed the move.
    QCOMPARE(test::FlattenTree(tree).size(), std::size_t(4 + paths.size()));
    // The bookmark's parent node after the drop gives the folder path it now sits in.
    if (bookmark)
      QCOMPARE(QString::fromStdString(FolderPathText(TXMLContainerType(bookmark.Node().parent()))), bookmarkIn);
  }

  void refusesDataItDoesNotKnow() {
    SessionFixture f;
    SessionFixture other;
    TFolderTreeModel tree(f.session());
    TFolderTreeModel otherTree(other.session());
    TBookmarkListModel list(f.session());
    list.Show(TListSource::OfKind(TFolderNodeKind::All, {}, 20));
    const QModelIndex empty = tree.FindPath("Empty\\");

    // A folder of another open document.
    std::unique_ptr<QMimeData> foreign(otherTree.mimeData({otherTree.FindPath("Work\\")}));
    // A folder dragged from the tree of another session is refused, even though a folder with that
    // path exists here.
    QVERIFY(!tree.canDropMimeData(foreign.get(), Qt::MoveAction, -1, 0, empty));
    // A bookmark deleted after its drag began.
    const TXMLBookmarkType b = f.BookmarkTitled("B");
    std::unique_ptr<QMimeData> stale(list.mimeData({list.IndexOf(f.session().FindRecord(b))}));
    // Removing the bookmark after its mime data was made leaves the drag pointing at a record that
    // no longer exists.
    f.session().Remove(std::vector<TXMLBookmarkType>{b});
    QVERIFY(!tree.canDropMimeData(stale.get(), Qt::MoveAction, -1, 0, empty));
    QVERIFY(!tree.dropMimeData(stale.get(), Qt::MoveAction, -1, 0, empty));
    // Plain text, and a drop on a fixed entry.
    QMimeData text;
    text.setText("http://x/");
    QVERIFY(!tree.canDropMimeData(&text, Qt::MoveAction, -1, 0, empty));
    std::unique_ptr<QMimeData> work(tree.mimeData({tree.FindPath("Work\\")}));
    // Fixed entries take no drops, even of a folder that could otherwise move.
    QVERIFY(!tree.canDropMimeData(work.get(), Qt::MoveAction, -1, 0, tree.index(0, 0)));
    // The library root and the fixed entries are never dragged.
    QVERIFY(!(tree.flags(tree.LibraryRoot()) & Qt::ItemIsDragEnabled));
    // mimeData gives null as soon as the selection holds the root or a fixed entry.
    QVERIFY(!tree.mimeData({tree.LibraryRoot(), tree.index(1, 0)}));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::FolderTreeModelTest)
#include "folder_tree_model_test.moc"
