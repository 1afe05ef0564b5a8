/*
 * Starts from the figure in /proc/meminfo and lets each limit that can be read lower it through
 * one helper. A source that is missing or unreadable is skipped, so the result may rest on any one
 * of them. The checked operations stand apart and keep no state.
 */
#include "hartab/memory.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <utility>
#include <string>

namespace zan::hartab {

namespace {

std::optional<std::uint64_t> meminfo_available() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  while (in >> key >> kb) {
    // Takes the rest of the line, a unit or nothing, so that the next key is read from a new line.
    std::getline(in, unit);
    if (key == "MemAvailable:") return kb * 1024;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> read_number_file(const char* path) {
  std::ifstream in(path);
  std::string s;
  // "max" is how the control group writes that no limit is set.
  if (!(in >> s) || s == "max") return std::nullopt;
  try {
    return std::stoull(s);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint64_t> available_memory() {
  auto avail = meminfo_available();
  auto bound = [&avail](std::uint64_t left) {
    // Only lowers the figure, except that the first one known is taken as it is.
    if (!avail || left < *avail) avail = left;
  };
  auto limit = read_number_file("/sys/fs/cgroup/memory.max");
  if (limit) {
    auto used = read_number_file("/sys/fs/cgroup/memory.current").value_or(0);
    // The values are unsigned: usage above the limit would wrap round to a huge remainder, so it
    // counts as 0 left.
    bound(*limit > used ? *limit - used : 0);
  }
  // The process's own limits (ulimit -v, ulimit -d) refuse an allocation
  // long before the machine runs short: what is left of each, from the
  // address space and the data segment in use (/proc/self/statm, pages).
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  // Only size and data are used, but data is the sixth field, so those between must be read too.
  if (statm >> size >> resident >> shared >> text >> lib >> data) {
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::pair<int, std::uint64_t> limits[] = {{RLIMIT_AS, size * page}, {RLIMIT_DATA, data * page}};
    for (const auto& [resource, used] : limits) {
      rlimit rl{};
      // rlim_cur is the soft limit, the one the kernel enforces.
      if (getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        const auto cap = static_cast<std::uint64_t>(rl.rlim_cur);
        bound(cap > used ? cap - used : 0);
      }
    }
  }
  return avail;
}

std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) {
  // 2^32 times 2^32 is 2^64, one more than the largest value, and so comes back empty.
  std::uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

}  // namespace zan::hartab
