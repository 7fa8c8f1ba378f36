#pragma once
// The browser tool bar: one button per entry of the browser list, in list
// order, the default one checked. A click makes that browser the default and
// saves "Browser.xml" at once; every address the program opens then goes to it.

#include <QActionGroup>
#include <QStringList>
#include <QToolBar>
#include <filesystem>

#include "settings/browser_list.h"

namespace tessellink {

class TBrowserToolBar : public QToolBar {
  Q_OBJECT
 public:
  // `list` is the window's copy of the browser list, saved to `file` on a click.
  TBrowserToolBar(TXMLBrowserSettingType& list, std::filesystem::path file, QWidget* parent = nullptr);
  // After the list was read again (the options dialog).
  void Rebuild();
  // Reads the list from its file again (the options dialog wrote it), then Rebuild.
  void Reload();

 signals:
  void DefaultBrowserChanged(int index);
  void SaveFailed(const QString& message);

 private:
  void Choose(int index);

  TXMLBrowserSettingType& list_;
  std::filesystem::path file_;
  QActionGroup* group_;
};

// The icon theme's names for a browser program, from its path, most fitting
// first; "web-browser" last.
QStringList BrowserIconNames(const std::string& path);

}  // namespace tessellink
