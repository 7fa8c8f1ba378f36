// check-links run in-process against loopback servers.

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_app.h"
#include "net/loopback_server.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::LoopbackUrl;
using test::ReadFile;
using test::ServerThread;
using test::SilentListener;
using test::TempDir;
using test::WriteFile;

struct Result {
  int rc = -1;
  std::string out, err;
};

// Output that shows only what was flushed, to any thread: what a reader at the
// other end of a pipe has seen so far.
class FlushedText : public std::stringbuf {
 public:
  std::string Flushed() {
    std::lock_guard lock(mutex_);
    return flushed_;
  }

 protected:
  int sync() override {
    std::lock_guard lock(mutex_);
    flushed_ = str();
    return 0;
  }

 private:
  std::mutex mutex_;
  std::string flushed_;
};

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class CliCheckLinks : public testing::Test {
 protected:
  void SetUp() override {
    server_.Get(R"(/(\d{3}))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
    });
    // Refuses HEAD with the first code and answers GET with the second.
    server_.Get(R"(/head(\d{3})/get(\d{3}))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[req.method == "HEAD" ? 1 : 2]);
      if (req.method == "GET") res.set_content("<html>a page</html>", "text/html");
    });
    server_.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_header("Retry-After", "120");
    });
    // Answers once the verdict of the 404 address has been flushed to the output.
    server_.Get("/after-404", [this](const httplib::Request&, httplib::Response& res) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (output_.Flushed().find("Error,Not Found\t") == std::string::npos &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.status = output_.Flushed().find("Error,Not Found\t") == std::string::npos ? 504 : 200;
    });
    thread_ = std::make_unique<ServerThread>(server_);
    refused_ = LoopbackUrl(test::UnusedPort(), "/gone");
    WriteFile(file_, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                     "<folder><title>News</title><bookmark href=\"" + thread_->url("/200") +
                         "\"><title>Fine\tpage</title></bookmark></folder>"
                         "<bookmark href=\"" + thread_->url("/404") + "\"><title>Missing</title></bookmark>"
                         "<bookmark href=\"" + thread_->url("/301") + "\"><title>Moved</title></bookmark>"
                         "<bookmark href=\"" + refused_ + "\"><title>Refused</title></bookmark>"
                         "</xbel>");
  }
  Result Run(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), {"--data-folder", data_.path().string()});
    std::ostream out(&output_);
    std::ostringstream err;
    CliContext context;
    context.StderrIsTerminal = terminal;
    context.LinkCheckTimeoutMs = checkTimeoutMs_;
    Result r;
    r.rc = RunCli(args, out, err, context);
    r.out = output_.str();
    output_.str({});
    r.err = err.str();
    return r;
  }
  std::vector<std::string> TitlesIn(const fs::path& file) {
    TXbelBuilder builder;
    builder.LoadDocument(file);
    TBmkRecList records;
    builder.BuildRecords(records);
    std::vector<std::string> titles;
    for (const TBmkRec* r : records) titles.emplace_back(r->Title());
    return titles;
  }

  FlushedText output_;
  long checkTimeoutMs_ = 0;
  httplib::Server server_;
  std::unique_ptr<ServerThread> thread_;
  std::string refused_;
  TempDir data_, work_;
  fs::path file_ = work_ / "links.xbel";
};

TEST_F(CliCheckLinks, ReportsEveryBookmarkWithASummary) {
  const std::string before = ReadFile(file_);
  const Result r = Run({"check-links", file_.string()});
  ASSERT_EQ(r.rc, kCliOk) << r.err;
  // One line per bookmark in the order the answers came, then the summary.
  const std::string summary = "Checked 4 bookmarks: 1 ok, 1 redirected, 1 error, 1 possible error, 0 unknown error\n";
  ASSERT_TRUE(r.out.ends_with(summary)) << r.out;
  EXPECT_EQ(SortedLines(r.out.substr(0, r.out.size() - summary.size())),
            SortedLines("OK\tNews\\\tFine page\t" + thread_->url("/200") + "\n" +
                        "Error,Not Found\t\\\tMissing\t" + thread_->url("/404") + "\n" +
                        "Redirected,Moved Permanently\t\\\tMoved\t" + thread_->url("/301") + "\n" +
                        "Possible error,Internal Server Error\t\\\tRefused\t" + refused_ + "\n"));
  EXPECT_EQ(r.err, "");  // no progress line when standard error is no terminal
  EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(CliCheckLinks, EachVerdictIsPrintedAsItArrives) {
  // The second check is answered only once the first verdict has reached the
  // output: a run stopped while it waits has already shown what it found.
  WriteFile(file_, "<xbel version=\"1.0\"><bookmark href=\"" + thread_->url("/404") + "\"><title>Missing</title>"
                   "</bookmark><bookmark href=\"" + thread_->url("/after-404") + "\"><title>Later</title></bookmark>"
                   "</xbel>");
  const Result r = Run({"check-links", file_.string()}, true);
  ASSERT_EQ(r.rc, kCliOk) << r.err;
  EXPECT_EQ(r.out, "Error,Not Found\t\\\tMissing\t" + thread_->url("/404") + "\n" + "OK\t\\\tLater\t" +
                       thread_->url("/after-404") + "\n" +
                       "Checked 2 bookmarks: 1 ok, 0 redirected, 1 error, 0 possible error, 0 unknown error\n");
  // The progress line is wiped before each verdict so the two never share a line.
  EXPECT_NE(r.err.find("\rChecking: 2/2 (100%)"), std::string::npos) << r.err;
}

// Without a person to review the verdicts, only the answers that say the page
// is not there delete it; whatever may pass (no answer, a busy or failing
// server, a refused method) is reported and kept.
TEST_F(CliCheckLinks, DeleteDeadDeletesOnlyWhatAnswered404Or410) {
  SilentListener silent;
  checkTimeoutMs_ = 3000;  // the silent server must not hold the test for a minute
  const struct {
    const char* title;
    std::string href;
    const char* shown;
    bool deleted;
  } cases[] = {
      {"fine", thread_->url("/200"), "OK", false},
      {"missing", thread_->url("/404"), "Error,Not Found", true},
      {"gone", thread_->url("/410"), "Error,Gone", true},
      {"no HEAD, GET fine", thread_->url("/head405/get200"), "OK", false},
      {"no HEAD, GET missing", thread_->url("/head501/get404"), "Error,Not Found", true},
      {"no HEAD nor GET", thread_->url("/head405/get405"), "Error,Method Not Allowed", false},
      {"forbidden", thread_->url("/403"), "Error,Forbidden", false},
      {"busy", thread_->url("/busy"), "Possible error,Service Unavailable", false},
      {"failing", thread_->url("/500"), "Possible error,Internal Server Error", false},
      {"teapot", thread_->url("/418"), "Unknow Error.I'm a teapot", false},
      {"moved", thread_->url("/301"), "Redirected,Moved Permanently", false},
      {"refused", refused_, "Possible error,Internal Server Error", false},
      {"timed out", LoopbackUrl(silent.port()), "Possible error,Internal Server Error", false},
  };
  std::string body;
  std::string expectedLines;
  std::vector<std::string> kept;
  for (const auto& c : cases) {
    body += "<bookmark href=\"" + c.href + "\"><title>" + c.title + "</title></bookmark>";
    expectedLines += std::string(c.shown) + "\t\\\t" + c.title + "\t" + c.href + "\n";
    if (!c.deleted) kept.emplace_back(c.title);
  }
  // The default file: its synchronisation record learns of the change.
  const fs::path defaultFile = data_ / "default.xbel";
  WriteFile(defaultFile, "<xbel version=\"1.0\">" + body + "</xbel>");

  const Result r = Run({"check-links", defaultFile.string(), "--delete-dead"}, true);
  ASSERT_EQ(r.rc, kCliOk) << r.err;
  const std::string summary =
      "Checked 13 bookmarks: 2 ok, 1 redirected, 5 error, 4 possible error, 1 unknown error\n"
      "Deleted 3 bookmarks from " + defaultFile.string() + " (answered 404 or 410)\n"
      "Kept 7 other bookmarks with a bad verdict\n";
  ASSERT_TRUE(r.out.ends_with(summary)) << r.out;
  EXPECT_EQ(SortedLines(r.out.substr(0, r.out.size() - summary.size())), SortedLines(expectedLines));
  EXPECT_NE(r.err.find("\rChecking: 13/13 (100%)"), std::string::npos) << r.err;
  EXPECT_EQ(TitlesIn(defaultFile), kept);
  EXPECT_TRUE(fs::exists(data_ / "FileInfo.xml"));
}

TEST_F(CliCheckLinks, DeleteDeadWithNothingDeadLeavesTheFileAlone) {
  WriteFile(file_, test::OneBookmarkXbel("Fine", thread_->url("/204")));
  const auto written = fs::last_write_time(file_);
  const Result r = Run({"--json", "check-links", file_.string(), "--delete-dead"});
  ASSERT_EQ(r.rc, kCliOk) << r.err;
  EXPECT_EQ(r.out, "{\"links\":[\n{\"verdict\":\"Ok\",\"code\":204,\"status\":\"OK\",\"folder\":\"\\\\\","
                   "\"title\":\"Fine\",\"href\":\"" + thread_->url("/204") + "\"}\n],\"summary\":{\"Ok\":1,"
                   "\"Redirected\":0,\"Error\":0,\"PossibleError\":0,\"UnknownError\":0},\"deleted\":0}\n");
  EXPECT_EQ(fs::last_write_time(file_), written);

  // A bookmark that failed for a reason that may pass is kept, and said so.
  WriteFile(file_, test::OneBookmarkXbel("Busy", thread_->url("/busy")));
  const Result busy = Run({"check-links", file_.string(), "--delete-dead"});
  ASSERT_EQ(busy.rc, kCliOk) << busy.err;
  EXPECT_TRUE(busy.out.ends_with("Deleted 0 bookmarks from " + file_.string() + " (answered 404 or 410)\n"
                                 "Kept 1 other bookmarks with a bad verdict\n")) << busy.out;
  EXPECT_EQ(TitlesIn(file_), std::vector<std::string>{"Busy"});
}

TEST_F(CliCheckLinks, AFileThatCannotBeReadFails) {
  const Result missing = Run({"check-links", (work_ / "none.xbel").string()});
  EXPECT_EQ(missing.rc, kCliFailed);
  EXPECT_FALSE(missing.err.empty());
  WriteFile(file_, "<xbel><bookmark");
  EXPECT_EQ(Run({"check-links", file_.string()}).rc, kCliFailed);
  EXPECT_EQ(Run({"check-links"}).rc, kCliUsage);
}

}  // namespace
}  // namespace tessellink
