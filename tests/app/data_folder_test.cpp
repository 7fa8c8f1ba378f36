#include "app/data_folder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/errors.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The record before the bookmark file: the pair's rule must not hang on the order.
const std::vector<std::string> kSupplied = {"FileInfo.xml", "AppSetting.xml", "default.xbel", "bookmark.ini",
                                            "export.ini", "firefoxheader.txt"};

class DataFolderTest : public ::testing::Test {
 protected:
  DataFolderTest() {
    fs::create_directories(exe_);
    WriteFile(exe_ / "AppSetting.xml", "<settings/>");
    WriteFile(exe_ / "default.xbel", "<xbel/>");
    WriteFile(exe_ / "FileInfo.xml", "<FileInfo/>");
    WriteFile(exe_ / "bookmark.ini", "[a]\r\n");
    fs::create_directories(exe_ / "export.ini");  // not a regular file
    WriteFile(exe_ / "unlisted.txt", "x");
  }
  TempDir dir_;
  fs::path exe_ = dir_ / "opt";
  fs::path user_ = dir_ / "home/.local/share/tessellink";
};

TEST_F(DataFolderTest, UserFolderIsCreatedAndSeededWithoutReplacingUserFiles) {
  fs::create_directories(user_);
  WriteFile(user_ / "default.xbel", "<xbel>mine</xbel>");
  PrepareUserDataFolder(exe_, kSupplied, user_);
  EXPECT_EQ(ReadFile(user_ / "AppSetting.xml"), "<settings/>");
  EXPECT_EQ(ReadFile(user_ / "bookmark.ini"), "[a]\r\n");
  EXPECT_EQ(ReadFile(user_ / "default.xbel"), "<xbel>mine</xbel>");
  // A supplied record beside the user's own bookmarks would let a download replace them unasked.
  EXPECT_FALSE(fs::exists(user_ / "FileInfo.xml"));
  EXPECT_FALSE(fs::exists(user_ / "export.ini"));
  EXPECT_FALSE(fs::exists(user_ / "firefoxheader.txt"));
  EXPECT_FALSE(fs::exists(user_ / "unlisted.txt"));
}

TEST_F(DataFolderTest, SuppliedRecordComesWithTheSuppliedBookmarkFile) {
  PrepareUserDataFolder(exe_, kSupplied, user_);
  EXPECT_EQ(ReadFile(user_ / "default.xbel"), "<xbel/>");
  EXPECT_EQ(ReadFile(user_ / "FileInfo.xml"), "<FileInfo/>");
}

TEST_F(DataFolderTest, WritableExecutableFolderIsUsedAsIs) {
  EXPECT_EQ(ChooseDataFolder(exe_, kSupplied, user_), exe_);
  EXPECT_FALSE(fs::exists(user_));
}

TEST_F(DataFolderTest, MissingExecutableFolderFallsBackToTheUserFolder) {
  EXPECT_EQ(ChooseDataFolder(dir_ / "missing", kSupplied, user_), user_);
  EXPECT_TRUE(fs::is_directory(user_));
}

TEST_F(DataFolderTest, ReadOnlyExecutableFolderFallsBackToTheUserFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  fs::permissions(exe_, fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path other = dir_ / "other";
  const fs::path chosen = ChooseDataFolder(exe_, kSupplied, other);
  fs::permissions(exe_, fs::perms::owner_all);
  EXPECT_EQ(chosen, other);
  EXPECT_EQ(ReadFile(other / "default.xbel"), "<xbel/>");
}

TEST_F(DataFolderTest, UserFolderThatCannotBeMadeIsAnError) {
  WriteFile(dir_ / "blocker", "file in the way");
  EXPECT_THROW(PrepareUserDataFolder(exe_, kSupplied, dir_ / "blocker" / "tessellink"), AppError);
  EXPECT_THROW(PrepareUserDataFolder(exe_, kSupplied, fs::path()), AppError);
}

// Where the program's own files are and which data folder it takes, for the
// layouts it runs from: the build tree and a portable copy keep everything
// beside the executable; an installed program (prefix/bin beside
// prefix/share/tessellink) reads them from the shared folder and keeps its data
// per user, even when its bin folder is writable, as it is for root.
struct LayoutCase {
  const char* name;
  bool filesBeside;       // the supplied files sit beside the executable
  bool sharedFolder;      // prefix/share/tessellink holds them
  bool userFolderChosen;  // the data folder is the per-user one
  const char* suppliedFrom;
};

class DataFolderLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DataFolderLayoutTest, FindsTheSuppliedFilesAndChoosesTheDataFolder) {
  const LayoutCase& c = GetParam();
  TempDir dir;
  const fs::path prefix = dir / "usr";
  const fs::path bin = prefix / "bin";
  const fs::path shared = prefix / "share" / "tessellink";
  const fs::path user = dir / "home" / ".local" / "share" / "tessellink";
  fs::create_directories(bin);
  WriteFile(bin / "tessellink-cli", "");
  if (c.filesBeside) WriteFile(bin / "default.xbel", "<xbel>beside</xbel>");
  if (c.sharedFolder) {
    fs::create_directories(shared);
    WriteFile(shared / "default.xbel", "<xbel>shared</xbel>");
    WriteFile(shared / "AppSetting.xml", "<settings/>");
  }
  const fs::path expectedSupplied = std::string(c.suppliedFrom) == "shared" ? shared : bin;
  EXPECT_EQ(SuppliedFilesFolder(bin, kSupplied), expectedSupplied);

  const fs::path chosen = ChooseDataFolder(bin, kSupplied, user);
  EXPECT_EQ(chosen, c.userFolderChosen ? user : bin);
  if (c.userFolderChosen && c.sharedFolder) {
    EXPECT_EQ(ReadFile(user / "default.xbel"), "<xbel>shared</xbel>");
    EXPECT_EQ(ReadFile(user / "AppSetting.xml"), "<settings/>");
  }
  // Nothing of the user's is ever written beside an installed program.
  std::vector<std::string> inBin;
  for (const auto& entry : fs::directory_iterator(bin)) inBin.push_back(entry.path().filename().string());
  EXPECT_EQ(inBin.size(), c.filesBeside ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DataFolderLayoutTest,
    ::testing::Values(LayoutCase{"BuildTree", true, false, false, "beside"},
                      LayoutCase{"PortableCopyBesideAnInstall", true, true, false, "beside"},
                      LayoutCase{"Installed", false, true, true, "shared"},
                      LayoutCase{"BareExecutable", false, false, false, "beside"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(SuppliedFilesFolder, SharedPathIsAFileNotAFolder) {
  TempDir dir;
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "share");
  WriteFile(dir / "share" / "tessellink", "not a folder");
  EXPECT_EQ(SuppliedFilesFolder(dir / "bin", kSupplied), dir / "bin");
}

TEST(AppPath, EndsWithOneSlash) {
  EXPECT_EQ(AppPath("/opt/tessellink"), "/opt/tessellink/");
  EXPECT_EQ(AppPath("/opt/tessellink/"), "/opt/tessellink/");
  EXPECT_EQ(AppPath(""), "./");
}

TEST(RunningExecutablePath, NamesThisProgram) {
  const fs::path self = RunningExecutablePath();
  EXPECT_TRUE(self.is_absolute());
  EXPECT_EQ(self.filename(), "app_tests");
}

}  // namespace
}  // namespace tessellink
