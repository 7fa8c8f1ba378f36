#pragma once
// The window's import and export: the import wizard (also after the New
// command), the export wizard and the templated export of the selected rows.

#include <QObject>
#include <functional>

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
  void Export();
  void ExportToHtml();

 private:
  TBkMainForm& window_;
};

// The part of a window, found by its object name.
TInterchangePart* InterchangePartOf(TBkMainForm& window);

}  // namespace tessellink
