// The views of the desktop program on 100,000 bookmarks, offscreen: start to
// first paint, the rebuild after a new document, switching folders, header
// sorts, quick search keystrokes, the first and a later edit with its save,
// and the bulk commands on many selected rows: delete, cut and paste into
// another folder, hot toggle (on the views, and delete and hot toggle through
// the main window).
// `views_bench --memory` instead prints the resident memory the views add
// above the loaded session (a process of its own, so no benchmark state counts);
// `views_bench --show [FILE]` shows the views on the display, to look at them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench_corpus.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "sync/sync_record.h"
#include "ui/models/bookmark_list_model.h"
#include "ui/models/folder_tree_model.h"
#include "ui/views/bookmark_views.h"
#include "ui/mainwindow/main_window.h"
#include "app/user_questions.h"

namespace tessellink::bench {
namespace {

namespace fs = std::filesystem;

// A copy of the corpus that edits may save over, in a folder of its own.
const fs::path& WorkFile() {
  static const fs::path file = [] {
    const fs::path folder = fs::temp_directory_path() / ("tessellink_views_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path f = folder / "bookmarks.xbel";
    fs::copy_file(CorpusFile(), f, fs::copy_options::overwrite_existing);
    return f;
  }();
  return file;
}

TXMLAppSettingType DefaultFileSettings() {
  TXMLAppSettingType settings;
  settings.SetDefaultFile(WorkFile().filename().string());
  return settings;
}

// The synchronisation record of the work file's folder.
fs::path SyncRecordFile() { return WorkFile().parent_path() / kFileInfoFileName; }

void Paint(QWidget& w) {
  QApplication::processEvents();
  w.repaint();
  QApplication::processEvents();
}

// The work file is the default file of its folder, as the program's own
// bookmark file is: each save also marks a local change in the
// synchronisation record next to it.
struct Views {
  TXMLAppSettingType settings = DefaultFileSettings();
  TBookmarkSession session{WorkFile().parent_path(), &settings};
  std::unique_ptr<TBookmarkViews> views;
  Views() {
    session.Open(WorkFile());
    views = std::make_unique<TBookmarkViews>(session, settings);
    views->resize(1200, 800);
    views->show();
    Paint(*views);
  }
};

void BM_OpenAndFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    TXMLAppSettingType settings;
    TBookmarkSession session;
    session.Open(WorkFile());
    TBookmarkViews views(session, settings);
    views.resize(1200, 800);
    views.show();
    Paint(views);
    state.PauseTiming();
    views.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new document: the session's records, the folder tree, the tag list, the
// bundles and "All" are built again, then painted.
void BM_RebuildViews(benchmark::State& state) {
  Views v;
  for (auto _ : state) {
    v.session.ChangeDocument([](TXbelBuilder&) { return false; });
    Paint(*v.views);
  }
}
BENCHMARK(BM_RebuildViews)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SwitchFolder(benchmark::State& state) {
  Views v;
  TFolderTreeModel* tree = v.views->FolderModel();
  const QModelIndex root = tree->LibraryRoot();
  const QModelIndex a = tree->index(0, 0, root);
  const QModelIndex b = tree->index(1, 0, root);
  bool flip = false;
  for (auto _ : state) {
    v.views->FocusFolder((flip = !flip) ? a : b);
    Paint(*v.views);
  }
  state.counters["rows"] = v.views->ListModel()->rowCount();
}
BENCHMARK(BM_SwitchFolder)->Unit(benchmark::kMillisecond);

// "All" and "Hot" list many rows: the heaviest folder entries.
void BM_SwitchToAll(benchmark::State& state) {
  Views v;
  for (auto _ : state) {
    v.views->FocusFixedEntry(TFolderNodeKind::Hot);
    v.views->FocusFixedEntry(TFolderNodeKind::All);
    Paint(*v.views);
  }
  state.counters["rows"] = v.views->ListModel()->rowCount();
}
BENCHMARK(BM_SwitchToAll)->Unit(benchmark::kMillisecond)->Iterations(10);

// A header click on the 100,000 rows of "All"; the argument is the column.
void BM_HeaderSort(benchmark::State& state) {
  Views v;
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    v.views->HeaderClicked(column);
    Paint(*v.views);
  }
  state.SetLabel(std::string(ColumnCaption(v.views->ListModel()->ColumnAt(column))));
}
BENCHMARK(BM_HeaderSort)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(6);

// Typing a word into the quick search box: one search per keystroke.
void BM_QuickSearchKeystroke(benchmark::State& state) {
  Views v;
  const QString word = QStringLiteral("tag12");
  int typed = 0;
  for (auto _ : state) {
    typed = typed % word.size() + 1;
    v.views->QuickSearch(word.left(typed), sfAll);
    Paint(*v.views);
  }
  state.counters["rows"] = v.views->ListModel()->rowCount();
}
BENCHMARK(BM_QuickSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

void Edit(Views& v, int n) {
  TBookmarkFields fields;
  fields.title = "Edited " + std::to_string(n);
  fields.tags = "edited tag" + std::to_string(n % 7);
  v.session.EditBookmark(v.views->FocusedBookmark(), fields);
  Paint(*v.views);
}

// One bookmark edited in "All": the record, the tag counts and the row follow,
// and the 100,000-bookmark file is written. The first edit of the session is
// left out (BM_FirstEdit has it).
void BM_EditAndSave(benchmark::State& state) {
  Views v;
  int n = 0;
  Edit(v, ++n);
  for (auto _ : state) Edit(v, ++n);
}
BENCHMARK(BM_EditAndSave)->Unit(benchmark::kMillisecond)->Iterations(10);

// The corpus afresh in the work file and in the views, "All" shown; outside
// the timing.
void Reopen(Views& v) {
  fs::copy_file(CorpusFile(), WorkFile(), fs::copy_options::overwrite_existing);
  ::sync();  // the copy's writes are not the next save's to wait for
  v.session.Open(WorkFile());
  v.views->FocusFixedEntry(TFolderNodeKind::All);
  Paint(*v.views);
}

// The first edit after a document was opened; with the argument 1 the
// folder has no synchronisation record yet (the first change ever there).
void BM_FirstEdit(benchmark::State& state) {
  Views v;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Reopen(v);
    if (state.range(0) == 1) fs::remove(SyncRecordFile());
    state.ResumeTiming();
    Edit(v, ++n);
  }
}
BENCHMARK(BM_FirstEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Selects `count` rows of the list spread evenly over it, as a user's
// ctrl-clicks would (no two next to each other while count < rows / 2).
void SelectSpread(Views& v, int count) {
  QTreeView* list = v.views->BookmarkList();
  TBookmarkListModel* model = v.views->ListModel();
  const int rows = model->rowCount();
  QItemSelection selection;
  for (int i = 0; i < count; ++i) {
    const int row = static_cast<int>(static_cast<long long>(i) * rows / count);
    selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
  }
  list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  Paint(*v.views);
}

// The Delete command on `count` selected rows of "All" (without its question):
// the session removes them and saves, every view follows, then a paint.
void BM_DeleteSelected(benchmark::State& state) {
  Views v;
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Reopen(v);
    SelectSpread(v, count);
    state.ResumeTiming();
    v.session.Remove(v.views->SelectedBookmarks());
    Paint(*v.views);
  }
  state.counters["rows"] = v.views->ListModel()->rowCount();
}
BENCHMARK(BM_DeleteSelected)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Cut of `count` selected rows of "All", pasted into the first top-level folder
// (moves, one save) while the list shows that folder, as the window's Paste
// into the focused folder does, then the window shows the folder again.
void BM_CutPaste(benchmark::State& state) {
  Views v;
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Reopen(v);
    SelectSpread(v, count);
    const QModelIndex target = v.views->FolderModel()->index(0, 0, v.views->FolderModel()->LibraryRoot());
    const TXMLContainerType folder = v.views->FolderModel()->Container(target);
    const std::vector<TXMLBookmarkType> bookmarks = v.views->SelectedBookmarks();
    const std::vector<TXMLElement> items(bookmarks.begin(), bookmarks.end());
    v.views->FocusFolder(folder);
    Paint(*v.views);
    state.ResumeTiming();
    v.session.Paste(items, folder, PasteMode::Move);
    v.views->FocusFolder(folder);
    Paint(*v.views);
  }
  state.counters["rows"] = v.views->ListModel()->rowCount();
}
BENCHMARK(BM_CutPaste)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hot toggle on `count` selected rows of "All" (one save).
void BM_ToggleHot(benchmark::State& state) {
  Views v;
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Reopen(v);
    SelectSpread(v, count);
    state.ResumeTiming();
    v.session.ToggleHot(v.views->SelectedBookmarks());
    Paint(*v.views);
  }
}
BENCHMARK(BM_ToggleHot)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same commands through the main window, as the user gives them: its
// selection handling, action states and status bar follow every step.
struct Yes : IUserQuestions {
  bool AskYesNo(const std::string&) override { return true; }
  void Inform(const std::string&) override {}
  void ShowError(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
  int Choose(const TChoiceQuestion&) override { return -1; }
};

struct Window {
  TXMLAppSettingType settings = DefaultFileSettings();
  TBookmarkSession session{WorkFile().parent_path(), &settings};
  Yes questions;
  std::unique_ptr<TBkMainForm> window;
  Window() {
    session.Open(WorkFile());
    window = std::make_unique<TBkMainForm>(session, settings, questions);
    window->resize(1200, 800);
    window->show();
    window->activateWindow();
    Paint(*window);
  }
  // The corpus afresh, `count` rows of "All" selected, the list focused.
  void Prepare(int count) {
    fs::copy_file(CorpusFile(), WorkFile(), fs::copy_options::overwrite_existing);
    ::sync();
    session.Open(WorkFile());
    TBookmarkViews* views = window->Views();
    views->FocusFixedEntry(TFolderNodeKind::All);
    views->FocusView(TViewFocus::BookmarkList);
    Paint(*window);
    TBookmarkListModel* model = views->ListModel();
    const int rows = model->rowCount();
    QItemSelection selection;
    for (int i = 0; i < count; ++i) {
      const int row = static_cast<int>(static_cast<long long>(i) * rows / count);
      selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    }
    views->BookmarkList()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    Paint(*window);
  }
};

// Delete (answered yes) or the hot toggle on `count` selected rows of "All".
void WindowCommand(benchmark::State& state, TAction action) {
  Window w;
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    w.Prepare(count);
    state.ResumeTiming();
    w.window->Action(action)->trigger();
    Paint(*w.window);
  }
  state.counters["rows"] = w.window->Views()->ListModel()->rowCount();
}
void BM_WindowDelete(benchmark::State& state) { WindowCommand(state, TAction::Delete); }
void BM_WindowToggleHot(benchmark::State& state) { WindowCommand(state, TAction::SetHot); }
BENCHMARK(BM_WindowDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowToggleHot)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

long RssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

int Memory() {
  const fs::path& file = WorkFile();
  const long start = RssKb();
  TXMLAppSettingType settings;
  TBookmarkSession session;
  session.Open(file);
  const long core = RssKb();
  TBookmarkViews views(session, settings);
  views.resize(1200, 800);
  views.show();
  Paint(views);
  views.HeaderClicked(2);
  views.QuickSearch(QStringLiteral("tag1"));
  views.FocusFixedEntry(TFolderNodeKind::All);
  Paint(views);
  const long withViews = RssKb();
  std::printf("session (load + records): %.1f MiB; views above the session: %.1f MiB (%zu records)\n",
              static_cast<double>(core - start) / 1024, static_cast<double>(withViews - core) / 1024,
              session.Records().size());
  return 0;
}

int Show(const fs::path& file) {
  TXMLAppSettingType settings;
  TBookmarkSession session;
  session.Open(file);
  TBookmarkViews views(session, settings);
  views.setWindowTitle(TBookmarkViews::WindowTitle(file));
  views.resize(1100, 700);
  views.show();
  return QApplication::exec();
}

}  // namespace
}  // namespace tessellink::bench

int main(int argc, char** argv) {
  const bool show = argc > 1 && std::strcmp(argv[1], "--show") == 0;
  if (show) {
    QApplication app(argc, argv);
    if (argc > 2) return tessellink::bench::Show(argv[2]);
    const int rc = tessellink::bench::Show(tessellink::bench::WorkFile());
    std::filesystem::remove_all(tessellink::bench::WorkFile().parent_path());
    std::filesystem::remove(tessellink::bench::CorpusFile());
    return rc;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Written before any measurement, so the corpus text is not counted.
  const auto& file = tessellink::bench::WorkFile();
  int rc = 0;
  if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
    rc = tessellink::bench::Memory();
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::filesystem::remove_all(file.parent_path());
  std::filesystem::remove(tessellink::bench::CorpusFile());
  return rc;
}
