/*
 * Checks ParseDesktopArguments against a table of command lines, and checks that the usage text
 * and the manual page list the same long options. --data-folder works in spaced or "=" form in any
 * position, and "--" ends option reading. Single-dash text and other words pass through as
 * parameters. A missing or empty folder value, or an unknown long option, sets error.
 */
#include "app/desktop_arguments.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tessellink {
namespace {

struct Case {
  std::vector<std::string> args;
  std::string dataFolder;  // "" for none
  std::vector<std::string> parameters;
  bool help;
  bool wrong;
  // Defaults to false so that only the --version row has to give it.
  bool version = false;
};

TEST(DesktopArguments, Table) {
  const Case cases[] = {
      {{}, "", {}, false, false},
      {{"tslink:url=http://a.example/&title=A"}, "", {"tslink:url=http://a.example/&title=A"}, false, false},
      {{"--data-folder", "/tmp/d", "x.xbel"}, "/tmp/d", {"x.xbel"}, false, false},
      {{"x.xbel", "--data-folder=/tmp/e"}, "/tmp/e", {"x.xbel"}, false, false},
      {{"|http://opera.example/", "second"}, "", {"|http://opera.example/", "second"}, false, false},
      {{"--", "--data-folder.xbel"}, "", {"--data-folder.xbel"}, false, false},
      {{"-single-dash.xbel"}, "", {"-single-dash.xbel"}, false, false},
      {{"--help"}, "", {}, true, false},
      {{"--version", "x.xbel"}, "", {"x.xbel"}, false, false, true},
      {{"--", "--version"}, "", {"--version"}, false, false},
      {{"--data-folder"}, "", {}, false, true},
      {{"--data-folder="}, "", {}, false, true},
      {{"--verbose"}, "", {}, false, true},
  };
  for (const Case& c : cases) {
    const TDesktopArguments parsed = ParseDesktopArguments(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(parsed.dataFolder.value_or("").string(), c.dataFolder) << label;
    EXPECT_EQ(!parsed.error.empty(), c.wrong) << label;
    // A wrong row is checked only for its error and its empty data folder.
    if (c.wrong) continue;
    EXPECT_EQ(parsed.parameters, c.parameters) << label;
    EXPECT_EQ(parsed.help, c.help) << label;
    EXPECT_EQ(parsed.version, c.version) << label;
  }
}

TEST(DesktopArguments, ManualPageDescribesEveryOption) {
  const std::set<std::string> options = test::LongOptionsIn(DesktopUsageText());
  EXPECT_EQ(options, (std::set<std::string>{"--data-folder", "--help", "--version"}));
  // An empty result means every long option in the usage text has an entry in tessellink.1. A new
  // option therefore needs a manual page entry as well.
  EXPECT_EQ(test::OptionsWithoutManualEntry("tessellink.1", options), std::set<std::string>{});
}

}  // namespace
}  // namespace tessellink
