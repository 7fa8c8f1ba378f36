/*
 * Adds the two add-on commands to the main window. The Firefox command reads the saved browser
 * list and lets AddonBrowser choose a browser. A Firefox-family browser is started on the supplied
 * package's file URL; any other is started on its extensions page, with a hint naming the supplied
 * add-on folder. The Opera command finds the listed Opera browser and adds an entry pointing at
 * this program to its menu file. Supplied files are looked up first in the user's data folder and
 * then beside the program.
 */
#include "ui/mainwindow/addons_part.h"

#include <QString>
#include <system_error>

#include "app/data_folder.h"
#include "app/user_questions.h"
#include "browser/core/addon_install.h"
#include "platform/linux/program_starter.h"
#include "settings/browser_launch.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

namespace fs = std::filesystem;

namespace {

// The list as the options dialog and the tool bar last saved it; a list that
// cannot be read has no browsers.
TXMLBrowserSettingType ReadBrowserList(const fs::path& dataFolder) {
  try {
    return LoadBrowserList(dataFolder / kBrowserListFileName);
  } catch (const std::exception&) {
    return NewBrowserList();
  }
}

}  // namespace

TAddonsPart::TAddonsPart(TBkMainForm& window, std::unique_ptr<IProgramStarter> starter, fs::path programPath)
    : window_(window),
      starter_(starter ? std::move(starter) : std::make_unique<TDetachedProgramStarter>()),
      programPath_(programPath.empty() ? RunningExecutablePath() : std::move(programPath)) {
  window_.SetCommand(TAction::InstallFirefoxAddon, [this] { InstallFirefoxAddon(); });
  window_.SetCommand(TAction::InstallOperaAddon, [this] { InstallOperaAddon(); });
}

TAddonsPart::~TAddonsPart() = default;

fs::path TAddonsPart::SuppliedItem(const char* name) const {
  // The error_code overloads keep exists from throwing; a check that fails counts as the file
  // being absent.
  std::error_code ec;
  const fs::path own = window_.Session().DataFolder() / name;
  // A copy in the user's data folder takes priority over the one supplied with the program.
  if (fs::exists(own, ec)) return own;
  const fs::path beside = SuppliedFilesFolder(programPath_.parent_path(), kSuppliedDataFiles) / name;
  if (!programPath_.empty() && fs::exists(beside, ec)) return beside;
  // An empty path means the item was found in neither place; the callers report it as missing.
  return {};
}

void TAddonsPart::InstallFirefoxAddon() {
  IUserQuestions& questions = window_.Questions();
  const TXMLBrowserSettingType list = ReadBrowserList(window_.Session().DataFolder());
  // No browser means none that AddonBrowser accepts is in the list, and the user sees the Firefox
  // error message.
  const auto browser = AddonBrowser(list);
  if (!browser) {
    questions.ShowError(kFirefoxNotInstalled);
    return;
  }
  std::vector<std::string> argv;
  if (BrowserFamilyOf(browser->Path()) == TBrowserFamily::Firefox) {
    const fs::path package = SuppliedItem(kFirefoxAddonPackage);
    if (package.empty()) {
      questions.ShowError(std::string("The add-on package \"") + kFirefoxAddonPackage + "\" is missing.");
      return;
    }
    questions.Inform(kFirefoxAddonHint);
    argv = BrowserLaunchArguments(*browser, FileUrlOf(package));
  } else {
    // The Chromium family installs packed add-ons from its web store only; an
    // add-on of one's own is loaded as a folder on its extensions page.
    const fs::path folder = SuppliedItem(kAddonFolder);
    if (folder.empty()) {
      questions.ShowError(std::string("The add-on folder \"") + kAddonFolder + "\" is missing.");
      return;
    }
    questions.Inform(QString::fromUtf8(kChromiumAddonHint).arg(QString::fromStdString(folder.string())).toStdString());
    argv = BrowserLaunchArguments(*browser, "chrome://extensions/");
  }
  // The first argument is the program to run; an empty one, or a start that fails, is reported
  // with that program's name.
  if (argv.front().empty() || !starter_->StartDetached(argv))
    questions.ShowError("The browser could not be started: " + argv.front());
}

void TAddonsPart::InstallOperaAddon() {
  IUserQuestions& questions = window_.Questions();
  const TXMLBrowserSettingType list = ReadBrowserList(window_.Session().DataFolder());
  const auto opera = FindListedBrowser(list, "opera");
  if (!opera) {
    questions.ShowError(kOperaNotInstalled);
    return;
  }
  // A listed path enclosed in quotes has them removed, so "\"/opt/opera/opera\"" becomes
  // /opt/opera/opera before the menu file is located.
  std::string operaPath = opera->Path();
  if (operaPath.size() >= 2 && operaPath.front() == '"' && operaPath.back() == '"')
    operaPath = operaPath.substr(1, operaPath.size() - 2);
  try {
    // Any error from reading or writing the menu file is shown to the user as its message, rather
    // than passed on.
    switch (AddOperaMenuEntry(OperaMenuFile(operaPath), programPath_.string())) {
      case TOperaMenuResult::AlreadyThere: questions.Inform(kOperaAddonExists); break;
      case TOperaMenuResult::Added: questions.Inform(kOperaAddonAdded); break;
      case TOperaMenuResult::NoAnchor: break;  // a menu file of another layout is left alone
    }
  } catch (const std::exception& e) {
    questions.ShowError(e.what());
  }
}

// The part is created for the window and handed over to it through AddPart.
void InstallAddonsPart(TBkMainForm& window) { window.AddPart(std::make_unique<TAddonsPart>(window)); }

}  // namespace tessellink
