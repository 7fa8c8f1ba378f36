// The tools part in the main window, offscreen: its commands open their
// dialogs from the menus, and the sharing commands' request for the options.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>

#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/duplicate_scan_form.h"
#include "ui/dialogs/options_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/tools_part.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {

namespace {

constexpr const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://dup.example/'><title>D1</title></bookmark>"
    "<folder><title>Work</title><bookmark href='http://dup.example/'><title>D2</title></bookmark>"
    "<bookmark href='http://w.example/'><title>W</title></bookmark></folder>"
    "</xbel>";

// Each test builds its own fixture. The document and the tag cloud header are written into the
// temporary folder and the settings are saved there. The session is then opened before the window
// is built over it.
struct Fixture {
  test::TempDir dir;
  TXMLAppSettingType settings;
  TBookmarkSession session{dir.path(), &settings};
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;
  QStringList dialogs;  // the object names of the dialogs run
  // Runs while a dialog is shown and may accept or reject it. Whatever result the dialog holds
  // afterwards is what the runner returns; with no hook the dialog keeps its initial result.
  std::function<void(QDialog&)> onDialog;

  Fixture() {
    test::WriteFile(dir / "default.xbel", kDoc);
    test::WriteFile(dir / "tagcloudheader.htm", "<html><body>");
    SaveSettings(settings, dir.path());
    session.Open(dir / "default.xbel");
    window = std::make_unique<TBkMainForm>(session, settings, questions);
    // Takes the place of a modal run: it shows the dialog, calls the hook, reads the result and
    // hides the dialog, so no test waits on user input. Every dialog's object name is logged
    // first.
    window->SetDialogRunner([this](QDialog& d) {
      dialogs << d.objectName();
      d.show();
      if (onDialog) onDialog(d);
      const int result = d.result();
      d.hide();
      return result;
    });
    window->show();
  }
  // The menu item with this text, anywhere in the menu bar.
  QAction* MenuItem(const QString& text) {
    // Searches only the direct items of each top-level menu and does not descend into submenus.
    // Returns nullptr when no item has that text.
    for (QAction* top : window->menuBar()->actions())
      if (top->menu())
        for (QAction* a : top->menu()->actions())
          if (a->text() == text) return a;
    return nullptr;
  }
};

}  // namespace

class ToolsPartTest : public QObject {
  Q_OBJECT
 private slots:
  // The directory is static so it outlives every fixture. The variable is set before any window
  // exists.
  void initTestCase() {
    // The part's desktop services read the autostart folder from here.
    static test::TempDir config;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
  }

  void menuItemsOpenTheirDialogs() {
    Fixture f;
    QAction* options = f.MenuItem("Options...");
    QAction* duplicates = f.MenuItem("Check Duplicate Bookmark...");
    QVERIFY(options && duplicates);
    options->trigger();
    duplicates->trigger();
    QCOMPARE(f.dialogs, (QStringList{"TOptionForm", "TFrmScan"}));
    // Status panel 1 must not report that anything is "not available" once both dialogs have run.
    QVERIFY(!f.window->StatusPanel(1)->text().contains("not available"));
  }

  // The fixture stores no username or password. Sharing the first row of the All list therefore
  // runs the options dialog and no other dialog.
  void sharingWithoutAnAccountOpensTheOptions() {
    Fixture f;
    f.window->Views()->FocusFixedEntry(TFolderNodeKind::All);
    QTreeView* list = f.window->Views()->BookmarkList();
    list->setCurrentIndex(f.window->Views()->ListModel()->index(0, 0));
    f.window->Views()->FocusView(TViewFocus::BookmarkList);
    f.window->Action(TAction::ShareAsPublic)->trigger();
    QCOMPARE(f.dialogs, QStringList{"TOptionForm"});
  }

  // The hook sets Recent to 42 and accepts. The value must reach both the in-memory settings and
  // the settings file in the data folder, read back with the strict loader.
  void optionsOkSavesTheSettings() {
    Fixture f;
    f.onDialog = [](QDialog& d) {
      auto& form = dynamic_cast<TOptionForm&>(d);
      // The account buttons go to the synchronisation's wizard and password change.
      QVERIFY(form.ChangePassword && form.CreateAccount);
      form.Recent()->setValue(42);
      form.accept();
    };
    f.window->Action(TAction::ShowOption)->trigger();
    QCOMPARE(f.settings.Recent(), 42);
    QCOMPARE(LoadAppSettingStrict(f.dir / kAppSettingFileName).Recent(), 42);

    // A part of its own with the hooks the hotkeys and the timer take.
    TToolsPart part(*f.window);
    // Logs every argument SuspendHotkeys receives, in call order.
    std::vector<bool> suspended;
    int applied = 0;
    part.SuspendHotkeys = [&](bool off) { suspended.push_back(off); };
    part.AfterOptions = [&] { ++applied; };
    // Off while the dialog is open, whatever it ends with; applied again afterwards.
    std::vector<bool> whileOpen;
    // Copies the log while the dialog is still open, then rejects it.
    f.onDialog = [&](QDialog& d) {
      whileOpen = suspended;
      d.reject();
    };
    part.ShowOptions();
    // Only true was logged while the dialog was open. After a reject, false follows and
    // AfterOptions still runs once.
    QCOMPARE(whileOpen, std::vector<bool>{true});
    QCOMPARE(suspended, (std::vector<bool>{true, false}));
    QCOMPARE(applied, 1);
    // An accepted dialog repeats the same true-then-false pair and a second AfterOptions call.
    f.onDialog = [](QDialog& d) { d.accept(); };
    part.ShowOptions();
    QCOMPARE(suspended, (std::vector<bool>{true, false, true, false}));
    QCOMPARE(applied, 2);
  }

  // The single answer, true, says yes to the delete question. The list first shows only the Work
  // folder.
  void duplicateDeleteShowsTheWholeListAfterwards() {
    Fixture f;
    f.questions.answers = {true};
    f.window->Views()->FocusFolder(TXMLContainerType(f.session.Root().Node().child("folder")));
    f.onDialog = [](QDialog& d) {
      auto& scan = dynamic_cast<TFrmScan&>(d);
      scan.ChooseButton()->click();
      scan.DeleteButton()->click();
      scan.CloseButton()->click();
    };
    f.window->Action(TAction::CheckDuplicate)->trigger();
    // Three records minus one of the pair leaves two. The list's row count and its status text
    // both match that total.
    QCOMPARE(f.session.Records().size(), std::size_t{2});
    QCOMPARE(f.window->Views()->ListModel()->rowCount(), 2);
    QCOMPARE(f.window->Views()->ListStatus(), QStringLiteral("2 bookmarks showing"));
  }

  // Switching the JvPanel1 tab widget to the tag cloud builds the cloud from the header file
  // written in the data folder. The document has no tags, so the cloud shows "(none)" and no error
  // is reported.
  void tagCloudTabIsBuiltFromTheDataFolder() {
    Fixture f;
    auto* tools = f.window->findChild<QTabWidget*>("JvPanel1");
    tools->setCurrentWidget(f.window->Views()->TagCloud());
    QVERIFY(f.questions.errors.empty());
    QVERIFY(f.window->Views()->TagCloud()->toPlainText().contains("(none)"));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::ToolsPartTest)
#include "tools_part_test.moc"
