// The column dialog over "bookmark.ini", the search dialog and "Bundle Edit", offscreen.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "session/layout_files.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/bundle_edit_form.h"
#include "ui/dialogs/header_set_form.h"
#include "ui/dialogs/search_form.h"

namespace tessellink {

namespace {
// Returns the row texts in list order, or, with checkedOnly, only the rows whose box is checked.
QStringList Captions(QListWidget* list, bool checkedOnly = false) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    if (!checkedOnly || list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
  return out;
}
}  // namespace

class SmallDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // titles Hot,Title,Link with Title shown: move Link up, check it, Ok.
  void columnsRoundTripThroughTheFile() {
    test::TempDir dir;
    // "checked=title" in lower case still marks the Title row. "Last access" is quoted because it
    // contains a space.
    test::WriteFile(dir / kBookmarkIniName, "[headers]\r\ntitles=Hot,Title,Link,\"Last access\"\r\nchecked=title\r\n");
    TLayoutFile ini(dir / kBookmarkIniName);
    {
      THeaderSetForm form(ini.Ini());
      QCOMPARE(form.windowTitle(), QStringLiteral("Columns"));
      QCOMPARE(Captions(form.List()), (QStringList{"Hot", "Title", "Link", "Last access"}));
      QCOMPARE(Captions(form.List(), true), QStringList{"Title"});
      form.show();
      // With no row selected, Up moves nothing.
      QTest::mouseClick(form.UpButton(), Qt::LeftButton);  // nothing selected: nothing moves
      form.List()->setCurrentRow(2);
      // Link moves from row 2 to row 1 and stays selected, giving Hot, Link, Title, Last access.
      QTest::mouseClick(form.UpButton(), Qt::LeftButton);
      QCOMPARE(form.List()->currentRow(), 1);
      form.List()->item(1)->setCheckState(Qt::Checked);
      form.List()->item(3)->setCheckState(Qt::Checked);
      form.List()->setCurrentRow(3);
      // Down on the last row leaves it where it is.
      QTest::mouseClick(form.DownButton(), Qt::LeftButton);  // the last stays last
      QCOMPARE(form.List()->currentRow(), 3);
      QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
      QCOMPARE(form.result(), int(QDialog::Accepted));
      // The form writes only into the in-memory ini; Save() puts it on disk.
      QVERIFY(ini.Save());
    }
    const std::string text = test::ReadFile(dir / kBookmarkIniName);
    QVERIFY(text.find("titles=Hot,Link,Title,\"Last access\"") != std::string::npos);
    // Checked columns are written in list order, not in the order they were ticked.
    QVERIFY(text.find("checked=Link,Title,\"Last access\"") != std::string::npos);
    TLayoutFile again(dir / kBookmarkIniName);
    THeaderSetForm form(again.Ini());
    QCOMPARE(Captions(form.List(), true), (QStringList{"Link", "Title", "Last access"}));
    // Cancel writes nothing; unchecking all and Ok leaves no columns.
    form.List()->item(0)->setCheckState(Qt::Unchecked);
    // reject() leaves the ini as it was, so three columns are still checked.
    form.reject();
    QCOMPARE(ReadHeaderSet(again.Ini()).checked.size(), std::size_t{3});
    for (int i = 0; i < form.List()->count(); ++i) form.List()->item(i)->setCheckState(Qt::Unchecked);
    // accept() with every box clear writes an empty checked list.
    form.accept();
    QVERIFY(ReadHeaderSet(again.Ini()).checked.empty());
  }

  void columnsWithoutAFileOfferTitleOnly() {
    // An ini without a headers section gives a single unchecked Title row.
    TIniFile empty;
    THeaderSetForm form(empty);
    QCOMPARE(Captions(form.List()), QStringList{"Title"});
    QCOMPARE(Captions(form.List(), true), QStringList{});
  }

  void searchKeepsItsHistoryAndScope() {
    TSearchForm form;
    form.show();
    QVERIFY(form.findChild<QPushButton*>("btnOK")->isDefault());
    form.TextBox()->setCurrentText("news");
    form.ScopeBox(0)->setChecked(false);
    form.ScopeBox(1)->setChecked(true);
    form.ScopeBox(3)->setChecked(true);
    // Return in the text box presses OK, which is the default button.
    QTest::keyClick(form.TextBox(), Qt::Key_Return);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const TSearchCondition c = form.Condition();
    QCOMPARE(c.Keywords, std::string("news"));
    // Box 1 maps to title and box 3 to tags; the cleared box 0 leaves its field out of the
    // condition.
    QCOMPARE(int(c.Fields), int(sfTitle | sfTags));
    // AllWords comes back true without being set here.
    QVERIFY(c.AllWords);
    form.show();
    form.TextBox()->setCurrentText("sport");
    form.accept();
    form.show();
    form.TextBox()->setCurrentText("news");
    form.accept();
    // The history keeps each text once, most recent first: using "news" again moves it to the top
    // instead of adding a second copy.
    QCOMPARE(form.TextBox()->count(), 2);
    QCOMPARE(form.TextBox()->itemText(0), QStringLiteral("news"));
    QCOMPARE(form.TextBox()->itemText(1), QStringLiteral("sport"));
  }

  void bundleEditTagsFollowTheTitle() {
    test::TableQuestions q;
    TBundleEditForm form(q);
    QCOMPARE(form.windowTitle(), QStringLiteral("Bundle Edit"));
    form.show();
    form.TitleBox()->setFocus();
    // While the tags box is untouched, it mirrors the title as it is typed.
    QTest::keyClicks(form.TitleBox(), "Daily");
    QCOMPARE(form.Tags(), QStringLiteral("Daily"));
    form.TagsBox()->setText("news sport");
    QTest::keyClicks(form.TitleBox(), "X");
    QCOMPARE(form.Tags(), QStringLiteral("news sport"));  // typed tags are left alone
    // A title of blanks counts as empty: the error is reported and the dialog stays open.
    form.TitleBox()->setText("  ");
    QTest::keyClick(form.TitleBox(), Qt::Key_Return);
    QCOMPARE(q.errors, std::vector<std::string>{kBundleTitleEmpty});
    QVERIFY(form.isVisible());
    form.TitleBox()->setText("Daily");
    QTest::keyClick(form.TitleBox(), Qt::Key_Return);
    QCOMPARE(form.result(), int(QDialog::Accepted));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::SmallDialogsTest)
#include "small_dialogs_test.moc"
