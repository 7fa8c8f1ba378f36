#pragma once
// The folder watcher on inotify. inotify is not recursive: every subfolder
// gets a watch of its own, folders that appear are added as they come (their
// files already there reported), and those that leave are dropped.

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/core/folder_events.h"

namespace tessellink {

class TInotifyWatcher : public IDirectoryWatcher {
 public:
  TInotifyWatcher() = default;
  ~TInotifyWatcher() override;
  TInotifyWatcher(const TInotifyWatcher&) = delete;
  TInotifyWatcher& operator=(const TInotifyWatcher&) = delete;

  // Throws AppError "No se ha encontrado el directorio" for a missing folder.
  void Start(const std::filesystem::path& folder, bool subtree) override;
  void Stop() override;
  bool Active() const override { return fd_ >= 0; }
  int Handle() const override { return fd_; }
  std::vector<TDirChange> ReadChanges() override;

  // Folders watched, by their names relative to the watched folder ("" itself).
  std::vector<std::string> WatchedFolders() const;

 private:
  // Watches the folder and, with the subtree, every folder below it. With
  // `report`, files already there count as added (a folder just made).
  void WatchTree(const std::string& relative, bool report, std::vector<TDirChange>* found);
  bool AddWatch(const std::string& relative);
  void DropWatches(const std::string& relative);
  void RenameWatches(const std::string& from, const std::string& to);
  std::filesystem::path FullPath(const std::string& relative) const;

  int fd_ = -1;
  std::filesystem::path root_;
  bool subtree_ = false;
  std::unordered_map<int, std::string> folders_;  // watch descriptor -> relative folder
  TFolderEventMapper mapper_;
};

}  // namespace tessellink
