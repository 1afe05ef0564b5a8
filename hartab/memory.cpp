#include "hartab/memory.hpp"

#include <fstream>
#include <string>

namespace zan::hartab {

namespace {

std::optional<std::uint64_t> meminfo_available() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  while (in >> key >> kb) {
    std::getline(in, unit);
    if (key == "MemAvailable:") return kb * 1024;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> read_number_file(const char* path) {
  std::ifstream in(path);
  std::string s;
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
  auto limit = read_number_file("/sys/fs/cgroup/memory.max");
  if (limit) {
    auto used = read_number_file("/sys/fs/cgroup/memory.current").value_or(0);
    std::uint64_t left = *limit > used ? *limit - used : 0;
    if (!avail || left < *avail) avail = left;
  }
  return avail;
}

std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

}  // namespace zan::hartab
