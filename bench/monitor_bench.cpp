// The favorites monitor: from the close of a shortcut file written into the
// watched folder to the bookmark added to the open document and saved, over
// the program's own path (inotify, the GUI thread's event loop with its
// settle spell, the folder walk, the session's save). A small document and the
// 100,000-bookmark corpus, with the favorite in a folder that exists and in
// two that are made. Goal: at most 1 s.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench_corpus.h"
#include "browser/core/bookmark_monitor.h"
#include "browser/dir_monitor.h"
#include "platform/linux/inotify_watcher.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"

namespace tessellink::bench {
namespace {

namespace fs = std::filesystem;

struct Setup {
  fs::path folder;
  fs::path favorites;
  TXMLAppSettingType settings;
  TBookmarkSession session;
  TDirMonitor dirMonitor{std::make_unique<TInotifyWatcher>()};
  std::unique_ptr<TBmkMonitor> monitor;
  bool added = false;

  explicit Setup(bool big) {
    folder = fs::temp_directory_path() / ("tessellink_monitor_bench_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    favorites = folder / "Favorites";
    fs::create_directories(favorites / "Tools");
    const fs::path file = folder / "bookmarks.xbel";
    if (big) {
      fs::copy_file(CorpusFile(), file);
    } else {
      std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"/>\n";
    }
    settings.SetMonitorIE(true);
    session.Builder().FavoritesPath = favorites;
    session.Open(file);
    monitor = std::make_unique<TBmkMonitor>(session, settings, dirMonitor, favorites, nullptr);
    dirMonitor.OnChange = [this](const std::vector<TDirChange>& changes) { monitor->Dispatch(changes); };
    monitor->OnAdded = [this] { added = true; };
    monitor->Start();
  }
  ~Setup() {
    monitor.reset();
    fs::remove_all(folder);
  }
};

void BM_WrittenToAdded(benchmark::State& state) {
  const bool big = state.range(0) != 0;
  const bool newFolders = state.range(1) != 0;
  Setup setup(big);
  int n = 0;
  for (auto _ : state) {
    ++n;
    const fs::path relative = newFolders ? fs::path("New" + std::to_string(n)) / "Sub" / "Page.url"
                                         : fs::path("Tools") / ("Page" + std::to_string(n) + ".url");
    fs::create_directories((setup.favorites / relative).parent_path());
    setup.added = false;
    {
      std::ofstream out(setup.favorites / relative);
      out << "[InternetShortcut]\r\nURL=http://page" << n << ".example/\r\n";
    }
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (setup.added || clock.elapsed() > 5000) loop.quit();
    });
    poll.start(0);
    loop.exec();
    if (!setup.added) {
      state.SkipWithError("the favorite was not added within 5 s");
      break;
    }
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
  }
  state.counters["documentBookmarks"] = static_cast<double>(setup.session.Records().size());
}
BENCHMARK(BM_WrittenToAdded)
    ->ArgNames({"corpus", "newFolders"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(1);

}  // namespace
}  // namespace tessellink::bench

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
