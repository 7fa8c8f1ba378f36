#pragma once
// One import read or export run on a thread of its own, so that the window
// that started it keeps answering: the owner polls the progress, may cancel,
// and collects the outcome once Finished() says so.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "store/progress.h"

namespace tessellink {

// A cancelled run unwinds with this from the next progress step. It is no
// std::exception on purpose: the importers' guards around single entries
// catch those, log a line and go on, and must let a cancel through.
struct TJobCancelled {};

class TInterchangeJob {
 public:
  using TWork = std::function<void(IProgress& progress)>;

  TInterchangeJob() = default;
  // Cancels a run still going and joins it.
  ~TInterchangeJob();
  TInterchangeJob(const TInterchangeJob&) = delete;
  TInterchangeJob& operator=(const TInterchangeJob&) = delete;

  // Runs `work` on a new thread; false while a run is still going. A finished
  // run is joined first, so one job can run one work after another.
  bool Start(TWork work);
  // The run stops at its next progress step; work between two steps (a single
  // file being parsed) runs to its end first.
  void Cancel() { cancel_ = true; }
  // Blocks until the run has ended.
  void Wait();

  bool Running() const { return thread_.joinable() && !finished_; }
  // The outcome below is valid once this is true (and stays so until the next Start).
  bool Finished() const { return finished_; }
  bool Cancelled() const { return cancelled_; }
  // Empty on success and after a cancel; the exception's text otherwise.
  const std::string& Error() const { return error_; }

  // Readable from any thread while the run goes.
  int64_t Total() const { return total_; }
  int64_t Done() const { return done_; }

 private:
  class TProgress;
  void Run(const TWork& work);

  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int64_t> total_{0};
  std::atomic<int64_t> done_{0};
  bool cancelled_ = false;
  std::string error_;
  std::thread thread_;
};

}  // namespace tessellink
