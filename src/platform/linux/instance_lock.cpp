#include "platform/linux/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tessellink {

TFlockInstanceLock::TFlockInstanceLock(std::filesystem::path file) : file_(std::move(file)) {}

TFlockInstanceLock::~TFlockInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

TLockResult TFlockInstanceLock::TryAcquire() {
  if (fd_ >= 0) return TLockResult::Acquired;
  // Close-on-exec: a browser started by the instance must not inherit the lock
  // and keep it after the instance has gone. No links followed: in a shared
  // temp folder the name could point anywhere.
  const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return TLockResult::Unavailable;
  struct stat st {};
  // Somebody else's file in a shared folder is not this user's lock.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return TLockResult::Unavailable;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? TLockResult::HeldElsewhere : TLockResult::Unavailable;
  }
  fd_ = fd;
  return TLockResult::Acquired;
}

TInstancePlaces UserInstancePlaces() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* temp = std::getenv("TMPDIR");
  return InstancePlacesIn(runtime != nullptr ? runtime : "", temp != nullptr && temp[0] == '/' ? temp : "/tmp",
                          static_cast<unsigned>(::geteuid()));
}

}  // namespace tessellink
