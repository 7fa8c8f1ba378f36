/*
 * Splits the desktop program's command line into flags, a data folder and plain parameters, and
 * provides its help and version texts. Parsing stops at the first unknown option or missing folder
 * and reports it as an error message.
 */
#include "app/desktop_arguments.h"

#include "common/version.h"

namespace tessellink {

TDesktopArguments ParseDesktopArguments(const std::vector<std::string>& args) {
  TDesktopArguments parsed;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Anything not starting with "--", such as "-h" or a link, and everything after "--", is kept
    // as a parameter.
    if (!options || !arg.starts_with("--")) {
      parsed.parameters.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
    } else if (arg == "--help") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "--data-folder" || arg.starts_with("--data-folder=")) {
      std::string value;
      // Longer than the bare option means the "=" form; a bare option given last leaves the value
      // empty, which is refused below.
      if (arg.size() > std::string("--data-folder").size()) {
        value = arg.substr(arg.find('=') + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      if (value.empty()) {
        parsed.error = "option --data-folder needs a folder";
        return parsed;
      }
      // A repeated --data-folder keeps the last value.
      parsed.dataFolder = value;
    } else {
      parsed.error = "unknown option " + arg;
      return parsed;
    }
  }
  return parsed;
}

std::string DesktopUsageText() {
  return "Usage: tessellink [--data-folder DIR] [tslink:LINK | FILE.xbel | '|ADDRESS']\n"
         "       tessellink --help | --version\n"
         "\n"
         "Starts the bookmark manager, or hands the link or file to the one already running.\n"
         "  --data-folder DIR  the folder of AppSetting.xml, Browser.xml and default.xbel\n"
         "  --help             this text\n"
         "  --version          the program's name and version\n"
         "Without a display, use the command-line tool: tessellink-cli --help\n";
}

std::string DesktopVersionText() { return std::string("tessellink ") + kProgramVersion + "\n"; }

}  // namespace tessellink
