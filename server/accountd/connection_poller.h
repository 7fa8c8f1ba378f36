#pragma once
// Reads the requests of every open connection with one thread, so that a
// connection that sends nothing, or sends slowly, costs a socket and a small
// buffer but never a worker: only whole requests within the size limits go to
// the workers. A request must arrive whole within the request time-out from the
// moment its connection waits for it (after connecting, or after the previous
// answer), so idle keep-alive connections and trickling clients are closed too.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "accountd/request_framing.h"

namespace httplib {
class ThreadPool;
}

namespace tessellink::accountd {

struct ConnectionLimits {
  RequestLimits request;
  std::chrono::milliseconds request_timeout{5000};
  std::chrono::milliseconds write_timeout{5000};  // for one answer
  // Open connections at most (fewer when the process may not open that many files);
  // at the limit the one that has waited longest for its request is closed.
  size_t max_connections = 1000;
  size_t workers = 8;
  size_t requests_per_connection = 100;
};

class ConnectionHandler {
 public:
  virtual ~ConnectionHandler() = default;
  // Answers one whole request on `fd`, on a worker thread; `last` asks to close the
  // connection after it. False: close it anyway.
  virtual bool Serve(int fd, std::string_view request, bool last) = 0;
  // The whole answer that refuses a request with this status (400, 408, 411, 413, 414
  // or 431); runs on the poller's thread, which sends it and closes the connection.
  virtual std::string Refusal(int fd, int status) = 0;
};

class ConnectionPoller {
 public:
  ConnectionPoller(ConnectionHandler& handler, ConnectionLimits limits);
  ~ConnectionPoller();  // Stop()
  ConnectionPoller(const ConnectionPoller&) = delete;
  ConnectionPoller& operator=(const ConnectionPoller&) = delete;

  // Throws std::system_error when the system refuses an epoll or event descriptor.
  void Start();
  // Closes every connection and waits for the workers. Safe to call twice.
  void Stop();
  // Takes over an accepted connection, from any thread; closed at once when stopped.
  void Add(int fd);

  size_t max_connections() const { return max_connections_; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class State { kReading, kServing, kDraining };
  struct Connection {
    State state = State::kReading;
    std::string received;
    Clock::time_point deadline;
    size_t requests = 0;
    size_t drained = 0;
  };

  void Loop();
  void Wake();
  void Accept(int fd);
  void Read(int fd, Connection& connection);
  void Drain(int fd, Connection& connection);
  // Hands a whole request to a worker, refuses, or waits for more bytes (the
  // connection is watched).
  void Decide(int fd, Connection& connection);
  void Refuse(int fd, Connection& connection, int status);
  void Close(int fd);
  // False when the connection could not be watched and was closed.
  bool Watch(int fd);
  void Expire(Clock::time_point now);
  // From a worker: the answer went out; `keep` when the connection may carry another request.
  void Resume(int fd, bool keep);

  ConnectionHandler& handler_;
  ConnectionLimits limits_;
  size_t max_connections_;
  int epoll_ = -1;
  int wake_ = -1;
  std::thread thread_;
  std::unique_ptr<httplib::ThreadPool> workers_;
  std::unordered_map<int, Connection> connections_;  // the poller's thread only

  std::mutex mutex_;  // guards what follows
  bool started_ = false;
  bool stop_requested_ = false;
  bool stopped_ = false;
  std::vector<int> added_;
  std::vector<std::pair<int, bool>> resumed_;
};

}  // namespace tessellink::accountd
