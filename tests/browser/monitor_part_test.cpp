// The favorites monitor in the main window: a shortcut saved under
// ~/Favorites shows up in the views and the file; the export wizard pauses
// it; with MonitorIE off nothing is picked up.

#include <QAction>
#include <QDialog>
#include <QtTest>
#include <cstdlib>

#include "session/bookmark_session.h"
#include "session/layout_files.h"
#include "settings/app_settings.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/mainwindow/main_window.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/models/folder_tree_model.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// HOME is pointed at a folder inside the temp dir, so ~/Favorites is the test's own folder.
// oldHome is read in its initializer, before the constructor body changes HOME.
struct Window {
  test::TempDir dir;
  QByteArray oldHome = qgetenv("HOME");
  fs::path favorites = dir / "home" / "Favorites";
  TXMLAppSettingType settings;
  TBookmarkSession session{dir.path(), &settings};
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;

  explicit Window(bool monitor) {
    fs::create_directories(favorites);
    qputenv("HOME", QByteArray::fromStdString((dir / "home").string()));
    settings.SetMonitorIE(monitor);
    test::WriteFile(dir / "default.xbel", test::OneBookmarkXbel("A", "http://a.example/"));
    test::WriteFile(dir / kBookmarkIniName, "[App]\r\nclosetotray=0\r\n");
    // The builder gets the same folder that the monitor reaches through HOME.
    session.Builder().FavoritesPath = favorites;
    session.Open(dir / "default.xbel");
    window = std::make_unique<TBkMainForm>(session, settings, questions);
    window->show();
  }
  // The window goes first, so the monitor is gone before HOME returns to its old value.
  ~Window() {
    window.reset();
    qputenv("HOME", oldHome);
  }
  // Writes an internet shortcut holding only a URL line, creating any missing folders on the way.
  void Save(const std::string& relative, const std::string& url) {
    fs::create_directories((favorites / relative).parent_path());
    test::WriteFile(favorites / relative, "[InternetShortcut]\r\nURL=" + url + "\r\n");
  }
  // A second session reads the file, so this counts what was written to disk rather than what is
  // held in memory.
  std::size_t OnDisk() {
    TBookmarkSession again;
    again.Open(dir / "default.xbel");
    return again.Records().size();
  }
};

}  // namespace

class MonitorPartTest : public QObject {
  Q_OBJECT
 private slots:
  void aSavedFavoriteReachesTheViewsAndTheFile() {
    Window w(true);
    w.window->Views()->FocusFixedEntry(TFolderNodeKind::All);
    const int rows = w.window->Views()->ListModel()->rowCount();
    w.Save("Links/News/Daily.url", "http://daily.example/");
    // The monitor works in the background, so the count is polled for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.session.Records().size(), std::size_t{2}, 5000);
    QCOMPARE(w.window->Views()->ListModel()->rowCount(), rows + 1);
    QCOMPARE(w.OnDisk(), std::size_t{2});
    // The document had no folder before, so the first root folder is the new Links.
    const TXMLFolderType links = w.session.Root().Folder()[0];
    QCOMPARE(QString::fromUtf8(links.Title()), QString("Links"));
    QCOMPARE(QString::fromUtf8(links.Folder()[0].Bookmark()[0].Title()), QString("Daily"));
    // Written again: a change, not a new favorite.
    w.Save("Links/News/Daily.url", "http://daily2.example/");
    // A fixed wait is enough here, because the check is that nothing new appears.
    QTest::qWait(300);
    QCOMPARE(w.session.Records().size(), std::size_t{2});
    // The monitor paused while it added; it watches again afterwards.
    w.Save("Second.url", "http://second.example/");
    QTRY_COMPARE_WITH_TIMEOUT(w.session.Records().size(), std::size_t{3}, 5000);
  }

  void theExportWizardPausesIt() {
    Window w(true);
    w.window->SetDialogRunner([&](QDialog&) {
      // What an export into the favorites folder writes is not read back.
      w.Save("Exported.url", "http://exported.example/");
      // Waits inside the dialog, while the monitor is paused.
      QTest::qWait(300);
      return int(QDialog::Rejected);
    });
    w.window->Action(TAction::Export)->trigger();
    QTest::qWait(300);
    // Only the starting bookmark is there; the file written during the wizard was not added.
    QCOMPARE(w.session.Records().size(), std::size_t{1});
    w.Save("After.url", "http://after.example/");
    QTRY_COMPARE_WITH_TIMEOUT(w.session.Records().size(), std::size_t{2}, 5000);
  }

  void offWithMonitorIEOff() {
    Window w(false);
    w.Save("Top.url", "http://top.example/");
    QTest::qWait(300);
    QCOMPARE(w.session.Records().size(), std::size_t{1});
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::MonitorPartTest)
#include "monitor_part_test.moc"
