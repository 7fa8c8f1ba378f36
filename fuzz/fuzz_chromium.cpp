// Chromium's Bookmarks file is read from whatever profile folder the user
// names: the import must never crash, a refusal must leave the document as it
// was and say which file it refused, and an import must save and load again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "fuzz_check.h"
#include "fuzz_reload.h"
#include "interchange/chromium_bookmarks.h"
#include "store/progress.h"
#include "store/xbel_builder.h"
#include "store/xbel_document.h"

namespace {

using namespace tessellink;

struct CountingProgress : IProgress {
  int64_t total = -1;
  int64_t done = 0;
  void SetTotal(int64_t t) override { total = t; }
  void Advance(int64_t steps) override { done += steps; }
};

void CheckDate(std::string_view text) {
  const std::optional<std::string> date = ChromiumDateText(text);
  if (!date || date->empty()) return;
  FUZZ_CHECK(date->size() == 20 && (*date)[10] == 'T' && date->back() == 'Z', "a full date text");
  FUZZ_CHECK(text.find_first_not_of("0123456789") == std::string_view::npos, "only digits give a date");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  CheckDate(data.substr(0, data.find('\n')));

  TXbelBuilder builder;
  TXbelBuilder::AppendBookmark(builder.Root()).SetTitle("before");
  const std::string before = builder.Document().SaveText(XbelSaveMode::Ordinary);
  CountingProgress progress;
  builder.Progress = &progress;
  try {
    ImportChromiumBookmarksText(builder, data, "fuzz");
  } catch (const ChromiumBookmarksError& e) {
    FUZZ_CHECK(std::string_view(e.what()).starts_with("\"fuzz\" is not a Chromium bookmark file: "),
               "a refusal names the file");
    FUZZ_CHECK(IsValidUtf8(e.what()), "a refusal's message is UTF-8");
    FUZZ_CHECK(builder.Document().SaveText(XbelSaveMode::Ordinary) == before, "a refusal changes nothing");
    return 0;
  }
  FUZZ_CHECK(progress.done == progress.total, "every bookmark advances the progress once");
  // An empty mobile root gives no folder, so a file may give none at all.
  FUZZ_CHECK(builder.Root().Folder().Count() <= 3, "at most one folder for each root");
  TBmkRecList records;
  builder.BuildRecords(records);
  FUZZ_CHECK(static_cast<int64_t>(records.size()) <= progress.total + 1, "no bookmark that the file did not hold");
  fuzz::CheckSavesAndLoads(builder);
  return 0;
}
