#include "platform/linux/heap_tuning.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tessellink {

namespace {
constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
// Set for the copy: the value GLIBC_TUNABLES had before ("-" for none).
constexpr const char* kOriginal = "TESSELLINK_ORIGINAL_TUNABLES";
}  // namespace

void StartWithHugePageHeap(char** argv, const char* program) {
  if (const char* original = std::getenv(kOriginal)) {
    const std::string before = original;
    if (before == "-")
      ::unsetenv(kTunables);
    else
      ::setenv(kTunables, before.c_str(), 1);
    ::unsetenv(kOriginal);
    return;
  }
  const char* current = std::getenv(kTunables);
  const std::string before = current ? current : "";
  // The user's own choice of the tunable stands.
  if (before.find("glibc.malloc.hugetlb") != std::string::npos) return;
  ::setenv(kOriginal, current ? before.c_str() : "-", 1);
  ::setenv(kTunables, (before.empty() ? std::string(kHugePages) : before + ":" + kHugePages).c_str(), 1);
  // By its real path: started through /proc/self/exe the process would be
  // named "exe" in ps, pkill and the window manager.
  char real[4096];
  const ssize_t n = ::readlink(program, real, sizeof real - 1);
  if (n > 0) {
    real[n] = '\0';
    ::execv(real, argv);
  }
  ::execv(program, argv);
  // Not started again: run as we are, with the environment as it was.
  ::unsetenv(kOriginal);
  if (current)
    ::setenv(kTunables, before.c_str(), 1);
  else
    ::unsetenv(kTunables);
}

}  // namespace tessellink
