#pragma once
// The duplicate scan of tessellink-cli: duplicates FILE [--delete-auto].

#include <string>

#include "cli/cli_session.h"

namespace tessellink {

void RunDuplicates(Session& session, std::string& text);

}  // namespace tessellink
