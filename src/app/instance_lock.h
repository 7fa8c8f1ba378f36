#pragma once
// The single-instance rule: one lock per user, held for the life of the
// process, and beside it the channel by which a second start hands its
// parameter to the instance that holds the lock.

#include <filesystem>

namespace tessellink {

// The name the lock and the channel are called after.
inline constexpr const char* kInstanceName = "MyAppName";

enum class TLockResult {
  Acquired,       // this process is the instance
  HeldElsewhere,  // another process of this user is
  Unavailable,    // the lock cannot be made at all (no folder, a foreign file)
};

class IInstanceLock {
 public:
  virtual ~IInstanceLock() = default;
  // Takes the lock when it is free; Acquired again while this object holds it.
  // A lock left by a process that ended, however it ended, is free.
  virtual TLockResult TryAcquire() = 0;
  virtual bool Held() const = 0;
};

// Where the lock file and the channel live for one user.
struct TInstancePlaces {
  std::filesystem::path lockFile;
  std::filesystem::path channel;  // a local socket's path
};

// In `runtimeFolder` (the user's own, private) the plain names; without one,
// in `tempFolder` with the user id in the names, since that folder is shared.
TInstancePlaces InstancePlacesIn(const std::filesystem::path& runtimeFolder, const std::filesystem::path& tempFolder,
                                 unsigned userId);

}  // namespace tessellink
