#pragma once
// The help pages the program ships, in "help" of the folder of its supplied
// files (SuppliedFilesFolder): beside the executable in the build tree and in
// a portable copy, share/tessellink/help when installed.

#include <filesystem>

namespace tessellink {

inline constexpr const char* kHelpIndexFileName = "index.html";

// That folder for a program in `executableFolder`, when it holds the index
// page; empty otherwise.
std::filesystem::path HelpFolderFor(const std::filesystem::path& executableFolder);

}  // namespace tessellink
