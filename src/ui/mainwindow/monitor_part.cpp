// The favorites folder monitor in the main window: started with the window,
// paused around the export wizard, stopped when the window goes.
#include <memory>

#include "app/data_folder.h"
#include "browser/core/bookmark_monitor.h"
#include "browser/dir_monitor.h"
#include "interchange/favorites.h"
#include "interchange/interchange_log.h"
#include "platform/linux/inotify_watcher.h"
#include "ui/mainwindow/interchange_part.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

namespace {

class TMonitorPart : public TWindowPart {
 public:
  explicit TMonitorPart(TBkMainForm& window)
      : window_(window),
        dirMonitor_(std::make_unique<TInotifyWatcher>()),
        monitor_(window.Session(), window.Settings(), dirMonitor_, FavoritesFolder(HomeFolder()),
                 window.Session().Builder().RunLog) {
    dirMonitor_.setObjectName("favoritesMonitor");
    dirMonitor_.OnChange = [this](const std::vector<TDirChange>& changes) { monitor_.Dispatch(changes); };
    monitor_.OnAdded = [this] { FileMonitorChanged(); };
  }
  ~TMonitorPart() override { monitor_.Stop(); }

  // A folder that is not there leaves the monitor off, with a line in the run
  // log: most desktops here have no favorites folder.
  void Start() {
    try {
      monitor_.Start();
    } catch (const std::exception& e) {
      LogLine(window_.Session().Builder().RunLog,
              std::string("favorites monitor: ") + e.what() + " \"" + monitor_.Folder().string() + "\"");
    }
  }
  void Stop() { monitor_.Stop(); }

 private:
  // The bookmark came through the session: it is saved, in the record list
  // and in the views already; what depends on the selection follows.
  void FileMonitorChanged() { window_.UpdateActions(); }

  TBkMainForm& window_;
  TDirMonitor dirMonitor_;
  TBmkMonitor monitor_;
};

}  // namespace

void InstallMonitorPart(TBkMainForm& window) {
  TMonitorPart& part = window.AddPart(std::make_unique<TMonitorPart>(window));
  if (TInterchangePart* interchange = InterchangePartOf(window)) {
    interchange->MonitorPause.pause = [&part] { part.Stop(); };
    interchange->MonitorPause.resume = [&part] { part.Start(); };
  }
  part.Start();
}

}  // namespace tessellink
