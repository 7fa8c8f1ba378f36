// The manual page of the command-line tool against the tool itself: a command
// or option added to the program must be described there too.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "cli/cli_app.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

// The roff source with its hyphen escapes read as plain hyphens.
std::string ManualText() {
  std::string text = test::ReadFile(std::string(TESSELLINK_SUPPLIED_DATA_DIR) + "/man/tessellink-cli.1");
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

TEST(CliManual, DescribesEveryCommandAndOption) {
  const std::string manual = ManualText();
  // Each command heads an entry of its own: a bold line that begins with it.
  for (const std::string& command : CliCommandNames()) {
    const std::regex entry("\\n\\.(B|BI|BR) \"?" + command + "[ \"\\n]");
    EXPECT_TRUE(std::regex_search(manual, entry)) << command;
  }
  const std::set<std::string> options = test::LongOptionsIn(CliUsage());
  EXPECT_GT(options.size(), 10u);
  EXPECT_EQ(test::OptionsWithoutManualEntry("tessellink-cli.1", options), std::set<std::string>{});
}

}  // namespace
}  // namespace tessellink
