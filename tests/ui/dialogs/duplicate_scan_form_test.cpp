// The duplicate scan window over a real session, offscreen; its questions
// answered by a table.

#include <QCheckBox>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include "store/xbel_builder.h"
#include "support/gui/session_fixture.h"
#include "support/table_questions.h"
#include "ui/dialogs/duplicate_scan_form.h"
#include "ui/dialogs/duplicate_scan_model.h"

namespace tessellink {

namespace {

constexpr const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://dup.example/'><title> First </title></bookmark>"
    "<folder><title>Work</title><bookmark href='http://dup.example/'><title>Second</title></bookmark></folder>"
    "<folder><title>Home</title><bookmark href='http://dup.example/'><title>Third</title></bookmark>"
    "<bookmark href='http://DUP.example/'><title>Caps</title></bookmark></folder>"
    "<bookmark href='http://alone.example/'><title>Alone</title></bookmark>"
    "</xbel>";

// The model's rows as text: headers, then their rows indented with a tick mark.
QStringList Rows(const QAbstractItemModel& m) {
  QStringList out;
  for (int g = 0; g < m.rowCount(); ++g) {
    const QModelIndex header = m.index(g, 0);
    out << header.data().toString();
    for (int r = 0; r < m.rowCount(header); ++r) {
      const QModelIndex row = m.index(r, 0, header);
      const bool ticked = row.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
      out << QStringLiteral("  %1|%2|%3|%4")
                 .arg(row.data().toString(), m.index(r, 1, header).data().toString(),
                      m.index(r, 2, header).data().toString(), ticked ? "x" : "");
    }
  }
  return out;
}

// A fresh builder reloads the file and counts bookmark elements at any depth with "//bookmark", so
// the number reflects what was saved and not the session's memory.
std::size_t BookmarksOnDisk(const std::filesystem::path& file) {
  TXbelBuilder b;
  b.LoadDocument(file);
  return b.Root().Node().select_nodes("//bookmark").size();
}

}  // namespace

class DuplicateScanFormTest : public QObject {
  Q_OBJECT
 private slots:
  // The model tester checks the model's consistency for the whole test. Rows only appear once the
  // form is shown, and the header row carries no check box.
  void scansWhenShownAndSelects() {
    test::SessionFixture f(kDoc);
    test::TableQuestions questions;
    TFrmScan form(f.session(), questions);
    QAbstractItemModelTester tester(form.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(form.windowTitle(), QStringLiteral("Scan for duplicates"));
    QCOMPARE(form.objectName(), QStringLiteral("TFrmScan"));
    form.show();
    QCOMPARE(Rows(*form.Model()), (QStringList{"First (3)", "  First|\\|http://dup.example/|",
                                                "  Second|Work\\|http://dup.example/|",
                                                "  Third|Home\\|http://dup.example/|"}));
    QCOMPARE(form.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Duplicates"));
    QCOMPARE(form.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Path"));
    QCOMPARE(form.Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Url"));
    QVERIFY(!form.Model()->flags(form.Model()->index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(questions.notices.empty());

    // Select All ticks all three duplicates and a second click clears them. Auto Select then ticks
    // two rows while the last row, Third, stays unticked.
    form.SelectAllBox()->click();
    QCOMPARE(form.Scan().TickedCount(), std::size_t{3});
    form.SelectAllBox()->click();
    QCOMPARE(form.Scan().TickedCount(), std::size_t{0});
    form.ChooseButton()->click();
    QCOMPARE(Rows(*form.Model()).filter("|x").size(), 2);
    QVERIFY(Rows(*form.Model()).last().endsWith("|"));
    // A tick by the user goes to the scan.
    const QModelIndex third = form.Model()->index(2, 0, form.Model()->index(0, 0));
    // Ticking Third through the model raises the scan's count from 2 to 3.
    QVERIFY(form.Model()->setData(third, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(form.Scan().TickedCount(), std::size_t{3});
  }

  // The table answers No, then Yes. The declined delete keeps all five records; the accepted one
  // removes First and Second and saves at once, so the session is unmodified and the file holds
  // three bookmarks.
  void deleteAsksThenRemovesAndSaves() {
    test::SessionFixture f(kDoc);
    test::TableQuestions questions({false, true});
    TFrmScan form(f.session(), questions);
    int shown = 0;
    form.AfterDelete = [&] { ++shown; };
    form.show();
    form.ChooseButton()->click();
    form.DeleteButton()->click();  // No
    QCOMPARE(questions.asked, std::vector<std::string>{"Delete all selected bookmarks?"});
    QCOMPARE(f.session().Records().size(), std::size_t{5});
    form.DeleteButton()->click();  // Yes
    QCOMPARE(f.session().Records().size(), std::size_t{3});
    QCOMPARE(shown, 1);
    QVERIFY(!f.session().Modified());
    QCOMPARE(BookmarksOnDisk(f.session().File()), std::size_t{3});
    // The header stays with the first title and counts what is left.
    QCOMPARE(Rows(*form.Model()), (QStringList{"First (1)", "  Third|Home\\|http://dup.example/|"}));
    // A new scan finds only one copy left, so the list empties and the no-duplicates notice
    // appears.
    form.ScanButton()->click();
    QCOMPARE(form.Model()->rowCount(), 0);
    QCOMPARE(questions.notices, std::vector<std::string>{"There are no duplicate bookmarks."});
  }

  // The notice is not raised while the form is being shown. QTRY_COMPARE runs the event loop until
  // it arrives.
  void noDuplicatesShowTheMessageAndAnEmptyList() {
    test::SessionFixture f(test::OneBookmarkXbel("one", "http://one/"));
    test::TableQuestions questions;
    TFrmScan form(f.session(), questions);
    form.show();
    QVERIFY(questions.notices.empty());  // once the window is up
    QTRY_COMPARE(questions.notices, std::vector<std::string>{"There are no duplicate bookmarks."});
    QCOMPARE(form.Model()->rowCount(), 0);
    // With no rows, neither Delete nor Auto Select asks anything.
    form.DeleteButton()->click();  // nothing to ask
    form.ChooseButton()->click();
    QVERIFY(questions.asked.empty());
  }

  // Opening another document in the session rescans the window. The single-bookmark document
  // yields no groups.
  void anotherDocumentIsScannedAgain() {
    test::SessionFixture f(kDoc);
    test::TableQuestions questions;
    TFrmScan form(f.session(), questions);
    form.show();
    QCOMPARE(form.Model()->rowCount(), 1);
    f.OpenOther(test::OneBookmarkXbel("x", "http://x/"));
    QCOMPARE(form.Model()->rowCount(), 0);
  }
};

}  // namespace tessellink

// The moc include is needed because the Q_OBJECT test class is defined in this .cpp file.
QTEST_MAIN(tessellink::DuplicateScanFormTest)
#include "duplicate_scan_form_test.moc"
