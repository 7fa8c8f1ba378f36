/*
 * Runs one link check on a worker thread. DetectLink asks with HEAD, and optionally again with
 * GET, turning every failure into a result code. TDetectThread runs it on its own thread and keeps
 * itself alive through a shared_ptr while the thread runs. It then posts the completion to the
 * dispatcher, where OnTerminate runs on the owner's thread.
 */
#include "linkcheck/detect_thread.h"

#include <exception>
#include <optional>
#include <string_view>

#include "linkcheck/link_status.h"
#include "net/http_client.h"

namespace tessellink {

namespace {

TDetectResult Ask(const std::string& method, const std::string& href, const TDetectOptions& options,
                  const std::atomic<bool>* abort) {
  THttpRequest request;
  request.method = method;
  request.url = href;
  request.headers = {"User-Agent: Tessellink"};
  request.proxy.mode = TProxyMode::None;
  request.connectTimeoutMs = options.connectTimeoutMs;
  request.timeoutMs = options.timeoutMs;
  request.abort = abort;
  request.caFile = options.caFile;
  request.dohUrl = options.dohUrl;
  // Only the head matters: the transfer stops at the first piece of a body.
  std::optional<TDetectResult> head;
  if (method != "HEAD") {
    // The sink keeps the status of the head and returns false. That makes the client abort the
    // transfer and report a failure whose Finish resets the reply's status, so the saved head is
    // what counts.
    request.bodySink = [&head](const THttpReply& reply, std::string_view) {
      head = TDetectResult{reply.statusCode, reply.statusText};
      return false;
    };
  }
  const THttpReply reply = THttpClient().Execute(request);
  if (head) return *head;
  // An address the client will not send (another scheme, blanks) is an
  // error of the request, not a missing answer.
  if (reply.failure == THttpFailure::InvalidRequest) return {kCheckRaisedCode, {}};
  return {reply.statusCode, reply.statusText};
}

}  // namespace

TDetectResult DetectLink(const std::string& href, const TDetectOptions& options, const std::atomic<bool>* abort) {
  try {
    TDetectResult result = Ask("HEAD", href, options, abort);
    // For example, a HEAD answered 405 is asked again with GET, and a GET answered 200 then gives
    // the row an OK verdict.
    if (options.getWhenHeadRefused && (result.code == 405 || result.code == 501))
      result = Ask("GET", href, options, abort);
    return result;
  } catch (...) {
    return {kCheckRaisedCode, {}};
  }
}

std::shared_ptr<TDetectThread> TDetectThread::Create(std::string href, TDetectOptions options,
                                                     IWorkerDispatcher& dispatcher) {
  // Built only through shared_ptr, because Start and Execute call shared_from_this.
  return std::shared_ptr<TDetectThread>(new TDetectThread(std::move(href), std::move(options), dispatcher));
}

TDetectThread::TDetectThread(std::string href, TDetectOptions options, IWorkerDispatcher& dispatcher)
    : href_(std::move(href)), options_(std::move(options)), dispatcher_(dispatcher) {}

void TDetectThread::Start() {
  thread_.Start([self = shared_from_this()] { self->Execute(); });
}

void TDetectThread::Wait() {
  thread_.Wait();
}

void TDetectThread::Execute() {
  result_ = DetectLink(href_, options_, &abort_);
  try {
    dispatcher_.Post([self = shared_from_this()] {
      if (!self->OnTerminate) return;
      // The handler is moved out and cleared before it runs, so a second posted task finds nothing
      // to call.
      TTerminate handler = std::move(self->OnTerminate);
      self->OnTerminate = nullptr;
      handler(*self);
    });
  } catch (...) {
    // Nothing to report to when the dispatcher cannot take the task.
  }
}

}  // namespace tessellink
