#include "app/help_pages.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;

// The help pages come from where the supplied files come from: beside the
// executable when those are there, else from the installed prefix.
TEST(HelpPages, FoundWhereTheSuppliedFilesAre) {
  struct Case {
    const char* label;
    std::vector<std::string> files;  // under the temporary folder; the executable is in usr/bin
    std::string expected;            // relative; "" for none
  };
  const Case cases[] = {
      {"build tree", {"usr/bin/default.xbel", "usr/bin/help/index.html"}, "usr/bin/help"},
      {"installed", {"usr/share/tessellink/default.xbel", "usr/share/tessellink/help/index.html"},
       "usr/share/tessellink/help"},
      // Beside the program wins, like the supplied files themselves.
      {"portable copy", {"usr/bin/default.xbel", "usr/bin/help/index.html", "usr/share/tessellink/help/index.html"},
       "usr/bin/help"},
      // A help folder without its index page is no help.
      {"no index", {"usr/share/tessellink/default.xbel", "usr/share/tessellink/help/style.css"}, ""},
      {"nothing installed", {"usr/bin/tessellink"}, ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    fs::create_directories(dir / "usr/bin");
    for (const std::string& file : c.files) {
      fs::create_directories((dir / file).parent_path());
      test::WriteFile(dir / file, "<html></html>");
    }
    EXPECT_EQ(HelpFolderFor(dir / "usr/bin"), c.expected.empty() ? fs::path() : dir / c.expected) << c.label;
  }
  EXPECT_EQ(HelpFolderFor({}), fs::path());
}

}  // namespace
}  // namespace tessellink
