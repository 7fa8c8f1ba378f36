/*
 * Picks the lock and socket paths for one user.
 */
#include "app/instance_lock.h"

#include <string>

namespace tessellink {

TInstancePlaces InstancePlacesIn(const std::filesystem::path& runtimeFolder, const std::filesystem::path& tempFolder,
                                 unsigned userId) {
  const std::string name = kInstanceName;
  // A relative runtime folder is ignored, just like an empty one.
  if (!runtimeFolder.empty() && runtimeFolder.is_absolute())
    return {runtimeFolder / (name + ".lock"), runtimeFolder / (name + ".socket")};
  // With user id 1000 the names become MyAppName-1000.lock and MyAppName-1000.socket, in /tmp when
  // no temp folder is given.
  const std::string user = "-" + std::to_string(userId);
  const std::filesystem::path temp = tempFolder.empty() ? std::filesystem::path("/tmp") : tempFolder;
  return {temp / (name + user + ".lock"), temp / (name + user + ".socket")};
}

}  // namespace tessellink
