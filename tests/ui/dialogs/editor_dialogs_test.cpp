// The bookmark editors over a real session and file, offscreen.

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "session/bookmark_session.h"
#include "session/editor_rules.h"
#include "session/layout_files.h"
#include "settings/app_settings.h"
#include "store/date_text.h"
#include "store/xbel_builder.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/bookmark_ex_form.h"
#include "ui/dialogs/bookmark_form.h"
#include "ui/dialogs/tag_edit.h"

namespace tessellink {
namespace {

constexpr const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://a.example/' added='2019-05-06T07:08:09Z'><title>A</title>"
    "<info><metadata owner='http://www.tessellink.net/xbel/tags'>news</metadata></info></bookmark>"
    "<folder><title>Work</title><bookmark href='http://w.example/'><title>W</title>"
    "<info><metadata owner='http://www.tessellink.net/xbel/tags'>network music</metadata></info></bookmark>"
    "<folder><title>Deep</title></folder></folder></xbel>";

struct Doc {
  test::TempDir dir;
  TXMLAppSettingType settings;
  TBookmarkSession session{dir.path(), &settings};
  test::TableQuestions questions;
  Doc() {
    test::WriteFile(dir / "d.xbel", kDoc);
    session.Open(dir / "d.xbel");
  }
  std::filesystem::path FormIni() const { return dir / kFormIniName; }
  TXMLBookmarkType Bookmark(std::string_view title) {
    for (TBmkRec* r : session.Records())
      if (r->Title() == title) return r->Bookmark;
    return {};
  }
  TXMLFolderType Folder(std::string_view title) {
    TXMLFolderType found;
    std::function<void(TXMLContainerType)> walk = [&](TXMLContainerType c) {
      c.Folder().ForEach([&](TXMLFolderType f) {
        if (f.Title() == title) found = f;
        walk(f);
      });
    };
    walk(session.Root());
    return found;
  }
  // The file on disk, read by a fresh session: what a restart sees.
  std::string OnDisk(std::string_view title, const char* what) {
    TBookmarkSession again;
    again.Open(dir / "d.xbel");
    for (TBmkRec* r : again.Records())
      if (r->Title() == title) {
        const TXMLBookmarkType b = r->Bookmark;
        const std::string w = what;
        if (w == "href") return std::string(b.Href());
        if (w == "desc") return std::string(b.Desc());
        if (w == "added") return std::string(b.Added());
        if (w == "modified") return std::string(b.Modified());
        if (w == "tags") return std::string(r->Tags());
        if (w == "parent") return std::string(TXMLItemType(b.Node().parent()).Title());
      }
    return "<missing>";
  }
};

void Type(QWidget* w, const QString& text) {
  w->setFocus();
  QTest::keyClicks(w, text);
}

}  // namespace

class EditorDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void checksKeepTheDialogOpenWithTheirMessage() {
    struct Case {
      QString title, link;
      const char* error;
    } cases[] = {{" ", "http://x.example/", kTitleEmpty},
                 {"T", " ", kUrlEmpty},
                 {"T", "word", kUrlIllegal}};
    for (const Case& c : cases) {
      Doc d;
      const std::string before = test::ReadFile(d.dir / "d.xbel");
      TBookmarkForm form(d.session, d.questions, d.FormIni());
      form.SetBookmark(d.Bookmark("A"));
      form.show();
      form.TitleBox()->setText(c.title);
      form.LinkBox()->setText(c.link);
      QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
      QVERIFY2(d.questions.errors == std::vector<std::string>{c.error}, qPrintable(c.title + "|" + c.link));
      QVERIFY(form.isVisible());
      QCOMPARE(form.result(), 0);
      QCOMPARE(test::ReadFile(d.dir / "d.xbel"), before);
      QVERIFY(!std::filesystem::exists(d.FormIni()));  // nothing saved either
    }
  }

  void editWritesFieldsAndKeepsAdded() {
    Doc d;
    TBookmarkForm form(d.session, d.questions, d.FormIni());
    form.SetBookmark(d.Bookmark("A"));
    form.show();
    QCOMPARE(form.TagsBox()->text(), QStringLiteral("news"));
    QCOMPARE(form.ShareBox()->currentIndex(), 0);
    form.LinkBox()->setText("  http://a.example/new page ");
    form.DescriptionBox()->setPlainText("line one\nline two");
    form.TagsBox()->setText("   news  sport ");
    form.ShareBox()->setCurrentIndex(1);  // no sharing account: only the fields are written
    QVERIFY(form.findChild<QPushButton*>("btnOK")->isDefault());
    QTest::keyClick(form.TitleBox(), Qt::Key_Return);  // Enter in a box confirms
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(d.questions.errors.empty());
    QCOMPARE(d.OnDisk("A", "href"), std::string("http://a.example/new%20page"));
    QCOMPARE(std::string(d.Bookmark("A").Desc()), std::string("line one\r\nline two\r\n"));
    QVERIFY(test::ReadFile(d.dir / "d.xbel").find("line one") != std::string::npos);
    QCOMPARE(d.OnDisk("A", "tags"), std::string("news  sport"));
    QCOMPARE(d.OnDisk("A", "added"), std::string("2019-05-06T07:08:09Z"));
    QCOMPARE(d.OnDisk("A", "modified"), DayText(NowUtc()));
    QVERIFY(form.ShareChanged());
    // A control character never reaches the file, whether the box drops it or the check refuses it.
    form.SetBookmark(d.Bookmark("A"));
    form.LinkBox()->setText(QStringLiteral("http://a.example/\tx\ny") + QChar(7));
    form.accept();
    const std::string href = d.OnDisk("A", "href");
    QVERIFY2(std::none_of(href.begin(), href.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
             href.c_str());
    // The position was kept, and a new editor stands there.
    form.setGeometry(40, 50, 610, 420);
    form.SetBookmark(d.Bookmark("A"));
    form.accept();
    TBookmarkForm next(d.session, d.questions, d.FormIni());
    QCOMPARE(next.geometry(), QRect(40, 50, 610, 420));
  }

  void newBookmarkGetsBothDatesAndCancelLeavesNothing() {
    Doc d;
    {
      TBookmarkForm form(d.session, d.questions, {});
      form.SetNewIn(d.Folder("Work"));
      form.show();
      form.TitleBox()->setText("Fresh");
      form.LinkBox()->setText("https://fresh.example/");
      QTest::keyClick(&form, Qt::Key_Escape);
      QCOMPARE(form.result(), int(QDialog::Rejected));
      QCOMPARE(d.session.Records().size(), std::size_t{2});
    }
    TBookmarkForm form(d.session, d.questions, {});
    form.SetNewIn(d.Folder("Work"));
    form.show();
    Type(form.TitleBox(), "Fresh");
    Type(form.LinkBox(), "https://fresh.example/");
    form.accept();
    QCOMPARE(d.OnDisk("Fresh", "parent"), std::string("Work"));
    QCOMPARE(d.OnDisk("Fresh", "added"), DayText(NowUtc()));
    QCOMPARE(d.OnDisk("Fresh", "modified"), DayText(NowUtc()));
  }

  // The bookmark (or the folder of a new one) goes while the editor is open:
  // OK writes nothing and says so.
  void editorOnABookmarkThatLeavesTheDocument() {
    for (bool folder : {false, true}) {
      Doc d;
      TBookmarkForm form(d.session, d.questions, {});
      if (folder)
        form.SetNewIn(d.Folder("Deep"));
      else
        form.SetBookmark(d.Bookmark("W"));
      form.show();
      form.TitleBox()->setText("Late");
      form.LinkBox()->setText("http://late.example/");
      const TXMLElement work[] = {d.Folder("Work")};
      d.session.Remove(std::span<const TXMLElement>(work));
      form.accept();
      QCOMPARE(d.questions.errors, std::vector<std::string>{kBookmarkGone});
      QCOMPARE(form.result(), int(QDialog::Rejected));
      QCOMPARE(d.session.Records().size(), std::size_t{1});
    }
  }

  // news and network in the tag list: "ne" proposes both; Down then Space
  // completes the second, so the box reads "network ".
  void tagCompletionByKeys() {
    Doc d;
    TBookmarkForm form(d.session, d.questions, {});
    form.SetBookmark(d.Bookmark("W"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TTagEdit* tags = form.TagsBox();
    tags->clear();
    Type(tags, "ne");
    QVERIFY(tags->CompletionShown());
    QCOMPARE(tags->Proposals(), (QStringList{"network", "news"}));
    QCOMPARE(tags->CurrentProposal(), 0);
    QTest::keyClick(tags, Qt::Key_Down);
    QTest::keyClick(tags, Qt::Key_Down);  // not past the end
    QCOMPARE(tags->CurrentProposal(), 1);
    QTest::keyClick(tags, Qt::Key_Up);
    QTest::keyClick(tags, Qt::Key_Space);
    QCOMPARE(tags->text(), QStringLiteral("network "));
    QVERIFY(!tags->CompletionShown());

    // Enter while the list is shown completes and does not confirm the dialog.
    Type(tags, "MU");
    QVERIFY(tags->CompletionShown());
    QTest::keyClick(tags, Qt::Key_Return);
    QCOMPARE(tags->text(), QStringLiteral("network MUsic "));
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), 0);

    // Escape hides the list and does not cancel; nothing proposed for an unknown word.
    Type(tags, "n");
    QVERIFY(tags->CompletionShown());
    QTest::keyClick(tags, Qt::Key_Escape);
    QVERIFY(!tags->CompletionShown());
    QVERIFY(form.isVisible());
    Type(tags, "zz");
    QVERIFY(!tags->CompletionShown());
    QTest::keyClick(tags, Qt::Key_Backspace);
    QVERIFY(!tags->CompletionShown());

    // A click on an entry completes with it.
    tags->clear();
    Type(tags, "mu");
    QVERIFY(tags->CompletionShown());
    emit tags->Completer()->activated(QStringLiteral("music"));
    QCOMPARE(tags->text(), QStringLiteral("music "));
    QVERIFY(!tags->CompletionShown());
  }

  void addNewBookmarkFollowsTheFocusedFolder() {
    Doc d;
    TBookmarkExForm form(d.session, d.questions, d.FormIni());
    form.ShowFor("http://page.example/x", "Page", d.Folder("Deep"));
    QVERIFY(form.isVisible());
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form.FolderTree()->currentItem()->text(0), QStringLiteral("Deep"));
    QCOMPARE(form.FolderTree()->topLevelItem(0)->text(0), QStringLiteral("Bookmark Libary"));
    QVERIFY(form.findChild<QPushButton*>("btnOK")->isDefault());
    form.TagsBox()->setText("  spaced");
    form.ShareBox()->setCurrentIndex(2);
    QTest::keyClick(form.TitleBox(), Qt::Key_Enter);
    QVERIFY(!form.isVisible());
    QCOMPARE(d.OnDisk("Page", "parent"), std::string("Deep"));
    QCOMPARE(d.OnDisk("Page", "tags"), std::string("  spaced"));  // as typed here
    QCOMPARE(d.OnDisk("Page", "added").size(), std::size_t{20});  // the full date form

    // Without a folder (or "All" focused in the window) the top node is chosen;
    // the share entry is remembered, also by the next window.
    form.ShowFor("http://two.example/", "Two");
    QCOMPARE(form.ChosenFolder().Node(), d.session.Root().Node());
    QCOMPARE(form.ShareBox()->currentIndex(), 2);
    form.reject();
    QCOMPARE(d.OnDisk("Two", "href"), std::string("<missing>"));
    TBookmarkExForm next(d.session, d.questions, d.FormIni());
    QCOMPARE(next.RememberedShare(), 2);
  }

  void addNewBookmarkFoldersAndRenames() {
    Doc d;
    TBookmarkExForm form(d.session, d.questions, {});
    form.ShowFor("http://p.example/", "P", d.Folder("Work"));
    QTest::mouseClick(form.CreateFolderButton(), Qt::LeftButton);
    QCOMPARE(form.FolderTree()->currentItem()->text(0), QStringLiteral("New folder"));
    QVERIFY(d.Folder("New folder"));
    QCOMPARE(std::string(TXMLItemType(d.Folder("New folder").Node().parent()).Title()), std::string("Work"));
    // Renaming a folder node renames the folder; the top node only here.
    form.FolderTree()->currentItem()->setText(0, "  Renamed ");
    QVERIFY(d.Folder("Renamed"));
    form.FolderTree()->topLevelItem(0)->setText(0, "My library");
    QVERIFY(d.session.Root().Title().empty());
    // A folder made in the main window shows up; the choice stays.
    d.session.AddFolder(d.session.Root(), "Elsewhere");
    QCOMPARE(form.FolderTree()->currentItem()->text(0), QStringLiteral("Renamed"));
    QCOMPARE(form.FolderTree()->topLevelItem(0)->childCount(), 2);
    // A bad address is refused with the editor's message; a missing title takes the address.
    form.LinkBox()->setText("nonsense");
    form.accept();
    QCOMPARE(d.questions.errors, std::vector<std::string>{kUrlIllegal});
    form.TitleBox()->clear();
    form.LinkBox()->setText("http://p.example/ x");
    form.accept();
    QCOMPARE(d.OnDisk("http://p.example/ x", "href"), std::string("http://p.example/%20x"));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::EditorDialogsTest)
#include "editor_dialogs_test.moc"
