#pragma once
// Changes in a watched folder tree, and how the kernel's inotify events turn
// into them. inotify watches one folder at a time and reports a file at
// creation, while it is still empty; so a file counts as added when it is
// closed after writing (having been created since) or moved in from outside,
// and every folder that appears in the tree gets a watch of its own.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessellink {

enum class TDirAction { Added, Removed, Modified, RenamedOldName, RenamedNewName };

struct TDirChange {
  TDirAction action = TDirAction::Added;
  std::string name;  // relative to the watched folder, "/" between folders
  bool operator==(const TDirChange&) const = default;
};

// The watcher behind a folder monitor: inotify here, a table in tests.
class IDirectoryWatcher {
 public:
  virtual ~IDirectoryWatcher() = default;
  // Throws AppError when the folder is missing or cannot be watched; the
  // watcher stays inactive then.
  virtual void Start(const std::filesystem::path& folder, bool subtree) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
  // Readable (poll) while changes wait; -1 while inactive.
  virtual int Handle() const = 0;
  // Everything waiting, in order; never blocks.
  virtual std::vector<TDirChange> ReadChanges() = 0;
};

// The event bits this mapping reads; the values are the kernel's.
namespace inotify_bits {
inline constexpr uint32_t kCloseWrite = 0x00000008;
inline constexpr uint32_t kMovedFrom = 0x00000040;
inline constexpr uint32_t kMovedTo = 0x00000080;
inline constexpr uint32_t kCreate = 0x00000100;
inline constexpr uint32_t kDelete = 0x00000200;
inline constexpr uint32_t kDeleteSelf = 0x00000400;
inline constexpr uint32_t kOverflow = 0x00004000;
inline constexpr uint32_t kIgnored = 0x00008000;
inline constexpr uint32_t kIsDir = 0x40000000;
}  // namespace inotify_bits

struct TInotifyEvent {
  uint32_t mask = 0;
  uint32_t cookie = 0;
  std::string name;  // the watched folder's relative path joined with the event's name
};

// What a batch of events asks of the watcher besides the changes it reports.
struct TFolderEventResult {
  std::vector<TDirChange> changes;
  std::vector<std::string> createdFolders;  // watch, and report the files already in them
  std::vector<std::string> movedInFolders;  // watch only: what came with them was not created here
  std::vector<std::pair<std::string, std::string>> renamedFolders;  // old name, new name
  std::vector<std::string> goneFolders;     // moved out or deleted: drop their watches
  bool overflow = false;                    // events were lost: watch the tree anew
};

// Turns batches of inotify events into changes. Keeps what spans batches:
// files created and not yet closed, and the cookies of recent moves.
class TFolderEventMapper {
 public:
  TFolderEventResult Map(const std::vector<TInotifyEvent>& events);
  // A file found already there in a folder that was just made, still empty:
  // it counts once it is closed.
  void NoteCreated(const std::string& name) { created_.insert(name); }
  // Forgets everything (the watch ended).
  void Reset();

 private:
  void RememberMove(uint32_t cookie, const std::string& name, bool fresh);

  struct TMoveSource {
    std::string name;
    bool fresh = false;  // added in the same batch, then moved away before it was reported
  };
  std::set<std::string> created_;  // files created, not yet closed
  std::unordered_map<uint32_t, TMoveSource> moves_;
  std::deque<uint32_t> moveOrder_;
};

}  // namespace tessellink
