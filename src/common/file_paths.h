#pragma once
// Whether two paths name the same file, for the rules that single out one
// file (the default bookmark file) however the user reached it.

#include <filesystem>

namespace tessellink {

// True when the paths are equal as written (letter case counting) or lead to
// the same file once made absolute and rid of ".", ".." and symbolic links.
// A file that does not exist yet compares by its would-be path.
bool SameFilePath(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tessellink
