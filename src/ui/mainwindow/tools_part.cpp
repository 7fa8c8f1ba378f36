/*
 * Adds the options dialog, the duplicate scan and the tag cloud to the main window, and registers
 * ShowOption and CheckDuplicate as the window's commands for those actions. The options dialog's
 * hooks (password change, account creation, hotkey suspension, after-options) can be replaced from
 * outside; otherwise ShowOptions falls back to the sync part or the window's Account action. After
 * the dialog closes, the browser toolbar is reloaded, and on acceptance the sync timer interval is
 * applied again.
 */
#include "ui/mainwindow/tools_part.h"

#include <QAction>

#include "platform/linux/linux_environment.h"
#include "session/view_rules.h"
#include "store/tag_cloud.h"
#include "ui/dialogs/duplicate_scan_form.h"
#include "ui/dialogs/options_form.h"
#include "ui/mainwindow/sync_part.h"
#include "ui/mainwindow/window_parts.h"
#include "ui/views/bookmark_views.h"
#include "ui/views/browser_toolbar.h"
#include "ui/views/tag_cloud.h"

namespace tessellink {

TToolsPart::TToolsPart(TBkMainForm& window, std::unique_ptr<IEnvironmentServices> env)
    : QObject(&window), window_(window), env_(env ? std::move(env) : std::make_unique<TLinuxEnvironment>()) {
  setObjectName("ToolsPart");
  TBookmarkSession& session = window_.Session();
  // The tag cloud keeps its header file in the session's data folder and logs to the builder's run
  // log.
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
  form.RunDialog = [this](QDialog& d) { return window_.RunDialog(d); };
  // Hooks set from outside take precedence; otherwise the window's ChangePasswordCommand is used.
  form.ChangePassword = ChangePassword ? ChangePassword : ChangePasswordCommand(window_);
  form.CreateAccount = CreateAccount;
  if (!form.CreateAccount) {
    // The wizard stores what it created or logged in to; the boxes follow
    // when the account in the settings changed.
    form.CreateAccount = [this] {
      const auto account = [this] {
        const TXMLTesselsyncType sync = window_.Settings().Tesselsync();
        // The user name, password and email are joined with newlines into one string, so a change
        // in any of the three counts as a change of account.
        return sync.Username() + '\n' + sync.Password() + '\n' + sync.Email();
      };
      const std::string before = account();
      // Without a sync part, the Account action is triggered instead; that goes through whatever
      // the window has set up for it.
      if (TSyncPart* sync = SyncPartOf(window_))
        sync->AccountWizard();
      else
        window_.Action(TAction::Account)->trigger();
      // True only when the account in the settings differs after the wizard, which lets the dialog
      // update its boxes.
      return account() != before;
    };
  }
  // Hotkeys are suspended while the dialog is open, and resumed on both the normal and the
  // exception path, so an exception never leaves them off.
  if (SuspendHotkeys) SuspendHotkeys(true);
  int result = QDialog::Rejected;
  try {
    result = window_.RunDialog(form);
  } catch (...) {
    if (SuspendHotkeys) SuspendHotkeys(false);
    throw;
  }
  if (SuspendHotkeys) SuspendHotkeys(false);
  // The browser list changes at once, whatever the result.
  if (auto* bar = qobject_cast<TBrowserToolBar*>(window_.BrowserToolBar())) bar->Reload();
  // The sync timer interval is applied again only when the dialog was accepted, since only then
  // could the interval setting have changed.
  if (result == QDialog::Accepted)
    if (TSyncPart* sync = SyncPartOf(window_)) sync->ApplyInterval();
  if (AfterOptions) AfterOptions();
}

TToolsPart* TToolsPart::Of(TBkMainForm& window) {
  // Like SyncPartOf, this matches only a direct child of the window with this object name.
  return window.findChild<TToolsPart*>("ToolsPart", Qt::FindDirectChildrenOnly);
}

void TToolsPart::CheckDuplicates() {
  TFrmScan scan(window_.Session(), window_.Questions(), &window_);
  scan.AfterDelete = [this] {
    TBookmarkSession& session = window_.Session();
    // After a deletion in the scan, the list switches to the All entry over the whole root, so
    // rows for deleted bookmarks do not stay on screen.
    const TListSource all = TListSource::OfKind(TFolderNodeKind::All, session.Root(), 0);
    window_.Views()->ShowBookmarks(BookmarkSet(session, all), all);
  };
  window_.RunDialog(scan);
}

void InstallToolsPart(TBkMainForm& window) { window.AddPart(std::make_unique<TToolsPart>(window)); }

}  // namespace tessellink
