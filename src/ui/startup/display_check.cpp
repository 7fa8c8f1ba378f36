/*
 * Turns Qt's fatal abort, when no window system connection can be made, into a plain message.
 * While a guard lives, its handler drops messages whose category starts with "qt.qpa" and passes
 * the rest to the handler it replaced. On a fatal message it writes NoDisplayMessage to standard
 * error and exits at once with kNoDisplayExitStatus. The destructor puts the earlier handler back.
 */
#include "ui/startup/display_check.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace tessellink {

namespace {

QtMessageHandler previousHandler = nullptr;

void GuardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    const char* display = std::getenv("DISPLAY");
    std::fputs(NoDisplayMessage(display != nullptr ? display : "").c_str(), stderr);
    std::fflush(stderr);
    // _Exit runs no atexit handlers or static destructors, so nothing of the half-started
    // application runs after the message.
    std::_Exit(kNoDisplayExitStatus);
  }
  // The platform plugin's complaints on the way there would bury the message.
  const QByteArray category = context.category != nullptr ? QByteArray(context.category) : QByteArray();
  if (category.startsWith("qt.qpa")) return;
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

std::string NoDisplayMessage(const std::string& display) {
  std::string text = "tessellink: cannot open the window: ";
  text += display.empty() ? "no display is set (DISPLAY is empty)"
                          : "the display \"" + display + "\" cannot be reached";
  text +=
      ".\nThe desktop program needs a graphical session. Without one, use the command-line tool "
      "tessellink-cli (tessellink-cli --help lists its commands).\n";
  return text;
}

TDisplayGuard::TDisplayGuard() { previousHandler = qInstallMessageHandler(GuardHandler); }

TDisplayGuard::~TDisplayGuard() { qInstallMessageHandler(previousHandler); }

}  // namespace tessellink
