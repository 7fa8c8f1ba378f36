#include "platform/linux/heap_tuning.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace tessellink {
namespace {

// The environment the restarted program sees: StartWithHugePageHeap in a
// child that starts `env` in place of the program, its output read back.
std::string EnvironmentOfTheRestart(const char* tunables) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::unsetenv("TESSELLINK_ORIGINAL_TUNABLES");
    if (tunables)
      ::setenv("GLIBC_TUNABLES", tunables, 1);
    else
      ::unsetenv("GLIBC_TUNABLES");
    char name[] = "env";
    char* argv[] = {name, nullptr};
    tessellink::StartWithHugePageHeap(argv, "/usr/bin/env");
    _exit(3);  // returned: not restarted
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "not restarted";
  return text;
}

TEST(HeapTuning, TheRestartHasTheTunableAndTheOldValueToPutBack) {
  const std::string fresh = EnvironmentOfTheRestart(nullptr);
  EXPECT_NE(fresh.find("\nGLIBC_TUNABLES=glibc.malloc.hugetlb=1\n"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("\nTESSELLINK_ORIGINAL_TUNABLES=-\n"), std::string::npos) << fresh;

  const std::string added = EnvironmentOfTheRestart("glibc.malloc.arena_max=2");
  EXPECT_NE(added.find("\nGLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1\n"), std::string::npos);
  EXPECT_NE(added.find("\nTESSELLINK_ORIGINAL_TUNABLES=glibc.malloc.arena_max=2\n"), std::string::npos);

  // The user's own setting stands: no restart.
  EXPECT_EQ(EnvironmentOfTheRestart("glibc.malloc.hugetlb=0"), "not restarted");
}

// In the restarted program the environment is put back, so that browsers it
// starts never inherit the tunable.
TEST(HeapTuning, TheRestartedProgramPutsTheEnvironmentBack) {
  const struct {
    const char* original;
    const char* expected;  // nullptr: unset
  } cases[] = {{"-", nullptr}, {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2"}};
  for (const auto& c : cases) {
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
    ::setenv("TESSELLINK_ORIGINAL_TUNABLES", c.original, 1);
    char name[] = "unused";
    char* argv[] = {name, nullptr};
    StartWithHugePageHeap(argv, "/nonexistent/never-started");
    EXPECT_EQ(std::getenv("TESSELLINK_ORIGINAL_TUNABLES"), nullptr);
    const char* now = std::getenv("GLIBC_TUNABLES");
    if (c.expected)
      EXPECT_STREQ(now, c.expected);
    else
      EXPECT_EQ(now, nullptr);
  }
  ::unsetenv("GLIBC_TUNABLES");
}

}  // namespace
}  // namespace tessellink
