/*
 * Builds the argument vector for the default entry of the browser list and starts it detached.
 * When no entry is marked default, its path is empty, or its program does not start, the desktop
 * opener gets the address instead. An address beginning with a hyphen is refused before either
 * start.
 */
#include "settings/browser_launch.h"

#include "app/run_log.h"

namespace tessellink {

// A quote toggles quoting and always marks a word, so `""` yields an empty word; quotes are
// dropped. Example: `-new "a b" x` gives "-new", "a b", "x". After an unmatched quote, blanks stay
// in the word.
std::vector<std::string> SplitParameterText(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> BrowserLaunchArguments(const TXMLBrowserType& entry, std::string_view url) {
  std::string path = entry.Path();
  // Quotes are dropped only when one stands at each end; a lone quote is left.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  std::vector<std::string> argv{path, std::string(url)};
  for (std::string& word : SplitParameterText(entry.Para())) argv.push_back(std::move(word));
  return argv;
}

TLaunchResult LaunchBrowser(const TXMLBrowserSettingType& list, std::string_view url, IProgramStarter& starter,
                            TRunLog* log) {
  if (!url.empty() && url.front() == '-') {
    if (log) log->Log("not opened, an address that reads as an option: " + std::string(url));
    return TLaunchResult::Refused;
  }
  if (const auto entry = DefaultBrowserEntry(list)) {
    const std::vector<std::string> argv = BrowserLaunchArguments(*entry, url);
    // An empty path is never started; the failure is logged and the opener tried.
    if (!argv.front().empty() && starter.StartDetached(argv)) return TLaunchResult::Browser;
    if (log) log->Log("browser could not be started: " + argv.front());
  }
  if (starter.StartDetached({kSystemOpener, std::string(url)})) return TLaunchResult::SystemOpener;
  if (log) log->Log(std::string(kSystemOpener) + " could not be started");
  return TLaunchResult::Failed;
}

}  // namespace tessellink
