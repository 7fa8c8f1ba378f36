#pragma once
// The layout files of the data folder: "bookmark.ini" (the bookmark list's
// columns and a few switches) and "form.ini" (window placements and menu
// check marks, one section per window). Both are INI files read at start and
// written back whole, atomically.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/ini_file.h"

namespace tessellink {

inline constexpr const char* kBookmarkIniName = "bookmark.ini";
// One lower-case name for every window: Linux file names are case-sensitive.
inline constexpr const char* kFormIniName = "form.ini";
inline constexpr int kDefaultColumnWidth = 100;

// The ten captions the bookmark list understands, in the column dialog's order.
const std::vector<std::string>& KnownColumnCaptions();

// An INI file of the data folder: missing reads as empty, Save writes it whole.
class TLayoutFile {
 public:
  TLayoutFile() = default;
  explicit TLayoutFile(std::filesystem::path file);
  const std::filesystem::path& Path() const { return path_; }
  bool Exists() const;
  TIniFile& Ini() { return ini_; }
  const TIniFile& Ini() const { return ini_; }
  // False when the file could not be read or written (the caller goes on).
  bool Reload();
  bool Save() const;

 private:
  std::filesystem::path path_;
  TIniFile ini_;
};

// "headers": the captions the column dialog offers and those shown, in order.
struct THeaderSet {
  std::vector<std::string> titles;
  std::vector<std::string> checked;
};
THeaderSet ReadHeaderSet(const TIniFile& ini);
void WriteHeaderSet(TIniFile& ini, const THeaderSet& headers);
// "headerwidth" / caption.
int ReadColumnWidth(const TIniFile& ini, std::string_view caption);
void WriteColumnWidth(TIniFile& ini, std::string_view caption, int width);

// A window's placement in its "form.ini" section.
struct TWindowPlacement {
  int left = 0, top = 0, width = 0, height = 0;
  bool maximized = false;
  bool valid() const { return width > 0 && height > 0; }
};
TWindowPlacement ReadPlacement(const TIniFile& ini, std::string_view section);
void WritePlacement(TIniFile& ini, std::string_view section, const TWindowPlacement& placement);

}  // namespace tessellink
