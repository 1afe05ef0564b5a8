#include "hartab/tool.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <exception>
#include <new>

#include "cla/cla.hpp"
#include "hartab/input.hpp"
#include "library/base/escape.hpp"
#include "library/base/numread.hpp"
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

namespace {

// One warning, for the first line that looks written with decimal commas.
void warn_decimal_comma(const DecimalCommaWatch& w) {
  if (w.line() == 0) return;
  constexpr std::size_t shown = 40;
  const std::string_view line = w.start();
  err_line(message_prefix() + "warning: line " + std::to_string(w.line()) + " (\"" +
           escape_text(line.substr(0, shown)) + (line.size() > shown ? "\xe2\x80\xa6" : "") +
           "\") has a comma between two digits: commas separate numbers, they are no decimal point");
}

}  // namespace

std::vector<Sample> read_samples_or_refuse() {
  note_terminal_input();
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
  warn_decimal_comma(reader.commas());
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
    if (auto hint = stray_file_hint(program, stray.front())) err_line(message_prefix() + *hint);
    refuse("unexpected argument \"" + escape_text(stray.front()) + "\" (see " + std::string(program) +
               " --help)",
           6);
  }
}

void check_order(std::int32_t hmax) {
  if (hmax < 0) refuse("hmax must be 0 or more, not " + std::to_string(hmax));
}

void declare_version() {
  cla::cla_register("-V", "--version", "print the program's version and end", cla::cla_kind_flag, ".false.");
}

std::string version_line(std::string_view program) { return std::string(program) + " " + ZAN_VERSION; }

void answer_version(std::string_view program) {
  bool asked = false;
  cla::cla_get_flag("-V", asked);
  if (!asked) return;
  out().line(version_line(program));
  terminate_process(0);  // 1 with a message when the line could not be written
}

void note_terminal_input() {
  if (isatty(STDIN_FILENO) != 1) return;
  err_line(message_prefix() +
           "reading the samples from the terminal (angle, angle, value a line); end them with Ctrl-D");
}

std::optional<std::string> stray_file_hint(std::string_view program, const std::string& argument) {
  struct stat st;
  if (argument.empty() || ::stat(argument.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return "the samples are read from standard input: " + std::string(program) + " < " + escape_text(argument);
}

namespace {

// What the type is called in a refusal.
template <class T>
constexpr const char* type_name() {
  if constexpr (std::is_same_v<T, float>) return "a 4-byte float";
  if constexpr (std::is_same_v<T, double>) return "an 8-byte float";
  if constexpr (std::is_same_v<T, std::int64_t>) return "an 8-byte integer";
  return "a 4-byte integer";
}

// Whether the item has the form of a number whatever its size, so that a
// refusal can say "in range": a whole number's (sign, digits), or the
// sample reader's float form.
bool number_form(std::string_view s, bool whole) {
  if (!whole) return has_number_form(s);
  const std::size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  return i < s.size() && std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(),
                                     [](char c) { return c >= '0' && c <= '9'; });
}

// The registry's long key of the keyed entry `key` (the last match, as the
// getters take it), or the key itself.
std::string option_name(std::string_view key) {
  std::string name(key);
  for (std::int32_t i = 0; i < cla::cla_num; ++i) {
    const cla::cla_entry& e = cla::cla_registry[i];
    if (cla::key_arg_match(e.key.view(), e.longkey.view(), key)) name = std::string(e.longkey.trimmed());
  }
  return name;
}

}  // namespace

template <class T>
std::string option_value_note(std::string_view option, std::string_view value) {
  const std::string shown = "\"" + escape_text(value) + "\"";
  std::size_t b = 0;
  while (b < value.size() && value[b] == ' ') ++b;
  if (b == value.size()) return std::string(option) + " has no value";
  if (value[b] == ',' || value[b] == '/') {
    return "warning: " + std::string(option) + " " + shown +
           " has no number before its comma or slash: the option keeps its default";
  }
  std::size_t e = b;
  while (e < value.size() && value[e] != ' ' && value[e] != ',' && value[e] != '/') ++e;
  const std::string_view item = value.substr(b, e - b);
  const ReadResult<T> r = read_first_number<T>(value);
  if (r.status != ReadStatus::value) {
    const bool whole = std::is_integral_v<T>;
    std::string why;
    if (number_form(item, whole)) {
      why = std::string("is not ") + type_name<T>() + " in range";
    } else if (whole && number_form(item, false)) {
      why = "is not a whole number";
    } else {
      why = "is not a number";
    }
    return std::string(option) + " " + shown + " " + why;
  }
  std::size_t rest = e;
  while (rest < value.size() && value[rest] == ' ') ++rest;
  if (rest == value.size()) return "";
  return "warning: " + std::string(option) + " " + shown + " is read as " + escape_text(item) +
         "; what follows the number is ignored";
}

template <class T>
void check_option_value(std::string_view key) {
  FixedText<80> value;
  cla::cla_get_char(key, value);
  if (value.trimmed().find(cla::cla_empty.trimmed()) != std::string_view::npos) return;
  const std::string note = option_value_note<T>(option_name(key), value.trimmed());
  if (!note.empty()) err_line(message_prefix() + note);
}

template std::string option_value_note<std::int32_t>(std::string_view, std::string_view);
template std::string option_value_note<float>(std::string_view, std::string_view);
template void check_option_value<std::int32_t>(std::string_view);
template void check_option_value<float>(std::string_view);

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
