#include "common/file_paths.h"

#include <system_error>

namespace tessellink {

namespace fs = std::filesystem;

namespace {

fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : resolved;
}

}  // namespace

bool SameFilePath(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  if (a.native() == b.native()) return true;
  std::error_code ec;
  // Hard links and bind mounts too: the same inode on the same device.
  if (fs::equivalent(a, b, ec) && !ec) return true;
  return Resolved(a) == Resolved(b);
}

}  // namespace tessellink
