/*
 * Checks which listed browser installs the add-on, the file: URL of a package, the argument lists
 * used to open a link in a reused or new window with xdg-open as the fallback, and the editing of
 * the Opera menu file. Browser lists are built from a path and a default flag, with the name
 * copied from the path. Program starts go through an IProgramStarter that records argument lists
 * instead of running anything. The Opera tests copy fixture menu files into a temp folder, then
 * check the file bytes and the numbered backups after each change.
 */
#include "browser/core/addon_install.h"

#include <gtest/gtest.h>

#include "browser/core/window_reuse.h"
#include "common/errors.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// TESSELLINK_TEST_DATA_DIR comes from the build; its opera folder holds the fixture menu files.
const fs::path kFixtures = fs::path(TESSELLINK_TEST_DATA_DIR) / "opera";

TXMLBrowserSettingType ListOf(const std::vector<std::pair<std::string, bool>>& entries) {
  TXMLBrowserSettingType list;
  for (const auto& [path, isDefault] : entries) {
    TXMLBrowserType entry = list.Add();
    entry.SetPath(path);
    entry.SetBrowserName(path);
    entry.SetIsDefault(isDefault);
  }
  return list;
}

TEST(AddonBrowser, ChosenBrowserElseFirefoxElseChromium) {
  struct Case {
    std::vector<std::pair<std::string, bool>> list;
    std::string expected;  // the chosen path; empty: none
  };
  // The default entry wins only if it belongs to the Firefox or Chromium family; otherwise the
  // first Firefox entry is chosen, then the first Chromium one. The third case passes over the
  // default opera to google-chrome, the fourth finds neither family, and the fifth matches the
  // name in any letter case.
  const Case cases[] = {
      {{{"/usr/bin/chromium", false}, {"/usr/bin/firefox-esr", false}}, "/usr/bin/firefox-esr"},
      {{{"/usr/bin/firefox-esr", false}, {"/usr/bin/chromium", true}}, "/usr/bin/chromium"},
      {{{"/opt/google/chrome/google-chrome", false}, {"/usr/bin/opera", true}}, "/opt/google/chrome/google-chrome"},
      {{{"/usr/bin/opera", true}, {"/usr/bin/epiphany", false}}, ""},
      {{{"/opt/Firefox/FIREFOX", true}}, "/opt/Firefox/FIREFOX"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const TXMLBrowserSettingType list = ListOf(c.list);
    const auto chosen = AddonBrowser(list);
    EXPECT_EQ(chosen ? chosen->Path() : "", c.expected) << (c.list.empty() ? "empty" : c.list.front().first);
  }
  // The name is found within the path in any letter case, so "opera" matches Opera-Stable.
  const TXMLBrowserSettingType list = ListOf({{"/usr/bin/Opera-Stable", false}});
  ASSERT_TRUE(FindListedBrowser(list, "opera"));
  EXPECT_FALSE(FindListedBrowser(list, "firefox"));
}

TEST(AddonPackage, FileUrlEscapesEverythingButPlainPathCharacters) {
  // Space, %, # and ? are escaped, and non-ASCII letters become their UTF-8 bytes, so ë turns into
  // %C3%AB.
  const std::pair<fs::path, std::string> cases[] = {
      {"/opt/tessellink/bookmark.xpi", "file:///opt/tessellink/bookmark.xpi"},
      {"/home/a b/My Apps/bookmark.xpi", "file:///home/a%20b/My%20Apps/bookmark.xpi"},
      {"/tmp/100%#?/x.xpi", "file:///tmp/100%25%23%3F/x.xpi"},
      {"/home/Zoë/b.xpi", "file:///home/Zo%C3%AB/b.xpi"},
  };
  for (const auto& [path, url] : cases) EXPECT_EQ(FileUrlOf(path), url);
}

TEST(WindowReuse, FirefoxGetsNewTabOthersAPlainLink) {
  struct Case {
    std::string path, para;
    std::vector<std::string> argv;
  };
  // The space in the link must survive as part of a single argument.
  const std::string url = "http://h.example/a b";
  // Firefox gets --new-tab before the link, while Chromium and other browsers get the link alone.
  // Para is split like a shell line with its quotes dropped, and it comes after the link. A quoted
  // path also loses its quotes.
  const Case cases[] = {
      {"/usr/bin/firefox-esr", "--profile \"/tmp/p q\"", {"/usr/bin/firefox-esr", "--new-tab", url, "--profile", "/tmp/p q"}},
      {"\"/opt/Firefox Nightly/firefox\"", "", {"/opt/Firefox Nightly/firefox", "--new-tab", url}},
      {"/usr/bin/chromium", "--user-data-dir=/tmp/c", {"/usr/bin/chromium", url, "--user-data-dir=/tmp/c"}},
      {"/usr/bin/opera", "", {"/usr/bin/opera", url}},
      {"/usr/bin/epiphany", "", {"/usr/bin/epiphany", url}},
  };
  for (const Case& c : cases) {
    TXMLBrowserSettingType list;
    TXMLBrowserType entry = list.Add();
    entry.SetPath(c.path);
    entry.SetPara(c.para);
    EXPECT_EQ(ReuseWindowArguments(entry, url), c.argv) << c.path;
  }
  EXPECT_EQ(BrowserFamilyOf("/snap/bin/firefox"), TBrowserFamily::Firefox);
  EXPECT_EQ(BrowserFamilyOf("/opt/google/chrome/google-chrome"), TBrowserFamily::Chromium);
  EXPECT_EQ(BrowserFamilyOf("/home/firefox/bin/epiphany"), TBrowserFamily::Other);  // the folder does not count
}

// Records every argument list; a start fails only when the program is /gone/firefox.
class RecordingStarter : public IProgramStarter {
 public:
  std::vector<std::vector<std::string>> started;
  bool StartDetached(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return argv.front() != "/gone/firefox";
  }
};

TEST(WindowReuse, OpenUrlFollowsTheSettingAndFallsBackToTheOpener) {
  TXMLBrowserSettingType list = ListOf({{"/usr/bin/firefox-esr", true}});
  RecordingStarter starter;
  // ReuseWindow adds --new-tab for Firefox, and NewWindow leaves it out.
  EXPECT_EQ(OpenUrl(list, "http://a.example/", TOpenLinkMode::ReuseWindow, starter), TLaunchResult::Browser);
  EXPECT_EQ(starter.started.back(), (std::vector<std::string>{"/usr/bin/firefox-esr", "--new-tab", "http://a.example/"}));
  EXPECT_EQ(OpenUrl(list, "http://a.example/", TOpenLinkMode::NewWindow, starter), TLaunchResult::Browser);
  EXPECT_EQ(starter.started.back(), (std::vector<std::string>{"/usr/bin/firefox-esr", "http://a.example/"}));

  const std::size_t before = starter.started.size();
  // A link that begins with '-' is refused without calling the starter at all.
  EXPECT_EQ(OpenUrl(list, "-headless", TOpenLinkMode::ReuseWindow, starter), TLaunchResult::Refused);
  EXPECT_EQ(starter.started.size(), before);

  list.Browser(0).SetPath("/gone/firefox");
  // The browser fails to start, so the link goes to xdg-open, which is recorded as a further
  // start.
  EXPECT_EQ(OpenUrl(list, "http://b.example/", TOpenLinkMode::ReuseWindow, starter), TLaunchResult::SystemOpener);
  EXPECT_EQ(starter.started.back(), (std::vector<std::string>{"xdg-open", "http://b.example/"}));
  list.Browser(0).SetIsDefault(false);
  // With the default flag cleared as well, the result is still the system opener.
  EXPECT_EQ(OpenUrl(list, "http://c.example/", TOpenLinkMode::ReuseWindow, starter), TLaunchResult::SystemOpener);
}

// ---- the Opera menu file

class OperaMenuTest : public ::testing::Test {
 protected:
  // Lays out opera/defaults/standard_menu.ini in the temp dir, which is where OperaMenuFile looks
  // from a program path inside opera/.
  fs::path Install(const char* fixture) {
    const fs::path menu = dir_ / "opera" / "defaults" / "standard_menu.ini";
    fs::create_directories(menu.parent_path());
    fs::copy_file(kFixtures / fixture, menu);
    return menu;
  }
  TempDir dir_;
  // A space in the program path tests the quoting of the added line.
  const std::string program_ = "/opt/Tessel Link/tessellink";
};

TEST_F(OperaMenuTest, AddsTheLineAfterTheAnchorAndKeepsABackup) {
  const fs::path menu = Install("standard_menu.ini");
  EXPECT_EQ(OperaMenuFile(dir_ / "opera" / "opera"), menu);
  const std::string before = ReadFile(menu);
  ASSERT_EQ(AddOperaMenuEntry(menu, program_), TOperaMenuResult::Added);
  const std::string line = "Item,\"Add to Tessellink\"=Execute program,\"/opt/Tessel Link/tessellink\",\"|%u\"";
  EXPECT_EQ(OperaMenuLine(program_), line);
  const std::string anchor = "Item, 70464\t\t= Add to bookmarks, 1\r\n";
  std::string expected = before;
  // The new line goes straight after the anchor line with the file's CRLF ending, and nothing else
  // moves.
  expected.insert(expected.find(anchor) + anchor.size(), line + "\r\n");
  EXPECT_EQ(ReadFile(menu), expected);
  EXPECT_EQ(ReadFile(menu.parent_path() / "standard_menu.bak"), before);

  // The second time: the message, nothing changed, no further backup.
  EXPECT_EQ(AddOperaMenuEntry(menu, program_), TOperaMenuResult::AlreadyThere);
  EXPECT_EQ(ReadFile(menu), expected);
  EXPECT_FALSE(fs::exists(menu.parent_path() / "standard_menu.bak1"));
}

TEST_F(OperaMenuTest, AnchorInAnyLetterCaseAndLfFile) {
  const fs::path menu = dir_ / "defaults" / "standard_menu.ini";
  fs::create_directories(menu.parent_path());
  // An LF-only file with the anchor in other letter case; the new line is added with an LF ending.
  WriteFile(menu, "[Document Popup Menu]\nITEM, 70464\t\t= add TO bookmarks, 1\nItem, 1\t\t= Back\n");
  ASSERT_EQ(AddOperaMenuEntry(menu, program_), TOperaMenuResult::Added);
  EXPECT_EQ(ReadFile(menu), "[Document Popup Menu]\nITEM, 70464\t\t= add TO bookmarks, 1\n" +
                                OperaMenuLine(program_) + "\nItem, 1\t\t= Back\n");
}

TEST_F(OperaMenuTest, WithoutTheAnchorTheFileStaysAsItIs) {
  const fs::path menu = Install("broken_no_anchor_menu.ini");
  const std::string before = ReadFile(menu);
  EXPECT_EQ(AddOperaMenuEntry(menu, program_), TOperaMenuResult::NoAnchor);
  EXPECT_EQ(ReadFile(menu), before);
  // No backup is written when nothing is changed.
  EXPECT_FALSE(fs::exists(menu.parent_path() / "standard_menu.bak"));
}

TEST_F(OperaMenuTest, TakenBackupNamesAreSkipped) {
  const fs::path menu = Install("standard_menu.ini");
  WriteFile(menu.parent_path() / "standard_menu.bak", "old backup");
  // The first free name is used: .bak is taken, so .bak1 comes next.
  EXPECT_EQ(OperaMenuBackupName(menu), menu.parent_path() / "standard_menu.bak1");
  WriteFile(menu.parent_path() / "standard_menu.bak1", "older backup");
  const std::string before = ReadFile(menu);
  ASSERT_EQ(AddOperaMenuEntry(menu, program_), TOperaMenuResult::Added);
  EXPECT_EQ(ReadFile(menu.parent_path() / "standard_menu.bak"), "old backup");
  EXPECT_EQ(ReadFile(menu.parent_path() / "standard_menu.bak1"), "older backup");
  // With .bak and .bak1 both taken, the backup goes to .bak2 and the older backups are left
  // untouched.
  EXPECT_EQ(ReadFile(menu.parent_path() / "standard_menu.bak2"), before);
}

TEST_F(OperaMenuTest, MissingMenuFileIsAReadError) {
  // No file is installed here, so reading fails with FileReadError instead of returning a result.
  EXPECT_THROW(AddOperaMenuEntry(dir_ / "defaults" / "standard_menu.ini", program_), FileReadError);
}

}  // namespace
}  // namespace tessellink
