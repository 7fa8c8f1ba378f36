/*
 * Builds the window icon from the theme's "tessellink" icon, falling back to six built-in PNG
 * sizes.
 */
#include "ui/adapters/application_icon.h"

#include <QString>

namespace tessellink {

QIcon ApplicationIcon() {
  static const int kSizes[] = {16, 32, 48, 64, 128, 256};
  QIcon builtIn;
  for (const int size : kSizes)
    builtIn.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/tessellink.png").arg(size), QSize(size, size));
  return QIcon::fromTheme(QStringLiteral("tessellink"), builtIn);
}

}  // namespace tessellink
