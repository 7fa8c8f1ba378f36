// tessellink: the desktop program.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/data_folder.h"
#include "common/errors.h"
#include "session/bookmark_session.h"
#include "settings/app_settings.h"
#include "ui/adapters/message_box_questions.h"
#include "ui/mainwindow/main_window.h"

int main(int argc, char** argv) {
  using namespace tessellink;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
    std::fputs("tessellink: no display to show the window on; use tessellink-cli on the command line.\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessellink");
  QApplication::setApplicationDisplayName("Tessellink");
  const std::filesystem::path dataFolder = ProgramDataFolder();
  TXMLAppSettingType settings = LoadAppSetting(dataFolder / kAppSettingFileName);
  TBookmarkSession session(dataFolder, &settings);
  TMessageBoxQuestions questions;
  TBkMainForm window(session, settings, questions);
  questions.SetParent(&window);
  window.OpenDocument(QString::fromStdString(session.DefaultFilePath().string()));
  window.show();
  return QApplication::exec();
}
