// The window's Import, Export, "Export..." of the list and New commands open
// their dialogs, and what the dialogs do reaches the views.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTreeView>
#include <QWizard>
#include <QtTest>

#include "session/bookmark_session.h"
#include "session/layout_files.h"
#include "settings/app_settings.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/export_form.h"
#include "ui/dialogs/export_html_form.h"
#include "ui/dialogs/import_form.h"
#include "ui/mainwindow/interchange_part.h"
#include "ui/mainwindow/main_window.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Fixture with a main window over a session on default.xbel in the temporary folder. The bookmark
// ini names the list headers. session needs dir and settings, so both must be declared above it.
struct Window {
  test::TempDir dir;
  TXMLAppSettingType settings;
  TBookmarkSession session{dir.path(), &settings};
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;
  QStringList opened;  // object names of the dialogs run

  Window() {
    test::WriteFile(dir / "default.xbel", test::OneBookmarkXbel("A", "http://a.example/"));
    // titles and checked under [headers] list the list columns and the ticked ones, Title and
    // Link.
    test::WriteFile(dir / kBookmarkIniName, "[headers]\r\ntitles=Title,Link\r\nchecked=Title,Link\r\n[App]\r\nclosetotray=0\r\n");
    session.Open(dir / "default.xbel");
    // The window is built only after the session has opened its file, so its views start out
    // showing the one bookmark A.
    window = std::make_unique<TBkMainForm>(session, settings, questions);
    window->show();
  }
  // Each call replaces the window's dialog runner. Every dialog the window would run now goes to
  // runner instead, after its object name is recorded in opened, and runner's return value is
  // taken as the dialog's result. The action is triggered only after the runner is installed.
  void Run(TAction action, std::function<int(QDialog&)> runner) {
    window->SetDialogRunner([this, runner](QDialog& d) {
      opened << d.objectName();
      return runner(d);
    });
    window->Action(action)->trigger();
  }
};

}  // namespace

class ImportCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  void importMergesIntoTheViews() {
    Window w;
    test::WriteFile(w.dir / "other.xbel", test::OneBookmarkXbel("B", "http://b.example/"));
    w.Run(TAction::Import, [&](QDialog& d) {
      // The cast throws if the Import action runs any dialog other than TImportForm.
      auto& wizard = dynamic_cast<TImportForm&>(d);
      wizard.show();
      wizard.findChild<QRadioButton*>("rbXbel")->setChecked(true);
      wizard.next();
      // The source path is set on the xbel page. The two next() calls after it reach the process
      // page and start the run.
      wizard.findChild<QLineEdit*>("fedtXbel")->setText(QString::fromStdString((w.dir / "other.xbel").string()));
      wizard.next();
      wizard.next();
      // If the run does not finish within 20 seconds, the runner returns Rejected, so the later
      // checks fail instead of the test hanging.
      if (!QTest::qWaitFor([&] { return wizard.ProcessDone(); }, 20000)) return int(QDialog::Rejected);
      wizard.next();
      wizard.accept();
      return wizard.result();
    });
    QCOMPARE(w.opened, QStringList{"TImportForm"});
    // Two rows means A plus the merged B now show in the list view.
    QCOMPARE(w.window->Views()->ListModel()->rowCount(), 2);
    // A separate session reads default.xbel back, which proves the merge was saved to disk and not
    // only held in memory.
    TBookmarkSession again;
    again.Open(w.dir / "default.xbel");
    QCOMPARE(again.Records().size(), std::size_t{2});
    // The second status panel must not report anything as not available after the import.
    QVERIFY(!w.window->StatusPanel(1)->text().contains("not available"));
  }

  // New: the file dialog, then the wizard in its new-file mode on the empty file.
  void newFileOpensTheWizardInNewFileMode() {
    Window w;
    // Every file question gets fresh.xbel, so the New command never opens a real file dialog.
    w.window->SetFileAsker([&](TFileQuestion) { return QString::fromStdString((w.dir / "fresh.xbel").string()); });
    bool newFileMode = false;
    w.Run(TAction::FileNew, [&](QDialog& d) {
      auto& wizard = dynamic_cast<TImportForm&>(d);
      wizard.show();
      // The page is read inside the runner, because it can only be observed while the wizard
      // exists.
      newFileMode = wizard.currentId() == TImportForm::jwiCreateNew;
      wizard.findChild<QRadioButton*>("rbBlank")->setChecked(true);
      // With rbBlank chosen, next() ends the wizard at once, leaving the new file empty.
      wizard.next();
      return wizard.result();
    });
    QVERIFY(newFileMode);
    // The session has switched to the new file, which exists on disk with no records.
    QCOMPARE(w.session.File(), w.dir / "fresh.xbel");
    QVERIFY(fs::exists(w.dir / "fresh.xbel"));
    QCOMPARE(w.session.Records().size(), std::size_t{0});
  }

  // First start with an account: Yes takes the default browser's bookmarks as
  // the new document, saves it and synchronises; without an account the
  // wizard opens beside the window.
  void firstRunImportsFromTheDefaultBrowser() {
    Window w;
    // HOME is saved and then pointed at the temporary home, so the default-browser lookup finds
    // the hotlist written below. HOME is restored at the end of the test.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString((w.dir / "home").string()));
    fs::create_directories(w.dir / "home" / ".opera");
    test::WriteFile(w.dir / "home" / ".opera" / "opera6.adr",
                    "Opera Hotlist version 2.0\r\nOptions: encoding = utf8, version=3\r\n\r\n"
                    "#URL\r\n\tNAME=Op\r\n\tURL=http://opera.example/\r\n\r\n");
    bool synced = false;
    // The sync command is replaced by a flag, so synchronisation is observed without any network.
    w.window->SetCommand(TAction::Sync, [&] { synced = true; });
    // A non-empty username counts as having an account, which makes the first run ask its
    // question.
    w.settings.Tesselsync().SetUsername("me");
    // Answers are used in order: the first question gets No and the second gets Yes.
    w.questions.answers = {false, true};
    RunFirstRunImport(*w.window, "OP");  // No: nothing changes
    QCOMPARE(w.session.Records().size(), std::size_t{1});
    RunFirstRunImport(*w.window, "OP");
    // Both runs asked the same question, so No did not stop it from being asked again.
    QCOMPARE(w.questions.asked, (std::vector<std::string>{kSyncFavoritesQuestion, kSyncFavoritesQuestion}));
    // Yes replaced the document instead of merging into it: A is gone and only the hotlist's
    // bookmark remains.
    QCOMPARE(w.session.Records().size(), std::size_t{1});
    QCOMPARE(w.session.Records()[0]->Link(), std::string_view("http://opera.example/"));
    QVERIFY(test::ReadFile(w.dir / "default.xbel").find("http://opera.example/") != std::string::npos);
    QVERIFY(synced);
    QVERIFY(w.questions.errors.empty());

    // With no username there is no question. The wizard opens without the dialog runner, as a
    // child of the window.
    w.settings.Tesselsync().SetUsername("");
    RunFirstRunImport(*w.window, "OP");
    QPointer<TImportForm> wizard = w.window->findChild<TImportForm*>();
    QVERIFY(wizard != nullptr && wizard->isVisible());
    // The question count stays at two, which confirms no third question was asked.
    QCOMPARE(w.questions.asked.size(), std::size_t{2});
    // Import while it is open brings it forward instead of a second one.
    w.Run(TAction::Import, [](QDialog&) { return int(QDialog::Rejected); });
    QVERIFY(w.opened.isEmpty());
    QVERIFY(wizard->isVisible());
    // Cancel closes it for good.
    wizard->reject();
    // The QPointer turns null once the wizard is deleted, and it is polled because the deletion
    // may happen later in the event loop.
    QTRY_VERIFY(wizard.isNull());
    qputenv("HOME", oldHome);
  }

  void exportPausesTheMonitorAroundTheWizard() {
    Window w;
    // The interchange part is looked up on the window. Its monitor pause hooks are replaced below
    // with recorders.
    TInterchangePart* part = InterchangePartOf(*w.window);
    QVERIFY(part != nullptr);
    QStringList events;
    part->MonitorPause.pause = [&] { events << "pause"; };
    part->MonitorPause.resume = [&] { events << "resume"; };
    w.Run(TAction::Export, [&](QDialog& d) {
      events << d.objectName();
      return int(QDialog::Rejected);
    });
    // The event order shows pause before the dialog runs and resume after it, even when the dialog
    // is rejected.
    QCOMPARE(events, (QStringList{"pause", "TExportForm", "resume"}));
  }

  void exportOfTheListWritesTheSelectedRows() {
    Window w;
    // A single text style with only the title field ticked, where \\n ends each line with CRLF.
    test::WriteFile(w.dir / "export.ini",
                    "[export]\r\nstyle=text\r\ntitles=title\r\nchecked=title\r\n[text]\r\ntitle=%s\\n\r\n");
    // The window must be active before focus changes take effect.
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    // Focusing the root folder in the tree makes the list show its one bookmark.
    w.window->Views()->FocusFolder(w.session.Root());
    w.window->Views()->FocusView(TViewFocus::FolderTree);
    QTreeView* list = w.window->Views()->BookmarkList();
    QCOMPARE(w.window->Views()->ListModel()->rowCount(), 1);
    list->selectionModel()->setCurrentIndex(w.window->Views()->ListModel()->index(0, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The list gets focus after the row is selected, so ExportToHtml works on the list's
    // selection.
    w.window->Views()->FocusView(TViewFocus::BookmarkList);
    // Enabled states are recomputed only when asked, so this call runs before the check.
    w.window->UpdateActions();
    QVERIFY(w.window->Action(TAction::ExportToHtml)->isEnabled());
    const fs::path out = w.dir / "list.txt";
    w.Run(TAction::ExportToHtml, [&](QDialog& d) {
      auto& form = dynamic_cast<TExportHtmlForm&>(d);
      form.FileBox()->setText(QString::fromStdString(out.string()));
      form.accept();
      return form.result();
    });
    QCOMPARE(w.opened, QStringList{"TExportHtmlForm"});
    // Only the selected row, A, is written, one line with a CRLF end.
    QCOMPARE(test::ReadFile(out), std::string("A\r\n"));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::ImportCommandsTest)
#include "import_commands_test.moc"
