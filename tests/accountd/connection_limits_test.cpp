// What one client can hold of the service: connections that send slowly or
// nothing, and requests far larger than any the program sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "accountd/account_test_server.h"

namespace tessellink::accountd::test {
namespace {

using namespace std::chrono_literals;

const std::string kLoginPath = "/bmkuserlogin.php?UserName=alice&Password=";
const std::string kLoginStart = "GET " + kLoginPath;

// Sends one byte of a request that never ends every 100 ms, until stopped or the service closes.
class SlowClient {
 public:
  explicit SlowClient(int port) : connection_(port) {
    thread_ = std::thread([this] {
      for (size_t at = 0; !stop_; at = (at + 1) % kLoginStart.size()) {
        if (!connection_.Send(kLoginStart.substr(at, 1))) break;
        std::this_thread::sleep_for(100ms);
      }
    });
  }
  ~SlowClient() {
    stop_ = true;
    thread_.join();
  }
  RawConnection& connection() { return connection_; }

 private:
  RawConnection connection_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(ConnectionLimits, IdleAndSlowClientsDoNotHoldOthersBack) {
  AccountTestServer server;
  ASSERT_TRUE(server.Register("alice", "pw", "a@x").ok());
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 32; ++i) idle.push_back(std::make_unique<RawConnection>(server.port()));
  std::vector<std::unique_ptr<SlowClient>> slow;
  for (int i = 0; i < 8; ++i) slow.push_back(std::make_unique<SlowClient>(server.port()));
  std::this_thread::sleep_for(300ms);

  for (int i = 0; i < 10; ++i) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_connection_timeout(1, 0);
    client.set_read_timeout(1, 0);
    client.set_url_encode(false);
    MsgResult reply = ParseMsg(client.Get(kLoginPath + Md5Hex("pw")));
    ASSERT_TRUE(reply.ok()) << "login " << i << " was not answered within a second";
  }
  // The logins did not get through by dropping the others.
  for (auto& connection : idle) EXPECT_FALSE(connection->ClosedWithin(0ms));
  for (auto& client : slow) EXPECT_FALSE(client->connection().ClosedWithin(0ms));
}

TEST(ConnectionLimits, ConnectionsWithoutAWholeRequestInTimeAreClosed) {
  ConnectionLimits limits;
  limits.request_timeout = 1s;
  AccountTestServer server(limits);
  ASSERT_TRUE(server.Register("alice", "pw", "a@x").ok());
  RawConnection idle(server.port());
  SlowClient slow(server.port());
  // Two requests in one go on a kept-alive connection, then nothing.
  RawConnection kept(server.port());
  const std::string request = kLoginStart + Md5Hex("pw") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_TRUE(kept.Send(request + request));

  const std::string answers = kept.Receive(4s);
  EXPECT_EQ(StatusLine(answers), "HTTP/1.1 200 OK");
  size_t first = answers.find("<Result>OK</Result>");
  ASSERT_NE(first, std::string::npos) << answers;
  EXPECT_NE(answers.find("<Result>OK</Result>", first + 1), std::string::npos) << answers;
  EXPECT_TRUE(kept.ClosedWithin(0ms)) << "the kept-alive connection is still open after 4 s";
  // Its time ran out before the kept-alive one's.
  EXPECT_TRUE(idle.ClosedWithin(1s)) << "the idle connection is still open";
  // The trickling client is closed although it never stops sending, and told why.
  const std::string refusal = slow.connection().Receive(1s);
  EXPECT_EQ(StatusLine(refusal), "HTTP/1.1 408 Request Timeout") << refusal;
  EXPECT_TRUE(slow.connection().ClosedWithin(0ms));
}

// At the limit of open connections a new one still gets in: the longest waiting goes.
TEST(ConnectionLimits, ANewConnectionTakesThePlaceOfTheLongestWaiting) {
  ConnectionLimits limits;
  limits.max_connections = 4;
  AccountTestServer server(limits);
  ASSERT_TRUE(server.Register("alice", "pw", "a@x").ok());
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server.port()));
    std::this_thread::sleep_for(20ms);  // an order the service sees
  }
  EXPECT_TRUE(server.Login("alice", "pw").ok());
  EXPECT_TRUE(idle[0]->ClosedWithin(2s));
  for (size_t i = 1; i < idle.size(); ++i) EXPECT_FALSE(idle[i]->ClosedWithin(0ms)) << i;
}

TEST(ConnectionLimits, OversizedRequestsAreRefused) {
  AccountTestServer server;
  ASSERT_TRUE(server.Register("alice", "pw", "a@x").ok());
  const std::string head = kLoginStart + Md5Hex("pw") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string header_line = "X-Filler: " + std::string(1000, 'h') + "\r\n";
  std::string header_lines;
  while (header_lines.size() < 64 * 1024) header_lines += header_line;
  struct Case {
    const char* why;
    std::string start;  // sent once
    std::string chunk;  // then sent again and again, up to 64 MB
    std::string status;
  } cases[] = {
      {"long request line", "GET /bmkuserlogin.php?UserName=" + std::string(20000, 'a'), "a",
       "HTTP/1.1 414 URI Too Long"},
      {"one long header", head + "X-Long: " + std::string(20000, 'x') + "\r\n\r\n", "",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"endless headers", head, header_lines, "HTTP/1.1 431 Request Header Fields Too Large"},
      {"large body", head + "Content-Length: 100000000\r\n\r\n", std::string(64 * 1024, 'b'),
       "HTTP/1.1 413 Payload Too Large"},
      {"chunked body", head + "Transfer-Encoding: chunked\r\n\r\n", "", "HTTP/1.1 411 Length Required"},
  };
  for (const Case& c : cases) {
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.Send(c.start)) << c.why;
    if (!c.chunk.empty()) {
      EXPECT_LT(connection.Flood(c.chunk, 64u << 20), 64u << 20) << c.why;
    }
    std::string answer = connection.Receive(5s);
    EXPECT_EQ(StatusLine(answer), c.status) << c.why;
    EXPECT_NE(answer.find("Content-Type: text/xml"), std::string::npos) << c.why << answer;
    EXPECT_NE(answer.find("<Result>FALSE</Result>"), std::string::npos) << c.why << answer;
    EXPECT_TRUE(connection.ClosedWithin(5s)) << c.why;
  }
  EXPECT_TRUE(server.Login("alice", "pw").ok());
  // Each refusal has its log line.
  const auto lines = server.log_lines();
  for (const char* status : {"status 414", "status 431", "status 413", "status 411"}) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(status) != std::string::npos; }))
        << status;
  }
}

}  // namespace
}  // namespace tessellink::accountd::test
