// The number reader on arbitrary items, checked against the C library's
// conversions, and the Fw.d formatter on every value read.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "fuzz/harness.hpp"
#include "library/base/format.hpp"
#include "library/base/numread.hpp"

namespace {

using zan::fuzz::check;

bool digit(char c) { return c >= '0' && c <= '9'; }

// The reader's float grammar, written out again independently; the text
// with "e" for the exponent letter, or nothing.
std::optional<std::string> c_form(const std::string& s) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && digit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  std::string t = s.substr(0, i);
  if (i < n && std::strchr("eEdD", s[i]) != nullptr && s[i] != '\0') {
    t += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) t += s[i++];
    std::size_t e = 0;
    while (i < n && digit(s[i])) t += s[i++], ++e;
    if (e == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  return t;
}

template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
void check_float(const std::string& item, const std::optional<std::string>& c) {
  const std::optional<T> v = zan::parse_number<T>(item);
  if (!c) {
    check(!v, "a text outside the grammar was read as a number");
    return;
  }
  errno = 0;
  char* end = nullptr;
  const T ref = sizeof(T) == 4 ? static_cast<T>(std::strtof(c->c_str(), &end))
                               : static_cast<T>(std::strtod(c->c_str(), &end));
  check(end == c->c_str() + c->size(), "the C library stopped inside a valid number");
  if (std::isinf(ref)) {
    check(!v, "a value beyond the finite range was read");
    return;
  }
  check(v.has_value(), "a number the C library reads was refused");
  check(same_bits(*v, ref), "the value differs from the correctly rounded one");
}

void check_integer(const std::string& item) {
  bool form = !item.empty();
  std::size_t i = (form && (item[0] == '+' || item[0] == '-')) ? 1 : 0;
  if (i == item.size()) form = false;
  for (std::size_t k = i; k < item.size() && form; ++k) form = digit(item[k]);
  const auto v32 = zan::parse_number<std::int32_t>(item);
  const auto v64 = zan::parse_number<std::int64_t>(item);
  if (!form) {
    check(!v32 && !v64, "a text that is no integer was read as one");
    return;
  }
  errno = 0;
  const long long ref = std::strtoll(item.c_str(), nullptr, 10);
  if (errno == ERANGE) {
    check(!v64 && !v32, "an integer beyond 64 bits was read");
    return;
  }
  check(v64 == ref, "64-bit integer differs");
  const bool fits = ref >= INT32_MIN && ref <= INT32_MAX;
  check(fits ? v32 == ref : !v32, "32-bit integer differs or exceeds its range");
}

// Fw.d: exactly w characters, asterisks only when the nearest value with d
// decimals does not fit, and otherwise that value.
void check_fixed(double v, int w, int d) {
  const std::string s = zan::fmt_f(v, w, d);
  check(static_cast<int>(s.size()) == w, "Fw.d field width");
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  std::string want = buf;
  if (d == 0) want += '.';
  if (static_cast<int>(want.size()) > w) {
    // The one character that may go: the 0 before the point.
    const std::size_t z = want[0] == '-' ? 1 : 0;
    if (want.compare(z, 2, "0.") == 0) want.erase(z, 1);
  }
  if (static_cast<int>(want.size()) > w) {
    check(s == std::string(static_cast<std::size_t>(w), '*'), "Fw.d of a value too wide");
    return;
  }
  check(s.substr(static_cast<std::size_t>(w) - want.size()) == want, "Fw.d digits");
  const double back = std::strtod(s.c_str(), nullptr);
  const double half = 0.5 * std::pow(10.0, -d);
  check(std::fabs(back - v) <= half * (1 + 1e-9) + 4 * std::fabs(v) * 1e-16, "Fw.d is not the nearest value");
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  const std::string item = zan::fuzz::as_text(data, size);
  const auto c = c_form(item);
  check_float<float>(item, c);
  check_float<double>(item, c);
  check_integer(item);
  // The first item of a value, as the registry reads it: never past its end.
  (void)zan::read_first_number<double>(item);
  (void)zan::read_first_number<std::int32_t>(item);
  if (auto v = zan::parse_number<double>(item); v && size > 0) {
    const int w = 1 + data[0] % 40;
    const int d = data[size - 1] % (w < 18 ? w : 18);
    check_fixed(*v, w, d);
  }
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(numread, one_input)
