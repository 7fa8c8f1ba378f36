#pragma once
// The program's own icon for its windows.

#include <QIcon>

namespace tessellink {

// "tessellink" from the icon theme (the installed hicolor icons, or a
// theme's own drawing), else the PNGs built into the program.
QIcon ApplicationIcon();

}  // namespace tessellink
