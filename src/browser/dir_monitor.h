#pragma once
// TDirMonitor: a folder watcher whose changes arrive on the GUI thread. The
// watcher's descriptor is waited on by the event loop; once it is readable,
// a short spell lets a writer finish (a temporary file renamed to its final
// name comes as one batch), then everything waiting is read and handed over.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "browser/core/folder_events.h"

class QSocketNotifier;

namespace tessellink {

class TDirMonitor : public QObject, public IDirectoryWatcher {
  Q_OBJECT
 public:
  explicit TDirMonitor(std::unique_ptr<IDirectoryWatcher> watcher, QObject* parent = nullptr);
  ~TDirMonitor() override;

  void Start(const std::filesystem::path& folder, bool subtree) override;
  void Stop() override;
  bool Active() const override { return watcher_->Active(); }
  int Handle() const override { return watcher_->Handle(); }
  std::vector<TDirChange> ReadChanges() override { return watcher_->ReadChanges(); }

  // Told each batch, on the GUI thread.
  std::function<void(const std::vector<TDirChange>&)> OnChange;

  static constexpr int kSettleMs = 20;

 private:
  void Readable();
  void ReadAndTell();

  std::unique_ptr<IDirectoryWatcher> watcher_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer settle_;
};

}  // namespace tessellink
