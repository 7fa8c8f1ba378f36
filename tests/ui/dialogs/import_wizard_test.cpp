// The import wizard over a real session, real files in a temporary folder and
// the sources each read by its own engine, offscreen.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTcpServer>
#include <QtTest>
#include <sqlite3.h>

#include <functional>
#include <set>

#include "interchange/import_flows.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/import_form.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using TSource = TImportForm::TSource;

// The starting document has A at the top and W inside Work, and kBefore holds their two links.
constexpr const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://a.example/'><title>A</title></bookmark>"
    "<folder><title>Work</title><bookmark href='http://w.example/'><title>W</title></bookmark></folder></xbel>";

// A minimal bookmark HTML file holding one link, used by the HTML-based sources.
std::string Html(const std::string& title, const std::string& href) {
  return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><A HREF=\"" + href + "\">" + title + "</A>\n</DL><p>\n";
}

// Builds a small places database. Row 1 of moz_bookmarks is a root, row 2 is a folder named menu
// under it, and row 20 is a bookmark in menu whose fk points to place 1. QVERIFY inside a void
// function only returns from it, so a failure here also shows up in the import checks.
void MakePlaces(const fs::path& file) {
  sqlite3* db = nullptr;
  QVERIFY(sqlite3_open(file.c_str(), &db) == SQLITE_OK);
  const char* sql =
      "create table moz_places(id integer primary key, url text, visit_count integer);"
      "create table moz_bookmarks(id integer primary key, type integer, parent integer, title text, fk integer,"
      " dateAdded integer, lastModified integer);"
      "insert into moz_places values (1,'http://places.example/',2);"
      "insert into moz_bookmarks values (1,2,0,'',NULL,1,1),(2,2,1,'menu',NULL,5,5),"
      " (20,1,2,'From places',1,1217548800000000,1217548800000000);";
  QVERIFY(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK);
  sqlite3_close(db);
}

// A port nothing listens on.
int ClosedPort() {
  // Listening on port 0 lets the system pick a free port, and closing the server leaves that port
  // unused, so a connection to it fails quickly.
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  const int port = server.serverPort();
  server.close();
  return port;
}

// Fixture with a session on data/d.xbel and a wizard built on demand. Calling Make again destroys
// the previous form and builds a new one over the same session and settings.
struct Wizard {
  test::TempDir dir;
  TXMLAppSettingType settings;
  TBookmarkSession session{dir / "data", &settings};
  test::TableQuestions questions;
  std::unique_ptr<TImportForm> form;

  Wizard() {
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "home");
    test::WriteFile(dir / "data" / "d.xbel", kDoc);
    session.Open(dir / "data" / "d.xbel");
  }
  // The form receives the fixture's data and home folders, so default paths point inside the
  // temporary folder and not at the real home.
  TImportForm& Make(bool newFileMode = false) {
    TImportPlaces places;
    places.dataFolder = dir / "data";
    places.home = dir / "home";
    form = std::make_unique<TImportForm>(session, settings, questions, places, newFileMode);
    form->show();
    return *form;
  }
  template <class W>
  W* Child(const char* name) const {
    return form->findChild<W*>(name);
  }
  void SetField(const char* name, const QString& text) { Child<QLineEdit>(name)->setText(text); }
  // From the source page to the processing page.
  void ChooseSource(TSource source) {
    // The table is indexed by TSource's numeric value, so its order must follow the enum's.
    static const char* const kButtons[] = {"rbIE", "rbFirefox", "rbWeb", "rbXbel", "rbOpera", "rbPowermarks"};
    // ChooseSource is valid only on the first page.
    QCOMPARE(form->currentId(), int(TImportForm::jwi1));
    Child<QRadioButton>(kButtons[static_cast<int>(source)])->setChecked(true);
    form->next();
  }
  bool NextEnabled() const { return form->button(QWizard::NextButton)->isEnabled(); }
  // Next on the processing page, then wait for the run to end.
  void Process() {
    QCOMPARE(form->currentId(), int(TImportForm::jwiProcess));
    QVERIFY(!Child<QProgressBar>("pb2")->isVisible());
    QCOMPARE(form->currentPage()->title(), QStringLiteral("Process"));
    form->next();
    QCOMPARE(form->currentId(), int(TImportForm::jwiProcess));
    QTRY_VERIFY_WITH_TIMEOUT(!form->Busy(), 20000);
    QVERIFY(NextEnabled());
    QVERIFY(form->button(QWizard::BackButton)->isEnabled());
  }
  // The links held in memory. Being a set, it ignores order and duplicate links.
  std::set<std::string> Addresses() const {
    std::set<std::string> out;
    for (const TBmkRec* r : session.Records()) out.insert(std::string(r->Link()));
    return out;
  }
  // A fresh session reads the file, which proves a change was saved and not only held in memory.
  std::set<std::string> OnDisk() const {
    TBookmarkSession again;
    again.Open(dir / "data" / "d.xbel");
    std::set<std::string> out;
    for (const TBmkRec* r : again.Records()) out.insert(std::string(r->Link()));
    return out;
  }
};

const std::set<std::string> kBefore{"http://a.example/", "http://w.example/"};

}  // namespace

class ImportWizardTest : public QObject {
  Q_OBJECT
 private slots:
  void namesAndFirstPage() {
    Wizard w;
    TImportForm& form = w.Make();
    QCOMPARE(form.objectName(), QStringLiteral("TImportForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Import Wizard"));
    QCOMPARE(form.currentId(), int(TImportForm::jwi1));
    QCOMPARE(form.currentPage()->title(), QStringLiteral("Select source"));
    QCOMPARE(w.Child<QRadioButton>("rbWeb")->text(), QStringLiteral("Web (https://api.tagpost.com)"));
    // Every visible button and line edit must carry an accessible name, and the failure message
    // gives the widget's object name.
    for (QWidget* child : form.findChildren<QWidget*>()) {
      if (!child->isVisible()) continue;
      if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child))
        QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
    }
    // Settings without the service's address.
    w.settings.SetPostsApiUrl("");
    QCOMPARE(w.Make().findChild<QRadioButton*>("rbWeb")->text(), QStringLiteral("Web"));
  }

  // Each source read from a real file and merged into the open document,
  // which is saved at once; failures show their text and merge nothing.
  void eachSourceMergesOrFails() {
    // One row per source. prepare writes the input and returns the path for field. added lists the
    // links expected to be merged, and error gives the start of the one expected message.
    struct Case {
      const char* name;
      TSource source;
      const char* field;  // the source page's field; null: the page fills it
      std::function<QString(const fs::path& dir)> prepare;
      std::set<std::string> added;
      std::string error;  // the beginning of the message shown; empty: none
      QString doneTitle = "Process completed";
    };
    // The rows cover a good file for each source and, for two of them, a missing file or blank
    // field.
    const std::vector<Case> cases = {
        {"favorites folder", TSource::InternetExplorer, nullptr,
         [](const fs::path& d) {
           // ie.url sits in the Links subfolder, so the read must walk subfolders. Its field is
           // null because the page fills the Favorites folder itself.
           fs::create_directories(d / "home" / "Favorites" / "Links");
           test::WriteFile(d / "home" / "Favorites" / "Links" / "ie.url",
                           "[InternetShortcut]\r\nURL=http://ie.example/\r\n");
           return QString();
         },
         {"http://ie.example/"}, ""},
        {"firefox html", TSource::Firefox, "fedt1",
         [](const fs::path& d) {
           test::WriteFile(d / "bookmarks.html", Html("FF", "http://ff.example/"));
           return QString::fromStdString((d / "bookmarks.html").string());
         },
         {"http://ff.example/"}, ""},
        {"firefox places database", TSource::Firefox, "fedt1",
         [](const fs::path& d) {
           // The .sqlite extension sends this file to the places database reader instead of the
           // HTML one.
           MakePlaces(d / "places.sqlite");
           return QString::fromStdString((d / "places.sqlite").string());
         },
         {"http://places.example/"}, ""},
        // The extension test counts letter case: this is read as bookmark HTML.
        {"places.SQLITE read as html", TSource::Firefox, "fedt1",
         [](const fs::path& d) {
           test::WriteFile(d / "places.SQLITE", Html("Upper", "http://upper.example/"));
           return QString::fromStdString((d / "places.SQLITE").string());
         },
         {"http://upper.example/"}, ""},
        {"firefox database missing", TSource::Firefox, "fedt1",
         [](const fs::path& d) { return QString::fromStdString((d / "gone" / "places.sqlite").string()); }, {},
         "Selected bookmark file does not exist."},
        {"xbel file", TSource::XbelFile, "fedtXbel",
         [](const fs::path& d) {
           // The file repeats a.example under a new title and adds x under Work. Addresses is a
           // set, so this check cannot tell whether a's link was added a second time.
           test::WriteFile(d / "other.xbel",
                           "<?xml version=\"1.0\"?><xbel version=\"1.0\"><bookmark href='http://a.example/'>"
                           "<title>A again</title></bookmark><folder><title>Work</title><bookmark "
                           "href='http://x.example/'><title>X</title></bookmark></folder></xbel>");
           return QString::fromStdString((d / "other.xbel").string());
         },
         {"http://x.example/"}, ""},
        {"xbel file missing", TSource::XbelFile, "fedtXbel",
         [](const fs::path& d) { return QString::fromStdString((d / "missing.xbel").string()); }, {}, "Cannot open \""},
        {"xbel field blank", TSource::XbelFile, "fedtXbel", [](const fs::path&) { return QString(); }, {}, "Cannot open \"\""},
        {"opera hotlist", TSource::Opera, "FilenameEdit1",
         [](const fs::path& d) {
           // A version-2.0 hotlist with a single #URL entry. The tab-indented lines carry its name
           // and link.
           test::WriteFile(d / "opera6.adr",
                           "Opera Hotlist version 2.0\r\nOptions: encoding = utf8, version=3\r\n\r\n"
                           "#URL\r\n\tNAME=Op\r\n\tURL=http://opera.example/\r\n\r\n");
           return QString::fromStdString((d / "opera6.adr").string());
         },
         {"http://opera.example/"}, ""},
        {"powermarks", TSource::Powermarks, "edtPowermarks",
         [](const fs::path& d) {
           // The entry's description follows in a comment line after the link.
           test::WriteFile(d / "pm.htm", "<DL><DT><A HREF=\"http://pm.example/\">PM</A>\r\n<!--desc-->d\r\n</DL>");
           return QString::fromStdString((d / "pm.htm").string());
         },
         {"http://pm.example/"}, ""},
    };
    for (const Case& c : cases) {
      Wizard w;
      // prepare runs before the form exists, so every file and folder the source page looks at is
      // in place when it starts.
      const QString file = c.prepare(w.dir.path());
      TImportForm& form = w.Make();
      w.ChooseSource(c.source);
      // A path is typed only when the case names a field, so the rbIE case relies on the page's
      // default folder.
      if (c.field) w.SetField(c.field, file);
      // This moves from the source's own page to the process page, and Process() then starts the
      // run.
      form.next();
      w.Process();
      // Imported holds in the error cases too, since it is checked for every row.
      QVERIFY2(form.Imported(), c.name);
      std::set<std::string> expected = kBefore;
      expected.insert(c.added.begin(), c.added.end());
      QVERIFY2(w.Addresses() == expected, c.name);
      // The disk copy matches memory in every case, so a failure leaves the saved document
      // untouched.
      QVERIFY2(w.OnDisk() == expected, c.name);
      if (c.error.empty()) {
        QVERIFY2(w.questions.errors.empty(), c.name);
        QVERIFY2(form.ProcessDone(), c.name);
        QCOMPARE(form.currentPage()->title(), c.doneTitle);
        form.next();
        QCOMPARE(form.currentId(), int(TImportForm::jwiFinish));
        QCOMPARE(form.currentPage()->subTitle(),
                 QStringLiteral("You have successfully completed the bookmark import wizard"));
      } else {
        QVERIFY2(w.questions.errors.size() == 1, c.name);
        // rfind with position 0 matches only at the start, so this is a starts-with test on the
        // message.
        QVERIFY2(w.questions.errors[0].rfind(c.error, 0) == 0, w.questions.errors[0].c_str());
        // The run can go again once the file is put right.
        QVERIFY2(!form.ProcessDone(), c.name);
        QCOMPARE(form.currentId(), int(TImportForm::jwiProcess));
      }
    }
  }

  void webSourceReportsAConnectionError() {
    Wizard w;
    // The address uses a port nothing listens on, so the request fails without any network.
    const std::string address = "https://127.0.0.1:" + std::to_string(ClosedPort());
    w.settings.SetPostsApiUrl(address);
    w.settings.SetUsername("me");
    // The password is stored scrambled, and the web page must show it in plain text in
    // edtPassword.
    w.settings.SetPassword(Scramble("secret"));
    TImportForm& form = w.Make();
    w.ChooseSource(TSource::Tagpost);
    QCOMPARE(form.currentId(), int(TImportForm::jwiWeb));
    QCOMPARE(w.Child<QLineEdit>("edtUsername")->text(), QStringLiteral("me"));
    QCOMPARE(w.Child<QLineEdit>("edtPassword")->text(), QStringLiteral("secret"));
    form.next();
    w.Process();
    // A failed connection still counts as done, with its own title ending in a full stop and the
    // kWebImportDoneText label. The failure shows as exactly one error, and the document is
    // unchanged.
    QVERIFY(form.Imported());
    QVERIFY(form.ProcessDone());
    QCOMPARE(form.currentPage()->title(), QStringLiteral("Process completed."));
    QCOMPARE(w.Child<QLabel>("lblProcess")->text(), QString(kWebImportDoneText));
    QCOMPARE(w.questions.errors.size(), std::size_t{1});
    // The message must start with the address and the detail line. The detail text itself is not
    // fixed.
    const std::string prefix = "An error occurred while connecting to " + address + ".\nDetail:";
    QVERIFY2(w.questions.errors[0].rfind(prefix, 0) == 0, w.questions.errors[0].c_str());
    QVERIFY(w.Addresses() == kBefore);
  }

  void webPageChecksAndStoresTheAccount() {
    Wizard w;
    TImportForm& form = w.Make();
    w.ChooseSource(TSource::Tagpost);
    // A username of only spaces counts as empty, so the wizard stays on the web page with one
    // error.
    w.SetField("edtUsername", "  ");
    w.SetField("edtPassword", "pw");
    form.next();
    QCOMPARE(form.currentId(), int(TImportForm::jwiWeb));
    QCOMPARE(w.questions.errors, std::vector<std::string>{kUserOrPasswordEmpty});
    // Written in every case, the password in its stored form.
    QCOMPARE(w.settings.Username(), std::string("  "));
    QCOMPARE(Unscramble(w.settings.Password()), std::string("pw"));
    // After a real username is typed, the next next() passes the check and reaches the process
    // page.
    w.SetField("edtUsername", "user");
    form.next();
    QCOMPARE(form.currentId(), int(TImportForm::jwiProcess));
    QCOMPARE(w.settings.Username(), std::string("user"));
  }

  void favoritesFolderMustExist() {
    Wizard w;
    TImportForm& form = w.Make();
    w.ChooseSource(TSource::InternetExplorer);
    // The default folder is home/Favorites, which this fixture never creates, so next() refuses it
    // and shows kInvalidDirectoryText.
    QCOMPARE(w.Child<QLineEdit>("DirectoryEdit1")->text(),
             QString::fromStdString((w.dir / "home" / "Favorites").string()));
    form.next();
    QCOMPARE(form.currentId(), int(TImportForm::jwiIE));
    QCOMPARE(w.questions.errors, std::vector<std::string>{std::string(kInvalidDirectoryText)});
    QVERIFY(!form.Imported());
  }

  // A change to the open document while the source is read (a
  // synchronisation, a share mark) is kept: the source then merges into it.
  void aChangeDuringTheReadIsKept() {
    Wizard w;
    test::WriteFile(w.dir / "b.html", Html("B", "http://b.example/"));
    TImportForm& form = w.Make();
    w.ChooseSource(TSource::Firefox);
    w.SetField("fedt1", QString::fromStdString((w.dir / "b.html").string()));
    form.next();
    form.next();
    // The run is still busy here, so the bookmark is added while the source is being read.
    QVERIFY(form.Busy());
    w.session.AddBookmark(w.session.Root(), TBookmarkFields{.title = "Meanwhile", .href = "http://meanwhile.example/"});
    QTRY_VERIFY_WITH_TIMEOUT(form.ProcessDone(), 20000);
    const std::set<std::string> expected{"http://a.example/", "http://w.example/", "http://meanwhile.example/",
                                         "http://b.example/"};
    QCOMPARE(w.Addresses(), expected);
    QCOMPARE(w.OnDisk(), expected);
    // The count covers only what came from the source, B, and not the bookmark added meanwhile.
    QCOMPARE(form.AddedBookmarks(), 1);
  }

  // Cancel on the finish page: the merge has happened and stays saved.
  void cancelOnTheLastPageKeepsTheMerge() {
    Wizard w;
    test::WriteFile(w.dir / "b.html", Html("B", "http://b.example/"));
    TImportForm& form = w.Make();
    w.ChooseSource(TSource::Firefox);
    w.SetField("fedt1", QString::fromStdString((w.dir / "b.html").string()));
    form.next();
    w.Process();
    // The merge was already saved when the run finished. Cancel on the finish page does not undo
    // it, and the session is left unmodified.
    form.next();
    QCOMPARE(form.currentId(), int(TImportForm::jwiFinish));
    form.reject();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(form.Imported());
    QVERIFY(w.OnDisk().count("http://b.example/"));
    QVERIFY(!w.session.Modified());
  }

  // Cancel while the source is being read: the window answered all along and
  // nothing reaches the document.
  void cancelWhileRunningMergesNothing() {
    Wizard w;
    // 200000 links keep the read running long enough for the reject call to arrive before it ends.
    std::string big = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < 200000; ++i)
      big += "<DT><A HREF=\"http://many.example/" + std::to_string(i) + "\">M" + std::to_string(i) + "</A>\n";
    big += "</DL><p>\n";
    test::WriteFile(w.dir / "big.html", big);
    TImportForm& form = w.Make();
    w.ChooseSource(TSource::Firefox);
    w.SetField("fedt1", QString::fromStdString((w.dir / "big.html").string()));
    form.next();
    form.next();
    QVERIFY(form.Busy());
    // During the run, Next and Back are disabled and the progress bar is shown.
    QVERIFY(!w.NextEnabled());
    QVERIFY(!form.button(QWizard::BackButton)->isEnabled());
    QVERIFY(w.Child<QProgressBar>("pb2")->isVisible());
    QTest::qWait(20);  // the event loop runs while the worker reads
    form.reject();
    // reject stops the run before it returns, so Busy is already false with no waiting.
    QVERIFY(!form.Busy());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(w.Addresses(), kBefore);
    QCOMPARE(w.OnDisk(), kBefore);
    QVERIFY(w.questions.errors.empty());
  }

  void newFileModeOffersABlankFile() {
    {
      Wizard w;
      TImportForm& form = w.Make(true);
      QCOMPARE(form.currentId(), int(TImportForm::jwiCreateNew));
      QCOMPARE(form.currentPage()->title(), QStringLiteral("Create new bookmark file"));
      // rbImport is the default choice. Choosing rbBlank makes next() accept the dialog and close
      // it at once, with Imported set.
      QVERIFY(w.Child<QRadioButton>("rbImport")->isChecked());
      w.Child<QRadioButton>("rbBlank")->setChecked(true);
      form.next();
      QCOMPARE(form.result(), int(QDialog::Accepted));
      QVERIFY(!form.isVisible());
      QVERIFY(form.Imported());
    }
    Wizard w;
    TImportForm& form = w.Make(true);
    // With the default rbImport, next() leads to the source page, and nothing is imported yet.
    form.next();
    QCOMPARE(form.currentId(), int(TImportForm::jwi1));
    QVERIFY(!form.Imported());
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::ImportWizardTest)
#include "import_wizard_test.moc"
