// The float button over a real session and data folder, offscreen: its
// bookmark menus filled as they open, the settings menu, the clipboard watcher
// with the hand-over messages, drops, click against double click, and its
// place and checks in "form.ini" over two window lifetimes.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>
#include <cstring>

#include "browser/clipboard_watcher.h"
#include "browser/core/float_layout.h"
#include "browser/float_button.h"
#include "session/bookmark_session.h"
#include "session/layout_files.h"
#include "settings/app_settings.h"
#include "store/xbel_builder.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/bookmark_ex_form.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink {
namespace {

// Owner of the tag metadata in the test document. It has to name the same owner as TagsOwnerUri,
// because the tag view below puts the bookmarks tagged here and one tagged through TagsOwnerUri
// under the same "news" entry.
constexpr const char* kTags = "http://www.tessellink.net/xbel/tags";

// The top level holds zeta, the folder Work and Alpha; Work holds w2, W1 and the folder Projects
// with P1. Only zeta and W1 carry tags and an added attribute, and only W1 has "[Hot]". The menus
// are expected to show folders first, then titles, so the top reads Work, Alpha, zeta although the
// file lists zeta first.
std::string Doc() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">") +
         "<bookmark href='http://zeta.example/' added='2024-01-01'><title>zeta</title>"
         "<info><metadata owner='" + kTags + "'>news</metadata></info></bookmark>"
         "<folder><title>Work</title>"
         "<bookmark href='http://w2.example/'><title>w2</title></bookmark>"
         "<bookmark href='http://w1.example/' added='2025-05-05'><title>W1</title>"
         "<info><metadata owner='" + kTags + "'>[Hot] news</metadata></info></bookmark>"
         "<folder><title>Projects</title><bookmark href='http://p1.example/'><title>P1</title></bookmark></folder>"
         "</folder><bookmark href='http://alpha.example/'><title>Alpha</title></bookmark></xbel>";
}

struct Fixture {
  test::TempDir dir;
  TXMLAppSettingType settings;
  // The session is built from dir and settings, so they are declared before it. The window is
  // declared after the session, so it is destroyed first.
  TBookmarkSession session{dir.path(), &settings};
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;
  std::vector<std::string> opened;

  // The file is written and opened before Make, so the window and its float button start over a
  // loaded document.
  Fixture() {
    test::WriteFile(dir / "default.xbel", Doc());
    test::WriteFile(dir / kBookmarkIniName, "[App]\r\nclosetotray=0\r\n");
    session.Open(dir / "default.xbel");
    Make();
  }
  // Called again after window.reset() to give a second window lifetime over the same session and
  // folder. The launcher only records each link and reports success, so no browser starts.
  void Make() {
    window = std::make_unique<TBkMainForm>(session, settings, questions);
    window->SetBrowserLauncher([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    window->show();
  }
  // The float button shows as a top-level window, so it is looked up among QApplication's
  // top-level widgets. The first match is returned, or nullptr when there is none.
  TfrmDropBin* Button() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<TfrmDropBin*>(w)) return b;
    return nullptr;
  }
  // Searched among the window's descendants; nullptr if there is none.
  TClipboardWatcher* Watcher() const { return window->findChild<TClipboardWatcher*>(); }
  TBookmarkExForm* AddForm() const { return window->AddBookmarkForm(); }
};

// A separator becomes "-" and every other action its text. An unfilled placeholder with empty text
// therefore shows as an empty string, and whole lists can be compared.
QStringList Captions(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Returns the submenu of the first action with that caption. It returns nullptr when no caption
// matches or the matching action has no submenu.
QMenu* Submenu(const QMenu* menu, const QString& caption) {
  for (const QAction* a : menu->actions())
    if (a->text() == caption) return a->menu();
  return nullptr;
}

QAction* Item(const QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

// What "Open" of a popup menu does to a submenu: it fills once, as it opens.
void OpenSubmenu(QMenu* sub) {
  // Popping up is what fills the menu. Hiding it at once leaves no popup open for the next step.
  sub->popup(QPoint(0, 0));
  sub->hide();
}

}  // namespace

class FloatButtonTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before every test function. A fresh empty clipboard keeps one test's text from being read
  // as a hand-over by the next test's watcher, and gives the "no text" row of newBookmarkCommand
  // its empty clipboard.
  void init() { QGuiApplication::clipboard()->clear(); }

  void settingsMenuInOrderAndDefaults() {
    Fixture f;
    TfrmDropBin* b = f.Button();
    QVERIFY(b);
    QVERIFY(b->isVisible());
    // Defaults with no form.ini written: the button sits at 700,80, is 27 pixels square, and
    // starts in the tag view.
    QCOMPARE(b->pos(), QPoint(700, 80));
    QCOMPARE(b->size(), QSize(27, 27));
    QVERIFY(b->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(b->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(b->View(), TFloatView::Tags);
    QCOMPARE(b->toolTip(), f.window->windowTitle());
    // Only the first twelve entries are fixed here; mid(0, 12) lets any entries after Exit vary.
    QStringList captions = Captions(b->SettingMenu());
    QCOMPARE(captions.mid(0, 12), (QStringList{"New Bookmark...", "-", "Open Manager", "-", "Hot List", "Recent List",
                                               "View by default", "View by Tags", "-", "Float Button", "-", "Exit"}));
  }

  // The menus over the session, each level made when it opens; a bookmark opens its link.
  void bookmarkMenusFillAsTheyOpen() {
    Fixture f;
    TfrmDropBin* b = f.Button();
    // The tag view is the starting one, so the folder view has to be switched on first.
    b->Command("actDefaultView")->trigger();
    b->BuildBookmarkMenu();
    QMenu* top = b->BookmarkMenu();
    // Hot List, Recent and a separator lead, then the folder comes before the bookmarks.
    QCOMPARE(Captions(top), (QStringList{"Hot List", "Recent", "-", "Work", "Alpha", "zeta"}));
    QMenu* work = Submenu(top, "Work");
    QVERIFY(work);
    // A folder not yet shown holds one action with empty text.
    QCOMPARE(Captions(work), QStringList{""});  // the placeholder
    OpenSubmenu(work);
    QCOMPARE(Captions(work), (QStringList{"Projects", "W1", "w2"}));
    QMenu* projects = Submenu(work, "Projects");
    QCOMPARE(Captions(projects), QStringList{""});
    // Filling happens once per menu, so a second showing keeps three entries rather than six.
    OpenSubmenu(work);  // a second opening adds nothing
    QCOMPARE(Captions(work).size(), 3);
    OpenSubmenu(projects);
    QCOMPARE(Captions(projects), QStringList{"P1"});
    // Opened only: no visit is written to the file.
    const std::string before = test::ReadFile(f.dir / "default.xbel");
    Item(projects, "P1")->trigger();
    QCOMPARE(f.opened, (std::vector<std::string>{"http://p1.example/"}));
    QCOMPARE(test::ReadFile(f.dir / "default.xbel"), before);
    OpenSubmenu(Submenu(top, "Hot List"));
    QCOMPARE(Captions(Submenu(top, "Hot List")), QStringList{"W1"});
    OpenSubmenu(Submenu(top, "Recent"));
    // Only zeta and W1 carry an added attribute, and W1's is the later one, so W1 leads the Recent
    // list.
    QCOMPARE(Captions(Submenu(top, "Recent")).mid(0, 2), (QStringList{"W1", "zeta"}));

    // The tag view; the document's changes show at the next popup.
    b->Command("actViewByTags")->trigger();
    // Adds a third "news" bookmark at the root. Its tag is written under TagsOwnerUri, while the
    // file's two tags use kTags.
    f.session.AddBookmark(f.session.Root(), [](TXMLBookmarkType n) {
      n.SetHref("http://new.example/");
      n.SetTitle("a new one");
      TXbelBuilder::SetMetadata(n, TagsOwnerUri, "news");
    });
    b->BuildBookmarkMenu();
    // In the tag view the top lists tag groups: "(none)" for untagged bookmarks, then news and
    // [Hot], both of which are tags of W1.
    QCOMPARE(Captions(top), (QStringList{"Hot List", "Recent", "-", "(none)", "news", "[Hot]"}));
    QMenu* news = Submenu(top, "news");
    OpenSubmenu(news);
    // Titles in a tag group sort without regard to letter case. "a new one" comes before "W1" even
    // though 'W' is lower than 'a' in ASCII.
    QCOMPARE(Captions(news), (QStringList{"a new one", "W1", "zeta"}));

    b->Command("actHotList")->trigger();
    b->BuildBookmarkMenu();
    // In Hot List mode the whole top menu is the list itself, with no Hot List or Recent headers.
    QCOMPARE(Captions(top), QStringList{"W1"});
    b->Command("actRecentList")->trigger();
    b->BuildBookmarkMenu();
    QCOMPARE(Captions(top).first(), QStringLiteral("W1"));
    Item(top, "W1")->trigger();
    QCOMPARE(f.opened.back(), std::string("http://w1.example/"));
  }

  void columnBreaksComeFromTheItemsPerColumn() {
    Fixture f;
    TfrmDropBin* b = f.Button();
    // The default is only checked to be positive before it is set to 5.
    QVERIFY(b->ItemsPerColumn() >= 1);
    b->SetItemsPerColumn(5);
    b->Command("actDefaultView")->trigger();
    b->BuildBookmarkMenu();
    // Positions from the top: three list items, one folder, then (0-based + 1 + 4) % 5 for Alpha.
    const QList<QAction*> items = b->BookmarkMenu()->actions();
    QVERIFY(items[4]->property("columnBreak").toBool());
    QVERIFY(!items[3]->property("columnBreak").toBool());
    QVERIFY(!items[5]->property("columnBreak").toBool());
  }

  // The menus hold the document's elements: a removal or a new document
  // takes them away, open or not, before the elements go.
  void menusGoWithTheElementsTheyShow() {
    Fixture f;
    TfrmDropBin* b = f.Button();
    b->Command("actDefaultView")->trigger();
    // Round 0 takes the menus away by removing Work. Round 1 does it by opening the document again
    // while the menus are shown.
    for (int round = 0; round < 2; ++round) {
      if (round == 1) {
        // Work was removed in round 0, so the file is written afresh and opened again to bring
        // Work back before round 1 builds.
        test::WriteFile(f.dir / "default.xbel", Doc());
        f.session.Open(f.dir / "default.xbel");
      }
      b->BuildBookmarkMenu();
      // The top menu is left open so the checks cover a visible menu being closed.
      b->BookmarkMenu()->popup(QPoint(0, 0));
      QPointer<QMenu> work = Submenu(b->BookmarkMenu(), "Work");
      QVERIFY(work);
      OpenSubmenu(work);
      if (round == 0) {
        // Work is the root's only folder, so Folder()[0] is Work.
        const TXMLElement gone[] = {f.session.Root().Folder()[0]};
        f.session.Remove(std::span<const TXMLElement>(gone));
      } else {
        f.session.Open(f.dir / "default.xbel");
      }
      QVERIFY(!b->BookmarkMenu()->isVisible());
      QVERIFY(b->BookmarkMenu()->actions().isEmpty());
      // Submenus go through deferred deletion, so the QPointer only turns null once posted
      // DeferredDelete events have run.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QVERIFY(work.isNull());
    }
  }

  void aMenuLongerThanTheLimitOpensThroughRanges() {
    Fixture f;
    TfrmDropBin* b = f.Button();
    // By default the row limit is no smaller than one column.
    QVERIFY(b->MenuRowLimit() >= static_cast<std::size_t>(b->ItemsPerColumn()));
    // Worked numbers: three fixed rows plus Work, Alpha and zeta make 6 rows, one more than the
    // limit of 5.
    b->SetMenuRowLimit(5);
    b->Command("actDefaultView")->trigger();
    b->BuildBookmarkMenu();
    QMenu* top = b->BookmarkMenu();
    // Work, Alpha and zeta do not fit beside the three list items.
    QCOMPARE(Captions(top), (QStringList{"Hot List", "Recent", "-", "Work - zeta"}));
    // A range entry is captioned with its first and last captions joined by " - ".
    QMenu* range = Submenu(top, "Work - zeta");
    OpenSubmenu(range);
    QCOMPARE(Captions(range), (QStringList{"Work", "Alpha", "zeta"}));
    Item(range, "Alpha")->trigger();
    QCOMPARE(f.opened.back(), std::string("http://alpha.example/"));
  }

  // Each row gives the clipboard text, whether it becomes an add form, the link and title the form
  // should show, and whether the clipboard is emptied afterwards.
  void clipboardHandOvers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("adds");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("clipboardCleared");
    QTest::newRow("link form") << "[Tessellink]\r\nhttp://h.example/\r\nH page\r\n" << true << "http://h.example/"
                               << "H page" << true;
    // Only "- Mozilla Firefox" is cut, so the space before it stays at the end of the title.
    QTest::newRow("Firefox's caption end is cut") << "[Tessellink]\r\nhttp://f.example/\r\nF page - Mozilla Firefox"
                                                 << true << "http://f.example/" << "F page " << true;
    QTest::newRow("Opera form, other letter case") << "[TESSELLINK]\nhttp://o.example/\nO page" << true
                                                   << "http://o.example/" << "O page" << true;
    // leftJustified pads with x up to the given length, so the x's run on as the title line. 2049
    // characters is one past the limit.
    QTest::newRow("2049 characters are ignored")
        << QString("[Tessellink]\r\nhttp://x/\r\n").leftJustified(2049, 'x') << false << "" << "" << false;
    QTest::newRow("2048 characters are read")
        << QString("[Tessellink]\r\nhttp://x/\r\n").leftJustified(2048, 'x') << true << "http://x/"
        << QString().leftJustified(2048 - int(std::strlen("[Tessellink]\r\nhttp://x/\r\n")), 'x') << true;
    // A bare link without the marker is no hand-over, so it stays on the clipboard.
    QTest::newRow("other text") << "http://plain.example/" << false << "" << "" << false;
  }
  void clipboardHandOvers() {
    QFETCH(QString, text);
    QFETCH(bool, adds);
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(bool, clipboardCleared);
    Fixture f;
    // AddTaken is expected once for an accepted hand-over and never for ignored text.
    QSignalSpy added(f.Watcher(), &TClipboardWatcher::AddTaken);
    // No wait follows this call, so the watcher has to act on the change before setText returns
    // for the checks below to pass.
    QGuiApplication::clipboard()->setText(text);
    QCOMPARE(added.size(), adds ? 1 : 0);
    QCOMPARE(f.AddForm()->isVisible(), adds);
    if (adds) {
      QCOMPARE(f.AddForm()->LinkBox()->text(), address);
      QCOMPARE(f.AddForm()->TitleBox()->text(), title);
    }
    QCOMPARE(QGuiApplication::clipboard()->text().isEmpty(), clipboardCleared);
  }

  void openHandOverOpensTheFileAndKeepsTheClipboard() {
    Fixture f;
    test::WriteFile(f.dir / "other.xbel", test::OneBookmarkXbel("Other", "http://other.example/"));
    // An open hand-over is a marker line followed by a file path. The session switches to that
    // file and, unlike an add, the clipboard keeps the text.
    const QString text = "[open tessellink]\n" + QString::fromStdString((f.dir / "other.xbel").string());
    QGuiApplication::clipboard()->setText(text);
    QCOMPARE(f.session.File(), f.dir / "other.xbel");
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QVERIFY(!f.AddForm()->isVisible());
  }

  // A second start's message comes through the same code, without touching the clipboard.
  void handOverFromTheChannelLeavesTheClipboard() {
    Fixture f;
    QGuiApplication::clipboard()->setText("the user's own text");
    // The text goes straight to the watcher, so the clipboard set above is never treated as a
    // hand-over and must survive.
    f.Watcher()->TakeHandOver("[Tessellink]\r\nhttp://c.example/\r\nC page\r\n");
    QVERIFY(f.AddForm()->isVisible());
    QCOMPARE(f.AddForm()->LinkBox()->text(), QStringLiteral("http://c.example/"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
  }

  void newBookmarkCommand_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("link");
    // Only an http: link fills the form; https: and an empty clipboard both open the form with an
    // empty link.
    QTest::newRow("http: fills the link") << "http://n.example/" << "http://n.example/";
    QTest::newRow("https: opens an empty window") << "https://s.example/" << "";
    QTest::newRow("no text") << QString() << "";
  }
  void newBookmarkCommand() {
    QFETCH(QString, clipboard);
    QFETCH(QString, link);
    Fixture f;
    // A null QString marks the row that sets nothing, which leaves the clipboard as init cleared
    // it.
    if (!clipboard.isNull()) QGuiApplication::clipboard()->setText(clipboard);
    f.Button()->Command("actNewBookmark")->trigger();
    QVERIFY(f.AddForm()->isVisible());
    QCOMPARE(f.AddForm()->LinkBox()->text(), link);
    // The text the user had is back.
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard.isNull() ? QString() : clipboard);
  }

  void dropsOfLinks_data() {
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QList<QByteArray>>("data");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    // The columns run in parallel: formats[i] is set with data[i].
    QTest::newRow("_NETSCAPE_URL with the link text")
        << QStringList{"text/uri-list", "_NETSCAPE_URL"}
        << QList<QByteArray>{"http://d.example/\r\n", "http://d.example/\nThe link text"} << true
        << "http://d.example/" << "The link text";
    QTest::newRow("uri list alone") << QStringList{"text/uri-list"} << QList<QByteArray>{"http://u.example/\r\n"}
                                    << true << "http://u.example/" << "";
    // A zero-filled descriptor with the shortcut's file name written at byte 76. The expected
    // title is that name without ".url".
    QByteArray descriptor(4 + 72 + 260, '\0');
    descriptor[0] = 1;
    descriptor.replace(76, 8, "News.url");
    QTest::newRow("internet shortcut News.url")
        << QStringList{"FileGroupDescriptor", "UniformResourceLocator"}
        << QList<QByteArray>{descriptor, QByteArray("http://news.example/\0", 21)} << true << "http://news.example/"
        << "News";
    // text/plain alone is refused even when it holds a link.
    QTest::newRow("plain text is refused") << QStringList{"text/plain"} << QList<QByteArray>{"http://p.example/"}
                                           << false << "" << "";
  }
  void dropsOfLinks() {
    QFETCH(QStringList, formats);
    QFETCH(QList<QByteArray>, data);
    QFETCH(bool, taken);
    QFETCH(QString, address);
    QFETCH(QString, title);
    Fixture f;
    QMimeData mime;
    // formats and data must be the same length.
    for (int i = 0; i < formats.size(); ++i) mime.setData(formats[i], data[i]);
    QCOMPARE(f.Button()->TakeDrop(mime), taken);
    QCOMPARE(f.AddForm()->isVisible(), taken);
    if (taken) {
      QCOMPARE(f.AddForm()->LinkBox()->text(), address);
      QCOMPARE(f.AddForm()->TitleBox()->text(), title);
      QVERIFY(QGuiApplication::clipboard()->text().isEmpty());  // the message was taken
    }
  }

  void clickPopsTheMenuAndDoubleClickOpensTheManager() {
    Fixture f;
    TfrmDropBin* b = f.Button();
    QSignalSpy popups(b, &TfrmDropBin::BookmarkMenuPopup);
    // 13,13 is the middle of the 27-pixel button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(13, 13));
    // A single click does not pop the menu at once; it stays pending until it is clear that no
    // double click follows.
    QVERIFY(b->ClickPending());
    QTRY_COMPARE(popups.size(), 1);
    // The menu pops at the button's bottom-right corner, which is 27,27 in the button's own
    // coordinates mapped to the screen.
    QCOMPARE(popups.first().first().toPoint(), b->mapToGlobal(QPoint(27, 27)));
    QVERIFY(!b->ClickPending());
    b->BookmarkMenu()->hide();

    // The window is hidden so the double click can be seen bringing it back.
    f.window->hide();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(13, 13));
    QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(13, 13));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(13, 13));
    // The double click cancels the pending single click.
    QVERIFY(!b->ClickPending());
    // This wait is long enough for a still-pending single click to have popped a menu, so the
    // count staying at one shows none did.
    QTest::qWait(250);
    QCOMPARE(popups.size(), 1);  // no menu
    QVERIFY(f.window->isVisible());
  }

  // Place and checks over two window lifetimes; a drag moves the button.
  void placeAndChecksAreKept() {
    Fixture f;
    TfrmDropBin* b = f.Button();
    // Pressed at 5,5 and moved by 40,30, so a button starting at 700,80 ends at 740,110.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    // Built by hand so the move carries the held left button, which is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(b->mapToGlobal(QPoint(5, 5)) + QPoint(40, 30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &move);
    // The release point 745,115 is the pressed spot 5,5 on the moved button.
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->mapFromGlobal(QPoint(745, 115)));
    QCOMPARE(b->pos(), QPoint(740, 110));
    QVERIFY(!b->ClickPending());  // a drag is no click
    b->Command("actDefaultView")->trigger();  // saved at once
    b->Command("actFloatButton")->trigger();  // hidden and saved
    QVERIFY(!b->isVisible());
    // The layout read back from form.ini in the data folder gives place 740,110, the default view,
    // and hidden.
    const TIniFile ini = TIniFile::Load(f.dir / kFormIniName);
    QCOMPARE(ReadFloatLayout(ini), (TFloatLayout{740, 110, TFloatView::Default, false}));

    // Dropping the window and making a new one is the second lifetime; the button must come back
    // from form.ini as it was left.
    f.window.reset();
    f.Make();
    b = f.Button();
    QVERIFY(!b->isVisible());
    QCOMPARE(b->pos(), QPoint(740, 110));
    QVERIFY(b->Command("actDefaultView")->isChecked());
    QVERIFY(!b->Command("actViewByTags")->isChecked());
    QVERIFY(!b->Command("actFloatButton")->isChecked());
    // Triggering the action again shows the button, so the action follows the visible state both
    // ways.
    b->Command("actFloatButton")->trigger();
    QVERIFY(b->isVisible());
  }
};

}  // namespace tessellink

// Creates the application object and runs every private slot. The .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(tessellink::FloatButtonTest)
#include "float_button_test.moc"
