/*
 * Queues each task to run later on the context object's thread.
 */
#include "ui/adapters/qt_dispatcher.h"

#include <QMetaObject>

namespace tessellink {

void TQtDispatcher::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

}  // namespace tessellink
