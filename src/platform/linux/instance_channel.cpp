#include "platform/linux/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/instance_channel.h"

namespace tessellink {

namespace {

using Clock = std::chrono::steady_clock;

bool Address(const std::filesystem::path& path, sockaddr_un& address) {
  const std::string text = path.string();
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (text.empty() || text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

}  // namespace

int ListenOnInstanceChannel(const std::filesystem::path& path) {
  sockaddr_un address{};
  if (!Address(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Only a socket is ever removed: whatever else stands there is not ours to delete.
  struct stat st {};
  if (::lstat(address.sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(address.sun_path);
  // The socket is made reachable by the user only before anybody can connect.
  const mode_t old = ::umask(0077);
  const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(old);
  if (bound != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TSendResult SendToInstance(const std::filesystem::path& path, std::string_view text,
                           std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  sockaddr_un address{};
  if (!Address(path, address)) return TSendResult::Failed;
  // In a shared temp folder somebody else's socket could wait under the name.
  struct stat st {};
  if (::lstat(address.sun_path, &st) != 0) return TSendResult::NoInstance;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return TSendResult::Failed;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return TSendResult::Failed;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // A local connect completes at once or fails (refused, no file, a full
  // backlog); each means no instance has taken it yet.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return TSendResult::NoInstance;
  const std::string frame = ChannelFrame(text);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return TSendResult::Failed;
    } else {
      return TSendResult::Failed;
    }
  }
  for (;;) {
    if (!WaitFor(fd, POLLIN, deadline)) return TSendResult::Failed;
    char ack = 0;
    const ssize_t n = ::recv(fd, &ack, 1, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n == 1 && ack == kChannelAck ? TSendResult::Delivered : TSendResult::Failed;
  }
}

}  // namespace tessellink
