/*
 * Installs the browser add-on and Opera's menu entry. It picks which listed browser takes the
 * add-on, turns a path into a file URL, and adds one menu line to Opera's standard menu file after
 * a fixed anchor line, keeping the old file as a numbered backup.
 */
#include "browser/core/addon_install.h"

#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"

namespace tessellink {

namespace fs = std::filesystem;

std::optional<TXMLBrowserType> FindListedBrowser(const TXMLBrowserSettingType& list, std::string_view name) {
  for (const TXMLBrowserType& entry : list.Browsers())
    if (LowerCase(entry.Path()).find(name) != std::string::npos) return entry;
  return std::nullopt;
}

std::optional<TXMLBrowserType> AddonBrowser(const TXMLBrowserSettingType& list) {
  auto takesAddon = [](const TXMLBrowserType& entry) {
    const TBrowserFamily family = BrowserFamilyOf(entry.Path());
    return family == TBrowserFamily::Firefox || family == TBrowserFamily::Chromium;
  };
  // First the default entry when it is of the Firefox or Chromium family, then the first path
  // containing "firefox", then the first Chromium-family entry.
  if (const auto chosen = DefaultBrowserEntry(list); chosen && takesAddon(*chosen)) return chosen;
  if (const auto firefox = FindListedBrowser(list, "firefox")) return firefox;
  for (const TXMLBrowserType& entry : list.Browsers())
    if (BrowserFamilyOf(entry.Path()) == TBrowserFamily::Chromium) return entry;
  return std::nullopt;
}

std::string FileUrlOf(const fs::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : file.string()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    }
  }
  return url;
}

std::string OperaMenuLine(std::string_view programPath) {
  return "Item,\"Add to Tessellink\"=Execute program,\"" + std::string(programPath) + "\",\"|%u\"";
}

fs::path OperaMenuFile(const fs::path& operaProgram) {
  return operaProgram.parent_path() / "defaults" / "standard_menu.ini";
}

fs::path OperaMenuBackupName(const fs::path& menuFile) {
  const fs::path base = menuFile.parent_path() / "standard_menu.bak";
  std::error_code ec;
  // symlink_status counts even a dangling link as taken; names run standard_menu.bak, then .bak1,
  // .bak2 and on until one is free.
  if (!fs::exists(fs::symlink_status(base, ec))) return base;
  for (int n = 1;; ++n) {
    fs::path candidate = base;
    candidate += std::to_string(n);
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

TOperaMenuResult AddOperaMenuEntry(const fs::path& menuFile, std::string_view programPath) {
  const fs::path backup = OperaMenuBackupName(menuFile);
  const std::string text = ReadFileBytes(menuFile);
  const std::string line = OperaMenuLine(programPath);
  // An exact copy of the line anywhere in the file counts as present, so a repeated call changes
  // nothing.
  if (text.find(line) != std::string::npos) return TOperaMenuResult::AlreadyThere;

  const std::vector<std::string> lines = SplitLines(text);
  std::size_t anchor = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (SameText(lines[i], kOperaMenuAnchor)) {
      anchor = i;
      break;
    }
  if (anchor == lines.size()) return TOperaMenuResult::NoAnchor;

  // Opera's own files end lines with CR LF; the file keeps the ending it has.
  const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string changed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Every line, the last one included, is rejoined with eol, so the written file always ends
    // with a line ending.
    changed += lines[i];
    changed += eol;
    if (i == anchor) {
      changed += line;
      changed += eol;
    }
  }
  std::error_code ec;
  fs::rename(menuFile, backup, ec);  // without a backup the entry is added all the same
  WriteFileAtomically(menuFile, changed);
  return TOperaMenuResult::Added;
}

}  // namespace tessellink
