#include "library/base/output.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <algorithm>
#include <vector>

namespace zan {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;

// Every live output, so that a process exit can flush them all.  Outputs
// are few and long-lived; a plain list is enough.
std::vector<Output*>& live_outputs() {
  static std::vector<Output*> list;
  return list;
}

}  // namespace

Output::Output(int fd, bool owns) : fd_(fd), owns_(owns) {
  buf_.reserve(kBlock);
  live_outputs().push_back(this);
}

Output::~Output() {
  // A replacement nobody committed is abandoned, never half-committed.
  if (mode_ == Mode::temporary || mode_ == Mode::forward) {
    discard();
  } else {
    flush();
    if (owns_ && fd_ >= 0) ::close(fd_);
  }
  auto& list = live_outputs();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

namespace {

// A fresh name beside the target for its temporary: short, whatever the
// target's length, and unlikely to be met twice (O_EXCL decides).
std::string temporary_name(const std::string& dir, unsigned attempt) {
  static unsigned counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto mix = static_cast<unsigned long long>(now) * 0x9E3779B97F4A7C15ull ^
                   (static_cast<unsigned long long>(::getpid()) << 20) ^ (++counter + attempt);
  char buf[32];
  std::snprintf(buf, sizeof buf, ".zan%012llx.tmp", mix & 0xFFFFFFFFFFFFull);
  return dir + buf;
}

bool same_file(const struct stat& a, int fd) {
  struct stat b {};
  return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void Output::reset_state() {
  mode_ = Mode::plain;
  open_ = false;
  failed_ = false;
  errno_ = 0;
  buf_.clear();
  path_.clear();
  temp_path_.clear();
}

void Output::fail(int e) {
  if (!failed_) {
    failed_ = true;
    errno_ = e;
  }
}

bool Output::open_file(std::string_view name) {
  close();
  reset_state();
  named_ = true;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty() || name.back() == '/') {
    errno_ = name.empty() ? ENOENT : EISDIR;
    return false;
  }
  const std::string path(name);

  // 1. Our own standard output or standard error, under any name.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    if (same_file(target, STDOUT_FILENO)) {
      mode_ = Mode::forward;
      return true;
    }
    if (same_file(target, STDERR_FILENO)) {
      fd_ = STDERR_FILENO;
      owns_ = false;
      return true;
    }
  }

  // 2. Names a rename would break: written in place.
  struct stat st {};
  bool exists = true;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      errno_ = errno;
      return false;
    }
    exists = false;
  }
  const bool in_place = exists && (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || st.st_nlink > 1 ||
                                   st.st_uid != ::geteuid());
  auto open_directly = [&]() {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      errno_ = errno;
      return false;
    }
    fd_ = fd;
    owns_ = true;
    return true;
  };
  if (in_place) return open_directly();

  // 3. A temporary beside the name, renamed over it on commit.
  if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    errno_ = errno;
    return false;
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  int fd = -1;
  std::string temp;
  // Created no more open than the old file, so that nobody it shuts out can
  // open the temporary before it takes the old mode and then read the text.
  const mode_t create_mode = exists ? (st.st_mode & 0777) : 0666;
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = temporary_name(dir, attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int e = errno;
    if (e == EACCES || e == EPERM || e == EROFS) return open_directly();
    errno_ = e;
    return false;
  }
  if (exists) {
    // Keep the old file's permissions, and its group where we may.
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
      errno_ = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Not a member of the old group: the file takes ours.
    }
  }
  fd_ = fd;
  owns_ = true;
  mode_ = Mode::temporary;
  path_ = path;
  temp_path_ = std::move(temp);
  return true;
}

bool Output::close() {
  if (mode_ == Mode::forward) {
    Output& o = out();
    if (open_) o.end_line();
    const bool ok = o.flush();
    if (!ok) fail(o.error_number());
    mode_ = Mode::plain;
    open_ = false;
    return ok;
  }
  bool ok = flush();
  if (owns_ && fd_ >= 0 && ::close(fd_) != 0 && ok) {
    fail(errno);
    ok = false;
  }
  if (owns_) fd_ = -1;
  owns_ = false;
  open_ = false;
  if (mode_ == Mode::temporary) {
    if (ok && ::rename(temp_path_.c_str(), path_.c_str()) != 0) {
      fail(errno);
      ok = false;
    }
    if (!ok) ::unlink(temp_path_.c_str());
    mode_ = Mode::plain;
    path_.clear();
    temp_path_.clear();
  }
  return ok;
}

void Output::discard() {
  if (mode_ == Mode::temporary) {
    buf_.clear();
    if (fd_ >= 0) ::close(fd_);
    ::unlink(temp_path_.c_str());
    fd_ = -1;
    owns_ = false;
    open_ = false;
    mode_ = Mode::plain;
    path_.clear();
    temp_path_.clear();
    return;
  }
  close();
}

void Output::put(std::string_view s) {
  if (s.empty()) return;
  open_ = s.back() != '\n';
  if (mode_ == Mode::forward) {
    out().put(s);
    return;
  }
  if (buf_.size() + s.size() > kBlock) {
    flush();
    if (s.size() >= kBlock) {
      write_through(s.data(), s.size());
      return;
    }
  }
  buf_.append(s);
}

void Output::put(char c) { put(std::string_view(&c, 1)); }

void Output::put_bytes(const void* p, std::size_t n) {
  put(std::string_view(static_cast<const char*>(p), n));
  open_ = false;
  if (mode_ == Mode::forward) out().open_ = false;
}

void Output::end_line() {
  if (mode_ == Mode::forward) {
    out().put('\n');
    open_ = false;
    return;
  }
  buf_.push_back('\n');
  open_ = false;
  if (buf_.size() >= kBlock) flush();
}

bool Output::flush() {
  if (!buf_.empty()) {
    write_through(buf_.data(), buf_.size());
    buf_.clear();
  }
  return !failed_;
}

void Output::reset() {
  buf_.clear();
  open_ = false;
  failed_ = false;
  errno_ = 0;
}

void Output::write_through(const char* p, std::size_t n) {
  if (failed_ || fd_ < 0) {
    if (fd_ < 0 && !failed_) {
      failed_ = true;
      errno_ = EBADF;
    }
    return;
  }
  // Standard error after what standard output holds, in writing order.
  if (fd_ == STDERR_FILENO && this != &out()) out().flush();
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      errno_ = errno;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

Output& out() {
  static Output stdout_output(STDOUT_FILENO);
  return stdout_output;
}

void err_line(std::string_view s) {
  out().flush();
  std::string line(s);
  line.push_back('\n');
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t w = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    done += static_cast<std::size_t>(w);
  }
}

bool flush_all_outputs() {
  bool ok = true;
  for (Output* o : live_outputs()) {
    const bool flushed = o->flush();
    // A file opened by name is its writer's to report (through close).
    if (!o->named_) ok = flushed && ok;
  }
  return ok;
}

void discard_uncommitted_files() {
  for (Output* o : live_outputs())
    if (o->mode_ == Output::Mode::temporary) o->discard();
}

}  // namespace zan
