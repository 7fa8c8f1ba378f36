/*
 * Tests the browser list kept in Browser.xml and the launch rules built on it. Reading is checked
 * on a CRLF list with odd entries, and saving on a changed copy that is loaded back from disk.
 * Detection runs through FakeDetection, which hands over fixed installed programs and a fixed
 * system command. Launching runs through RecordingStarter, which stores each argument vector, so
 * the tests see what would start without starting anything.
 */
#include "settings/browser_list.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "settings/browser_launch.h"
#include "settings/crlf_check.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One entry is marked default in capitals. One is marked in lower case, has its children in
// another order and carries an unknown Extra child. The last is empty. Together they check reading
// by element name, letter-case handling and keeping unknown content.
constexpr const char* kListWithOddEntries =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<BrowserSetting>\r\n"
    "  <Browser isDefault=\"TRUE\"><Path>/usr/bin/firefox</Path><BrowserName>Mozilla Firefox</BrowserName></Browser>\r\n"
    "  <Browser isDefault=\"true\"><BrowserName>Chromium</BrowserName><Path>/usr/bin/chromium</Path>"
    "<Para>--incognito</Para><Extra>kept</Extra></Browser>\r\n"
    "  <Browser/>\r\n"
    "</BrowserSetting>\r\n";

TEST(BrowserList, ReadsEntriesByNameAndTheDefaultInAnyLetterCase) {
  const auto list = TXMLBrowserSettingType::Parse(kListWithOddEntries, "Browser.xml");
  // The empty Browser element still counts as an entry.
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Browser(0).BrowserName(), "Mozilla Firefox");
  EXPECT_EQ(list.Browser(0).Para(), "");  // absent reads as empty
  EXPECT_EQ(list.Browser(1).Para(), "--incognito");
  EXPECT_EQ(list.Browser(2).Path(), "");
  // The first "true" in any letter case opens links; only the exact text shows as default.
  ASSERT_TRUE(DefaultBrowserEntry(list).has_value());
  EXPECT_EQ(DefaultBrowserEntry(list)->BrowserName(), "Mozilla Firefox");
  EXPECT_FALSE(list.Browser(0).ShownAsDefault());
  EXPECT_TRUE(list.Browser(1).ShownAsDefault());
}

TEST(BrowserList, RefusesFilesThatAreNoBrowserList) {
  TempDir dir;
  // A missing file, a file cut off inside an element, and a file with a different root element all
  // raise FileReadError.
  EXPECT_THROW(LoadBrowserList(dir / "Browser.xml"), FileReadError);
  WriteFile(dir / "Browser.xml", "<BrowserSetting><Browser>");
  EXPECT_THROW(LoadBrowserList(dir / "Browser.xml"), FileReadError);
  WriteFile(dir / "Browser.xml", "<AppSetting/>");
  EXPECT_THROW(LoadBrowserList(dir / "Browser.xml"), FileReadError);
}

TEST(BrowserList, SaveKeepsWhatItDoesNotKnowAndWritesTheSharedForm) {
  TempDir dir;
  auto list = TXMLBrowserSettingType::Parse(kListWithOddEntries, "Browser.xml");
  // After entry 0 is removed, the former entry 1 must read back "false" and the former entry 2
  // "true". So SetDefaultBrowser is expected to clear the mark on every other entry.
  SetDefaultBrowser(list, 2);
  list.Remove(0);
  SaveBrowserList(list, dir / "Browser.xml");
  const std::string bytes = ReadFile(dir / "Browser.xml");
  // rfind from position 0 can only match at the very start, so this checks that the file begins
  // with the declaration and its CRLF.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", 0), 0u);
  test::ExpectCrLfLines(bytes);
  const auto again = LoadBrowserList(dir / "Browser.xml");
  ASSERT_EQ(again.Count(), 2u);
  EXPECT_EQ(again.Browser(0).IsDefault(), "false");
  EXPECT_EQ(again.Browser(1).IsDefault(), "true");
  // The unknown Extra child of the kept entry is written back unchanged.
  EXPECT_NE(bytes.find("<Extra>kept</Extra>"), std::string::npos);
}

TEST(BrowserList, SystemDefaultBrowserNameFromTheCommand) {
  // Each row pairs a system command with the short name it should give. Letter case, paths, quotes
  // and arguments around the program do not matter. A command naming no known program, or an empty
  // command, gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/lib/firefox-esr/firefox-esr %u", "firefox"},
      {"\"C:\\Program Files\\Mozilla Firefox\\FIREFOX.EXE\" -url \"%1\"", "firefox"},
      {"/usr/bin/flatpak run --command=firefox org.mozilla.firefox @@u %u @@", "firefox"},
      {"/usr/bin/google-chrome-stable %U", "chrome"},
      {"/usr/bin/chromium %U", "chromium"},
      {"/snap/bin/opera %U", "opera"},
      {"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome", "iexplore"},
      {"/usr/bin/epiphany %U", ""},
      {"", ""},
  };
  for (const auto& [command, name] : cases) EXPECT_EQ(SystemDefaultBrowserName(command), name) << command;
}

// Test double for IBrowserDetection that returns whatever the test assigns, so detection never
// looks at the real system.
class FakeDetection : public IBrowserDetection {
 public:
  std::vector<TInstalledBrowser> browsers;
  std::string command;
  std::vector<TInstalledBrowser> InstalledBrowsers() const override { return browsers; }
  std::string DefaultBrowserCommand() const override { return command; }
};

TEST(BrowserList, DetectBrowsersMarksTheSystemDefaultAndSaves) {
  TempDir dir;
  FakeDetection detection;
  detection.browsers = {{"Chromium", "/snap/bin/chromium", ""},
                        {"Mozilla Firefox", "/usr/bin/firefox", ""},
                        {"Mozilla Firefox ESR", "/usr/bin/firefox-esr", ""}};
  // A bare program name in other letter case, with no path, is enough to match entries.
  detection.command = "Firefox %u";
  DetectBrowsers(detection, dir / "Browser.xml");
  auto list = LoadBrowserList(dir / "Browser.xml");
  std::vector<std::string> marks;
  for (const auto& entry : list.Browsers()) marks.push_back(entry.BrowserName() + ":" + entry.IsDefault());
  // Both Firefox programs hold the name; the first of them opens links.
  EXPECT_EQ(marks, (std::vector<std::string>{"Chromium:false", "Mozilla Firefox:true", "Mozilla Firefox ESR:true"}));
  EXPECT_EQ(DefaultBrowserEntry(list)->Path(), "/usr/bin/firefox");
  // Child elements in the order they were set.
  EXPECT_NE(ReadFile(dir / "Browser.xml").find("<Path>/snap/bin/chromium</Path>\r\n    <BrowserName>Chromium"),
            std::string::npos);

  // A command that matches no entry leaves no entry marked. DetectBrowsers also returns the list
  // it saved, so no reload is needed here.
  detection.command = "/usr/bin/epiphany %U";
  list = DetectBrowsers(detection, dir / "Browser.xml");
  EXPECT_FALSE(DefaultBrowserEntry(list).has_value());
}

TEST(BrowserList, NameFromFileNameDropsExeOnlyWhenItIsThere) {
  // Only a final ".exe" is removed, in any letter case. A name that is just "exe", or has ".exe"
  // in the middle, stays whole.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Tools\\mybrowser.exe", "mybrowser"}, {"/opt/x/Browser.EXE", "Browser"}, {"/usr/bin/firefox", "firefox"},
      {"/usr/bin/palemoon", "palemoon"},         {"/opt/exe", "exe"},               {"/opt/a.exe.sh", "a.exe.sh"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(BrowserNameFromFileName(path), name) << path;
}

TEST(BrowserLaunch, ParameterWords) {
  // Words split on runs of blanks. Double quotes group blanks into one word and are dropped, even
  // inside a word. An empty quoted pair still gives one empty word.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"-new-tab", {"-new-tab"}},
      {"  -a   -b ", {"-a", "-b"}},
      {"--profile \"My Profile\" x\"y z\"", {"--profile", "My Profile", "xy z"}},
      {"\"\"", {""}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(SplitParameterText(text), words) << text;
}

// Test double for IProgramStarter that records every argument vector, failed starts included. It
// fails when works is false or the program is "/gone/browser", so both the fallback and total
// failure can be reached.
class RecordingStarter : public IProgramStarter {
 public:
  std::vector<std::vector<std::string>> started;
  bool works = true;
  bool StartDetached(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return works && argv.front() != "/gone/browser";
  }
};

TEST(BrowserLaunch, DefaultEntryElseTheDesktopOpenerAndNoAddressAsAnOption) {
  TXMLBrowserSettingType list;
  TXMLBrowserType entry = list.Add();
  // The expected argv has the quotes around the path removed. The address comes second as a single
  // argument, even with a blank in it, and the parameter words follow it.
  entry.SetPath("\"/opt/my browser/run\"");
  entry.SetPara("-new-tab");
  RecordingStarter starter;

  entry.SetIsDefault(true);
  EXPECT_EQ(LaunchBrowser(list, "http://a.example/ x", starter), TLaunchResult::Browser);
  EXPECT_EQ(starter.started.back(), (std::vector<std::string>{"/opt/my browser/run", "http://a.example/ x", "-new-tab"}));

  entry.SetIsDefault(false);
  // With no entry marked default, the desktop opener gets the address alone.
  EXPECT_EQ(LaunchBrowser(list, "http://b.example/", starter), TLaunchResult::SystemOpener);
  EXPECT_EQ(starter.started.back(), (std::vector<std::string>{"xdg-open", "http://b.example/"}));

  entry.SetIsDefault(true);
  entry.SetPath("/gone/browser");
  // When starting the default entry fails, LaunchBrowser falls back to the desktop opener.
  EXPECT_EQ(LaunchBrowser(list, "http://c.example/", starter), TLaunchResult::SystemOpener);

  const std::size_t before = starter.started.size();
  // An address starting with a dash would read as an option, so it is refused before anything
  // starts; the unchanged count shows this.
  EXPECT_EQ(LaunchBrowser(list, "--remote-debugging-port=9222", starter), TLaunchResult::Refused);
  EXPECT_EQ(starter.started.size(), before);

  starter.works = false;
  // When every start fails, the fallback fails too and the result is Failed.
  EXPECT_EQ(LaunchBrowser(list, "http://d.example/", starter), TLaunchResult::Failed);
}

}  // namespace
}  // namespace tessellink
