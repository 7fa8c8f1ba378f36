/*
 * Hands an address to a browser in one of two modes. OpenUrl either starts the browser normally
 * through LaunchBrowser or goes through ReuseBrowserWindow. ReuseBrowserWindow refuses an address
 * that looks like an option and picks the default entry. It builds its argv with
 * ReuseWindowArguments, which looks at the program's file name through BrowserFamilyOf. It then
 * tries the browser, the desktop opener and finally reports failure, logging each miss when a log
 * is given.
 */
#include "browser/core/window_reuse.h"

#include "app/run_log.h"
#include "common/text.h"
#include "settings/browser_launch.h"

namespace tessellink {

// Only the file name counts: the part after the last '/' or '\' is lowercased and searched for
// substrings. For example, "C:\Apps\Firefox.exe" becomes "firefox.exe" and gives Firefox. The
// checks run in order, so a name matching several families takes the first.
TBrowserFamily BrowserFamilyOf(std::string_view programPath) {
  std::string_view name = programPath;
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::string lower = AsciiLowerCase(name);
  // Opera's program is "opera"; its helpers ("opera-developer" ...) are Opera too.
  if (lower.find("firefox") != std::string::npos || lower.find("iceweasel") != std::string::npos)
    return TBrowserFamily::Firefox;
  if (lower.find("opera") != std::string::npos) return TBrowserFamily::Opera;
  if (lower.find("chrom") != std::string::npos || lower.find("brave") != std::string::npos ||
      lower.find("vivaldi") != std::string::npos)
    return TBrowserFamily::Chromium;
  return TBrowserFamily::Other;
}

std::vector<std::string> ReuseWindowArguments(const TXMLBrowserType& entry, std::string_view url) {
  std::vector<std::string> argv = BrowserLaunchArguments(entry, url);
  // The flag goes at index 1, directly after the program, so it comes before every word that
  // BrowserLaunchArguments placed after the program.
  if (BrowserFamilyOf(argv.front()) == TBrowserFamily::Firefox) argv.insert(argv.begin() + 1, "--new-tab");
  return argv;
}

TLaunchResult ReuseBrowserWindow(const TXMLBrowserSettingType& list, std::string_view url, IProgramStarter& starter,
                                 TRunLog* log) {
  // For example, "--new-window" given as the address would reach the browser or the opener as a
  // switch rather than as a link.
  if (!url.empty() && url.front() == '-') {
    if (log) log->Log("not opened, an address that reads as an option: " + std::string(url));
    return TLaunchResult::Refused;
  }
  const auto entry = DefaultBrowserEntry(list);
  if (!entry) return LaunchBrowser(list, url, starter, log);
  const std::vector<std::string> argv = ReuseWindowArguments(*entry, url);
  // An entry with an empty program never tries the browser and goes straight to the opener.
  if (!argv.front().empty() && starter.StartDetached(argv)) return TLaunchResult::Browser;
  if (log) log->Log("browser could not be started: " + argv.front());
  // The address is the opener's only argument, without the entry's words.
  if (starter.StartDetached({kSystemOpener, std::string(url)})) return TLaunchResult::SystemOpener;
  if (log) log->Log(std::string(kSystemOpener) + " could not be started");
  return TLaunchResult::Failed;
}

TLaunchResult OpenUrl(const TXMLBrowserSettingType& list, std::string_view url, TOpenLinkMode mode,
                      IProgramStarter& starter, TRunLog* log) {
  return mode == TOpenLinkMode::ReuseWindow ? ReuseBrowserWindow(list, url, starter, log)
                                            : LaunchBrowser(list, url, starter, log);
}

}  // namespace tessellink
