#pragma once
// What a controller of worker threads (synchronisation, sharing, link checks)
// needs to outlive its workers safely, in one place: a liveness token that
// every report a worker queues for the controller checks first, and the
// threads still to be joined.
//
// Reports run on the owner's thread (through its dispatcher), as Close does,
// so the token needs no lock.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tessellink {

// A copy of an owner's liveness, for reports that must answer when it is gone.
class TOwnerToken {
 public:
  TOwnerToken() = default;
  explicit TOwnerToken(std::weak_ptr<const bool> alive) : alive_(std::move(alive)) {}
  bool Alive() const {
    const auto alive = alive_.lock();
    return alive && *alive;
  }

 private:
  std::weak_ptr<const bool> alive_;
};

class TWorkerOwner {
 public:
  enum class TClose {
    AbortAndJoin,  // running workers are told to stop, then joined
    LeaveRunning,  // a worker may be waiting for the owner's thread: never join it there
  };

  TWorkerOwner() = default;
  ~TWorkerOwner() { Close(TClose::AbortAndJoin); }
  TWorkerOwner(const TWorkerOwner&) = delete;
  TWorkerOwner& operator=(const TWorkerOwner&) = delete;

  TOwnerToken Token() const { return TOwnerToken(alive_); }
  bool Open() const { return *alive_; }

  // `report` wrapped so that it does nothing once the owner has closed.
  template <typename F>
  auto Guard(F report) const {
    return [token = Token(), report = std::move(report)](auto&&... args) mutable {
      if (token.Alive()) report(std::forward<decltype(args)>(args)...);
    };
  }

  // Keeps the worker to be joined later; Close aborts it when it can be aborted.
  template <typename Worker>
  void Track(const std::shared_ptr<Worker>& worker) {
    Entry entry{worker.get(), [worker] { worker->Wait(); }, {}};
    if constexpr (requires(Worker& w) { w.Abort(); }) entry.abort = [worker] { worker->Abort(); };
    workers_.push_back(std::move(entry));
  }
  // Joins and forgets one worker, whose last report has arrived.
  void Join(const void* worker) {
    for (std::size_t i = 0; i < workers_.size(); ++i) {
      if (workers_[i].id != worker) continue;
      const Entry entry = std::move(workers_[i]);
      workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(i));
      entry.wait();
      return;
    }
  }
  // Joins and forgets every worker; call only when none can be waiting for
  // the owner's thread.
  void JoinAll() {
    std::vector<Entry> workers = std::move(workers_);
    workers_.clear();
    for (const Entry& e : workers) e.wait();
  }
  std::size_t Tracked() const { return workers_.size(); }

  // Reports still on their way find the owner gone from now on.
  void Close(TClose mode) {
    *alive_ = false;
    if (mode == TClose::LeaveRunning) {
      workers_.clear();  // each running worker holds itself until it ends
      return;
    }
    for (const Entry& e : workers_)
      if (e.abort) e.abort();
    JoinAll();
  }

 private:
  struct Entry {
    const void* id;
    std::function<void()> wait;
    std::function<void()> abort;
  };
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<Entry> workers_;
};

}  // namespace tessellink
