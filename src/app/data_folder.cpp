/*
 * Works out where the program keeps its files and fills a per-user folder from the files shipped
 * with it. The running executable's path leads to the folder of shipped files. ChooseDataFolder
 * then either keeps a writable portable folder or prepares the per-user folder, whose location
 * comes from XDG_DATA_HOME or the home folder. PrepareUserDataFolder only ever adds missing files,
 * and throws AppError when it cannot.
 */
#include "app/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "common/atomic_file.h"
#include "common/errors.h"

// The supplied files' folder of an installed layout, relative to the bin folder.
#ifndef TESSELLINK_SUPPLIED_FROM_BIN
#define TESSELLINK_SUPPLIED_FROM_BIN "../share/tessellink"
#endif

namespace tessellink {

namespace fs = std::filesystem;

fs::path AccountHomeFolder() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  // getpwuid_r fills pw using this buffer; any failure, such as an entry too large for it, yields
  // an empty path rather than a retry.
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir != nullptr &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  return AccountHomeFolder();
}

fs::path RunningExecutablePath() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  // Empty on any failure to read the link, so callers fall back to the per-user folder.
  return ec ? fs::path() : path;
}

fs::path DefaultUserDataFolder() {
  // Relative values are to be ignored, as the base directory rules say.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
    return fs::path(data) / "tessellink";
  const fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".local" / "share" / "tessellink";
}

bool IsWritableFolder(const fs::path& folder) {
  std::error_code ec;
  // Requires both write and search permission, the pair needed to create a file inside the folder;
  // an empty path is refused before any system call.
  return !folder.empty() && fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

namespace {
constexpr const char* kSuppliedBookmarkFile = "default.xbel";
constexpr const char* kSuppliedRecordFile = "FileInfo.xml";
}  // namespace

void PrepareUserDataFolder(const fs::path& executableFolder, const std::vector<std::string>& suppliedFiles,
                           const fs::path& userFolder) {
  if (userFolder.empty()) throw AppError("No folder for the program's files: the home folder is unknown");
  std::error_code ec;
  // Creating a folder that already exists is not an error; the second check catches a path that
  // exists as something other than a folder.
  fs::create_directories(userFolder, ec);
  if (ec || !fs::is_directory(userFolder, ec))
    throw AppError("Cannot create the folder \"" + userFolder.string() + "\"");
  // Decided before anything is copied, whatever the order of the names.
  const bool bookmarkFileComes =
      std::find(suppliedFiles.begin(), suppliedFiles.end(), kSuppliedBookmarkFile) != suppliedFiles.end() &&
      fs::is_regular_file(executableFolder / kSuppliedBookmarkFile, ec) &&
      !fs::exists(fs::symlink_status(userFolder / kSuppliedBookmarkFile, ec));
  // bookmarkFileComes has to be computed before this loop, because once default.xbel is copied it
  // exists in the user folder and the record would be held back.
  for (const std::string& name : suppliedFiles) {
    // Only plain names are copied, so no entry can place a file outside the user folder.
    if (name.empty() || fs::path(name).has_parent_path()) continue;
    const fs::path source = executableFolder / name;
    const fs::path target = userFolder / name;
    if (!fs::is_regular_file(source, ec)) continue;
    // symlink_status counts a dangling link as present, so nothing is written through a link
    // already in the user folder.
    if (fs::exists(fs::symlink_status(target, ec))) continue;  // the user's own copy wins
    // FileInfo.xml is copied only when default.xbel is copied in this same call.
    if (name == kSuppliedRecordFile && !bookmarkFileComes) continue;
    try {
      WriteFileAtomically(target, ReadFileBytes(source));
    } catch (const AppError& e) {
      // The underlying reason is kept at the end of the new message.
      throw AppError(std::string("Cannot copy \"") + name + "\" to \"" + userFolder.string() + "\": " + e.what());
    }
  }
}

fs::path SuppliedFilesFolder(const fs::path& executableFolder, const std::vector<std::string>& suppliedFiles) {
  std::error_code ec;
  for (const std::string& name : suppliedFiles)
    if (!name.empty() && fs::exists(executableFolder / name, ec)) return executableFolder;
  const fs::path shared = (executableFolder / TESSELLINK_SUPPLIED_FROM_BIN).lexically_normal();
  // The empty check keeps a relative "../share/tessellink" from being looked up against the
  // current folder.
  if (!executableFolder.empty() && fs::is_directory(shared, ec)) return shared;
  // Falling back to the executable's folder lets ChooseDataFolder still prepare the user folder
  // from whatever that folder holds.
  return executableFolder;
}

fs::path ChooseDataFolder(const fs::path& executableFolder, const std::vector<std::string>& suppliedFiles,
                          const fs::path& userFolder) {
  const fs::path supplied = SuppliedFilesFolder(executableFolder, suppliedFiles);
  // Only a folder that itself holds supplied files and is writable is used in place; an installed
  // layout returns the shared folder here, which differs from the executable's, so the user folder
  // is prepared.
  if (supplied == executableFolder && IsWritableFolder(executableFolder)) return executableFolder;
  PrepareUserDataFolder(supplied, suppliedFiles, userFolder);
  return userFolder;
}

fs::path ProgramSuppliedFilesFolder() {
  const fs::path exe = RunningExecutablePath();
  return exe.empty() ? fs::path() : SuppliedFilesFolder(exe.parent_path(), kSuppliedDataFiles);
}

fs::path ProgramDataFolder() {
  const fs::path exe = RunningExecutablePath();
  // Without the program's own folder there is nothing to copy from.
  if (exe.empty()) {
    const fs::path user = DefaultUserDataFolder();
    // With no source folder and no names nothing is copied: the call only creates the folder, or
    // throws when no home folder is known.
    PrepareUserDataFolder({}, {}, user);
    return user;
  }
  return ChooseDataFolder(exe.parent_path(), kSuppliedDataFiles);
}

std::string AppPath(const fs::path& folder) {
  std::string text = folder.string();
  // An empty folder would otherwise become "/", and appended names would point into the root
  // folder.
  if (text.empty()) return "./";  // never the root folder by accident
  if (text.back() != '/') text += '/';
  return text;
}

}  // namespace tessellink
