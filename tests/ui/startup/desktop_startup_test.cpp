// Start-up of the desktop program, offscreen: first run, the default file,
// the single-instance rule and the hand-over between two starts.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QSignalSpy>
#include <QToolBar>
#include <QDialog>
#include <QtTest>

#include <chrono>
#include <future>

#include "app/data_folder.h"
#include "app/user_questions.h"
#include "common/atomic_file.h"
#include "platform/linux/instance_channel.h"
#include "platform/linux/instance_lock.h"
#include "platform/linux/linux_environment.h"
#include "platform/linux/desktop_file.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/test_support.h"
#include "ui/mainwindow/main_window.h"
#include "ui/startup/desktop_startup.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loopback port with no listener a moment ago.
int ClosedPort() {
  // ClosedPort binds to loopback with port 0, since addr is zeroed, so the kernel picks a free
  // port. It reads the port back, then closes the socket, which leaves the port most likely unused
  // with no listener.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The port comes back in network byte order and is turned into host order.
  return ntohs(addr.sin_port);
}

// RecordedQuestions answers no, chooses -1, drops information messages and keeps every error text
// for the tests to check.
class RecordedQuestions : public IUserQuestions {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void Inform(const std::string&) override {}
  void ShowError(const std::string& message) override { errors.push_back(message); }
  int Choose(const TChoiceQuestion&) override { return -1; }
  std::vector<std::string> errors;
};

// RecordingStarter records each argv instead of starting a process, and always reports success.
class RecordingStarter : public IProgramStarter {
 public:
  bool StartDetached(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return true;
  }
  std::vector<std::vector<std::string>> started;
};

// OneBrowser reports two browsers and counts its calls, so a test can see whether detection ran
// again. asked is mutable because the method is const.
class OneBrowser : public IBrowserDetection {
 public:
  mutable int asked = 0;
  std::vector<TInstalledBrowser> InstalledBrowsers() const override {
    ++asked;
    return {{"Chromium", "/usr/bin/chromium", ""}, {"Mozilla Firefox", "/usr/bin/firefox", "-new-tab"}};
  }
  std::string DefaultBrowserCommand() const override { return "chromium %U"; }
};

// One user's machine in a temporary folder: runtime folder, XDG folders, data folder.
class Machine {
 public:
  // The environment lookup gives HOME inside the temporary folder and an empty PATH, and nothing
  // else, so the XDG folders resolve inside the temporary folder.
  Machine()
      : env_(TXdgFolders::FromLookup([this](const std::string& name) -> std::optional<std::string> {
               if (name == "HOME") return (dir_ / "home").string();
               if (name == "PATH") return std::string();
               return std::nullopt;
             }),
             "/opt/tessellink/tessellink") {
    // The instance lock and the channel live in this folder, so it must exist before any start.
    fs::create_directories(dir_ / "run");
  }
  // handOverTime bounds how long a second start keeps trying to hand over. Tests that expect it to
  // give up pass a shorter time.
  TStartupServices Services(std::chrono::milliseconds handOverTime = 2000ms) {
    TStartupServices s;
    s.places = InstancePlacesIn(dir_ / "run", {}, 0);
    s.env = &env_;
    s.browsers = &browsers_;
    s.programPath = "/opt/tessellink/tessellink";
    // Every start here passes --data-folder, except those that end before any folder is used, so
    // this default is never meant to be reached.
    s.defaultDataFolder = [this] { return dir_ / "unused"; };
    s.handOverTime = handOverTime;
    s.questions = &questions_;
    s.starter = &starter_;
    return s;
  }
  // Args puts "--data-folder <temp>/data" first, followed by any extra arguments.
  std::vector<std::string> Args(std::vector<std::string> more = {}) const {
    std::vector<std::string> args{"--data-folder", Data().string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  fs::path Data() const { return dir_ / "data"; }
  fs::path operator/(std::string_view name) const { return dir_ / name; }

  // dir_ is declared before env_, so it is built first and exists when env_'s constructor may call
  // the lookup that reads it.
  test::TempDir dir_;
  TLinuxEnvironment env_;
  OneBrowser browsers_;
  RecordedQuestions questions_;
  RecordingStarter starter_;
};

// Runs a second start's Begin off the GUI thread: it blocks while the first
// start's channel needs the GUI thread's event loop.
std::future<TDesktopStartup::TOutcome> BeginElsewhere(TDesktopStartup& start) {
  // std::launch::async gives the call its own thread. The future's destructor waits for that
  // thread, so a test cannot leave Begin running behind it.
  return std::async(std::launch::async, [&start] { return start.Begin(); });
}

// A zero wait only polls, so QTRY loops keep spinning the event loop between checks.
bool Ready(const std::future<TDesktopStartup::TOutcome>& f) { return f.wait_for(0ms) == std::future_status::ready; }

}  // namespace

class DesktopStartupTest : public QObject {
  Q_OBJECT
 private slots:
  void firstRunRegistersSavesAndMakesTheBrowserList() {
    Machine m;
    // The account wizard comes before the window, once, on the first run only.
    std::vector<QString> wizards;
    TStartupServices services = m.Services();
    // The wizard is shown and rejected, and the start goes on to open the window all the same.
    services.firstRunAccount = [&wizards](QDialog& wizard) {
      wizards.push_back(wizard.windowTitle());
      return static_cast<int>(QDialog::Rejected);
    };
    {
      TDesktopStartup start(m.Args(), services);
      QCOMPARE(start.Begin(), TDesktopStartup::TOutcome::Instance);
      QVERIFY(start.OpenWindow());
      QVERIFY(start.FirstRun());
      QCOMPARE(wizards, std::vector<QString>{"Account"});
      QVERIFY(start.Window()->isVisible());
      // The first run saves the application settings with the default file inside the data folder.
      const TXMLAppSettingType saved = LoadAppSettingStrict(m.Data() / "AppSetting.xml");
      QCOMPARE(saved.DefaultFile(), (m.Data() / "default.xbel").string());
      // The desktop entry goes under the XDG data folder of the fake HOME and registers both the
      // xbel type and the tslink scheme.
      const TKeyFile entry(test::ReadFile(m / "home/.local/share/applications/tessellink.desktop"));
      const std::string types = entry.Get("Desktop Entry", "MimeType").value_or("");
      QVERIFY2(types.find("application/x-xbel") != std::string::npos, types.c_str());
      QVERIFY2(types.find("x-scheme-handler/tslink") != std::string::npos, types.c_str());
      // The first run writes Browser.xml from detection, with the first detected browser marked as
      // default.
      QCOMPARE(LoadBrowserList(m.Data() / "Browser.xml").Browser(0).IsDefault(), std::string("true"));
      // The default file is made at the first change, not before.
      QCOMPARE(start.Session()->File(), m.Data() / "default.xbel");
      // The session already points at the default file, but the file is only written by the first
      // change.
      QVERIFY(!fs::exists(m.Data() / "default.xbel"));
      start.Session()->AddBookmark(start.Session()->Root(), TBookmarkFields{.title = "A", .href = "http://a.example/"});
      QVERIFY(test::ReadFile(m.Data() / "default.xbel").find("http://a.example/") != std::string::npos);
    }
    // The next start is no first run and keeps the browser list as the user left it.
    auto list = LoadBrowserList(m.Data() / "Browser.xml");
    list.Browser(0).SetBrowserName("Mine");
    SaveBrowserList(list, m.Data() / "Browser.xml");
    // The same services are reused, so the wizard spy and the browser detection counter carry over
    // from the first start.
    TDesktopStartup again(m.Args(), services);
    QCOMPARE(again.Begin(), TDesktopStartup::TOutcome::Instance);
    QVERIFY(again.OpenWindow());
    QVERIFY(!again.FirstRun());
    QCOMPARE(wizards.size(), std::size_t{1});
    // Detection ran only on the first run. The second start reads Browser.xml, including the name
    // the test changed.
    QCOMPARE(m.browsers_.asked, 1);
    QCOMPARE(again.BrowserList().Browser(0).BrowserName(), std::string("Mine"));
    QCOMPARE(again.Session()->Records().size(), std::size_t{1});
    QVERIFY(m.questions_.errors.empty());
  }

  // The window opens links in the browser the tool bar shows as the default.
  void linksOpenInTheBrowserChosenInTheToolBar() {
    Machine m;
    TDesktopStartup start(m.Args(), m.Services());
    QCOMPARE(start.Begin(), TDesktopStartup::TOutcome::Instance);
    QVERIFY(start.OpenWindow());
    const TXMLBookmarkType bookmark = start.Session()->AddBookmark(
        start.Session()->Root(), TBookmarkFields{.title = "A", .href = "http://a.example/x y"});
    QVERIFY(start.Window()->Commands().OpenInBrowser(bookmark));
    // The href is passed as one argument, spaces included, after Chromium's path.
    QCOMPARE(m.starter_.started.back(), (std::vector<std::string>{"/usr/bin/chromium", "http://a.example/x y"}));
    QToolBar* bar = start.Window()->BrowserToolBar();
    QVERIFY(bar != nullptr);
    QCOMPARE(bar->actions().size(), 2);
    // Action 1 stands for Firefox. Triggering it makes Firefox the default, which is also saved to
    // Browser.xml.
    bar->actions()[1]->trigger();
    QVERIFY(start.Window()->Commands().OpenInBrowser(bookmark));
    // "Open the link in new window or new tab" off: Firefox's open window takes it.
    QCOMPARE(m.starter_.started.back(),
             (std::vector<std::string>{"/usr/bin/firefox", "--new-tab", "http://a.example/x y", "-new-tab"}));
    // With new windows on, the "--new-tab" argument is left out.
    start.Window()->Settings().SetOpenLinkInNewWindow(true);
    QVERIFY(start.Window()->Commands().OpenInBrowser(bookmark));
    QCOMPARE(m.starter_.started.back(),
             (std::vector<std::string>{"/usr/bin/firefox", "http://a.example/x y", "-new-tab"}));
    QCOMPARE(LoadBrowserList(m.Data() / "Browser.xml").Browser(1).IsDefault(), std::string("true"));
  }

  void autosyncRunsTheSynchronisationOnceTheWindowIsUp_data() {
    QTest::addColumn<bool>("autosync");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("runs");
    // The synchronisation runs only when autosync is on and a username is set.
    QTest::newRow("on with an account") << true << "alice" << true;
    QTest::newRow("on without an account") << true << "" << false;
    QTest::newRow("off") << false << "alice" << false;
  }
  void autosyncRunsTheSynchronisationOnceTheWindowIsUp() {
    QFETCH(bool, autosync);
    QFETCH(QString, user);
    QFETCH(bool, runs);
    Machine m;
    fs::create_directories(m.Data());
    TXMLAppSettingType settings;
    settings.SetDefaultFile((m.Data() / "default.xbel").string());
    TXMLTesselsyncType account = settings.Tesselsync();
    account.SetAutosync(autosync);
    account.SetUsername(user.toStdString());
    // Nobody listens there: the synchronisation fails at once, but it ran.
    account.SetBaseUrl("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    account.SetUsessl(false);
    SaveSettings(settings, m.Data());
    test::WriteFile(m.Data() / "default.xbel", test::OneBookmarkXbel("A", "http://a.example/"));

    TDesktopStartup start(m.Args(), m.Services());
    QSignalSpy opened(&start, &TDesktopStartup::DefaultFileOpened);
    QCOMPARE(start.Begin(), TDesktopStartup::TOutcome::Instance);
    QVERIFY(start.OpenWindow());
    // The synchronisation is expected only after the default file has opened, so the test waits
    // for that signal first.
    QVERIFY(opened.wait(2000));
    QLabel* status = start.Window()->StatusPanel(1);
    if (runs) {
      // Status panel 1 shows the synchronisation's failure text.
      QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith("Can not get remote file information."), 10000);
    } else {
      // An absence can only be checked after a fixed wait, here 200 ms.
      QTest::qWait(200);
      QVERIFY(!status->text().contains("remote file information"));
    }
  }

  void aDefaultFileThatDoesNotLoadIsNeverReplaced_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?><xbel version=\"1.0\"><bookmark href=\"x");
    QTest::newRow("not xbel") << QByteArray("<html><body>bookmarks</body></html>");
    // The explicit size of 10 keeps the embedded zero bytes that a C string would cut off.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02garbage", 10);
    QTest::newRow("empty") << QByteArray();
  }
  void aDefaultFileThatDoesNotLoadIsNeverReplaced() {
    QFETCH(QByteArray, bytes);
    Machine m;
    fs::create_directories(m.Data());
    TXMLAppSettingType settings;
    settings.SetDefaultFile((m.Data() / "default.xbel").string());
    SaveSettings(settings, m.Data());
    test::WriteFile(m.Data() / "default.xbel", std::string_view(bytes.constData(), bytes.size()));

    TDesktopStartup start(m.Args(), m.Services());
    QSignalSpy opened(&start, &TDesktopStartup::DefaultFileOpened);
    QCOMPARE(start.Begin(), TDesktopStartup::TOutcome::Instance);
    QVERIFY(start.OpenWindow());
    QVERIFY(opened.wait(2000));
    // The signal's first argument is false when the default file failed to load.
    QCOMPARE(opened.at(0).at(0).toBool(), false);
    QCOMPARE(m.questions_.errors, std::vector<std::string>{"Cannot open default bookmark file."});
    QVERIFY(start.Window()->isVisible());
    // After a failed load the session has no file, so no save can overwrite the bad one.
    QVERIFY(start.Session()->File().empty());
    // A change made afterwards has no file to go to; the one on disk stays as it was.
    start.Session()->AddBookmark(start.Session()->Root(), TBookmarkFields{.title = "A", .href = "http://a.example/"});
    // The bytes on disk must equal those written, byte for byte.
    QCOMPARE(QByteArray::fromStdString(test::ReadFile(m.Data() / "default.xbel")), bytes);
  }

  void aSecondStartHandsOverAndEnds_data() {
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The tslink row checks percent-decoding, "+" read as a space and UTF-8 in the title. The
    // opera row passes a URL after a "|" with no title.
    QTest::newRow("tslink") << "tslink:url=http%3A%2F%2Fexample.org%2Fa%3Fb%3D1&title=Caf%C3%A9+page" << false
                            << "http://example.org/a?b=1" << QString::fromUtf8("Café page");
    QTest::newRow("opera") << "|http://opera.example/" << false << "http://opera.example/" << "";
    QTest::newRow("xbel file") << "OTHER" << true << "" << "";
  }
  void aSecondStartHandsOverAndEnds() {
    QFETCH(QString, parameter);
    QFETCH(bool, open);
    QFETCH(QString, first);
    QFETCH(QString, second);
    Machine m;
    TDesktopStartup instance(m.Args(), m.Services());
    QCOMPARE(instance.Begin(), TDesktopStartup::TOutcome::Instance);
    QVERIFY(instance.OpenWindow());
    QSignalSpy opens(&instance, &TDesktopStartup::OpenHandOverTaken);
    QSignalSpy adds(&instance, &TDesktopStartup::AddHandOverTaken);
    if (open) {
      test::WriteFile(m / "other.xbel", test::OneBookmarkXbel("B", "http://b.example/"));
      // The xbel row's parameter is replaced here by the real path, which is also the expected
      // first signal argument.
      parameter = QString::fromStdString((m / "other.xbel").string());
      first = parameter;
    }

    TDesktopStartup secondStart(m.Args({parameter.toStdString()}), m.Services());
    // The instance's channel is served by this thread's event loop, which the QTRY below keeps
    // spinning. Begin on the same thread would block it.
    auto outcome = BeginElsewhere(secondStart);
    QTRY_VERIFY_WITH_TIMEOUT(Ready(outcome), 2000);
    QCOMPARE(outcome.get(), TDesktopStartup::TOutcome::HandedOver);
    QCOMPARE(secondStart.ExitCode(), 0);
    // Exactly one of the two signals fires, depending on whether the parameter named a file or a
    // link.
    QTRY_COMPARE(opens.size() + adds.size(), 1);
    if (open) {
      QCOMPARE(opens.at(0).at(0).toString(), first);
      QCOMPARE(instance.Session()->File(), m / "other.xbel");
    } else {
      QCOMPARE(adds.at(0).at(0).toString(), first);
      QCOMPARE(adds.at(0).at(1).toString(), second);
    }
    // The second start wrote nothing into the instance's files.
    QVERIFY(test::ReadFile(m.Data() / "app.log").find("decode url") == std::string::npos);
  }

  void aSecondStartWithoutParameterEndsQuietly() {
    Machine m;
    TDesktopStartup instance(m.Args(), m.Services());
    QCOMPARE(instance.Begin(), TDesktopStartup::TOutcome::Instance);
    QVERIFY(instance.OpenWindow());
    QSignalSpy adds(&instance, &TDesktopStartup::AddHandOverTaken);
    // No arguments at all, so no data folder and nothing to hand over.
    TDesktopStartup second({}, m.Services());
    QCOMPARE(second.Begin(), TDesktopStartup::TOutcome::Finished);
    QCOMPARE(second.ExitCode(), 0);
    // The short wait gives any stray hand-over time to arrive before the check that none came.
    QTest::qWait(50);
    QCOMPARE(adds.size(), 0);
  }

  void theInstancesOwnParameterIsActedOnOnceTheWindowIsUp() {
    Machine m;
    TDesktopStartup start(m.Args({"tslink:url=http://own.example/&title=Own"}), m.Services());
    QSignalSpy adds(&start, &TDesktopStartup::AddHandOverTaken);
    QCOMPARE(start.Begin(), TDesktopStartup::TOutcome::Instance);
    QVERIFY(start.OpenWindow());
    // The instance's own tslink parameter is emitted only after the window is up.
    QVERIFY(adds.wait(2000));
    QCOMPARE(adds.at(0).at(0).toString(), QStringLiteral("http://own.example/"));
    QCOMPARE(adds.at(0).at(1).toString(), QStringLiteral("Own"));
  }

  // A lock held by a process that takes no hand-over (hung, or still starting).
  void aSecondStartGivesUpWhenNobodyTakesIt() {
    Machine m;
    // The test holds the lock itself, so the second start sees an instance, but no channel is
    // listening.
    TFlockInstanceLock held(m.Services().places.lockFile);
    QCOMPARE(held.TryAcquire(), TLockResult::Acquired);
    TDesktopStartup second({"tslink:url=http://a.example/&title=A"}, m.Services(300ms));
    const auto started = std::chrono::steady_clock::now();
    // The start gives up within handOverTime, 300 ms here, with exit code 1. At least 200 ms
    // passing shows it kept trying before it gave up.
    QCOMPARE(second.Begin(), TDesktopStartup::TOutcome::Finished);
    QCOMPARE(second.ExitCode(), 1);
    QVERIFY(std::chrono::steady_clock::now() - started >= 200ms);
  }

  // An instance too busy to answer (still loading a large file) reads the
  // text later: it is sent once, never again on top.
  void aBusyInstanceGetsTheTextOnce() {
    Machine m;
    TFlockInstanceLock held(m.Services().places.lockFile);
    QCOMPARE(held.TryAcquire(), TLockResult::Acquired);
    // The channel listens but is never served during Begin, so the send connects, writes, and gets
    // no answer in time.
    const int listening = ListenOnInstanceChannel(m.Services().places.channel);
    QVERIFY(listening >= 0);
    TDesktopStartup second({"tslink:url=http://a.example/&title=A"}, m.Services(300ms));
    QCOMPARE(second.Begin(), TDesktopStartup::TOutcome::Finished);
    QCOMPARE(second.ExitCode(), 1);
    int connections = 0;
    // The first accept4 runs on a blocking socket and waits for the queued connection. After that
    // the listening socket is made non-blocking, so the loop ends once no other connection is
    // waiting.
    for (int fd; (fd = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0; ++connections) {
      char head[4];
      // The 4 bytes show the message was written into the connection.
      QCOMPARE(recv(fd, head, 4, 0), ssize_t{4});
      close(fd);
      fcntl(listening, F_SETFL, O_NONBLOCK);
    }
    close(listening);
    // Only one connection arrived, so the second start sent once and did not retry on top.
    QCOMPARE(connections, 1);
  }

  // The instance ended while the second start was trying: it becomes the instance.
  void aSecondStartTakesOverWhenTheInstanceEnds() {
    Machine m;
    // The lock is held through a unique_ptr so it can be released while the second start is still
    // trying.
    auto held = std::make_unique<TFlockInstanceLock>(m.Services().places.lockFile);
    QCOMPARE(held->TryAcquire(), TLockResult::Acquired);
    TDesktopStartup second(m.Args({"tslink:url=http://a.example/&title=A"}), m.Services());
    auto outcome = BeginElsewhere(second);
    // Waiting 300 ms lets the second start find the lock held and begin trying before the lock is
    // released.
    QTest::qWait(300);
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(Ready(outcome), 2500);
    QCOMPARE(outcome.get(), TDesktopStartup::TOutcome::Instance);
    // The start that became the instance keeps its own tslink parameter to act on once its window
    // is up.
    QVERIFY(second.OwnHandOver().has_value());
  }

  void theChannelTakesOnlyHandOvers() {
    Machine m;
    TDesktopStartup instance(m.Args(), m.Services());
    QCOMPARE(instance.Begin(), TDesktopStartup::TOutcome::Instance);
    QVERIFY(instance.OpenWindow());
    QSignalSpy opens(&instance, &TDesktopStartup::OpenHandOverTaken);
    QSignalSpy adds(&instance, &TDesktopStartup::AddHandOverTaken);
    const fs::path channel = m.Services().places.channel;
    // Too long to be a hand-over: refused unread.
    auto tooLong = std::async(std::launch::async, [&] {
      // A message of over 9000 bytes is sent from another thread, because the instance is served
      // on this one.
      return SendToInstance(channel, "[Tessellink]\n" + std::string(9000, 'a'), 1500ms);
    });
    QTRY_VERIFY_WITH_TIMEOUT(tooLong.wait_for(0ms) == std::future_status::ready, 2000);
    QCOMPARE(tooLong.get(), TSendResult::Failed);
    // Taken, but not a message: ignored.
    auto other = std::async(std::launch::async, [&] { return SendToInstance(channel, "hello", 1500ms); });
    QTRY_VERIFY_WITH_TIMEOUT(other.wait_for(0ms) == std::future_status::ready, 2000);
    // "hello" is delivered but is no hand-over, so neither signal fires.
    QCOMPARE(other.get(), TSendResult::Delivered);
    QTest::qWait(50);
    QCOMPARE(opens.size() + adds.size(), 0);
    // Only this user may connect.
    QCOMPARE(fs::status(channel).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  }

  // A data folder named on the command line gets the shipped files it lacks,
  // and keeps the ones it has.
  void aChosenDataFolderGetsTheShippedFilesItLacks() {
    Machine m;
    fs::create_directories(m / "shipped");
    // Each supplied file holds its own name, so a copy can be told apart from the user's own file.
    for (const std::string& name : kSuppliedDataFiles) test::WriteFile(m / "shipped" / name, "shipped " + name);
    fs::create_directories(m.Data());
    // export.ini already exists with the user's content and must not be overwritten.
    test::WriteFile(m.Data() / "export.ini", "mine");
    TStartupServices services = m.Services();
    services.suppliedFilesFolder = [&m] { return m / "shipped"; };
    TDesktopStartup start(m.Args({"--version"}), services);
    // --version ends before the folder is looked at: nothing copied.
    QCOMPARE(int(start.Begin()), int(TDesktopStartup::TOutcome::Finished));
    QVERIFY(!fs::exists(m.Data() / "tagcloudheader.htm"));
    TDesktopStartup second(m.Args(), services);
    QCOMPARE(int(second.Begin()), int(TDesktopStartup::TOutcome::Instance));
    QCOMPARE(test::ReadFile(m.Data() / "tagcloudheader.htm"), std::string("shipped tagcloudheader.htm"));
    QCOMPARE(test::ReadFile(m.Data() / "export.ini"), std::string("mine"));
  }

  void wrongUsageAndHelpEndBeforeAnything() {
    Machine m;
    // An unknown option ends with exit code 2 and --help ends with 0. Neither creates the lock
    // file, so both end before the single-instance check.
    TDesktopStartup wrong({"--frobnicate"}, m.Services());
    QCOMPARE(wrong.Begin(), TDesktopStartup::TOutcome::Finished);
    QCOMPARE(wrong.ExitCode(), 2);
    TDesktopStartup help({"--help"}, m.Services());
    QCOMPARE(help.Begin(), TDesktopStartup::TOutcome::Finished);
    QCOMPARE(help.ExitCode(), 0);
    QVERIFY(!fs::exists(m.Services().places.lockFile));
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::DesktopStartupTest)
#include "desktop_startup_test.moc"
