#pragma once
// The window's import and export: the import wizard (also after the New
// command), the export wizard and the templated export of the selected rows.

#include <QObject>
#include <functional>
#include <string_view>

namespace tessellink {

class TBkMainForm;

// The favorites folder monitor stops watching while an export writes into
// the folder it watches, so that the export does not come back as changes.
// Until a monitor plugs in, pausing does nothing.
struct TFavoritesMonitorPause {
  std::function<void()> pause;
  std::function<void()> resume;
};

class TInterchangePart : public QObject {
  Q_OBJECT
 public:
  explicit TInterchangePart(TBkMainForm& window);

  TFavoritesMonitorPause MonitorPause;

  void Import(bool newFileMode);
  // The wizard without holding up the window (the first start opens it so).
  void ShowImportWizard();
  // Replaces the open document by the default browser's bookmarks ("IE",
  // "FF" or "OP"; anything else imports nothing) and saves it. The read runs
  // off this thread under a progress dialog whose Cancel keeps the document.
  // False when it was cancelled or failed (the error shown).
  bool ImportFromDefaultBrowser(std::string_view browserKind);
  void Export();
  void ExportToHtml();

 private:
  TBkMainForm& window_;
};

// The part of a window, found by its object name.
TInterchangePart* InterchangePartOf(TBkMainForm& window);

inline constexpr const char* kSyncFavoritesQuestion = "Do you want to sync your favorites now?";

// The first start's import, once the window shows: with a synchronisation
// account, asks whether to sync now and on Yes takes the default browser's
// bookmarks as the new document and runs the Sync command; without one, the
// import wizard.
void RunFirstRunImport(TBkMainForm& window, std::string_view browserKind);

}  // namespace tessellink
