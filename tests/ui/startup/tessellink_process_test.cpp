// The tessellink executable as a process: two starts on one user's runtime
// folder, and a start without a display.

#include <QProcess>
#include <QtTest>

#include <chrono>

#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Every test starts this one binary: the path is the compile-time string TESSELLINK_BIN_DIR with
// "/tessellink" appended.
QString Program() { return QStringLiteral(TESSELLINK_BIN_DIR "/tessellink"); }

// A private user: runtime, home and XDG folders in the temporary folder, so
// neither the lock nor the registration touch the real ones.
QProcessEnvironment UserEnvironment(const test::TempDir& dir) {
  // A set process environment replaces the inherited one, so only the variables inserted below
  // reach the child.
  QProcessEnvironment env;
  const QString root = QString::fromStdString(dir.path().string());
  fs::create_directories(dir / "run");
  // Permissions are replaced, not added, leaving the runtime folder owner-only, as an XDG runtime
  // folder is expected to be.
  fs::permissions(dir / "run", fs::perms::owner_all);
  // PATH is the one variable copied from the test's own environment.
  env.insert("PATH", qEnvironmentVariable("PATH"));
  env.insert("HOME", root + "/home");
  env.insert("XDG_RUNTIME_DIR", root + "/run");
  env.insert("XDG_DATA_HOME", root + "/home/.local/share");
  env.insert("XDG_CONFIG_HOME", root + "/home/.config");
  // The offscreen platform lets the window start with no display; the display tests remove this
  // entry again.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

}  // namespace

class TessellinkProcessTest : public QObject {
  Q_OBJECT
 private slots:
  void aSecondStartHandsItsLinkToTheFirstAndEnds() {
    test::TempDir dir;
    const QString data = QString::fromStdString((dir / "data").string());
    // Not a first run: that would ask for the account before the window serves hand-overs.
    fs::create_directories(dir / "data");
    // A settings file that names a DefaultFile makes this start not a first run; note the CRLF
    // line endings around the XML.
    test::WriteFile(dir / "data/AppSetting.xml",
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<AppSetting><DefaultFile>" +
                        (dir / "data/default.xbel").string() + "</DefaultFile></AppSetting>\r\n");
    QProcess first;
    first.setProcessEnvironment(UserEnvironment(dir));
    first.start(Program(), {"--data-folder", data});
    QVERIFY(first.waitForStarted());
    // The first instance counts as ready only once both the socket in the private runtime folder
    // and its log exist; this is polled for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(dir / "run/MyAppName.socket") && fs::exists(dir / "data/app.log"), 10000);

    QProcess second;
    second.setProcessEnvironment(UserEnvironment(dir));
    // The elapsed time is only logged, never asserted.
    const auto started = std::chrono::steady_clock::now();
    // The second start gets no --data-folder, so it shares only the runtime folder with the first;
    // the link's address is percent-encoded.
    second.start(Program(), {"tslink:url=http%3A%2F%2Fexample.org%2F&title=Example"});
    // The second process must end by itself within 5 s.
    QVERIFY(second.waitForFinished(5000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // Exit status 0 means the instance took it within the hand-over time.
    qInfo("second start ended after %lld ms", static_cast<long long>(took.count()));
    QTRY_VERIFY_WITH_TIMEOUT(test::ReadFile(dir / "data/app.log").find("hand-over: add http://example.org/") !=
                                 std::string::npos,
                             3000);
    // Taking the hand-over must not end the first instance.
    QCOMPARE(first.state(), QProcess::Running);
    // The first instance is asked to stop and must end within 5 s, so no process outlives the
    // test.
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
  }

  // Two rows: DISPLAY left unset, and DISPLAY pointing at ":919".
  void withoutADisplayItSaysSoAndNamesTheCommandLineTool_data() {
    QTest::addColumn<QString>("display");
    QTest::newRow("none") << QString();
    QTest::newRow("unreachable") << QStringLiteral(":919");
  }
  void withoutADisplayItSaysSoAndNamesTheCommandLineTool() {
    QFETCH(QString, display);
    test::TempDir dir;
    QProcessEnvironment env = UserEnvironment(dir);
    // Without QT_QPA_PLATFORM the child picks its default platform, which needs a display.
    env.remove("QT_QPA_PLATFORM");
    // The empty row leaves DISPLAY out of the environment altogether.
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(Program(), {"--data-folder", QString::fromStdString((dir / "data").string())});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Exit code 1 with a normal exit: the program reports the missing display and ends rather than
    // crashing.
    QCOMPARE(program.exitCode(), 1);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    // The message must point to tessellink-cli and must not be Qt's own "platform plugin" failure
    // text.
    QVERIFY2(errors.contains("tessellink-cli"), qPrintable(errors));
    QVERIFY2(!errors.contains("platform plugin"), qPrintable(errors));
  }

  void versionAndHelpNeedNoDisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("firstLine");
    // TESSELLINK_PROJECT_VERSION is a string literal joined to "tessellink " at compile time.
    QTest::newRow("version") << "--version" << QStringLiteral("tessellink " TESSELLINK_PROJECT_VERSION);
    QTest::newRow("help") << "--help" << QStringLiteral("Usage: tessellink [--data-folder DIR] [tslink:LINK | FILE.xbel | '|ADDRESS']");
  }
  void versionAndHelpNeedNoDisplay() {
    QFETCH(QString, option);
    QFETCH(QString, firstLine);
    test::TempDir dir;
    QProcessEnvironment env = UserEnvironment(dir);
    // With no platform set, both options must be answered before any GUI is created.
    env.remove("QT_QPA_PLATFORM");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(Program(), {option});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    // Only the first line of standard output is compared; anything after it is free.
    QCOMPARE(output.section('\n', 0, 0), firstLine);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), QString());
    // Nothing of the user's was made.
    QVERIFY(!fs::exists(dir / "home"));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::TessellinkProcessTest)
#include "tessellink_process_test.moc"
