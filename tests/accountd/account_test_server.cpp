/*
 * Test support for the account service. AccountTestServer builds a store, the service and an HTTP
 * server in that order, binds a loopback port that the system picks, and runs the server on its
 * own thread until it is destroyed. Requests go out through Get, which percent-escapes the query
 * values, and then GetRaw, which sends the target unchanged with a fresh HTTP client and parses
 * the Msg XML reply into a MsgResult. The service's clock reads now_, and log lines are collected
 * under log_mutex_ because the server thread writes them while the test thread reads them.
 * RawConnection gives byte-level socket access, and the free functions compute digests, signatures
 * and request dates for tests to compare with.
 */
#include "accountd/account_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

namespace tessellink::accountd::test {

namespace {

// Takes the text from the first open tag up to the next close tag after it; "<Desc>x</Desc>" with
// the Desc tags gives "x". If either tag is missing the result is empty.
std::string Between(const std::string& body, const std::string& open, const std::string& close) {
  size_t start = body.find(open);
  if (start == std::string::npos) return {};
  start += open.size();
  size_t end = body.find(close, start);
  return end == std::string::npos ? std::string() : body.substr(start, end - start);
}

// &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<". After each replacement the
// search resumes one position past the replacement point.
std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

}  // namespace

// Lowercase hex of the MD5 digest, 32 characters long; throws if OpenSSL fails.
std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr)) throw std::runtime_error("md5");
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

// Percent-encodes control bytes, bytes from 128 up, and space # % * + < > & = ? with uppercase
// hex. Everything else, such as / @ ' and backslash, passes through. "a&b" becomes "a%26b", and a
// UTF-8 é becomes "%C3%A9".
std::string EscapeValue(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 128 || std::string_view(" #%*+<>&=?").find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string RequestDate(std::int64_t unix_seconds, int offset_minutes) {
  // The offset is added before gmtime_r so the fields show local time. The offset's sign and HHMM
  // are then appended: 330 minutes prints "+0530" and -90 prints "-0130".
  std::time_t local = static_cast<std::time_t>(unix_seconds + offset_minutes * 60);
  std::tm parts{};
  gmtime_r(&local, &parts);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int offset = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02d%02d", kDays[parts.tm_wday], parts.tm_mday,
                kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec,
                offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

// HMAC-SHA1 of text under key, encoded as standard Base64 with '=' padding. A 20-byte SHA-1 MAC
// makes seven groups of three bytes, the last holding only two, so the result is 28 characters
// ending in one '='.
std::string ExpectedSignature(const std::string& key, const std::string& text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  size_t size = 0;
  if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA1", nullptr, key.data(), key.size(),
                 reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, sizeof mac, &size)) {
    throw std::runtime_error("hmac");
  }
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < size; i += 3) {
    // Missing bytes of the last group count as zero, and the positions they would fill become '='.
    unsigned value = mac[i] << 16;
    if (i + 1 < size) value |= mac[i + 1] << 8;
    if (i + 2 < size) value |= mac[i + 2];
    out += kAlphabet[(value >> 18) & 63];
    out += kAlphabet[(value >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(value >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[value & 63] : '=';
  }
  return out;
}

// A '%' is decoded only when two more characters follow it, so a trailing "%4" is copied
// unchanged; "a%20b" gives "a b".
std::string PercentDecodeForTest(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

MsgResult ParseMsg(const httplib::Result& result) {
  MsgResult msg;
  // No response at all, as when the connection fails, gives a default MsgResult.
  if (!result) return msg;
  msg.status = result->status;
  msg.content_type = result->get_header_value("Content-Type");
  msg.result = Unescape(Between(result->body, "<Result>", "</Result>"));
  msg.desc = Unescape(Between(result->body, "<Desc>", "</Desc>"));
  return msg;
}

AccountTestServer::AccountTestServer(ConnectionLimits limits) {
  // Each part is built from the one before: the service from the store, then the server from the
  // service, so this order cannot change.
  store_ = std::make_unique<AccountStore>(database());
  ServiceConfig config{kSecretKey, kTestIterations, [this] { return now_.load(); }};
  service_ = std::make_unique<AccountService>(*store_, config);
  server_ = std::make_unique<AccountServer>(*service_, [this](const std::string& line) {
    std::lock_guard lock(log_mutex_);
    log_.push_back(line);
  }, limits);
  // Port 0 asks the system for a free port; Bind returns the real number, and the thread starts
  // only once binding has succeeded.
  port_ = server_->Bind("127.0.0.1", 0);
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  thread_ = std::thread([this] { server_->Run(); });
}

AccountTestServer::~AccountTestServer() {
  // Stop lets Run return so that join can finish; a std::thread that is still joinable calls
  // std::terminate when destroyed.
  server_->Stop();
  thread_.join();
}

std::vector<std::string> AccountTestServer::log_lines() {
  std::lock_guard lock(log_mutex_);
  // Returns a copy, so the caller can read it while the server thread goes on logging.
  return log_;
}

void AccountTestServer::AddAccountDirectly(const std::string& user, const std::string& password) {
  // Stores the hash of the password's MD5 hex, as requests send it, but skips the service's name
  // checks. Any result from Add other than kAdded throws.
  Account account{user, "old@example.org", HashDigest(Md5Hex(password), kTestIterations)};
  if (store_->Add(account, kServerTime) != AddResult::kAdded) throw std::runtime_error("cannot add " + user);
}

MsgResult AccountTestServer::GetRaw(const std::string& target) {
  httplib::Client client("127.0.0.1", port_);
  // With URL encoding off the target goes out exactly as given, so tests can send malformed
  // escapes and repeated parameters.
  client.set_url_encode(false);
  return ParseMsg(client.Get(target));
}

MsgResult AccountTestServer::Get(const std::string& path, const Query& query) {
  std::string target = path;
  // Names are used as given and only values are escaped; UserName "a b" on /test.php gives
  // "/test.php?UserName=a%20b".
  for (size_t i = 0; i < query.size(); ++i) {
    target += i == 0 ? '?' : '&';
    target += query[i].first + "=" + EscapeValue(query[i].second);
  }
  return GetRaw(target);
}

MsgResult AccountTestServer::Register(const std::string& user, const std::string& password,
                                     const std::string& email) {
  return Get("/test.php", {{"UserName", user}, {"Password", Md5Hex(password)}, {"EMail", email}});
}

MsgResult AccountTestServer::Login(const std::string& user, const std::string& password) {
  return Get("/bmkuserlogin.php", {{"UserName", user}, {"Password", Md5Hex(password)}});
}

MsgResult AccountTestServer::Sign(const std::string& user, const std::string& password,
                                 const std::string& string_to_sign) {
  return Get("/bmkuserlogin.php",
             {{"UserName", user}, {"Password", Md5Hex(password)}, {"Auth", string_to_sign}});
}

RawConnection::RawConnection(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  // A ten-second send timeout makes Send fail instead of blocking when the service stops reading.
  timeval timeout{10, 0};
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

RawConnection::~RawConnection() { close(fd_); }

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into
    // an error return instead of SIGPIPE.
    ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

size_t RawConnection::Flood(std::string_view chunk, size_t total) {
  size_t sent = 0;
  while (sent < total && Send(chunk)) sent += chunk.size();
  return sent;
}

std::string RawConnection::Receive(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string answer;
  char buffer[4096];
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd_, POLLIN, 0};
    // Returns what has arrived once the time is up, when nothing more arrives within the time
    // left, or when the peer closes or fails.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return answer;
    ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return answer;
    answer.append(buffer, static_cast<size_t>(got));
  }
}

bool RawConnection::ClosedWithin(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[4096];
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd_, POLLIN, 0};
    // A negative time left is clamped to 0, because a negative poll timeout would wait forever.
    int polled = poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (polled <= 0) return false;
    // Anything the service still answers is read past; the end of the stream is what counts.
    ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    // A read of zero bytes is the orderly end of the stream; an error other than EAGAIN or EINTR,
    // such as a reset, also counts as closed.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
}

std::string StatusLine(const std::string& answer) {
  // The answer's first line without its CRLF, such as "HTTP/1.1 200 OK"; empty when no CRLF
  // arrived.
  size_t end = answer.find("\r\n");
  return end == std::string::npos ? std::string() : answer.substr(0, end);
}

}  // namespace tessellink::accountd::test
