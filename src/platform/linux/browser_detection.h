#pragma once
// The browsers of this machine: found on PATH, in the usual install folders and
// as snap and flatpak launchers; the default from the desktop's settings.

#include <filesystem>
#include <string>
#include <vector>

#include "app/environment_services.h"
#include "settings/browser_list.h"

namespace tessellink {

struct TBrowserSearch {
  std::vector<std::filesystem::path> searchPath;  // PATH
  std::filesystem::path root = "/";               // put in front of every fixed folder (tests use a temp tree)
  std::filesystem::path home;                     // for the user's own flatpak installation
  std::vector<std::filesystem::path> dataDirs;    // XDG_DATA_HOME then XDG_DATA_DIRS, for desktop entries

  static TBrowserSearch FromProcess();
};

// The browsers the program looks for, in list order; one entry each, the first
// place that has it winning. Programs that are the same file as one taken
// already (a link from /usr/bin) are taken once.
std::vector<TInstalledBrowser> FindInstalledBrowsers(const TBrowserSearch& search);

// The Exec line of the desktop entry `desktopId` (such as "firefox.desktop")
// in the first data folder that has it; empty when none does.
std::string DesktopEntryExec(const std::vector<std::filesystem::path>& dataDirs, const std::string& desktopId);

class TLinuxBrowserDetection : public IBrowserDetection {
 public:
  TLinuxBrowserDetection(TBrowserSearch search, const IEnvironmentServices& env) : search_(std::move(search)), env_(env) {}
  std::vector<TInstalledBrowser> InstalledBrowsers() const override { return FindInstalledBrowsers(search_); }
  // The environment's answer (mimeapps.list); else what `xdg-settings get
  // default-web-browser` names, which also knows the desktops' own ways.
  std::string DefaultBrowserCommand() const override;

 private:
  TBrowserSearch search_;
  const IEnvironmentServices& env_;
};

}  // namespace tessellink
