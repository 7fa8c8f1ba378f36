// The tag list and bundle list models over a session, offscreen.

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QtTest>

#include "common/text.h"
#include "session/view_rules.h"
#include "support/gui/session_fixture.h"
#include "ui/models/bundle_list_model.h"
#include "ui/models/tag_list_model.h"

namespace tessellink {

using test::SessionFixture;

namespace {

// Folded lowercases each tag so the comparison ignores case, while keeping the row order and the
// counts.
std::vector<std::pair<std::string, int>> Folded(const TTagExList& rows) {
  std::vector<std::pair<std::string, int>> out;
  for (const TTagEx& t : rows) out.emplace_back(LowerCase(t.Tag), t.Count);
  return out;
}

// BundleTitles reads the display text of column 0, row by row.
QStringList BundleTitles(const TBundleListModel& model) {
  QStringList out;
  for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, 0).data().toString();
  return out;
}

}  // namespace

class TagAndBundleModelsTest : public QObject {
  Q_OBJECT
 private slots:
  void tagCountsFollowEverySessionChange_data() {
    QTest::addColumn<int>("sort");
    QTest::newRow("alphabetical") << static_cast<int>(TTagSort::Alphabetical);
    QTest::newRow("by count") << static_cast<int>(TTagSort::ByCount);
    QTest::newRow("by title") << static_cast<int>(TTagSort::ByTitle);
  }

  // The spy counts resets across every operation, so as in the folder test, no operation may
  // follow "open another file".
  void tagCountsFollowEverySessionChange() {
    QFETCH(int, sort);
    SessionFixture f;
    TTagListModel model(f.session());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetSort(static_cast<TTagSort>(sort));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    for (const auto& op : test::SessionOperations()) {
      op.run(f);
      // Counted row by row, the list is what counting everything again gives.
      QVERIFY2(Folded(model.Rows()) == Folded(TagListRows(f.session().Records(), model.Sort())), op.name.c_str());
      QCOMPARE(resets.count(), op.name == "open another file" ? 1 : 0);
    }
  }

  void editKeepsTheRowsOfTagsItKeeps() {
    SessionFixture f;
    TTagListModel model(f.session());
    // The persistent index follows the "work" row. If the row were removed and added again, the
    // index would turn invalid.
    const QPersistentModelIndex work = model.IndexOfTag("work");
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    TBookmarkFields fields;
    // Tags are given space-separated. "work" is kept, "news" is added, and "extra" is new.
    fields.tags = "work news extra";
    f.session().EditBookmark(f.BookmarkTitled("W1"), fields);
    // No rows are removed, so tags the edit keeps keep their rows, and "extra" gets a new one.
    QCOMPARE(removed.count(), 0);
    QVERIFY(work.isValid());
    QCOMPARE(work.data(TTagListModel::CountRole).toInt(), 2);
    // The count column shows the count in parentheses.
    QCOMPARE(model.index(model.IndexOfTag("extra").row(), TTagListModel::CountColumn).data().toString(),
             QStringLiteral("(1)"));
    // Row 0's count text is drawn in a fixed grey.
    QCOMPARE(model.index(0, TTagListModel::CountColumn).data(Qt::ForegroundRole).value<QColor>(), QColor(100, 100, 100));
  }

  void bundleCommandsSaveTheDocument() {
    SessionFixture f;
    TBundleListModel model(f.session());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(BundleTitles(model), (QStringList{"Daily", "Work"}));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bundle"));
    QCOMPARE(model.index(0, 0).data(TBundleListModel::TagsTextRole).toString(), QStringLiteral("news\r\nsport\r\n"));

    // Tags are accepted space-separated here and newline-separated below. The titles come out as
    // Daily, Job, Third.
    QVERIFY(model.AddBundle("Third", "a b"));
    QVERIFY(model.EditBundle(1, "Job", "work\nmore"));
    QCOMPARE(BundleTitles(model), (QStringList{"Daily", "Job", "Third"}));
    // The first of three dropped on the third stands second.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(0, 0)}));
    // Dropping a row on itself, or on the row just below it, would leave the order unchanged, so
    // both are refused.
    QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(0, 0)));  // on itself
    QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(1, 0)));  // already before it
    // Daily dropped on row 2 lands just before Third, which gives Job, Daily, Third.
    QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(2, 0)));
    QCOMPARE(BundleTitles(model), (QStringList{"Job", "Daily", "Third"}));
    // Row 2 is Third at this point.
    QVERIFY(model.RemoveBundle(2));

    // The file holds what the list shows, in its order, with the edited items.
    SessionFixture reread(test::ReadFile(f.session().File()));
    TBundleListModel again(reread.session());
    QCOMPARE(BundleTitles(again), (QStringList{"Job", "Daily"}));
    // The edited tags "work\nmore" are stored split into two items.
    QCOMPARE(again.Bundles().Item(0)->Tags, (std::vector<std::string>{"work", "more"}));

    // Another document: its bundles; a save from elsewhere: loaded again.
    f.OpenOther("<xbel version=\"1.0\"/>");
    QCOMPARE(model.rowCount(), 0);
    TBundleList other;
    other.Add("Elsewhere");
    // Bundles saved through the session reach the model without a new open.
    f.session().SaveBundles(other);
    QCOMPARE(BundleTitles(model), (QStringList{"Elsewhere"}));
    // A drag from another bundle list is refused.
    std::unique_ptr<QMimeData> foreign(again.mimeData({again.index(0, 0)}));
    // The drag carries data from the other list, so it is refused even with row 0 and an invalid
    // parent.
    QVERIFY(!model.canDropMimeData(foreign.get(), Qt::MoveAction, 0, 0, {}));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::TagAndBundleModelsTest)
#include "tag_and_bundle_models_test.moc"
