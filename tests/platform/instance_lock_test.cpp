/*
 * Checks the instance lock on real files in a temporary folder. It checks that only one holder has
 * it at a time and that it frees again when the holder is destroyed or its process is killed.
 * Programs the holder spawns must not keep it, and a lock file that cannot be created gives
 * Unavailable rather than HeldElsewhere. It also checks where the lock file and the channel are
 * placed.
 */
#include "platform/linux/instance_lock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_support.h"

// posix_spawnp takes the environment explicitly, so the spawned program gets the test's own
// environment through this.
extern char** environ;

namespace tessellink {
namespace {

using test::TempDir;

TEST(InstanceLock, OneHolderAtATimeAndFreeAgainWhenReleased) {
  TempDir dir;
  // Held through unique_ptr so that reset() can destroy it in the middle of the test, which is
  // what frees the lock for `second`.
  auto first = std::make_unique<TFlockInstanceLock>(dir / "MyAppName.lock");
  TFlockInstanceLock second(dir / "MyAppName.lock");
  EXPECT_EQ(first->TryAcquire(), TLockResult::Acquired);
  // A repeated TryAcquire by the current holder still answers Acquired rather than HeldElsewhere.
  EXPECT_EQ(first->TryAcquire(), TLockResult::Acquired);  // asking again keeps it
  EXPECT_EQ(second.TryAcquire(), TLockResult::HeldElsewhere);
  EXPECT_FALSE(second.Held());
  first.reset();
  EXPECT_EQ(second.TryAcquire(), TLockResult::Acquired);
}

TEST(InstanceLock, AHolderKilledLeavesNoStaleLock) {
  TempDir dir;
  const auto file = dir / "MyAppName.lock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TFlockInstanceLock lock(file);
    const char held = lock.TryAcquire() == TLockResult::Acquired ? '1' : '0';
    // The child reports only after TryAcquire, so the parent never checks before the lock is
    // taken; pause() then keeps it holding until it is killed.
    if (write(ready[1], &held, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, '1');
  TFlockInstanceLock mine(file);
  EXPECT_EQ(mine.TryAcquire(), TLockResult::HeldElsewhere);
  // SIGKILL leaves the holder no chance to release anything, so the Acquired that follows shows
  // the lock dies with its process.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.TryAcquire(), TLockResult::Acquired);
}

// The instance starts browsers; one still running after the instance ended
// must not keep the next start from becoming the instance.
TEST(InstanceLock, ProgramsStartedByTheHolderDoNotInheritIt) {
  TempDir dir;
  const auto file = dir / "MyAppName.lock";
  auto holder = std::make_unique<TFlockInstanceLock>(file);
  ASSERT_EQ(holder->TryAcquire(), TLockResult::Acquired);
  pid_t pid = 0;
  char sleepName[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleepName, seconds, nullptr};
  // sleep outlives the holder's release below; if it had inherited the lock, `next` would see
  // HeldElsewhere.
  ASSERT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
  holder.reset();
  TFlockInstanceLock next(file);
  EXPECT_EQ(next.TryAcquire(), TLockResult::Acquired);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(InstanceLock, AFileThatCannotBeMadeIsUnavailableNotHeld) {
  TempDir dir;
  TFlockInstanceLock lock(dir / "no such folder" / "MyAppName.lock");
  EXPECT_EQ(lock.TryAcquire(), TLockResult::Unavailable);
}

TEST(InstancePlaces, RuntimeFolderElseTempFolderWithTheUser) {
  // An absolute runtime folder takes both files under the plain name. An empty or relative one
  // falls back to the temporary folder with the user number appended, e.g. 1000 gives
  // /var/tmp/MyAppName-1000.lock.
  const TInstancePlaces runtime = InstancePlacesIn("/run/user/1000", "/tmp", 1000);
  EXPECT_EQ(runtime.lockFile, "/run/user/1000/MyAppName.lock");
  EXPECT_EQ(runtime.channel, "/run/user/1000/MyAppName.socket");
  for (const char* unusable : {"", "relative/run"}) {
    const TInstancePlaces temp = InstancePlacesIn(unusable, "/var/tmp", 1000);
    EXPECT_EQ(temp.lockFile, "/var/tmp/MyAppName-1000.lock");
    EXPECT_EQ(temp.channel, "/var/tmp/MyAppName-1000.socket");
  }
}

}  // namespace
}  // namespace tessellink
