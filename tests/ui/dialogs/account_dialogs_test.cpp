// The account wizard and "Change Password" against the real account service
// on 127.0.0.1, offscreen: each path of the wizard, its checks as a table, and
// what reaches the settings file.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/loopback_server.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"
#include "support/gui/account_service.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "sync/s3_storage.h"
#include "ui/dialogs/account_password.h"
#include "ui/dialogs/account_wizard.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Five rows of the check table expect this same message, one for each of blank, plus, minus, star
// and slash in the user name.
constexpr const char* kIllegal = "Illegal character found in User name, please do not use space,+,-,*,/ in text";

// Each test builds its own Fixture, so no account, settings file or recorded message carries over
// between tests. Members initialise in declaration order, and service takes dir.path(), so dir
// must stay declared above service.
struct Fixture {
  test::TempDir dir;
  test::AccountServiceProcess service{dir.path()};
  TXMLAppSettingType settings;
  test::TableQuestions questions;

  // Only the in-memory settings learn the service's address. Nothing is written to dir here, so
  // SettingsWritten reports only files written by the code under test.
  Fixture() { settings.Tesselsync().SetBaseUrl(service.BaseUrl()); }

  // The wizard is shown so its pages and buttons behave as on screen. A unique_ptr lets one test
  // open a second wizard on the same fixture, sharing its service and its recorded questions.
  std::unique_ptr<TUserSetupWizard> Wizard() {
    auto wizard = std::make_unique<TUserSetupWizard>(settings, dir.path(), questions);
    wizard->show();
    return wizard;
  }
  // Makes an account directly through the storage client, without the wizard, so login and
  // password tests start from a known account.
  bool Register(const std::string& user, const std::string& password, const std::string& email) {
    TS3Storage storage(StorageEndpointFromSettings(settings));
    return storage.Register(user, password, email);
  }
  // Asks the service itself whether the pair is valid. This checks what was really stored there,
  // not what the dialog reported.
  bool LogsIn(const std::string& user, const std::string& password) {
    TS3Storage storage(StorageEndpointFromSettings(settings));
    return storage.Login(user, password);
  }
  // True once any code has written the settings file into the fixture's folder.
  bool SettingsWritten() const { return fs::exists(dir / kAppSettingFileName); }
  // The strict loader is used, so a settings file the code wrote badly fails here.
  TXMLAppSettingType Stored() const { return LoadAppSettingStrict(dir / kAppSettingFileName); }
};

// Clicking Next runs the current page's checks; the page changes only when they pass.
void Next(TUserSetupWizard& wizard) { wizard.button(QWizard::NextButton)->click(); }

// One captured message box: its icon, caption and text, in call order.
struct Box {
  QMessageBox::Icon icon;
  QString caption, text;
};

}  // namespace

class AccountDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void wizardNamesItsPartsAndStartsOnNewAccount() {
    Fixture f;
    auto wizard = f.Wizard();
    QCOMPARE(wizard->objectName(), QStringLiteral("TUserSetupWizard"));
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Account"));
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kSettingPage));
    QVERIFY(wizard->Choice(0)->isChecked());
    QCOMPARE(wizard->buttonText(QWizard::BackButton), QStringLiteral("< &Back"));
    QCOMPARE(wizard->buttonText(QWizard::NextButton), QStringLiteral("&Next >"));
    QCOMPARE(wizard->buttonText(QWizard::HelpButton), QStringLiteral("&Help"));
    // Every button and line edit must carry an accessible name. The message on failure is the
    // widget's objectName.
    for (QWidget* w : wizard->findChildren<QWidget*>())
      if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w))
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    // The privacy link opens the supplied text with the desktop's handler.
    std::vector<fs::path> opened;
    wizard->SetFileOpener([&](const fs::path& file) {
      opened.push_back(file);
      return true;
    });
    // Emitting the signal directly triggers the link without a mouse click; the expected file is
    // privacy.txt in the data folder.
    emit wizard->PrivacyLink()->linkActivated("privacy");
    QCOMPARE(opened, std::vector<fs::path>{f.dir / "privacy.txt"});
  }

  // Sign up: the account is made on the service and stored at once, the password scrambled.
  void newAccountIsCreatedAndStored() {
    Fixture f;
    auto wizard = f.Wizard();
    // The first page starts on Choice(0), so Next goes to the new-account page.
    Next(*wizard);
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kNewAccountPage));
    wizard->NewUserBox()->setText("alice");
    // The password holds a space, '=', '?' and '&'. LogsIn below proves it reached the service
    // unchanged.
    wizard->NewPasswordBox()->setText("pa ss=?&");
    wizard->ConfirmBox()->setText("pa ss=?&");
    wizard->EmailBox()->setText("alice@example.com");
    Next(*wizard);
    QCOMPARE(f.questions.errors, std::vector<std::string>{});
    QCOMPARE(f.questions.notices, std::vector<std::string>{"Account created."});
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kFinishPage));
    // On the finish page the Next button is either enabled or hidden.
    QVERIFY(wizard->button(QWizard::NextButton)->isEnabled() || !wizard->button(QWizard::NextButton)->isVisible());
    const TXMLAppSettingType stored = f.Stored();
    QCOMPARE(stored.Tesselsync().Username(), std::string("alice"));
    QCOMPARE(stored.Tesselsync().Password(), Scramble("pa ss=?&"));
    QCOMPARE(stored.Tesselsync().Email(), std::string("alice@example.com"));
    QVERIFY(f.LogsIn("alice", "pa ss=?&"));
    // Cancelling afterwards keeps the stored account.
    wizard->reject();
    QCOMPARE(f.Stored().Tesselsync().Username(), std::string("alice"));
    // The same name again is refused with the service's own words; the page stays.
    auto again = f.Wizard();
    Next(*again);
    again->NewUserBox()->setText("alice");
    again->NewPasswordBox()->setText("x");
    again->ConfirmBox()->setText("x");
    again->EmailBox()->setText("other@example.com");
    Next(*again);
    QCOMPARE(f.questions.errors, std::vector<std::string>{"User name already exists."});
    QCOMPARE(again->currentId(), int(TUserSetupWizard::kNewAccountPage));
    QVERIFY(again->button(QWizard::NextButton)->isEnabled());
    // The stored e-mail is still the first one, so the refused sign-up wrote nothing.
    QCOMPARE(f.Stored().Tesselsync().Email(), std::string("alice@example.com"));
  }

  // Each row gives the four fields and the single error message the page must raise.
  void newAccountChecks_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "" << "pw" << "pw" << "e@x" << "User name can't be empty";
    QTest::newRow("blank") << "a b" << "pw" << "pw" << "e@x" << kIllegal;
    QTest::newRow("plus") << "a+b" << "pw" << "pw" << "e@x" << kIllegal;
    QTest::newRow("minus") << "a-b" << "pw" << "pw" << "e@x" << kIllegal;
    QTest::newRow("star") << "a*b" << "pw" << "pw" << "e@x" << kIllegal;
    QTest::newRow("slash") << "a/b" << "pw" << "pw" << "e@x" << kIllegal;
    QTest::newRow("empty password") << "bob" << "" << "" << "e@x" << "Password can not be empty.";
    QTest::newRow("empty email") << "bob" << "pw" << "pw" << "" << "EMail can not be empty.";
    // The two passwords differ only in case, so the comparison is case-sensitive.
    QTest::newRow("mismatch") << "bob" << "pw" << "pW" << "e@x"
                              << "Password does not match the text in Confirm Password";
  }
  // A failed check stays on the page and sends nothing.
  void newAccountChecks() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, email);
    QFETCH(QString, message);
    Fixture f;
    auto wizard = f.Wizard();
    Next(*wizard);
    wizard->NewUserBox()->setText(user);
    wizard->NewPasswordBox()->setText(password);
    wizard->ConfirmBox()->setText(confirm);
    wizard->EmailBox()->setText(email);
    Next(*wizard);
    QCOMPARE(f.questions.errors, std::vector<std::string>{message.toStdString()});
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kNewAccountPage));
    // Requests() staying 0 shows each check fails before anything is sent to the service.
    QCOMPARE(wizard->Requests(), 0);
    QVERIFY(!f.SettingsWritten());
  }

  // Log in: a wrong password is the service's message and stores nothing; the
  // right one stores name and password and keeps the e-mail.
  void loginWithWrongThenRightPassword() {
    Fixture f;
    QVERIFY(f.Register("carol", "right", "carol@example.com"));
    // The e-mail is set only in memory before the wizard starts; a successful login must keep it,
    // since login asks for name and password only.
    f.settings.Tesselsync().SetEmail("kept@example.com");
    auto wizard = f.Wizard();
    // Choice(1) picks the login path.
    wizard->Choice(1)->setChecked(true);
    Next(*wizard);
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kLoginPage));
    // Next with both boxes empty raises the user-name error first.
    Next(*wizard);
    QCOMPARE(f.questions.errors, std::vector<std::string>{"User name can not be empty"});
    wizard->LoginUserBox()->setText("carol");
    Next(*wizard);
    // Errors pile up in f.questions, so only the newest one is compared.
    QCOMPARE(f.questions.errors.back(), std::string("Password can not be empty."));
    // Both empty-field failures stayed local and sent no request.
    QCOMPARE(wizard->Requests(), 0);
    wizard->LoginPasswordBox()->setText("wrong");
    Next(*wizard);
    // This password does reach the service, and the service's own refusal is shown.
    QCOMPARE(f.questions.errors.back(), std::string("User name or password is wrong."));
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kLoginPage));
    QVERIFY(!f.SettingsWritten());
    wizard->LoginPasswordBox()->setText("right");
    Next(*wizard);
    QCOMPARE(f.questions.notices, std::vector<std::string>{"Login success."});
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kFinishPage));
    const TXMLAppSettingType stored = f.Stored();
    QCOMPARE(stored.Tesselsync().Username(), std::string("carol"));
    QCOMPARE(stored.Tesselsync().Password(), Scramble("right"));
    QCOMPARE(stored.Tesselsync().Email(), std::string("kept@example.com"));
    wizard->button(QWizard::FinishButton)->click();
    QCOMPARE(wizard->result(), int(QDialog::Accepted));
  }

  // "No, I just use it in one computer.": straight to the end, nothing asked or stored.
  void oneComputerFinishesWithoutAnyRequest() {
    Fixture f;
    auto wizard = f.Wizard();
    // Choice(2) is the one-computer path, which skips every account page.
    wizard->Choice(2)->setChecked(true);
    Next(*wizard);
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kFinishPage));
    // Going back and forward again shows that path can be repeated.
    wizard->button(QWizard::BackButton)->click();
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kSettingPage));
    Next(*wizard);
    wizard->button(QWizard::FinishButton)->click();
    QCOMPARE(wizard->result(), int(QDialog::Accepted));
    QCOMPARE(wizard->Requests(), 0);
    QVERIFY(!f.SettingsWritten());
    QVERIFY(f.questions.errors.empty() && f.questions.notices.empty());
  }

  // No service: a message, never an empty box, and the page stays.
  void unreachableServiceKeepsThePage() {
    Fixture f;
    // The service is stopped before the wizard opens, so the login request cannot connect.
    f.service.Stop();
    auto wizard = f.Wizard();
    wizard->Choice(1)->setChecked(true);
    Next(*wizard);
    wizard->LoginUserBox()->setText("dave");
    wizard->LoginPasswordBox()->setText("pw");
    Next(*wizard);
    QCOMPARE(f.questions.errors, std::vector<std::string>{"Login failed."});
    QCOMPARE(wizard->currentId(), int(TUserSetupWizard::kLoginPage));
    QVERIFY(!f.SettingsWritten());
  }

  // The window keeps answering while the service takes its time, and Cancel
  // stops the request: the wizard closes without waiting for the answer.
  void cancelDuringARequestAbortsIt() {
    // answered records whether the handler finished. release lets the handler end early so the
    // server thread can stop.
    std::atomic<bool> answered{false}, release{false};
    httplib::Server slow;
    slow.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
      // The handler waits up to 400 × 25 ms = 10 s, checking release every 25 ms.
      for (int i = 0; i < 400 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      answered = true;
      // A success reply that should arrive only after the wizard has closed.
      res.set_content("<Msg><Result>OK</Result><Desc></Desc></Msg>", "text/xml");
    });
    test::ServerThread server(slow);
    test::TempDir dir;
    TXMLAppSettingType settings;
    settings.Tesselsync().SetBaseUrl(server.url("/"));
    test::TableQuestions questions;
    TUserSetupWizard wizard(settings, dir.path(), questions);
    wizard.show();
    wizard.Choice(1)->setChecked(true);
    Next(wizard);
    wizard.LoginUserBox()->setText("frank");
    wizard.LoginPasswordBox()->setText("pw");
    bool nextWasOff = false;
    // Next blocks until its request ends, so this timer fires from the event loop 300 ms into the
    // request. It checks that Next is disabled meanwhile, then presses Cancel.
    QTimer::singleShot(300, &wizard, [&] {
      nextWasOff = !wizard.button(QWizard::NextButton)->isEnabled();
      wizard.button(QWizard::CancelButton)->click();
    });
    Next(wizard);  // returns once the aborted request has ended
    // answered is read before release is set, so an answer that comes later cannot hide an early
    // one.
    const bool answeredBeforeClose = answered;
    // Lets the slow handler return so the server thread can shut down when it goes out of scope.
    release = true;
    QVERIFY(nextWasOff);
    QVERIFY(!answeredBeforeClose);
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QVERIFY(!fs::exists(dir / kAppSettingFileName));
    QVERIFY(questions.errors.empty() && questions.notices.empty());
  }

  // Each row gives the new and confirm text and the expected error; an empty message means the
  // dialog must accept.
  void changePasswordDialogChecks_data() {
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::newRow("mismatch") << "new" << "New" << "Confirm password does not match the password!";
    // With an empty password and a different confirm text, the mismatch message wins, so mismatch
    // is checked before emptiness.
    QTest::newRow("mismatch before empty") << "" << "x" << "Confirm password does not match the password!";
    // The expected text has two spaces between "password" and "can", matching the dialog word for
    // word.
    QTest::newRow("empty") << "" << "" << "The password  can not be empty!";
    QTest::newRow("passes") << "new" << "new" << "";
  }
  void changePasswordDialogChecks() {
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    std::vector<Box> boxes;
    // The dialog reports errors through this callback rather than a real message box, so each call
    // is recorded here.
    TFrmChangePwd dialog([&](QMessageBox::Icon icon, const QString& caption, const QString& text) {
      boxes.push_back({icon, caption, text});
    });
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Password"));
    dialog.show();
    // Waiting until the window is active makes sure the key press below reaches the dialog.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.OldBox()->setText("old");
    dialog.NewBox()->setText(fresh);
    dialog.ConfirmBox()->setText(confirm);
    // Enter walks on to the next control rather than closing the dialog.
    dialog.OldBox()->setFocus();
    // Return in the old-password box must move focus to the new-password box, not close the
    // dialog.
    QTest::keyClick(dialog.OldBox(), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.NewBox()));
    dialog.OkButton()->click();
    if (message.isEmpty()) {
      QVERIFY(boxes.empty());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    } else {
      // A failed check shows exactly one Critical "Error" box and leaves the dialog open.
      QCOMPARE(boxes.size(), std::size_t{1});
      QCOMPARE(boxes[0].caption, QStringLiteral("Error"));
      QCOMPARE(boxes[0].icon, QMessageBox::Critical);
      QCOMPARE(boxes[0].text, message);
      QVERIFY(dialog.isVisible());
    }
  }

  // The options dialog's button: no name, a wrong old password, then the change itself.
  void changePasswordAgainstTheService() {
    Fixture f;
    QVERIFY(f.Register("erin", "old", "erin@example.com"));
    std::vector<Box> boxes;
    const TCaptionedBox box = [&](QMessageBox::Icon icon, const QString& caption, const QString& text) {
      boxes.push_back({icon, caption, text});
    };
    int shown = 0;
    QString oldPassword = "old";
    // The runner stands in for showing the dialog: it fills all three boxes, accepts, and counts
    // how often it was called in shown.
    const auto runner = [&](QDialog& d) {
      ++shown;
      auto& dialog = static_cast<TFrmChangePwd&>(d);
      dialog.OldBox()->setText(oldPassword);
      dialog.NewBox()->setText("new");
      dialog.ConfirmBox()->setText("new");
      dialog.accept();
      return dialog.result();
    };
    // With no user name, the dialog is never shown and a warning is raised instead.
    QVERIFY(!ChangeAccountPassword(f.settings, "", runner, box));
    QCOMPARE(shown, 0);
    QCOMPARE(boxes.back().caption, QStringLiteral("Warning"));
    QCOMPARE(boxes.back().text, QStringLiteral("Please input user name"));

    oldPassword = "not it";
    // The service refuses a wrong old password, and LogsIn then proves the account still has
    // "old".
    QVERIFY(!ChangeAccountPassword(f.settings, "erin", runner, box));
    QCOMPARE(boxes.back().caption, QStringLiteral("Error"));
    QCOMPARE(boxes.back().text, QStringLiteral("User name or password is wrong."));
    QVERIFY(f.LogsIn("erin", "old"));

    oldPassword = "old";
    // On success the new password comes back in the optional, for the caller to store.
    QCOMPARE(ChangeAccountPassword(f.settings, "erin", runner, box), std::optional<std::string>("new"));
    QCOMPARE(boxes.back().caption, QStringLiteral("Information"));
    QCOMPARE(boxes.back().text, QStringLiteral("Password changed!"));
    QVERIFY(f.LogsIn("erin", "new"));
    // ChangeAccountPassword changes the account on the service but writes no settings file itself.
    QVERIFY(!f.SettingsWritten());  // the options dialog stores it when confirmed
  }
};

}  // namespace tessellink

// QTEST_MAIN builds the application and runs each private slot, with its _data table where one
// exists. The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tessellink::AccountDialogsTest)
#include "account_dialogs_test.moc"
