#pragma once
// The account service over HTTP: routes, reply documents and one log line per request.
// httplib parses and answers each request; the connections themselves, with their
// time-outs and size limits, belong to a ConnectionPoller, so that slow or idle
// clients and oversized requests cannot hold the workers or the memory.

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "accountd/account_service.h"
#include "accountd/connection_poller.h"

namespace tessellink::accountd {

using LogSink = std::function<void(const std::string& line)>;

// Writes the line and a line break to standard error, one line at a time.
void LogToStandardError(const std::string& line);

class AccountServer : private ConnectionHandler {
 public:
  AccountServer(AccountService& service, LogSink log = LogToStandardError, ConnectionLimits limits = {});
  ~AccountServer();  // stops; the thread in Run() must have returned before destruction
  AccountServer(const AccountServer&) = delete;
  AccountServer& operator=(const AccountServer&) = delete;

  // Binds and listens; port 0 picks a free one. Returns the port, or -1 on failure.
  int Bind(const std::string& address, int port);
  // Serves until Stop(). False when serving could not start.
  bool Run();
  // From any thread, before, during or after Run().
  void Stop();

 private:
  class Http;

  void Serve(const httplib::Request& request, httplib::Response& response,
             Outcome (AccountService::*handler)(const QueryValues&));
  void Log(const httplib::Request& request, const Outcome& outcome);
  bool Serve(int fd, std::string_view request, bool last) override;
  std::string Refusal(int fd, int status) override;

  AccountService& service_;
  LogSink log_;
  ConnectionLimits limits_;
  ConnectionPoller poller_;
  std::unique_ptr<Http> http_;
  std::atomic<bool> in_run_{false};
  std::atomic<bool> stop_requested_{false};
};

}  // namespace tessellink::accountd
