#include "hartab/tool.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "cla/cla.hpp"
#include "hartab/input.hpp"
#include "library/base/escape.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"

namespace zan::hartab {

void start_program(std::string_view name) {
  set_program_name(name);
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) is a failed write like a full disk: the
  // writer names the file instead of the process dying without a word.
  signal(SIGXFSZ, SIG_IGN);
}

void refuse(const std::string& message, int status) {
  err_line(message_prefix() + message);
  terminate_process(status);
}

std::vector<Sample> read_samples_or_refuse() {
  std::vector<Sample> samples;
  SampleReader reader(samples);
  bool ok = false;
  // The samples grow with the input (the text itself is not kept): a limit
  // on the process's memory shows here first.
  try {
    ok = read_samples_from(STDIN_FILENO, reader);
  } catch (const std::bad_alloc&) {
    // An endless item (digits without end) is what filled the memory.
    const std::size_t item = reader.item_bytes();
    refuse("not enough memory to read the input: " + std::to_string(samples.size()) +
           (samples.size() == 1 ? " sample" : " samples") + " read, up to line " +
           std::to_string(reader.line()) +
           (item > 4096 ? " (an item of " + std::to_string(item) + " bytes and more)" : ""));
  }
  if (!ok) refuse(std::string("cannot read standard input: ") + std::strerror(errno));
  if (reader.failed()) refuse(read_error_message(reader.error()));
  if (samples.empty()) refuse("no complete sample (three numbers) in the input");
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

std::int64_t coefficients_or_refuse(std::int32_t hmax) {
  if (!storable_order(hmax)) refuse(too_large_message(hmax));
  const std::int64_t side = 2 * static_cast<std::int64_t>(hmax) + 1;
  return side * side;
}

void check_memory_or_refuse(const std::string& what, std::uint64_t bytes,
                            std::optional<std::uint64_t> available) {
  // A sum that saturated is no size: what it stands for cannot be stored
  // on any machine, whatever the limit.
  if (bytes == ~std::uint64_t{0})
    refuse(what + " needs more memory than any machine has (2^64 bytes or more)");
  if (!available || bytes <= *available) return;
  auto mb = [](std::uint64_t b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(b) / 1e6);
    return std::string(buf);
  };
  refuse(what + " needs " + mb(bytes) + " of memory, but only " + mb(*available) + " are available");
}

void declare_order_and_weight() {
  cla::cla_register("-h", "--hmax", "maximal Fourier coefficient index", cla::cla_kind_integer, "0");
  cla::cla_register("-w", "--wt", "weight for Maximum Entropy restraint", cla::cla_kind_float, "1.0");
}

void refuse_stray_arguments(std::string_view program) {
  const auto stray = cla::cla_free_arguments();
  if (!stray.empty()) {
    refuse("unexpected argument \"" + escape_text(stray.front()) + "\" (see " + std::string(program) +
               " --help)",
           6);
  }
}

void check_order(std::int32_t hmax) {
  if (hmax < 0) refuse("hmax must be 0 or more, not " + std::to_string(hmax));
}

void check_weight(float wt) {
  // -0 compares equal to 0 and stays allowed; NaN cannot come from the
  // registry's reader.
  if (wt < 0.0f) {
    // The shortest text that reads back as the same 4-byte value.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, wt);
    refuse("wt must be 0 or more, not " + std::string(text, r.ptr));
  }
}

int run_guarded(int (*body)(int, char**), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const std::bad_alloc&) {
    err_line(message_prefix() + "not enough memory");
  } catch (const std::exception& e) {
    err_line(message_prefix() + e.what());
  }
  terminate_process(1);
}

}  // namespace zan::hartab
