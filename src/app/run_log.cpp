/*
 * Keeps the run's log lines in memory and in "app.log", stamps them in the locale's date and time
 * forms, and times spans of the run. Every public entry takes the one mutex. AddLocked adds a line
 * to both the list and the unwritten text, then calls SaveLocked once that text reaches saveAt_.
 * Each save moves saveAt_ one batch past whatever is left. The first open of a run truncates the
 * file; later opens append.
 */
#include "app/run_log.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <type_traits>

#include "common/text.h"

namespace tessellink {

namespace {

constexpr const char* kSaveErrorLine = "save to log error!!!";
// Lines gather up to this much text before they are written.
constexpr std::size_t kBatchBytes = 64 * 1024;

using LocalePtr = std::shared_ptr<std::remove_pointer_t<locale_t>>;

LocalePtr OpenTimeLocale(const std::string& name) {
  // The deleter frees only a loaded locale; copies of the pointer kept in the stamp lambdas keep
  // the locale alive.
  locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr))
    loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  return LocalePtr(loc, [](locale_t l) {
    if (l != static_cast<locale_t>(nullptr)) freelocale(l);
  });
}

std::tm ToTm(const DateTimeFields& f) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;
  // Week day and day of the year, for forms that name them.
  if (const auto date = EncodeDate(f.year, f.month, f.day)) {
    const auto days = static_cast<long long>(*date);  // 1899-12-30 was a Saturday
    // Day 0 is a Saturday, tm_wday 6, and +6 maps it there; the outer +7 keeps negative serials in
    // 0 to 6. Day 1 gives 0, Sunday.
    tm.tm_wday = static_cast<int>(((days + 6) % 7 + 7) % 7);
    if (const auto first = EncodeDate(f.year, 1, 1)) tm.tm_yday = static_cast<int>(*date - *first);
  }
  return tm;
}

std::string FormatFields(const LocalePtr& loc, const std::string& pattern, const DateTimeFields& f) {
  if (pattern.empty()) return {};
  const std::tm tm = ToTm(f);
  char buffer[256];
  // strftime returns 0 both for empty output and for output too long for 256 bytes, so either case
  // gives an empty part.
  const std::size_t n = loc ? strftime_l(buffer, sizeof buffer, pattern.c_str(), &tm, loc.get())
                            : strftime(buffer, sizeof buffer, pattern.c_str(), &tm);
  return RepairUtf8(std::string_view(buffer, n));
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  // vsnprintf uses up a va_list, so the measuring pass gets a copy and the second pass uses args.
  va_copy(copy, args);
  char small[512];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  // Up to 511 bytes fit the stack buffer; longer text is formatted again into n+1 bytes, the last
  // for the terminator, and then cut to n.
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

}  // namespace

TLogStampFormat LocaleStampFormat(const std::string& localeName) {
  LocalePtr loc = OpenTimeLocale(localeName);
  std::string dateForm = "%m/%d/%y";
  std::string timeForm = "%H:%M:%S";
  if (loc) {
    dateForm = nl_langinfo_l(D_FMT, loc.get());
    timeForm = nl_langinfo_l(T_FMT, loc.get());
  }
  TLogStampFormat format;
  format.shortDate = [loc, dateForm](const DateTimeFields& f) { return FormatFields(loc, dateForm, f); };
  format.longTime = [loc, timeForm](const DateTimeFields& f) { return FormatFields(loc, timeForm, f); };
  return format;
}

TRunLog::TRunLog(std::filesystem::path dataFolder, TLogStampFormat format)
    : file_(std::move(dataFolder) / "app.log"), format_(std::move(format)), saveAt_(kBatchBytes) {}

TRunLog::~TRunLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!unwritten_.empty()) SaveLocked();
}

std::string TRunLog::Stamp() const {
  const DateTimeFields f = DecodeDateTime(Clock().Now());
  return format_.shortDate(f) + " " + format_.longTime(f);
}

void TRunLog::AddLocked(std::string line) {
  unwritten_ += line;
  unwritten_ += "\r\n";
  lines_.push_back(std::move(line));
  if (unwritten_.size() >= saveAt_) SaveLocked();
}

void TRunLog::Log(std::string_view message) {
  std::lock_guard<std::mutex> lock(mutex_);
  AddLocked(Stamp() + "   " + std::string(message));
  // OnMessage runs with the mutex held, so it must not log to this object again.
  if (OnMessage) OnMessage(message);
}

void TRunLog::LogFmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = FormatV(format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(mutex_);
  AddLocked(Stamp() + " " + message);
  if (OnMessage) OnMessage(message);
}

void TRunLog::SaveLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  SaveLocked();
}

void TRunLog::SaveLocked() {
  // Even with nothing unwritten, the run's first save opens with O_TRUNC and so empties the
  // previous run's file.
  if (unwritten_.empty() && fileOfThisRun_) return;
  // The first write of the run starts the file afresh; later ones append.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fileOfThisRun_ ? O_APPEND : O_TRUNC);
  const int fd = ::open(file_.c_str(), flags, 0666);
  bool written = fd >= 0;
  if (written) {
    fileOfThisRun_ = true;
    std::size_t done = 0;
    while (done < unwritten_.size()) {
      const ssize_t n = ::write(fd, unwritten_.data() + done, unwritten_.size() - done);
      // Interrupted writes are retried; a write that fails or writes nothing ends the loop and
      // keeps the rest.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        written = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) written = false;
    unwritten_.erase(0, done);  // what reached the file is not written twice
  }
  // The error line joins the kept text; with 70,000 bytes then unwritten, the next automatic save
  // waits for 135,536.
  if (!written) {
    lines_.push_back(kSaveErrorLine);
    unwritten_ += kSaveErrorLine;
    unwritten_ += "\r\n";
  }
  // A failing file is tried again only after another batch, so that each line
  // still costs the same.
  saveAt_ = unwritten_.size() + kBatchBytes;
}

void TRunLog::StartTiming() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock is released before Log, which takes the same non-recursive mutex.
    startTick_ = Clock().TickMs();
  }
  Log("Start Monitor");
}

void TRunLog::LogTimeUsed(std::string_view message) {
  int64_t elapsed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    elapsed = Clock().TickMs() - startTick_;
  }
  // The message is data, never part of the format.
  LogFmt("%.*s: time used %lld", static_cast<int>(message.size()), message.data(), static_cast<long long>(elapsed));
}

std::vector<std::string> TRunLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so the caller reads it without holding the lock.
  return lines_;
}

}  // namespace tessellink
