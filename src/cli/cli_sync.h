#pragma once
// The synchronisation commands of tessellink-cli: sync, upload, download, on
// the data folder's settings and default file.

#include <string>

#include "cli/cli_session.h"

namespace tessellink {

// Throws UsageError for an --on-conflict value other than download, upload, merge,
// or the option on another command than sync.
void CheckSyncOperands(const Invocation& inv);
void RunSync(Session& session, std::string& text);
void RunUpload(Session& session, std::string& text);
void RunDownload(Session& session, std::string& text);

}  // namespace tessellink
