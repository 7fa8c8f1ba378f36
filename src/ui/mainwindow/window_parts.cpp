#include "ui/mainwindow/window_parts.h"

namespace tessellink {

void InstallWindowParts(TBkMainForm& window) {
  InstallInterchangePart(window);
  InstallToolsPart(window);
  InstallSyncPart(window);
  InstallLinkCheckPart(window);
  InstallAddonsPart(window);
}

}  // namespace tessellink
