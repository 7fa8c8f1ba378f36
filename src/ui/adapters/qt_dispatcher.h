#pragma once
// Worker reports run on the GUI thread: each task is queued to the event loop.

#include <QObject>

#include "app/worker_dispatcher.h"

namespace tessellink {

class TQtDispatcher : public IWorkerDispatcher {
 public:
  // `context` (the application, or a window that joins its workers before it
  // goes) runs the tasks; it outlives every worker that posts.
  explicit TQtDispatcher(QObject* context) : context_(context) {}
  void Post(std::function<void()> task) override;

 private:
  QObject* context_;
};

}  // namespace tessellink
