#include "accountd/connection_poller.h"

#include <httplib.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tessellink::accountd {

namespace {

// After a refusal the client may still be sending; reading a little more before
// closing lets it see the answer instead of a reset.
constexpr size_t kMaxDrainBytes = 1 << 20;
constexpr std::chrono::milliseconds kDrainTime{1000};
// Descriptors the process keeps for itself: standard streams, the listening
// socket, epoll, the database and its journal, ...
constexpr size_t kReservedFiles = 64;
constexpr int kMaxEvents = 64;

size_t OpenFilesAllowed(size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  const size_t usable = limit.rlim_cur > kReservedFiles ? limit.rlim_cur - kReservedFiles : 1;
  return std::max<size_t>(1, std::min(wanted, usable));
}

}  // namespace

ConnectionPoller::ConnectionPoller(ConnectionHandler& handler, ConnectionLimits limits)
    : handler_(handler), limits_(limits), max_connections_(OpenFilesAllowed(limits.max_connections)) {}

ConnectionPoller::~ConnectionPoller() { Stop(); }

void ConnectionPoller::Start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    int error = errno;
    close(epoll_);
    epoll_ = -1;
    throw std::system_error(error, std::generic_category(), "eventfd");
  }
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wake_;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
  workers_ = std::make_unique<httplib::ThreadPool>(std::max<size_t>(1, limits_.workers));
  started_ = true;
  thread_ = std::thread([this] { Loop(); });
}

void ConnectionPoller::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!started_ || stop_requested_) return;
    stop_requested_ = true;
  }
  Wake();
  thread_.join();
  // Requests still being answered finish; Resume() then closes their connections.
  workers_->shutdown();
  close(wake_);
  close(epoll_);
}

void ConnectionPoller::Add(int fd) {
  {
    std::lock_guard lock(mutex_);
    if (started_ && !stopped_) {
      added_.push_back(fd);
      fd = -1;
    }
  }
  if (fd >= 0) {
    close(fd);
    return;
  }
  Wake();
}

void ConnectionPoller::Resume(int fd, bool keep) {
  {
    std::lock_guard lock(mutex_);
    if (!stopped_) {
      resumed_.emplace_back(fd, keep);
      fd = -1;
    }
  }
  if (fd >= 0) {
    shutdown(fd, SHUT_RDWR);
    close(fd);
    return;
  }
  Wake();
}

void ConnectionPoller::Wake() {
  const std::uint64_t one = 1;
  ssize_t ignored = write(wake_, &one, sizeof one);
  (void)ignored;
}

void ConnectionPoller::Loop() {
  epoll_event events[kMaxEvents];
  while (true) {
    std::vector<int> added;
    std::vector<std::pair<int, bool>> resumed;
    bool stop = false;
    {
      std::lock_guard lock(mutex_);
      stopped_ = stop = stop_requested_;
      added.swap(added_);
      resumed.swap(resumed_);
    }
    if (stop) {
      for (int fd : added) close(fd);
      for (const auto& [fd, keep] : resumed) Close(fd);
      // Connections still being answered are closed by Resume().
      for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->second.state == State::kServing) {
          ++it;
          continue;
        }
        shutdown(it->first, SHUT_RDWR);
        close(it->first);
        it = connections_.erase(it);
      }
      return;
    }
    for (int fd : added) Accept(fd);
    for (const auto& [fd, keep] : resumed) {
      auto it = connections_.find(fd);
      if (it == connections_.end()) continue;
      if (!keep) {
        Close(fd);
        continue;
      }
      it->second.state = State::kReading;
      it->second.deadline = Clock::now() + limits_.request_timeout;
      if (!Watch(fd)) continue;
      // The client may have sent its next request already.
      Decide(fd, it->second);
    }

    Expire(Clock::now());
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [fd, connection] : connections_) {
      if (connection.state != State::kServing) next = std::min(next, connection.deadline);
    }
    int timeout = -1;
    if (next != Clock::time_point::max()) {
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60000));
    }
    int ready = epoll_wait(epoll_, events, kMaxEvents, timeout);
    if (ready < 0 && errno != EINTR) {
      // Nothing can be served any more: end as Stop() would.
      std::lock_guard lock(mutex_);
      stop_requested_ = true;
      continue;
    }
    for (int i = 0; i < ready; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_) {
        std::uint64_t count;
        ssize_t ignored = read(wake_, &count, sizeof count);
        (void)ignored;
        continue;
      }
      auto it = connections_.find(fd);
      if (it == connections_.end()) continue;
      if (it->second.state == State::kReading) {
        Read(fd, it->second);
      } else if (it->second.state == State::kDraining) {
        Drain(fd, it->second);
      }
    }
  }
}

void ConnectionPoller::Accept(int fd) {
  if (connections_.size() >= max_connections_) {
    // Make room by closing the connection that has waited longest: a client whose
    // request is on its way is done within moments, one that holds a place is not.
    auto oldest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->second.state == State::kServing) continue;
      if (oldest == connections_.end() || it->second.deadline < oldest->second.deadline) oldest = it;
    }
    if (oldest == connections_.end()) {
      close(fd);
      return;
    }
    Close(oldest->first);
  }
  connections_[fd].deadline = Clock::now() + limits_.request_timeout;
  Watch(fd);
}

bool ConnectionPoller::Watch(int fd) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = fd;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0) return true;
  Close(fd);
  return false;
}

void ConnectionPoller::Read(int fd, Connection& connection) {
  // One byte past the largest request the limits let through, so that too much shows.
  const size_t capacity = limits_.request.max_head + limits_.request.max_body + 1;
  char chunk[16 * 1024];
  const size_t room = capacity > connection.received.size() ? capacity - connection.received.size() : 0;
  if (room == 0) {
    Decide(fd, connection);  // the limits decide at this size; nothing more is read
    return;
  }
  ssize_t got = recv(fd, chunk, std::min(room, sizeof chunk), MSG_DONTWAIT);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    Close(fd);  // the client went; nothing to answer
    return;
  }
  if (got > 0) connection.received.append(chunk, static_cast<size_t>(got));
  Decide(fd, connection);
}

void ConnectionPoller::Decide(int fd, Connection& connection) {
  const Frame frame = FrameRequest(connection.received, limits_.request);
  if (frame.status == FrameStatus::kIncomplete) return;
  if (frame.status != FrameStatus::kComplete) {
    Refuse(fd, connection, StatusOf(frame.status));
    return;
  }
  // The worker owns the socket until Resume(); the poller does not watch it meanwhile.
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  connection.state = State::kServing;
  std::string request = connection.received.substr(0, frame.size);
  connection.received.erase(0, frame.size);
  connection.received.shrink_to_fit();
  const bool last = ++connection.requests >= limits_.requests_per_connection;
  workers_->enqueue([this, fd, request = std::move(request), last] {
    bool keep = false;
    try {
      keep = handler_.Serve(fd, request, last) && !last;
    } catch (...) {
      keep = false;
    }
    Resume(fd, keep);
  });
}

void ConnectionPoller::Refuse(int fd, Connection& connection, int status) {
  const std::string answer = handler_.Refusal(fd, status);
  // Small enough for the socket buffer; a client that reads nothing loses it.
  ssize_t sent = send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  (void)sent;
  shutdown(fd, SHUT_WR);
  connection.state = State::kDraining;
  connection.received = std::string();
  connection.drained = 0;
  connection.deadline = Clock::now() + kDrainTime;
}

void ConnectionPoller::Drain(int fd, Connection& connection) {
  char chunk[16 * 1024];
  ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (got > 0) connection.drained += static_cast<size_t>(got);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
      connection.drained > kMaxDrainBytes) {
    Close(fd);
  }
}

void ConnectionPoller::Expire(Clock::time_point now) {
  std::vector<int> expired;
  for (const auto& [fd, connection] : connections_) {
    if (connection.state != State::kServing && connection.deadline <= now) expired.push_back(fd);
  }
  for (int fd : expired) {
    Connection& connection = connections_.at(fd);
    // A request begun and not finished in time is answered; a quiet connection just closes.
    if (connection.state == State::kReading && !connection.received.empty()) {
      Refuse(fd, connection, 408);
    } else {
      Close(fd);
    }
  }
}

void ConnectionPoller::Close(int fd) {
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  connections_.erase(fd);
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

}  // namespace tessellink::accountd
