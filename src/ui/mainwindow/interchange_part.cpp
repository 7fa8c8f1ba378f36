/*
 * TInterchangePart is a QObject child of the window, found again by its object name, and carries
 * out the Import, Export and ExportToHtml commands. Those commands and the after-New-file hook are
 * installed here. The import wizard runs modal, or modeless on the first start. The
 * default-browser import reads on a TInterchangeJob while a nested event loop polls it under a
 * progress dialog, and only a finished, uncancelled, error-free read replaces the session's
 * document. RunFirstRunImport chooses between the modeless wizard and that import followed by
 * Sync.
 */
#include "ui/mainwindow/interchange_part.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include "interchange/import_flows.h"
#include "interchange/interchange_job.h"
#include "interchange/merge.h"
#include "settings/app_settings.h"
#include "store/xbel_builder.h"

#include "app/data_folder.h"
#include "app/user_questions.h"
#include "ui/dialogs/export_form.h"
#include "ui/dialogs/export_html_form.h"
#include "ui/dialogs/import_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/window_parts.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {

// Parented to the window, so Qt deletes it with the window, and named so that InterchangePartOf
// can find it.
TInterchangePart::TInterchangePart(TBkMainForm& window) : QObject(&window), window_(window) {
  setObjectName("interchangePart");
}

void TInterchangePart::Import(bool newFileMode) {
  // One import wizard at a time: the one the first start left open comes to
  // the front, or goes when a new file takes the place of its document.
  if (auto* open = window_.findChild<TImportForm*>(QString(), Qt::FindDirectChildrenOnly); open && open->isVisible()) {
    if (!newFileMode) {
      open->raise();
      open->activateWindow();
      return;
    }
    // In new-file mode the old wizard is rejected and a fresh one is built for the new document.
    open->reject();
  }
  TBookmarkSession& session = window_.Session();
  TImportPlaces places;
  places.dataFolder = session.DataFolder();
  places.home = HomeFolder();
  TImportForm wizard(session, window_.Settings(), window_.Questions(), places, newFileMode, &window_);
  // The merge went through the session: the views and the file follow it already.
  window_.RunDialog(wizard);
}

void TInterchangePart::ShowImportWizard() {
  TBookmarkSession& session = window_.Session();
  TImportPlaces places;
  places.dataFolder = session.DataFolder();
  places.home = HomeFolder();
  // Made on the heap and deleted on close; the call returns at once while the wizard stays open.
  auto* wizard = new TImportForm(session, window_.Settings(), window_.Questions(), places, false, &window_);
  wizard->setAttribute(Qt::WA_DeleteOnClose);
  // Beside the window, which keeps the focus: the user may start with either.
  wizard->setAttribute(Qt::WA_ShowWithoutActivating);
  wizard->show();
}

bool TInterchangePart::ImportFromDefaultBrowser(std::string_view browserKind) {
  TBookmarkSession& session = window_.Session();
  TXbelBuilder fresh;
  TInterchangeJob job;
  TInterchangeContext context{session.DataFolder(), HomeFolder(), nullptr, nullptr};
  // The job captures fresh by reference, so fresh must outlive it; the Wait below ensures that.
  // context is copied in, and its progress pointer is set inside the job.
  job.Start([&fresh, kind = std::string(browserKind), context](IProgress& progress) mutable {
    context.progress = &progress;
    tessellink::ImportFromDefaultBrowser(fresh, kind, context);
  });
  // A range of 0 to 0 shows a busy bar until the job reports a total, and the dialog appears only
  // when the read takes longer than 300 ms.
  QProgressDialog dialog("Importing the bookmarks of the default browser...", "Cancel", 0, 0, &window_);
  dialog.setObjectName("dlgDefaultBrowserImport");
  dialog.setAccessibleName("Import");
  dialog.setWindowTitle("Tessellink");
  dialog.setMinimumDuration(300);
  QEventLoop loop;
  QTimer poll;
  // Polls from this thread every 30 ms: forwards Cancel to the job, clamps the value to the total
  // (done 12 of total 10 shows 10), and ends the nested loop once the job has finished.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (dialog.wasCanceled()) job.Cancel();
    if (job.Total() > 0) {
      dialog.setMaximum(static_cast<int>(job.Total()));
      dialog.setValue(static_cast<int>(std::min(job.Done(), job.Total())));
    }
    if (job.Finished()) loop.quit();
  });
  poll.start(30);
  loop.exec();
  // Joins the worker before fresh is read, even though Finished was already seen.
  job.Wait();
  dialog.reset();
  // A cancelled read returns before any change, so the open document stays as it was.
  if (job.Cancelled()) return false;
  if (!job.Error().empty()) {
    window_.Questions().ShowError(job.Error());
    return false;
  }
  // One reset: the empty document with everything read moved into it.
  session.ChangeDocument([&](TXbelBuilder& builder) {
    builder.NewDocument();
    MergeDocument(builder.Root(), fresh.Root());
    return true;
  });
  return true;
}

void TInterchangePart::Export() {
  TExportPlaces places;
  places.dataFolder = window_.Session().DataFolder();
  places.home = HomeFolder();
  // The Resume guard calls resume on leaving the function by any path, including an exception from
  // the wizard; either hook may be empty.
  if (MonitorPause.pause) MonitorPause.pause();
  struct Resume {
    TFavoritesMonitorPause& hook;
    ~Resume() {
      if (hook.resume) hook.resume();
    }
  } resume{MonitorPause};
  TExportForm wizard(window_.Session(), window_.Questions(), places, &window_);
  window_.RunDialog(wizard);
}

void TInterchangePart::ExportToHtml() {
  std::vector<const TBmkRec*> records;
  // The selected records are handed to the form as const pointers.
  for (TBmkRec* r : window_.Views()->SelectedRecords()) records.push_back(r);
  TExportHtmlForm form(window_.Session().DataFolder(), std::move(records), window_.Questions(), &window_);
  window_.RunDialog(form);
}

TInterchangePart* InterchangePartOf(TBkMainForm& window) {
  return window.findChild<TInterchangePart*>("interchangePart", Qt::FindDirectChildrenOnly);
}

// Does nothing when the window has no interchange part. Without a sync username it opens the
// modeless wizard; otherwise Sync runs only after a Yes and a successful import.
void RunFirstRunImport(TBkMainForm& window, std::string_view browserKind) {
  TInterchangePart* part = InterchangePartOf(window);
  if (part == nullptr) return;
  if (window.Settings().Tesselsync().Username().empty()) {
    part->ShowImportWizard();
    return;
  }
  if (!window.Questions().AskYesNo(kSyncFavoritesQuestion)) return;
  if (part->ImportFromDefaultBrowser(browserKind)) window.Action(TAction::Sync)->trigger();
}

// The commands capture the raw part pointer, which lives as long as the window that owns it; after
// New, the wizard opens in new-file mode.
void InstallInterchangePart(TBkMainForm& window) {
  auto* part = new TInterchangePart(window);
  window.SetCommand(TAction::Import, [part] { part->Import(false); });
  window.SetCommand(TAction::Export, [part] { part->Export(); });
  window.SetCommand(TAction::ExportToHtml, [part] { part->ExportToHtml(); });
  window.SetAfterNewFile([part] { part->Import(true); });
}

}  // namespace tessellink
