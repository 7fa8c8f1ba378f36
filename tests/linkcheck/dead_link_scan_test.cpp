// The dead-link scan against real loopback servers: verdicts, the bound on
// checks in flight, stopping, selecting, deleting and sorting.

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/worker_dispatcher.h"
#include "linkcheck/dead_link_scan.h"
#include "net/loopback_server.h"
#include "store/xbel_builder.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::LoopbackUrl;
using test::NoNamesDohServer;
using test::RawReplyServer;
using test::ServerThread;
using test::SilentListener;
using test::TempDir;
using test::UnusedPort;

// Only &, < and " are replaced. That is enough for text inside a double-quoted attribute and
// inside element content, which are the only places BookmarkXml puts it.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Builds one XBEL bookmark element. Callers join these inside folders or directly under the root.
std::string BookmarkXml(const std::string& title, const std::string& href) {
  return "<bookmark href=\"" + Escaped(href) + "\"><title>" + Escaped(title) + "</title></bookmark>";
}

std::string XbelOf(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">" + body + "</xbel>";
}

// Answers GET and HEAD on "/<code>" with that status and httplib's own reason
// phrase, and notes each request's method and protocol. "/slow" answers 200
// after a pause (long enough for five checks to overlap on a loaded machine)
// and records the most requests it held at once. "/head<code>/get<code>"
// answers HEAD and GET with different codes; "/endless" refuses HEAD and sends
// a body to GET until the client stops reading (or 1 GiB).
class StatusServer {
 public:
  // A pool of 16 threads lets the server hold more /slow requests at once than the scan ever
  // sends. Any limit the tests see therefore comes from the scan, not from the server.
  explicit StatusServer(std::chrono::milliseconds slow = std::chrono::milliseconds(400)) : slow_(slow) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server_.Get(R"(/(\d{3}))", [this](const httplib::Request& req, httplib::Response& res) {
      Note(req);
      res.status = std::stoi(req.matches[1]);
      // 301 and 302 point at /404, so a scan that followed redirects would show "Not Found"
      // instead of the redirect verdict.
      if (res.status == 301 || res.status == 302) res.set_header("Location", "/404");
    });
    server_.Get(R"(/head(\d{3})/get(\d{3}))", [this](const httplib::Request& req, httplib::Response& res) {
      Note(req);
      // For example, HEAD on /head501/get404 answers 501, and GET on the same path answers 404.
      res.status = std::stoi(req.matches[req.method == "HEAD" ? 1 : 2]);
      if (req.method == "GET") res.set_content("<html>a page</html>", "text/html");
    });
    server_.Get("/endless", [this](const httplib::Request& req, httplib::Response& res) {
      Note(req);
      if (req.method == "HEAD") {
        res.status = 405;
        return;
      }
      // Writes 64 KiB blocks until either 1 GiB (1 << 30 bytes) has gone out or sink.write fails
      // because the client stopped reading; returning false then ends the response. bodySent_ is a
      // total across all GET requests to /endless.
      res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
        static const std::string block(64 * 1024, 'x');
        if (bodySent_ >= (int64_t{1} << 30)) {
          sink.done();
          return true;
        }
        if (!sink.write(block.data(), block.size())) return false;
        bodySent_ += static_cast<int64_t>(block.size());
        return true;
      });
    });
    server_.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
      Note(req);
      // Raises maxInFlight_ to now only while now is larger. A failed compare_exchange reloads
      // seen, so a concurrent larger value ends the loop.
      const int now = ++inFlight_;
      int seen = maxInFlight_.load();
      while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(slow_);
      --inFlight_;
      res.status = 200;
    });
    // Started last, after every route is registered. Declared last too, so it is destroyed first,
    // before the handlers' mutex, set and counters go away.
    thread_ = std::make_unique<ServerThread>(server_);
  }
  std::string url(const std::string& path) const { return thread_->url(path); }
  int MaxInFlight() const { return maxInFlight_; }
  int Requests() const { return requests_; }
  int64_t BodySent() const { return bodySent_; }
  std::set<std::string> MethodsSeen() {
    std::lock_guard lock(mutex_);
    return methods_;
  }

 private:
  // Handlers run on pool threads: the counter is atomic, and the set is changed only under mutex_,
  // which MethodsSeen also takes.
  void Note(const httplib::Request& req) {
    ++requests_;
    std::lock_guard lock(mutex_);
    methods_.insert(req.method + " " + req.version);
  }

  std::chrono::milliseconds slow_;
  httplib::Server server_;
  std::atomic<int> inFlight_{0}, maxInFlight_{0}, requests_{0};
  std::atomic<int64_t> bodySent_{0};
  std::mutex mutex_;
  std::set<std::string> methods_;
  std::unique_ptr<ServerThread> thread_;
};

// A full reply with any reason phrase and no body. This lets a test send codes and phrases that
// httplib's own table would replace.
std::string RawStatus(const std::string& statusLine) {
  return "HTTP/1.1 " + statusLine + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

class DeadLinkScanTest : public testing::Test {
 protected:
  // Loads `xbel` as the open document and builds its record list.
  void Open(const std::string& xbel) {
    test::WriteFile(file_, xbel);
    builder_.LoadDocument(file_);
    // Cleared before rebuilding, so opening a second document does not add its records after the
    // first one's.
    records_.Clear();
    builder_.BuildRecords(records_);
  }
  // Each scan shares records_ and dispatcher_, so rows and results refer to the fixture's
  // document.
  std::unique_ptr<TDeadLinkScan> NewScan() {
    auto scan = std::make_unique<TDeadLinkScan>(records_, dispatcher_);
    scan->Options.timeoutMs = 500;  // the silent server must not hold a test for a minute
    return scan;
  }
  // Results reach the scan through the dispatcher, so it has to be pumped until Scanning turns
  // false.
  void RunToEnd(TDeadLinkScan& scan) {
    scan.Start();
    dispatcher_.RunUntil([&] { return !scan.Scanning(); });
  }
  // The status column text of every row, in display order.
  std::vector<std::string> Shown(const TDeadLinkScan& scan) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scan.RowCount(); ++i) out.push_back(scan.Row(i).StatusText());
    return out;
  }
  std::vector<std::string> Titles(const TDeadLinkScan& scan) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scan.RowCount(); ++i) out.emplace_back(scan.Row(i).record.Title());
    return out;
  }

  TempDir dir_;
  fs::path file_ = dir_ / "bookmarks.xbel";
  TXbelBuilder builder_;
  TBmkRecList records_;
  TQueueDispatcher dispatcher_;
};

TEST_F(DeadLinkScanTest, EachAnswerGivesItsVerdictTextAndTick) {
  StatusServer server;
  RawReplyServer teapot(RawStatus("418 Short And Stout"));
  RawReplyServer unknown(RawStatus("599 Network Connect Timeout Error"));
  RawReplyServer gone(RawStatus("404 Gone Fishing"));
  RawReplyServer busy(RawStatus("503 Come Back Later"));
  SilentListener silent;
  // With its DoH URL and CA file set on the scan, every name lookup comes back as not found.
  // nothing.invalid therefore fails the same way on any machine.
  NoNamesDohServer names(dir_.path());  // host not found, whatever the system's resolver says
  const struct {
    std::string href;
    const char* shown;
    bool tickedOnArrival;
  } cases[] = {
      {server.url("/200"), "OK", false},
      {server.url("/204"), "OK", false},
      {server.url("/301"), "Redirected,Moved Permanently", false},  // not followed to its 404
      {server.url("/302"), "Redirected,Found", false},
      {server.url("/404"), "Error,Not Found", true},
      {server.url("/405"), "Error,Method Not Allowed", true},
      {server.url("/418"), "Unknow Error.I'm a teapot", false},
      {server.url("/500"), "Possible error,Internal Server Error", false},
      {server.url("/503"), "Possible error,Service Unavailable", false},
      {teapot.url("/"), "Unknow Error.Short And Stout", false},
      {unknown.url("/"), "Unknow Error.", false},
      {gone.url("/"), "Error,Gone Fishing", true},
      {busy.url("/"), "Possible error,Service Unavailable", false},
      {LoopbackUrl(silent.port()), "Possible error,Internal Server Error", false},
      {LoopbackUrl(UnusedPort()), "Possible error,Internal Server Error", false},
      {"http://nothing.invalid/", "Possible error,Internal Server Error", false},
      {"ftp://127.0.0.1/file.txt", "Unknow Error.", false},  // the request cannot even be made
      {"", "Unknow Error.", false},
  };
  // Only the first bookmark is nested (News/Tech) so its path can be checked. All the others sit
  // at the root.
  std::string body = "<folder><title>News</title><folder><title>Tech</title>" + BookmarkXml("t0", cases[0].href) +
                     "</folder></folder>";
  for (std::size_t i = 1; i < std::size(cases); ++i) body += BookmarkXml("t" + std::to_string(i), cases[i].href);
  Open(XbelOf(body));

  auto scan = NewScan();
  scan->Options.dohUrl = names.url();
  scan->Options.caFile = names.caFile();
  // Before Start, every row exists but is NotChecked with an empty status text.
  ASSERT_EQ(scan->RowCount(), std::size(cases));
  for (std::size_t i = 0; i < scan->RowCount(); ++i) {
    EXPECT_EQ(scan->Row(i).status, LinkStatus::NotChecked);
    EXPECT_EQ(scan->Row(i).StatusText(), "");
  }
  // Paths join folder titles with backslashes and end in one, so the root is "\".
  EXPECT_EQ(scan->Row(0).path, "News\\Tech\\");
  EXPECT_EQ(scan->Row(1).path, "\\");
  EXPECT_EQ(scan->Row(0).Hint(), cases[0].href);

  RunToEnd(*scan);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].href);
    EXPECT_EQ(scan->Row(i).StatusText(), cases[i].shown);
    EXPECT_EQ(scan->Row(i).ticked, cases[i].tickedOnArrival);
  }
  // With default options every check is a HEAD request, including the one to the 301 whose
  // Location is not followed.
  EXPECT_EQ(server.MethodsSeen(), std::set<std::string>{"HEAD HTTP/1.1"});
  EXPECT_GT(names.queries(), 0);

  // AutoSelect sets each tick to IsBadLink of the verdict, which clears ticks on good rows as well
  // as setting them on bad ones.
  scan->AutoSelect();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].href);
    EXPECT_EQ(scan->Row(i).ticked, IsBadLink(scan->Row(i).status));
  }
  // Auto Select also clears ticks the user set on good rows.
  scan->SetTicked(0, true);
  scan->AutoSelect();
  EXPECT_FALSE(scan->Row(0).ticked);
}

// Where nobody reviews the verdicts, a HEAD refused with 405 or 501 is asked
// again with GET, whose answer counts, and only 404 and 410 are selected for
// deletion. The window keeps the HEAD's answer (a person reviews it).
TEST_F(DeadLinkScanTest, UnreviewedChecksAskAgainWithGetAndSelectOnlyTheDead) {
  StatusServer server;
  SilentListener silent;
  const struct {
    std::string href;
    const char* shownByHead;
    const char* shownAfterGet;
    bool dead;
  } cases[] = {
      {server.url("/head405/get200"), "Error,Method Not Allowed", "OK", false},
      {server.url("/head501/get404"), "Possible error,Not Implemented", "Error,Not Found", true},
      {server.url("/head405/get410"), "Error,Method Not Allowed", "Error,Gone", true},
      {server.url("/head501/get503"), "Possible error,Not Implemented", "Possible error,Service Unavailable", false},
      {server.url("/head404/get200"), "Error,Not Found", "Error,Not Found", true},  // HEAD answered: no GET
      {server.url("/head410/get200"), "Error,Gone", "Error,Gone", true},
      {server.url("/head403/get200"), "Error,Forbidden", "Error,Forbidden", false},
      {server.url("/head400/get404"), "Error,Bad Request", "Error,Bad Request", false},
      {server.url("/500"), "Possible error,Internal Server Error", "Possible error,Internal Server Error", false},
      {server.url("/endless"), "Error,Method Not Allowed", "OK", false},
      {LoopbackUrl(silent.port()), "Possible error,Internal Server Error", "Possible error,Internal Server Error",
       false},
      {LoopbackUrl(UnusedPort()), "Possible error,Internal Server Error", "Possible error,Internal Server Error",
       false},
  };
  std::string body;
  for (std::size_t i = 0; i < std::size(cases); ++i) body += BookmarkXml("t" + std::to_string(i), cases[i].href);
  Open(XbelOf(body));

  // Both modes run on the same rows with a new scan each time. Only getWhenHeadRefused differs
  // between them.
  for (const bool unreviewed : {false, true}) {
    SCOPED_TRACE(unreviewed ? "asked again with GET" : "HEAD only");
    auto scan = NewScan();
    scan->Options.getWhenHeadRefused = unreviewed;
    std::vector<std::string> verdicts;
    scan->OnVerdict = [&](const TScanRow& row) { verdicts.push_back(row.StatusText()); };
    RunToEnd(*scan);
    EXPECT_EQ(verdicts.size(), std::size(cases));  // one report per row as it arrives

    // Every row is ticked first, so the result shows that SelectDead clears ticks as well as
    // setting them.
    for (std::size_t i = 0; i < scan->RowCount(); ++i) scan->SetTicked(i, true);
    scan->SelectDead();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].href);
      EXPECT_EQ(scan->Row(i).StatusText(), unreviewed ? cases[i].shownAfterGet : cases[i].shownByHead);
      // In HEAD-only mode the tick follows IsDeadForSure of the HEAD code, so the head404 and
      // head410 rows are still selected.
      EXPECT_EQ(scan->Row(i).ticked, unreviewed ? cases[i].dead : IsDeadForSure(scan->Row(i).code));
    }
  }
  // The GET stops at the first piece of the body instead of loading it all.
  EXPECT_LT(server.BodySent(), int64_t{64} << 20);
  EXPECT_EQ(server.MethodsSeen(), (std::set<std::string>{"HEAD HTTP/1.1", "GET HTTP/1.1"}));
}

TEST_F(DeadLinkScanTest, NeverMoreThanFiveChecksInFlightAndEveryRowFinishes) {
  StatusServer server;
  std::string body;
  // Twelve rows against a 400 ms answer, so the five slots have to be refilled at least twice.
  for (int i = 0; i < 12; ++i) body += BookmarkXml("slow " + std::to_string(i), server.url("/slow"));
  Open(XbelOf(body));
  auto scan = NewScan();
  scan->Options.timeoutMs = 0;  // a loaded machine must not turn a slow answer into a failure
  std::size_t mostRunning = 0;
  // Runs on every change, so it records the highest RunningChecks value the scan ever reached on
  // its own side.
  scan->OnChanged = [&] { mostRunning = std::max(mostRunning, scan->RunningChecks()); };
  RunToEnd(*scan);

  // The bound has to be reached, not just respected, on both the server's count and the scan's.
  EXPECT_EQ(server.MaxInFlight(), ParallelChecks);
  EXPECT_EQ(mostRunning, static_cast<std::size_t>(ParallelChecks));
  EXPECT_EQ(server.Requests(), 12);
  EXPECT_EQ(Shown(*scan), std::vector<std::string>(12, "OK"));
  EXPECT_EQ(scan->ProgressPosition(), 12);
}

// With fewer rows than slots, Start launches every row at once. RowCursor then names the last row
// started, index 2.
TEST_F(DeadLinkScanTest, ThreeRowsStartThreeChecksAndTheScanStopsByItself) {
  StatusServer server;
  Open(XbelOf(BookmarkXml("a", server.url("/200")) + BookmarkXml("b", server.url("/404")) +
              BookmarkXml("c", server.url("/301"))));
  auto scan = NewScan();
  EXPECT_STREQ(scan->Caption(), "Start Scan");
  EXPECT_TRUE(scan->Idle());
  EXPECT_FALSE(scan->ProgressVisible());

  scan->ScanClick();
  EXPECT_STREQ(scan->Caption(), "Stop Scan");
  EXPECT_FALSE(scan->Idle());
  EXPECT_FALSE(scan->Stopped());
  EXPECT_TRUE(scan->ProgressVisible());
  EXPECT_EQ(scan->ProgressMaximum(), 3);
  EXPECT_EQ(scan->RunningChecks(), 3u);
  EXPECT_EQ(scan->RowCursor(), 2);
  EXPECT_EQ(Shown(*scan), (std::vector<std::string>{"Waiting", "Waiting", "Waiting"}));

  dispatcher_.RunUntil([&] { return !scan->Scanning(); });
  EXPECT_STREQ(scan->Caption(), "Start Scan");
  EXPECT_TRUE(scan->Idle());
  EXPECT_TRUE(scan->Stopped());
  EXPECT_FALSE(scan->ProgressVisible());
  EXPECT_EQ(scan->ProgressPosition(), 3);
  EXPECT_EQ(scan->RunningChecks(), 0u);
  EXPECT_EQ(Shown(*scan), (std::vector<std::string>{"OK", "Error,Not Found", "Redirected,Moved Permanently"}));

  // A second start checks every row again from the first.
  RunToEnd(*scan);
  EXPECT_EQ(scan->ProgressPosition(), 3);
  EXPECT_EQ(server.Requests(), 6);
}

// With no rows, the click starts and finishes in the same call, so the window is idle again at
// once.
TEST_F(DeadLinkScanTest, AnEmptyDocumentFinishesAtOnce) {
  Open(XbelOf(""));
  auto scan = NewScan();
  scan->ScanClick();
  EXPECT_FALSE(scan->Scanning());
  EXPECT_STREQ(scan->Caption(), "Start Scan");
  EXPECT_TRUE(scan->Idle());
  EXPECT_FALSE(scan->ProgressVisible());
}

// Five silent rows fill every slot, so the two good rows are never started before Stop.
TEST_F(DeadLinkScanTest, StopAbortsAtOnceAndLateResultsNeverReachTheRows) {
  SilentListener silent;
  StatusServer server;
  std::string body;
  for (int i = 0; i < 5; ++i) body += BookmarkXml("silent", LoopbackUrl(silent.port()));
  body += BookmarkXml("ok 1", server.url("/200")) + BookmarkXml("ok 2", server.url("/204"));
  Open(XbelOf(body));
  auto scan = NewScan();
  scan->Options.timeoutMs = 0;  // only the abort can end these checks

  scan->Start();
  scan->ScanClick();  // Stop
  EXPECT_STREQ(scan->Caption(), "Start Scan");
  EXPECT_TRUE(scan->Stopped());
  EXPECT_TRUE(scan->Idle());
  EXPECT_FALSE(scan->ProgressVisible());
  EXPECT_EQ(scan->RunningChecks(), 0u);
  // EndingChecks counts aborted checks that are still winding down. Waiting for zero keeps the
  // rows from being read while one could still arrive.
  dispatcher_.RunUntil([&] { return scan->EndingChecks() == 0; });
  // Aborted rows stay at "Waiting" and never-started rows stay empty, and no request reached the
  // good server.
  EXPECT_EQ(Shown(*scan), (std::vector<std::string>{"Waiting", "Waiting", "Waiting", "Waiting", "Waiting", "", ""}));
  EXPECT_EQ(scan->ProgressPosition(), 0);
  EXPECT_EQ(server.Requests(), 0);

  // Stopped and started again at once: the aborted checks answer during the
  // new run and must neither set rows nor count as finished checks.
  scan->Start();
  scan->Stop();
  scan->Options.timeoutMs = 300;
  RunToEnd(*scan);
  EXPECT_EQ(scan->ProgressPosition(), 7);
  EXPECT_EQ(Shown(*scan), (std::vector<std::string>{
                              "Possible error,Internal Server Error", "Possible error,Internal Server Error",
                              "Possible error,Internal Server Error", "Possible error,Internal Server Error",
                              "Possible error,Internal Server Error", "OK", "OK"}));

  // Destroyed in the middle of a scan: the checks are aborted and their threads end.
  scan->Options.timeoutMs = 0;
  scan->Start();
  scan.reset();
  dispatcher_.Drain();
}

TEST_F(DeadLinkScanTest, DeleteRemovesExactlyTheTickedBookmarksAndTheirRecords) {
  Open(XbelOf("<folder><title>Keep</title>" + BookmarkXml("a", "http://a.example/") +
              BookmarkXml("b", "http://b.example/") + "</folder>" + BookmarkXml("c", "http://c.example/") +
              BookmarkXml("d", "http://d.example/")));
  auto scan = NewScan();
  int saves = 0;
  scan->OnModified = [&] {
    ++saves;
    builder_.SaveDocument(file_, XbelSaveMode::Ordinary);
  };
  // Rows 1 and 2 are b, inside folder Keep, and c, at the root. This checks that deletion works
  // across folder levels.
  scan->SetTicked(1, true);
  scan->SetTicked(2, true);
  // Delete returns the number of rows removed and reports the change once, not once per row.
  EXPECT_EQ(scan->Delete(), 2u);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(Titles(*scan), (std::vector<std::string>{"a", "d"}));

  // The owner's records match the document: none points at a removed element.
  TBmkRecList rebuilt;
  builder_.BuildRecords(rebuilt);
  ASSERT_EQ(records_.size(), rebuilt.size());
  // Bookmark handles are compared with the handles of a fresh rebuild, so a record left pointing
  // at a removed element would show here.
  for (std::size_t i = 0; i < rebuilt.size(); ++i) EXPECT_TRUE(records_[i]->Bookmark == rebuilt[i]->Bookmark);

  // Saved at once: the file holds the same, whatever the window does next.
  scan->Cancel();
  // Reading the file back from disk checks what was saved, not the builder in memory.
  TXbelBuilder saved;
  saved.LoadDocument(file_);
  TBmkRecList savedRecords;
  saved.BuildRecords(savedRecords);
  std::vector<std::string> titles;
  for (const TBmkRec* r : savedRecords) titles.emplace_back(r->Title());
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(TXbelBuilder::FolderPathOf(savedRecords[0]->Bookmark), "Keep\\");
}

TEST_F(DeadLinkScanTest, DeleteDuringAScanLetsTheRestFinish) {
  StatusServer server(std::chrono::milliseconds(100));
  std::string body;
  // Rows 0–4 start at once. Row 1 is running when it is deleted, while rows 6 and 8 are still
  // waiting.
  for (int i = 0; i < 9; ++i) body += BookmarkXml("r" + std::to_string(i), server.url("/slow"));
  Open(XbelOf(body));
  auto scan = NewScan();
  scan->Options.timeoutMs = 0;
  scan->Start();
  scan->SetTicked(1, true);  // running
  scan->SetTicked(6, true);  // not started yet
  scan->SetTicked(8, true);
  EXPECT_EQ(scan->Delete(), 3u);
  dispatcher_.RunUntil([&] { return !scan->Scanning(); });
  EXPECT_EQ(Titles(*scan), (std::vector<std::string>{"r0", "r2", "r3", "r4", "r5", "r7"}));
  EXPECT_EQ(Shown(*scan), std::vector<std::string>(6, "OK"));
  // Worked count: five checks started at once (0–4), and of the four waiting rows only 5 and 7
  // remain. 5 + 2 = 7 requests.
  EXPECT_EQ(server.Requests(), 7);  // the deleted running row's check still counts
  EXPECT_EQ(records_.size(), 6u);
}

TEST_F(DeadLinkScanTest, HeaderClickSortsByBytesAndOnlyWhileIdle) {
  StatusServer server(std::chrono::milliseconds(100));
  // Starting order: beta (b\), Alpha (B\), alpha (\), Beta (\). The titles differ only in case, so
  // the byte order of upper and lower case decides each sort.
  Open(XbelOf("<folder><title>b</title>" + BookmarkXml("beta", server.url("/404")) + "</folder>" +
              "<folder><title>B</title>" + BookmarkXml("Alpha", server.url("/slow")) + "</folder>" +
              BookmarkXml("alpha", server.url("/301")) + BookmarkXml("Beta", server.url("/503"))));
  auto scan = NewScan();
  scan->Start();
  // HeaderClick returns false and leaves the order unchanged while scanning, for a non-left
  // button, and for column 0.
  EXPECT_FALSE(scan->HeaderClick(1));  // scanning
  dispatcher_.RunUntil([&] { return !scan->Scanning(); });
  EXPECT_FALSE(scan->HeaderClick(1, false));  // right button
  EXPECT_FALSE(scan->HeaderClick(0));         // the check box column
  EXPECT_EQ(Titles(*scan), (std::vector<std::string>{"beta", "Alpha", "alpha", "Beta"}));

  ASSERT_TRUE(scan->HeaderClick(1));
  // Byte order puts upper case first: "A" < "B" < "a" < "b". A second click on the same column
  // reverses this.
  EXPECT_EQ(Titles(*scan), (std::vector<std::string>{"Alpha", "Beta", "alpha", "beta"}));
  ASSERT_TRUE(scan->HeaderClick(1));
  EXPECT_EQ(Titles(*scan), (std::vector<std::string>{"beta", "alpha", "Beta", "Alpha"}));
  // By detail, not by the shown text (which would put "Error,Not Found" first):
  // "Moved Permanently" < "Not Found" < "OK" < "Service Unavailable".
  ASSERT_TRUE(scan->HeaderClick(2));
  // Moving to a new column sorts ascending even though the previous column was descending.
  EXPECT_TRUE(scan->SortAscending());
  EXPECT_EQ(Titles(*scan), (std::vector<std::string>{"alpha", "beta", "Alpha", "Beta"}));
  // By path: "B\" < "\" (0x5C) < "b\"; equal paths keep their order.
  ASSERT_TRUE(scan->HeaderClick(3));
  // alpha stays before Beta, as the detail sort left them, which shows the sort is stable.
  EXPECT_EQ(Titles(*scan), (std::vector<std::string>{"Alpha", "alpha", "Beta", "beta"}));
  EXPECT_EQ(scan->SortColumn(), 3);
}

}  // namespace
}  // namespace tessellink
