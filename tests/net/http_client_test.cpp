#include "net/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback_server.h"
#include "support/test_support.h"
#include "support/tls_test_cert.h"

namespace tessellink {
namespace {

using test::LoopbackUrl;
using test::ServerThread;

constexpr char kUserSecretBasic[] = "Basic dXNlcjpzZWNyZXQ=";  // user:secret

THttpReply Send(THttpRequest request) { return THttpClient().Execute(request); }

THttpRequest Request(std::string method, std::string url) {
  THttpRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.connectTimeoutMs = 10000;
  r.timeoutMs = 30000;  // a safety net: no test here should come near it
  return r;
}

// Sets or clears environment variables for one test and restores them after.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() {
    server_.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      res.set_header("X-Reply", "yes");
      res.set_content("hello " + req.get_header_value("X-Req"), "text/plain");
    });
    server_.Put("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      res.status = 201;
      res.set_content(req.method + ":" + req.get_header_value("Content-Type") + ":" + req.body, "text/plain");
    });
    server_.Delete("/item", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + " done", "text/plain");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/hello");
    });
    server_.Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Authorization") == kUserSecretBasic) {
        res.set_content("welcome", "text/plain");
      } else {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"test\"");
      }
    });
    server_.Put("/big", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Received", std::to_string(req.body.size()));
      res.set_content(std::string(70000, 'r'), "application/octet-stream");
    });
    server_.Get("/large", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(200000, 'L'), "application/octet-stream");
    });
    thread_.emplace(server_);
  }

  std::string Url(const std::string& path) const { return thread_->url(path); }

  httplib::Server server_;
  std::atomic<int> hits_{0};
  std::optional<ServerThread> thread_;
};

TEST_F(HttpClientTest, GetPutHeadAndOtherMethodsCarryHeadersAndBodies) {
  THttpRequest get = Request("GET", Url("/hello"));
  get.headers = {"X-Req: 42"};
  const THttpReply got = Send(get);
  EXPECT_TRUE(got.Answered()) << got.transportError;
  EXPECT_EQ(got.statusCode, 200);
  EXPECT_EQ(got.statusText, "OK");
  EXPECT_EQ(got.body, "hello 42");
  EXPECT_EQ(HeaderValue(got, "x-reply"), "yes");
  for (const std::string& line : got.headers) EXPECT_EQ(line.find("HTTP/"), std::string::npos) << line;

  THttpRequest put = Request("PUT", Url("/echo"));
  put.headers = {"Content-Type: binary/octet-stream"};
  put.body = std::string("line\none\0two", 12);
  const THttpReply putReply = Send(put);
  EXPECT_EQ(putReply.statusCode, 201);
  EXPECT_EQ(putReply.statusText, "Created");
  EXPECT_EQ(putReply.body, "PUT:binary/octet-stream:" + put.body);
  EXPECT_EQ(putReply.bytesSent, 12);

  // An empty PUT still sends its (empty) body.
  const THttpReply emptyPut = Send(Request("PUT", Url("/echo")));
  EXPECT_EQ(emptyPut.body, "PUT::");

  const THttpReply head = Send(Request("HEAD", Url("/hello")));
  EXPECT_EQ(head.statusCode, 200);
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(HeaderValue(head, "Content-Length"), "6");

  const THttpReply del = Send(Request("DELETE", Url("/item")));
  EXPECT_EQ(del.body, "DELETE done");
}

TEST_F(HttpClientTest, RedirectsAreReturnedNotFollowed) {
  const THttpReply reply = Send(Request("GET", Url("/redirect")));
  EXPECT_EQ(reply.statusCode, 302);
  EXPECT_EQ(reply.statusText, "Found");
  EXPECT_EQ(HeaderValue(reply, "Location"), "/hello");
  EXPECT_EQ(hits_, 0);
}

TEST_F(HttpClientTest, BasicAuthentication) {
  struct Case {
    std::optional<std::pair<std::string, std::string>> auth;
    int status;
  };
  const Case cases[] = {{std::make_pair("user", "secret"), 200}, {std::make_pair("user", "wrong"), 401},
                        {std::nullopt, 401}};
  for (const Case& c : cases) {
    THttpRequest r = Request("GET", Url("/auth"));
    r.basicAuth = c.auth;
    EXPECT_EQ(Send(r).statusCode, c.status) << (c.auth ? c.auth->second : "none");
  }
}

TEST_F(HttpClientTest, ByteReportsAddUpToTheBodiesAndComeInOrder) {
  THttpRequest r = Request("PUT", Url("/big"));
  r.body = std::string(100000, 'w');
  std::vector<std::pair<int, std::string>> reports;
  r.onStatus = [&](int reason, std::string_view value) { reports.emplace_back(reason, std::string(value)); };
  const THttpReply reply = Send(r);
  ASSERT_EQ(reply.statusCode, 200) << reply.transportError;
  EXPECT_EQ(HeaderValue(reply, "X-Received"), "100000");

  int64_t written = 0, read = 0;
  int writes = 0;
  std::vector<int> reasons;
  for (const auto& [reason, value] : reports) {
    reasons.push_back(reason);
    if (reason == kStatusBytesWritten) written += std::stoll(value), ++writes;
    if (reason == kStatusBytesRead) read += std::stoll(value);
  }
  EXPECT_EQ(written, 100000);
  EXPECT_GT(writes, 1);  // in pieces, so progress can move
  EXPECT_EQ(reply.bytesSent, 100000);
  EXPECT_EQ(read, 70000);
  EXPECT_EQ(reply.bytesRead, 70000);
  EXPECT_EQ(reply.body.size(), 70000u);
  ASSERT_GE(reasons.size(), 5u);
  EXPECT_EQ(std::vector<int>(reasons.begin(), reasons.begin() + 4),
            (std::vector<int>{kStatusResolving, kStatusResolved, kStatusConnecting, kStatusConnected}));
  EXPECT_EQ(reasons.back(), kStatusDisconnected);
}

TEST_F(HttpClientTest, BodySinkReceivesTheBodyWithTheHead) {
  THttpRequest r = Request("GET", Url("/large"));
  std::string received;
  int status = 0;
  r.bodySink = [&](const THttpReply& head, std::string_view chunk) {
    status = head.statusCode;
    received.append(chunk);
    return true;
  };
  const THttpReply reply = Send(r);
  EXPECT_TRUE(reply.Answered());
  EXPECT_EQ(status, 200);
  EXPECT_EQ(received, std::string(200000, 'L'));
  EXPECT_TRUE(reply.body.empty());
  EXPECT_EQ(reply.bytesRead, 200000);
}

TEST_F(HttpClientTest, RefusingSinkOrThrowingStatusCallbackEndsTheRequestAsUnanswered) {
  THttpRequest refusing = Request("GET", Url("/large"));
  refusing.bodySink = [](const THttpReply&, std::string_view) { return false; };
  THttpRequest throwing = Request("GET", Url("/hello"));
  throwing.onStatus = [](int reason, std::string_view) {
    if (reason == kStatusConnected) throw std::runtime_error("boom");
  };
  for (const THttpRequest& r : {refusing, throwing}) {
    const THttpReply reply = Send(r);
    EXPECT_EQ(reply.failure, THttpFailure::Callback) << r.url;
    EXPECT_EQ(reply.statusCode, 500);
    EXPECT_FALSE(reply.transportError.empty());
  }
}

TEST_F(HttpClientTest, ParallelRequestsOnThreadsKeepTheirOwnReplies) {
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 5; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 4; ++i) {
        THttpRequest r = Request("GET", Url("/hello"));
        const std::string tag = std::to_string(t * 10 + i);
        r.headers = {"X-Req: " + tag};
        if (Send(r).body == "hello " + tag) ++good;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good, 20);
}

TEST_F(HttpClientTest, RequestsThatCannotBeSentAreRefusedBeforeSending) {
  struct Case {
    const char* method;
    std::string url;
    std::vector<std::string> headers;
  };
  const Case cases[] = {
      {"GET", "ftp://127.0.0.1/file", {}},
      {"GET", "file:///etc/passwd", {}},
      {"GE T", Url("/hello"), {}},
      {"GET", Url("/hello") + " x", {}},
      {"GET", Url("/hello"), {"X-Req: 1\r\nInjected: yes"}},
      {"GET", Url("/hello"), {"no colon here"}},
  };
  for (const Case& c : cases) {
    THttpRequest r = Request(c.method, c.url);
    r.headers = c.headers;
    const THttpReply reply = Send(r);
    EXPECT_EQ(reply.failure, THttpFailure::InvalidRequest) << c.method << " " << c.url;
    EXPECT_EQ(reply.statusCode, 500);
  }
  EXPECT_EQ(hits_, 0);
}

// Proxies: a loopback server that answers absolute-URI requests stands in for one.
TEST_F(HttpClientTest, ProxyChoiceIsExplicit) {
  httplib::Server proxy;
  std::string seenTarget, seenAuth;
  std::atomic<int> proxied{0};
  proxy.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    ++proxied;
    seenTarget = req.target;
    seenAuth = req.get_header_value("Proxy-Authorization");
    res.set_content("via proxy", "text/plain");
  });
  ServerThread proxyThread(proxy);
  const std::string proxyPort = std::to_string(proxyThread.port());
  const std::string envProxy = "http://127.0.0.1:" + proxyPort + "/";
  const std::string envProxyWithUser = "http://bob:p%40ss@127.0.0.1:" + proxyPort;

  struct Case {
    const char* name;
    TProxyMode mode;
    std::string host;
    std::string user;
    const char* httpProxyEnv;
    const char* noProxyEnv;
    bool viaProxy;
    const char* auth;
  };
  const Case cases[] = {
      {"manual with credentials", TProxyMode::Manual, "127.0.0.1", "user", nullptr, nullptr, true, kUserSecretBasic},
      {"manual without credentials", TProxyMode::Manual, "127.0.0.1", "", nullptr, nullptr, true, ""},
      {"manual without host", TProxyMode::Manual, "", "user", envProxy.c_str(), nullptr, false, ""},
      {"none ignores the environment", TProxyMode::None, "", "", envProxy.c_str(), nullptr, false, ""},
      {"system from the environment", TProxyMode::System, "", "user", envProxy.c_str(), nullptr, true,
       kUserSecretBasic},
      {"system with credentials in the value", TProxyMode::System, "", "", envProxyWithUser.c_str(), nullptr, true,
       "Basic Ym9iOnBAc3M="},
      {"system honours no_proxy", TProxyMode::System, "", "", envProxy.c_str(), "127.0.0.1", false, ""},
      {"system without a value", TProxyMode::System, "", "user", nullptr, nullptr, false, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.Set("http_proxy", c.httpProxyEnv);
    env.Set("HTTP_PROXY", nullptr);
    env.Set("no_proxy", c.noProxyEnv);
    env.Set("NO_PROXY", nullptr);
    proxied = 0;
    seenTarget.clear();
    seenAuth.clear();
    THttpRequest r = Request("GET", Url("/hello"));
    r.proxy = THttpProxy{c.mode, c.host, proxyPort, c.user, "secret"};
    const THttpReply reply = Send(r);
    EXPECT_EQ(reply.body, c.viaProxy ? "via proxy" : "hello ") << c.name << ": " << reply.transportError;
    EXPECT_EQ(proxied, c.viaProxy ? 1 : 0) << c.name;
    if (c.viaProxy) {
      EXPECT_EQ(seenTarget, Url("/hello")) << c.name;
      EXPECT_EQ(seenAuth, c.auth) << c.name;
    }
  }
}

TEST(HttpClientProxyText, ParsesEnvironmentAndSystemListForms) {
  struct Case {
    const char* text;
    const char* host;
    const char* port;
    std::optional<std::string> user;
    const char* password;
  };
  const Case cases[] = {
      {"proxy.example:3128", "proxy.example", "3128", std::nullopt, ""},
      {"http://proxy.example:8080/", "proxy.example", "8080", std::nullopt, ""},
      {"http://u%3Ax:p%40ss@proxy.example:81", "proxy.example", "81", "u:x", "p@ss"},
      {"http://proxy.example", "proxy.example", "", std::nullopt, ""},
      {"ftp=f:21 http=h:80 https=s:443", "h", "80", std::nullopt, ""},
      {"https=s:443;HTTP=h:8", "h", "8", std::nullopt, ""},
      {"first:1, second:2", "second", "2", std::nullopt, ""},
      {"[::1]:8080", "[::1]", "8080", std::nullopt, ""},
      {"", "", "", std::nullopt, ""},
      {"ftp=f:21", "", "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const TProxyAddress a = ParseProxyText(c.text);
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
    EXPECT_EQ(a.user, c.user) << c.text;
    EXPECT_EQ(a.password, c.password) << c.text;
  }
}

TEST(HttpClientProxyText, SystemProxyDependsOnTheScheme) {
  ScopedEnv env;
  env.Set("http_proxy", nullptr);
  env.Set("HTTP_PROXY", "plain.example:1");
  env.Set("https_proxy", "secure.example:2");
  env.Set("HTTPS_PROXY", nullptr);
  EXPECT_EQ(SystemProxyFor("http").host, "plain.example");
  EXPECT_EQ(SystemProxyFor("https").host, "secure.example");
  env.Set("http_proxy", "lower.example:3");
  EXPECT_EQ(SystemProxyFor("http").host, "lower.example");
}

// Reason phrases pass through as sent; replies httplib cannot write come from a raw server.
TEST(HttpClientStatusLine, StatusTextAndHeadersAreKeptAsSent) {
  struct Case {
    const char* method;
    std::string reply;
    bool answered;
    int status;
    const char* text;
    const char* firstHeader;
    const char* body;
  };
  const Case cases[] = {
      {"GET", "HTTP/1.1 418 I'm a teapot\r\nContent-Length: 0\r\n\r\n", true, 418, "I'm a teapot",
       "Content-Length: 0", ""},
      {"GET", "HTTP/1.1 299 Quite  fine, thanks \r\nX-A: 1\r\nContent-Length: 2\r\n\r\nok", true, 299,
       "Quite  fine, thanks ", "X-A: 1", "ok"},
      {"GET", "HTTP/1.1 200\r\nContent-Length: 1\r\n\r\nx", true, 200, "", "Content-Length: 1", "x"},
      {"GET", "HTTP/1.1 200 ok\r\nContent-Length: 0\r\n\r\n", true, 200, "ok", "Content-Length: 0", ""},
      {"GET", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops", true, 500,
       "Internal Server Error", "Content-Length: 4", "oops"},
      {"PUT", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n", true, 201,
       "Created", "Content-Length: 0", ""},
      {"GET", "garbage\r\n\r\n", false, 500, "", nullptr, ""},
      {"GET", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", false, 500, "", nullptr, ""},
  };
  for (const Case& c : cases) {
    test::RawReplyServer server(c.reply);
    THttpRequest r = Request(c.method, server.url("/x"));
    if (std::string_view(c.method) == "PUT") r.body = "data";
    const THttpReply reply = Send(r);
    EXPECT_EQ(reply.Answered(), c.answered) << c.reply << reply.transportError;
    EXPECT_EQ(reply.statusCode, c.status) << c.reply;
    EXPECT_EQ(reply.statusText, c.text) << c.reply;
    EXPECT_EQ(reply.body, c.body) << c.reply;
    if (c.firstHeader) {
      ASSERT_FALSE(reply.headers.empty()) << c.reply;
      EXPECT_EQ(reply.headers.front(), c.firstHeader) << c.reply;
    }
  }
}

// Every way of getting no answer reports status 500 with an empty status text.
TEST(HttpClientFailures, RequestsWithoutAnAnswer) {
  test::SilentListener silent;
  // Names are looked up here, not by the system's resolver, which may answer any name.
  test::TempDir dir;
  test::NoNamesDohServer names(dir.path());
  struct Case {
    const char* name;
    std::string url;
    long timeoutMs;
    THttpFailure failure;
  };
  const Case cases[] = {
      {"refused port", LoopbackUrl(test::UnusedPort()), 30000, THttpFailure::Connect},
      {"unresolvable name", "http://nonexistent.invalid/", 30000, THttpFailure::Resolve},
      {"server never answers", LoopbackUrl(silent.port()), 300, THttpFailure::TimedOut},
  };
  for (const Case& c : cases) {
    THttpRequest r = Request("GET", c.url);
    r.timeoutMs = c.timeoutMs;
    r.dohUrl = names.url();
    r.caFile = names.caFile();
    const THttpReply reply = Send(r);
    EXPECT_EQ(reply.failure, c.failure) << c.name << ": " << reply.transportError;
    EXPECT_FALSE(reply.Answered()) << c.name;
    EXPECT_EQ(reply.statusCode, 500) << c.name;
    EXPECT_EQ(reply.statusText, "") << c.name;
    EXPECT_FALSE(reply.transportError.empty()) << c.name;
  }
  EXPECT_GT(names.queries(), 0);
}

TEST(HttpClientFailures, AbortFromAnotherThreadStopsAWaitingRequest) {
  test::SilentListener silent;
  std::atomic<bool> abort{false};
  std::promise<void> connected;
  THttpRequest r = Request("GET", LoopbackUrl(silent.port()));
  r.abort = &abort;
  r.onStatus = [&](int reason, std::string_view) {
    if (reason == kStatusConnected) connected.set_value();
  };
  THttpReply reply;
  std::thread worker([&] { reply = Send(r); });
  connected.get_future().wait();
  abort = true;
  worker.join();
  EXPECT_EQ(reply.failure, THttpFailure::Aborted) << reply.transportError;
  EXPECT_EQ(reply.statusCode, 500);

  // Raised before the start: nothing is attempted.
  int reports = 0;
  r.onStatus = [&](int, std::string_view) { ++reports; };
  EXPECT_EQ(Send(r).failure, THttpFailure::Aborted);
  EXPECT_EQ(reports, 0);
}

class HttpClientTlsTest : public ::testing::Test {
 protected:
  std::unique_ptr<httplib::SSLServer> Server(const test::TestCertificate& cert) {
    auto server = std::make_unique<httplib::SSLServer>(cert.certFile.c_str(), cert.keyFile.c_str());
    EXPECT_TRUE(server->is_valid());
    server->Get("/secure", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("secret for " + req.get_header_value("Authorization"), "text/plain");
    });
    return server;
  }
  test::TempDir dir_;
};

TEST_F(HttpClientTlsTest, CertificatesAreVerified) {
  struct Case {
    const char* name;
    const char* altNames;
    bool passCa;
    bool ok;
  };
  const Case cases[] = {
      {"trusted and naming the host", "IP:127.0.0.1", true, true},
      {"not in any trusted store", "IP:127.0.0.1", false, false},
      {"trusted but naming another host", "DNS:other.example", true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const test::TestCertificate cert = test::MakeSelfSignedCertificate(dir_.path(), c.altNames, std::to_string(n++));
    auto server = Server(cert);
    ServerThread thread(*server);
    THttpRequest r = Request("GET", thread.url("/secure", "https"));
    r.basicAuth = std::make_pair("user", "secret");
    if (c.passCa) r.caFile = cert.certFile.string();
    const THttpReply reply = Send(r);
    if (c.ok) {
      EXPECT_EQ(reply.statusCode, 200) << c.name << ": " << reply.transportError;
      EXPECT_EQ(reply.body, std::string("secret for ") + kUserSecretBasic) << c.name;
    } else {
      EXPECT_EQ(reply.failure, THttpFailure::Tls) << c.name << ": " << reply.transportError;
      EXPECT_EQ(reply.statusCode, 500) << c.name;
    }
  }
}

}  // namespace
}  // namespace tessellink
