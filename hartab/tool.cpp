#include "hartab/tool.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "hartab/input.hpp"
#include "hartab/memory.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"

namespace zan::hartab {

void refuse_as(std::string_view program, const std::string& message, int status) {
  err_line(std::string(program) + ": " + message);
  terminate_process(status);
}

std::vector<Sample> read_samples_or_refuse(std::string_view program) {
  std::string text;
  if (!read_all(STDIN_FILENO, text)) {
    refuse_as(program, std::string("cannot read standard input: ") + std::strerror(errno));
  }
  std::vector<Sample> samples;
  ReadError error;
  bool ok = false;
  try {
    ok = read_samples(text, samples, error);
  } catch (const std::bad_alloc&) {
    refuse_as(program, "not enough memory for " + std::to_string(samples.size()) + " samples and more");
  }
  if (!ok) {
    if (error.text.empty()) {
      refuse_as(program, "read error on line " + std::to_string(error.line) + ": empty item between commas");
    }
    refuse_as(program, "read error on line " + std::to_string(error.line) + ": \"" + error.text +
                           "\" is not a number");
  }
  if (samples.empty()) refuse_as(program, "no complete sample (three numbers) in the input");
  return samples;
}

bool storable_order(std::int32_t hmax) {
  if (hmax < 0) return false;
  const std::uint64_t side = 2 * static_cast<std::uint64_t>(hmax) + 1;
  auto n = checked_mul(side, side);
  auto nn = n ? checked_mul(*n, *n) : std::nullopt;
  return nn && *n <= 0x7fffffffu && checked_mul(*nn, sizeof(double));
}

std::string too_large_message(std::int32_t hmax) {
  return "hmax " + std::to_string(hmax) + " is too large: its normal matrix cannot be stored";
}

std::int64_t coefficients_or_refuse(std::string_view program, std::int32_t hmax) {
  if (!storable_order(hmax)) refuse_as(program, too_large_message(hmax));
  const std::int64_t side = 2 * static_cast<std::int64_t>(hmax) + 1;
  return side * side;
}

void check_memory_or_refuse(std::string_view program, const std::string& what, std::uint64_t bytes) {
  auto avail = available_memory();
  if (!avail || bytes <= *avail) return;
  auto mb = [](std::uint64_t b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(b) / 1e6);
    return std::string(buf);
  };
  refuse_as(program, what + " needs " + mb(bytes) + " of memory, but only " + mb(*avail) + " are available");
}

}  // namespace zan::hartab
