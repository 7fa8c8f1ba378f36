/*
 * Implements desktop integration on Linux by the XDG base-directory, desktop-entry and
 * shared-mime-info conventions. TXdgFolders is built once from environment variables, or from a
 * lookup function, and fixes the data, config and search folders that every path method derives
 * from; an empty base folder disables the operations that need it. Registering a file type or the
 * tslink: scheme loads the user's one desktop entry, merges in the content type and an Exec line,
 * writes it atomically, and then names that entry as the default in mimeapps.list. A file type
 * also gets a mime package and a run of update-mime-database. The remaining methods answer
 * queries: autostart state, the default browser's Exec line, special folders and paths resolved
 * from file: links.
 */
#include "platform/linux/linux_environment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "app/data_folder.h"
#include "common/atomic_file.h"
#include "common/errors.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/linux/desktop_file.h"

// Passed to posix_spawn so the tool runs with this process's environment.
extern char** environ;

namespace tessellink {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDesktopGroup = "Desktop Entry";
constexpr const char* kDefaultsGroup = "Default Applications";
constexpr const char* kDesktopFileName = "tessellink.desktop";
// Used when the caller names no content type; it is also the only type declared a sub-class of
// XML.
constexpr const char* kDefaultContentType = "application/x-xbel";
// The scheme-handler type for tslink: links; once it is in MimeType the Exec field code becomes
// %u.
constexpr const char* kUrlContentType = "x-scheme-handler/tslink";

// Splits a colon-separated list and keeps only absolute items: "/a::b:/c" gives /a and /c. When
// nothing is kept, whether the variable is unset or holds only relative items, the fallback is
// returned.
std::vector<fs::path> AbsoluteList(const std::optional<std::string>& value, std::vector<fs::path> fallback) {
  std::vector<fs::path> list;
  if (value) {
    std::size_t pos = 0;
    while (pos <= value->size()) {
      std::size_t end = value->find(':', pos);
      if (end == std::string::npos) end = value->size();
      const std::string item = value->substr(pos, end - pos);
      if (!item.empty() && item.front() == '/') list.emplace_back(item);
      pos = end + 1;
    }
  }
  return list.empty() ? fallback : list;
}

// An absolute variable wins; otherwise the folder under home, or an empty path without a home,
// which the path methods below treat as unavailable.
fs::path BaseFolder(const std::optional<std::string>& value, const fs::path& home, const char* relative) {
  if (value && !value->empty() && value->front() == '/') return *value;
  return home.empty() ? fs::path() : home / relative;
}

// Reads a key file; a missing file is an empty one. Throws when the file exists
// but cannot be read, so that it is never replaced by a blank copy.
TKeyFile LoadKeyFile(const fs::path& path) {
  std::error_code ec;
  // symlink_status, so a dangling link is not taken for a missing file and replaced by an empty
  // one.
  if (!fs::exists(fs::symlink_status(path, ec))) return TKeyFile();
  return TKeyFile(ReadFileBytes(path));
}

// Unlike LoadKeyFile, any failure, including a missing file or one that is not a regular file,
// reads as the key being absent.
std::optional<std::string> ReadKey(const fs::path& path, const char* group, const std::string& key) {
  try {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return TKeyFile(ReadFileBytes(path)).Get(group, key);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Keeps MimeType free of repeats when registration runs again.
void AddUnique(std::vector<std::string>& items, const std::string& item) {
  for (const std::string& existing : items)
    if (existing == item) return;
  items.push_back(item);
}

bool Lists(const std::vector<std::string>& items, const std::string& item) {
  for (const std::string& existing : items)
    if (existing == item) return true;
  return false;
}

// A media type as "type/subtype" in the characters RFC 6838 allows.
bool IsContentTypeName(std::string_view name) {
  const std::size_t slash = name.find('/');
  // Rejects a name with no slash or with one at either end; a second slash fails in the loop,
  // since '/' is not among the allowed characters.
  if (slash == 0 || slash == std::string_view::npos || slash + 1 == name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i == slash) continue;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$&-^_.+").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// "*.xbel" from ".xbel" or "xbel"; empty when the extension cannot be a glob.
std::string ExtensionGlob(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  if (extension.empty()) return {};
  // Characters that would make the glob match more than the literal extension, or break the
  // pattern, are refused, as are control characters.
  for (const char c : extension)
    if (c == '/' || c == '*' || c == '?' || c == '[' || static_cast<unsigned char>(c) < ' ') return {};
  return "*." + std::string(extension);
}

// The Exec line that opens files, or links too once the entry handles
// "tslink:": a file-name field code (%f) cannot carry a link, while a link
// field code (%u) carries both.
std::string ExecLine(const std::string& programToken, const std::vector<std::string>& contentTypes) {
  return programToken + (Lists(contentTypes, kUrlContentType) ? " %u" : " %f");
}

// Keeps the program and its arguments, turning file-name field codes into link ones.
std::string ExecForLinks(std::string_view exec) {
  std::string line;
  bool hasFieldCode = false;
  for (const std::string& token : ExecTokens(exec)) {
    std::string out;
    // %f becomes %u and %F becomes %U; other tokens go through QuoteExecToken to be written back
    // as Exec tokens. A line with no field code gets %u appended, so "prog --x" becomes "prog --x
    // %u".
    if (token == "%f" || token == "%u") {
      out = "%u";
      hasFieldCode = true;
    } else if (token == "%F" || token == "%U") {
      out = "%U";
      hasFieldCode = true;
    } else {
      out = QuoteExecToken(token);
    }
    if (!line.empty()) line += ' ';
    line += out;
  }
  if (!hasFieldCode) line += " %u";
  return line;
}

// What menus, launchers and window switchers show for the entry. Values a
// user set stay; the installed entry carries the same ones.
void SetEntryLooks(TKeyFile& entry) {
  const std::pair<const char*, const char*> looks[] = {
      {"GenericName", "Bookmark Manager"},
      {"Comment", "Keep, tag, search and synchronise your bookmarks in one XBEL file"},
      {"Icon", "tessellink"},
      {"Terminal", "false"},
      {"Categories", "Network;"},
  };
  for (const auto& [key, value] : looks)
    if (!entry.Get(kDesktopGroup, key)) entry.Set(kDesktopGroup, key, value);
}

// Declares one type with its glob and, when the description is not empty, a comment.
std::string MimePackageText(const std::string& contentType, const std::string& glob, const std::string& description) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node info = doc.append_child("mime-info");
  info.append_attribute("xmlns") = "http://www.freedesktop.org/standards/shared-mime-info";
  pugi::xml_node type = info.append_child("mime-type");
  type.append_attribute("type") = contentType.c_str();
  if (!description.empty()) type.append_child("comment").text().set(description.c_str());
  // XBEL files are XML: viewers and icons of XML apply when nothing better does.
  if (contentType == kDefaultContentType) type.append_child("sub-class-of").append_attribute("type") = "application/xml";
  type.append_child("glob").append_attribute("pattern") = glob.c_str();
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// The first regular, executable file of that name in the absolute PATH folders, or an empty path.
fs::path FindOnPath(const std::vector<fs::path>& searchPath, const char* name) {
  for (const fs::path& folder : searchPath) {
    const fs::path candidate = folder / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs a tool with an argument vector and waits for it; output goes nowhere.
void RunQuietly(const fs::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> args;
  args.push_back(program.string());
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // In the child, standard input, output and error are all opened on /dev/null; if the actions
  // cannot be set up, the tool is simply not run.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn does no search, so the full path found on PATH is passed.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return;
  int status = 0;
  // Waits for the child so none is left behind as a zombie, retrying when a signal interrupts the
  // wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// -1 marks a character that is not a hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path of a "file:" link, or nothing when it is not one.
std::optional<std::string> LocalPathOfFileUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() || !SameAsciiText(uri.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !SameAsciiText(host, "localhost")) return std::nullopt;
  rest = rest.substr(slash);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Percent escapes are decoded, so "/a%20b" becomes "/a b"; a % without two hex digits after it
    // stays as it is, and an escape for a NUL byte rejects the whole link.
    if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0) {
      const char byte = static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
      if (byte == '\0') return std::nullopt;
      path += byte;
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

}  // namespace

TXdgFolders TXdgFolders::FromLookup(const Lookup& variable) {
  TXdgFolders xdg;
  const std::optional<std::string> home = variable("HOME");
  // HOME counts only when it is absolute; otherwise the account's home folder is used.
  xdg.home = home && !home->empty() && home->front() == '/' ? fs::path(*home) : AccountHomeFolder();
  xdg.dataHome = BaseFolder(variable("XDG_DATA_HOME"), xdg.home, ".local/share");
  xdg.configHome = BaseFolder(variable("XDG_CONFIG_HOME"), xdg.home, ".config");
  xdg.configDirs = AbsoluteList(variable("XDG_CONFIG_DIRS"), {"/etc/xdg"});
  xdg.dataDirs = AbsoluteList(variable("XDG_DATA_DIRS"), {"/usr/local/share", "/usr/share"});
  // Desktop names are lowercased and pick desktop-specific mimeapps.list files; names with '/' are
  // dropped because they become part of a file name.
  if (const auto desktops = variable("XDG_CURRENT_DESKTOP")) {
    std::size_t pos = 0;
    while (pos <= desktops->size()) {
      std::size_t end = desktops->find(':', pos);
      if (end == std::string::npos) end = desktops->size();
      const std::string name = AsciiLowerCase(desktops->substr(pos, end - pos));
      if (!name.empty() && name.find('/') == std::string::npos) xdg.desktops.push_back(name);
      pos = end + 1;
    }
  }
  // Only absolute PATH folders are kept, with no fallback, so without PATH no tool is found and
  // the database update is skipped.
  xdg.searchPath = AbsoluteList(variable("PATH"), {});
  return xdg;
}

TXdgFolders TXdgFolders::FromProcess() {
  return FromLookup([](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

TLinuxEnvironment::TLinuxEnvironment() : TLinuxEnvironment(TXdgFolders::FromProcess(), RunningExecutablePath()) {}

TLinuxEnvironment::TLinuxEnvironment(TXdgFolders folders, fs::path executable)
    : xdg_(std::move(folders)), executable_(std::move(executable)) {}

// Each path here is empty when its base folder is, and the callers check for that before writing.
fs::path TLinuxEnvironment::DesktopEntryPath() const {
  return xdg_.dataHome.empty() ? fs::path() : xdg_.dataHome / "applications" / kDesktopFileName;
}

fs::path TLinuxEnvironment::MimePackagePath() const {
  return xdg_.dataHome.empty() ? fs::path() : xdg_.dataHome / "mime" / "packages" / "tessellink-xbel.xml";
}

fs::path TLinuxEnvironment::AutostartEntryPath() const {
  return xdg_.configHome.empty() ? fs::path() : xdg_.configHome / "autostart" / kDesktopFileName;
}

fs::path TLinuxEnvironment::MimeAppsListPath() const {
  return xdg_.configHome.empty() ? fs::path() : xdg_.configHome / "mimeapps.list";
}

// Config folders come first, the user's and then the system's, each with the desktop-specific
// files before the generic one; the applications lists in the data folders follow.
// DefaultBrowserCommand reads the files in this order.
std::vector<fs::path> TLinuxEnvironment::MimeAppsLookupOrder() const {
  std::vector<fs::path> files;
  auto addFolder = [&](const fs::path& folder) {
    if (folder.empty()) return;
    for (const std::string& desktop : xdg_.desktops) files.push_back(folder / (desktop + "-mimeapps.list"));
    files.push_back(folder / "mimeapps.list");
  };
  addFolder(xdg_.configHome);
  for (const fs::path& folder : xdg_.configDirs) addFolder(folder);
  if (!xdg_.dataHome.empty()) files.push_back(xdg_.dataHome / "applications" / "mimeapps.list");
  for (const fs::path& folder : xdg_.dataDirs) files.push_back(folder / "applications" / "mimeapps.list");
  return files;
}

bool TLinuxEnvironment::RegisterFileType(const std::string& extension, const std::string& /*typeName*/,
                                         const std::string& description, const std::string& programPath,
                                         const std::string& contentType) const {
  // The type name has no counterpart here: shared-mime-info names a type by its content type.
  if (extension.empty() || programPath.empty() || xdg_.dataHome.empty()) return false;
  // With no content type given, files register as application/x-xbel.
  const std::string type = contentType.empty() ? kDefaultContentType : contentType;
  const std::string glob = ExtensionGlob(extension);
  // An extension such as "x/y", or a type without a subtype such as "text", stops registration
  // before anything is written.
  if (glob.empty() || !IsContentTypeName(type)) return false;
  try {
    const fs::path entryPath = DesktopEntryPath();
    fs::create_directories(entryPath.parent_path());
    // The existing entry is merged, so a scheme handler registered earlier keeps its MimeType, and
    // the Exec line uses %u whenever the types include it.
    TKeyFile entry = LoadKeyFile(entryPath);
    std::vector<std::string> types = SplitListValue(entry.Get(kDesktopGroup, "MimeType").value_or(""));
    AddUnique(types, type);
    entry.Set(kDesktopGroup, "Type", "Application");
    entry.Set(kDesktopGroup, "Name", "Tessellink");
    entry.Set(kDesktopGroup, "Exec", EscapeKeyValue(ExecLine(ExecPathToken(programPath), types)));
    entry.Set(kDesktopGroup, "MimeType", JoinListValue(types));
    SetEntryLooks(entry);
    // The entry is written before the package; if either fails the call returns false without
    // running the tool or changing defaults, though an entry already written stays.
    WriteFileAtomically(entryPath, entry.Text());

    const fs::path packagePath = MimePackagePath();
    fs::create_directories(packagePath.parent_path());
    WriteFileAtomically(packagePath, MimePackageText(type, glob, description));
  } catch (const std::exception&) {
    return false;
  }
  // Runs only after both files are written, so the database it builds includes the new package.
  RunUpdateMimeDatabase();
  // As the opener the registration names: ours, even where another program
  // lists the type too. Best effort, like the link's default.
  SetDefaultApplication(type);
  return true;
}

void TLinuxEnvironment::RunUpdateMimeDatabase() const {
  // Best effort: without the tool the package takes effect when the database is next built.
  const fs::path tool = FindOnPath(xdg_.searchPath, "update-mime-database");
  if (!tool.empty()) RunQuietly(tool, {(xdg_.dataHome / "mime").string()});
}

void TLinuxEnvironment::RegisterUrlProtocol() const {
  if (xdg_.dataHome.empty() || executable_.empty()) return;
  try {
    const fs::path entryPath = DesktopEntryPath();
    fs::create_directories(entryPath.parent_path());
    TKeyFile entry = LoadKeyFile(entryPath);
    std::vector<std::string> types = SplitListValue(entry.Get(kDesktopGroup, "MimeType").value_or(""));
    AddUnique(types, kUrlContentType);
    const std::optional<std::string> exec = entry.Get(kDesktopGroup, "Exec");
    // Without a usable Exec line the entry is built from this executable with %u; otherwise the
    // program and arguments already there are kept and only field codes become link ones.
    if (!exec || ExecTokens(UnescapeKeyValue(*exec)).empty()) {
      entry.Set(kDesktopGroup, "Type", "Application");
      entry.Set(kDesktopGroup, "Name", "Tessellink");
      entry.Set(kDesktopGroup, "Exec", EscapeKeyValue(ExecPathToken(executable_.string()) + " %u"));
    } else {
      entry.Set(kDesktopGroup, "Exec", EscapeKeyValue(ExecForLinks(UnescapeKeyValue(*exec))));
    }
    entry.Set(kDesktopGroup, "MimeType", JoinListValue(types));
    SetEntryLooks(entry);
    WriteFileAtomically(entryPath, entry.Text());
  } catch (const std::exception&) {
    return;  // without the entry a default handler would point nowhere
  }
  SetDefaultApplication(kUrlContentType);
}

void TLinuxEnvironment::SetDefaultApplication(const std::string& contentType) const {
  // Only the user's mimeapps.list is written; loading it first keeps its other groups and keys.
  // Any error is ignored, as the registration that calls this has already succeeded.
  try {
    const fs::path listPath = MimeAppsListPath();
    if (listPath.empty()) return;
    fs::create_directories(listPath.parent_path());
    TKeyFile list = LoadKeyFile(listPath);
    list.Set(kDefaultsGroup, contentType, kDesktopFileName);
    WriteFileAtomically(listPath, list.Text());
  } catch (const std::exception&) {
  }
}

void TLinuxEnvironment::SetRunAtStartup(bool on) const {
  const fs::path path = AutostartEntryPath();
  if (path.empty()) return;
  std::error_code ec;
  // Turning it off removes the file and ignores any error, such as the file not being there;
  // turning it on always writes a new entry rather than merging.
  if (!on) {
    fs::remove(path, ec);
    return;
  }
  if (executable_.empty()) return;
  try {
    fs::create_directories(path.parent_path());
    TKeyFile entry;
    entry.Set(kDesktopGroup, "Type", "Application");
    entry.Set(kDesktopGroup, "Name", "Tessellink");
    entry.Set(kDesktopGroup, "Exec", EscapeKeyValue(ExecPathToken(executable_.string())));
    WriteFileAtomically(path, entry.Text());
  } catch (const std::exception&) {
  }
}

bool TLinuxEnvironment::IsRunAtStartup() const {
  if (executable_.empty()) return false;
  const std::optional<std::string> exec = ReadKey(AutostartEntryPath(), kDesktopGroup, "Exec");
  if (!exec) return false;
  const std::vector<std::string> tokens = ExecTokens(UnescapeKeyValue(*exec));
  // On only when the first Exec token names this executable, so an entry that starts a program at
  // another path reads as off.
  return !tokens.empty() && SameText(ExecTokenPath(tokens.front()), executable_.string());
}

std::string TLinuxEnvironment::DefaultBrowserCommand() const {
  std::vector<fs::path> applicationFolders;
  if (!xdg_.dataHome.empty()) applicationFolders.push_back(xdg_.dataHome / "applications");
  for (const fs::path& folder : xdg_.dataDirs) applicationFolders.push_back(folder / "applications");

  // The first file in lookup order that has an http handler is used; each id it lists is looked up
  // in the user's applications folder and then the system's. Ids with '/' and the dot names are
  // skipped so that no id leads out of those folders.
  for (const fs::path& listPath : MimeAppsLookupOrder()) {
    const std::optional<std::string> value = ReadKey(listPath, kDefaultsGroup, "x-scheme-handler/http");
    if (!value) continue;
    for (const std::string& id : SplitListValue(*value)) {
      if (id.find('/') != std::string::npos || id == "." || id == "..") continue;
      for (const fs::path& folder : applicationFolders) {
        const fs::path entryPath = folder / id;
        std::error_code ec;
        if (!fs::is_regular_file(entryPath, ec)) continue;
        // An entry found without Exec ends the search for that id, and the next id is tried.
        if (const auto exec = ReadKey(entryPath, kDesktopGroup, "Exec")) return UnescapeKeyValue(*exec);
        break;  // the first entry of an id hides the later ones
      }
    }
  }
  return {};
}

std::string TLinuxEnvironment::FileVersionText() const { return kProgramVersion; }

// Callers only ask whether the system is newer than Windows 2000; every system
// this build runs on counts as newer.
int TLinuxEnvironment::WindowsVersionCode() const { return 7; }

std::string TLinuxEnvironment::SpecialFolderPath(int id) const {
  // Ids other than these three give an empty string.
  switch (id) {
    case kFavoritesFolder: return xdg_.home.empty() ? std::string() : (xdg_.home / "Favorites").string();
    case kAppDataFolder: return xdg_.configHome.string();
    case kLocalAppDataFolder: return xdg_.dataHome.string();
    default: return {};
  }
}

// Reading the caption of a browser window belongs to the browser integration.
std::string TLinuxEnvironment::OperaPageTitle() const { return {}; }

std::string TLinuxEnvironment::LongPathOf(const std::string& path) const {
  if (path.empty()) return path;
  // Desktops pass files to a link-taking Exec line as "file:" links; the shell
  // of the original system resolved those too.
  const std::string local = LocalPathOfFileUri(path).value_or(path);
  std::error_code ec;
  // A path that does not exist is returned as it is; an existing one is made canonical with links
  // resolved, falling back to the input on error.
  if (!fs::exists(local, ec)) return local;
  const fs::path resolved = fs::weakly_canonical(local, ec);
  return ec ? local : resolved.string();
}

}  // namespace tessellink
