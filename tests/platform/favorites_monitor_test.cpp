// The favorites monitor over the real inotify watcher: favorites saved while
// another one is being added are not lost, and the monitor does not read its
// own writes back when the bookmark file lies in the watched folder.
#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "browser/core/bookmark_monitor.h"
#include "platform/linux/inotify_watcher.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

class FavoritesMonitorTest : public ::testing::Test, public ISessionListener {
 protected:
  FavoritesMonitorTest() {
    fs::create_directories(favorites_ / "Tools");
    settings_.SetMonitorIE(true);
    session_.Builder().FavoritesPath = favorites_;
    session_.AddListener(this);
  }
  ~FavoritesMonitorTest() override { session_.RemoveListener(this); }

  void Open(const fs::path& file) {
    test::WriteFile(file, test::OneBookmarkXbel("Start", "http://start/"));
    session_.Open(file);
  }
  void Save(const std::string& relative, const std::string& url) {
    test::WriteFile(favorites_ / relative, "[InternetShortcut]\r\nURL=" + url + "\r\n");
  }
  // Runs the monitor as the program's event loop does, until it is quiet.
  void Pump(TBmkMonitor& monitor) {
    for (int quiet = 0; quiet < 3;) {
      pollfd p{watcher_.Handle(), POLLIN, 0};
      if (poll(&p, 1, 150) > 0) {
        quiet = 0;
        monitor.Dispatch(watcher_.ReadChanges());
      } else {
        ++quiet;
      }
    }
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (const TBmkRec* r : session_.Records()) titles.emplace_back(r->Title());
    return titles;
  }

  // A favorite saved by the browser just while the monitor adds another one.
  void AfterInsert(const TItemEvent& e) override {
    if (e.kind == TItemKind::Bookmark && saveWhileAdding_) {
      saveWhileAdding_ = false;
      Save("Tools/Meanwhile.url", "http://meanwhile/");
    }
  }

  test::TempDir dir_;
  fs::path favorites_ = dir_ / "Favorites";
  TXMLAppSettingType settings_;
  TBookmarkSession session_;
  TInotifyWatcher watcher_;
  bool saveWhileAdding_ = false;
};

TEST_F(FavoritesMonitorTest, AFavoriteSavedWhileAnotherIsAddedIsKept) {
  Open(dir_ / "doc.xbel");
  TBmkMonitor monitor(session_, settings_, watcher_, favorites_, nullptr);
  monitor.Start();
  saveWhileAdding_ = true;
  Save("First.url", "http://first/");
  Pump(monitor);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Start", "First", "Meanwhile"}));
}

TEST_F(FavoritesMonitorTest, TheBookmarkFileInTheWatchedFolderIsNotReadBack) {
  Open(favorites_ / "bookmarks.xbel");
  TBmkMonitor monitor(session_, settings_, watcher_, favorites_, nullptr);
  monitor.Start();
  Save("First.url", "http://first/");
  Pump(monitor);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Start", "First"}));
}

}  // namespace
}  // namespace tessellink
