#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/window_parts.h"

namespace tessellink {

void InstallToolsPart(TBkMainForm& window) { (void)window; }

}  // namespace tessellink
