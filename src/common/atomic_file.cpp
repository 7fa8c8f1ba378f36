#include "common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include "common/errors.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

std::atomic<long long> g_failAfterBytes{-1};

[[noreturn]] void ThrowWrite(const fs::path& path, int err) {
  throw FileWriteError("Cannot write \"" + path.string() + "\": " + std::strerror(err));
}

// Writes to the real file behind a symbolic link, so the link survives.
fs::path ResolveTarget(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) return resolved;
  }
  return path;
}

fs::path FolderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

// Temporary files are named "." + the target's name + ".tmp-" + the writing
// process's id + "-" + a counter + "-" + a random number. The temporary name
// must fit where the target's name does (255 bytes), so a long name is cut, at
// a character boundary.
std::string TempPrefix(const fs::path& target) {
  std::string stem = target.filename().string();
  if (stem.size() > 200) {
    std::size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  return "." + stem + ".tmp-";
}

// The writer's process id when `name` is one of our temporary names for the
// prefix, else 0.
pid_t TempWriter(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  long long pid = 0;
  int numbers = 0;
  for (std::size_t i = 0; i <= name.size(); ++numbers) {
    const std::size_t end = std::min(name.find('-', i), name.size());
    if (end == i || end - i > 19) return 0;
    for (std::size_t k = i; k < end; ++k) {
      if (name[k] < '0' || name[k] > '9') return 0;
      if (numbers == 0) pid = pid * 10 + (name[k] - '0');
    }
    i = end + 1;
  }
  if (numbers != 3 || pid <= 0 || pid > 0x7FFFFFFF) return 0;
  return static_cast<pid_t>(pid);
}

bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// When each folder was last looked through for stale temporary files, and how
// long that took. Many saves into one big folder (an export) would list it once
// for every file; so a folder is listed again only when this many times the
// listing's own time has passed since.
class FolderListings {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kShare = 20;

  bool TimeToList(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = listings_.find(folder.string());
    return it == listings_.end() || Clock::now() - it->second.at >= kShare * it->second.took;
  }
  void Listed(const fs::path& folder, Clock::time_point start) {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (listings_.size() > 1000) listings_.clear();
    listings_[folder.string()] = {now, std::max(now - start, Clock::duration(1))};
  }

 private:
  struct Listing {
    Clock::time_point at;
    Clock::duration took;
  };
  std::mutex mutex_;
  std::map<std::string, Listing> listings_;
};

FolderListings& Listings() {
  static FolderListings listings;
  return listings;
}

// A save killed before its rename leaves its temporary file behind. Removes
// those of `target`: files of ours by name and owner whose writer is gone
// (its process no longer runs and nobody holds the lock a writer keeps on its
// file). Best effort: anything in doubt stays.
void RemoveStaleTemporaries(const fs::path& target) {
  const fs::path folder = FolderOf(target);
  if (!Listings().TimeToList(folder)) return;
  const auto start = FolderListings::Clock::now();
  const std::string prefix = TempPrefix(target);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t writer = TempWriter(entry->d_name, prefix);
    if (writer == 0 || writer == self || ProcessExists(writer)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
  Listings().Listed(folder, start);
}

// The new file is locked for as long as it is being written, so that another
// save of the same file can tell it from the leftover of a killed one.
int OpenUniqueTemp(const fs::path& target, fs::path& tempPath, mode_t mode) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const fs::path folder = FolderOf(target);
  const std::string prefix = TempPrefix(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = folder / (prefix + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                         std::to_string(rd() % 100000));
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A file nobody may write: one without any write permission (which binds
// root too), or one this process may not write.
bool IsReadOnly(const fs::path& file, mode_t mode) {
  if ((mode & 0222) == 0) return true;
  if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0) return false;
  return errno == EACCES || errno == EPERM || errno == EROFS;
}

constexpr std::size_t kBufferSize = 1 << 18;

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(const fs::path& path, FileAccess access)
    : path_(path), target_(ResolveTarget(path)), access_(access) {
  struct stat old {};
  existed_ = ::stat(target_.c_str(), &old) == 0;
  if (existed_ && S_ISDIR(old.st_mode)) ThrowWrite(path_, EISDIR);
  // The rename would replace a read-only file all the same; the user made it
  // read-only so that it stays as it is.
  if (existed_ && IsReadOnly(target_, old.st_mode))
    throw FileWriteError("Cannot write \"" + path_.string() + "\": the file is read-only.");
  oldMode_ = old.st_mode & 07777;
  RemoveStaleTemporaries(target_);
  fd_ = OpenUniqueTemp(target_, temp_, access == FileAccess::OwnerOnly ? 0600 : 0666);
  if (fd_ < 0) ThrowWrite(path_, errno);
  buffer_.reserve(kBufferSize);
}

TAtomicFileWriter::~TAtomicFileWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

void TAtomicFileWriter::Fail(int err) {
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  ThrowWrite(path_, err);
}

void TAtomicFileWriter::Write(std::string_view bytes) {
  if (fd_ < 0) ThrowWrite(path_, EBADF);
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    buffer_.assign(bytes);
    Flush();
  } else {
    buffer_.append(bytes);
  }
}

void TAtomicFileWriter::Flush() {
  std::string_view bytes = buffer_;
  const long long limit = g_failAfterBytes.load();
  while (!bytes.empty()) {
    std::size_t chunk = bytes.size();
    if (limit >= 0) {
      if (written_ >= static_cast<std::size_t>(limit)) Fail(ENOSPC);
      chunk = std::min(chunk, static_cast<std::size_t>(limit) - written_);
    }
    const ssize_t n = ::write(fd_, bytes.data(), chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    written_ += static_cast<std::size_t>(n);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  buffer_.clear();
}

void TAtomicFileWriter::Commit() {
  if (fd_ < 0) ThrowWrite(path_, EBADF);
  Flush();
  if (g_failAfterBytes.load() == 0) Fail(ENOSPC);  // a full disk refuses even an empty file
  if (access_ == FileAccess::OwnerOnly) {
    if (::fchmod(fd_, 0600) != 0) Fail(errno);
  } else if (existed_) {
    if (::fchmod(fd_, static_cast<mode_t>(oldMode_)) != 0) Fail(errno);
  }
  if (::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    ThrowWrite(path_, err);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    ThrowWrite(path_, err);
  }
  // Make the rename itself durable; a failure here no longer risks the data.
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes, FileAccess access) {
  TAtomicFileWriter writer(path, access);
  writer.Write(bytes);
  writer.Commit();
}

std::string ReadFileBytes(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    throw FileReadError("Cannot read \"" + path.string() + "\": " + std::strerror(EISDIR));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileReadError("Cannot read \"" + path.string() + "\": " + std::strerror(errno));
  std::string bytes;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw FileReadError("Cannot read \"" + path.string() + "\": read error");
  return bytes;
}

ScopedWriteFault::ScopedWriteFault(std::size_t bytes) { g_failAfterBytes = static_cast<long long>(bytes); }
ScopedWriteFault::~ScopedWriteFault() { g_failAfterBytes = -1; }

}  // namespace tessellink
