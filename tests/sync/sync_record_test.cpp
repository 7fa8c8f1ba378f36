#include "sync/sync_record.h"

#include <gtest/gtest.h>

#include <string>

#include "common/atomic_file.h"
#include "common/errors.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(SyncRecordTest, MissingFileIsCreatedWithZeros) {
  TempDir dir;
  const auto file = dir / kFileInfoFileName;
  const TXMLFileInfoType record = LoadFileInfo(file);
  EXPECT_EQ(record.Download.version, 0);
  EXPECT_EQ(record.Download.size, 0);
  EXPECT_EQ(record.Local.version, 0);
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("<FileInfo>"), std::string::npos);
  EXPECT_NE(text.find("<version>0</version>"), std::string::npos);
}

// The online copy has never seen bookmarks that were there before the record:
// they count as a change, so that a first download cannot replace them unasked.
TEST(SyncRecordTest, MissingRecordCountsADefaultFileWithBookmarksAsChanged) {
  const struct {
    const char* name;
    const char* defaultFile;  // nullptr: no such file
    int32_t local;
  } cases[] = {
      {"no default file", nullptr, 0},
      {"no bookmarks", "<xbel><folder><title>Empty</title></folder></xbel>", 0},
      {"a bookmark", "<xbel><folder><title>F</title><bookmark href=\"http://a/\"/></folder></xbel>", 1},
      {"unreadable", "<xbel><bookmark href=", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.defaultFile) WriteFile(dir / "default.xbel", c.defaultFile);
    const TXMLFileInfoType record = LoadFileInfo(dir / kFileInfoFileName, dir / "default.xbel");
    EXPECT_EQ(record.Download.version, 0);
    EXPECT_EQ(record.Local.version, c.local);
    EXPECT_EQ(LoadFileInfo(dir / kFileInfoFileName).Local.version, c.local);  // as saved
  }
  // An existing record is read as it stands.
  TempDir dir;
  WriteFile(dir / "default.xbel", cases[2].defaultFile);
  WriteFile(dir / kFileInfoFileName, "<FileInfo><Download><version>4</version></Download>"
                                     "<Local><version>4</version></Local></FileInfo>");
  EXPECT_EQ(LoadFileInfo(dir / kFileInfoFileName, dir / "default.xbel").Local.version, 4);
}

TEST(SyncRecordTest, SuppliedRecordIsAFreshOneInTheSavedForm) {
  TempDir dir;
  std::filesystem::copy_file(test::SuppliedDataPath(kFileInfoFileName), dir / kFileInfoFileName);
  TXMLFileInfoType record = LoadFileInfo(dir / kFileInfoFileName, test::SuppliedDataPath("default.xbel"));
  EXPECT_EQ(record.Download.version, 0);
  EXPECT_EQ(record.Local.version, 0);
  SaveFileInfo(record);
  EXPECT_EQ(ReadFile(dir / kFileInfoFileName), ReadFile(test::SuppliedDataPath(kFileInfoFileName)));
}

TEST(SyncRecordTest, SaveAndLoadKeepEveryValue) {
  TempDir dir;
  TXMLFileInfoType record;
  record.File = dir / kFileInfoFileName;
  record.Download = {7, 1234};
  record.Local = {8, 5};
  SaveFileInfo(record);
  const TXMLFileInfoType back = LoadFileInfo(record.File);
  EXPECT_EQ(back.Download.version, 7);
  EXPECT_EQ(back.Download.size, 1234);
  EXPECT_EQ(back.Local.version, 8);
  EXPECT_EQ(back.Local.size, 5);
}

TEST(SyncRecordTest, ReadsAFileWrittenByHandWithMissingParts) {
  TempDir dir;
  const auto file = dir / kFileInfoFileName;
  WriteFile(file, "<?xml version=\"1.0\"?>\r\n<FileInfo><Local><version> 3</version></Local></FileInfo>");
  const TXMLFileInfoType record = LoadFileInfo(file);
  EXPECT_EQ(record.Download.version, 0);
  EXPECT_EQ(record.Local.version, 3);
}

TEST(SyncRecordTest, MalformedFilesFailClearlyAndStayAsTheyWere) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"<FileInfo><Download><version>1</version>", "well-formed"},
      {"<Other/>", "FileInfo"},
      {"<FileInfo><Download><version>1a</version></Download></FileInfo>", "Download/version"},
      {"<FileInfo><Local><size>99999999999</size></Local></FileInfo>", "Local/size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const auto file = dir / kFileInfoFileName;
    WriteFile(file, c.text);
    try {
      LoadFileInfo(file);
      ADD_FAILURE() << "no error";
    } catch (const FileReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(kFileInfoFileName), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(file), c.text);
  }
}

TEST(SyncRecordTest, LocalChangeCountsOnlyForTheExactDefaultPath) {
  TempDir dir;
  TXMLFileInfoType record = LoadFileInfo(dir / kFileInfoFileName);
  record.Download.version = 4;
  record.Local.version = 4;
  const std::filesystem::path defaultFile = dir / "Default.xbel";

  EXPECT_FALSE(MarkLocalChange(record, dir / "default.xbel", defaultFile));  // letter case counts
  EXPECT_FALSE(MarkLocalChange(record, dir / "Other.xbel", defaultFile));
  EXPECT_FALSE(MarkLocalChange(record, "", ""));
  EXPECT_EQ(record.Local.version, 4);
  EXPECT_EQ(LoadFileInfo(record.File).Local.version, 0);  // nothing saved

  EXPECT_TRUE(MarkLocalChange(record, defaultFile, defaultFile));
  EXPECT_EQ(record.Local.version, 5);
  EXPECT_EQ(LoadFileInfo(record.File).Local.version, 5);
  // Further changes stay one above the last transfer.
  EXPECT_TRUE(MarkLocalChange(record, defaultFile, defaultFile));
  EXPECT_EQ(record.Local.version, 5);
}

TEST(SyncRecordTest, LocalChangeCountsForTheDefaultFileHoweverItIsReached) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "elsewhere");
  const fs::path defaultFile = dir / "data" / "default.xbel";
  WriteFile(defaultFile, "<xbel/>");
  fs::create_symlink(defaultFile, dir / "elsewhere" / "mine.xbel");
  fs::create_directory_symlink(dir / "data", dir / "linked");
  WriteFile(dir / "elsewhere" / "default.xbel", "<xbel/>");  // same name, another file

  const struct {
    fs::path open;
    bool counts;
  } cases[] = {
      {dir / "elsewhere" / "mine.xbel", true},
      {dir / "linked" / "default.xbel", true},
      {dir / "elsewhere" / ".." / "data" / "default.xbel", true},
      {dir / "elsewhere" / "default.xbel", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    TXMLFileInfoType record = LoadFileInfo(dir / kFileInfoFileName);
    record.Download.version = record.Local.version = 2;
    EXPECT_EQ(MarkLocalChange(record, c.open, defaultFile), c.counts);
    // The setting may name the link and the window the file itself.
    TXMLFileInfoType reverse = LoadFileInfo(dir / kFileInfoFileName);
    reverse.Download.version = reverse.Local.version = 2;
    EXPECT_EQ(MarkLocalChange(reverse, defaultFile, c.open), c.counts);
    EXPECT_EQ(reverse.Local.version, c.counts ? 3 : 2);
    fs::remove(dir / kFileInfoFileName);
  }
}

TEST(SyncRecordTest, FailedSaveOfALocalChangeKeepsMemoryAndFile) {
  TempDir dir;
  TXMLFileInfoType record = LoadFileInfo(dir / kFileInfoFileName);
  const std::string before = ReadFile(record.File);
  {
    ScopedWriteFault fault(3);
    EXPECT_THROW(MarkLocalChange(record, dir / "a.xbel", dir / "a.xbel"), FileWriteError);
  }
  EXPECT_EQ(record.Local.version, 0);
  EXPECT_EQ(ReadFile(record.File), before);
}

}  // namespace
}  // namespace tessellink
