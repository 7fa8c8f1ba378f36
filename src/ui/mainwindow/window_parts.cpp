#include "ui/mainwindow/window_parts.h"

namespace tessellink {

// Installs every part in a fixed order. The monitor part must come after the interchange part.
void InstallWindowParts(TBkMainForm& window) {
  InstallInterchangePart(window);
  InstallToolsPart(window);
  InstallSyncPart(window);
  InstallLinkCheckPart(window);
  InstallCapturePart(window);
  InstallMonitorPart(window);
  InstallFloatPart(window);
  InstallAddonsPart(window);
  InstallHelpPart(window);
}

}  // namespace tessellink
