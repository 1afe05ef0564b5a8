// The one writer for standard output and for files opened by name.  Reports
// are written as lines, lists may leave a line open; the writer remembers
// which, so that a report that follows an unfinished line can end it first.
// It buffers in large blocks and remembers the first write failure, which
// the process exits turn into a failure status instead of a silent success.
//
// A file opened by name is replaced on commit where that is safe: the text
// goes to a temporary beside it, which `close` renames over the name only
// when every write, the flush and the close succeeded, so a failed or
// abandoned write leaves the old file as it was, byte for byte.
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

  // Opens a file by name (trailing blanks dropped) for writing from its
  // start, choosing in this order:
  //  1. a name whose target is this process's standard output or standard
  //     error is written through `out()` or to standard error, never
  //     reopened;
  //  2. a name that is no regular file (pipe, device, terminal), a symbolic
  //     link, a file with several hard links, or one another user owns is
  //     opened and written directly, so links, owner and permissions stay;
  //  3. anything else (a regular file or a new name) is written to a new
  //     temporary beside it, created exclusively, with the old file's mode
  //     (a new name: 0666 less the umask); when the folder does not allow
  //     it (EACCES, EPERM, EROFS) the file is written directly instead.
  // An existing regular file that may not be written is refused (EACCES),
  // as a direct open would refuse it.  Returns false, with the reason in
  // `error_number`, when nothing could be opened; nothing was touched then.
  bool open_file(std::string_view path);
  // Flushes and closes; a temporary is renamed over its name only when all
  // of that succeeded, else removed.  False (with `error_number`) when
  // anything failed; the output is closed either way.
  bool close();
  // Closes without committing: a temporary is removed, so the old file
  // stays; a file written directly keeps what was written.
  void discard();

  // Text on the current line; the line stays open.
  void put(std::string_view s);
  void put(char c);
  // Bytes that are no text (a picture): written as they are, and never
  // taken for an open line, so that `close` adds no line end to them.
  void put_bytes(const void* p, std::size_t n);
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
  // How a file opened by name is written.
  enum class Mode { plain, forward, temporary };

  void write_through(const char* p, std::size_t n);
  void fail(int e);
  void reset_state();
  friend void discard_uncommitted_files();
  friend bool flush_all_outputs();

  int fd_;
  bool owns_;
  Mode mode_ = Mode::plain;
  bool named_ = false;     // ever opened by name: its writer reports its failures
  std::string path_;       // the name being replaced (temporary mode)
  std::string temp_path_;  // the temporary beside it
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

// Flushes every live output; false when standard output (or an output over
// a descriptor) failed at any time.  Files opened by name report their
// failures to their writer through `close`.
bool flush_all_outputs();

// Removes the temporaries of files opened by name and not yet committed,
// so that a process that ends early leaves the old files as they were.
void discard_uncommitted_files();

}  // namespace zan
