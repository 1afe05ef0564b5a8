// The one writer for standard output (and, later, for files).  Reports are
// written as lines, lists may leave a line open; the writer remembers which,
// so that a report that follows an unfinished line can end it first.  It
// buffers in large blocks and remembers the first write failure, which the
// process exits turn into a failure status instead of a silent success.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zan {

class Output {
 public:
  // An output over an open file descriptor; the descriptor stays the
  // caller's unless `owns` is set.
  explicit Output(int fd, bool owns = false);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Opens a file by name for writing from its start.  Returns false (and
  // leaves the output closed) when the file cannot be created.
  bool open_file(const std::string& path);
  // Flushes and closes a file opened by name; false when anything failed.
  bool close();

  // Text on the current line; the line stays open.
  void put(std::string_view s);
  void put(char c);
  // Ends the current line (an empty line when none is open).
  void end_line();
  // A whole line: the text and its line end.
  void line(std::string_view s) {
    put(s);
    end_line();
  }
  // Ends the current line only when one is open.
  void finish_line() {
    if (open_) end_line();
  }
  bool line_open() const { return open_; }

  // Writes what is buffered; false once any write of this output failed.
  bool flush();
  bool failed() const { return failed_; }
  int error_number() const { return errno_; }
  int fd() const { return fd_; }

  // Drops what is buffered and forgets the open line and any failure, so
  // that a fuzzing harness starts each input with a fresh writer.
  void reset();

 private:
  void write_through(const char* p, std::size_t n);

  int fd_;
  bool owns_;
  bool open_ = false;
  bool failed_ = false;
  int errno_ = 0;
  std::string buf_;
};

// Standard output.  Nothing else in the suite writes to file descriptor 1.
Output& out();

// One line on standard error, after flushing standard output so that the
// two streams appear in the order they were written.
void err_line(std::string_view s);

// Flushes every live output (standard output and files opened by name);
// false when any of them failed at any time.
bool flush_all_outputs();

}  // namespace zan
