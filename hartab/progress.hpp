// Progress of the long phases on standard error, only when it is a
// terminal and standard output is not that same terminal: a script's
// standard error stays clean, and the data on standard output never has
// progress lines inside it.  Its lines start with the program's name
// (set_program_name).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zan::hartab {

// Whether progress may be shown: standard error (err_fd) is a terminal and
// standard output (out_fd) is not the same terminal.
bool progress_shown(int out_fd, int err_fd);

// The time left after `elapsed` seconds with `cost_done` of `cost_total`
// done: elapsed x (remaining cost / cost done); negative when nothing is
// done yet.
double time_left(double elapsed, double cost_done, double cost_total);

class Progress {
 public:
  Progress();
  // A phase with a known number of steps (1 for an indivisible one).
  void begin(std::string what, std::int64_t steps);
  void step(std::int64_t done);
  // The same when steps differ in cost: `cost_done` of `cost_total` (any
  // unit) is done, and the time left is estimated from that share.
  void step(std::int64_t done, double cost_done, double cost_total);
  void end();
  bool active() const { return tty_; }

 private:
  void show(const std::string& line);

  bool tty_;
  std::string what_;
  std::int64_t steps_ = 0;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace zan::hartab
