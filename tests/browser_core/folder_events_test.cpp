// inotify events to folder changes: a file counts when it is closed after
// being created or when it is moved in, never at its creation; renames,
// rewrites and removals are told apart from new files.
#include "browser/core/folder_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessellink {
namespace {

using namespace inotify_bits;
using A = TDirAction;

struct MapCase {
  const char* what;
  std::vector<TInotifyEvent> events;
  std::vector<TDirChange> changes;
};

class FolderEventsTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(FolderEventsTest, MapsOneBatch) {
  TFolderEventMapper mapper;
  const TFolderEventResult r = mapper.Map(GetParam().events);
  EXPECT_EQ(r.changes, GetParam().changes) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderEventsTest,
    ::testing::Values(
        MapCase{"created and still open: nothing yet", {{kCreate, 0, "a.url"}}, {}},
        MapCase{"created, then closed after writing", {{kCreate, 0, "a.url"}, {kCloseWrite, 0, "a.url"}},
                {{A::Added, "a.url"}}},
        MapCase{"in a subfolder", {{kCreate, 0, "Links/News/a.url"}, {kCloseWrite, 0, "Links/News/a.url"}},
                {{A::Added, "Links/News/a.url"}}},
        MapCase{"an existing file written again is a change", {{kCloseWrite, 0, "a.url"}}, {{A::Modified, "a.url"}}},
        MapCase{"moved in from outside", {{kMovedTo, 7, "a.url"}}, {{A::Added, "a.url"}}},
        MapCase{"renamed inside the tree",
                {{kMovedFrom, 9, "a.url"}, {kMovedTo, 9, "Links/b.url"}},
                {{A::RenamedOldName, "a.url"}, {A::RenamedNewName, "Links/b.url"}}},
        MapCase{"removed", {{kDelete, 0, "a.url"}}, {{A::Removed, "a.url"}}},
        MapCase{"a writer's temporary name renamed to the final one counts once, under the final name",
                {{kCreate, 0, "a.url.tmp"}, {kCloseWrite, 0, "a.url.tmp"}, {kMovedFrom, 3, "a.url.tmp"},
                 {kMovedTo, 3, "a.url"}},
                {{A::Added, "a.url"}}},
        MapCase{"renamed while still open: counts at the close under the new name",
                {{kCreate, 0, "x"}, {kMovedFrom, 4, "x"}, {kMovedTo, 4, "y.url"}, {kCloseWrite, 0, "y.url"}},
                {{A::Added, "y.url"}}},
        MapCase{"folders report no changes of their own",
                {{kCreate | kIsDir, 0, "Links"}, {kDelete | kIsDir, 0, "Old"}}, {}},
        MapCase{"a watch going away reports nothing", {{kIgnored, 0, "Links"}, {kDeleteSelf, 0, "Links"}}, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FolderEventsFolders, TellsWhichFoldersToWatchAndDrop) {
  TFolderEventMapper mapper;
  const TFolderEventResult r = mapper.Map({{kCreate | kIsDir, 0, "New"},
                                           {kMovedTo | kIsDir, 5, "Came"},
                                           {kMovedFrom | kIsDir, 6, "A"},
                                           {kMovedTo | kIsDir, 6, "B"},
                                           {kMovedFrom | kIsDir, 8, "Left"}});
  EXPECT_EQ(r.createdFolders, std::vector<std::string>{"New"});
  EXPECT_EQ(r.movedInFolders, std::vector<std::string>{"Came"});
  ASSERT_EQ(r.renamedFolders.size(), 1u);
  EXPECT_EQ(r.renamedFolders[0], std::make_pair(std::string("A"), std::string("B")));
  EXPECT_EQ(r.goneFolders, std::vector<std::string>{"Left"});
  EXPECT_FALSE(r.overflow);
}

TEST(FolderEventsAcrossBatches, KeepsOpenFilesAndMoveCookies) {
  TFolderEventMapper mapper;
  EXPECT_TRUE(mapper.Map({{kCreate, 0, "Links/a.url"}}).changes.empty());
  // The folder is renamed while the file is being written.
  mapper.Map({{kMovedFrom | kIsDir, 2, "Links"}, {kMovedTo | kIsDir, 2, "Web"}});
  EXPECT_EQ(mapper.Map({{kCloseWrite, 0, "Web/a.url"}}).changes,
            (std::vector<TDirChange>{{A::Added, "Web/a.url"}}));
  // A rename whose halves the kernel handed over in two reads stays a rename.
  EXPECT_EQ(mapper.Map({{kMovedFrom, 11, "Web/a.url"}}).changes,
            (std::vector<TDirChange>{{A::RenamedOldName, "Web/a.url"}}));
  EXPECT_EQ(mapper.Map({{kMovedTo, 11, "b.url"}}).changes,
            (std::vector<TDirChange>{{A::RenamedNewName, "b.url"}}));
  // Lost events: files created before the overflow no longer count.
  mapper.Map({{kCreate, 0, "c.url"}});
  EXPECT_TRUE(mapper.Map({{kOverflow, 0, ""}}).overflow);
  EXPECT_EQ(mapper.Map({{kCloseWrite, 0, "c.url"}}).changes,
            (std::vector<TDirChange>{{A::Modified, "c.url"}}));
}

}  // namespace
}  // namespace tessellink
