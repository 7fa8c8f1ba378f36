#pragma once
// The help pages the program ships: "help" beside the executable in the build
// tree and in a portable copy, share/tessellink/help of the prefix when the
// program is installed (bin/ and share/ side by side).

#include <filesystem>

namespace tessellink {

inline constexpr const char* kHelpIndexFileName = "index.html";

// The first of those folders that holds the index page; empty when none does.
std::filesystem::path HelpFolderFor(const std::filesystem::path& executableFolder);

}  // namespace tessellink
