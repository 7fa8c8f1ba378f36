#include "ui/mainwindow/interchange_part.h"

#include "app/data_folder.h"
#include "app/user_questions.h"
#include "ui/dialogs/export_form.h"
#include "ui/dialogs/export_html_form.h"
#include "ui/dialogs/import_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/window_parts.h"
#include "ui/views/bookmark_views.h"

namespace tessellink {

TInterchangePart::TInterchangePart(TBkMainForm& window) : QObject(&window), window_(window) {
  setObjectName("interchangePart");
}

void TInterchangePart::Import(bool newFileMode) {
  TBookmarkSession& session = window_.Session();
  TImportPlaces places;
  places.dataFolder = session.DataFolder();
  places.home = HomeFolder();
  TImportForm wizard(session, window_.Settings(), window_.Questions(), places, newFileMode, &window_);
  // The merge went through the session: the views and the file follow it already.
  window_.RunDialog(wizard);
}

void TInterchangePart::Export() {
  TExportPlaces places;
  places.dataFolder = window_.Session().DataFolder();
  places.home = HomeFolder();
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
  for (TBmkRec* r : window_.Views()->SelectedRecords()) records.push_back(r);
  TExportHtmlForm form(window_.Session().DataFolder(), std::move(records), window_.Questions(), &window_);
  window_.RunDialog(form);
}

TInterchangePart* InterchangePartOf(TBkMainForm& window) {
  return window.findChild<TInterchangePart*>("interchangePart", Qt::FindDirectChildrenOnly);
}

void InstallInterchangePart(TBkMainForm& window) {
  auto* part = new TInterchangePart(window);
  window.SetCommand(TAction::Import, [part] { part->Import(false); });
  window.SetCommand(TAction::Export, [part] { part->Export(); });
  window.SetCommand(TAction::ExportToHtml, [part] { part->ExportToHtml(); });
  window.SetAfterNewFile([part] { part->Import(true); });
}

}  // namespace tessellink
