#include "ui/mainwindow/tools_part.h"

#include <QAction>
#include <QPushButton>

#include "platform/linux/linux_environment.h"
#include "session/view_rules.h"
#include "store/tag_cloud.h"
#include "ui/dialogs/duplicate_scan_form.h"
#include "ui/dialogs/options_form.h"
#include "ui/mainwindow/window_parts.h"
#include "ui/views/bookmark_views.h"
#include "ui/views/browser_toolbar.h"
#include "ui/views/tag_cloud.h"

namespace tessellink {

TToolsPart::TToolsPart(TBkMainForm& window, std::unique_ptr<IEnvironmentServices> env)
    : window_(window), env_(env ? std::move(env) : std::make_unique<TLinuxEnvironment>()) {
  TBookmarkSession& session = window_.Session();
  cloud_ = std::make_unique<TTagCloud>(*window_.Views(), session, session.DataFolder() / kTagCloudHeaderFileName,
                                       window_.Questions(), session.Builder().RunLog);
  window_.SetCommand(TAction::ShowOption, [this] { ShowOptions(); });
  window_.SetCommand(TAction::CheckDuplicate, [this] { CheckDuplicates(); });
  // The sharing commands ask for the options dialog by this signal when no
  // account is set; the command itself never sends it once it is taken over.
  connect(&window_, &TBkMainForm::CommandRequested, this, [this](TAction action) {
    if (action == TAction::ShowOption) ShowOptions();
  });
}

TToolsPart::~TToolsPart() = default;

void TToolsPart::ShowOptions() {
  TOptionForm form(window_.Settings(), window_.Session().DataFolder(), *env_, window_.BookmarkIni(),
                   window_.Questions(), &window_);
  form.SuspendHotkeys = SuspendHotkeys;
  form.ApplyHotkeys = ApplyHotkeys;
  form.CreateAccount = CreateAccount;
  form.ChangePassword = ChangePassword;
  form.RunDialog = [this](QDialog& d) { return window_.RunDialog(d); };
  if (!CreateAccount) {
    // The account wizard is the "Account Wizard..." command's.
    form.CreateAccount = [this] {
      const std::string before = window_.Settings().Tesselsync().Username();
      window_.Action(TAction::Account)->trigger();
      return window_.Settings().Tesselsync().Username() != before;
    };
  }
  if (!form.ChangePassword) form.Button("btnChangePassword")->setEnabled(false);
  const int result = window_.RunDialog(form);
  // The browser list changes at once, whatever the result.
  if (auto* bar = qobject_cast<TBrowserToolBar*>(window_.BrowserToolBar())) bar->Reload();
  if (result == QDialog::Accepted && AfterOptions) AfterOptions();
}

void TToolsPart::CheckDuplicates() {
  TFrmScan scan(window_.Session(), window_.Questions(), &window_);
  scan.AfterDelete = [this] {
    TBookmarkSession& session = window_.Session();
    const TListSource all = TListSource::OfKind(TFolderNodeKind::All, session.Root(), 0);
    window_.Views()->ShowBookmarks(BookmarkSet(session, all), all);
  };
  window_.RunDialog(scan);
}

void InstallToolsPart(TBkMainForm& window) { window.AddPart(std::make_unique<TToolsPart>(window)); }

}  // namespace tessellink
