#include "accountd/account_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

namespace tessellink::accountd {

namespace {

constexpr const char* kContentType = "text/xml";
constexpr size_t kMaxLoggedUserBytes = 80;

// A user name in a log line: quoted, with control bytes, quotes and backslashes
// escaped so that a name cannot forge log lines.
std::string LogText(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kMaxLoggedUserBytes; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += text[i];
    }
  }
  if (text.size() > kMaxLoggedUserBytes) out += "...";
  out += '"';
  return out;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The address of either end of a connection, as text.
void AddressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size)
                : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ip.clear();
  port = 0;
  if (rc != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// One whole request, already read by the poller, for httplib to parse; its answer
// is collected and sent in one piece.
class RequestStream : public httplib::Stream {
 public:
  RequestStream(int fd, std::string_view request) : fd_(fd), request_(request) {}

  bool is_readable() const override { return !request_.empty(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    size = std::min(size, request_.size());
    std::copy_n(request_.data(), size, ptr);
    request_.remove_prefix(size);
    return static_cast<ssize_t>(size);
  }
  ssize_t write(const char* ptr, size_t size) override {
    answer_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

  const std::string& answer() const { return answer_; }

 private:
  int fd_;
  std::string_view request_;
  std::string answer_;
};

// Blocking, within the socket's send time-out.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

const char* ReasonOf(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
  }
  return "Bad Request";
}

// Runs each accepted connection's task where it is enqueued: the task only hands
// the socket to the poller.
class InlineQueue : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

}  // namespace

// httplib accepts the connections and parses and answers requests; between the
// two, the poller owns every connection.
class AccountServer::Http : public httplib::Server {
 public:
  explicit Http(ConnectionPoller& poller) : poller_(poller) {
    new_task_queue = [] { return new InlineQueue; };
  }

  bool Answer(httplib::Stream& stream, bool close_connection, bool& connection_closed) {
    return process_request(stream, close_connection, connection_closed, nullptr);
  }

  // httplib listens with a backlog of 5: a burst of connections beyond it waits
  // for the clients' SYN retries (a second and more) before being accepted.
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    poller_.Add(sock);
    return true;
  }

  ConnectionPoller& poller_;
};

void LogToStandardError(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

AccountServer::AccountServer(AccountService& service, LogSink log, ConnectionLimits limits)
    : service_(service),
      log_(std::move(log)),
      limits_(limits),
      poller_(*this, limits),
      http_(std::make_unique<Http>(poller_)) {
  httplib::Server& server = *http_;
  const auto seconds = [](std::chrono::milliseconds time) {
    return std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(time).count());
  };
  // What httplib announces and applies to the answers; the poller enforces the rest.
  server.set_keep_alive_max_count(limits.requests_per_connection);
  server.set_keep_alive_timeout(seconds(limits.request_timeout));
  server.set_write_timeout(limits.write_timeout);
  server.set_payload_max_length(limits.request.max_body);
  server.Get("/bmkuserlogin.php", [this](const httplib::Request& request, httplib::Response& response) {
    Serve(request, response, &AccountService::Login);
  });
  server.Get("/test.php", [this](const httplib::Request& request, httplib::Response& response) {
    Serve(request, response, &AccountService::Register);
  });
  server.Get("/tochangepwd.php", [this](const httplib::Request& request, httplib::Response& response) {
    Serve(request, response, &AccountService::ChangePassword);
  });
  server.Get("/forgetpassword.php", [this](const httplib::Request& request, httplib::Response& response) {
    Serve(request, response, &AccountService::ForgetPassword);
  });
  // Unknown paths, other methods and requests the HTTP layer refused still get a
  // reply document, so a misconfigured base URL shows a readable message.
  server.set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
    Outcome outcome;
    outcome.action = "status " + std::to_string(response.status);
    outcome.reply = Failure(response.status == 404 ? "Unknown request." : "Malformed request.");
    response.set_content(MsgDocument(outcome.reply), kContentType);
    Log(request, outcome);
  });
  server.set_exception_handler(
      [this](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        Outcome outcome;
        outcome.action = "exception";
        outcome.reply = Failure(std::string(kServiceFailed));
        response.status = 500;
        response.set_content(MsgDocument(outcome.reply), kContentType);
        Log(request, outcome);
      });
}

AccountServer::~AccountServer() { Stop(); }

int AccountServer::Bind(const std::string& address, int port) {
  if (port < 0 || port > 65535) return -1;
  int bound = port == 0 ? http_->bind_to_any_port(address) : http_->bind_to_port(address, port) ? port : -1;
  if (bound > 0) http_->WidenBacklog();
  return bound;
}

bool AccountServer::Run() {
  in_run_ = true;
  bool served = true;
  if (!stop_requested_) {
    try {
      poller_.Start();
      served = http_->listen_after_bind();
    } catch (const std::exception& error) {
      if (log_) log_("tessellink-accountd: cannot serve: " + std::string(error.what()));
      served = false;
    }
    poller_.Stop();
  }
  in_run_ = false;
  return served || stop_requested_;
}

void AccountServer::Stop() {
  stop_requested_ = true;
  // httplib ignores stop() until its accept loop runs; wait for it when Run() is on its way.
  while (in_run_) {
    if (http_->is_running()) {
      http_->stop();
      return;
    }
    std::this_thread::yield();
  }
}

void AccountServer::Serve(const httplib::Request& request, httplib::Response& response,
                          Outcome (AccountService::*handler)(const QueryValues&)) {
  Outcome outcome;
  // The raw target: httplib's own decoding turns "+" into a blank.
  if (auto query = ParseQuery(QueryOfTarget(request.target))) {
    outcome = (service_.*handler)(*query);
  } else {
    outcome.action = "malformed query";
    outcome.reply = Failure("Malformed request.");
  }
  response.status = 200;
  response.set_content(MsgDocument(outcome.reply), kContentType);
  Log(request, outcome);
}

void AccountServer::Log(const httplib::Request& request, const Outcome& outcome) {
  if (!log_) return;
  std::string line = TimeStamp() + " " + request.remote_addr + " " + request.method + " " + LogText(request.path);
  if (!outcome.user.empty()) line += " user=" + LogText(outcome.user);
  line += " " + outcome.action + " -> ";
  line += outcome.reply.ok ? "OK" : "FALSE " + LogText(outcome.reply.desc);
  log_(line);
}

bool AccountServer::Serve(int fd, std::string_view request, bool last) {
  RequestStream stream(fd, request);
  bool closed = false;
  const bool answered = http_->Answer(stream, last, closed);
  return SendAll(fd, stream.answer()) && answered && !closed;
}

std::string AccountServer::Refusal(int fd, int status) {
  const Reply reply = Failure(status == 408                  ? "The request did not arrive in time."
                              : status == 400 || status == 411 ? "Malformed request."
                                                               : "Request too large.");
  const std::string body = MsgDocument(reply);
  if (log_) {
    std::string ip;
    int port = 0;
    AddressOf(fd, true, ip, port);
    log_(TimeStamp() + " " + ip + " - status " + std::to_string(status) + " -> FALSE " + LogText(reply.desc));
  }
  return "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\nContent-Type: " + kContentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace tessellink::accountd
