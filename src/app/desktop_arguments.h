#pragma once
// The desktop program's command line: the one parameter a second start hands
// over (a "tslink:" link, an ".xbel" file, "|address"), and the data folder
// option the command-line tool has too, so tests and portable use can point
// the program anywhere.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessellink {

struct TDesktopArguments {
  std::optional<std::filesystem::path> dataFolder;  // as given
  std::vector<std::string> parameters;               // the first one counts
  bool help = false;
  bool version = false;
  std::string error;  // wrong usage when not empty
};

// `args` without the program name. "--data-folder DIR" or "--data-folder=DIR",
// "--help", "--version"; "--" ends the options. Any other word beginning with "--" is wrong
// usage; everything else is a parameter.
TDesktopArguments ParseDesktopArguments(const std::vector<std::string>& args);

std::string DesktopUsageText();
// "tessellink VERSION" and a line break.
std::string DesktopVersionText();

}  // namespace tessellink
