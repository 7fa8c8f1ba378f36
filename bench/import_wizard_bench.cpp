// The import wizard's merge of 100,000 bookmarks into an open document of
// 100,000 (every address new, every folder matching), against the engine's
// own merge of the same two documents:
//   engine_merge     MergeDocument alone, both documents already parsed;
//   wizard_merge     the step the wizard runs on the GUI thread once the
//                    source is read: the merge through the session, with the
//                    record list rebuilt and the file saved;
//   wizard_run       the whole processing page offscreen, from Next until the
//                    run is done: the XBEL source read on the worker (the
//                    window answering meanwhile), then the step above. The
//                    page looks for the end every 50 ms.
// Items are the bookmarks merged.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/user_questions.h"
#include "bench_corpus.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "interchange/import_flows.h"
#include "interchange/merge.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "store/xbel_builder.h"
#include "store/xbel_document.h"
#include "ui/dialogs/import_form.h"

namespace tessellink::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class NoQuestions : public IUserQuestions {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void Inform(const std::string&) override {}
  void ShowError(const std::string& m) override { error = m; }
  int Choose(const TChoiceQuestion&) override { return -1; }
  std::string error;
};

struct Files {
  fs::path folder, target, source;
};

const Files& Corpus() {
  static const Files files = [] {
    Files f;
    f.folder = fs::temp_directory_path() / ("tessellink-wizard-bench-" + std::to_string(::getpid()));
    fs::create_directories(f.folder);
    f.target = f.folder / "target.xbel";
    f.source = f.folder / "source.xbel";
    const std::string text = MakeXbelCorpus();
    WriteFileAtomically(f.target, text);
    WriteFileAtomically(f.source, ReplaceAll(text, "href=\"https://www.site", "href=\"https://new.site"));
    return f;
  }();
  return files;
}

// A session on a fresh copy of the target, as the window holds it.
struct Target {
  TXMLAppSettingType settings;
  TBookmarkSession session{Corpus().folder, &settings};
  Target() {
    fs::copy_file(Corpus().target, Corpus().folder / "open.xbel", fs::copy_options::overwrite_existing);
    session.Open(Corpus().folder / "open.xbel");
  }
};

void Report(benchmark::State& state, int64_t merged, int64_t after) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * merged);
  state.counters["target_after"] = static_cast<double>(after);
}

void BM_EngineMerge(benchmark::State& state) {
  const std::string targetText = ReadFileBytes(Corpus().target);
  const std::string sourceText = ReadFileBytes(Corpus().source);
  int64_t after = 0;
  for (auto _ : state) {
    auto target = TXbelDocument::Parse(targetText, "target");
    auto source = TXbelDocument::Parse(sourceText, "source");
    const auto start = Clock::now();
    MergeDocument(target->Root(), source->Root());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    after = TXbelBuilder::CountItems(target->Root());
  }
  Report(state, 100000, after);
}
BENCHMARK(BM_EngineMerge)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WizardMerge(benchmark::State& state) {
  int64_t after = 0;
  for (auto _ : state) {
    Target t;
    TXbelBuilder read;
    ReadImport(read, ImportSource::XbelFile, Corpus().source, {Corpus().folder, Corpus().folder, nullptr, nullptr});
    const auto start = Clock::now();
    t.session.ChangeDocument([&](TXbelBuilder& builder) {
      MergeImported(builder.Root(), read);
      return true;
    });
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    after = static_cast<int64_t>(t.session.Records().size());
  }
  Report(state, 100000, after);
}
BENCHMARK(BM_WizardMerge)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WizardRun(benchmark::State& state) {
  int64_t after = 0;
  for (auto _ : state) {
    Target t;
    NoQuestions questions;
    TImportPlaces places;
    places.dataFolder = Corpus().folder;
    places.home = Corpus().folder;
    TImportForm wizard(t.session, t.settings, questions, places, false);
    wizard.show();
    wizard.findChild<QRadioButton*>("rbXbel")->setChecked(true);
    wizard.next();
    wizard.findChild<QLineEdit*>("fedtXbel")->setText(QString::fromStdString(Corpus().source.string()));
    wizard.next();
    const auto start = Clock::now();
    wizard.next();
    while (!wizard.ProcessDone() && questions.error.empty())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!questions.error.empty()) state.SkipWithError(questions.error.c_str());
    after = static_cast<int64_t>(t.session.Records().size());
  }
  Report(state, 100000, after);
}
BENCHMARK(BM_WizardRun)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessellink::bench

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tessellink::bench::Corpus();  // written before any measurement
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(tessellink::bench::Corpus().folder);
  return 0;
}
