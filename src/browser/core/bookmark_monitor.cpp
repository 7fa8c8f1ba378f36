#include "browser/core/bookmark_monitor.h"

#include "browser/core/favorite_adder.h"
#include "interchange/interchange_log.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"

namespace tessellink {

TBmkMonitor::TBmkMonitor(TBookmarkSession& session, TXMLAppSettingType& settings, IDirectoryWatcher& watcher,
                         std::filesystem::path folder, TRunLog* log)
    : session_(session), settings_(settings), watcher_(watcher), folder_(std::move(folder)), log_(log) {}

TBmkMonitor::~TBmkMonitor() { Stop(); }

void TBmkMonitor::Start() {
  if (!settings_.MonitorIE()) {
    Stop();
    return;
  }
  if (!watcher_.Active()) watcher_.Start(folder_, true);
}

void TBmkMonitor::Stop() {
  if (watcher_.Active()) watcher_.Stop();
}

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

bool TBmkMonitor::IsOwnFile(const std::filesystem::path& file) const {
  const std::filesystem::path full = file.lexically_normal();
  const std::filesystem::path document = session_.File().lexically_normal();
  if (!document.empty()) {
    if (full == document) return true;
    // The atomic save's temporary file beside it.
    if (full.parent_path() == document.parent_path() &&
        StartsWith(full.filename().string(), "." + document.filename().string() + ".tmp-"))
      return true;
  }
  // The settings, the run log, the synchronisation record.
  const std::filesystem::path data = session_.DataFolder().lexically_normal();
  return !data.empty() && full.parent_path() == data;
}

void TBmkMonitor::Dispatch(const std::vector<TDirChange>& changes) {
  for (const TDirChange& change : changes) {
    if (change.action != TDirAction::Added || change.name.empty()) continue;
    const std::filesystem::path file = session_.Builder().FavoritesPath / change.name;
    if (IsOwnFile(file)) continue;
    if (AddFavorite(file) && OnAdded) OnAdded();
  }
}

bool TBmkMonitor::AddFavorite(const std::filesystem::path& file) {
  // The watch goes on meanwhile: a favorite saved during the add is not
  // lost, and what the add writes itself is passed over by IsOwnFile.
  const std::optional<TXMLBookmarkType> added =
      tessellink::AddFavorite(session_, session_.Builder().FavoritesPath, file, log_);
  if (added) lastAdded_ = *added;
  return added.has_value();
}

}  // namespace tessellink
