// Favorites saved in the browser's favorites folder, taken into the open
// document: the folder walk, the bookmark read from the file, and the
// monitor that picks the new files out of the folder's changes.
#include "browser/core/favorite_adder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "app/run_log.h"
#include "browser/core/bookmark_monitor.h"
#include "common/errors.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "store/xbel_document.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

struct TitlesCase {
  const char* folder;
  const char* favorites;
  std::vector<std::string> titles;
};

class FavoriteFolderTitlesTest : public ::testing::TestWithParam<TitlesCase> {};

TEST_P(FavoriteFolderTitlesTest, SplitsTheSubfolderPath) {
  EXPECT_EQ(FavoriteFolderTitles(GetParam().folder, GetParam().favorites), GetParam().titles)
      << GetParam().folder << " under " << GetParam().favorites;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FavoriteFolderTitlesTest,
    ::testing::Values(TitlesCase{"/home/u/Favorites", "/home/u/Favorites", {}},
                      TitlesCase{"/home/u/Favorites/", "/home/u/Favorites/", {}},
                      TitlesCase{"/home/u/Favorites/Links", "/home/u/Favorites", {"Links"}},
                      TitlesCase{"/home/u/Favorites/Links/News", "/home/u/Favorites/", {"Links", "News"}},
                      // The favorites path matches whatever its letter case; the titles keep theirs.
                      TitlesCase{"/home/u/favorites/Links", "/home/u/Favorites", {"Links"}},
                      TitlesCase{"/home/u/Favorites/a b/c.d", "/home/u/Favorites", {"a b", "c.d"}}));

// The tree as lines: folders "path/", bookmarks "path/title = href [tags]".
void Flatten(TXMLContainerType container, const std::string& path, std::vector<std::string>& out) {
  for (pugi::xml_node c = container.Node().first_child(); c; c = c.next_sibling()) {
    if (IsFolderNode(c)) {
      const std::string sub = path + std::string(TXMLFolderType(c).Title()) + "/";
      out.push_back(sub);
      Flatten(TXMLFolderType(c), sub, out);
    } else if (IsBookmarkNode(c)) {
      const TXMLBookmarkType b(c);
      out.push_back(path + std::string(b.Title()) + " = " + std::string(b.Href()) + " [" +
                    std::string(TXbelBuilder::GetMetadata(b, TagsOwnerUri)) + "]");
    }
  }
}

class FavoriteAdderTest : public ::testing::Test {
 protected:
  FavoriteAdderTest() {
    fs::create_directories(favorites_);
    session_.Builder().FavoritesPath = favorites_;
    WriteFile(file_, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">"
                     "<folder><title>links</title></folder><folder><title>Tools</title></folder></xbel>");
    session_.Open(file_);
  }

  fs::path Shortcut(const std::string& relative, const std::string& url) {
    const fs::path path = favorites_ / relative;
    fs::create_directories(path.parent_path());
    WriteFile(path, "[InternetShortcut]\r\nURL=" + url + "\r\n");
    return path;
  }
  std::vector<std::string> Tree() {
    std::vector<std::string> out;
    Flatten(session_.Root(), "", out);
    return out;
  }
  std::vector<std::string> TreeOnDisk() {
    TXbelBuilder b;
    b.LoadDocument(file_);
    std::vector<std::string> out;
    Flatten(b.Root(), "", out);
    return out;
  }

  TempDir dir_;
  fs::path favorites_ = dir_ / "Favorites";
  fs::path file_ = dir_ / "doc.xbel";
  TBookmarkSession session_;
  TRunLog log_{dir_.path()};
};

struct AddCase {
  const char* what;
  const char* relative;  // of the new file under the favorites folder
  std::vector<std::string> addedLines;  // after the document's two folders
};

class AddFavoriteCases : public FavoriteAdderTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddFavoriteCases, LandsInTheMatchingFolders) {
  const fs::path file = Shortcut(GetParam().relative, "http://example.org/");
  ASSERT_TRUE(AddFavorite(session_, favorites_, file, &log_)) << GetParam().what;
  std::vector<std::string> expected{"links/", "Tools/"};
  expected.insert(expected.end(), GetParam().addedLines.begin(), GetParam().addedLines.end());
  EXPECT_EQ(Tree(), expected) << GetParam().what;
  // Saved at once, the record list in step.
  EXPECT_EQ(TreeOnDisk(), expected) << GetParam().what;
  EXPECT_EQ(session_.Records().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddFavoriteCases,
    ::testing::Values(
        AddCase{"top level", "Top.url", {"Top = http://example.org/ []"}},
        AddCase{"an existing folder", "Tools/Hammer.url", {"Tools/Hammer = http://example.org/ [ Tools]"}},
        AddCase{"missing folders are made, outermost first", "Links/News/Daily.url",
                {"Links/", "Links/News/", "Links/News/Daily = http://example.org/ [ Links News]"}},
        AddCase{"any extension is read as a shortcut (less its last four characters)", "Tools/notes.txt",
                {"Tools/notes = http://example.org/ [ Tools]"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(FavoriteAdderTest, MatchesFolderTitlesWithTheirLetterCase) {
  // The document has "links"; the file's folder is "Links": a second folder is made.
  ASSERT_TRUE(AddFavorite(session_, favorites_, Shortcut("Links/A.url", "http://a/"), &log_));
  ASSERT_TRUE(AddFavorite(session_, favorites_, Shortcut("Tools/B.url", "http://b/"), &log_));
  EXPECT_EQ(Tree(), (std::vector<std::string>{"links/", "Tools/", "Tools/B = http://b/ [ Tools]", "Links/",
                                              "Links/A = http://a/ [ Links]"}));
  // A made folder carries its added date; the log tells of it.
  const TXMLFolderType made = session_.Root().Folder()[2];
  EXPECT_EQ(made.Added().size(), 20u);
  const std::vector<std::string> lines = log_.Lines();
  auto has = [&](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  };
  EXPECT_TRUE(has("enter loop"));
  EXPECT_TRUE(has("folder does not exists"));
  EXPECT_TRUE(has("new folder xml is <folder added="));
}

TEST_F(FavoriteAdderTest, AFileThatCannotBeReadChangesNothing) {
  const std::vector<std::string> before = Tree();
  // Gone before it was read, a folder in its place, and a file nobody may read.
  fs::create_directories(favorites_ / "New" / "Sub.url");
  const fs::path locked = Shortcut("New/Locked.url", "http://x/");
  fs::permissions(locked, fs::perms::none);
  for (const fs::path& file : {favorites_ / "New" / "Gone.url", favorites_ / "New" / "Sub.url", locked}) {
    if (file == locked && ::geteuid() == 0) continue;  // root reads anything
    EXPECT_FALSE(AddFavorite(session_, favorites_, file, &log_)) << file;
  }
  EXPECT_EQ(Tree(), before);
  EXPECT_TRUE(session_.Records().empty());
  EXPECT_NE(log_.Lines().back().find("err:when a ie favorites created:"), std::string::npos);
}

// A watcher the test drives: it records being started and stopped.
class TableWatcher : public IDirectoryWatcher {
 public:
  void Start(const fs::path& folder, bool subtree) override {
    calls.push_back("start " + folder.filename().string() + (subtree ? " subtree" : ""));
    if (!fs::is_directory(folder)) throw AppError("No se ha encontrado el directorio");
    active = true;
  }
  void Stop() override {
    calls.push_back("stop");
    active = false;
  }
  bool Active() const override { return active; }
  int Handle() const override { return -1; }
  std::vector<TDirChange> ReadChanges() override { return {}; }
  std::vector<std::string> calls;
  bool active = false;
};

class BmkMonitorTest : public FavoriteAdderTest {
 protected:
  BmkMonitorTest() { settings_.SetMonitorIE(true); }
  TXMLAppSettingType settings_;
  TableWatcher watcher_;
};

TEST_F(BmkMonitorTest, AddsOnlyNewFilesAndKeepsWatchingWhileAdding) {
  TBmkMonitor monitor(session_, settings_, watcher_, favorites_, &log_);
  std::vector<std::string> told;
  monitor.OnAdded = [&] { told.emplace_back(monitor.LastAdded().Title()); };
  monitor.Start();
  EXPECT_TRUE(monitor.Active());
  Shortcut("Links/News/One.url", "http://one/");
  Shortcut("Two.url", "http://two/");
  monitor.Dispatch({{TDirAction::Modified, "Two.url"},
                    {TDirAction::RenamedOldName, "x.url"},
                    {TDirAction::RenamedNewName, "Two.url"},
                    {TDirAction::Removed, "Two.url"}});
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(Tree(), (std::vector<std::string>{"links/", "Tools/"}));

  watcher_.calls.clear();
  monitor.Dispatch({{TDirAction::Added, "Links/News/One.url"}, {TDirAction::Added, "Gone.url"},
                    {TDirAction::Added, "Two.url"}});
  EXPECT_EQ(told, (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(Tree(), (std::vector<std::string>{"links/", "Tools/", "Links/", "Links/News/",
                                              "Links/News/One = http://one/ [ Links News]",
                                              "Two = http://two/ []"}));
  // A favorite saved during an add would be lost to a stopped watch.
  EXPECT_TRUE(watcher_.calls.empty());
  EXPECT_TRUE(monitor.Active());
}

TEST_F(BmkMonitorTest, PassesOverTheProgramsOwnFiles) {
  TBookmarkSession session(dir_ / "Favorites" / "data", nullptr);
  fs::create_directories(favorites_ / "data");
  session.Builder().FavoritesPath = favorites_;
  WriteFile(favorites_ / "doc.xbel", test::OneBookmarkXbel("S", "http://s/"));
  session.Open(favorites_ / "doc.xbel");
  TBmkMonitor monitor(session, settings_, watcher_, favorites_, &log_);
  for (const char* own : {"doc.xbel", ".doc.xbel.tmp-12-0-99", "data/app.log"}) {
    Shortcut(own, "http://own/");
    EXPECT_TRUE(monitor.IsOwnFile(favorites_ / own)) << own;
  }
  for (const char* other : {"doc.xbel.url", ".other.xbel.tmp-1", "data/sub/a.url", "Links/doc.xbel"})
    EXPECT_FALSE(monitor.IsOwnFile(favorites_ / other)) << other;
  monitor.Dispatch({{TDirAction::Added, "doc.xbel"}, {TDirAction::Added, "data/app.log"}});
  EXPECT_EQ(session.Records().size(), 1u);
}

TEST_F(BmkMonitorTest, StaysInactiveWithTheSettingOffOrWithoutTheFolder) {
  settings_.SetMonitorIE(false);
  TBmkMonitor off(session_, settings_, watcher_, favorites_, &log_);
  off.Start();
  EXPECT_FALSE(off.Active());
  EXPECT_TRUE(watcher_.calls.empty());
  // Adding still works when asked, and leaves the monitor off.
  EXPECT_TRUE(off.AddFavorite(Shortcut("A.url", "http://a/")));
  EXPECT_FALSE(off.Active());

  settings_.SetMonitorIE(true);
  TBmkMonitor missing(session_, settings_, watcher_, dir_ / "Nowhere", &log_);
  EXPECT_THROW(missing.Start(), AppError);
  EXPECT_FALSE(missing.Active());
}

}  // namespace
}  // namespace tessellink
