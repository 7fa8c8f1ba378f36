// The account service under hostile load, as a process of its own:
//  - hold: 32 idle connections and 8 that send one byte every 250 ms (for at
//    most 15 s), while a client logs in 20 times; prints the login times and when the service
//    closed the idle and the slow connections;
//  - flood: 8 connections that each try to send 100 MB of header lines, then 8
//    that announce and send a 100 MB body; prints what each was answered, how
//    much it got to send, and the service's memory (VmHWM, VmRSS from /proc).
// Usage: accountd_load [hold [IDLE]|flood] (both without an argument; IDLE
// connections in place of 32).

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

static const std::string kBenchTestDataDir =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "data").string();
#define TESSELLINK_TEST_DATA_DIR kBenchTestDataDir
#include "../tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kDigest = "5eb65d433a752f20d1da4eb86c784c8a";  // MD5("secret")

// Uses the steady clock, so the measured times do not move if the wall clock is changed during a
// run.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Scans /proc/<pid>/status for the first line that starts with key; rfind(key, 0) == 0 is a prefix
// test. stol skips the padding and stops at the unit, so "VmRSS:   51200 kB" gives 51200. Returns
// -1 when the file cannot be read or no line matches.
long StatusKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// True once the peer has closed (or reset) the connection; never blocks.
bool PeerClosed(int fd) {
  // A zero timeout makes poll a check only. POLLRDHUP reports that the peer shut down its side.
  // When only POLLIN is set, peeking one byte tells the two cases apart: recv returns 0 at end of
  // stream, while pending data means the connection is still open.
  pollfd ready{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&ready, 1, 0) <= 0) return false;
  if (ready.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
  char byte;
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// The status line of whatever the service answered, or how the connection ended.
std::string Answer(int fd) {
  // Reads until a CRLF arrives, so only the status line is kept. If the peer closes or the 10 s
  // receive timeout expires after some bytes came, the partial text is returned as it is.
  std::string text;
  char buffer[4096];
  while (text.find("\r\n") == std::string::npos) {
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got == 0) return text.empty() ? "closed without an answer" : text;
    if (got < 0) return text.empty() ? std::string("no answer: ") + std::strerror(errno) : text;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text.substr(0, text.find("\r\n"));
}

// Starts the service binary with port 0, a fresh database and a key file in a per-process
// temporary folder. It waits for the port, then registers loaduser through test.php and throws
// unless the reply holds an OK result. Every mode in main builds its own Service, so each one
// starts from a new process and database.
class Service {
 public:
  Service() : folder_(fs::temp_directory_path() / ("accountd_load." + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "secret.key") << "load-test-secret\n";
    // /proc/self/exe names this benchmark, so the service binary must sit in the same directory.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "tessellink-accountd";
    process_ = std::make_unique<tessellink::test::ChildProcess>(
        std::vector<std::string>{program.string(), "--port", "0", "--database", (folder_ / "accounts.sqlite").string(),
                                 "--secret-key-file", (folder_ / "secret.key").string()},
        folder_ / "accountd.log");
    // With --port 0 the number is not known in advance; port_ takes what WaitForListening returns.
    port_ = process_->WaitForListening();
    httplib::Client client("127.0.0.1", port_);
    // Keeps the %40 in the query as written instead of encoding it a second time.
    client.set_url_encode(false);
    auto reply = client.Get(std::string("/test.php?UserName=loaduser&EMail=l%40x&Password=") + kDigest);
    if (!reply || reply->body.find("<Result>OK</Result>") == std::string::npos)
      throw std::runtime_error("registration failed");
  }
  ~Service() {
    // The process is stopped before its folder is removed, since it still holds the database and
    // log files.
    process_->Stop();
    fs::remove_all(folder_);
  }
  int port() const { return port_; }
  pid_t pid() const { return process_->pid(); }

 private:
  fs::path folder_;
  std::unique_ptr<tessellink::test::ChildProcess> process_;
  int port_ = 0;
};

void Hold(Service& service, int kIdle) {
  constexpr int kSlow = 8, kLogins = 20;
  const auto start = Clock::now();
  std::vector<int> idle;
  for (int i = 0; i < kIdle; ++i) idle.push_back(Connect(service.port()));
  std::atomic<bool> stop{false};
  std::vector<double> slowClosed(kSlow, -1);
  std::vector<std::thread> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.emplace_back([&, i] {
      int fd = Connect(service.port());
      const std::string line = "GET /bmkuserlogin.php?UserName=loaduser&Password=";
      // at wraps to 0 after the last character, so the request line never gets its version and
      // line end and can never complete. Each thread writes only its own slowClosed[i], which
      // stays -1 unless a send fails or a close is seen before stop or 15 s.
      for (size_t at = 0; !stop && SecondsSince(start) < 15; at = (at + 1) % line.size()) {
        if (send(fd, &line[at], 1, MSG_NOSIGNAL) != 1 || PeerClosed(fd)) {
          slowClosed[i] = SecondsSince(start);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
      close(fd);
    });
  }
  // The first send happens before the first sleep, so after 300 ms every slow connection has begun
  // its request before any login.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  std::vector<double> times;
  int answered = 0, idleOpenAtFirst = 0;
  for (int fd : idle) idleOpenAtFirst += !PeerClosed(fd);
  // Each login uses a new client with a 30 s read timeout. Failed logins still add a time, but
  // answered counts only replies whose body holds the OK result.
  for (int i = 0; i < kLogins; ++i) {
    httplib::Client client("127.0.0.1", service.port());
    client.set_read_timeout(30, 0);
    const auto begin = Clock::now();
    auto reply = client.Get(std::string("/bmkuserlogin.php?UserName=loaduser&Password=") + kDigest);
    times.push_back(SecondsSince(begin));
    answered += reply && reply->body.find("<Result>OK</Result>") != std::string::npos;
  }
  std::vector<double> idleClosed(kIdle, -1);
  // Checks the idle sockets every 50 ms until every idle and slow connection has a close time, or
  // until 20 s have passed since start.
  while (SecondsSince(start) < 20) {
    for (int i = 0; i < kIdle; ++i)
      if (idleClosed[i] < 0 && PeerClosed(idle[i])) idleClosed[i] = SecondsSince(start);
    if (std::none_of(idleClosed.begin(), idleClosed.end(), [](double t) { return t < 0; }) &&
        std::none_of(slowClosed.begin(), slowClosed.end(), [](double t) { return t < 0; }))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The slow threads are stopped and joined before the idle sockets are closed. Otherwise those
  // threads would still be sending.
  stop = true;
  for (auto& thread : slow) thread.join();
  for (int fd : idle) close(fd);

  // Sorting makes times[size / 2] the median; with 20 logins that is index 10, the 11th fastest.
  std::sort(times.begin(), times.end());
  std::printf("hold: %d idle + %d slow connections; %d of them open when the first login started\n", kIdle, kSlow,
              idleOpenAtFirst);
  std::printf("hold: %d of %d logins answered OK; time min %.3f s, median %.3f s, max %.3f s\n", answered, kLogins,
              times.front(), times[times.size() / 2], times.back());
  // Entries still at -1 count as open and are left out of the range; for example {-1, 2.0, 3.5}
  // prints 2.0 to 3.5 with 1 still open.
  auto range = [](const std::vector<double>& closed, const char* what) {
    int open = 0;
    double first = 1e9, last = 0;
    for (double t : closed) {
      if (t < 0) {
        ++open;
        continue;
      }
      first = std::min(first, t);
      last = std::max(last, t);
    }
    if (open == static_cast<int>(closed.size()))
      std::printf("hold: no %s connection was closed by the service within 20 s\n", what);
    else
      std::printf("hold: %s connections closed by the service after %.1f to %.1f s (%d still open at 20 s)\n", what,
                  first, last, open);
  };
  range(idleClosed, "idle");
  range(slowClosed, "slow");
}

void Flood(Service& service, bool body) {
  constexpr int kConnections = 8;
  // 100 << 20 is 104,857,600 bytes. Body chunks of 65,536 bytes reach it in exactly 1,600 sends.
  constexpr size_t kBytes = 100u << 20;
  // VmHWM is the peak resident size and VmRSS the current one, both in kB. Taking them before and
  // after shows whether the flood raised the service's peak.
  const long hwmBefore = StatusKb(service.pid(), "VmHWM:");
  const long rssBefore = StatusKb(service.pid(), "VmRSS:");
  std::vector<size_t> sent(kConnections, 0);
  std::vector<std::string> answers(kConnections);
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < kConnections; ++i) {
    threads.emplace_back([&, i] {
      int fd = Connect(service.port());
      // In header mode the head has no empty line, so every filler line extends the same header
      // block. In body mode the Content-Length line and the blank line make the chunks a body of
      // kBytes.
      std::string head = "GET /bmkuserlogin.php?UserName=loaduser HTTP/1.1\r\nHost: 127.0.0.1\r\n";
      if (body) head += "Content-Length: " + std::to_string(kBytes) + "\r\n\r\n";
      std::string chunk;
      if (body) {
        chunk.assign(64 * 1024, 'b');
      } else {
        // Each filler line is 10 + 990 + 2 = 1,002 bytes, so the loop stops at 66 lines (66,132
        // bytes). The header total can therefore pass kBytes slightly before the loop ends.
        const std::string line = "X-Filler: " + std::string(990, 'h') + "\r\n";
        while (chunk.size() < 64 * 1024) chunk += line;
      }
      send(fd, head.data(), head.size(), MSG_NOSIGNAL);
      while (sent[i] < kBytes) {
        ssize_t put = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (put <= 0) break;
        sent[i] += static_cast<size_t>(put);
      }
      answers[i] = Answer(fd);
      close(fd);
    });
  }
  for (auto& thread : threads) thread.join();
  const double seconds = SecondsSince(start);
  const long hwmAfter = StatusKb(service.pid(), "VmHWM:");
  const long rssAfter = StatusKb(service.pid(), "VmRSS:");
  // A reading 3 s after the flood shows whether the memory was given back.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long rssLater = StatusKb(service.pid(), "VmRSS:");
  const char* what = body ? "100 MB bodies" : "100 MB of headers";
  for (int i = 0; i < kConnections; ++i)
    std::printf("flood (%s): connection %d sent %.2f MB, answer \"%s\"\n", what, i, sent[i] / 1e6,
                answers[i].c_str());
  std::printf("flood (%s): %.1f s; service VmHWM %.1f -> %.1f MiB, VmRSS %.1f -> %.1f MiB, %.1f MiB 3 s later\n",
              what, seconds, hwmBefore / 1024.0, hwmAfter / 1024.0, rssBefore / 1024.0, rssAfter / 1024.0,
              rssLater / 1024.0);
  // A normal login at the end checks that the service still answers.
  httplib::Client client("127.0.0.1", service.port());
  auto reply = client.Get(std::string("/bmkuserlogin.php?UserName=loaduser&Password=") + kDigest);
  std::printf("flood (%s): a login afterwards is %s\n", what,
              reply && reply->body.find("<Result>OK</Result>") != std::string::npos ? "answered OK" : "NOT answered");
}

}  // namespace

// Without an argument both modes run, each against a new Service; flood runs header mode and then
// body mode on one service. atoi turns a non-numeric IDLE into 0.
int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "";
  if (which == "hold" || which.empty()) {
    Service service;
    Hold(service, argc > 2 ? std::atoi(argv[2]) : 32);
  }
  if (which == "flood" || which.empty()) {
    Service service;
    Flood(service, false);
    Flood(service, true);
  }
  return 0;
}
