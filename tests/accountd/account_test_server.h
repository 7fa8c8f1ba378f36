#pragma once
// The account service in-process on a loopback port, with a temporary database,
// a clock the test sets and a client that escapes queries as the program does.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "accountd/account_server.h"
#include "support/test_support.h"

namespace tessellink::accountd::test {

inline constexpr char kSecretKey[] = "test-secret/key+with=odd chars";
inline constexpr int kTestIterations = 1000;
// Tue, 9 Dec 2008 08:22:05 UTC
inline constexpr std::int64_t kServerTime = 1228810925;

struct MsgResult {
  int status = 0;
  std::string content_type;
  std::string result;
  std::string desc;
  bool ok() const { return result == "OK"; }
};

using Query = std::vector<std::pair<std::string, std::string>>;

// Lower-case hexadecimal MD5 of the text, as the program sends passwords.
std::string Md5Hex(const std::string& text);

// The program's escaping of one query value: EscapeUrl plus "&", "=" and "?".
std::string EscapeValue(const std::string& value);

// "Tue, 9 Dec 2008 16:22:05 +0800" for a Unix time and a zone offset in minutes.
std::string RequestDate(std::int64_t unix_seconds, int offset_minutes);

// Base64 HMAC-SHA1 through OpenSSL's EVP_MAC interface and a Base64 coder of its own.
std::string ExpectedSignature(const std::string& key, const std::string& text);

// "%XX" → byte, as the program reads the signature.
std::string PercentDecodeForTest(const std::string& text);

class AccountTestServer {
 public:
  explicit AccountTestServer(ConnectionLimits limits = {});
  ~AccountTestServer();

  // GET path with the query escaped value by value.
  MsgResult Get(const std::string& path, const Query& query);
  // GET a target exactly as written.
  MsgResult GetRaw(const std::string& target);

  MsgResult Register(const std::string& user, const std::string& password, const std::string& email);
  MsgResult Login(const std::string& user, const std::string& password);
  MsgResult Sign(const std::string& user, const std::string& password, const std::string& string_to_sign);

  // An account written straight into the database, past the registration checks, as
  // accounts registered under older rules are.
  void AddAccountDirectly(const std::string& user, const std::string& password);

  std::filesystem::path database() const { return dir_ / "accounts.sqlite"; }
  void set_now(std::int64_t now) { now_ = now; }
  std::vector<std::string> log_lines();
  int port() const { return port_; }

 private:
  tessellink::test::TempDir dir_;
  std::atomic<std::int64_t> now_{kServerTime};
  std::mutex log_mutex_;
  std::vector<std::string> log_;
  std::unique_ptr<AccountStore> store_;
  std::unique_ptr<AccountService> service_;
  std::unique_ptr<AccountServer> server_;
  std::thread thread_;
  int port_ = -1;
};

MsgResult ParseMsg(const httplib::Result& result);

// A plain TCP connection to 127.0.0.1, for requests no HTTP client would send.
class RawConnection {
 public:
  explicit RawConnection(int port);  // throws std::runtime_error when it cannot connect
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the service stopped taking bytes (closed, reset, or nothing taken for 10 s).
  bool Send(std::string_view bytes);
  // Sends `chunk` again and again until `total` bytes went or Send fails; the bytes that went.
  size_t Flood(std::string_view chunk, size_t total);
  // What arrives until the service closes the connection or `timeout` passes.
  std::string Receive(std::chrono::milliseconds timeout);
  // True when the service has closed the connection; waits at most `timeout`.
  bool ClosedWithin(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

// "HTTP/1.1 431 Request Header Fields Too Large" of a raw answer, or empty.
std::string StatusLine(const std::string& answer);

}  // namespace tessellink::accountd::test
