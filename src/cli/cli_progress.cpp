/*
 * Draws a one-line progress count on standard error and rewrites it in place with a carriage
 * return. SetTotal, Advance and Show update the counts and then call Draw. Draw redraws at most
 * every 100 ms, unless a total is set or the work is complete. Clear blanks the last drawn width,
 * and the destructor ends a drawn line with a newline.
 */
#include "cli/cli_progress.h"

#include <ostream>
#include <string>

namespace tessellink {

TerminalProgress::~TerminalProgress() {
  if (drawn_) err_ << "\n" << std::flush;
}

void TerminalProgress::SetTotal(int64_t total) {
  total_ = total;
  Draw(true);
}

void TerminalProgress::Advance(int64_t steps) {
  done_ += steps;
  Draw(done_ >= total_);
}

void TerminalProgress::Show(int64_t done, int64_t total) {
  done_ = done;
  total_ = total;
  Draw(done_ >= total_);
}

void TerminalProgress::Clear() {
  if (!drawn_) return;
  err_ << "\r" << std::string(width_, ' ') << "\r" << std::flush;
  drawn_ = false;
}

void TerminalProgress::Draw(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && !force && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;
  std::string line = label_ + ": " + std::to_string(done_);
  // With no total, only the count is shown. For example, 1234 of 100000 gives 123400/100000 = 1%;
  // a count at or past the total reads 100%.
  if (total_ > 0)
    line += "/" + std::to_string(total_) + " (" + std::to_string(done_ >= total_ ? 100 : done_ * 100 / total_) + "%)";
  width_ = line.size();
  err_ << "\r" << line << std::flush;
}

std::unique_ptr<TerminalProgress> ProgressFor(Session& s, const char* label) {
  if (!s.ErrIsTerminal()) return nullptr;
  return std::make_unique<TerminalProgress>(s.Err(), label);
}

}  // namespace tessellink
