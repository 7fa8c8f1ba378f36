// Help and About from the window: F1 opens the help index of the program's
// layout with the desktop's opener (recorded here), About names the version,
// and the window carries the program's icon.
#include <QAction>
#include <QtTest>

#include "app/program_starter.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/mainwindow/help_part.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Records each argv it is asked to start in the shared vector and returns the `starts` flag chosen
// by the test, so no program is actually launched.
class RecordingStarter : public IProgramStarter {
 public:
  RecordingStarter(std::vector<std::vector<std::string>>& started, bool starts) : started_(started), starts_(starts) {}
  bool StartDetached(const std::vector<std::string>& argv) override {
    started_.push_back(argv);
    return starts_;
  }

 private:
  // Refers to the fixture's vector, so the test can read what was started after the help part has
  // taken ownership of the starter.
  std::vector<std::vector<std::string>>& started_;
  bool starts_;
};

// Builds a temp data folder and a new session with a default file, then a window with the help
// part. That part gets the given help folder and a recording starter whose success is set by
// `opens`.
struct Fixture {
  test::TempDir dir;
  TXMLAppSettingType settings;
  std::unique_ptr<TBookmarkSession> session;
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;
  std::vector<std::vector<std::string>> started;

  Fixture(const fs::path& helpFolder, bool opens = true) {
    session = std::make_unique<TBookmarkSession>(dir.path(), &settings);
    // The session gets its document before the window is built over it.
    session->StartNew(dir / "default.xbel");
    window = std::make_unique<TBkMainForm>(*session, settings, questions);
    window->AddPart(std::make_unique<THelpPart>(*window, std::make_unique<RecordingStarter>(started, opens),
                                                helpFolder));
    window->show();
  }
};

// The amount of the ribbon's amber in a pixel: red high, blue low.
bool IsRibbonColour(QColor c) { return c.red() > 200 && c.green() > 120 && c.blue() < 100; }

}  // namespace

class HelpPartTest : public QObject {
  Q_OBJECT
 private slots:
  // With an index page in place, F1 records exactly one start: xdg-open with the page's full path.
  // No error is raised.
  void f1OpensTheIndexWithTheDesktopOpener() {
    test::TempDir layout;
    // The help folder is made in the install layout's relative path under a temporary root.
    const fs::path help = layout / "usr/share/tessellink/help";
    fs::create_directories(help);
    test::WriteFile(help / "index.html", "<html></html>");
    Fixture f(help);
    // The key click goes to the window's shortcut, so the test first waits until the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::keyClick(f.window.get(), Qt::Key_F1);
    QCOMPARE(f.started, (std::vector<std::vector<std::string>>{{"xdg-open", (help / "index.html").string()}}));
    QCOMPARE(f.questions.errors, std::vector<std::string>{});
  }

  // In "no pages" there is no index page but the opener works, so nothing is started and
  // kHelpMissing is reported. In "no opener" the page exists but the starter reports failure, so
  // one start is attempted and the message names xdg-open.
  void missingPagesOrOpenerAreSaid_data() {
    QTest::addColumn<bool>("pages");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("error");
    QTest::newRow("no pages") << false << true << QString(kHelpMissing);
    QTest::newRow("no opener") << true << false << QStringLiteral("The help could not be opened: xdg-open did not start.");
  }
  void missingPagesOrOpenerAreSaid() {
    QFETCH(bool, pages);
    QFETCH(bool, opens);
    QFETCH(QString, error);
    test::TempDir layout;
    if (pages) test::WriteFile(layout / "index.html", "<html></html>");
    Fixture f(layout.path(), opens);
    f.window->Action(TAction::Help)->trigger();
    // A start is attempted only when the page exists: 1 in "no opener", 0 in "no pages".
    QCOMPARE(f.started.size(), std::size_t(pages ? 1 : 0));
    QCOMPARE(f.questions.errors, std::vector<std::string>{error.toStdString()});
  }

  void aboutNamesTheVersion() {
    test::TempDir layout;
    Fixture f(layout.path());
    f.window->Action(TAction::About)->trigger();
    QCOMPARE(f.questions.notices.size(), std::size_t(1));
    // The notice's first line must be "Tessellink ", the build's version macro, then a newline. On
    // failure the notice text is printed.
    QVERIFY2(f.questions.notices.front().starts_with("Tessellink " TESSELLINK_PROJECT_VERSION "\n"),
             f.questions.notices.front().c_str());
  }

  void theWindowCarriesTheProgramIcon() {
    test::TempDir layout;
    Fixture f(layout.path());
    const QIcon icon = f.window->windowIcon();
    for (const int size : {16, 32, 48, 64, 128, 256}) {
      const QImage image = icon.pixmap(QSize(size, size)).toImage();
      QCOMPARE(image.size(), QSize(size, size));
      // The ribbon runs down the middle, left of the centre line; the corners stay clear.
      QVERIFY2(IsRibbonColour(image.pixelColor(size * 45 / 100, size / 2)), qPrintable(QString::number(size)));
      QCOMPARE(image.pixelColor(0, size - 1).alpha(), 0);
    }
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::HelpPartTest)
#include "help_part_test.moc"
