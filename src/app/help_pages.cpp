#include "app/help_pages.h"

#include <system_error>

namespace tessellink {

namespace fs = std::filesystem;

fs::path HelpFolderFor(const fs::path& executableFolder) {
  if (executableFolder.empty()) return {};
  const fs::path candidates[] = {
      executableFolder / "help",
      executableFolder.parent_path() / "share" / "tessellink" / "help",
  };
  for (const fs::path& folder : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(folder / kHelpIndexFileName, ec)) return folder;
  }
  return {};
}

}  // namespace tessellink
