#pragma once
// The run log: the time-stamped lines of this run, kept in memory and appended
// to "app.log" in the data folder in batches: when enough have gathered, when
// SaveLog is called (at the end of a command) and when the log goes (at exit).
// The first write of a run replaces the previous run's file, so the file holds
// exactly the current run. A line costs the same however many came before it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"

namespace tessellink {

// How the time stamp of a line is written: the user's short date form and long
// time form. Injectable so that tests get fixed texts.
struct TLogStampFormat {
  std::function<std::string(const DateTimeFields&)> shortDate;
  std::function<std::string(const DateTimeFields&)> longTime;
};

// The date and time forms (D_FMT, T_FMT) of the named LC_TIME locale; an empty
// name means the user's environment. A locale that cannot be loaded falls back
// to the C locale.
TLogStampFormat LocaleStampFormat(const std::string& localeName);
inline TLogStampFormat UserStampFormat() { return LocaleStampFormat(""); }

class TRunLog {
 public:
  explicit TRunLog(std::filesystem::path dataFolder, TLogStampFormat format = UserStampFormat());
  ~TRunLog();  // writes the lines not yet written
  TRunLog(const TRunLog&) = delete;
  TRunLog& operator=(const TRunLog&) = delete;

  // Date, blank, time, three blanks, message.
  void Log(std::string_view message);
  // Date, blank, time, one blank, formatted message.
  void LogFmt(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes the lines not yet in "app.log", each ended by CR LF. A failed write
  // adds "save to log error!!!" to the lines and keeps them all for the next
  // write; it never throws.
  void SaveLog();
  // Remembers the clock's tick count and logs "Start Monitor".
  void StartTiming();
  // "<message>: time used <ms since StartTiming>".
  void LogTimeUsed(std::string_view message);

  std::vector<std::string> Lines() const;

  // Also told every message, without its stamp (the command-line tool shows
  // them as warnings). Set it before any other thread logs.
  std::function<void(std::string_view message)> OnMessage;
  std::filesystem::path FilePath() const { return file_; }

 private:
  std::string Stamp() const;
  void AddLocked(std::string line);
  void SaveLocked();

  const std::filesystem::path file_;
  const TLogStampFormat format_;
  mutable std::mutex mutex_;  // workers log too; keeps lines and file in step
  std::vector<std::string> lines_;
  std::string unwritten_;          // the lines' text not yet in the file
  std::size_t saveAt_;             // the size of `unwritten_` that starts a write
  bool fileOfThisRun_ = false;     // the previous run's file is replaced
  int64_t startTick_ = 0;
};

}  // namespace tessellink
