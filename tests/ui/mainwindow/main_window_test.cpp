// The main window over a real session and data folder, offscreen: commands by
// their keys, the questions answered by a table, the layout files over two
// window lifetimes.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include "session/bookmark_session.h"
#include "session/layout_files.h"
#include "settings/app_settings.h"
#include "store/xbel_builder.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/bookmark_ex_form.h"
#include "ui/dialogs/tag_edit.h"
#include "ui/dialogs/bookmark_form.h"
#include "ui/dialogs/bundle_edit_form.h"
#include "ui/dialogs/search_form.h"
#include "ui/models/bundle_list_model.h"
#include "ui/dialogs/header_set_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/models/folder_tree_model.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://a.example/'><title>A</title></bookmark>"
    "<folder><title>Work</title>"
    "<bookmark href='http://w1.example/'><title>W1</title></bookmark>"
    "<bookmark href='http://w2.example/'><title>W2</title></bookmark>"
    "<bookmark href='http://w3.example/'><title>W3</title></bookmark>"
    "<bookmark href='http://w4.example/'><title>W4</title></bookmark>"
    "<folder><title>Projects</title><bookmark href='http://p1.example/'><title>P1</title></bookmark></folder>"
    "</folder><folder><title>Empty</title></folder></xbel>";

// A data folder with the document as its default file, and a window over it.
struct Fixture {
  test::TempDir dir;
  TXMLAppSettingType settings;
  TBookmarkSession session{dir.path(), &settings};
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;
  std::vector<std::string> opened;  // what the browser was asked to open

  explicit Fixture(bool make = true) {
    test::WriteFile(dir / "default.xbel", kDoc);
    test::WriteFile(dir / kBookmarkIniName,
                    "[headers]\r\ntitles=Hot,Title,Link,Tags\r\nchecked=Title,Link\r\n[App]\r\nclosetotray=0\r\n");
    session.Open(dir / "default.xbel");
    if (make) Make();
  }
  void Make() {
    window = std::make_unique<TBkMainForm>(session, settings, questions);
    window->SetBrowserLauncher([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }
  TBookmarkViews* Views() const { return window->Views(); }
  TXMLContainerType Folder(std::string_view path) {
    if (path.empty()) return session.Root();
    std::string p(path);
    if (p.back() != '\\') p += '\\';
    return FolderByPath(session.Root(), p);
  }
  void FocusFolder(std::string_view path) {
    Views()->FocusFolder(Folder(path));
    Views()->FocusView(TViewFocus::FolderTree);
  }
  // Selects these rows of the list (by title) and puts the focus there.
  void SelectRows(std::initializer_list<const char*> titles) {
    QTreeView* list = Views()->BookmarkList();
    TBookmarkListModel* model = Views()->ListModel();
    list->clearSelection();
    for (const char* t : titles)
      for (int row = 0; row < model->rowCount(); ++row)
        if (model->Record(row)->Title() == t) {
          list->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    Views()->FocusView(TViewFocus::BookmarkList);
  }
  std::vector<std::string> Titles(std::string_view folder) {
    std::vector<std::string> out;
    for (pugi::xml_node n = Folder(folder).Node().first_child(); n; n = n.next_sibling())
      if (IsFolderNode(n) || std::string_view(n.name()) == "bookmark") out.emplace_back(TXMLItemType(n).Title());
    return out;
  }
  std::size_t OnDiskCount() {
    TBookmarkSession again;
    again.Open(dir / "default.xbel");
    return again.Records().size();
  }
  bool Enabled(TAction a) const { return window->Action(a)->isEnabled(); }
  void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
  }
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void titleStatusAndActionNames() {
    Fixture f;
    QCOMPARE(f.window->windowTitle(), QString::fromStdString("Tessellink-" + (f.dir / "default.xbel").string()));
    QCOMPARE(f.window->StatusPanel(2)->text(), QStringLiteral("Total 6 bookmarks"));
    QCOMPARE(f.window->StatusPanel(0)->width(), 209);
    for (const char* name : {"actNewBmk", "actOpenInBrowser", "FileOpen1", "actCut", "actDeleteFolder"})
      QVERIFY2(f.window->findChild<QAction*>(name), name);
    QVERIFY(f.window->findChild<QLineEdit*>("cbSearch"));
    QVERIFY(!f.window->BrowserToolBar());  // the start-up adds it
    // "All" is focused at start: no copy, but a new bookmark (it goes to the library root).
    QVERIFY(!f.Enabled(TAction::Copy));
    QVERIFY(f.Enabled(TAction::NewBmk));
    f.window->OpenDocument(QString::fromStdString((f.dir / "missing.xbel").string()));
    QCOMPARE(f.questions.errors.size(), std::size_t{1});
    QCOMPARE(f.session.File(), f.dir / "default.xbel");
  }

  // Insert opens the editor; OK saves the bookmark at once, in the focused folder.
  void insertMakesABookmarkInTheFocusedFolder() {
    Fixture f;
    int shown = 0;
    f.window->SetDialogRunner([&](QDialog& d) {
      ++shown;
      auto* form = qobject_cast<TBookmarkForm*>(&d);
      if (!form) return 0;
      form->show();
      form->TitleBox()->setText("Added");
      form->LinkBox()->setText("https://added.example/");
      QTest::keyClick(form->TitleBox(), Qt::Key_Return);
      return form->result();
    });
    f.FocusFolder("Empty");
    f.Key(f.Views()->FolderTree(), Qt::Key_Insert);
    QCOMPARE(shown, 1);
    QCOMPARE(f.Titles("Empty\\"), std::vector<std::string>{"Added"});
    QCOMPARE(f.OnDiskCount(), std::size_t{7});
    QCOMPARE(f.Views()->FocusedRecord()->Title(), std::string_view("Added"));
    // With "All" focused the new bookmark goes to the library root.
    f.Views()->FocusFixedEntry(TFolderNodeKind::All);
    f.Key(f.Views()->BookmarkList(), Qt::Key_Insert);
    QCOMPARE(f.Titles("").back(), std::string("Added"));
  }

  // Cut a folder, then paste: refused (and off) inside its own subtree, moved elsewhere.
  void cutCopyPasteByKeys() {
    Fixture f;
    f.FocusFolder("Work");
    QVERIFY(f.Enabled(TAction::Cut));
    QVERIFY(!f.Enabled(TAction::Paste));
    f.Key(f.Views()->FolderTree(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(f.window->Commands().Clipboard().Holds());
    f.FocusFolder("Work\\Projects");
    QVERIFY(!f.Enabled(TAction::Paste));
    f.Key(f.Views()->FolderTree(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Titles("Work\\Projects"), std::vector<std::string>{"P1"});
    f.FocusFolder("Empty");
    QVERIFY(f.Enabled(TAction::Paste));
    f.Key(f.Views()->FolderTree(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Titles("Empty\\Work"), (std::vector<std::string>{"W1", "W2", "W3", "W4", "Projects"}));
    QVERIFY(!f.Enabled(TAction::Paste));

    // Two bookmarks copied from the list, pasted into the library root.
    f.FocusFolder("Empty\\Work");
    f.SelectRows({"W1", "W2"});
    QCOMPARE(f.Views()->SelectedBookmarkCount(), 2);
    QVERIFY(f.Enabled(TAction::Copy));
    QVERIFY(!f.Enabled(TAction::OpenBmk));
    f.Key(f.Views()->BookmarkList(), Qt::Key_C, Qt::ControlModifier);
    f.FocusFolder("");
    f.Key(f.Views()->FolderTree(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Titles(""), (std::vector<std::string>{"A", "Empty", "W1", "W2"}));
    QCOMPARE(f.Views()->ListModel()->rowCount(), 3);  // the root's bookmarks are shown
    QCOMPARE(f.OnDiskCount(), std::size_t{8});
  }

  // The Delete key asks by the table; Yes focuses the row after the last deleted one.
  void deleteKeyAsks() {
    struct Case {
      std::initializer_list<const char*> rows;
      bool yes;
      const char* question;
      std::size_t left;
      const char* focused;
    } cases[] = {
        {{"W2"}, false, "Are you sure to delete the bookmark?", 4, "W2"},
        {{"W1", "W2", "W3"}, true, "Are you sure to delete the bookmarks?", 1, "W4"},
        {{"W4"}, true, "Are you sure to delete the bookmark?", 3, nullptr},
    };
    for (const Case& c : cases) {
      Fixture f;
      f.questions.answers = {c.yes};
      f.FocusFolder("Work");
      f.SelectRows(c.rows);
      f.Key(f.Views()->BookmarkList(), Qt::Key_Delete);
      QCOMPARE(f.questions.asked, std::vector<std::string>{c.question});
      QCOMPARE(f.Views()->ListModel()->rowCount(), int(c.left));
      QCOMPARE(f.OnDiskCount(), 6 - (c.yes ? c.rows.size() : 0));
      if (c.focused) QCOMPARE(f.Views()->FocusedRecord()->Title(), std::string_view(c.focused));
    }
    // In the tree the key deletes the folder, after its own question.
    Fixture f;
    f.questions.answers = {true};
    f.FocusFolder("Work\\Projects");
    f.Key(f.Views()->FolderTree(), Qt::Key_Delete);
    QCOMPARE(f.questions.asked, std::vector<std::string>{"Do you want to delete this folder?"});
    QCOMPARE(f.Titles("Work\\").size(), std::size_t{4});
    // In the quick search box it deletes text only.
    f.window->SearchBox()->setFocus();
    f.window->SearchBox()->setText("abc");
    f.window->SearchBox()->setCursorPosition(0);
    f.Key(f.window->SearchBox(), Qt::Key_Delete);
    QCOMPARE(f.window->SearchBox()->text(), QStringLiteral("bc"));
    QCOMPARE(f.questions.asked.size(), std::size_t{1});
    // Escape empties the box and lists everything.
    f.Key(f.window->SearchBox(), Qt::Key_Escape);
    QVERIFY(f.window->SearchBox()->text().isEmpty());
    QCOMPARE(f.Views()->ListModel()->rowCount(), 5);
    // Alt+D types into the box; what is typed searches at once; Down goes on to the list.
    f.Key(f.Views()->FolderTree(), Qt::Key_D, Qt::AltModifier);
    QVERIFY(f.window->SearchBox()->hasFocus());
    QTest::keyClicks(f.window->SearchBox(), "w4");
    QCOMPARE(f.Views()->ListModel()->rowCount(), 1);
    f.Key(f.window->SearchBox(), Qt::Key_Down);
    QVERIFY(f.Views()->BookmarkList()->hasFocus());
  }

  void openInBrowserHotAndMail() {
    Fixture f;
    f.FocusFolder("Work");
    f.SelectRows({"W3"});
    f.Key(f.Views()->BookmarkList(), Qt::Key_F5);
    QCOMPARE(f.opened, std::vector<std::string>{"http://w3.example/"});
    QCOMPARE(f.Views()->FocusedRecord()->VisitCount, 1);
    f.SelectRows({"W1", "W3"});
    f.Key(f.Views()->BookmarkList(), Qt::Key_F9);
    QVERIFY(TXbelBuilder::IsHot(f.session.Records()[1]->Bookmark));
    f.SelectRows({"W1"});
    f.window->ListMenu()->popup(QPoint(10, 10));
    QCOMPARE(f.window->Action(TAction::SetHot)->text(), QStringLiteral("Remove from Hot List"));
    f.window->ListMenu()->hide();
  }

  // A file that cannot be written: the error is shown, the change stays, and
  // the next change writes both once the file can be written again.
  void saveFailureLosesNothing() {
    Fixture f;
    const fs::path file = f.dir / "default.xbel";
    fs::remove(file);
    fs::create_directory(file);  // not writable as a file, not even for root
    f.FocusFolder("Empty");
    f.window->SetDialogRunner([](QDialog& d) {
      auto* form = qobject_cast<TBookmarkForm*>(&d);
      form->TitleBox()->setText("Kept");
      form->LinkBox()->setText("https://kept.example/");
      form->accept();
      return form->result();
    });
    f.Key(f.Views()->FolderTree(), Qt::Key_Insert);
    QCOMPARE(f.questions.errors.size(), std::size_t{1});
    QVERIFY(f.questions.errors[0].find("could not be saved") != std::string::npos);
    QVERIFY(f.session.Modified());
    QCOMPARE(f.Titles("Empty\\"), std::vector<std::string>{"Kept"});
    fs::remove(file);
    f.Key(f.Views()->FolderTree(), Qt::Key_Insert);
    QCOMPARE(f.OnDiskCount(), std::size_t{8});
  }

  // Placement, check marks, column set and widths come back in the next window.
  void layoutFilesSurviveTwoWindowLifetimes() {
    Fixture f;
    f.window->SetDialogRunner([](QDialog& d) {
      auto* form = qobject_cast<THeaderSetForm*>(&d);
      form->List()->item(3)->setCheckState(Qt::Checked);  // Tags
      form->List()->setCurrentRow(3);
      form->MoveUp();
      form->accept();
      return form->result();
    });
    f.window->findChild<QAction*>("actColumns")->trigger();
    QCOMPARE(f.Views()->ListModel()->Columns(), (std::vector<std::string>{"Title", "Tags", "Link"}));
    f.Views()->BookmarkList()->header()->resizeSection(1, 133);
    f.window->Action(TAction::PropertyWindow)->trigger();
    f.window->ViewItem("tbiSortByCount")->trigger();
    f.window->ViewItem("TBXMinimize")->trigger();
    f.window->setGeometry(30, 40, 900, 560);
    f.FocusFolder("Work\\Projects");
    f.window->Action(TAction::Exit)->trigger();
    QVERIFY(!f.window->isVisible());
    f.window.reset();

    const std::string form = test::ReadFile(f.dir / kFormIniName);
    QVERIFY(form.find("[BkMainForm]") != std::string::npos);
    QVERIFY(!fs::exists(f.dir / "Form.ini"));
    for (int round = 0; round < 2; ++round) {
      f.Make();
      QCOMPARE(f.Views()->ListModel()->Columns(), (std::vector<std::string>{"Title", "Tags", "Link"}));
      QCOMPARE(f.Views()->BookmarkList()->header()->sectionSize(1), 133);
      QVERIFY(!f.window->Action(TAction::PropertyWindow)->isChecked());
      QVERIFY(f.window->ViewItem("tbiSortByCount")->isChecked());
      QVERIFY(f.window->ViewItem("TBXMinimize")->isChecked());
      QVERIFY(f.window->Action(TAction::NavigationBar)->isChecked());
      QCOMPARE(f.window->geometry().size(), QSize(900, 560));
      QCOMPARE(f.Views()->FolderModel()->FolderPath(f.Views()->FocusedFolderEntry()), std::string("Work\\Projects\\"));
      QCOMPARE(f.Views()->NavigationBar()->currentIndex(), 0);
      f.window->Action(TAction::Exit)->trigger();
      f.window.reset();
    }
  }

  // The program makes the window first and opens the default file after it:
  // the last folder still comes back, once, with the first document.
  void lastFolderComesBackWhenTheFileOpensAfterTheWindow() {
    Fixture f;
    f.FocusFolder("Work\\Projects");
    f.window->Action(TAction::Exit)->trigger();
    f.window.reset();
    TBookmarkSession later(f.dir.path(), &f.settings);
    TBkMainForm window(later, f.settings, f.questions);
    later.Open(f.dir / "default.xbel");
    QCOMPARE(window.Views()->FolderModel()->FolderPath(window.Views()->FocusedFolderEntry()),
             std::string("Work\\Projects\\"));
    later.Open(f.dir / "default.xbel");  // a file opened later starts at "All"
    QVERIFY(window.Views()->FocusedFolderIsFixedEntry());
  }

  void closeGoesToTheTrayOrMinimises() {
    Fixture f;
    TLayoutFile ini(f.dir / kBookmarkIniName);
    ini.Ini().WriteBool("App", "closetotray", true);
    ini.Save();
    f.window->BookmarkIni().Reload();
    QVERIFY(f.window->CloseToTray());
    QVERIFY(!f.window->close());  // the window stays, hidden or minimised
    QVERIFY(f.window->isMinimized() || !f.window->isVisible());
    f.window->RestoreFromTray();
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->isMinimized());
    f.window->Action(TAction::Exit)->trigger();
    QVERIFY(!f.window->isVisible());
  }

  // Sharing without an account says so and sends nothing; the editor's share
  // entry without an account writes the fields only.
  void sharingWithoutAnAccount() {
    Fixture f;
    f.FocusFolder("Work");
    f.SelectRows({"W1"});
    QStringList run;  // the options dialog follows the notice, to set the account
    f.window->SetDialogRunner([&](QDialog& d) {
      run << d.objectName();
      return int(QDialog::Rejected);
    });
    QTest::keyClick(f.Views()->BookmarkList(), Qt::Key_F8);
    QCOMPARE(f.questions.notices.size() + f.questions.errors.size(), std::size_t{1});
    QCOMPARE(run, QStringList{"TOptionForm"});
    f.window->SetDialogRunner([](QDialog& d) {
      auto* form = qobject_cast<TBookmarkForm*>(&d);
      form->ShareBox()->setCurrentIndex(2);
      form->TitleBox()->setText("W1 edited");
      form->accept();
      return form->result();
    });
    QTest::keyClick(f.Views()->BookmarkList(), Qt::Key_F2);
    QCOMPARE(f.session.Records()[1]->Title(), std::string_view("W1 edited"));
    QCOMPARE(TXbelBuilder::ShareMark(f.session.Records()[1]->Bookmark), std::string_view(""));
    QCOMPARE(f.questions.notices.size() + f.questions.errors.size(), std::size_t{1});
  }

  // "Bundle Edit" from the bundle list's menu: a new bundle follows its title, is saved in the file.
  void bundlesThroughTheirEditor() {
    Fixture f;
    f.window->SetDialogRunner([](QDialog& d) {
      auto* form = qobject_cast<TBundleEditForm*>(&d);
      QTest::keyClicks(form->TitleBox(), "Daily");
      form->accept();
      return form->result();
    });
    f.window->BundleMenu()->findChild<QAction*>("mnuNewBundle")->trigger();
    QCOMPARE(f.Views()->BundleModel()->rowCount(), 1);
    QVERIFY(test::ReadFile(f.dir / "default.xbel").find("title=\"Daily\"") != std::string::npos);
    f.window->SetDialogRunner([](QDialog& d) {
      auto* form = qobject_cast<TBundleEditForm*>(&d);
      form->TagsBox()->setText("news sport");
      form->accept();
      return form->result();
    });
    emit f.Views()->BundleEditRequested(0);
    QCOMPARE(f.Views()->BundleModel()->index(0, 0).data(TBundleListModel::TagsTextRole).toString().trimmed(),
             QStringLiteral("news sport"));
  }

  // "Add Folder" under the library root: "New folder" with its caption in
  // edit; the typed caption is stored without its blanks. Escape in the
  // editor cancels the edit rather than reaching the window.
  void addAndRenameFolderInPlace() {
    Fixture f;
    f.FocusFolder("");
    f.window->Action(TAction::AddFolder)->trigger();
    QCOMPARE(f.Titles("").back(), std::string("New folder"));
    QTreeView* tree = f.Views()->FolderTree();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QVERIFY(tree->isAncestorOf(editor));
    editor->selectAll();
    QTest::keyClicks(editor, "  Reading  ");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(f.Titles("").back(), std::string("Reading"));  // the view commits a moment later
    QVERIFY(test::ReadFile(f.dir / "default.xbel").find("<title>Reading</title>") != std::string::npos);

    f.FocusFolder("Reading");
    QVERIFY(f.Enabled(TAction::RenameFolder));
    f.window->Action(TAction::RenameFolder)->trigger();
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, "Other");
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::qWait(50);
    QCOMPARE(f.Titles("").back(), std::string("Reading"));
    // The library root and the fixed entries keep their captions.
    f.FocusFolder("");
    QVERIFY(!f.Enabled(TAction::RenameFolder));
    QVERIFY(!f.Enabled(TAction::DeleteFolder));
  }

  // The file commands, with the names asked through the hook.
  void fileCommands() {
    Fixture f;
    QString answer;
    f.window->SetFileAsker([&](TFileQuestion) { return answer; });
    answer = QString::fromStdString((f.dir / "copy").string());
    f.window->Action(TAction::FileSaveAs)->trigger();
    QCOMPARE(f.session.File(), f.dir / "copy.xbel");
    QVERIFY(f.window->windowTitle().endsWith("copy.xbel"));
    answer = QString::fromStdString((f.dir / "fresh.xbel").string());
    // New opens the import wizard on the new file; cancelled, the file stays empty.
    f.window->SetDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    f.window->Action(TAction::FileNew)->trigger();
    QCOMPARE(f.session.Records().size(), std::size_t{0});
    QCOMPARE(f.window->StatusPanel(2)->text(), QStringLiteral("Total 0 bookmarks"));
    answer = QString::fromStdString((f.dir / "copy.xbel").string());
    f.window->Action(TAction::FileOpen)->trigger();
    QCOMPARE(f.session.Records().size(), std::size_t{6});
    QCOMPARE(f.Views()->ListModel()->rowCount(), 6);  // "All" again
    answer.clear();  // cancelled: nothing changes
    f.window->Action(TAction::FileNew)->trigger();
    QCOMPARE(f.session.File(), f.dir / "copy.xbel");
    QVERIFY(f.questions.errors.empty());
  }

  // F3: the search dialog; OK shows what it found in every word.
  void searchDialogShowsItsResult() {
    Fixture f;
    f.window->SetDialogRunner([](QDialog& d) {
      auto* form = qobject_cast<TSearchForm*>(&d);
      form->TextBox()->setCurrentText("w3.example");
      form->accept();
      return form->result();
    });
    QTest::keyClick(f.Views()->FolderTree(), Qt::Key_F3);
    QCOMPARE(f.Views()->ListModel()->rowCount(), 1);
    QCOMPARE(f.Views()->ListModel()->Record(0)->Title(), std::string_view("W3"));
  }

  // A hand-over: "Add new bookmark" filled in, OK default, the focused folder chosen.
  void showAddBookmarkFromAHandOver() {
    Fixture f;
    f.FocusFolder("Work");
    f.window->ShowAddBookmark("https://handed.example/page", "Handed page");
    TBookmarkExForm* form = f.window->AddBookmarkForm();
    QVERIFY(form->isVisible());
    QCOMPARE(form->LinkBox()->text(), QStringLiteral("https://handed.example/page"));
    QCOMPARE(form->TitleBox()->text(), QStringLiteral("Handed page"));
    QCOMPARE(form->TagsBox()->text(), QStringLiteral("Handed page example"));
    QVERIFY(form->findChild<QPushButton*>("btnOK")->isDefault());
    QCOMPARE(form->ChosenFolder().Node(), f.Folder("Work").Node());
    QTest::keyClick(form->TitleBox(), Qt::Key_Return);
    QCOMPARE(f.Titles("Work\\").back(), std::string("Handed page"));
    QCOMPARE(f.OnDiskCount(), std::size_t{7});
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::MainWindowTest)
#include "main_window_test.moc"
