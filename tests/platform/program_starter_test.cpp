#include "platform/linux/program_starter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "settings/browser_launch.h"
#include "support/test_support.h"

namespace tessellink {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A real program standing in for a browser: it writes its arguments, each
// ended by NUL, to the file named by its folder.
fs::path ArgvRecorder(const fs::path& folder, const std::string& name = "fakebrowser") {
  const fs::path program = folder / name;
  test::WriteFile(program,
                  "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/argv.rec\"\n"
                  "printf '%s\\0' \"$0\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
  fs::permissions(program, fs::perms(0755));
  return program;
}

std::vector<std::string> WaitForRecord(const fs::path& folder) {
  const fs::path record = folder / "argv.rec";
  // The started program is detached, so there is nothing to wait on; this polls up to 500 times 10
  // ms, about five seconds.
  for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::string> argv;
  if (!fs::exists(record)) return argv;
  const std::string text = test::ReadFile(record);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Every field ends in NUL, so the last one leaves pos exactly at the text's size and the loop
    // stops without an empty extra field.
    const std::size_t end = text.find('\0', pos);
    argv.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return argv;
}

TEST(ProgramStarter, ArgumentsArriveExactlyAsGivenWithoutAShell) {
  TempDir dir;
  const fs::path program = ArgvRecorder(dir.path());
  // Each argument is full of shell syntax; had a shell run, $(touch x) would create the file
  // checked for below.
  const std::vector<std::string> argv{program.string(), "http://example.org/a b?q=1&r=$(touch x)", "; rm -rf ~",
                                      "\"quoted\"", "line\nbreak", "*"};
  TDetachedProgramStarter starter;
  ASSERT_TRUE(starter.StartDetached(argv));
  EXPECT_EQ(WaitForRecord(dir.path()), argv);
  EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(ProgramStarter, AMissingProgramIsReported) {
  TempDir dir;
  TDetachedProgramStarter starter;
  EXPECT_FALSE(starter.StartDetached({(dir / "no-such-browser").string(), "http://example.org/"}));
  // An empty argument list is refused as well, since there is no program to start.
  EXPECT_FALSE(starter.StartDetached({}));
}

// The browser list's default entry, started for real: path, address, then "Para".
TEST(ProgramStarter, LaunchBrowserStartsTheDefaultEntryWithItsParameters) {
  TempDir dir;
  const fs::path program = ArgvRecorder(dir.path());
  TXMLBrowserSettingType list;
  // The non-default entry comes first in the list, so the browser must be chosen by its default
  // flag, not by position.
  TXMLBrowserType other = list.Add();
  other.SetPath((dir / "other").string());
  other.SetIsDefault(false);
  TXMLBrowserType entry = list.Add();
  entry.SetPath(program.string());
  // The parameters split like shell words: the quoted part becomes one argument without its
  // quotes, and all of them follow the address.
  entry.SetPara("-new-tab \"--profile=a b\"");
  entry.SetIsDefault(true);
  TDetachedProgramStarter starter;
  EXPECT_EQ(LaunchBrowser(list, "https://example.org/x y", starter), TLaunchResult::Browser);
  EXPECT_EQ(WaitForRecord(dir.path()),
            (std::vector<std::string>{program.string(), "https://example.org/x y", "-new-tab", "--profile=a b"}));
}

}  // namespace
}  // namespace tessellink
