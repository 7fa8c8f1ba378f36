#pragma once
// TBmkMonitor: the favorites folder monitor. While the MonitorIE setting is
// on, every file that appears under the favorites folder becomes a bookmark in
// the open document, in the folders matching its subfolders. The watcher
// behind it is inotify in the program and a table in tests; the changes reach
// Dispatch on the owner's thread.

#include <filesystem>
#include <functional>
#include <vector>

#include "browser/core/folder_events.h"
#include "store/xbel_elements.h"

namespace tessellink {

class TBookmarkSession;
class TRunLog;
class TXMLAppSettingType;

class TBmkMonitor {
 public:
  // `folder` is watched (the favorites folder); the names it reports are
  // taken against the session builder's FavoritesPath.
  TBmkMonitor(TBookmarkSession& session, TXMLAppSettingType& settings, IDirectoryWatcher& watcher,
              std::filesystem::path folder, TRunLog* log);
  ~TBmkMonitor();

  // Watching exactly when MonitorIE is on. Throws the watcher's AppError (the
  // folder missing); the monitor stays inactive then.
  void Start();
  void Stop();
  bool Active() const { return watcher_.Active(); }

  // A batch of changes: each added file is taken in, except the program's
  // own files (the open bookmark file and its temporary, the data folder's
  // files), so that a bookmark file kept in the watched folder is not read
  // back; renames, changes and removals are passed over.
  void Dispatch(const std::vector<TDirChange>& changes);
  bool IsOwnFile(const std::filesystem::path& file) const;
  // Adds one file; false when nothing was added (logged).
  bool AddFavorite(const std::filesystem::path& file);

  // Told after a bookmark was added (the main window's FileMonitorChanged).
  std::function<void()> OnAdded;
  TXMLBookmarkType LastAdded() const { return lastAdded_; }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  TBookmarkSession& session_;
  TXMLAppSettingType& settings_;
  IDirectoryWatcher& watcher_;
  std::filesystem::path folder_;
  TRunLog* log_;
  TXMLBookmarkType lastAdded_;
};

}  // namespace tessellink
