/*
 * Checks the Linux desktop integration against a folder tree built under a temporary folder, with
 * XDG variables fed from a map instead of the process environment, so every file written lands
 * under dir_. It covers parsing of the XDG variables and registering a file type and the tslink
 * link scheme in one shared desktop entry. It also covers the MIME package, edits to
 * mimeapps.list, the autostart entry, default-browser lookup across the mimeapps.list search
 * order, and resolving paths and file links. Helpers read the written entry back through TKeyFile
 * and the desktop-file parsing functions.
 */
#include "platform/linux/linux_environment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>

#include "platform/linux/desktop_file.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

extern "C" char** environ;

// Runs a tool with its standard output and error in `output`; the exit status,
// or -1 when it could not run.
int RunTool(const std::vector<std::string>& arguments, std::string& output) {
  // Stdout and stderr share one pipe, so `output` holds both interleaved in the order written.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  // The child drops its copy of the read end; only the write end is duplicated onto its output.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end, or read would never see end of file while the parent
  // itself holds the pipe open.
  close(fds[1]);
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  // A failed spawn is only checked after the pipe is drained and closed, so both ends are released
  // on that path too; `output` then stays as it was.
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TXdgFolders FoldersFrom(const std::map<std::string, std::string>& variables) {
  // A name missing from the map reads as unset (nullopt), which differs from a variable present
  // but empty such as XDG_CONFIG_DIRS below.
  return TXdgFolders::FromLookup([&](const std::string& name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  });
}

TEST(XdgFolders, DefaultsAndIgnoredValues) {
  // A relative XDG_DATA_HOME is ignored in favour of HOME/.local/share, and an empty
  // XDG_CONFIG_DIRS falls back to /etc/xdg. An absent XDG_DATA_DIRS gives the two standard
  // folders, and "ubuntu:GNOME" splits at ':' and comes back lower-case.
  const TXdgFolders xdg = FoldersFrom({{"HOME", "/home/u"},
                                       {"XDG_DATA_HOME", "relative/data"},
                                       {"XDG_CONFIG_DIRS", ""},
                                       {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}});
  EXPECT_EQ(xdg.dataHome, "/home/u/.local/share");
  EXPECT_EQ(xdg.configHome, "/home/u/.config");
  EXPECT_EQ(xdg.configDirs, std::vector<fs::path>{"/etc/xdg"});
  EXPECT_EQ(xdg.dataDirs, (std::vector<fs::path>{"/usr/local/share", "/usr/share"}));
  EXPECT_EQ(xdg.desktops, (std::vector<std::string>{"ubuntu", "gnome"}));
}

class LinuxEnvironmentTest : public ::testing::Test {
 protected:
  // env_ is built from Folders() and executable_ in the initializer, which works because members
  // are initialized in declaration order and dir_ and executable_ come before env_.
  LinuxEnvironmentTest() : env_(Folders(), executable_) {}

  // PATH holds only dir_/bin, so tools the environment runs by name are either fakes put there by
  // a test or not found at all.
  TXdgFolders Folders() const {
    return FoldersFrom({{"HOME", (dir_ / "home").string()},
                        {"XDG_DATA_HOME", (dir_ / "data").string()},
                        {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                        {"XDG_CONFIG_DIRS", (dir_ / "etc1").string() + ":" + (dir_ / "etc2").string()},
                        {"XDG_DATA_DIRS", (dir_ / "share1").string() + ":" + (dir_ / "share2").string()},
                        {"XDG_CURRENT_DESKTOP", "KDE:GNOME"},
                        {"PATH", (dir_ / "bin").string()}});
  }
  TKeyFile DesktopEntry() const { return TKeyFile(ReadFile(dir_ / "data/applications/tessellink.desktop")); }
  std::vector<std::string> EntryExec() const {
    // The Exec value is unescaped before it is split, so a program path containing spaces comes
    // back as one token.
    return ExecTokens(UnescapeKeyValue(DesktopEntry().Get("Desktop Entry", "Exec").value_or("")));
  }
  std::vector<std::string> EntryTypes() const {
    return SplitListValue(DesktopEntry().Get("Desktop Entry", "MimeType").value_or(""));
  }
  static void WriteEntry(const fs::path& path, const std::string& exec) {
    fs::create_directories(path.parent_path());
    // The decoy group ahead of [Desktop Entry], with Exec=wrong, makes any lookup that reads the
    // wrong group fail the browser tests.
    WriteFile(path, "[Desktop Action new]\nExec=wrong\n[Desktop Entry]\nName=B\nExec=" + exec + "\n");
  }

  TempDir dir_;
  fs::path executable_ = dir_ / "opt/Tessellink App/tessellink";
  TLinuxEnvironment env_;
};

TEST_F(LinuxEnvironmentTest, RegisterFileTypeWritesEntryAndMimePackage) {
  const std::string program = "/opt/My Apps/tessellink";
  // The path with a space must come back as one Exec token, followed by the %f field code for a
  // file-type-only entry.
  ASSERT_TRUE(env_.RegisterFileType(".xbel", "xbel", "xml bookmark file", program, ""));
  EXPECT_EQ(DesktopEntry().Get("Desktop Entry", "Name"), "Tessellink");
  EXPECT_EQ(EntryExec(), (std::vector<std::string>{program, "%f"}));
  // An empty content type argument yields application/x- plus the second argument, here
  // application/x-xbel.
  EXPECT_EQ(EntryTypes(), std::vector<std::string>{"application/x-xbel"});

  pugi::xml_document package;
  ASSERT_TRUE(package.load_file((dir_ / "data/mime/packages/tessellink-xbel.xml").c_str()));
  const pugi::xml_node type = package.child("mime-info").child("mime-type");
  EXPECT_STREQ(type.attribute("type").value(), "application/x-xbel");
  EXPECT_STREQ(type.child_value("comment"), "xml bookmark file");
  EXPECT_STREQ(type.child("glob").attribute("pattern").value(), "*.xbel");
  // The program opens the type, whatever else claims it.
  EXPECT_EQ(ReadFile(dir_ / "config/mimeapps.list"), "[Default Applications]\napplication/x-xbel=tessellink.desktop\n");
}

TEST_F(LinuxEnvironmentTest, RegisterFileTypeKeepsForeignKeysAndTakesContentType) {
  fs::create_directories(dir_ / "data/applications");
  WriteFile(dir_ / "data/applications/tessellink.desktop",
            "[Desktop Entry]\nIcon=tessellink\nMimeType=text/x-other;\n\n[Desktop Action open]\nExec=x\n");
  // Registered twice, and the extension is given without its dot; the glob below is still *.xbel
  // and the type is listed only once.
  ASSERT_TRUE(env_.RegisterFileType("xbel", "xbel", "Bookmarks <XBEL>", "/usr/bin/t", "application/x-tessellink"));
  ASSERT_TRUE(env_.RegisterFileType("xbel", "xbel", "Bookmarks <XBEL>", "/usr/bin/t", "application/x-tessellink"));
  // Keys and groups the program does not write survive the rewrite of the entry.
  EXPECT_EQ(DesktopEntry().Get("Desktop Entry", "Icon"), "tessellink");
  EXPECT_EQ(DesktopEntry().Get("Desktop Action open", "Exec"), "x");
  // The existing type keeps its place and the new one is appended once.
  EXPECT_EQ(EntryTypes(), (std::vector<std::string>{"text/x-other", "application/x-tessellink"}));
  pugi::xml_document package;
  ASSERT_TRUE(package.load_file((dir_ / "data/mime/packages/tessellink-xbel.xml").c_str()));
  EXPECT_STREQ(package.child("mime-info").child("mime-type").attribute("type").value(), "application/x-tessellink");
  // The angle brackets in the description survive the XML round trip as text.
  EXPECT_STREQ(package.child("mime-info").child("mime-type").child_value("comment"), "Bookmarks <XBEL>");
  EXPECT_STREQ(package.child("mime-info").child("mime-type").child("glob").attribute("pattern").value(), "*.xbel");
}

TEST_F(LinuxEnvironmentTest, RegisterFileTypeRefusesBadInputAndFailedWrites) {
  // An empty extension or program, an extension with a slash and a content type with a space are
  // each refused before anything is written, as the check for the data folder shows.
  EXPECT_FALSE(env_.RegisterFileType("", "xbel", "d", "/usr/bin/t", ""));
  EXPECT_FALSE(env_.RegisterFileType(".xbel", "xbel", "d", "", ""));
  EXPECT_FALSE(env_.RegisterFileType(".x/y", "xbel", "d", "/usr/bin/t", ""));
  EXPECT_FALSE(env_.RegisterFileType(".xbel", "xbel", "d", "/usr/bin/t", "no type"));
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  // A plain file where the data folder belongs makes creating the folders fail, which registration
  // reports as false.
  WriteFile(dir_ / "data", "a file where the folder belongs");
  EXPECT_FALSE(env_.RegisterFileType(".xbel", "xbel", "d", "/usr/bin/t", ""));
}

TEST_F(LinuxEnvironmentTest, RegisterFileTypeRunsTheMimeDatabaseTool) {
  fs::create_directories(dir_ / "bin");
  const fs::path tool = dir_ / "bin/update-mime-database";
  // The fake tool, found through the fixture's PATH, writes each argument on its own line, so
  // args.txt shows it ran with the mime folder as its only argument.
  WriteFile(tool, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + (dir_ / "args.txt").string() + "\"\n");
  fs::permissions(tool, fs::perms::owner_all);
  ASSERT_TRUE(env_.RegisterFileType(".xbel", "xbel", "d", "/usr/bin/t", ""));
  EXPECT_EQ(ReadFile(dir_ / "args.txt"), (dir_ / "data/mime").string() + "\n");
}

TEST_F(LinuxEnvironmentTest, RegisterUrlProtocolCreatesEntryAndDefault) {
  env_.RegisterUrlProtocol();
  // Without a program argument the entry starts the executable given at construction, with the %u
  // field code.
  EXPECT_EQ(EntryExec(), (std::vector<std::string>{executable_.string(), "%u"}));
  EXPECT_EQ(EntryTypes(), std::vector<std::string>{"x-scheme-handler/tslink"});
  EXPECT_EQ(ReadFile(dir_ / "config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/tslink=tessellink.desktop\n");
}

TEST_F(LinuxEnvironmentTest, FileTypeAndProtocolShareOneEntryThatTakesLinks) {
  ASSERT_TRUE(env_.RegisterFileType(".xbel", "xbel", "d", "/usr/bin/tessellink", ""));
  env_.RegisterUrlProtocol();
  EXPECT_EQ(EntryTypes(), (std::vector<std::string>{"application/x-xbel", "x-scheme-handler/tslink"}));
  // A file-name field code would drop links; files now arrive as file: links.
  EXPECT_EQ(EntryExec(), (std::vector<std::string>{"/usr/bin/tessellink", "%u"}));
  // Registering the file type again after the link must neither bring back %f nor list its type a
  // second time.
  ASSERT_TRUE(env_.RegisterFileType(".xbel", "xbel", "d", "/usr/bin/tessellink", ""));
  EXPECT_EQ(EntryExec(), (std::vector<std::string>{"/usr/bin/tessellink", "%u"}));
  EXPECT_EQ(EntryTypes().size(), 2u);
}

TEST_F(LinuxEnvironmentTest, RegisterUrlProtocolKeepsEveryOtherLineOfMimeApps) {
  fs::create_directories(dir_ / "config");
  WriteFile(dir_ / "config/mimeapps.list",
            "[Added Associations]\ntext/html=firefox.desktop;\n\n[Default Applications]\n# mine\n"
            "x-scheme-handler/tslink=old.desktop\ntext/html=firefox.desktop\n");
  env_.RegisterUrlProtocol();
  // Only the tslink line under Default Applications changes; the other group, the blank line, the
  // comment and the line order are kept.
  EXPECT_EQ(ReadFile(dir_ / "config/mimeapps.list"),
            "[Added Associations]\ntext/html=firefox.desktop;\n\n[Default Applications]\n# mine\n"
            "x-scheme-handler/tslink=tessellink.desktop\ntext/html=firefox.desktop\n");
}

TEST_F(LinuxEnvironmentTest, RunAtStartupOnOffAndLetterCase) {
  EXPECT_FALSE(env_.IsRunAtStartup());
  env_.SetRunAtStartup(true);
  ASSERT_TRUE(fs::exists(dir_ / "config/autostart/tessellink.desktop"));
  EXPECT_TRUE(env_.IsRunAtStartup());
  const TKeyFile entry(ReadFile(dir_ / "config/autostart/tessellink.desktop"));
  EXPECT_EQ(ExecTokens(UnescapeKeyValue(entry.Get("Desktop Entry", "Exec").value_or(""))),
            std::vector<std::string>{executable_.string()});

  // Autostart matching ignores letter case across the whole executable path, but a different file
  // name does not match.
  const TLinuxEnvironment upper(Folders(), (dir_ / "opt/TESSELLINK APP/Tessellink").string());
  EXPECT_TRUE(upper.IsRunAtStartup());
  const TLinuxEnvironment other(Folders(), dir_ / "opt/Tessellink App/tessellink2");
  EXPECT_FALSE(other.IsRunAtStartup());

  env_.SetRunAtStartup(false);
  EXPECT_FALSE(fs::exists(dir_ / "config/autostart/tessellink.desktop"));
  EXPECT_FALSE(env_.IsRunAtStartup());
  env_.SetRunAtStartup(false);  // nothing to remove is no error
}

TEST_F(LinuxEnvironmentTest, DefaultBrowserFollowsTheLookupOrder) {
  // For each config folder (config home, then each of XDG_CONFIG_DIRS), the desktop-specific lists
  // come first, in XDG_CURRENT_DESKTOP order and lower-cased, then the plain mimeapps.list. After
  // those come applications/mimeapps.list under data home and under each data folder.
  const std::vector<fs::path> order = {
      dir_ / "config/kde-mimeapps.list",  dir_ / "config/gnome-mimeapps.list", dir_ / "config/mimeapps.list",
      dir_ / "etc1/kde-mimeapps.list",    dir_ / "etc1/gnome-mimeapps.list",   dir_ / "etc1/mimeapps.list",
      dir_ / "etc2/kde-mimeapps.list",    dir_ / "etc2/gnome-mimeapps.list",   dir_ / "etc2/mimeapps.list",
      dir_ / "data/applications/mimeapps.list", dir_ / "share1/applications/mimeapps.list",
      dir_ / "share2/applications/mimeapps.list"};
  EXPECT_EQ(env_.MimeAppsLookupOrder(), order);
  EXPECT_EQ(env_.DefaultBrowserCommand(), "");

  for (std::size_t i = 0; i < order.size(); ++i) {
    fs::create_directories(order[i].parent_path());
    const std::string id = "browser" + std::to_string(i) + ".desktop";
    // The Added Associations line names wrong.desktop, which does have an entry, so a lookup
    // reading that group would return "wrong %u".
    WriteFile(order[i], "[Added Associations]\nx-scheme-handler/http=wrong.desktop;\n[Default Applications]\n"
                        "x-scheme-handler/http=" + id + "\n");
    // Entries alternate between share1 and share2, so every data folder has to be searched to find
    // them.
    WriteEntry(dir_ / (i % 2 ? "share2" : "share1") / "applications" / id, "browser" + std::to_string(i) + " %u");
  }
  WriteEntry(dir_ / "share1/applications/wrong.desktop", "wrong %u");
  // Each pass expects the earliest file still present to win, then removes it; pass i therefore
  // sees order[i] win, and with none left the answer is empty.
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(env_.DefaultBrowserCommand(), "browser" + std::to_string(i) + " %u") << order[i];
    fs::remove(order[i]);
  }
  EXPECT_EQ(env_.DefaultBrowserCommand(), "");
}

TEST_F(LinuxEnvironmentTest, DefaultBrowserTakesTheFirstInstalledEntry) {
  fs::create_directories(dir_ / "config");
  // gone.desktop has no entry anywhere, so ff.desktop is taken. Its copy under data home beats the
  // one in share2, and its quoted path comes back verbatim.
  WriteFile(dir_ / "config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=gone.desktop;ff.desktop;\n");
  WriteEntry(dir_ / "share2/applications/ff.desktop", "/usr/lib/firefox/firefox %u");
  WriteEntry(dir_ / "data/applications/ff.desktop", "\"/opt/My Fox/firefox\" -new-tab %u");
  EXPECT_EQ(env_.DefaultBrowserCommand(), "\"/opt/My Fox/firefox\" -new-tab %u");
  EXPECT_EQ(env_.DefaultBrowserKind(), "FF");

  // A default whose entries are all missing gives way to the next file.
  WriteFile(dir_ / "config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=gone.desktop\n");
  fs::create_directories(dir_ / "etc1");
  WriteFile(dir_ / "etc1/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=op.desktop\n");
  WriteEntry(dir_ / "share1/applications/op.desktop", "opera %u");
  EXPECT_EQ(env_.DefaultBrowserCommand(), "opera %u");
}

// Menus and launchers show the entry with the program's icon under a category,
// and desktop-file-validate (where installed) finds nothing to say.
TEST_F(LinuxEnvironmentTest, EntryCarriesIconAndCategoryAndValidates) {
  struct Case {
    const char* label;
    std::string before;  // an entry already there, or ""
    bool fileType, link;
    const char* categories;
  };
  const Case cases[] = {
      {"file type", "", true, false, "Network;"},
      {"link", "", false, true, "Network;"},
      {"both", "", true, true, "Network;"},
      {"user's category stays", "[Desktop Entry]\nCategories=Office;\n", true, true, "Office;"},
  };
  const fs::path validator = "/usr/bin/desktop-file-validate";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The data folder is wiped for every case, so no case sees the previous case's entry.
    fs::remove_all(dir_ / "data");
    if (!c.before.empty()) {
      fs::create_directories(dir_ / "data/applications");
      WriteFile(dir_ / "data/applications/tessellink.desktop", c.before);
    }
    if (c.fileType) {
      ASSERT_TRUE(env_.RegisterFileType(".xbel", "xbel", "xml bookmark file", "/usr/bin/tessellink", ""));
    }
    if (c.link) env_.RegisterUrlProtocol();
    const TKeyFile entry = DesktopEntry();
    EXPECT_EQ(entry.Get("Desktop Entry", "Icon"), "tessellink");
    EXPECT_EQ(entry.Get("Desktop Entry", "Categories"), c.categories);
    std::error_code ec;
    // Without the validator the case keeps its icon and category checks and only skips validation.
    if (!fs::exists(validator, ec)) continue;
    std::string output;
    // Both a zero status and empty output are required, so warnings count as failures too.
    EXPECT_EQ(RunTool({validator.string(), (dir_ / "data/applications/tessellink.desktop").string()}, output), 0);
    EXPECT_EQ(output, "");
  }
}

TEST_F(LinuxEnvironmentTest, FoldersVersionAndFixedAnswers) {
  // Only the codes the environment knows map into the fixture's folders; any other, such as 5,
  // yields an empty string.
  EXPECT_EQ(env_.SpecialFolderPath(6), (dir_ / "home/Favorites").string());
  EXPECT_EQ(env_.SpecialFolderPath(26), (dir_ / "config").string());
  EXPECT_EQ(env_.SpecialFolderPath(28), (dir_ / "data").string());
  EXPECT_EQ(env_.LocalAppDataPath(), (dir_ / "data").string());
  EXPECT_EQ(env_.SpecialFolderPath(5), "");
  EXPECT_FALSE(env_.FileVersionText().empty());
  EXPECT_FALSE(env_.IsIE7OrLater());
  EXPECT_GT(env_.WindowsVersionCode(), 5);
  EXPECT_EQ(env_.OperaPageTitle(), "");
}

TEST_F(LinuxEnvironmentTest, LongPathOfResolvesExistingPathsAndFileLinks) {
  fs::create_directories(dir_ / "real dir");
  WriteFile(dir_ / "real dir/b.xbel", "<xbel/>");
  fs::create_directory_symlink(dir_ / "real dir", dir_ / "link");
  const std::string real = fs::canonical(dir_ / "real dir/b.xbel").string();
  // Both the ".." step and the symbolic link are resolved, giving the canonical path of the real
  // file.
  EXPECT_EQ(env_.LongPathOf((dir_ / "link/../link/b.xbel").string()), real);
  // A file link is percent-decoded, with %2E becoming '.' here and %20 a space below; a localhost
  // host is accepted as local.
  EXPECT_EQ(env_.LongPathOf("file://" + (dir_ / "link").string() + "/b%2Exbel"), real);
  EXPECT_EQ(env_.LongPathOf("file://localhost" + (dir_ / "real%20dir/b.xbel").string()), real);
  // Anything that cannot be resolved comes back unchanged: a missing file, a file link to another
  // host, and the empty string.
  EXPECT_EQ(env_.LongPathOf("/no/such/file.xbel"), "/no/such/file.xbel");
  EXPECT_EQ(env_.LongPathOf("file://host/x.xbel"), "file://host/x.xbel");
  EXPECT_EQ(env_.LongPathOf(""), "");
}

}  // namespace
}  // namespace tessellink
