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

void TBmkMonitor::Dispatch(const std::vector<TDirChange>& changes) {
  for (const TDirChange& change : changes) {
    if (change.action != TDirAction::Added || change.name.empty()) continue;
    if (AddFavorite(session_.Builder().FavoritesPath / change.name) && OnAdded) OnAdded();
  }
}

bool TBmkMonitor::AddFavorite(const std::filesystem::path& file) {
  Stop();
  const std::optional<TXMLBookmarkType> added =
      tessellink::AddFavorite(session_, session_.Builder().FavoritesPath, file, log_);
  if (added) lastAdded_ = *added;
  try {
    Start();
  } catch (const std::exception& e) {
    LogLine(log_, e.what());
  }
  return added.has_value();
}

}  // namespace tessellink
