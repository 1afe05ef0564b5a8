// The one writer for standard output and for files opened by name.  Reports
// are written as lines, lists may leave a line open; the writer remembers
// which, so that a report that follows an unfinished line can end it first.
// It buffers in large blocks and remembers the first write failure, which
// the process exits turn into a failure status instead of a silent success.
//
// A file opened by name is changed only in `close`, and only after the
// whole new text was written without error: a failed write, a `discard` or
// an exit before `close` leaves it byte for byte.  The rules apply to the
// final target of the name:
//  - a regular file with one link, owned by the effective user, or a new
//    name: the text goes to a temporary beside it, which `close` syncs and
//    renames over it;
//  - a symbolic link is opened without truncating it, so that the kernel's
//    permission and protected-link checks apply; its final target (the file
//    of the open descriptor) then follows these rules, and the link stays a
//    link; a dangling link creates its target;
//  - another user's file, as root (whoever may change the owner): the
//    temporary takes the old owner, group, mode (owner and group first, as
//    a change of owner clears the set-ID bits) and extended attributes, then
//    the rename; one's own file keeps its group and attributes the same way;
//  - the copy path, for a hard-linked file, a folder that refuses a
//    temporary, a rename refused with EBUSY (a bind-mounted file) or EXDEV,
//    and the cases above when any of that cannot be given to the temporary
//    or the process may not change the owner: the text is held apart (in
//    memory, or in the temporary that could not be renamed) until `close`;
//    then space is reserved without changing the file's size (fallocate with
//    FALLOC_FL_KEEP_SIZE, the new size checked against the file-size limit
//    by hand, as not every file system checks it there), the text copied
//    over the old, the file cut to the new size and synced.  A file system
//    that cannot reserve space refuses, with the reason, and the old file
//    stays.  The copy is not atomic: a kill or a power loss during it, or a
//    copy-on-write file system (where reserved space is no promise), can
//    leave the file part old and part new;
//  - devices, pipes and the process's own standard streams are written
//    through as the text comes; a name that is standard output starts its
//    text on a fresh line of it.
// The temporary is unnamed where the file system allows (O_TMPFILE, linked
// to a fresh name through /proc/self/fd just before the rename), otherwise
// named after its target (".model.out.<hex>.tmp", cut to fit a file name),
// so that a crash leaves none, or one that says what it belongs to.  The
// file is synced before the rename or after the copy; a failed sync is a
// failed write.
#pragma once

#include <sys/stat.h>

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
  // start, by the rules above.  An existing regular file that may not be
  // written is refused (EACCES), as a direct open would refuse it.  Returns
  // false, with the reason in `error_number`, when nothing could be opened;
  // nothing was touched then.
  bool open_file(std::string_view path);
  // Commits: flushes, syncs, and renames the temporary over the file or
  // copies the held text into it, only when everything before succeeded.
  // False (with `error_number`) when anything failed: the old file is then
  // as it was (but see the copy path above).  Closed either way.
  bool close();
  // Closes without committing: the temporary or the held text is dropped,
  // so the old file stays; a device or pipe keeps what was written.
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
  // How a file opened by name is written: through its descriptor, through
  // out(), to a temporary renamed on commit, or held and copied on commit.
  enum class Mode { plain, forward, temporary, copy };

  bool refuse(int e);
  bool open_new(const std::string& path);
  bool open_link(const std::string& path);
  bool open_regular(const std::string& path, const struct stat& st, int target_fd);
  bool open_copy(const std::string& path, const struct stat& st, int target_fd);
  bool open_through(const std::string& path);
  bool commit_temporary();
  bool commit_copy();
  void drop_file();

  void write_through(const char* p, std::size_t n);
  void fail(int e);
  void reset_state();
  friend void discard_uncommitted_files();
  friend bool flush_all_outputs();

  int fd_;
  bool owns_;
  Mode mode_ = Mode::plain;
  bool named_ = false;     // ever opened by name: its writer reports its failures
  std::string path_;       // the final target being replaced
  std::string temp_path_;  // the named temporary beside it ("" when unnamed)
  int target_fd_ = -1;     // the target, open for the copy path
  bool replaces_ = false;  // the target existed when opened
  unsigned long long target_dev_ = 0, target_ino_ = 0;
  std::string held_;       // the copy path's text until the commit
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
