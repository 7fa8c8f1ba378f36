#pragma once
// Programs started apart from this process: in a session of their own, not
// this process's children, so they neither end with it nor linger as zombies.

#include "app/program_starter.h"

namespace tessellink {

class TDetachedProgramStarter : public IProgramStarter {
 public:
  bool StartDetached(const std::vector<std::string>& argv) override;
};

}  // namespace tessellink
