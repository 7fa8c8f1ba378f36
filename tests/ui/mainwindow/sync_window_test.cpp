// The synchronisation in the window, offscreen, against the real account
// service and s3rver on 127.0.0.1: the conflict dialog answered by each of its
// choices, the automatic timer, and closing the window while a transfer runs.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/environment_services.h"
#include "net/loopback_server.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "support/gui/account_service.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "sync/s3_storage.h"
#include "sync/s3_thread.h"
#include "sync/sync_controller.h"
#include "sync/sync_record.h"
#include "sync_integration/s3rver_process.h"
#include "ui/dialogs/account_password.h"
#include "ui/dialogs/account_wizard.h"
#include "ui/dialogs/sync_conflict_dialog.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/sync_part.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// The account name registered at start-up, also used to build the storage key of the online copy.
constexpr const char* kUser = "alice";
// The password as typed. Settings hold only its scrambled form, while storage calls and dialog
// boxes are given this plain text.
constexpr const char* kPassword = "pa ss=?";
// Secret key s3rver is started with, alongside kStorageAccessKeyId.
constexpr const char* kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

// Substring test used to check which bookmark URLs a file or online copy holds.
bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A data folder whose account lives on the account service, its storage at `storageHost`.
struct Computer {
  // Declared first because members start in declaration order, and the account service below is
  // started over this folder.
  test::TempDir dir;
  test::AccountServiceProcess accounts{dir.path()};
  TXMLAppSettingType settings;
  std::unique_ptr<TBookmarkSession> session;
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;
  // The test's current dialog handler. Open routes every window dialog here, and while it is empty
  // each dialog returns 0.
  std::function<int(QDialog&)> runner;

  // Writes the account into the settings (service URL, storage host, no SSL, user, scrambled
  // password), sets the default file and saves the settings to the data folder. It then registers
  // the user, throwing if that fails, and writes a one-bookmark "Local" file and an ini with
  // closetotray off.
  explicit Computer(const std::string& storageHost) {
    TXMLTesselsyncType account = settings.Tesselsync();
    account.SetBaseUrl(accounts.BaseUrl());
    account.SetStorageUrl(storageHost);
    account.SetUsessl(false);
    account.SetUsername(kUser);
    account.SetPassword(Scramble(kPassword));
    settings.SetDefaultFile((dir / "default.xbel").string());
    SaveSettings(settings, dir.path());
    TS3Storage storage = Storage();
    if (!storage.Register(kUser, kPassword, "alice@example.com")) throw std::runtime_error("cannot register");
    test::WriteFile(dir / "default.xbel", test::OneBookmarkXbel("Local", "http://local.example/"));
    test::WriteFile(dir / kBookmarkIniName, "[App]\r\nclosetotray=0\r\n");
  }
  // Returns a fresh storage object for each call, built from the settings' endpoint with the plain
  // credentials, so callers never share RemoteVersion or a set version.
  TS3Storage Storage() const {
    TS3Storage storage(StorageEndpointFromSettings(settings));
    storage.UserName = kUser;
    storage.Password = kPassword;
    return storage;
  }
  // Overwrites the record file with only these two versions set. For example, (1, 2) against an
  // online copy at version 2 is the conflict case used below.
  void SetRecord(int32_t download, int32_t local) {
    TXMLFileInfoType record;
    record.File = dir / kFileInfoFileName;
    record.Download.version = download;
    record.Local.version = local;
    SaveFileInfo(record);
  }
  // Read back from disk, so checks see what the window saved rather than any copy in memory.
  TXMLFileInfoType Record() const { return LoadFileInfo(dir / kFileInfoFileName); }
  // The settings and record must be in place before this call, because the window is built here
  // and its timer is checked right after.
  void Open() {
    session = std::make_unique<TBookmarkSession>(dir.path(), &settings);
    session->Open(dir / "default.xbel");
    window = std::make_unique<TBkMainForm>(*session, settings, questions);
    // The lambda reads `runner` on each dialog, so a runner assigned after Open still takes
    // effect.
    window->SetDialogRunner([this](QDialog& d) { return runner ? runner(d) : 0; });
    window->show();
  }
  TSyncPart& Part() { return *SyncPartOf(*window); }
  // Panel 1 is where the synchronisation messages appear.
  QString Status() const { return window->StatusPanel(1)->text(); }
  std::string Local() const { return test::ReadFile(dir / "default.xbel"); }
};

// The real storage: s3rver with the account service's secret.
struct StoredComputer {
  test::TempDir work;
  // Starts after `work`, whose folder it uses, and before `computer`, which needs its host and
  // port.
  test::S3rverProcess s3{work / "s3", kStorageAccessKeyId, kSecret};
  Computer computer{s3.host_and_port()};

  // Uploads the compressed document as the user's object, tagged with the given version.
  void PutRemote(const std::string& xbel, const char* version) {
    TS3Storage storage = computer.Storage();
    storage.SetVersion(version);
    if (!storage.PutObject(kStorageBucket, StorageKey(kUser), true, CompressBytes(xbel)))
      throw std::runtime_error("cannot upload");
  }
  // The online copy inflated, and its version.
  std::pair<std::string, int32_t> Remote() {
    TS3Storage storage = computer.Storage();
    std::string body;
    if (!storage.GetObject(kStorageBucket, StorageKey(kUser), body)) return {"", -1};
    return {InflateBytes(body), storage.RemoteVersion};
  }
};

}  // namespace

class SyncWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // Stops the whole run at once, listing the tools that are missing, rather than failing each test
  // separately.
  void initTestCase() {
    const std::string missing = test::MissingS3rverTools();
    QVERIFY2(missing.empty(), missing.c_str());
  }

  void conflictDialogChoices_data() {
    QTest::addColumn<int>("choice");  // -1: Cancel
    QTest::addColumn<bool>("localHasLocal");
    QTest::addColumn<bool>("localHasRemote");
    QTest::addColumn<bool>("remoteHasLocal");
    QTest::addColumn<bool>("remoteHasRemote");
    QTest::addColumn<int>("remoteVersion");
    QTest::addColumn<int>("download");
    QTest::addColumn<int>("local");
    QTest::addColumn<QString>("status");
    // Merge leaves both URLs on both sides at version 3 with record 3/3. Download copies the
    // online document locally, and Upload copies the local one online, each at version 2 with
    // record 2/2. Cancel changes neither side and keeps record 1/2.
    QTest::newRow("merge") << int(SyncChoice::Merge) << true << true << true << true << 3 << 3 << 3
                           << "Synchronize succeed";
    QTest::newRow("download") << int(SyncChoice::Download) << false << true << false << true << 2 << 2 << 2
                              << "Download succeeded.";
    QTest::newRow("upload") << int(SyncChoice::Upload) << true << false << true << false << 2 << 2 << 2
                            << "Upload succeeded.";
    QTest::newRow("cancel") << -1 << true << false << false << true << 2 << 1 << 2
                            << "Local file was updated but not uploaded";
  }
  // Both sides changed since the last transfer: the dialog asks, with Merge
  // selected and the timer stopped, and each answer ends as it should.
  void conflictDialogChoices() {
    QFETCH(int, choice);
    QFETCH(bool, localHasLocal);
    QFETCH(bool, localHasRemote);
    QFETCH(bool, remoteHasLocal);
    QFETCH(bool, remoteHasRemote);
    QFETCH(int, remoteVersion);
    QFETCH(int, download);
    QFETCH(int, local);
    QFETCH(QString, status);
    StoredComputer s;
    Computer& c = s.computer;
    s.PutRemote(test::OneBookmarkXbel("Remote", "http://remote.example/"), "2");
    c.SetRecord(1, 2);
    c.Open();
    int shown = 0;
    bool timerWasStopped = false, mergeSelected = false;
    // Acts only on the conflict dialog. While it is open, the runner notes whether Merge was
    // preselected and whether the timer had been stopped.
    c.runner = [&](QDialog& d) {
      auto* dialog = qobject_cast<TTakeActionDlg*>(&d);
      if (!dialog) return 0;
      ++shown;
      mergeSelected = dialog->ChoiceButton(SyncChoice::Merge)->isChecked();
      timerWasStopped = !c.Part().Timer()->isActive();
      if (choice < 0) {
        dialog->reject();
      } else {
        dialog->ChoiceButton(static_cast<SyncChoice>(choice))->setChecked(true);
        dialog->accept();
      }
      return dialog->result();
    };
    c.window->Action(TAction::Sync)->trigger();
    // The transfer runs on a worker; this keeps processing events for up to 30 seconds until the
    // part is idle.
    QTRY_VERIFY_WITH_TIMEOUT(!c.Part().Busy(), 30000);
    QCOMPARE(shown, 1);
    QVERIFY(mergeSelected);
    QVERIFY(timerWasStopped);
    // After the dialog closes, the timer is running again.
    QVERIFY(c.Part().Timer()->isActive());
    QCOMPARE(c.Status(), status);
    QVERIFY(c.questions.errors.empty());
    QVERIFY(c.window->Progress()->isHidden());

    const std::string onDisk = c.Local();
    QCOMPARE(Has(onDisk, "http://local.example/"), localHasLocal);
    QCOMPARE(Has(onDisk, "http://remote.example/"), localHasRemote);
    const auto [remote, version] = s.Remote();
    QCOMPARE(Has(remote, "http://local.example/"), remoteHasLocal);
    QCOMPARE(Has(remote, "http://remote.example/"), remoteHasRemote);
    QCOMPARE(version, remoteVersion);
    const TXMLFileInfoType record = c.Record();
    QCOMPARE(record.Download.version, download);
    QCOMPARE(record.Local.version, local);
    // The window shows what the file now holds.
    QCOMPARE(c.window->StatusPanel(2)->text(),
             QStringLiteral("Total %1 bookmarks").arg(int(localHasLocal) + int(localHasRemote)));

    // Only a choice that transferred leaves both sides in step. The second run must report them
    // identical without showing the dialog again, so `shown` stays 1.
    if (choice >= 0) {  // the next synchronisation finds both sides in step
      c.window->Action(TAction::Sync)->trigger();
      QTRY_VERIFY_WITH_TIMEOUT(!c.Part().Busy(), 30000);
      QCOMPARE(c.Status(), QStringLiteral("local file is identical to the remote."));
      QCOMPARE(shown, 1);
    }
  }

  void timerInterval_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("minutes");
    // Intervals below 10, including 0, become 10 minutes; larger ones are kept as given.
    QTest::newRow("below the minimum") << 5 << 10;
    QTest::newRow("zero") << 0 << 10;
    QTest::newRow("minimum") << 10 << 10;
    QTest::newRow("thirty") << 30 << 30;
    QTest::newRow("most offered") << 2000 << 2000;
  }
  // `Interval` minutes, at least 10, from the window's creation; taken again after the options.
  void timerInterval() {
    QFETCH(int, interval);
    QFETCH(int, minutes);
    StoredComputer s;
    Computer& c = s.computer;
    c.settings.Tesselsync().SetInterval(interval);
    c.Open();
    QTimer* timer = c.window->findChild<QTimer*>("tmrSync");
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    // Minutes to milliseconds, e.g. 30 → 1,800,000.
    QCOMPARE(timer->interval(), minutes * 60 * 1000);
    c.settings.Tesselsync().SetInterval(interval + 20);
    c.window->Action(TAction::ShowOption)->trigger();
    // The options command takes the new interval with the same floor. For example, 0 becomes 20,
    // which is kept, and 5 becomes 25.
    QCOMPARE(timer->interval(), std::max(interval + 20, 10) * 60 * 1000);
  }

  // A tick synchronises: a missing online copy is uploaded. Without an account it does nothing.
  void timerTickSynchronises() {
    StoredComputer s;
    Computer& c = s.computer;
    // With record 0/0 and no online copy, the tick is expected to upload.
    c.SetRecord(0, 0);
    c.Open();
    QTimer* timer = c.Part().Timer();
    // Emits timeout directly so the slot runs now instead of after the interval.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    QTRY_VERIFY_WITH_TIMEOUT(!c.Part().Busy(), 30000);
    QCOMPARE(c.Status(), QStringLiteral("Upload succeeded."));
    QVERIFY(Has(s.Remote().first, "http://local.example/"));
    QCOMPARE(c.Record().Download.version, c.Record().Local.version);

    // With no user name the tick starts nothing. The status was cleared first, so an empty status
    // shows no message was written, and this is checked without waiting.
    c.settings.Tesselsync().SetUsername("");
    c.window->StatusPanel(1)->clear();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    QVERIFY(!c.Part().Busy());
    QVERIFY(c.Status().isEmpty());
  }

  // "Account Wizard..." opens the wizard over the window's settings and data
  // folder; a login there is what the next synchronisation uses.
  void accountCommandOpensTheWizard() {
    Computer c("127.0.0.1:1");
    c.Open();
    int shown = 0;
    c.runner = [&](QDialog& d) {
      auto* wizard = qobject_cast<TUserSetupWizard*>(&d);
      if (!wizard) return 0;
      ++shown;
      wizard->show();
      // Picks the second choice, moves on, fills the login boxes with the plain credentials, then
      // moves on again and accepts.
      wizard->Choice(1)->setChecked(true);
      wizard->next();
      wizard->LoginUserBox()->setText(kUser);
      wizard->LoginPasswordBox()->setText(kPassword);
      wizard->next();
      wizard->accept();
      return wizard->result();
    };
    // The user name is cleared first, so the checks below prove the wizard set it both in memory
    // and in the saved settings file.
    c.settings.Tesselsync().SetUsername("");
    c.window->Action(TAction::Account)->trigger();
    QCOMPARE(shown, 1);
    QCOMPARE(c.questions.notices, std::vector<std::string>{"Login success."});
    QCOMPARE(c.settings.Tesselsync().Username(), std::string(kUser));
    QCOMPARE(LoadAppSettingStrict(c.dir / kAppSettingFileName).Tesselsync().Username(), std::string(kUser));
    QVERIFY(!c.Status().contains("not available"));
  }

  // "Change Password..." for the options dialog: its dialog and boxes through the window's runner.
  void changePasswordThroughTheWindow() {
    Computer c("127.0.0.1:1");
    c.Open();
    QStringList boxes;
    // Message boxes are answered Ok and recorded as "title: text". The password dialog gets the
    // old password and "fresh" twice.
    c.runner = [&](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) {
        boxes << box->windowTitle() + ": " + box->text();
        return int(QMessageBox::Ok);
      }
      auto* dialog = qobject_cast<TFrmChangePwd*>(&d);
      if (!dialog) return 0;
      dialog->OldBox()->setText(kPassword);
      dialog->NewBox()->setText("fresh");
      dialog->ConfirmBox()->setText("fresh");
      dialog->accept();
      return dialog->result();
    };
    const auto change = ChangePasswordCommand(*c.window);
    // An empty user name gives no result and a warning box; kUser gives back the new password.
    QVERIFY(!change(""));
    QCOMPARE(change(kUser), std::optional<std::string>("fresh"));
    QCOMPARE(boxes, QStringList({"Warning: Please input user name", "Information: Password changed!"}));
    TS3Storage storage = c.Storage();
    // Logging in with the new password proves the change reached the account.
    QVERIFY(storage.Login(kUser, "fresh"));
  }

  // Closing the window while a download streams in aborts it and joins the
  // worker at once: the transfer never reaches its end, and the default file
  // and the record are as they were.
  void closingDuringATransferAbortsAndJoins() {
    // 64 MiB sent in 4096-byte chunks: 16384 chunks, each delayed 20 ms until released, about 328
    // s in all, so the end cannot be reached during the test.
    constexpr std::size_t kSize = 64 * 1024 * 1024;
    std::atomic<bool> streaming{false}, release{false}, reachedEnd{false};
    httplib::Server storage;
    storage.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
      // The served object claims version 7.
      res.set_header("x-amz-meta-version", "7");
      res.set_content_provider(kSize, "binary/octet-stream", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        streaming = true;
        if (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::size_t n = std::min<std::size_t>(4096, kSize - offset);
        const std::string chunk(n, 'x');
        // A failed write, as when the client aborts, ends the stream.
        if (!sink.write(chunk.data(), chunk.size())) return false;
        // Set only when the final chunk has been written.
        if (offset + n == kSize) reachedEnd = true;
        return true;
      });
    });
    test::ServerThread server(storage);
    // Should the abort fail, the transfer is let through rather than hanging the test.
    std::thread watchdog([&] {
      // Lets the transfer through after at most 400 × 50 ms = 20 s, or sooner once `release` is
      // set.
      for (int i = 0; i < 400 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      release = true;
    });

    Computer c("127.0.0.1:" + std::to_string(server.port()));
    c.SetRecord(3, 3);
    c.Open();
    const std::string fileBefore = c.Local();
    const std::string recordBefore = test::ReadFile(c.dir / kFileInfoFileName);
    c.window->Action(TAction::Download)->trigger();
    // Busy as soon as the command runs, before any data has arrived.
    QVERIFY(c.Part().Busy());
    QTRY_VERIFY_WITH_TIMEOUT(streaming.load(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(c.Status().startsWith("Bytes read: "), 15000);
    QVERIFY(c.window->Progress()->isVisible());

    // Destroying the window aborts the download and joins its worker before the next line runs.
    c.window.reset();  // the parts go first: abort, join
    // Read before `release` is set, so chunks sent faster afterwards cannot count as reaching the
    // end.
    const bool endReached = reachedEnd;
    release = true;
    watchdog.join();
    QVERIFY(!endReached);
    QCOMPARE(c.Local(), fileBefore);
    QCOMPARE(test::ReadFile(c.dir / kFileInfoFileName), recordBefore);
    // No backup of the default file was made.
    QVERIFY(!fs::exists(c.dir / "default.xbel.bak"));
    QVERIFY(c.questions.errors.empty());
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::SyncWindowTest)
#include "sync_window_test.moc"
