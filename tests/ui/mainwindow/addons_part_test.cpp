// The add-on commands from the window's actions, over a real data folder with
// a browser list; the browsers' starts are recorded, the messages answered by
// a table.
#include <QAction>
#include <QtTest>

#include "app/program_starter.h"
#include "browser/core/addon_install.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/table_questions.h"
#include "support/test_support.h"
#include "ui/mainwindow/addons_part.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// Records each argument list instead of starting a program and always reports success. It holds
// the vector by reference, so the vector must outlive any call made through it.
class RecordingStarter : public IProgramStarter {
 public:
  explicit RecordingStarter(std::vector<std::vector<std::string>>& started) : started_(started) {}
  bool StartDetached(const std::vector<std::string>& argv) override {
    started_.push_back(argv);
    return true;
  }

 private:
  std::vector<std::vector<std::string>>& started_;
};

struct Fixture {
  test::TempDir dir;
  // The space in "my data" must appear as %20 in the file URL handed to the browser.
  fs::path data = dir / "my data";
  TXMLAppSettingType settings;
  std::unique_ptr<TBookmarkSession> session;
  test::TableQuestions questions;
  std::unique_ptr<TBkMainForm> window;
  std::vector<std::vector<std::string>> started;

  // `browsers`: program path and whether it is the default.
  explicit Fixture(const std::vector<std::pair<std::string, bool>>& browsers) {
    fs::create_directories(data);
    fs::create_directories(dir / "bin");
    TXMLBrowserSettingType list;
    // Each pair becomes one list entry, with only its path and its default flag set.
    for (const auto& [path, isDefault] : browsers) {
      TXMLBrowserType entry = list.Add();
      entry.SetPath(path);
      entry.SetIsDefault(isDefault);
    }
    SaveBrowserList(list, data / kBrowserListFileName);
    session = std::make_unique<TBookmarkSession>(data, &settings);
    session->StartNew(data / "default.xbel");
    window = std::make_unique<TBkMainForm>(*session, settings, questions);
    // The program path is dir/bin/tessellink; the tests put packages and the add-on folder beside
    // it in bin.
    window->AddPart(std::make_unique<TAddonsPart>(*window, std::make_unique<RecordingStarter>(started),
                                                  dir / "bin" / "tessellink"));
  }
  void Trigger(TAction action) { window->Action(action)->trigger(); }
};

}  // namespace

class AddonsPartTest : public QObject {
  Q_OBJECT
 private slots:
  void firefoxOpensThePackageFromTheDataFolder() {
    // Neither entry is the default, yet Firefox is chosen. The package in the data folder is
    // opened through a file URL.
    Fixture f({{"/usr/bin/chromium", false}, {"/usr/bin/firefox-esr", false}});
    test::WriteFile(f.data / "bookmark.xpi", "PK");
    f.Trigger(TAction::InstallFirefoxAddon);
    QCOMPARE(f.questions.notices, std::vector<std::string>{kFirefoxAddonHint});
    QCOMPARE(f.started.size(), std::size_t(1));
    const std::string url = "file://" + f.dir.path().string() + "/my%20data/bookmark.xpi";
    QCOMPARE(f.started.back(), (std::vector<std::string>{"/usr/bin/firefox-esr", url}));
  }

  void packageBesideTheProgramAndMissingPackage() {
    Fixture f({{"/usr/bin/firefox-esr", true}});
    f.Trigger(TAction::InstallFirefoxAddon);
    // No package exists yet: one error is shown and nothing starts. Writing one beside the program
    // makes the next try use it.
    QCOMPARE(f.questions.errors.size(), std::size_t(1));
    QVERIFY(f.started.empty());
    test::WriteFile(f.dir / "bin" / "bookmark.xpi", "PK");
    f.Trigger(TAction::InstallFirefoxAddon);
    QCOMPARE(f.started.back().at(1), "file://" + f.dir.path().string() + "/bin/bookmark.xpi");
  }

  void chosenChromiumOpensItsExtensionsPage() {
    // The default Chromium is used even though Firefox is listed. It is sent to its extensions
    // page, and the notice names the add-on folder beside the program.
    Fixture f({{"/usr/bin/firefox-esr", false}, {"/usr/bin/chromium", true}});
    fs::create_directories(f.dir / "bin" / kAddonFolder);
    f.Trigger(TAction::InstallFirefoxAddon);
    QCOMPARE(f.started.back(), (std::vector<std::string>{"/usr/bin/chromium", "chrome://extensions/"}));
    QCOMPARE(f.questions.notices.size(), std::size_t(1));
    QVERIFY(f.questions.notices[0].find((f.dir / "bin" / kAddonFolder).string()) != std::string::npos);
  }

  void withoutFirefoxOrOperaTheErrors() {
    // The only browser is neither Firefox nor Opera, so each command reports its own error, in
    // trigger order.
    Fixture f({{"/usr/bin/epiphany", true}});
    f.Trigger(TAction::InstallFirefoxAddon);
    f.Trigger(TAction::InstallOperaAddon);
    QCOMPARE(f.questions.errors, (std::vector<std::string>{kFirefoxNotInstalled, kOperaNotInstalled}));
    QVERIFY(f.started.empty());
  }

  void operaMenuEntryAddedThenAlreadyThere() {
    Fixture f({{"/usr/bin/firefox-esr", true}});
    const fs::path opera = f.dir / "opera" / "opera";
    TXMLBrowserSettingType list = LoadBrowserList(f.data / kBrowserListFileName);
    // The Opera path is stored in quotes, as a list file may hold it.
    list.Add().SetPath("\"" + opera.string() + "\"");
    SaveBrowserList(list, f.data / kBrowserListFileName);
    const fs::path menu = OperaMenuFile(opera);
    fs::create_directories(menu.parent_path());
    // A copy of a real menu file from the test data, placed where OperaMenuFile puts it for this
    // program path.
    fs::copy_file(fs::path(TESSELLINK_TEST_DATA_DIR) / "opera" / "standard_menu.ini", menu);

    f.Trigger(TAction::InstallOperaAddon);
    // The second run finds the line already in the menu and reports that instead of adding it
    // again.
    f.Trigger(TAction::InstallOperaAddon);
    QCOMPARE(f.questions.notices, (std::vector<std::string>{kOperaAddonAdded, kOperaAddonExists}));
    QVERIFY(test::ReadFile(menu).find(OperaMenuLine((f.dir / "bin" / "tessellink").string())) != std::string::npos);
    // A backup of the menu is left beside it.
    QVERIFY(fs::exists(menu.parent_path() / "standard_menu.bak"));
  }

  void operaWithoutMenuFileTellsWhy() {
    // This Opera has no menu file, so the error names standard_menu.ini.
    Fixture f({{"/usr/bin/opera", true}});
    f.Trigger(TAction::InstallOperaAddon);
    QCOMPARE(f.questions.errors.size(), std::size_t(1));
    QVERIFY(f.questions.errors[0].find("standard_menu.ini") != std::string::npos);
  }
};

}  // namespace tessellink

QTEST_MAIN(tessellink::AddonsPartTest)
#include "addons_part_test.moc"
