// Sharing from the main window against a loopback posts API over TLS: the
// list and folder menus, the editor's share entry, downloading the
// collection, and the window closing while a request is held.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTreeView>
#include <QtTest>

#include "session/bookmark_session.h"
#include "session/layout_files.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "share/posts_test_server.h"
#include "share/share_commands.h"
#include "store/xbel_builder.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/bookmark_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/tray_animation.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/models/folder_tree_model.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {
namespace {

// A sits at the root. Work holds W1 with no mark, W2 marked public through its share metadata, and
// the subfolder Projects with P1.
constexpr const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://a.example/'><title>A</title></bookmark>"
    "<folder><title>Work</title>"
    "<bookmark href='http://w1.example/'><title>W1</title></bookmark>"
    "<bookmark href='http://w2.example/'><title>W2</title>"
    "<info><metadata owner='http://www.tessellink.net/xbel/Share'>public</metadata></info></bookmark>"
    "<folder><title>Projects</title><bookmark href='http://p1.example/'><title>P1</title></bookmark></folder>"
    "</folder></xbel>";

// The fixture points the settings at a local posts test server. It supplies an account and a
// scrambled password, and gives the window's sharing the server's CA file so TLS requests verify.
// The ini file fixes the list columns and turns close-to-tray off. The constructor waits until the
// window is active.
struct Fixture {
  test::TempDir dir;
  test::PostsTestServer server{dir.path()};
  TXMLAppSettingType settings;
  TBookmarkSession session{dir.path(), &settings};
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;

  Fixture() {
    test::WriteFile(dir / "default.xbel", kDoc);
    test::WriteFile(dir / kBookmarkIniName,
                    "[headers]\r\ntitles=Share,Title,Link\r\nchecked=Share,Title,Link\r\n[App]\r\nclosetotray=0\r\n");
    settings.SetUsername("alice");
    settings.SetPassword(Scramble("s3cret"));
    settings.SetPostsApiUrl(server.Url());
    session.Open(dir / "default.xbel");
    window = std::make_unique<TBkMainForm>(session, settings, questions);
    window->Sharing().CaFile = server.CaFile();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }
  TBookmarkViews* Views() const { return window->Views(); }
  // Returns the root for an empty path. Otherwise it appends the trailing backslash FolderByPath
  // takes, e.g. "Work" becomes "Work\\".
  TXMLContainerType Folder(std::string_view path) {
    if (path.empty()) return session.Root();
    return FolderByPath(session.Root(), std::string(path) + "\\");
  }
  void FocusFolder(std::string_view path) {
    Views()->FocusFolder(Folder(path));
    Views()->FocusView(TViewFocus::FolderTree);
  }
  // Clears the selection, then adds each row whose title matches as a whole-row selection, and
  // moves the current index there. Titles with no row are skipped. Focus ends on the list so list
  // commands act on these rows.
  void SelectRows(std::initializer_list<const char*> titles) {
    QTreeView* list = Views()->BookmarkList();
    TBookmarkListModel* model = Views()->ListModel();
    list->clearSelection();
    for (const char* t : titles)
      for (int row = 0; row < model->rowCount(); ++row)
        if (model->Record(row)->Title() == t)
          list->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Views()->FocusView(TViewFocus::BookmarkList);
  }
  // The item of a menu (or of its submenus) with this object name.
  static QAction* Item(QMenu* menu, const QString& name) {
    for (QAction* a : menu->actions()) {
      if (a->objectName() == name) return a;
      if (a->menu())
        if (QAction* inner = Item(a->menu(), name)) return inner;
    }
    return nullptr;
  }
  // Polls until the sharing worker is no longer busy, for at most 15 s. A timeout returns false,
  // which fails the QVERIFY around it.
  bool WaitIdle() { return QTest::qWaitFor([this] { return !window->Sharing().Busy(); }, 15000); }
  std::string Mark(const char* title) {
    for (const TBmkRec* r : session.Records())
      if (r->Title() == title) return std::string(TXbelBuilder::ShareMark(r->Bookmark));
    return "<none>";
  }
  // The marks as the file on disk has them.
  std::string MarkOnDisk(const char* title) {
    // A fresh session without settings reopens the saved file, so only what was written to disk is
    // seen.
    TBookmarkSession again;
    again.Open(dir / "default.xbel");
    for (const TBmkRec* r : again.Records())
      if (r->Title() == title) return std::string(TXbelBuilder::ShareMark(r->Bookmark));
    return "<none>";
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const test::TestRequest& r : server.Requests())
      out.push_back(r.path.substr(r.path.rfind('/') + 1) + " " + r.Param("url") + " " + r.Param("shared"));
    return out;
  }
};

}  // namespace

class WindowSharingTest : public QObject {
  Q_OBJECT
 private slots:
  // The list menu's "Share" submenu and "Do not share the bookmark".
  void shareAndUnshareFromTheListMenu() {
    Fixture f;
    f.FocusFolder("Work");
    f.SelectRows({"W1", "W2"});
    QAction* privately = Fixture::Item(f.window->ListMenu(), "actShareAsPrivate");
    QVERIFY(privately);
    QCOMPARE(privately->text(), QString("Share as private bookmark"));
    // A private share sends one add per selected row, in selection order, with shared=no. The
    // progress bar stays visible until the worker is idle.
    privately->trigger();
    QVERIFY(f.window->Progress()->isVisibleTo(f.window.get()));
    QVERIFY(f.WaitIdle());
    QCOMPARE(f.Sent(), (std::vector<std::string>{"add http://w1.example/ no", "add http://w2.example/ no"}));
    QVERIFY(!f.window->Progress()->isVisibleTo(f.window.get()));
    QCOMPARE(f.MarkOnDisk("W1"), std::string("private"));
    QCOMPARE(f.MarkOnDisk("W2"), std::string("private"));

    // Unsharing sends a delete for W1 with no shared value and leaves W1 marked "no" on disk.
    f.SelectRows({"W1"});
    QAction* unshare = Fixture::Item(f.window->ListMenu(), "mnuListDeleteShare");
    QCOMPARE(unshare->text(), QString("Do not share the bookmark"));
    unshare->trigger();
    QVERIFY(f.WaitIdle());
    QCOMPARE(f.Sent().back(), std::string("delete http://w1.example/ <none>"));
    QCOMPARE(f.MarkOnDisk("W1"), std::string("no"));
    QVERIFY(f.questions.errors.empty());
  }

  // The folder menu: the folder and its subfolder, all on Yes, only the
  // never shared on No.
  void shareAFolderFromTheFolderMenu() {
    // On Yes, every bookmark in Work and Projects is sent as public, including W2, which was
    // already public. On No, the private command skips W2 and sends only W1 and P1 with shared=no.
    const struct {
      bool overwrite;
      std::vector<std::string> sent;
    } cases[] = {
        {true, {"add http://w1.example/ <none>", "add http://w2.example/ <none>", "add http://p1.example/ <none>"}},
        {false, {"add http://w1.example/ no", "add http://p1.example/ no"}},
    };
    for (const auto& c : cases) {
      // Each case uses a fresh fixture, so the server's request log and the marks start clean.
      Fixture f;
      f.questions.answers = {c.overwrite};
      f.FocusFolder("Work");
      QAction* item = Fixture::Item(f.window->FolderMenu(), c.overwrite ? "actShareFolder" : "actShareFolderPrivate");
      QVERIFY(item);
      item->trigger();
      QVERIFY(f.WaitIdle());
      // The overwrite question is asked exactly once per command, whatever the answer.
      QCOMPARE(f.questions.asked, std::vector<std::string>{kOverwriteSharesQuestion});
      QCOMPARE(f.Sent(), c.sent);
      QCOMPARE(f.MarkOnDisk("P1"), std::string(c.overwrite ? "public" : "private"));
    }
  }

  // The editor's share entry sends the bookmark on OK.
  void theEditorsShareEntry() {
    Fixture f;
    f.FocusFolder("Work");
    f.SelectRows({"W1"});
    // The runner picks share entry 1 and accepts. W1 is then sent as a public add and marked
    // public on disk.
    f.window->SetDialogRunner([](QDialog& d) {
      auto* form = qobject_cast<TBookmarkForm*>(&d);
      form->ShareBox()->setCurrentIndex(1);
      form->accept();
      return form->result();
    });
    f.window->Action(TAction::OpenBmk)->trigger();
    QVERIFY(f.WaitIdle());
    QCOMPARE(f.Sent(), std::vector<std::string>{"add http://w1.example/ <none>"});
    QCOMPARE(f.MarkOnDisk("W1"), std::string("public"));
  }

  // "Download from Tagpost": progress and hint while the service is asked,
  // the collection in the WebShare folder afterwards.
  void downloadFromTagpost() {
    Fixture f;
    // The server holds two posts: one for W1 with shared "no", and a new bookmark with shared
    // "yes". Hold keeps the request open so the in-progress state can be checked before Release.
    f.server.AddPost({"http://W1.example/", "W1", "x", "no", "2026-01-01T00:00:00Z"});
    f.server.AddPost({"http://new.example/", "New one", "", "yes", "2026-01-02T00:00:00Z"});
    f.server.Hold();
    QAction* download = f.window->findChild<QAction*>("actDownloadPosts");
    QVERIFY(download);
    QCOMPARE(download->text(), QString("Download from Tagpost"));
    QVERIFY(f.window->menuBar()->findChild<QMenu*>("mnuTools")->actions().contains(download));
    download->trigger();
    QVERIFY(QTest::qWaitFor([&] { return f.server.Held() == 1; }, 10000));
    QVERIFY(f.window->Progress()->isVisibleTo(f.window.get()));
    QCOMPARE(f.window->StatusPanel(1)->text(), QString("Connecting with the server..."));
    f.server.Release();
    QVERIFY(f.WaitIdle());
    QVERIFY(!f.window->Progress()->isVisibleTo(f.window.get()));
    QCOMPARE(f.window->StatusPanel(1)->text(), QString("Synchronizing completed."));
    // After the download, W1 is marked private from its post. W2, public in the document but
    // absent from the collection, ends with an empty mark. The new post lands in a WebShare folder
    // and is saved as public.
    QCOMPARE(f.Mark("W1"), std::string("private"));
    QCOMPARE(f.Mark("W2"), std::string(""));
    QVERIFY(f.Views()->FolderModel()->IndexOf(f.Folder("WebShare")).isValid());
    QCOMPARE(f.MarkOnDisk("New one"), std::string("public"));
  }

  // The tray icon turns while jobs run (they may overlap) and comes back
  // as it was when the last one ends.
  void trayAnimation() {
    // The still icon is half blue, and its cacheKey identifies it. Two Starts need two Stops:
    // after the first Stop the animation is still running. After the second, the original icon is
    // back and the frame does not advance over a 300 ms wait.
    QPixmap still(16, 16);
    still.fill(Qt::transparent);
    QPainter(&still).fillRect(0, 0, 8, 16, Qt::blue);
    QSystemTrayIcon tray{QIcon(still)};
    const qint64 before = tray.icon().cacheKey();
    TTrayAnimation animation(&tray, nullptr);
    animation.Start();
    animation.Start();
    QVERIFY(QTest::qWaitFor([&] { return tray.icon().cacheKey() != before; }, 3000));
    animation.Stop();
    QVERIFY(animation.Running());
    animation.Stop();
    QVERIFY(!animation.Running());
    QCOMPARE(tray.icon().cacheKey(), before);
    const int frame = animation.Frame();
    QTest::qWait(300);
    QCOMPARE(animation.Frame(), frame);
  }

  // Closing the window while the service holds a share: the request is
  // aborted and the worker joined with the window, nothing waits for the
  // answer, and the document keeps the marks it had.
  void closingWhileSharingAbortsAndJoins() {
    // The file's text is kept so it can be compared once the window is gone.
    Fixture f;
    const std::string before = test::ReadFile(f.dir / "default.xbel");
    f.server.Hold();
    f.FocusFolder("Work");
    f.SelectRows({"W1", "W2"});
    f.window->Action(TAction::ShareAsPublic)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return f.server.Held() == 1; }, 10000));
    // Exit and then destroying the window must return while the server still holds the share
    // request.
    f.window->Action(TAction::Exit)->trigger();
    f.window.reset();
    // The server counts no timed-out request. After pending events run, the file is unchanged and
    // W1 keeps its empty mark in memory.
    QCOMPARE(f.server.TimedOut(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(test::ReadFile(f.dir / "default.xbel"), before);
    QCOMPARE(f.Mark("W1"), std::string(""));
    // The held request is released so the server can finish at teardown.
    f.server.Release();
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::WindowSharingTest)
#include "window_sharing_test.moc"
