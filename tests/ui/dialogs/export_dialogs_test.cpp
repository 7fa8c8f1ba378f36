// The export wizard writing real files for each target, and the templated
// "Export" dialog with its choices remembered in "export.ini", offscreen.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "interchange/ini_file.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/dialogs/export_form.h"
#include "ui/dialogs/export_html_form.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using TTarget = TExportForm::TTarget;

// Every case opens this document. It has a top-level bookmark A, a folder Work holding W, then a
// top-level B. The per-target checks look for A, for W under Work and for B.
constexpr const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
    "<bookmark href='http://a.example/' added='2019-05-06T07:08:09Z'><title>A</title></bookmark>"
    "<folder><title>Work</title><bookmark href='http://w.example/'><title>W</title></bookmark></folder>"
    "<bookmark href='http://b.example/'><title>B</title></bookmark></xbel>";

// Fixture with a temporary folder holding data and home, a session opened on data/d.xbel, and a
// TableQuestions that records errors. Members are built in declaration order, and session is built
// from dir and settings, so those two must stay declared above it.
struct Doc {
  test::TempDir dir;
  TXMLAppSettingType settings;
  TBookmarkSession session{dir / "data", &settings};
  test::TableQuestions questions;
  Doc() {
    // Both folders must exist before files are written into them. home starts empty, so each
    // case's prepare step alone decides which browser folders the form can find.
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "home");
    test::WriteFile(dir / "data" / "d.xbel", kDoc);
    // The supplied header file goes into the data folder, which is the folder passed to every form
    // built on this fixture.
    fs::copy_file(test::SuppliedDataPath("firefoxheader.txt"), dir / "data" / "firefoxheader.txt");
    // The session is opened only after d.xbel exists, and the forms take their records from it.
    session.Open(dir / "data" / "d.xbel");
  }
  // Records come back in the order of the titles asked for, not in document order. A title held by
  // several records adds each of them, and an unknown title adds nothing. For example, {"A", "B"}
  // gives A then B.
  std::vector<const TBmkRec*> Records(std::initializer_list<std::string_view> titles) const {
    std::vector<const TBmkRec*> out;
    for (std::string_view t : titles)
      for (const TBmkRec* r : session.Records())
        if (r->Title() == t) out.push_back(r);
    return out;
  }
};

// A plain substring test on the raw file text, so the checks do not depend on line endings or
// surrounding markup.
bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

class ExportDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // Each target from the option page through the process page; the default
  // destinations come from the home folder.
  void wizardWritesEachTarget() {
    // One row per export target. Each row gives the radio button to pick, the object name of the
    // destination field on the next page, setup of the fake home, the path that field should
    // default to, and a check on what was written there.
    struct Case {
      const char* name;
      const char* button;
      const char* field;
      std::function<void(const fs::path& home)> prepare;
      std::function<fs::path(const fs::path& home)> expectedDefault;
      std::function<void(const fs::path& written)> check;
    };
    const std::vector<Case> cases = {
        {"internet explorer", "rbIE", "edtDir", [](const fs::path&) {},
         [](const fs::path& home) { return home / "Favorites"; },
         [](const fs::path& out) {
           // The rbIE target writes a folder tree with one .url file per bookmark, and the folder
           // Work becomes a subfolder holding W.url.
           QVERIFY(fs::exists(out / "A.url"));
           QVERIFY(Contains(test::ReadFile(out / "Work" / "W.url"), "URL=http://w.example/"));
         }},
        {"firefox", "rbFirefox", "edt1",
         [](const fs::path& home) {
           // A profile folder containing places.sqlite is created so the default destination can
           // point inside it. The file is left empty because the check reads only bookmark.htm.
           fs::create_directories(home / ".mozilla/firefox/p.default");
           test::WriteFile(home / ".mozilla/firefox/p.default/places.sqlite", "");
         },
         [](const fs::path& home) { return home / ".mozilla/firefox/p.default/bookmark.htm"; },
         [](const fs::path& out) {
           const std::string text = test::ReadFile(out);
           QVERIFY(Contains(text, "HREF=\"http://a.example/\""));
           QVERIFY(Contains(text, ">Work<"));
         }},
        // The default path is Opera's own hotlist, which the export replaces.
        {"opera", "rbOpera", "edt2",
         [](const fs::path& home) {
           fs::create_directories(home / ".opera");
           // Existing content is written first, so the check can prove the export replaces the
           // file rather than appending to it.
           test::WriteFile(home / ".opera" / "opera6.adr", "old hotlist");
         },
         [](const fs::path& home) { return home / ".opera" / "opera6.adr"; },
         [](const fs::path& out) {
           const std::string text = test::ReadFile(out);
           QVERIFY(!Contains(text, "old hotlist"));
           QVERIFY(Contains(text, "URL=http://b.example/"));
         }},
    };
    // Each case gets a fresh Doc, so files written by one target cannot change another target's
    // default path or output.
    for (const Case& c : cases) {
      Doc d;
      c.prepare(d.dir / "home");
      TExportForm form(d.session, d.questions, {d.dir / "data", d.dir / "home", nullptr});
      form.show();
      QCOMPARE(form.objectName(), QStringLiteral("TExportForm"));
      QCOMPARE(form.windowTitle(), QStringLiteral("ExportForm"));
      QCOMPARE(form.currentPage()->title(), QStringLiteral("Export"));
      // The chosen radio button decides which destination page next() shows and therefore which
      // field, c.field, carries the path.
      form.findChild<QRadioButton*>(c.button)->setChecked(true);
      form.next();
      // The expected path is built from the fixture's home folder, so this passes only if the form
      // derives its default from the home it was given.
      const fs::path destination = c.expectedDefault(d.dir / "home");
      QCOMPARE(form.findChild<QLineEdit*>(c.field)->text(), QString::fromStdString(destination.string()));
      // This moves to the process page without starting the export, which the hidden progress bar
      // then confirms.
      form.next();
      QCOMPARE(form.currentId(), int(TExportForm::jwiProcess));
      QCOMPARE(form.currentPage()->subTitle(), QStringLiteral("Start exporting the bookmarks"));
      QVERIFY(!form.findChild<QProgressBar*>("pb1")->isVisible());
      // Next on the process page starts the run. Busy stays true while it works, so the test polls
      // for up to 20 seconds.
      form.next();
      QTRY_VERIFY_WITH_TIMEOUT(!form.Busy(), 20000);
      // If the check fails, the message shows the first recorded error, or the case name when
      // there is none.
      QVERIFY2(d.questions.errors.empty(), d.questions.errors.empty() ? c.name : d.questions.errors[0].c_str());
      QVERIFY(form.ProcessDone());
      QCOMPARE(form.currentPage()->title(), QStringLiteral("Process completed"));
      // The field was never edited, so the file is checked at the default destination.
      c.check(destination);
      form.next();
      QCOMPARE(form.currentId(), int(TExportForm::jwiFinish));
      form.accept();
      QCOMPARE(form.result(), int(QDialog::Accepted));
    }
  }

  // An export that cannot write shows the error and stays on the page.
  void wizardShowsAFailedWrite() {
    Doc d;
    // blocker is an ordinary file, so no path beneath it can be created, and the write fails
    // whatever the folder permissions are.
    test::WriteFile(d.dir / "blocker", "a file, not a folder");
    TExportForm form(d.session, d.questions, {d.dir / "data", d.dir / "home", nullptr});
    form.show();
    form.findChild<QRadioButton*>("rbOpera")->setChecked(true);
    form.next();
    // The default hotlist path is replaced by a path under the blocking file.
    form.findChild<QLineEdit*>("edt2")->setText(QString::fromStdString((d.dir / "blocker" / "x.adr").string()));
    form.next();
    // The first next() reaches the process page and the second starts the run.
    form.next();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Busy(), 20000);
    // Exactly one error is shown, which means the failure is reported once and not per record.
    QCOMPARE(d.questions.errors.size(), std::size_t{1});
    QVERIFY(!form.ProcessDone());
    // The wizard stays on the process page with Next enabled, so the user can correct the path and
    // run the export again.
    QCOMPARE(form.currentId(), int(TExportForm::jwiProcess));
    QVERIFY(form.button(QWizard::NextButton)->isEnabled());
  }

  // The dialog reads its lists from "export.ini", writes the file through the
  // chosen style and remembers the fields and file for the next time.
  void templatedExportRoundTrip() {
    Doc d;
    // Lines end in CRLF. [export] lists the styles (quoting the name with a space), the field
    // titles, the checked ones and the last output file. Each style's own section holds template
    // pieces. The source text \\n puts a literal backslash-n into the file, and it comes out as a
    // CRLF line end in the export.
    test::WriteFile(d.dir / "data" / "export.ini",
                    "[export]\r\nstyle=\"normal html\",csv,Custom\r\ntitles=title,link,\"last access\",visited\r\n"
                    "checked=link\r\noutput=" + (d.dir / "out" / "pf.htm").string() + "\r\n"
                    "[normal html]\r\nheader=<html>\r\nitem=<li>\r\ntitle=%s\r\nhref=[%s]\r\nenditem=</li>\\n\r\n"
                    "footer=</html>\r\n"
                    "[csv]\r\ntitle=%s,%s\r\nenditem=\\n\r\n");
    // The output folder is created here so the write to pf.htm can succeed.
    fs::create_directories(d.dir / "out");
    {
      // This form lives in its own scope, so it is gone before the second form opens on the same
      // export.ini.
      TExportHtmlForm form(d.dir / "data", d.Records({"A", "B"}), d.questions);
      QCOMPARE(form.objectName(), QStringLiteral("TExportHtmlForm"));
      QCOMPARE(form.windowTitle(), QStringLiteral("Export"));
      // Three styles come from the style key. The first, normal html, is current even though
      // Custom has no section of its own.
      QCOMPARE(form.Style()->count(), 3);
      QCOMPARE(form.Style()->currentText(), QStringLiteral("normal html"));
      QCOMPARE(form.Fields()->count(), 4);
      // The list items follow the titles order, so checked=link ticks item 1 and leaves item 0,
      // title, unticked.
      QCOMPARE(form.Fields()->item(1)->checkState(), Qt::Checked);
      QCOMPARE(form.Fields()->item(0)->checkState(), Qt::Unchecked);
      QCOMPARE(form.FileBox()->text(), QString::fromStdString((d.dir / "out" / "pf.htm").string()));
      // Link unchecked, title checked: the order of the fields is the fixed one anyway.
      form.Fields()->item(1)->setCheckState(Qt::Unchecked);
      form.Fields()->item(0)->setCheckState(Qt::Checked);
      // After these calls, title and last access are ticked, and link and visited are not.
      form.Fields()->item(2)->setCheckState(Qt::Checked);
      // Clicking btnOK goes through the button's own handler instead of calling accept() directly.
      QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
      QCOMPARE(form.result(), int(QDialog::Accepted));
      QVERIFY(d.questions.errors.empty());
    }
    // Traced: header gives <html>, then each record gives item <li>, title=%s with the title (A,
    // then B), and enditem </li> with its \n as CRLF, and the footer ends the file. The normal
    // html section has no key for last access, so that field adds nothing, and href is unused
    // because link is unticked.
    QCOMPARE(test::ReadFile(d.dir / "out" / "pf.htm"), std::string("<html><li>A</li>\r\n<li>B</li>\r\n</html>\r\n"));
    const TIniFile ini = TIniFile::Load(d.dir / "data" / "export.ini");
    // Checked fields are saved in list order, and the name containing a space is quoted.
    QCOMPARE(ini.ReadString("export", "checked"), std::string("title,\"last access\""));
    // Opened again: the choice is back; style changes move the extension.
    TExportHtmlForm form(d.dir / "data", d.Records({"B"}), d.questions);
    QCOMPARE(form.Fields()->item(0)->checkState(), Qt::Checked);
    QCOMPARE(form.Fields()->item(2)->checkState(), Qt::Checked);
    QCOMPARE(form.Fields()->item(1)->checkState(), Qt::Unchecked);
    // Index 1 is csv, so pf.htm becomes pf.csv. Index 2 is Custom, which has no section, and the
    // extension is dropped to leave pf.
    form.Style()->setCurrentIndex(1);
    QCOMPARE(form.FileBox()->text(), QString::fromStdString((d.dir / "out" / "pf.csv").string()));
    form.Style()->setCurrentIndex(2);
    QCOMPARE(form.FileBox()->text(), QString::fromStdString((d.dir / "out" / "pf").string()));
    form.Style()->setCurrentIndex(1);
    form.FileBox()->setText(QString::fromStdString((d.dir / "out" / "b.csv").string()));
    form.accept();
    // In the csv section the title template has two %s, and both are filled with the title, giving
    // B,B. last access has no key there, and enditem adds the CRLF.
    QCOMPARE(test::ReadFile(d.dir / "out" / "b.csv"), std::string("B,B\r\n"));
    // The output key now holds the file chosen in this second run.
    QCOMPARE(TIniFile::Load(d.dir / "data" / "export.ini").ReadString("export", "output"),
             (d.dir / "out" / "b.csv").string());
  }

  void templatedExportNeedsAFileName() {
    Doc d;
    TExportHtmlForm form(d.dir / "data", d.Records({"A"}), d.questions);
    form.show();
    // An empty file box must be refused before anything is written.
    form.FileBox()->clear();
    form.accept();
    // The error text is matched exactly, and it is the only question recorded.
    QCOMPARE(d.questions.errors, std::vector<std::string>{"Export filename is needed."});
    // The refused dialog stays open, and export.ini is not created, so the name is checked before
    // the choices are saved.
    QVERIFY(form.isVisible());
    QVERIFY(!fs::exists(d.dir / "data" / "export.ini"));
    // Without "export.ini" the lists are empty and the file is the default one.
    QCOMPARE(form.Style()->count(), 0);
    QCOMPARE(form.Fields()->count(), 0);
    QVERIFY(form.findChild<QPushButton*>("Button4") != nullptr);
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::ExportDialogsTest)
#include "export_dialogs_test.moc"
