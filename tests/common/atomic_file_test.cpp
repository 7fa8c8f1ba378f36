#include "common/atomic_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Returns bare file names rather than paths, so a test can compare a folder's whole contents with
// a set of expected names no matter what order the directory lists them in.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The program's temporary files beside `file`.
std::vector<fs::path> Temporaries(const fs::path& file) {
  std::vector<fs::path> found;
  // For "default.xbel" the prefix is ".default.xbel.tmp-". The leading dot is part of the match,
  // so a look-alike that lacks it is not counted as a temporary file.
  const std::string prefix = "." + file.filename().string() + ".tmp-";
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  return found;
}

// Sets the process's umask for one scope.
class ScopedUmask {
 public:
  // umask returns the previous mask, which is kept so the destructor can restore it. The mask is
  // process-wide, so it applies to every thread while the scope lasts.
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFile, WritesAndReplaces) {
  TempDir dir;
  const fs::path file = dir / "a.txt";
  WriteFileAtomically(file, "first");
  WriteFileAtomically(file, "second");
  EXPECT_EQ(ReadFile(file), "second");
  EXPECT_EQ(ReadFileBytes(file), "second");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, NamesAsLongAsTheFileSystemAllows) {
  TempDir dir;
  // A name of 255 bytes, the common limit for one path component, must still be writable and
  // readable back.
  const fs::path file = dir / std::string(255, 'n');
  WriteFileAtomically(file, "x");
  EXPECT_EQ(ReadFile(file), "x");
}

TEST(AtomicFile, FullDiskKeepsTheOldFileWhole) {
  TempDir dir;
  const fs::path file = dir / "doc.xbel";
  WriteFileAtomically(file, "old contents");
  {
    // The fault lasts only for this inner scope, so the reads after it run normally. The old
    // contents must survive, and a count of one entry shows the failed save's temporary file was
    // removed.
    ScopedWriteFault fault(4);
    EXPECT_THROW(WriteFileAtomically(file, "new contents that do not fit"), FileWriteError);
  }
  EXPECT_EQ(ReadFile(file), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, MissingFolderIsAClearError) {
  TempDir dir;
  try {
    WriteFileAtomically(dir / "no-such-folder" / "x.txt", "x");
    FAIL() << "no error";
  } catch (const FileWriteError& e) {
    // The error text must include the name of the folder that is missing.
    EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos);
  }
  EXPECT_THROW(WriteFileAtomically(dir.path(), "x"), FileWriteError);  // a folder is not a file
}

TEST(AtomicFile, ModesFollowTheRequest) {
  TempDir dir;
  const fs::path secret = dir / "AppSetting.xml";
  // OwnerOnly must give 0600. Masking with 0777 drops the file-type bits from st_mode.
  WriteFileAtomically(secret, "pw", FileAccess::OwnerOnly);
  struct stat st {};
  ASSERT_EQ(stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const fs::path shared = dir / "shared.txt";
  WriteFileAtomically(shared, "x");
  // The file gets a mode the writer would not choose by itself, so the check after the next save
  // shows that a replacement copies the old file's mode.
  ASSERT_EQ(chmod(shared.c_str(), 0640), 0);
  WriteFileAtomically(shared, "y");
  ASSERT_EQ(stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // kept from the file it replaced
}

TEST(AtomicFile, NewFilesFollowTheUmask) {
  TempDir dir;
  // Each row holds the umask in force, the access asked for and the expected bits. Shared gives
  // 0666 less the umask: 022 gives 0644, 027 gives 0640 and 002 gives 0664. OwnerOnly gives 0600
  // even under umask 0.
  struct {
    mode_t umask;
    FileAccess access;
    unsigned mode;
  } cases[] = {{022, FileAccess::Shared, 0644}, {027, FileAccess::Shared, 0640}, {002, FileAccess::Shared, 0664},
               {022, FileAccess::OwnerOnly, 0600}, {0, FileAccess::OwnerOnly, 0600}};
  int n = 0;
  for (const auto& c : cases) {
    const fs::path file = dir / ("new" + std::to_string(n++));
    {
      ScopedUmask mask(c.umask);
      WriteFileAtomically(file, "x", c.access);
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so a stray special bit also
    // fails.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << "umask " << c.umask;
  }
}

// The temporary file lies beside the target, so the rename never crosses file
// systems: a folder on another one than the system's temporary folder.
TEST(AtomicFile, WritesIntoAFolderOnAnotherFileSystem) {
  const fs::path shm = "/dev/shm";
  struct stat a {}, b {};
  // The test means something only when /dev/shm and the system temporary folder have different
  // device numbers; otherwise it is skipped.
  if (stat(shm.c_str(), &a) != 0 || stat(fs::temp_directory_path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no folder on another file system than " << fs::temp_directory_path();
  // The pid in the folder name keeps concurrent runs of the test out of each other's folders.
  const fs::path folder = shm / ("tessellink-test-" + std::to_string(getpid()));
  fs::create_directory(folder);
  const fs::path file = folder / "default.xbel";
  {
    TAtomicFileWriter writer(file);
    writer.Write("on another file system");
    // Before Commit there is exactly one temporary file, and it sits in the target's own folder.
    EXPECT_EQ(Temporaries(file).size(), 1u);
    writer.Commit();
  }
  WriteFileAtomically(file, "replaced there");
  const std::string text = ReadFile(file);
  const std::set<std::string> names = Names(folder);
  // No TempDir cleans up this folder, so the results are read first, the folder is removed, and
  // only then are they checked.
  fs::remove_all(folder);
  EXPECT_EQ(text, "replaced there");
  EXPECT_EQ(names, std::set<std::string>{"default.xbel"});
}

TEST(AtomicFile, AReadOnlyFileIsRefusedAndLeftAsItIs) {
  TempDir dir;
  const fs::path file = dir / "default.xbel";
  const fs::path link = dir / "link.xbel";
  WriteFileAtomically(file, "kept");
  // The link lets each mode be tried both on the file and through a symbolic link.
  fs::create_symlink(file, link);
  // 0444, 0400 and 0555 all lack the owner's write bit. Each must be refused for both kinds of
  // access.
  for (const unsigned mode : {0444u, 0400u, 0555u}) {
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    for (const fs::path& target : {file, link}) {
      for (const FileAccess access : {FileAccess::Shared, FileAccess::OwnerOnly}) {
        try {
          WriteFileAtomically(target, "replaced", access);
          ADD_FAILURE() << target << " written at mode " << std::oct << mode;
        } catch (const FileWriteError& e) {
          // The error must name the target as it was given, which is the link's path when writing
          // through the link, and must say "read-only".
          EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
          EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
        }
      }
    }
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // After every refused write, the mode, the contents and the folder's entries are unchanged: no
    // temporary file is left and the link is not replaced by a file.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(ReadFile(file), "kept");
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"default.xbel", "link.xbel"}));
  }
}

// Ends a child process the test did not see to its end.
struct ChildGuard {
  pid_t pid;
  // A pid of 0 or below means there is nothing to end. The test sets it to 0 after reaping the
  // child itself, so the destructor neither kills nor waits a second time.
  ~ChildGuard() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// What a save leaves when the process is killed in the middle of it.
pid_t KilledSave(const fs::path& file) {
  // The child writes 300000 bytes and then kills itself with SIGKILL, so no destructor runs and
  // the temporary file stays on disk. The parent reaps the child and returns its pid, from which
  // callers build names that look like the dead save's.
  const pid_t pid = fork();
  if (pid == 0) {
    TAtomicFileWriter writer(file);
    writer.Write(std::string(300000, 'x'));
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

TEST(AtomicFile, ASaveRemovesTheTemporaryFilesOfKilledSavesOfTheSameFile) {
  TempDir dir;
  const fs::path file = dir / "default.xbel";
  const pid_t dead = KilledSave(file);
  // One killed save leaves exactly one temporary file behind.
  ASSERT_EQ(Temporaries(file).size(), 1u);
  KilledSave(file);  // a killed save cleans up after the one before, too
  ASSERT_EQ(Temporaries(file).size(), 1u);
  // Look-alikes that are not a stale temporary file of this file.
  const std::string gone = std::to_string(dead);
  // Each look-alike differs from a stale temporary in one way: a pid that is not a number, a
  // missing field, no leading dot, another file's name, or an extra suffix. A directory and a
  // symbolic link with stale-looking names are added below.
  const std::string kept[] = {".default.xbel.tmp-x",   ".default.xbel.tmp-" + gone + "-1",
                              "default.xbel.tmp-" + gone + "-0-1", ".other.xbel.tmp-" + gone + "-0-1",
                              ".default.xbel.tmp-" + gone + "-0-1.bak"};
  for (const std::string& name : kept) WriteFile(dir / name, "not ours");
  fs::create_directory(dir / (".default.xbel.tmp-" + gone + "-0-2"));
  WriteFile(dir / "elsewhere", "not ours");
  // The link points at "elsewhere", whose contents are checked at the end to show that cleanup did
  // not follow the link.
  fs::create_symlink(dir / "elsewhere", dir / (".default.xbel.tmp-" + gone + "-0-3"));
  std::set<std::string> expected = Names(dir.path());
  // As root: a stale-looking file of another user stays too.
  const std::string foreign = ".default.xbel.tmp-" + gone + "-7-7";
  if (geteuid() == 0) {
    WriteFile(dir / foreign, "someone else's");
    // Only root can give a file to another owner, which is why this case is added only when
    // running as root.
    ASSERT_EQ(chown((dir / foreign).c_str(), 65534, 65534), 0);
    expected.insert(foreign);
  }

  WriteFileAtomically(file, "new");
  expected.insert("default.xbel");

  EXPECT_EQ(ReadFile(file), "new");
  const std::set<std::string> left = Names(dir.path());
  std::set<std::string> killed;
  // set_difference gives the expected names that are gone after the save. Exactly one may be gone,
  // the dead save's temporary file, and "left" must hold no name outside "expected".
  std::set_difference(expected.begin(), expected.end(), left.begin(), left.end(),
                      std::inserter(killed, killed.begin()));
  EXPECT_EQ(killed.size(), 1u);  // the killed save's file, nothing else
  for (const std::string& name : killed) EXPECT_TRUE(name.starts_with(".default.xbel.tmp-")) << name;
  for (const std::string& name : left) EXPECT_TRUE(expected.count(name)) << name;
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "not ours");
}

// Saves of the same file that are still running, in this process or another,
// keep their temporary files and finish.
TEST(AtomicFile, ASaveLeavesTheTemporaryFilesOfRunningSaves) {
  TempDir dir;
  const fs::path file = dir / "default.xbel";
  WriteFileAtomically(file, "old");

  // Two pipes put the processes in order. The child writes a byte on "ready" once its temporary
  // file exists, then blocks reading "go" until the parent has done its own saves.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  if (child == 0) {
    int code = 1;
    try {
      TAtomicFileWriter writer(file);
      writer.Write("from the other process");
      char c = 'r';
      if (write(ready[1], &c, 1) == 1 && read(go[0], &c, 1) == 1) {
        writer.Commit();
        code = 0;
      }
    } catch (...) {
    }
    // _exit skips the atexit handlers and test teardown the child inherited from the parent. The
    // exit code reports whether Commit ran.
    _exit(code);
  }
  ChildGuard guard{child};
  close(ready[1]);  // so that a child that ends early ends the wait
  close(go[0]);
  char c = 0;
  // Waiting for the byte makes sure the child's temporary file exists before this process counts
  // temporaries.
  ASSERT_EQ(read(ready[0], &c, 1), 1);

  TAtomicFileWriter ours(file);
  ours.Write("from this process");
  // The two temporaries are the child's and ours. The third save must remove neither, because both
  // saves are still running, and it must leave none of its own.
  ASSERT_EQ(Temporaries(file).size(), 2u);
  WriteFileAtomically(file, "a third save");
  EXPECT_EQ(Temporaries(file).size(), 2u);

  ours.Commit();
  // The last commit wins: ours lands first, and the child's lands after it receives the "go" byte.
  EXPECT_EQ(ReadFile(file), "from this process");
  ASSERT_EQ(write(go[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  // The child has been reaped, so the guard must not kill it or wait on it again.
  guard.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(file), "from the other process");
  EXPECT_TRUE(Temporaries(file).empty());
  close(ready[0]);
  close(go[1]);
}

TEST(AtomicFile, WritesThroughASymbolicLink) {
  TempDir dir;
  const fs::path real = dir / "real.xbel";
  const fs::path link = dir / "link.xbel";
  WriteFileAtomically(real, "one");
  fs::create_symlink(real, link);
  WriteFileAtomically(link, "two");
  // The link stays a link and its target gets the new contents, so the replacement happens at the
  // resolved path rather than over the link.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "two");
}

TEST(AtomicFile, ReadingAMissingFileIsAClearError) {
  TempDir dir;
  // Both a missing file and a folder must raise FileReadError.
  EXPECT_THROW(ReadFileBytes(dir / "missing"), FileReadError);
  EXPECT_THROW(ReadFileBytes(dir.path()), FileReadError);
}

}  // namespace
}  // namespace tessellink
