#include "platform/linux/browser_detection.h"

#include <cstdlib>

#include "platform/linux/linux_environment.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// A file of the fake tree; executable unless told otherwise.
void Put(const fs::path& file, bool executable = true) {
  fs::create_directories(file.parent_path());
  WriteFile(file, "#!/bin/sh\n");
  fs::permissions(file, executable ? fs::perms(0755) : fs::perms(0644));
}

std::vector<std::string> Names(const std::vector<TInstalledBrowser>& found) {
  std::vector<std::string> names;
  for (const auto& b : found) names.push_back(b.name + "=" + b.path);
  return names;
}

class BrowserDetectionTest : public ::testing::Test {
 protected:
  TBrowserSearch Search() const {
    TBrowserSearch search;
    search.searchPath = {dir_ / "bin1", dir_ / "bin2"};
    search.root = dir_ / "root";
    search.home = dir_ / "home";
    return search;
  }
  std::string P(const char* relative) const { return (dir_ / relative).string(); }
  TempDir dir_;
};

TEST_F(BrowserDetectionTest, EachPlaceKindFoundInListOrder) {
  Put(dir_ / "bin2/firefox-esr");
  Put(dir_ / "root/opt/google/chrome/google-chrome");
  Put(dir_ / "root/snap/bin/chromium");
  Put(dir_ / "home/.local/share/flatpak/exports/bin/com.opera.Opera");
  Put(dir_ / "root/var/lib/flatpak/exports/bin/org.mozilla.firefox");
  EXPECT_EQ(Names(FindInstalledBrowsers(Search())),
            (std::vector<std::string>{"Chrome=" + P("root/opt/google/chrome/google-chrome"),
                                      "Chromium=" + P("root/snap/bin/chromium"),
                                      "Mozilla Firefox=" + P("root/var/lib/flatpak/exports/bin/org.mozilla.firefox"),
                                      "Mozilla Firefox ESR=" + P("bin2/firefox-esr"),
                                      "Opera=" + P("home/.local/share/flatpak/exports/bin/com.opera.Opera")}));
}

TEST_F(BrowserDetectionTest, PathWinsOverInstallFoldersAndOrderOfPathCounts) {
  Put(dir_ / "bin1/chromium");
  Put(dir_ / "bin2/chromium");
  Put(dir_ / "root/usr/lib/chromium/chromium");
  Put(dir_ / "root/snap/bin/chromium");
  EXPECT_EQ(Names(FindInstalledBrowsers(Search())), std::vector<std::string>{"Chromium=" + P("bin1/chromium")});
}

TEST_F(BrowserDetectionTest, NotExecutableFilesAndFoldersAreNoBrowsers) {
  Put(dir_ / "bin1/firefox", false);
  fs::create_directories(dir_ / "bin1/opera");
  Put(dir_ / "bin2/google-chrome-stable");
  EXPECT_EQ(Names(FindInstalledBrowsers(Search())),
            std::vector<std::string>{"Chrome=" + P("bin2/google-chrome-stable")});
}

TEST_F(BrowserDetectionTest, ALinkToABrowserAlreadyListedIsNotListedTwice) {
  Put(dir_ / "root/usr/lib/firefox-esr/firefox-esr");
  fs::create_directories(dir_ / "bin1");
  // A distribution that links one program under both names.
  fs::create_symlink(dir_ / "root/usr/lib/firefox-esr/firefox-esr", dir_ / "bin1/firefox");
  EXPECT_EQ(Names(FindInstalledBrowsers(Search())), std::vector<std::string>{"Mozilla Firefox=" + P("bin1/firefox")});
}

TEST_F(BrowserDetectionTest, SnapLaunchersAreDistinctThoughAllLinkToSnap) {
  Put(dir_ / "root/usr/bin/snap");
  fs::create_directories(dir_ / "root/snap/bin");
  for (const char* name : {"firefox", "chromium", "opera"})
    fs::create_symlink("../../usr/bin/snap", dir_ / "root/snap/bin" / name);
  EXPECT_EQ(Names(FindInstalledBrowsers(Search())),
            (std::vector<std::string>{"Chromium=" + P("root/snap/bin/chromium"),
                                      "Mozilla Firefox=" + P("root/snap/bin/firefox"),
                                      "Opera=" + P("root/snap/bin/opera")}));
}

TEST_F(BrowserDetectionTest, NothingInstalledNothingFound) { EXPECT_TRUE(FindInstalledBrowsers(Search()).empty()); }

TEST_F(BrowserDetectionTest, DesktopEntryExecFromTheFirstFolderThatHasIt) {
  Put(dir_ / "share2/applications/chromium.desktop", false);
  Put(dir_ / "share3/applications/chromium.desktop", false);
  WriteFile(dir_ / "share2/applications/chromium.desktop", "[Desktop Entry]\nExec=/usr/bin/chromium %U\n");
  WriteFile(dir_ / "share3/applications/chromium.desktop", "[Desktop Entry]\nExec=other\n");
  const std::vector<fs::path> dirs{dir_ / "share1", dir_ / "share2", dir_ / "share3"};
  EXPECT_EQ(DesktopEntryExec(dirs, "chromium.desktop"), "/usr/bin/chromium %U");
  EXPECT_EQ(DesktopEntryExec(dirs, "missing.desktop"), "");
  EXPECT_EQ(DesktopEntryExec(dirs, "../share2/applications/chromium.desktop"), "");
}

}  // namespace
}  // namespace tessellink

namespace tessellink {
namespace {

// With nothing in mimeapps.list the desktop's own tool names the default
// browser; a fake xdg-settings on PATH stands in for it here.
TEST(LinuxBrowserDetection, DefaultCommandFromXdgSettingsWhenMimeappsSaysNothing) {
  test::TempDir dir;
  fs::create_directories(dir / "bin");
  test::WriteFile(dir / "bin/xdg-settings",
                  "#!/bin/sh\n[ \"$1 $2\" = \"get default-web-browser\" ] && echo firefox-esr.desktop\n");
  fs::permissions(dir / "bin/xdg-settings", fs::perms(0755));
  fs::create_directories(dir / "share/applications");
  test::WriteFile(dir / "share/applications/firefox-esr.desktop",
                  "[Desktop Entry]\nName=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\n");
  const TXdgFolders xdg = TXdgFolders::FromLookup([&](const std::string& name) -> std::optional<std::string> {
    if (name == "HOME") return (dir / "home").string();
    if (name == "XDG_DATA_DIRS") return (dir / "share").string();
    if (name == "XDG_CONFIG_DIRS") return (dir / "etc").string();
    return std::nullopt;
  });
  const TLinuxEnvironment env(xdg, "/opt/tessellink/tessellink");
  TBrowserSearch search;
  search.dataDirs = {dir / "home/.local/share", dir / "share"};

  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath != nullptr ? oldPath : "";
  setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  const std::string command = TLinuxBrowserDetection(search, env).DefaultBrowserCommand();
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(command, "/usr/lib/firefox-esr/firefox-esr %u");
  EXPECT_EQ(SystemDefaultBrowserName(command), "firefox");
}

}  // namespace
}  // namespace tessellink
