/*
 * Reads and writes the INI layout files. TLayoutFile ties a path to an in-memory TIniFile that can
 * be reloaded or saved whole, and free functions map the header lists, column widths and window
 * placements onto sections and keys of such an INI.
 */
#include "session/layout_files.h"

#include <system_error>

#include "common/comma_text.h"

namespace tessellink {

namespace fs = std::filesystem;

const std::vector<std::string>& KnownColumnCaptions() {
  static const std::vector<std::string> kCaptions = {"Hot",      "Title", "Link", "Visited", "Created",
                                                     "Last access", "Modified", "Tags", "Desc", "Share"};
  return kCaptions;
}

// Loads at once; a failed read leaves an empty INI rather than an exception.
TLayoutFile::TLayoutFile(fs::path file) : path_(std::move(file)) { Reload(); }

bool TLayoutFile::Exists() const {
  std::error_code ec;
  return !path_.empty() && fs::is_regular_file(path_, ec);
}

bool TLayoutFile::Reload() {
  try {
    // No path gives an empty INI that counts as read; a load that throws leaves an empty one and
    // returns false.
    ini_ = path_.empty() ? TIniFile() : TIniFile::Load(path_);
    return true;
  } catch (const std::exception&) {
    ini_ = TIniFile();
    return false;
  }
}

bool TLayoutFile::Save() const {
  if (path_.empty()) return false;
  try {
    ini_.Save(path_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

THeaderSet ReadHeaderSet(const TIniFile& ini) {
  THeaderSet h;
  // Without a titles key the column dialog offers just "Title".
  h.titles = SplitCommaText(ini.ReadString("headers", "titles", "Title"));
  h.checked = SplitCommaText(ini.ReadString("headers", "checked", ""));
  return h;
}

void WriteHeaderSet(TIniFile& ini, const THeaderSet& headers) {
  ini.WriteString("headers", "titles", JoinCommaText(headers.titles));
  ini.WriteString("headers", "checked", JoinCommaText(headers.checked));
}

int ReadColumnWidth(const TIniFile& ini, std::string_view caption) {
  return ini.ReadInteger("headerwidth", caption, kDefaultColumnWidth);
}

void WriteColumnWidth(TIniFile& ini, std::string_view caption, int width) {
  ini.WriteInteger("headerwidth", caption, width);
}

TWindowPlacement ReadPlacement(const TIniFile& ini, std::string_view section) {
  TWindowPlacement p;
  p.left = ini.ReadInteger(section, "Left", 0);
  p.top = ini.ReadInteger(section, "Top", 0);
  p.width = ini.ReadInteger(section, "Width", 0);
  p.height = ini.ReadInteger(section, "Height", 0);
  // WindowState 2 means maximized and is written back as 2 or 0; missing keys read 0, so a window
  // never saved gets a placement whose valid() is false.
  p.maximized = ini.ReadInteger(section, "WindowState", 0) == 2;
  return p;
}

void WritePlacement(TIniFile& ini, std::string_view section, const TWindowPlacement& p) {
  ini.WriteInteger(section, "Left", p.left);
  ini.WriteInteger(section, "Top", p.top);
  ini.WriteInteger(section, "Width", p.width);
  ini.WriteInteger(section, "Height", p.height);
  ini.WriteInteger(section, "WindowState", p.maximized ? 2 : 0);
}

}  // namespace tessellink
