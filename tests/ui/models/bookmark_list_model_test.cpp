// The bookmark list model over a session, offscreen.

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QtTest>

#include <algorithm>
#include <set>

#include "session/view_rules.h"
#include "support/gui/session_fixture.h"
#include "ui/models/bookmark_list_model.h"

namespace tessellink {

using test::SessionFixture;

namespace {

// Reads the Title cell of each row through ColumnOf, so it works whatever column layout is set.
QStringList Titles(const TBookmarkListModel& model) {
  QStringList out;
  for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, model.ColumnOf(TBmkColumn::Title)).data().toString();
  return out;
}

// Duplicates collapse in the set, so a size smaller than the row vector means a record is listed
// twice.
std::set<const TBmkRec*> AsSet(const std::vector<TBmkRec*>& rows) { return {rows.begin(), rows.end()}; }

}  // namespace

class BookmarkListModelTest : public QObject {
  Q_OBJECT
 private slots:
  // Each of six sources is run sorted by column 1 and unsorted (99). A negative column means
  // descending on its absolute value.
  void followsEverySessionChange_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("sortColumn");  // 99: no sort
    for (const char* source : {"All", "Projects", "Root", "Hot", "tag news", "search"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1 by title").arg(source))) << QString(source) << 1;
      QTest::newRow(qPrintable(QStringLiteral("%1 unsorted").arg(source))) << QString(source) << 99;
    }
    QTest::newRow("All by visits descending") << QStringLiteral("All") << -3;
  }

  void followsEverySessionChange() {
    QFETCH(QString, source);
    QFETCH(int, sortColumn);
    SessionFixture f;
    TBookmarkListModel model(f.session());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // For example, -3 becomes column 3 descending, and 1 becomes column 1 ascending.
    model.SetSortState(sortColumn < 0 ? TSortState{-sortColumn, TSortDirection::Descending}
                                      : TSortState{sortColumn, TSortDirection::Ascending});
    TListSource s;
    if (source == "All") s = TListSource::OfKind(TFolderNodeKind::All, {}, 20);
    if (source == "Projects") s = TListSource::Folder(f.Folder("Work\\Projects\\"));
    if (source == "Root") s = TListSource::Folder(f.Folder(""));
    if (source == "Hot") s = TListSource::OfKind(TFolderNodeKind::Hot, {}, 20);
    if (source == "tag news") s = TListSource::ForTag("news");
    // The search matches "p" in the title or the link.
    if (source == "search") s = TListSource::ForSearch(QuickSearchCondition("p", sfTitle | sfLink));
    model.Show(s);
    // Sets whose membership does not hang on the texts match their source at every step.
    const bool exact = source == "All" || source == "Projects" || source == "Root";
    // The spy is created after Show, so the reset from Show itself is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // After each operation, every row must be unique and still be a record of the session.
    for (const auto& op : test::SessionOperations()) {
      op.run(f);
      const auto& rows = model.Rows();
      const char* name = op.name.c_str();
      QVERIFY2(AsSet(rows).size() == rows.size(), name);  // no row twice
      const auto& records = f.session().Records();
      for (const TBmkRec* r : rows) QVERIFY2(std::find(records.begin(), records.end(), r) != records.end(), name);
      // Opening another file must be the one reset, and it leaves the list empty. The spy count is
      // cumulative, so every other operation is checked against zero resets so far.
      if (op.name == "open another file") {
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(resets.count(), 1);
        continue;
      }
      QCOMPARE(resets.count(), 0);
      if (exact) {
        const TBmkRecRefs expected = BookmarkSet(f.session(), model.Source());
        QVERIFY2(AsSet(rows) == AsSet(expected), name);
        // An unsorted Folder list must match the source order exactly. The All list is compared
        // only as a set.
        if (!model.IsSorted() && source != "All") QVERIFY2(rows == expected, name);
      }
      // A sorted list is checked with RowLess on the column the sort state names, with the
      // arguments swapped for descending.
      if (model.IsSorted()) {
        const TSortState st = model.SortState();
        const TBmkColumn c = model.ColumnAt(st.Column);
        QVERIFY2(std::is_sorted(rows.begin(), rows.end(),
                                [&](const TBmkRec* a, const TBmkRec* b) {
                                  return st.Direction == TSortDirection::Ascending ? RowLess(*a, *b, c)
                                                                                   : RowLess(*b, *a, c);
                                }),
                 name);
      }
    }
  }

  // A bulk removal of separate rows: a few runs go as row removals, many as
  // one layout change; either way the selection and the current row follow
  // their records and a gone row's index becomes invalid.
  void bulkRemovalOfSeparateRows_data() {
    QTest::addColumn<int>("every");  // every n-th bookmark goes
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<int>("removals");  // rowsRemoved signals; 0: a layout change
    QTest::newRow("a few runs") << 20 << false << 3;
    QTest::newRow("a few runs, sorted") << 20 << true << 3;
    QTest::newRow("many runs") << 2 << false << 0;
    QTest::newRow("many runs, sorted") << 2 << true << 0;
  }

  void bulkRemovalOfSeparateRows() {
    QFETCH(int, every);
    QFETCH(bool, sorted);
    QFETCH(int, removals);
    // Sixty bookmarks are titled 1000 + (i*37) % 60. Since 37 and 60 share no factor, the titles
    // are 60 distinct values in shuffled order, e.g. i=1 gives 1037 and i=2 gives 1014, so sorting
    // by title reorders them.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">";
    for (int i = 0; i < 60; ++i)
      xml += "<bookmark href='http://x" + std::to_string(i) + "/'><title>" + std::to_string(1000 + (i * 37) % 60) +
             "</title></bookmark>";
    xml += "</xbel>";
    SessionFixture f(xml);
    TBookmarkListModel model(f.session());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetSortState({sorted ? 1 : 99, TSortDirection::Ascending});
    model.Show(TListSource::Folder(f.Folder("")));
    // Every row is selected. Rows whose shown index has remainder 1 are doomed: with every=20 that
    // is rows 1, 21 and 41 (three runs); with every=2 it is 30 separate rows.
    QItemSelectionModel selection(&model);
    std::vector<TXMLElement> doomed;
    std::vector<const TBmkRec*> kept;
    for (int row = 0; row < model.rowCount(); ++row) {
      selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
      if (row % every == 1)
        doomed.push_back(model.Record(row)->Bookmark);
      else
        kept.push_back(model.Record(row));
    }
    // Row 1 is doomed for both values of every, while row 2 survives both.
    selection.setCurrentIndex(model.index(1, 2), QItemSelectionModel::NoUpdate);  // a row that goes
    const QPersistentModelIndex survivor = model.index(2, 3);
    const TBmkRec* survivorRecord = model.Record(survivor);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    f.session().Remove(doomed);
    QCOMPARE(removed.count(), removals);
    QCOMPARE(layouts.count(), removals ? 0 : 1);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(AsSet(model.Rows()), (std::set<const TBmkRec*>(kept.begin(), kept.end())));
    QVERIFY(std::equal(model.Rows().begin(), model.Rows().end(), kept.begin(), kept.end()));  // order kept
    QCOMPARE(model.Record(survivor), survivorRecord);
    QCOMPARE(survivor.column(), 3);
    // The current row went: Qt moves it to a neighbour on a row removal, a
    // layout change leaves none.
    const QModelIndex current = selection.currentIndex();
    // After separate row removals the current index must sit on a kept record. After a layout
    // change it must be invalid.
    QVERIFY(removals ? std::count(kept.begin(), kept.end(), model.Record(current)) == 1 : !current.isValid());
    QCOMPARE(selection.selectedRows().size(), static_cast<qsizetype>(kept.size()));
  }

  // A bulk paste into the folder shown: the rows that join come in the
  // folder's order, those that leave go, in one step at the bulk's end.
  void bulkPasteIntoTheFolderShown() {
    // The unsorted Work list is shown, and W1 is held by a persistent index. Moving B, W1, P1 and
    // A into Work must emit one layout change. The rows must end as W2, B, W1, P1, A, with W1's
    // index following it to row 2.
    SessionFixture f;
    TBookmarkListModel model(f.session());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetSortState({99, TSortDirection::Ascending});
    model.Show(TListSource::Folder(f.Folder("Work\\")));
    const QPersistentModelIndex w1 = model.IndexOf(f.session().FindRecord(f.BookmarkTitled("W1")));
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    const TXMLElement items[] = {f.BookmarkTitled("B"), f.BookmarkTitled("W1"), f.BookmarkTitled("P1"),
                                 f.BookmarkTitled("A")};
    f.session().Paste(items, f.Folder("Work\\"), PasteMode::Move);
    QCOMPARE(layouts.count(), 1);
    QCOMPARE(Titles(model), (QStringList{"W2", "B", "W1", "P1", "A"}));
    QCOMPARE(w1.row(), 2);
    QCOMPARE(model.Rows(), BookmarkSet(f.session(), model.Source()));
  }

  // Projects shows two rows. Removing its parent Work empties the list and clears the source's
  // container, so a later bookmark added at the root does not appear.
  void projectsListEmptiesWhenItsFolderGoes() {
    SessionFixture f;
    TBookmarkListModel model(f.session());
    model.Show(TListSource::Folder(f.Folder("Work\\Projects\\")));
    QCOMPARE(model.rowCount(), 2);
    const TXMLElement work[] = {f.Folder("Work\\")};
    f.session().Remove(work);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.Source().Container);
    // A bookmark added afterwards anywhere does not join the list.
    f.session().AddBookmark(f.Folder(""), TBookmarkFields{});
    QCOMPARE(model.rowCount(), 0);
  }

  void headerSortOrders_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("titles");
    // A (news, 2024-01-01), B (2024-01-02), W1 (work news), P1 ([Hot] work), P2, W2.
    QTest::newRow("Title ascending") << 1 << true << QStringList{"A", "B", "P1", "P2", "W1", "W2"};
    QTest::newRow("Title descending") << 1 << false << QStringList{"W2", "W1", "P2", "P1", "B", "A"};
    QTest::newRow("Hot ascending keeps ties in place") << 0 << true << QStringList{"A", "B", "W1", "P2", "W2", "P1"};
    QTest::newRow("Created descending") << 4 << false << QStringList{"B", "A", "W1", "P1", "P2", "W2"};
    QTest::newRow("Tags ascending, letter case ignored") << 7 << true << QStringList{"B", "P2", "W2", "A", "W1", "P1"};
  }

  void headerSortOrders() {
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, titles);
    SessionFixture f;
    TBookmarkListModel model(f.session());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetSortState({99, TSortDirection::Ascending});
    model.Show(TListSource::OfKind(TFolderNodeKind::All, {}, 20));
    // A row held across the sort keeps its record.
    const QPersistentModelIndex held = model.index(2, 3);
    const TBmkRec* heldRecord = model.Record(held);
    model.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QCOMPARE(Titles(model), titles);
    QCOMPARE(model.Record(held), heldRecord);
    QCOMPARE(held.column(), 3);
    QCOMPARE(model.SortState().Column, column);
  }

  // By default there are ten columns and column 5 reads "Last access". After SetColumns, "Bogus"
  // matches no caption: it gives an empty column 1, while Link becomes column 0 and Title column
  // 2.
  void columnsByCaption() {
    SessionFixture f;
    TBookmarkListModel model(f.session());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 10);
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Last access"));
    model.Show(TListSource::Folder(f.Folder("")));
    model.SetColumns({"Link", "Bogus", "Title", "Hot"});
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.index(0, 1).data().toString(), QString());
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("http://a/"));
    // An unknown caption does not sort; the rows keep their order.
    model.SetSortState({1, TSortDirection::Descending});
    QCOMPARE(Titles(model), (QStringList{"A", "B"}));
    QVERIFY(!model.IsSorted());
    model.SetSortState({2, TSortDirection::Descending});
    QCOMPARE(Titles(model), (QStringList{"B", "A"}));
    // Even rows carry the highlight colour; the Hot cell an image for a hot bookmark.
    QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(239, 244, 253));
    QVERIFY(!model.index(1, 0).data(Qt::BackgroundRole).isValid());
    model.Show(TListSource::Folder(f.Folder("Work\\Projects\\")));
    QVERIFY(model.data(model.IndexOf(f.session().FindRecord(f.BookmarkTitled("P1")), 3), TBookmarkListModel::HotRole).toBool());
  }

  // B is ghosted and drawn grey while A has no foreground colour; ghosting does not stop dragging.
  // The three indexes cover two rows, giving two URLs with A first.
  void ghostedRowsAndDrag() {
    SessionFixture f;
    TBookmarkListModel model(f.session());
    model.Show(TListSource::Folder(f.Folder("")));
    const TXMLBookmarkType b = f.BookmarkTitled("B");
    model.SetGhosted({b});
    const QModelIndex bi = model.IndexOf(f.session().FindRecord(b));
    QCOMPARE(bi.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    QVERIFY(!model.IndexOf(f.session().FindRecord(f.BookmarkTitled("A"))).data(Qt::ForegroundRole).isValid());
    QVERIFY(model.flags(bi) & Qt::ItemIsDragEnabled);
    std::unique_ptr<QMimeData> data(model.mimeData({bi, model.index(0, 0), model.index(0, 2)}));
    QCOMPARE(data->urls().size(), 2);
    QCOMPARE(data->urls().front(), QUrl("http://a/"));  // rows in list order, each once
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::BookmarkListModelTest)
#include "bookmark_list_model_test.moc"
