/*
 * Finds the installed browsers and the default browser command on Linux. For each kind in a fixed
 * table, FindFor probes PATH folders, fixed install paths, snap launchers and flatpak export
 * folders, in that order, with fixed places under the search root. FindInstalledBrowsers then
 * drops any kind whose program resolves to a file already taken. TBrowserSearch::FromProcess fills
 * the search from PATH, the home folder and the XDG data variables. The default command comes from
 * the environment services first, else from running xdg-settings through OutputOf and reading the
 * Exec line of the named desktop entry.
 */
#include "platform/linux/browser_detection.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "app/data_folder.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "platform/linux/desktop_file.h"

extern char** environ;

namespace tessellink {

namespace fs = std::filesystem;

namespace {

// One browser and every place it may be found; an empty list skips that kind of place.
struct TBrowserKind {
  const char* name;                       // "BrowserName"
  std::vector<const char*> programs;      // names on PATH
  std::vector<const char*> installPaths;  // fixed places, from the root
  std::vector<const char*> snaps;         // /snap/bin launchers
  std::vector<const char*> flatpaks;      // application ids of exported launchers
};

// Table order is result order and settles sharing: if "firefox-esr" is a link to the same file as
// "firefox", the entry goes to "Mozilla Firefox" because it comes first.
const std::vector<TBrowserKind>& Kinds() {
  static const std::vector<TBrowserKind> kinds = {
      {"Chrome",
       {"google-chrome", "google-chrome-stable"},
       {"opt/google/chrome/google-chrome"},
       {},
       {"com.google.Chrome"}},
      {"Chromium",
       {"chromium", "chromium-browser"},
       {"usr/lib/chromium/chromium", "usr/lib/chromium-browser/chromium-browser"},
       {"chromium"},
       {"org.chromium.Chromium"}},
      {"Mozilla Firefox",
       {"firefox"},
       {"usr/lib/firefox/firefox", "opt/firefox/firefox"},
       {"firefox"},
       {"org.mozilla.firefox"}},
      {"Mozilla Firefox ESR", {"firefox-esr"}, {"usr/lib/firefox-esr/firefox-esr"}, {}, {}},
      {"Opera",
       {"opera"},
       {"usr/lib/x86_64-linux-gnu/opera/opera", "opt/opera/opera"},
       {"opera"},
       {"com.opera.Opera"}},
  };
  return kinds;
}

// Needs a regular file (links followed) that this process may execute; an error from the file
// check counts as no program.
bool IsProgram(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The root's folder for an absolute-looking relative path.
fs::path UnderRoot(const fs::path& root, const fs::path& relative) { return root / relative; }

// The first hit wins: any PATH folder beats any fixed place, and folder order outranks name order,
// so "chromium-browser" in an earlier folder beats "chromium" in a later one.
fs::path FindFor(const TBrowserKind& kind, const TBrowserSearch& search) {
  for (const fs::path& folder : search.searchPath)
    for (const char* program : kind.programs)
      if (IsProgram(folder / program)) return folder / program;
  for (const char* place : kind.installPaths)
    if (IsProgram(UnderRoot(search.root, place))) return UnderRoot(search.root, place);
  for (const char* snap : kind.snaps)
    if (IsProgram(UnderRoot(search.root, fs::path("snap/bin") / snap))) return UnderRoot(search.root, fs::path("snap/bin") / snap);
  // The user's own flatpak installation is tried before the system one, and only when a home
  // folder is known.
  std::vector<fs::path> flatpakFolders;
  if (!search.home.empty()) flatpakFolders.push_back(search.home / ".local/share/flatpak/exports/bin");
  flatpakFolders.push_back(UnderRoot(search.root, "var/lib/flatpak/exports/bin"));
  for (const fs::path& folder : flatpakFolders)
    for (const char* id : kind.flatpaks)
      if (IsProgram(folder / id)) return folder / id;
  return {};
}

// Runs a program with an argument vector and returns what it printed; empty
// when it could not run, failed or took longer than `limit`.
std::string OutputOf(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  // posix_spawnp takes mutable char* arguments, so the strings are copied and a null pointer ends
  // the vector.
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the child except the stdout copy made by the dup2
  // action.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // With its write end closed, the parent sees end of file once the child's stdout closes.
  if (rc != 0) {
    ::close(out[0]);
    return {};
  }
  std::string text;
  // One deadline covers the whole read, so a child printing in small pieces cannot stretch the
  // wait past `limit`.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    // An interrupted poll retries with the time left; other poll errors stop reading without
    // counting as a timeout.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    char buffer[512];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Only a child that outlived the deadline is killed; waitpid then reaps it either way, retrying
  // when interrupted.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Printed text is discarded unless the child exited normally with status 0; a child killed by a
  // signal or exiting with 1 yields empty.
  if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return text;
}

}  // namespace

TBrowserSearch TBrowserSearch::FromProcess() {
  TBrowserSearch search;
  // Keeps only absolute items of a colon list; the fallback applies when none survive, so
  // XDG_DATA_DIRS="share:" gives "/usr/local/share" and "/usr/share".
  auto list = [](const char* value, std::vector<fs::path> fallback) {
    std::vector<fs::path> folders;
    const std::string text = value != nullptr ? value : "";
    std::size_t pos = 0;
    while (pos <= text.size()) {
      std::size_t end = text.find(':', pos);
      if (end == std::string::npos) end = text.size();
      const std::string item = text.substr(pos, end - pos);
      if (!item.empty() && item.front() == '/') folders.emplace_back(item);
      pos = end + 1;
    }
    return folders.empty() ? fallback : folders;
  };
  // PATH has no fallback: unset, it searches no folders.
  search.searchPath = list(std::getenv("PATH"), {});
  search.home = HomeFolder();
  // A relative XDG_DATA_HOME is treated like an unset one.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/')
    search.dataDirs.emplace_back(dataHome);
  else if (!search.home.empty())
    search.dataDirs.push_back(search.home / ".local/share");
  for (const fs::path& folder : list(std::getenv("XDG_DATA_DIRS"), {"/usr/local/share", "/usr/share"}))
    search.dataDirs.push_back(folder);
  return search;
}

std::vector<TInstalledBrowser> FindInstalledBrowsers(const TBrowserSearch& search) {
  std::vector<TInstalledBrowser> found;
  std::vector<fs::path> taken;  // the files behind the entries
  for (const TBrowserKind& kind : Kinds()) {
    const fs::path path = FindFor(kind, search);
    if (path.empty()) continue;
    std::error_code ec;
    // Resolving links makes /usr/bin/firefox and its target count once; when resolving fails the
    // found path itself is the key.
    fs::path file = fs::canonical(path, ec);
    // Every snap launcher links to the one "snap" program, which picks the
    // application by the name it was started under: those are not the same.
    if (ec || file.filename() == "snap") file = path;
    bool seen = false;
    for (const fs::path& t : taken) seen = seen || t == file;
    if (seen) continue;
    taken.push_back(file);
    found.push_back({kind.name, path.string(), ""});
  }
  return found;
}

std::string DesktopEntryExec(const std::vector<fs::path>& dataDirs, const std::string& desktopId) {
  // Ids with a slash, "." or ".." are refused so the lookup stays inside each applications folder.
  if (desktopId.empty() || desktopId.find('/') != std::string::npos || desktopId == "." || desktopId == "..") return {};
  for (const fs::path& folder : dataDirs) {
    const fs::path entry = folder / "applications" / desktopId;
    std::error_code ec;
    // Only the first folder holding the file counts: a parse error or missing Exec key there gives
    // empty, and later folders are not tried.
    if (!fs::is_regular_file(entry, ec)) continue;
    try {
      const auto exec = TKeyFile(ReadFileBytes(entry)).Get("Desktop Entry", "Exec");
      return exec ? UnescapeKeyValue(*exec) : std::string();
    } catch (const std::exception&) {
      return {};
    }
  }
  return {};
}

std::string TLinuxBrowserDetection::DefaultBrowserCommand() const {
  if (std::string command = env_.DefaultBrowserCommand(); !command.empty()) return command;
  // Trim drops the line end xdg-settings prints; a failed or slow run gives an empty id, which
  // DesktopEntryExec turns into an empty command.
  const std::string id(Trim(OutputOf({"xdg-settings", "get", "default-web-browser"}, std::chrono::seconds(5))));
  return DesktopEntryExec(search_.dataDirs, id);
}

}  // namespace tessellink
