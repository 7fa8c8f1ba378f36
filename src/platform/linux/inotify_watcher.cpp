/*
 * Turns raw inotify events for one folder, and optionally its whole subtree, into TDirChange
 * records. Start opens a non-blocking inotify descriptor and adds one watch per folder, keeping
 * folders_ as the map from watch descriptor to the folder's path relative to the root (the root
 * itself is ""). ReadChanges drains the descriptor, rebuilds each event's relative path from that
 * map and hands the batch to mapper_. The mapper's result then decides which watches are renamed,
 * dropped or added. Stop, also run by the destructor, closes the descriptor and clears both the
 * map and the mapper, so a later Start begins fresh.
 */
#include "platform/linux/inotify_watcher.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "common/errors.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

// The bits the mapper tests are its own constants; this check ties each one to the kernel's value,
// so event masks can be passed through unchanged.
static_assert(inotify_bits::kCloseWrite == IN_CLOSE_WRITE && inotify_bits::kMovedFrom == IN_MOVED_FROM &&
              inotify_bits::kMovedTo == IN_MOVED_TO && inotify_bits::kCreate == IN_CREATE &&
              inotify_bits::kDelete == IN_DELETE && inotify_bits::kDeleteSelf == IN_DELETE_SELF &&
              inotify_bits::kOverflow == IN_Q_OVERFLOW && inotify_bits::kIgnored == IN_IGNORED &&
              inotify_bits::kIsDir == IN_ISDIR);

// IN_ONLYDIR makes a watch fail when the path is not a folder, IN_DONT_FOLLOW keeps a symlinked
// folder from being watched through its target, and IN_EXCL_UNLINK stops events for files already
// unlinked from the folder.
constexpr uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_ONLYDIR |
    IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Relative paths use '/' and the root is "", so Join("", "a") gives "a" and Join("a", "b") gives
// "a/b".
std::string Join(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

// True for the folder itself or any path below it; the '/' check keeps "ab" from counting as under
// "a".
bool SameOrUnder(const std::string& name, const std::string& folder) {
  return name == folder ||
         (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 && name[folder.size()] == '/');
}

}  // namespace

TInotifyWatcher::~TInotifyWatcher() { Stop(); }

fs::path TInotifyWatcher::FullPath(const std::string& relative) const {
  return relative.empty() ? root_ : root_ / relative;
}

void TInotifyWatcher::Start(const fs::path& folder, bool subtree) {
  // A second Start on an active watcher is ignored and keeps the first root.
  if (Active()) return;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw AppError("No se ha encontrado el directorio");
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) throw AppError("Error en \"inotify_init1\"");
  root_ = folder;
  subtree_ = subtree;
  // The root's watch must succeed; errno is saved before Stop because close can change it.
  if (!AddWatch("")) {
    const int error = errno;
    Stop();
    throw AppError("Error en \"inotify_add_watch\": " + std::generic_category().message(error));
  }
  // Folders already there get watches, but their files are not reported, since they existed before
  // the start.
  if (subtree_) WatchTree("", false, nullptr);
}

void TInotifyWatcher::Stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  folders_.clear();
  mapper_.Reset();
}

// The kernel returns the same descriptor for a folder already watched, so the map entry is
// overwritten with the new name, not duplicated.
bool TInotifyWatcher::AddWatch(const std::string& relative) {
  const int wd = inotify_add_watch(fd_, FullPath(relative).c_str(), kWatchMask);
  if (wd < 0) return false;
  folders_[wd] = relative;
  return true;
}

void TInotifyWatcher::WatchTree(const std::string& relative, bool report, std::vector<TDirChange>* found) {
  // The watch comes before the listing, so a file made in between is seen
  // by one of the two (a close seen twice only reads as a change).
  if (!relative.empty() && !AddWatch(relative)) return;
  // Below the root, without the subtree, a folder gets its watch but is not listed.
  if (!subtree_ && !relative.empty()) return;
  std::error_code ec;
  std::vector<std::string> folders, files;
  for (fs::directory_iterator it(FullPath(relative), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // symlink_status keeps a link to a folder from being walked into; entries whose type cannot be
    // read are skipped.
    const fs::file_status status = it->symlink_status(typeError);
    if (typeError) continue;
    const std::string name = Join(relative, it->path().filename().string());
    if (fs::is_directory(status)) {
      if (subtree_) folders.push_back(name);
    } else if (report) {
      files.push_back(name);
    }
  }
  // Sorting gives reported additions and the recursion a fixed order whatever order the listing
  // came in.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  // A file of size zero, or whose size cannot be read, goes to the mapper as created so its later
  // close is reported; any other file is reported as added now, if found is given.
  for (const std::string& name : files) {
    std::error_code sizeError;
    // Still being written: it counts at its close.
    if (fs::file_size(FullPath(name), sizeError) == 0 || sizeError)
      mapper_.NoteCreated(name);
    else if (found)
      found->push_back(TDirChange{TDirAction::Added, name});
  }
  for (const std::string& name : folders) WatchTree(name, report, found);
}

void TInotifyWatcher::DropWatches(const std::string& relative) {
  // Removes the watch of the folder and of every folder below it; erase returns the next iterator,
  // so entries can be deleted while walking.
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (SameOrUnder(it->second, relative)) {
      inotify_rm_watch(fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

// Keeps watches of a folder moved inside the tree under their new names: "a/b/c" with from "a/b"
// and to "x" becomes "x/c".
void TInotifyWatcher::RenameWatches(const std::string& from, const std::string& to) {
  for (auto& [wd, name] : folders_)
    if (SameOrUnder(name, from)) name = to + name.substr(from.size());
}

std::vector<TDirChange> TInotifyWatcher::ReadChanges() {
  std::vector<TDirChange> changes;
  if (!Active()) return changes;
  std::vector<TInotifyEvent> events;
  alignas(inotify_event) char buffer[64 * 1024];
  // Reads until the non-blocking descriptor has nothing left, retrying on EINTR, so one call
  // drains every queued event before mapping.
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // Each record is the fixed header followed by len bytes of name, so the next record starts
      // after both.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      TInotifyEvent event{e->mask, e->cookie, {}};
      const auto folder = folders_.find(e->wd);
      // IN_IGNORED means the kernel has already removed the watch, so only the map entry has to
      // go.
      if (e->mask & IN_IGNORED) {
        if (folder != folders_.end()) folders_.erase(folder);
        continue;
      }
      // An overflow belongs to no folder; it is passed on so the mapper can report it, and it
      // later causes a walk of the whole tree.
      if (e->mask & IN_Q_OVERFLOW) {
        events.push_back(std::move(event));
        continue;
      }
      if (folder == folders_.end()) continue;  // a watch already dropped
      // An event without a name concerns the watched folder itself, such as its own deletion.
      if (e->len == 0) {
        event.name = folder->second;
      } else {
        event.name = Join(folder->second, e->name);  // the kernel pads the name with NULs
      }
      events.push_back(std::move(event));
    }
  }
  TFolderEventResult mapped = mapper_.Map(events);
  // Renamed folders are applied to the map first, then folders that are gone have their watches
  // removed.
  for (const auto& [from, to] : mapped.renamedFolders) RenameWatches(from, to);
  for (const std::string& gone : mapped.goneFolders) DropWatches(gone);
  changes = std::move(mapped.changes);
  if (subtree_) {
    // A folder made during watching reports the files already in it; a folder moved in only gets
    // watches. After an overflow the whole tree is walked again, and AddWatch on a folder already
    // watched only refreshes its name.
    for (const std::string& folder : mapped.createdFolders) WatchTree(folder, true, &changes);
    for (const std::string& folder : mapped.movedInFolders) WatchTree(folder, false, nullptr);
    if (mapped.overflow) WatchTree("", false, nullptr);
  }
  return changes;
}

std::vector<std::string> TInotifyWatcher::WatchedFolders() const {
  std::vector<std::string> names;
  for (const auto& [wd, name] : folders_) names.push_back(name);
  // Sorted because the map's order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tessellink
