#pragma once
// The two ends of the instance channel as Unix domain sockets.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace tessellink {

// The instance: a listening socket at `path`, reachable by this user only,
// close-on-exec. A socket file left there by an instance that ended is
// replaced (the caller holds the instance lock). -1 when it cannot be made.
int ListenOnInstanceChannel(const std::filesystem::path& path);

enum class TSendResult {
  Delivered,    // the instance acknowledged the text
  NoInstance,   // nobody listens (yet): worth trying again
  Failed,       // no answer in time after the text went, or the socket is not this user's:
                // trying again could hand the text over twice
};

// A second start: one attempt to hand `text` over within `timeout`.
TSendResult SendToInstance(const std::filesystem::path& path, std::string_view text,
                           std::chrono::milliseconds timeout);

}  // namespace tessellink
