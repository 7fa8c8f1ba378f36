#include "browser/dir_monitor.h"

#include <QSocketNotifier>

namespace tessellink {

TDirMonitor::TDirMonitor(std::unique_ptr<IDirectoryWatcher> watcher, QObject* parent)
    : QObject(parent), watcher_(std::move(watcher)) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &TDirMonitor::ReadAndTell);
}

TDirMonitor::~TDirMonitor() { Stop(); }

void TDirMonitor::Start(const std::filesystem::path& folder, bool subtree) {
  if (watcher_->Active()) return;
  watcher_->Start(folder, subtree);
  notifier_ = new QSocketNotifier(watcher_->Handle(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TDirMonitor::Readable);
}

void TDirMonitor::Stop() {
  settle_.stop();
  // Gone before the descriptor closes: the next start may get the same
  // number, and the event loop keeps one notifier per descriptor. Handlers
  // run from the settle timer, never inside the notifier's own signal.
  delete notifier_;
  notifier_ = nullptr;
  watcher_->Stop();
}

void TDirMonitor::Readable() {
  // The descriptor stays readable until read: wait without being told again.
  if (notifier_) notifier_->setEnabled(false);
  settle_.start();
}

void TDirMonitor::ReadAndTell() {
  if (!watcher_->Active()) return;
  const std::vector<TDirChange> changes = watcher_->ReadChanges();
  if (notifier_) notifier_->setEnabled(true);
  // The handler may stop and start the watch: the notifier is a new one then.
  if (!changes.empty() && OnChange) OnChange(changes);
}

}  // namespace tessellink
