// tessellink: the desktop program.

#include <QApplication>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_arguments.h"
#include "platform/linux/browser_detection.h"
#include "platform/linux/heap_tuning.h"
#include "platform/linux/linux_environment.h"
#include "ui/adapters/application_icon.h"
#include "ui/startup/desktop_startup.h"
#include "ui/startup/display_check.h"

int main(int argc, char** argv) {
  using namespace tessellink;
  StartWithHugePageHeap(argv);
  // Help, the version and wrong usage need no display: answer before Qt looks for one.
  if (const TDesktopArguments early = ParseDesktopArguments({argv + 1, argv + argc});
      early.help || early.version || !early.error.empty()) {
    TDesktopStartup answer({argv + 1, argv + argc}, TStartupServices{});
    answer.Begin();
    return answer.ExitCode();
  }
  std::optional<TDisplayGuard> guard(std::in_place);
  QApplication app(argc, argv);
  guard.reset();
  // The message boxes' caption. No display name: Qt would append it to every
  // window title ("Bookmark — Tessellink"), and the titles are the program's own.
  QApplication::setApplicationName("Tessellink");
  QApplication::setWindowIcon(ApplicationIcon());
  // Lets the desktop match the windows with the installed desktop entry.
  QGuiApplication::setDesktopFileName("tessellink");

  std::vector<std::string> arguments;
  for (const QString& argument : QApplication::arguments().mid(1)) arguments.push_back(argument.toStdString());
  const TLinuxEnvironment env;
  const TLinuxBrowserDetection browsers(TBrowserSearch::FromProcess(), env);
  TDesktopStartup startup(std::move(arguments), TStartupServices::ForThisUser(env, browsers));
  if (startup.Begin() != TDesktopStartup::TOutcome::Instance) return startup.ExitCode();
  if (!startup.OpenWindow()) return startup.ExitCode();
  return QApplication::exec();
}
