// Progress of the long phases on standard error, only when it is a
// terminal: a script's standard error stays clean, and standard output never
// carries any of it.  Its lines start with the program's name
// (set_program_name).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zan::hartab {

class Progress {
 public:
  Progress();
  // A phase with a known number of steps (1 for an indivisible one).
  void begin(std::string what, std::int64_t steps);
  void step(std::int64_t done);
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
