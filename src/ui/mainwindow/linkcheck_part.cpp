#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

void InstallLinkCheckPart(TBkMainForm& window) { (void)window; }

}  // namespace tessellink
