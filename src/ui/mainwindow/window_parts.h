#pragma once
// The parts of the program that bring their own commands, dialogs and timers
// to the main window. Each adds itself with TBkMainForm::AddPart and takes
// its commands with TBkMainForm::SetCommand; the window installs them all
// once it is built.

namespace tessellink {

class TBkMainForm;

void InstallWindowParts(TBkMainForm& window);

// One per part, each in its own file.
void InstallInterchangePart(TBkMainForm& window);  // import and export wizards, templated export
void InstallToolsPart(TBkMainForm& window);        // options, tag cloud, duplicate scan
void InstallSyncPart(TBkMainForm& window);         // account wizard, synchronisation
void InstallLinkCheckPart(TBkMainForm& window);    // dead-link checker
void InstallCapturePart(TBkMainForm& window);      // page capture: hotkeys and tray icons
void InstallMonitorPart(TBkMainForm& window);      // favorites folder monitor (after the interchange part)
void InstallFloatPart(TBkMainForm& window);        // float button, bookmark menus, clipboard watcher
void InstallAddonsPart(TBkMainForm& window);       // browser add-on installation
void InstallHelpPart(TBkMainForm& window);         // the help pages

}  // namespace tessellink
