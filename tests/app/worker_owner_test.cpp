#include "app/worker_owner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tessellink {
namespace {

// Runs until told to stop, as a request does until it is aborted.
class Spinner {
 public:
  Spinner() {
    thread_ = std::thread([this] {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  ~Spinner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void Stop() { stop_ = true; }
  void Wait() {
    if (thread_.joinable()) thread_.join();
    ++waits;
  }
  bool Running() const { return thread_.joinable(); }
  int waits = 0;

 protected:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Abortable : Spinner {
  void Abort() { Stop(); }
};

TEST(WorkerOwner, ReportsStopAtCloseAndRunningWorkersAreAbortedAndJoined) {
  auto owner = std::make_unique<TWorkerOwner>();
  int reports = 0;
  auto report = owner->Guard([&reports](int n) { reports += n; });
  const TOwnerToken token = owner->Token();
  auto worker = std::make_shared<Abortable>();
  owner->Track(worker);
  report(2);
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(token.Alive());

  owner.reset();  // would hang here if the worker were joined without being told to stop
  EXPECT_FALSE(worker->Running());
  EXPECT_EQ(worker->waits, 1);
  report(5);
  EXPECT_EQ(reports, 2) << "a report queued before the close finds the owner gone";
  EXPECT_FALSE(token.Alive());
}

TEST(WorkerOwner, JoinsOneOrAllAndLeavesRunningWorkersAloneWhenAsked) {
  TWorkerOwner owner;
  auto first = std::make_shared<Abortable>();
  auto second = std::make_shared<Abortable>();
  owner.Track(first);
  owner.Track(second);
  first->Stop();
  owner.Join(first.get());
  EXPECT_EQ(first->waits, 1);
  EXPECT_EQ(owner.Tracked(), 1u);

  // A worker waiting for the owner's thread must not be joined there.
  owner.Close(TWorkerOwner::TClose::LeaveRunning);
  EXPECT_TRUE(second->Running());
  EXPECT_EQ(second->waits, 0);
  EXPECT_EQ(owner.Tracked(), 0u);
  EXPECT_FALSE(owner.Open());
}

}  // namespace
}  // namespace tessellink
