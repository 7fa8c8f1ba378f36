// The options dialog over a real data folder and a desktop's autostart folder
// in a temporary place, offscreen; its errors answered by a table.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/linux/linux_environment.h"
#include "session/layout_files.h"
#include "settings/app_settings.h"
#include "settings/browser_list.h"
#include "settings/password_scramble.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/options_browser_form.h"
#include "ui/dialogs/options_form.h"
#include "ui/dialogs/options_hotkey_edit.h"

namespace tessellink {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBrowsers =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<BrowserSetting>"
    "<Browser isDefault=\"true\"><BrowserName>First</BrowserName><Path>/no/first</Path></Browser>"
    "<Browser isDefault=\"false\"><BrowserName>Second</BrowserName><Path>/no/second</Path></Browser>"
    "</BrowserSetting>\r\n";

// A data folder with settings and a browser list, "bookmark.ini" and a
// config home for the autostart entry.
struct Folder {
  // It must stay the first member: ini and env below are built from dir, and members are
  // initialised in declaration order, so moving dir further down would hand them a folder not yet
  // made.
  test::TempDir dir;
  TXMLAppSettingType settings;
  TLayoutFile ini{dir / kBookmarkIniName};
  // Every XDG folder points inside the temporary folder, so the desktop entries the dialog writes
  // stay out of the real home. The second argument is the program path that the autostart entry's
  // Exec line must name.
  TLinuxEnvironment env{[this] {
                          TXdgFolders xdg;
                          xdg.home = dir.path();
                          xdg.configHome = dir / "config";
                          xdg.dataHome = dir / "data";
                          return xdg;
                        }(),
                        dir / "tessellink"};
  // Takes the errors the dialog reports instead of showing message boxes; the tests compare its
  // errors list.
  test::TableQuestions questions;

  // Stores "old-proxy" on disk before any dialog opens, so a test can tell whether OK overwrote
  // the proxy server or left it alone. It also writes the two-entry browser list, whose first
  // entry is the default.
  Folder() {
    settings.Proxy().SetServername("old-proxy");
    SaveSettings(settings, dir.path());
    test::WriteFile(dir / kBrowserListFileName, kBrowsers);
  }
  fs::path Autostart() const { return env.AutostartEntryPath(); }
  // Reads the settings file back strictly, so the tests see what OK wrote to disk rather than the
  // in-memory tree the dialog was given.
  TXMLAppSettingType OnDisk() const { return LoadAppSettingStrict(dir / kAppSettingFileName); }
};

// Clicks the OK button itself, so the dialog's checks run as they would for a user instead of a
// bare accept().
void Ok(TOptionForm& form) { QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton); }

}  // namespace

class OptionFormTest : public QObject {
  Q_OBJECT
 private slots:
  void pagesStandInOrderWithTheirCaptions() {
    Folder f;
    TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
    QCOMPARE(form.windowTitle(), QStringLiteral("Option"));
    QCOMPARE(form.objectName(), QStringLiteral("TOptionForm"));
    QStringList tabs;
    for (int i = 0; i < form.Pages()->count(); ++i) tabs << form.Pages()->tabText(i);
    QCOMPARE(tabs, (QStringList{"General", "Synchronize", "Browser", "Hot Key", "Proxy"}));
    QCOMPARE(form.Pages()->currentIndex(), 0);
    // Every control a screen reader can reach has a name.
    for (QWidget* w : form.findChildren<QWidget*>()) {
      // The rule covers line edits, list views and every kind of button, which includes the check
      // boxes and radio buttons; labels and spin boxes are not checked.
      if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QListView*>(w))
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName() + " " + w->metaObject()->className()));
    }
  }

  // The checks as a table: each failing row shows its message, keeps the
  // dialog open and writes nothing of the settings.
  void checksKeepTheDialogOpenAndWriteNothing() {
    // A null error means the row must pass.
    struct Row {
      const char* email;
      int proxy;
      const char* server;
      const char* port;
      const char* error;
    };
    // Rows follow the order of the checks. The email check comes first, so row one gets only the
    // email message despite its empty server and port. "80a" fails the number check before the
    // server is looked at, while "80" passes both port checks and reaches the server check. The
    // last row picks choice 1, where the empty server and port are not checked at all.
    const Row rows[] = {
        {"me@example", 2, "", "", kEmailFormatMessage},  // the proxy is not looked at then
        {"", 2, "", "80a", kPortNumberMessage},
        {"", 2, "", "", kPortMissingMessage},
        {"", 2, "", "80", kServerNameMessage},
        {"a@b.c", 2, "host", "8080", nullptr},
        {"", 1, "", "", nullptr},
    };
    for (const Row& row : rows) {
      // A fresh folder for each row, so no row's writes can show up in the next row's disk state.
      Folder f;
      TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
      form.show();
      form.Email()->setText(row.email);
      form.ProxyChoice(static_cast<TProxyChoice>(row.proxy))->click();
      form.ProxyServer()->setText(row.server);
      form.ProxyPort()->setText(row.port);
      // Every row types a user name; an empty Username() on disk is how a failing row proves
      // nothing was written.
      form.TagpostUser()->setText("someone");
      Ok(form);
      if (row.error) {
        QCOMPARE(f.questions.errors, std::vector<std::string>{row.error});
        QVERIFY(form.isVisible());
        // Neither the shared tree nor the file may hold the typed name.
        QCOMPARE(f.settings.Username(), std::string());
        QCOMPARE(f.OnDisk().Username(), std::string());
      } else {
        QCOMPARE(f.questions.errors, std::vector<std::string>{});
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(f.OnDisk().Username(), std::string("someone"));
        // Only choice 2 stores the typed server; with choice 1 the "old-proxy" written by Folder
        // stays on disk.
        QCOMPARE(f.OnDisk().Proxy().Servername(), std::string(row.proxy == 2 ? row.server : "old-proxy"));
      }
    }
  }

  void okWritesTheValuesAndTheyComeBack() {
    Folder f;
    {
      // The block closes the first dialog before the file is read and a second dialog opens.
      TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
      form.TagpostPassword()->setText("abc");
      form.Interval()->setValue(30);
      form.Recent()->setValue(99);
      form.CloseToTray()->setChecked(false);
      form.SyncUser()->setText("syncer");
      form.SyncPassword()->setText("secret");
      form.LocalFile()->setText("/x/mine.xbel");
      form.show();
      // Worked number: 30 plus one step of ten gives the 40 checked on disk below.
      form.Interval()->stepUp();  // 40
      QTest::keyClick(form.HotKey(0), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(form.HotKey(1), Qt::Key_F5, Qt::AltModifier | Qt::ShiftModifier);
      // Shift alone is no hotkey, so the third box keeps the value 0.
      QTest::keyClick(form.HotKey(2), Qt::Key_Shift, Qt::ShiftModifier);  // a modifier alone: nothing
      Ok(form);
      QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    const TXMLAppSettingType disk = f.OnDisk();
    // The stored password is six characters long for the three-letter "abc", so the text on disk
    // is not the plain password; Unscramble must give "abc" back.
    QCOMPARE(disk.Password().size(), std::size_t{6});
    QCOMPARE(Unscramble(disk.Password()), std::string("abc"));
    QCOMPARE(disk.Tesselsync().Interval(), 40);
    QCOMPARE(disk.Recent(), 99);
    // Ctrl+A: the hotkey test shows that 0x4000 marks Ctrl, and 0x41 is Qt::Key_A, which gives
    // 0x4041.
    QCOMPARE(disk.HotKey(), 0x4041);
    // Alt+Shift+F5: 0x8000 is Alt, as in the hotkey test, 0x2000 is the other modifier bit
    // (Shift), and 0x74 is the code the edit stores for F5.
    QCOMPARE(disk.AddBookmarkHotkey(), 0x8000 | 0x2000 | 0x74);
    QCOMPARE(disk.AddBookmarkHotkey2(), 0);
    QCOMPARE(disk.DefaultFile(), std::string("/x/mine.xbel"));
    QCOMPARE(disk.Tesselsync().Username(), std::string("syncer"));
    QCOMPARE(Unscramble(disk.Tesselsync().Password()), std::string("secret"));
    // closetotray is kept in bookmark.ini, not in the settings file. It is checked both in memory
    // and in a fresh read, so OK must also save the ini to disk.
    QVERIFY(!f.ini.Ini().ReadBool("App", "closetotray", true));
    TLayoutFile reread(f.dir / kBookmarkIniName);
    QVERIFY(!reread.Ini().ReadBool("App", "closetotray", true));

    // A second dialog shows what was stored: the password comes back as text but masked, and the
    // hotkey reloads unchanged.
    TOptionForm again(f.settings, f.dir.path(), f.env, f.ini, f.questions);
    QCOMPARE(again.TagpostPassword()->text(), QStringLiteral("abc"));
    QCOMPARE(again.TagpostPassword()->echoMode(), QLineEdit::Password);
    QCOMPARE(again.HotKey(0)->Value(), 0x4041);
    QVERIFY(!again.CloseToTray()->isChecked());
  }

  void theHiddenFlagsComeFromTheFileAndPassThrough() {
    Folder f;
    // Only the file gets true for the two flags, while f.settings still says false, so a checked
    // box shows the dialog read them from the file.
    TXMLAppSettingType file = f.OnDisk();
    file.SetAutoSych(true);
    file.SetOpenLinkInNewWindow(true);
    SaveSettings(file, f.dir.path());  // the shared tree still says false
    TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
    QVERIFY(form.NewWindow()->isChecked());
    Ok(form);
    QVERIFY(f.OnDisk().AutoSych());
    QVERIFY(f.OnDisk().OpenLinkInNewWindow());
    // PrivateBookmark was never set anywhere, so it stays false through OK.
    QVERIFY(!f.OnDisk().PrivateBookmark());
  }

  void runAtStartUpChangesTheEntryAtEachClick() {
    Folder f;
    QVERIFY(!fs::exists(f.Autostart()));
    {
      TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
      QVERIFY(!form.RunAtStartup()->isChecked());
      form.show();
      // Each click writes or removes the entry at once, without waiting for OK.
      form.RunAtStartup()->click();
      QVERIFY(fs::exists(f.Autostart()));
      QVERIFY(test::ReadFile(f.Autostart()).find("Exec=" + (f.dir / "tessellink").string()) != std::string::npos);
      // reject() does not undo the entry the click wrote.
      form.reject();  // Cancel keeps it
    }
    QVERIFY(fs::exists(f.Autostart()));
    TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
    // The box opens checked because the entry file exists.
    QVERIFY(form.RunAtStartup()->isChecked());
    form.show();
    form.RunAtStartup()->click();
    // Unchecking deletes the entry at once; the next click writes it again before OK.
    QVERIFY(!fs::exists(f.Autostart()));
    form.RunAtStartup()->click();
    Ok(form);
    QVERIFY(fs::exists(f.Autostart()));
  }

  void proxyBoxesFollowTheChoice() {
    Folder f;
    // A manual setting with a proxy in use, so the Manual choice is selected on opening and its
    // boxes are enabled.
    f.settings.Proxy().SetManualsetting(true);
    f.settings.Proxy().SetDonotuseproxy(false);
    TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
    QVERIFY(form.ProxyChoice(TProxyChoice::Manual)->isChecked());
    QVERIFY(form.ProxyServer()->isEnabled());
    QCOMPARE(form.ProxyServer()->text(), QStringLiteral("old-proxy"));
    // Any choice other than Manual disables all four proxy boxes; choosing Manual again enables
    // them.
    form.ProxyChoice(TProxyChoice::SameAsIE)->click();
    for (QLineEdit* e : {form.ProxyServer(), form.ProxyPort(), form.ProxyUser(), form.ProxyPassword()})
      QVERIFY(!e->isEnabled());
    form.ProxyChoice(TProxyChoice::None)->click();
    QVERIFY(!form.ProxyPort()->isEnabled());
    form.ProxyChoice(TProxyChoice::Manual)->click();
    QVERIFY(form.ProxyPort()->isEnabled());
  }

  void syncIntervalMovesInStepsOfTenWithinItsRange() {
    Folder f;
    // Worked numbers: 5 lies below the range and is shown as 20. A step down from 20 stays at 20.
    // 1995 plus a step of ten would be 2005, which is clamped to 2000.
    f.settings.Tesselsync().SetInterval(5);
    TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
    QCOMPARE(form.Interval()->value(), 20);
    form.Interval()->stepDown();
    QCOMPARE(form.Interval()->value(), 20);
    form.Interval()->setValue(1995);
    form.Interval()->stepUp();
    QCOMPARE(form.Interval()->value(), 2000);
  }

  // The edit is built outside the dialog with a line edit after it, so Tab has somewhere to move
  // the focus.
  void hotkeyBoxTakesKeysAndClearsWithBackspace() {
    QWidget box;
    auto* layout = new QVBoxLayout(&box);
    auto& edit = *new THotKeyEdit(&box);
    auto* next = new QLineEdit(&box);
    layout->addWidget(&edit);
    layout->addWidget(next);
    box.show();
    // Focus and key events need an active window, even offscreen.
    QVERIFY(QTest::qWaitForWindowActive(&box));
    edit.setFocus();
    // Tab moves the focus to next and is not taken as a hotkey, so the value stays 0.
    QTest::keyClick(&edit, Qt::Key_Tab);  // moves on and is no hotkey
    QCOMPARE(edit.Value(), 0);
    QVERIFY(next->hasFocus());
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // Ctrl (0x4000) and Alt (0x8000) are or'd with 0x4B, which is Qt::Key_K.
    QCOMPARE(edit.Value(), 0x4000 | 0x8000 | 0x4B);
    QVERIFY(edit.text().contains("K"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.Value(), 0);
    QCOMPARE(edit.text(), QStringLiteral("None"));
    // A stored key this desktop cannot name is kept, not lost.
    edit.SetValue(0x4000 | 0x60);
    QCOMPARE(edit.Value(), 0x4060);
    // Both ways through the one table.
    QCOMPARE(ShortcutOfQtKeys(QtKeysOfShortcut(0x4041)), 0x4041);
    QCOMPARE(QtKeysOfShortcut(0x4041), QKeyCombination(Qt::ControlModifier, Qt::Key_A));
  }

  void browserPageEditsTheListFileAtOnce() {
    Folder f;
    // A queue of steps: each dialog the form runs takes the first one.
    std::vector<std::function<void(TBrowserForm&)>> fill;
    TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
    // Replaces the modal run. An empty queue answers Rejected, as if Cancel were pressed.
    // Otherwise the next step fills the browser dialog, and the run answers Accepted.
    form.RunDialog = [&](QDialog& d) {
      auto& entry = dynamic_cast<TBrowserForm&>(d);
      if (fill.empty()) return int(QDialog::Rejected);
      auto step = fill.front();
      fill.erase(fill.begin());
      step(entry);
      return int(QDialog::Accepted);
    };
    // The file picker hook. Its ".exe" path shows that Browse takes "mybrowser" as the name,
    // without the extension.
    form.ChooseBrowserFile = [] { return QStringLiteral("/opt/tools/mybrowser.exe"); };
    QCOMPARE(form.BrowserModel()->rowCount(), 2);
    // Bold marks the default entry, which is the first one in kBrowsers.
    QCOMPARE(form.BrowserModel()->index(0).data(Qt::FontRole).value<QFont>().bold(), true);
    QCOMPARE(form.BrowserModel()->index(1).data(Qt::FontRole).value<QFont>().bold(), false);

    // Cancel adds nothing.
    form.AddBrowser();
    // The queue was empty, so the add dialog was rejected and the file still holds two entries.
    QCOMPARE(LoadBrowserList(f.dir / kBrowserListFileName).Count(), std::size_t{2});
    // The browse button fills an empty name; quotes leave the path.
    fill.push_back([](TBrowserForm& e) {
      QCOMPARE(e.windowTitle(), QStringLiteral("Browser Setting"));
      e.Browse();
      QCOMPARE(e.NameEdit()->text(), QStringLiteral("mybrowser"));
      // The quotes around the path are dropped before saving, as the check on Path() below shows.
      e.PathEdit()->setText("\"/opt/tools/mybrowser\"");
      e.ParaEdit()->setText("-new-tab");
    });
    // An accepted add writes the list file at once and appends the entry as index 2.
    form.AddBrowser();
    TXMLBrowserSettingType disk = LoadBrowserList(f.dir / kBrowserListFileName);
    QCOMPARE(disk.Count(), std::size_t{3});
    QCOMPARE(disk.Browser(2).BrowserName(), std::string("mybrowser"));
    QCOMPARE(disk.Browser(2).Path(), std::string("/opt/tools/mybrowser"));
    QCOMPARE(disk.Browser(2).Para(), std::string("-new-tab"));

    // Set as default, then Cancel: the file keeps it.
    form.BrowserList()->setCurrentIndex(form.BrowserModel()->index(2));
    // BitBtn1 makes the selected row the default and clears the old default in the file straight
    // away, so the reject() after it changes nothing.
    form.Button("BitBtn1")->click();
    form.reject();
    disk = LoadBrowserList(f.dir / kBrowserListFileName);
    QCOMPARE(disk.Browser(2).IsDefault(), std::string("true"));
    QCOMPARE(disk.Browser(0).IsDefault(), std::string("false"));

    // Modify the focused row, then delete the first.
    form.BrowserList()->setCurrentIndex(form.BrowserModel()->index(1));
    // The modify dialog opens filled from the current row, index 1.
    fill.push_back([](TBrowserForm& e) {
      QCOMPARE(e.NameEdit()->text(), QStringLiteral("Second"));
      e.NameEdit()->setText("Renamed");
    });
    form.ModifyBrowser();
    QCOMPARE(LoadBrowserList(f.dir / kBrowserListFileName).Browser(1).BrowserName(), std::string("Renamed"));
    form.BrowserList()->setCurrentIndex(form.BrowserModel()->index(0));
    // BitBtn3 deletes the current row, "First", so the renamed entry moves up to index 0 and two
    // entries remain.
    form.Button("BitBtn3")->click();
    disk = LoadBrowserList(f.dir / kBrowserListFileName);
    QCOMPARE(disk.Count(), std::size_t{2});
    QCOMPARE(disk.Browser(0).BrowserName(), std::string("Renamed"));
  }

  void linksAndAccountButtonsUseTheirHooks() {
    Folder f;
    // The forgotten-password link is this base URL with "forgetpassword.php" appended.
    f.settings.Tesselsync().SetBaseUrl("http://accounts.example/");
    TOptionForm form(f.settings, f.dir.path(), f.env, f.ini, f.questions);
    std::vector<std::string> opened;
    // Records each URL instead of opening it; returning true reports success.
    form.OpenUrl = [&](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    // The signal is emitted directly; the "#" it carries does not appear in the URLs opened.
    form.findChild<QLabel*>("lblForgetPassword")->linkActivated("#");
    form.findChild<QLabel*>("lblClickHere")->linkActivated("#");
    QCOMPARE(opened, (std::vector<std::string>{"http://accounts.example/forgetpassword.php", kTagpostRegisterUrl}));

    form.SyncUser()->setText("who");
    // The hook's new password only fills the field; the settings tree keeps its empty password
    // until OK.
    form.ChangePassword = [](const std::string& user) -> std::optional<std::string> { return user + "-new"; };
    form.Button("btnChangePassword")->click();
    QCOMPARE(form.SyncPassword()->text(), QStringLiteral("who-new"));
    QCOMPARE(f.settings.Tesselsync().Password(), std::string());  // only OK stores it

    // The hook writes a new account into the shared settings. The dialog then refills its fields
    // from there and shows the password unscrambled.
    form.CreateAccount = [&] {
      f.settings.Tesselsync().SetUsername("created");
      f.settings.Tesselsync().SetPassword(Scramble("pw"));
      f.settings.Tesselsync().SetEmail("c@d.e");
      return true;
    };
    form.Button("btnCreateAccount")->click();
    QCOMPARE(form.SyncUser()->text(), QStringLiteral("created"));
    QCOMPARE(form.SyncPassword()->text(), QStringLiteral("pw"));
    QCOMPARE(form.Email()->text(), QStringLiteral("c@d.e"));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::OptionFormTest)
#include "options_form_test.moc"
