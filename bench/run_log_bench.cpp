// Imports whose entries each cost a line in the run log, through the import
// flow with a real "app.log" in a temporary data folder, the log written out
// at the end as a command does:
// - 20,000 bookmarks of bookmark HTML with bad dates, next to the same file
//   with good dates (one log line per bookmark against none);
// - 1.28 MB of folders nested far deeper than the import keeps (one log line
//   per folder past the limit).
// A line costs the same however many came before it, so the bad dates stay
// within twice the time of the good ones.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/run_log.h"
#include "common/atomic_file.h"
#include "interchange/import_flows.h"
#include "store/xbel_builder.h"

namespace tessellink::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kDatedBookmarks = 20000;
constexpr std::size_t kNestedBytes = 1280 * 1000;

const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / ("tessellink-run-log-bench-" + std::to_string(getpid()));
    fs::create_directories(path / "data");
    return path;
  }();
  return folder;
}

// The same bytes but for the dates: "1700000000" or "170000000x".
std::string DatedHtml(bool goodDates) {
  std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
  for (int i = 0; i < kDatedBookmarks; ++i) {
    if (i % 100 == 0) html += "<DT><H3>Folder " + std::to_string(i / 100) + "</H3>\n<DL><p>\n";
    const std::string date = goodDates ? "1700000000" : "170000000x";
    html += "<DT><A HREF=\"https://example.com/page/" + std::to_string(i) + "\" ADD_DATE=\"" + date +
            "\" LAST_MODIFIED=\"" + date + "\">Page " + std::to_string(i) + "</A>\n";
    if (i % 100 == 99) html += "</DL><p>\n";
  }
  return html + "</DL><p>\n";
}

std::string NestedHtml() {
  std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
  const std::string open = "<DT><H3>F</H3>\n<DL><p>\n";
  const std::string close = "</DL><p>\n";
  const std::size_t levels = kNestedBytes / (open.size() + close.size());
  for (std::size_t i = 0; i < levels; ++i) html += open;
  html += "<DT><A HREF=\"https://example.com/deep\">Deep</A>\n";
  for (std::size_t i = 0; i < levels; ++i) html += close;
  return html + "</DL><p>\n";
}

enum class Input { GoodDates, BadDates, DeepNesting };

const fs::path& InputFile(Input input) {
  static const fs::path good = [] {
    WriteFileAtomically(Folder() / "good_dates.html", DatedHtml(true));
    return Folder() / "good_dates.html";
  }();
  static const fs::path bad = [] {
    WriteFileAtomically(Folder() / "bad_dates.html", DatedHtml(false));
    return Folder() / "bad_dates.html";
  }();
  static const fs::path nested = [] {
    WriteFileAtomically(Folder() / "deep_nesting.html", NestedHtml());
    return Folder() / "deep_nesting.html";
  }();
  switch (input) {
    case Input::GoodDates: return good;
    case Input::BadDates: return bad;
    case Input::DeepNesting: break;
  }
  return nested;
}

void BM_ImportWithRunLog(benchmark::State& state, Input input) {
  const fs::path& file = InputFile(input);
  std::size_t lines = 0;
  int bookmarks = 0;
  for (auto _ : state) {
    TRunLog log(Folder() / "data");
    TXbelBuilder target;
    const TInterchangeContext context{Folder() / "data", Folder(), nullptr, &log};
    bookmarks = ImportAndMerge(target.Root(), ImportSource::BookmarkHtml, file, context).bookmarks;
    log.SaveLog();
    lines = log.Lines().size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(file)));
  state.counters["bookmarks"] = bookmarks;
  state.counters["log_lines"] = static_cast<double>(lines);
  state.counters["log_bytes"] = static_cast<double>(fs::file_size(Folder() / "data" / "app.log"));
}
BENCHMARK_CAPTURE(BM_ImportWithRunLog, good_dates, Input::GoodDates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportWithRunLog, bad_dates, Input::BadDates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportWithRunLog, deep_nesting, Input::DeepNesting)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessellink::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  using namespace tessellink::bench;
  for (const Input input : {Input::GoodDates, Input::BadDates, Input::DeepNesting})
    std::printf("input: %s, %.2f MB\n", InputFile(input).c_str(),
                static_cast<double>(std::filesystem::file_size(InputFile(input))) / 1e6);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
  benchmark::Shutdown();
  return 0;
}
