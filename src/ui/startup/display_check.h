#pragma once
// Without a display Qt cannot make its window system connection and aborts the
// process with a message about platform plugins. The guard turns that into a
// plain message naming the command-line tool and exit status 1.

#include <string>

namespace tessellink {

// The message for a process that found no display; `display` is $DISPLAY or empty.
std::string NoDisplayMessage(const std::string& display);

inline constexpr int kNoDisplayExitStatus = 1;

// Watches Qt's messages while it lives: warnings about the window system are
// held back, and the fatal one ends the process with NoDisplayMessage on
// standard error. Make it just before the QApplication, end it right after.
class TDisplayGuard {
 public:
  TDisplayGuard();
  ~TDisplayGuard();
  TDisplayGuard(const TDisplayGuard&) = delete;
  TDisplayGuard& operator=(const TDisplayGuard&) = delete;
};

}  // namespace tessellink
