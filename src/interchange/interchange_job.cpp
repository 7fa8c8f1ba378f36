/*
 * Runs one work function on its own thread; its TProgress writes the job's atomic counters and
 * throws TJobCancelled once Cancel is set. Run then records a cancel or the error text before
 * marking the job finished.
 */
#include "interchange/interchange_job.h"

#include <exception>

namespace tessellink {

class TInterchangeJob::TProgress : public IProgress {
 public:
  explicit TProgress(TInterchangeJob& job) : job_(job) {}
  void SetTotal(int64_t total) override {
    Check();
    job_.total_ = total;
    job_.done_ = 0;
  }
  void Advance(int64_t steps) override {
    Check();
    job_.done_ += steps;
  }

 private:
  void Check() const {
    if (job_.cancel_) throw TJobCancelled{};
  }
  TInterchangeJob& job_;
};

TInterchangeJob::~TInterchangeJob() {
  // Cancelling first makes the join below wait only until the next progress step, not until the
  // whole work ends.
  Cancel();
  Wait();
}

bool TInterchangeJob::Start(TWork work) {
  if (Running()) return false;
  // Without this join, assigning a new thread over a still-joinable one would call std::terminate.
  Wait();
  cancel_ = false;
  finished_ = false;
  cancelled_ = false;
  error_.clear();
  total_ = 0;
  done_ = 0;
  thread_ = std::thread([this, work = std::move(work)] { Run(work); });
  return true;
}

void TInterchangeJob::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TInterchangeJob::Run(const TWork& work) {
  TProgress progress(*this);
  try {
    work(progress);
  } catch (const TJobCancelled&) {
    cancelled_ = true;
  } catch (const std::exception& e) {
    error_ = e.what();
    if (error_.empty()) error_ = "unknown error";
  } catch (...) {
    error_ = "unknown error";
  }
  // The cancel may have come after the last step: the work is whole then.
  finished_ = true;
}

}  // namespace tessellink
