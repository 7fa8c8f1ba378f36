#pragma once
// The single-instance lock as a file held with flock: the kernel drops the lock
// when the holder ends, a crash included, so no stale lock outlives a process.

#include <filesystem>

#include "app/instance_lock.h"

namespace tessellink {

class TFlockInstanceLock : public IInstanceLock {
 public:
  explicit TFlockInstanceLock(std::filesystem::path file);
  ~TFlockInstanceLock() override;  // releases the lock
  TFlockInstanceLock(const TFlockInstanceLock&) = delete;
  TFlockInstanceLock& operator=(const TFlockInstanceLock&) = delete;

  TLockResult TryAcquire() override;
  bool Held() const override { return fd_ >= 0; }
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

// The places of this user: $XDG_RUNTIME_DIR when it is set and absolute,
// otherwise the temp folder ($TMPDIR or /tmp).
TInstancePlaces UserInstancePlaces();

}  // namespace tessellink
