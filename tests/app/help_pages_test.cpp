#include "app/help_pages.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

TEST(HelpPages, FoundBesideTheProgramOrUnderItsPrefix) {
  struct Case {
    const char* label;
    const char* executableFolder;    // relative to the temporary folder
    std::vector<std::string> files;  // relative as well
    std::string expected;            // relative; "" for none
  };
  const Case cases[] = {
      {"build tree", "build/bin", {"build/bin/help/index.html"}, "build/bin/help"},
      {"installed", "usr/bin", {"usr/share/tessellink/help/index.html"}, "usr/share/tessellink/help"},
      {"beside wins", "usr/bin", {"usr/bin/help/index.html", "usr/share/tessellink/help/index.html"}, "usr/bin/help"},
      // A folder without the index page is no help folder.
      {"no index beside", "usr/bin", {"usr/bin/help/style.css", "usr/share/tessellink/help/index.html"},
       "usr/share/tessellink/help"},
      {"none", "usr/bin", {"usr/share/tessellink/AppSetting.xml"}, ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    for (const std::string& file : c.files) {
      fs::create_directories((dir / file).parent_path());
      test::WriteFile(dir / file, "<html></html>");
    }
    const fs::path found = HelpFolderFor(dir / c.executableFolder);
    EXPECT_EQ(found, c.expected.empty() ? fs::path() : dir / c.expected) << c.label;
  }
  EXPECT_EQ(HelpFolderFor({}), fs::path());
}

}  // namespace
}  // namespace tessellink
