#include "ui/dialogs/account_request.h"

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

namespace tessellink {

bool TAccountRequest::Run(const std::function<bool()>& request) {
  abort_ = false;
  running_ = true;
  QEventLoop loop;
  bool result = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      result = request();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  // User input still arrives (Cancel aborts); the loop ends once the worker is through.
  loop.exec();
  worker.join();
  running_ = false;
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace tessellink
