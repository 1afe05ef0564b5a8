#include "library/base/output.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
  flush();
  if (owns_ && fd_ >= 0) ::close(fd_);
  auto& list = live_outputs();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool Output::open_file(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  fd_ = fd;
  owns_ = true;
  open_ = false;
  failed_ = false;
  errno_ = 0;
  return true;
}

bool Output::close() {
  bool ok = flush();
  if (owns_ && fd_ >= 0 && ::close(fd_) != 0 && ok) {
    failed_ = true;
    errno_ = errno;
    ok = false;
  }
  if (owns_) fd_ = -1;
  owns_ = false;
  open_ = false;
  return ok;
}

void Output::put(std::string_view s) {
  if (s.empty()) return;
  open_ = s.back() != '\n';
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

void Output::end_line() {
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
  for (Output* o : live_outputs()) ok = o->flush() && ok;
  return ok;
}

}  // namespace zan
