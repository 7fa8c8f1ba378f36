/*
 * Finds the shipped help folder and accepts it only when its index page is a regular file; a check
 * that fails for any reason gives an empty path, not an exception.
 */
#include "app/help_pages.h"

#include <system_error>

#include "app/data_folder.h"

namespace tessellink {

namespace fs = std::filesystem;

fs::path HelpFolderFor(const fs::path& executableFolder) {
  if (executableFolder.empty()) return {};
  const fs::path folder = SuppliedFilesFolder(executableFolder, kSuppliedDataFiles) / "help";
  std::error_code ec;
  return fs::is_regular_file(folder / kHelpIndexFileName, ec) ? folder : fs::path();
}

}  // namespace tessellink
