#pragma once
// Starting another program (a browser, the desktop's opener) that outlives
// this one: always from an argument vector, never through a shell.

#include <string>
#include <vector>

namespace tessellink {

class IProgramStarter {
 public:
  virtual ~IProgramStarter() = default;
  // argv[0] is the program: a path, or a name looked up on PATH. True when it
  // was started; its end is not waited for.
  virtual bool StartDetached(const std::vector<std::string>& argv) = 0;
};

}  // namespace tessellink
