// The dead-link checker window with 3,000 rows, offscreen, against a loopback
// server that answers each request after 20 ms. Five checks at a time bound a
// scan from below at 3,000 x 20 ms / 5 = 12 s. BM_Window runs the scan from
// the window's Start button, with every verdict repainting the list, until
// the scan ends by itself; BM_Engine runs the same scan without a window. The
// counters give each wall time as a ratio to the bound.

#include <httplib.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/worker_dispatcher.h"
#include "common/atomic_file.h"
#include "linkcheck/dead_link_scan.h"
#include "session/bookmark_session.h"
#include "store/xbel_builder.h"
#include "ui/dialogs/dead_link_form.h"
#include "ui/models/dead_link_list_model.h"

namespace {

using namespace tessellink;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDelayMs = 20;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class SlowServer {
 public:
  SlowServer() {
    server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server_.Get(R"(/link/\d+)", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs));
      res.set_content("", "text/plain");
    });
    port = server_.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    serving_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~SlowServer() {
    server_.stop();
    serving_.join();
  }
  static SlowServer& Get() {
    static SlowServer server;
    return server;
  }
  int port = 0;

 private:
  httplib::Server server_;
  std::thread serving_;
};

struct TempFolder {
  TempFolder() {
    char pattern[] = "/tmp/dead_link_window_bench.XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a temporary folder");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// A document of `links` bookmarks in ten folders, each address answered OK.
fs::path WriteLinks(const fs::path& folder, int links, int first) {
  const int port = SlowServer::Get().port;
  std::string xbel = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">";
  for (int f = 0; f < 10; ++f) {
    xbel += "<folder><title>Folder " + std::to_string(f) + "</title>";
    for (int i = f; i < links; i += 10)
      xbel += "<bookmark href=\"http://127.0.0.1:" + std::to_string(port) + "/link/" + std::to_string(first + i) +
              "\"><title>Link " + std::to_string(i) + "</title></bookmark>";
    xbel += "</folder>";
  }
  xbel += "</xbel>";
  const fs::path file = folder / "links.xbel";
  WriteFileAtomically(file, xbel);
  return file;
}

int OkRows(const TDeadLinkScan& scan) {
  int ok = 0;
  for (std::size_t i = 0; i < scan.RowCount(); ++i) ok += scan.Row(i).status == LinkStatus::Ok ? 1 : 0;
  return ok;
}

void Counters(benchmark::State& state, int links, double seconds) {
  const double bound = links * (kDelayMs / 1000.0) / ParallelChecks;
  state.SetIterationTime(seconds);
  state.counters["bound_s"] = bound;
  state.counters["ratio_to_bound"] = seconds / bound;
}

void BM_Window(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  TempFolder folder;
  TBookmarkSession session;
  session.Open(WriteLinks(folder.path, links, 0));
  for (auto _ : state) {
    TDeadLinkForm form(session, {});
    form.show();
    QTest::qWait(50);  // shown and laid out before the clock starts
    const auto start = Clock::now();
    form.ScanButton()->click();
    while (form.Scan().Scanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Counters(state, links, Seconds(Clock::now() - start));
    if (OkRows(form.Scan()) != links) state.SkipWithError("some links were not answered OK");
  }
}
BENCHMARK(BM_Window)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Engine(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  TempFolder folder;
  TXbelBuilder builder;
  builder.LoadDocument(WriteLinks(folder.path, links, 1000000));
  TBmkRecList records;
  builder.BuildRecords(records);
  for (auto _ : state) {
    TQueueDispatcher dispatcher;
    TDeadLinkScan scan(records, dispatcher);
    const auto start = Clock::now();
    scan.Start();
    dispatcher.RunUntil([&] { return !scan.Scanning(); });
    Counters(state, links, Seconds(Clock::now() - start));
    if (OkRows(scan) != links) state.SkipWithError("some links were not answered OK");
  }
}
BENCHMARK(BM_Engine)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
