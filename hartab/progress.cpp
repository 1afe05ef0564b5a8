/*
 * Keeps one status line on the terminal, rewritten in place, with an estimate of the time left for
 * the running phase. Whether anything is drawn is settled once in the constructor, and the later
 * calls draw nothing when it came out false. begin stores the label, the step count and the start
 * time that step and end read, so it has to come first in each phase.
 */
#include "hartab/progress.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "library/base/output.hpp"
#include "library/base/process.hpp"

namespace zan::hartab {

namespace {

// The unit changes late enough to keep a useful figure: 600 s reads "10 min", while 5400 s reads
// "1.5 h".
std::string duration_text(double s) {
  char buf[64];
  if (s < 90) {
    std::snprintf(buf, sizeof buf, "%.0f s", s);
  } else if (s < 5400) {
    std::snprintf(buf, sizeof buf, "%.0f min", s / 60);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f h", s / 3600);
  }
  return buf;
}

}  // namespace

bool progress_shown(int out_fd, int err_fd) {
  if (isatty(err_fd) != 1) return false;
  struct stat o, e;
  // Redirected output cannot mix with the progress line, so it is shown; a failed fstat also
  // counts as shown.
  if (isatty(out_fd) != 1 || fstat(out_fd, &o) != 0 || fstat(err_fd, &e) != 0) return true;
  // Both on one terminal: a progress line would land inside the data.
  return o.st_rdev != e.st_rdev;
}

double time_left(double elapsed, double cost_done, double cost_total) {
  // Written as a negation so that a NaN cost also gives -1, which makes step leave the estimate
  // out. With 2 of 8 units done in 10 s the result is 10 x (6 / 2) = 30 s.
  if (!(cost_done > 0.0)) return -1.0;
  return elapsed * ((cost_total - cost_done) / cost_done);
}

Progress::Progress() : tty_(progress_shown(STDOUT_FILENO, STDERR_FILENO)) {}

void Progress::show(const std::string& line) {
  // Return to the first column and erase to the end of the line, or a shorter text would leave the
  // tail of the longer one before it.
  std::string s = "\r\033[K" + line;
  ssize_t w = ::write(STDERR_FILENO, s.data(), s.size());
  (void)w;  // progress is a courtesy; a failed write changes nothing
}

void Progress::begin(std::string what, std::int64_t steps) {
  what_ = std::move(what);
  steps_ = steps;
  start_ = last_ = std::chrono::steady_clock::now();
  if (tty_) show(message_prefix() + what_ + " ...");
}

void Progress::step(std::int64_t done) {
  step(done, static_cast<double>(done), static_cast<double>(steps_));
}

void Progress::step(std::int64_t done, double cost_done, double cost_total) {
  if (!tty_ || steps_ <= 0) return;
  auto now = std::chrono::steady_clock::now();
  // At most two redraws a second, but the final step is let through so that the line ends on the
  // full count.
  if (now - last_ < std::chrono::milliseconds(500) && done < steps_) return;
  last_ = now;
  double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line = message_prefix() + what_ + " " + std::to_string(done) + " of " + std::to_string(steps_);
  const double left = time_left(elapsed, cost_done, cost_total);
  if (done > 0 && done < steps_ && left >= 0.0) line += ", about " + duration_text(left) + " left";
  show(line);
}

void Progress::end() {
  if (!tty_) return;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // The newline leaves this line standing; without it the next output would continue on it.
  show(message_prefix() + what_ + " done in " + duration_text(elapsed) + "\n");
}

}  // namespace zan::hartab
