#include "library/base/output.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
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
  if (mode_ == Mode::temporary || mode_ == Mode::copy || mode_ == Mode::forward) {
    discard();
  } else {
    flush();
    if (owns_ && fd_ >= 0) ::close(fd_);
  }
  auto& list = live_outputs();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

namespace {

// The longest file name the folder takes.
std::size_t name_max(const std::string& dir) {
  const long m = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  return m > 0 ? static_cast<std::size_t>(m) : std::size_t{255};
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh name beside the target for its temporary, ".<target>.<hex>.tmp",
// so that one left by a crash says what it belongs to; the target's name is
// cut (at a character, not inside one) to fit the folder's name length.
std::string temporary_name(const std::string& dir, const std::string& base, unsigned attempt) {
  static unsigned counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto mix = (static_cast<unsigned long long>(now) ^ (static_cast<unsigned long long>(::getpid()) << 20) ^
                    (++counter + attempt)) *
                   0x9E3779B97F4A7C15ull;
  char tail[32];
  std::snprintf(tail, sizeof tail, ".%012llx.tmp", (mix >> 16) & 0xFFFFFFFFFFFFull);
  const std::size_t max = name_max(dir);
  std::string stem = base;
  const std::size_t room = max > std::strlen(tail) + 1 ? max - std::strlen(tail) - 1 : 0;
  if (stem.size() > room) {
    stem.resize(room);
    // Never end inside a UTF-8 character.
    std::size_t k = stem.size();
    while (k > 0 && (static_cast<unsigned char>(stem[k - 1]) & 0xC0) == 0x80) --k;
    if (k > 0 && static_cast<unsigned char>(stem[k - 1]) >= 0xC0) {
      const unsigned char lead = static_cast<unsigned char>(stem[k - 1]);
      const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (stem.size() - (k - 1) < len) stem.resize(k - 1);
    }
  }
  return dir + "." + stem + tail;
}

std::string proc_fd_name(int fd) {
  char name[40];
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  return name;
}

// A new temporary in `dir`, no more open than `mode` (less the umask), so
// that nobody the old file shuts out can open it and read the new text:
// unnamed where the file system allows and can link it later, else named
// after the target in `named`.  -1 with errno when none can be made.
int create_temporary(const std::string& dir, const std::string& base, mode_t mode, std::string& named) {
  named.clear();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd >= 0) {
    if (::faccessat(AT_FDCWD, proc_fd_name(fd).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return fd;
    ::close(fd);  // no /proc to link it through: a named one instead
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporary_name(dir, base, attempt);
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      named = std::move(temp);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int write_all_at(int fd, const char* p, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    p += w;
    at += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

// Replaces the contents of the regular file open on `fd` by n bytes, from
// `text` or else read from `source`: space reserved first without changing
// the size, so that a full file system or a size limit refuses before the
// first byte changes; then the copy, the cut to the new size and the sync.
// 0, or the errno of the step that failed.
int copy_over(int fd, off_t n, const char* text, int source) {
  rlimit lim{};
  // The kernel checks the size limit on writes, but not every file system
  // checks it when reserving space.
  if (::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(n) > static_cast<unsigned long long>(lim.rlim_cur))
    return EFBIG;
  if (n > 0) {
    int r;
    while ((r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, n)) != 0 && errno == EINTR) {
    }
    if (r != 0) return errno;
  }
  if (text != nullptr) {
    if (int e = write_all_at(fd, text, static_cast<std::size_t>(n), 0)) return e;
  } else {
    std::vector<char> block(std::size_t{1} << 20);
    off_t at = 0;
    while (at < n) {
      const std::size_t want = static_cast<std::size_t>(std::min<off_t>(n - at, static_cast<off_t>(block.size())));
      const ssize_t r = ::pread(source, block.data(), want, at);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return r < 0 ? errno : EIO;
      if (int e = write_all_at(fd, block.data(), static_cast<std::size_t>(r), at)) return e;
      at += r;
    }
  }
  if (::ftruncate(fd, n) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// Gives the temporary the old file's extended attributes (access lists,
// labels, capabilities), dropping any it was born with that the old file
// lacks.  False when that cannot be done.
bool copy_xattrs(const std::string& from, int to) {
  auto names_of = [](ssize_t size, const std::vector<char>& buf) {
    std::vector<std::string> names;
    for (ssize_t i = 0; i < size;) {
      names.emplace_back(buf.data() + i);
      i += static_cast<ssize_t>(names.back().size()) + 1;
    }
    return names;
  };
  auto list = [](auto&& call, std::vector<char>& buf) -> ssize_t {
    for (int tries = 0; tries < 8; ++tries) {
      const ssize_t size = call(nullptr, 0);
      if (size <= 0) return size;
      buf.resize(static_cast<std::size_t>(size));
      const ssize_t got = call(buf.data(), buf.size());
      if (got >= 0 || errno != ERANGE) return got;
    }
    return -1;
  };
  std::vector<char> buf, tbuf;
  const ssize_t size = list([&](char* b, std::size_t n) { return ::llistxattr(from.c_str(), b, n); }, buf);
  if (size < 0) return errno == ENOTSUP;  // a file system without them
  const ssize_t tsize = list([&](char* b, std::size_t n) { return ::flistxattr(to, b, n); }, tbuf);
  if (tsize < 0 && errno != ENOTSUP) return false;
  const auto names = names_of(size, buf);
  for (const auto& name : names_of(std::max<ssize_t>(tsize, 0), tbuf)) {
    if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(to, name.c_str()) != 0)
      return false;
  }
  for (const auto& name : names) {
    std::vector<char> value, have;
    const ssize_t vn = list([&](char* b, std::size_t n) { return ::lgetxattr(from.c_str(), name.c_str(), b, n); }, value);
    if (vn < 0) return false;
    const ssize_t hn = list([&](char* b, std::size_t n) { return ::fgetxattr(to, name.c_str(), b, n); }, have);
    if (hn == vn && std::equal(value.begin(), value.begin() + vn, have.begin())) continue;
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(vn), 0) != 0) return false;
  }
  return true;
}

bool same_file(const struct stat& a, int fd) {
  struct stat b {};
  return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a chain of symbolic links ends at, when that name does not
// exist: the file a write through the chain creates.
int dangling_target(const std::string& path, std::string& final) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      final = p;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) return EEXIST;  // it appeared meanwhile
    std::vector<char> buf(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= buf.size()) return ENAMETOOLONG;
    const std::string to(buf.data(), static_cast<std::size_t>(n));
    p = !to.empty() && to[0] == '/' ? to : folder_of(p) + to;
  }
  return ELOOP;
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
  held_.clear();
  held_.shrink_to_fit();
  target_fd_ = -1;
  replaces_ = false;
  target_dev_ = target_ino_ = 0;
}

void Output::fail(int e) {
  if (!failed_) {
    failed_ = true;
    errno_ = e;
  }
}

bool Output::refuse(int e) {
  errno_ = e;
  return false;
}

bool Output::open_file(std::string_view name) {
  close();
  reset_state();
  named_ = true;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty() || name.back() == '/') return refuse(name.empty() ? ENOENT : EISDIR);
  const std::string path(name);

  // Our own standard output or standard error, under any name.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    if (same_file(target, STDOUT_FILENO)) {
      // The file's text starts on a line of its own.
      if (out().line_open()) out().end_line();
      mode_ = Mode::forward;
      return true;
    }
    if (same_file(target, STDERR_FILENO)) {
      fd_ = STDERR_FILENO;
      owns_ = false;
      return true;
    }
  }

  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? open_new(path) : refuse(errno);
  if (S_ISLNK(st.st_mode)) return open_link(path);
  if (S_ISREG(st.st_mode)) return open_regular(path, st, -1);
  return open_through(path);
}

// A name that does not exist yet: a temporary beside it, renamed to it.
bool Output::open_new(const std::string& path) {
  std::string named;
  const int fd = create_temporary(folder_of(path), base_of(path), 0666, named);
  if (fd < 0) return refuse(errno);
  fd_ = fd;
  owns_ = true;
  mode_ = Mode::temporary;
  path_ = path;
  temp_path_ = std::move(named);
  return true;
}

bool Output::open_link(const std::string& path) {
  // Opened as a write would open it, so that the kernel decides whether
  // this process may follow the link and write its target; not truncated,
  // and not waiting for the reader of a pipe.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) {
      std::string final;
      if (const int d = dangling_target(path, final)) return refuse(d == EEXIST ? ENOENT : d);
      return open_new(final);
    }
    if (e == ENXIO) return open_through(path);  // a pipe without a reader yet: wait, as a plain open does
    if (e == ETXTBSY) {
      // A running program: it cannot be written, but it can be replaced.
      char* real = ::realpath(path.c_str(), nullptr);
      struct stat rst {};
      const bool ok = real != nullptr && ::lstat(real, &rst) == 0 && S_ISREG(rst.st_mode);
      const std::string final = ok ? std::string(real) : std::string();
      std::free(real);
      return ok ? open_regular(final, rst, -1) : refuse(e);
    }
    return refuse(e);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat fst {};
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, &fst) != 0) {
    const int e = errno;
    ::close(fd);
    return refuse(e);
  }
  if (!S_ISREG(fst.st_mode)) {
    fd_ = fd;
    owns_ = true;
    return true;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  struct stat rst {};
  const bool same = real != nullptr && ::lstat(real, &rst) == 0 && rst.st_dev == fst.st_dev && rst.st_ino == fst.st_ino;
  const std::string final = real != nullptr ? std::string(real) : path;
  std::free(real);
  // The links changed meanwhile: only the open file is sure to be the one
  // the name gave, and it can only be written in place.
  if (!same) return open_copy(final, fst, fd);
  return open_regular(final, fst, fd);
}

// A regular file by its final name (no link); target_fd, when not -1, is
// the file already open for writing.
bool Output::open_regular(const std::string& path, const struct stat& st, int target_fd) {
  if (st.st_nlink > 1) return open_copy(path, st, target_fd);
  if (target_fd < 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return refuse(errno);
  std::string named;
  const int fd = create_temporary(folder_of(path), base_of(path), st.st_mode & 0777, named);
  if (fd < 0) return open_copy(path, st, target_fd);
  // The old file's owner and group first (a change of owner clears the
  // set-user-ID bits that the mode then restores), then its mode and its
  // extended attributes.
  struct stat tst {};
  bool given = ::fstat(fd, &tst) == 0;
  if (given && (tst.st_uid != st.st_uid || tst.st_gid != st.st_gid))
    given = ::fchown(fd, tst.st_uid == st.st_uid ? static_cast<uid_t>(-1) : st.st_uid,
                     tst.st_gid == st.st_gid ? static_cast<gid_t>(-1) : st.st_gid) == 0;
  given = given && ::fchmod(fd, st.st_mode & 07777) == 0;
  given = given && copy_xattrs(path, fd);
  if (!given) {
    ::close(fd);
    if (!named.empty()) ::unlink(named.c_str());
    return open_copy(path, st, target_fd);
  }
  fd_ = fd;
  owns_ = true;
  mode_ = Mode::temporary;
  path_ = path;
  temp_path_ = std::move(named);
  target_fd_ = target_fd;
  replaces_ = true;
  target_dev_ = st.st_dev;
  target_ino_ = st.st_ino;
  return true;
}

// The file is written in place at the commit; until then the text is held.
bool Output::open_copy(const std::string& path, const struct stat& st, int target_fd) {
  if (target_fd < 0) {
    target_fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (target_fd < 0) return refuse(errno);
    struct stat now {};
    const bool seen = ::fstat(target_fd, &now) == 0;
    if (!seen || !S_ISREG(now.st_mode)) {
      // Something else took the name meanwhile.
      const int e = seen ? EAGAIN : errno;
      ::close(target_fd);
      return refuse(e);
    }
    // Another regular file took the name meanwhile: it is the one written.
    return open_copy(path, now, target_fd);
  }
  fd_ = -1;
  owns_ = false;
  mode_ = Mode::copy;
  path_ = path;
  target_fd_ = target_fd;
  replaces_ = true;
  target_dev_ = st.st_dev;
  target_ino_ = st.st_ino;
  return true;
}

// Devices, pipes, sockets: written as the text comes.
bool Output::open_through(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return refuse(e);
  }
  // A regular file took the name meanwhile: never written over in place.
  if (S_ISREG(st.st_mode)) return open_copy(path, st, fd);
  fd_ = fd;
  owns_ = true;
  return true;
}

void Output::drop_file() {
  if (owns_ && fd_ >= 0) ::close(fd_);
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  if (target_fd_ >= 0) ::close(target_fd_);
  fd_ = -1;
  owns_ = false;
  open_ = false;
  mode_ = Mode::plain;
  path_.clear();
  temp_path_.clear();
  target_fd_ = -1;
  held_.clear();
  held_.shrink_to_fit();
  buf_.clear();
}

bool Output::commit_temporary() {
  bool ok = flush();
  if (ok && ::fsync(fd_) != 0) fail(errno);
  ok = !failed_;
  if (ok && temp_path_.empty()) {
    // The unnamed temporary gets a name of its own just before the rename.
    const std::string proc = proc_fd_name(fd_);
    const std::string dir = folder_of(path_), base = base_of(path_);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      std::string name = temporary_name(dir, base, attempt);
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_path_ = std::move(name);
        break;
      }
      if (errno != EEXIST || attempt == 99) {
        fail(errno);
        break;
      }
    }
    ok = !failed_;
  }
  if (ok) {
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
      const int e = errno;
      int target = target_fd_;
      target_fd_ = -1;
      // A file that cannot be renamed over (a bind-mounted file, one on a
      // file system of its own) takes the synced text by the copy path.
      if ((e == EBUSY || e == EXDEV) && target < 0) {
        target = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        struct stat st {};
        if (target >= 0 && (::fstat(target, &st) != 0 || st.st_dev != target_dev_ || st.st_ino != target_ino_)) {
          ::close(target);
          target = -1;
        }
      }
      if ((e == EBUSY || e == EXDEV) && replaces_ && target >= 0) {
        struct stat tst {};
        const int c = ::fstat(fd_, &tst) == 0 ? copy_over(target, tst.st_size, nullptr, fd_) : errno;
        if (c != 0) fail(c);
        if (::close(target) != 0 && c == 0) fail(errno);
      } else {
        if (target >= 0) ::close(target);
        fail(e);
      }
      ::unlink(temp_path_.c_str());
      ok = !failed_;
    }
    temp_path_.clear();
  }
  // A failure before the rename leaves temp_path_ for drop_file to remove.
  return ok;
}

bool Output::commit_copy() {
  const bool ok = flush();
  if (ok) {
    if (const int e = copy_over(target_fd_, static_cast<off_t>(held_.size()), held_.data(), -1)) fail(e);
  }
  const int fd = target_fd_;
  target_fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  return !failed_;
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
  if (mode_ == Mode::temporary || mode_ == Mode::copy) {
    const bool ok = mode_ == Mode::temporary ? commit_temporary() : commit_copy();
    drop_file();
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
  return ok;
}

void Output::discard() {
  if (mode_ == Mode::temporary || mode_ == Mode::copy) {
    drop_file();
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
  if (mode_ == Mode::copy) {
    if (failed_) return;
    try {
      held_.append(p, n);
    } catch (const std::bad_alloc&) {
      fail(ENOMEM);
    }
    return;
  }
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
    if (o->mode_ == Output::Mode::temporary || o->mode_ == Output::Mode::copy) o->discard();
}

}  // namespace zan
