// The tools of the desktop program on 100,000 bookmarks, offscreen: the tag
// cloud of 10,000 tags built and shown (the tag counts, the page, the text
// browser's layout and a paint), the page alone, and the duplicate scan over
// the record list with every tenth bookmark sharing the link of the one
// before (10,000 groups), as the scan window's model shows it.
// `tools_bench --show` shows the cloud on the display, to look at it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "app/user_questions.h"
#include "bench_corpus.h"
#include "session/bookmark_session.h"
#include "session/view_rules.h"
#include "settings/app_settings.h"
#include "store/duplicate_scan.h"
#include "store/tag_cloud.h"
#include "ui/dialogs/duplicate_scan_model.h"
#include "ui/views/bookmark_views.h"
#include "ui/views/tag_cloud.h"

#ifndef TESSELLINK_SUPPLIED_DATA_DIR
#error "the supplied data folder is needed for the cloud's header"
#endif

namespace tessellink::bench {
namespace {

namespace fs = std::filesystem;

// 100,000 bookmarks with five tags each out of 10,000.
const fs::path& CloudFile() {
  static const fs::path file = [] {
    const fs::path f = fs::temp_directory_path() / ("tessellink_tools_bench_" + std::to_string(::getpid()) + ".xbel");
    CorpusShape shape;
    shape.tags = 10000;
    std::ofstream(f, std::ios::binary) << MakeXbelCorpus(shape);
    return f;
  }();
  return file;
}

class SilentQuestions : public IUserQuestions {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void Inform(const std::string&) override {}
  void ShowError(const std::string& m) override { std::fprintf(stderr, "error: %s\n", m.c_str()); }
  int Choose(const TChoiceQuestion&) override { return -1; }
};

struct Window {
  TXMLAppSettingType settings;
  TBookmarkSession session;
  SilentQuestions questions;
  std::unique_ptr<TBookmarkViews> views;
  std::unique_ptr<TTagCloud> cloud;
  Window() {
    session.Open(CloudFile());
    views = std::make_unique<TBookmarkViews>(session, settings);
    cloud = std::make_unique<TTagCloud>(*views, session, fs::path(TESSELLINK_SUPPLIED_DATA_DIR) / kTagCloudHeaderFileName,
                                        questions);
    views->resize(1200, 800);
    views->show();
    QApplication::processEvents();
  }
};

Window& Shared() {
  static Window w;
  return w;
}

void BM_TagCloudBuiltAndShown(benchmark::State& state) {
  Window& w = Shared();
  w.views->NavigationBar()->setCurrentWidget(w.views->TagCloud());
  for (auto _ : state) {
    w.cloud->Build();
    w.views->TagCloud()->repaint();
    QApplication::processEvents();
  }
  state.counters["tags"] = static_cast<double>(TagListRows(w.session.Records(), TTagSort::Alphabetical).size());
}
BENCHMARK(BM_TagCloudBuiltAndShown)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TagCloudPageOnly(benchmark::State& state) {
  Window& w = Shared();
  const std::vector<std::string> header =
      ReadTagCloudHeader(fs::path(TESSELLINK_SUPPLIED_DATA_DIR) / kTagCloudHeaderFileName);
  for (auto _ : state) {
    const TTagExList tags = TagListRows(w.session.Records(), TTagSort::Alphabetical);
    benchmark::DoNotOptimize(BuildTagCloudHtml(tags, header));
  }
}
BENCHMARK(BM_TagCloudPageOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

// The text browser's share: parsing the page and laying it out.
void BM_TagCloudSetHtmlAndLayout(benchmark::State& state) {
  Window& w = Shared();
  const std::string page = BuildTagCloudHtml(TagListRows(w.session.Records(), TTagSort::Alphabetical),
                                             ReadTagCloudHeader(fs::path(TESSELLINK_SUPPLIED_DATA_DIR) / kTagCloudHeaderFileName));
  const QString html = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
  QTextBrowser browser;
  browser.resize(220, 700);
  browser.show();
  for (auto _ : state) {
    browser.setHtml(html);
    benchmark::DoNotOptimize(browser.document()->size());
  }
}
BENCHMARK(BM_TagCloudSetHtmlAndLayout)->Unit(benchmark::kMillisecond)->Iterations(5);

// A record list over the same bookmarks where every tenth takes the link of
// the one before it.
struct DuplicateRecords {
  TBmkRecList list;
  explicit DuplicateRecords(const TBmkRecList& records) {
    list.Reserve(records.size());
    std::string previous;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const TBmkRec& r = *records[i];
      auto copy = std::make_unique<TBmkRec>();
      const std::string link = i % 10 == 9 ? previous : std::string(r.Link());
      copy->SetAll({r.Title(), r.Tags(), r.Desc(), r.Modified(), r.Added(), link, r.LastVisit()});
      copy->Bookmark = r.Bookmark;
      previous = link;
      list.Add(std::move(copy));
    }
  }
};

void BM_DuplicateScan(benchmark::State& state) {
  Window& w = Shared();
  const DuplicateRecords records(w.session.Records());
  TDuplicateScan scan;
  TDuplicateModel model(scan);
  for (auto _ : state) {
    scan.Scan(records.list);
    model.Reload();
  }
  state.counters["groups"] = static_cast<double>(scan.Groups().size());
}
BENCHMARK(BM_DuplicateScan)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DuplicateScanNone(benchmark::State& state) {
  Window& w = Shared();
  TDuplicateScan scan;
  for (auto _ : state) scan.Scan(w.session.Records());
}
BENCHMARK(BM_DuplicateScanNone)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tessellink::bench

int main(int argc, char** argv) {
  const bool show = argc > 1 && std::strcmp(argv[1], "--show") == 0;
  if (!show) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const auto& file = tessellink::bench::CloudFile();
  int rc = 0;
  if (show) {
    auto& w = tessellink::bench::Shared();
    w.views->NavigationBar()->setCurrentWidget(w.views->TagCloud());
    rc = QApplication::exec();
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::filesystem::remove(file);
  return rc;
}
