// The real executable as a process: start, report its port, serve, stop on SIGTERM.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <thread>
#include <vector>

#include "accountd/account_test_server.h"
#include "support/test_support.h"

// posix_spawn needs an environment array; passing this one gives the service the test's own
// environment unchanged.
extern char** environ;

namespace tessellink::accountd::test {
namespace {

// TESSELLINK_BIN_DIR comes from the build as a string literal, so every test here starts the same
// built executable.
const std::string kExecutable = std::string(TESSELLINK_BIN_DIR) + "/tessellink-accountd";

// The service with its standard output on a pipe and its standard error in a file.
class ServiceProcess {
 public:
  // The arguments go after the executable path. Standard output goes to a pipe whose read end this
  // object keeps, and standard error is truncated into error_file with mode 0600. Throws
  // std::runtime_error when the pipe or the spawn fails.
  ServiceProcess(std::vector<std::string> arguments, const std::filesystem::path& error_file) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the write end becomes fd 1 and both original pipe ends are closed, so no stray
    // write end keeps the pipe open after the service's standard output closes.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // Opening with O_TRUNC in the child means each ServiceProcess starts the file empty, so a test
    // that reuses one file reads only the current process's messages.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv[0] is the executable path; data() hands out pointers into the strings in `arguments`,
    // which live until the spawn call has returned.
    arguments.insert(arguments.begin(), kExecutable);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, kExecutable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end at once; otherwise ReadLine would never see end of file after
    // the child closes its output.
    close(fds[1]);
    output_ = fds[0];
    if (rc != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + kExecutable);
    }
  }
  // A process that was never waited for (pid_ > 0) is killed and reaped, so a failed ASSERT leaves
  // no service running behind the test.
  ~ServiceProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
  }

  // One line of standard output, without its line break; empty at the end.
  std::string ReadLine() {
    // Reads one byte at a time so nothing past the newline is taken from the pipe. End of file or
    // a read error ends the line, so an empty result also means the child exited without printing.
    std::string line;
    char c;
    while (read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // The wait status once the process has ended.
  int Wait() {
    // Resetting pid_ keeps the destructor from killing or waiting on a process already reaped.
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  void Signal(int number) { kill(pid_, number); }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// Port 0 lets the service pick a free port and print it as its first line. It must answer a
// registration, log it, and exit with status 0 on SIGTERM.
TEST(AccountdProcess, ServesOnAPickedPortAndStopsOnSigterm) {
  tessellink::test::TempDir dir;
  tessellink::test::WriteFile(dir / "secret.key", "process-secret\n");
  ServiceProcess process({"--port", "0", "--database", (dir / "accounts.sqlite").string(), "--secret-key-file",
                          (dir / "secret.key").string()},
                         dir / "stderr.txt");

  const std::string prefix = "listening on 127.0.0.1:";
  std::string line = process.ReadLine();
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  int port = std::stoi(line.substr(prefix.size()));
  ASSERT_GT(port, 0);

  httplib::Client client("127.0.0.1", port);
  // With URL encoding off the target is sent as written: "p%40x" is the already escaped "p@x", and
  // the password is the MD5 hex of "pw".
  client.set_url_encode(false);
  MsgResult reply = ParseMsg(client.Get("/test.php?UserName=pat&Password=" + Md5Hex("pw") + "&EMail=p%40x"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.ok()) << reply.desc;

  process.Signal(SIGTERM);
  // WIFEXITED means the service called exit itself instead of being ended by the signal.
  int status = process.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string log = tessellink::test::ReadFile(dir / "stderr.txt");
  EXPECT_NE(log.find("user=\"pat\" register -> OK"), std::string::npos) << log;
  // The password hash and the key file contents must not appear anywhere in the error log.
  EXPECT_EQ(log.find(Md5Hex("pw")), std::string::npos) << log;
  EXPECT_EQ(log.find("process-secret"), std::string::npos) << log;
  // The accounts file is the operator's alone, whatever the umask.
  EXPECT_EQ(std::filesystem::status(dir / "accounts.sqlite").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// VmHWM in the Linux /proc status file is the peak resident size in kB. std::stol skips the blanks
// after the 6-character label and stops at " kB"; -1 when the line is missing.
long PeakMemoryKb(pid_t pid) {
  std::string status = tessellink::test::ReadFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// Eight connections offering 16 MB of header lines each: refused early, and the
// service's memory stays where it was (unbounded, it grew by twice what came in).
TEST(AccountdProcess, OversizedHeadersLeaveTheMemoryAsItWas) {
  tessellink::test::TempDir dir;
  tessellink::test::WriteFile(dir / "secret.key", "process-secret\n");
  ServiceProcess process({"--port", "0", "--database", (dir / "accounts.sqlite").string(), "--secret-key-file",
                          (dir / "secret.key").string()},
                         dir / "stderr.txt");
  const std::string prefix = "listening on 127.0.0.1:";
  std::string line = process.ReadLine();
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const int port = std::stoi(line.substr(prefix.size()));
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);
  ASSERT_TRUE(ParseMsg(client.Get("/test.php?UserName=pat&EMail=p%40x&Password=" + Md5Hex("pw"))).ok());

  // The peak is taken after the first request, so only growth caused by the header floods counts.
  const long before = PeakMemoryKb(process.pid());
  std::string lines;
  while (lines.size() < 64 * 1024) lines += "X-Filler: " + std::string(990, 'h') + "\r\n";
  std::vector<std::string> answers(8);
  std::vector<std::thread> attackers;
  for (std::string& answer : answers) {
    // [&] binds `answer` to its own element of `answers`, which is never resized, so each thread
    // writes a separate string.
    attackers.emplace_back([&] {
      RawConnection connection(port);
      connection.Send("GET /bmkuserlogin.php?UserName=pat HTTP/1.1\r\nHost: 127.0.0.1\r\n");
      // 16u << 20 is 16 MiB per connection; Flood stops early once the service stops taking bytes.
      connection.Flood(lines, 16u << 20);
      answer = StatusLine(connection.Receive(std::chrono::seconds(5)));
    });
  }
  for (auto& attacker : attackers) attacker.join();
  const long after = PeakMemoryKb(process.pid());
  for (const std::string& answer : answers) EXPECT_EQ(answer, "HTTP/1.1 431 Request Header Fields Too Large");
  // The bound is 16 * 1024 kB = 16 MiB of peak growth across all eight connections, against 128
  // MiB offered.
  EXPECT_LT(after - before, 16 * 1024) << "peak memory " << before << " kB before, " << after << " kB after";
  EXPECT_TRUE(ParseMsg(client.Get("/bmkuserlogin.php?UserName=pat&Password=" + Md5Hex("pw"))).ok());
}

TEST(AccountdProcess, RefusesToStartWithoutItsFiles) {
  tessellink::test::TempDir dir;
  tessellink::test::WriteFile(dir / "secret.key", "k");
  tessellink::test::WriteFile(dir / "empty.key", "\n");
  // 4096 bytes of 'x' are not an SQLite file, so opening it must fail with "not a database".
  tessellink::test::WriteFile(dir / "junk.sqlite", std::string(4096, 'x'));
  const std::string database = (dir / "accounts.sqlite").string();
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"--database", database}, 2, "--secret-key-file is required"},
      {{"--database", database, "--secret-key-file", (dir / "missing.key").string()}, 1, "cannot read"},
      {{"--database", database, "--secret-key-file", (dir / "empty.key").string()}, 1, "is empty"},
      {{"--database", (dir / "junk.sqlite").string(), "--secret-key-file", (dir / "secret.key").string()}, 1,
       "not a database"},
  };
  for (const Case& c : cases) {
    ServiceProcess process(c.arguments, dir / "stderr.txt");
    // An empty line means standard output closed without a "listening" line.
    EXPECT_EQ(process.ReadLine(), "");
    int status = process.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.message;
    std::string log = tessellink::test::ReadFile(dir / "stderr.txt");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
  // None of the failing starts may leave a new accounts.sqlite behind, including those that fail
  // only on the key file.
  EXPECT_FALSE(std::filesystem::exists(database));
}

// Both answer on standard output without the files a service needs.
TEST(AccountdProcess, VersionAndHelpNeedNoFiles) {
  tessellink::test::TempDir dir;
  const struct {
    const char* argument;
    std::string firstLine;
  } cases[] = {
      {"--version", "tessellink-accountd " TESSELLINK_PROJECT_VERSION},
      {"--help", "Usage: tessellink-accountd --secret-key-file FILE [OPTIONS]"},
  };
  for (const auto& c : cases) {
    // --secret-key-file is left out on purpose: both options must succeed without it and without
    // creating the database.
    ServiceProcess process({c.argument, "--database", (dir / "accounts.sqlite").string()}, dir / "stderr.txt");
    EXPECT_EQ(process.ReadLine(), c.firstLine);
    const int status = process.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.argument;
    EXPECT_EQ(tessellink::test::ReadFile(dir / "stderr.txt"), "") << c.argument;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "accounts.sqlite"));
}

}  // namespace
}  // namespace tessellink::accountd::test
