#pragma once
// An account request off the GUI thread: the window keeps painting and
// answering while the account service takes its time (up to its time-out),
// and the caller waits in a local event loop. Abort ends the request early.

#include <atomic>
#include <functional>

namespace tessellink {

class TAccountRequest {
 public:
  // Runs `request` on a thread of its own and returns its result once it has
  // ended; its exception is thrown here. Not re-entrant.
  bool Run(const std::function<bool()>& request);
  bool Running() const { return running_; }
  // The running request stops (its storage reads this flag); Run then returns.
  void Abort() { abort_ = true; }
  const std::atomic<bool>* AbortFlag() const { return &abort_; }

 private:
  std::atomic<bool> abort_{false};
  bool running_ = false;
};

}  // namespace tessellink
