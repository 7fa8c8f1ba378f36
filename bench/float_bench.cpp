// The float button's bookmark menus on 100,000 bookmarks (2,000 nested
// folders, 1,000 tags), offscreen: the menu of each view built and popped up,
// the largest folder's submenu opened, and the same menus planned in core
// without Qt; then a flat file of 100,000 bookmarks all at the top level,
// which opens through ranges of what fits on the screen.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/user_questions.h"
#include "bench_corpus.h"
#include "browser/core/float_menus.h"
#include "browser/float_button.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "ui/mainwindow/main_window.h"

namespace tessellink::bench {
namespace {

namespace fs = std::filesystem;

class TSilentQuestions : public IUserQuestions {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void Inform(const std::string&) override {}
  void ShowError(const std::string&) override {}
  int Choose(const TChoiceQuestion&) override { return -1; }
};

fs::path Folder() {
  static const fs::path folder = [] {
    const fs::path f = fs::temp_directory_path() / ("tessellink_float_bench_" + std::to_string(::getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

// A data folder with the file, a window over it and its float button.
struct TWindowOver {
  TXMLAppSettingType settings;
  TSilentQuestions questions;
  std::unique_ptr<TBookmarkSession> session;
  std::unique_ptr<TBkMainForm> window;
  TfrmDropBin* button = nullptr;

  explicit TWindowOver(const fs::path& file) {
    session = std::make_unique<TBookmarkSession>(Folder(), &settings);
    session->Open(file);
    window = std::make_unique<TBkMainForm>(*session, settings, questions);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<TfrmDropBin*>(w)) button = b;
    // As on a 1920 x 1080 desktop: 40 rows of 27 pixels, four columns of 450.
    button->SetItemsPerColumn(ItemsPerColumn(1080, 27));
    button->SetMenuRowLimit(MenuRowLimit(1920, 450, button->ItemsPerColumn()));
  }
};

TWindowOver& Corpus() {
  static TWindowOver over(CorpusFile());
  return over;
}

TWindowOver& Flat() {
  static TWindowOver over([] {
    CorpusShape shape;
    shape.folders = 0;
    const fs::path f = Folder() / "flat.xbel";
    std::ofstream(f, std::ios::binary) << MakeXbelCorpus(shape);
    return f;
  }());
  return over;
}

void ChooseView(TfrmDropBin& button, TFloatView view) {
  const char* names[] = {"actHotList", "actRecentList", "actDefaultView", "actViewByTags"};
  button.Command(names[static_cast<int>(view)])->trigger();
}

// What a click ends with: the menu built from the document and shown.
void PopUp(TfrmDropBin& button) {
  button.BuildBookmarkMenu();
  button.BookmarkMenu()->popup(QPoint(0, 0));
  QApplication::processEvents();
}

void MenuOfView(benchmark::State& state, TWindowOver& over, TFloatView view) {
  ChooseView(*over.button, view);
  for (auto _ : state) {
    PopUp(*over.button);
    state.PauseTiming();
    over.button->BookmarkMenu()->hide();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(over.button->BookmarkMenu()->actions().size());
}

void BM_FolderMenu(benchmark::State& state) { MenuOfView(state, Corpus(), TFloatView::Default); }
BENCHMARK(BM_FolderMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TagMenu(benchmark::State& state) { MenuOfView(state, Corpus(), TFloatView::Tags); }
BENCHMARK(BM_TagMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HotMenu(benchmark::State& state) { MenuOfView(state, Corpus(), TFloatView::HotList); }
BENCHMARK(BM_HotMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RecentMenu(benchmark::State& state) { MenuOfView(state, Corpus(), TFloatView::RecentList); }
BENCHMARK(BM_RecentMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

// The submenu captioned `caption`, looked for through the ranges too.
QMenu* FindSubmenu(TfrmDropBin& button, QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions()) {
    if (a->menu() == nullptr) continue;
    if (a->text() == caption) return a->menu();
    if (a->text().contains(" - ")) {
      button.FillSubmenu(a->menu());
      if (QMenu* found = FindSubmenu(button, a->menu(), caption)) return found;
    }
  }
  return nullptr;
}

// The top level's folder with the most items, opened.
void BM_OpenLargestFolder(benchmark::State& state) {
  TWindowOver& over = Corpus();
  ChooseView(*over.button, TFloatView::Default);
  std::size_t items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    over.button->BuildBookmarkMenu();
    // The top-level folder with the most items, by the plan's own elements.
    std::string caption;
    std::size_t most = 0;
    for (const TFloatMenuItem& item : PlanBookmarkMenu(*over.session, TFloatView::Default, 20, 30)) {
      if (item.kind != TFloatMenuItem::Kind::Folder) continue;
      std::size_t n = 0;
      for (pugi::xml_node c = item.element.Node().first_child(); c; c = c.next_sibling()) ++n;
      if (n > most) most = n, caption = item.caption;
    }
    QMenu* largest = FindSubmenu(*over.button, over.button->BookmarkMenu(), QString::fromStdString(caption));
    if (largest == nullptr) {
      state.SkipWithError("the largest folder is not in the menu");
      break;
    }
    state.ResumeTiming();
    largest->popup(QPoint(0, 0));
    QApplication::processEvents();
    state.PauseTiming();
    items = largest->actions().size();
    largest->hide();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_OpenLargestFolder)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlanFolderMenuInCore(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlanBookmarkMenu(*Corpus().session, TFloatView::Default, 20, 30));
}
BENCHMARK(BM_PlanFolderMenuInCore)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FlatFolderMenu(benchmark::State& state) { MenuOfView(state, Flat(), TFloatView::Default); }
BENCHMARK(BM_FlatFolderMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

// The flat file's first range opened, down to its bookmarks.
void BM_FlatFirstRange(benchmark::State& state) {
  TWindowOver& over = Flat();
  ChooseView(*over.button, TFloatView::Default);
  std::size_t items = 0;
  for (auto _ : state) {
    PopUp(*over.button);
    QMenu* menu = over.button->BookmarkMenu();
    for (;;) {
      QMenu* first = nullptr;
      for (QAction* a : menu->actions())
        if (a->menu() != nullptr && a->text() != "Hot List" && a->text() != "Recent") {
          first = a->menu();
          break;
        }
      if (first == nullptr) break;
      first->popup(QPoint(0, 0));
      QApplication::processEvents();
      menu = first;
    }
    state.PauseTiming();
    items = menu->actions().size();
    over.button->BookmarkMenu()->hide();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["rows"] = static_cast<double>(over.button->MenuRowLimit());
}
BENCHMARK(BM_FlatFirstRange)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tessellink::bench

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  (void)tessellink::bench::CorpusFile();  // written before any measurement
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(tessellink::bench::Folder());
  std::filesystem::remove(tessellink::bench::CorpusFile());
  return 0;
}
