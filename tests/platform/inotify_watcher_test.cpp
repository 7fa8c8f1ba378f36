// The inotify watcher on a real temporary folder: new files count once they
// are closed or moved in, in subfolders too, folders made after the start
// included; rewrites, renames and removals do not add.
#include "platform/linux/inotify_watcher.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Waits until the changes stop coming (a quiet spell after the first one).
std::vector<TDirChange> Collect(TInotifyWatcher& w, std::chrono::milliseconds first = std::chrono::milliseconds(2000)) {
  std::vector<TDirChange> all;
  pollfd p{w.Handle(), POLLIN, 0};
  int timeout = static_cast<int>(first.count());
  while (poll(&p, 1, timeout) > 0) {
    for (TDirChange& c : w.ReadChanges()) all.push_back(std::move(c));
    timeout = 150;
  }
  return all;
}

std::vector<std::string> Added(const std::vector<TDirChange>& changes) {
  std::vector<std::string> names;
  for (const TDirChange& c : changes)
    if (c.action == TDirAction::Added) names.push_back(c.name);
  return names;
}

class InotifyWatcherTest : public ::testing::Test {
 protected:
  InotifyWatcherTest() {
    fs::create_directories(root_ / "Links");
    test::WriteFile(root_ / "Old.url", "[InternetShortcut]\r\nURL=http://old/\r\n");
    watcher_.Start(root_, true);
  }
  TempDir dir_;
  fs::path root_ = dir_ / "Favorites";
  TInotifyWatcher watcher_;
};

TEST_F(InotifyWatcherTest, NewFilesCountOnceClosedOrMovedIn) {
  // Opened, written in two steps and closed: one addition, at the close.
  {
    std::ofstream out(root_ / "Links" / "A.url");
    out << "[InternetShortcut]\r\n" << std::flush;
    out << "URL=http://a/\r\n";
  }
  // A file moved in from outside, and one written under a temporary name.
  test::WriteFile(dir_ / "outside.url", "x");
  fs::rename(dir_ / "outside.url", root_ / "B.url");
  test::WriteFile(root_ / "C.url.part", "x");
  fs::rename(root_ / "C.url.part", root_ / "C.url");
  EXPECT_EQ(Added(Collect(watcher_)), (std::vector<std::string>{"Links/A.url", "B.url", "C.url"}));

  // Rewritten, renamed, removed: nothing added.
  test::WriteFile(root_ / "Old.url", "[InternetShortcut]\r\nURL=http://new/\r\n");
  fs::rename(root_ / "B.url", root_ / "Links" / "B2.url");
  fs::remove(root_ / "C.url");
  const std::vector<TDirChange> later = Collect(watcher_);
  EXPECT_TRUE(Added(later).empty());
  EXPECT_EQ(later, (std::vector<TDirChange>{{TDirAction::Modified, "Old.url"},
                                            {TDirAction::RenamedOldName, "B.url"},
                                            {TDirAction::RenamedNewName, "Links/B2.url"},
                                            {TDirAction::Removed, "C.url"}}));
}

TEST_F(InotifyWatcherTest, FoldersMadeAfterTheStartAreWatchedToo) {
  // Made and filled at once: the file may land before the folder's watch.
  fs::create_directories(root_ / "Links" / "News" / "Daily");
  test::WriteFile(root_ / "Links" / "News" / "Daily" / "D.url", "x");
  std::vector<TDirChange> changes = Collect(watcher_);
  // An empty folder adds nothing itself.
  fs::create_directories(root_ / "Empty");
  for (TDirChange& c : Collect(watcher_)) changes.push_back(std::move(c));
  test::WriteFile(root_ / "Empty" / "E.url", "x");
  for (TDirChange& c : Collect(watcher_)) changes.push_back(std::move(c));
  EXPECT_EQ(Added(changes), (std::vector<std::string>{"Links/News/Daily/D.url", "Empty/E.url"}));
  EXPECT_EQ(watcher_.WatchedFolders(),
            (std::vector<std::string>{"", "Empty", "Links", "Links/News", "Links/News/Daily"}));

  // A renamed folder keeps reporting under its new name; one moved out is dropped.
  fs::rename(root_ / "Links", root_ / "Web");
  fs::rename(root_ / "Empty", dir_ / "Out");
  Collect(watcher_, std::chrono::milliseconds(500));
  test::WriteFile(root_ / "Web" / "News" / "F.url", "x");
  EXPECT_EQ(Added(Collect(watcher_)), std::vector<std::string>{"Web/News/F.url"});
  EXPECT_EQ(watcher_.WatchedFolders(), (std::vector<std::string>{"", "Web", "Web/News", "Web/News/Daily"}));
}

TEST_F(InotifyWatcherTest, StopsAndStartsAgainAndRefusesAMissingFolder) {
  watcher_.Stop();
  EXPECT_FALSE(watcher_.Active());
  EXPECT_EQ(watcher_.Handle(), -1);
  test::WriteFile(root_ / "While.url", "x");  // not seen: nobody watches
  watcher_.Start(root_, true);
  test::WriteFile(root_ / "After.url", "x");
  EXPECT_EQ(Added(Collect(watcher_)), std::vector<std::string>{"After.url"});

  TInotifyWatcher missing;
  try {
    missing.Start(dir_ / "Nowhere", true);
    ADD_FAILURE() << "started on a missing folder";
  } catch (const AppError& e) {
    EXPECT_STREQ(e.what(), "No se ha encontrado el directorio");
  }
  EXPECT_FALSE(missing.Active());
}

}  // namespace
}  // namespace tessellink
