#pragma once
// "Install Firefox Addon" and "Install Opera Addon": the browser add-on opened
// with the browser that installs it, and the menu entry of old Opera builds.

#include <filesystem>
#include <memory>

#include "ui/mainwindow/main_window.h"

namespace tessellink {

class IProgramStarter;

class TAddonsPart : public TWindowPart {
 public:
  // `starter` null: browsers start detached. `programPath` is what the Opera
  // menu entry runs; empty: the running executable.
  explicit TAddonsPart(TBkMainForm& window, std::unique_ptr<IProgramStarter> starter = nullptr,
                       std::filesystem::path programPath = {});
  ~TAddonsPart() override;

  void InstallFirefoxAddon();
  void InstallOperaAddon();

 private:
  // The supplied file or folder: in the data folder, else beside the program.
  std::filesystem::path SuppliedItem(const char* name) const;

  TBkMainForm& window_;
  std::unique_ptr<IProgramStarter> starter_;
  std::filesystem::path programPath_;
};

}  // namespace tessellink
