#include "library/base/numread.hpp"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace zan {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the float grammar and returns the text in the form from_chars
// takes: no leading "+", "E" for the exponent letter.  Empty when the item
// is not a float.
std::string float_text(std::string_view item) {
  std::size_t i = 0, n = item.size();
  std::string t;
  if (i < n && (item[i] == '+' || item[i] == '-')) {
    if (item[i] == '-') t.push_back('-');
    ++i;
  }
  std::size_t mant_digits = 0;
  while (i < n && is_digit(item[i])) {
    t.push_back(item[i++]);
    ++mant_digits;
  }
  if (i < n && item[i] == '.') {
    t.push_back(item[i++]);
    while (i < n && is_digit(item[i])) {
      t.push_back(item[i++]);
      ++mant_digits;
    }
  }
  if (mant_digits == 0) return {};
  if (i < n && (item[i] == 'e' || item[i] == 'E' || item[i] == 'd' || item[i] == 'D')) {
    t.push_back('e');
    ++i;
    if (i < n && (item[i] == '+' || item[i] == '-')) t.push_back(item[i++]);
    std::size_t exp_digits = 0;
    while (i < n && is_digit(item[i])) {
      t.push_back(item[i++]);
      ++exp_digits;
    }
    if (exp_digits == 0) return {};
  }
  if (i != n) return {};
  return t;
}

// Whether the value of a float text (as float_text leaves it, not zero) is
// below 1 in magnitude: 0.d1d2... times 10^D with d1 the first non-zero
// digit, and D = (digits before the point from d1 on, or minus the zeros
// after the point before d1) + the written exponent, which saturates so that
// no length of text overflows the sum.
bool below_one(std::string_view t) {
  std::size_t i = t[0] == '-' ? 1 : 0;
  const std::size_t n = t.size();
  std::int64_t position = 0;
  bool seen = false;  // the first non-zero digit
  for (; i < n && is_digit(t[i]); ++i) {
    if (t[i] != '0') seen = true;
    if (seen) ++position;
  }
  if (i < n && t[i] == '.') {
    for (++i; i < n && is_digit(t[i]); ++i) {
      if (t[i] != '0') seen = true;
      if (!seen) --position;
    }
  }
  if (!seen) return true;  // zero
  std::int64_t exponent = 0;
  if (i < n && t[i] == 'e') {
    ++i;
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    constexpr std::int64_t cap = std::int64_t{1} << 40;  // beyond any text's length
    for (; i < n && is_digit(t[i]); ++i) {
      exponent = std::min(cap, exponent * 10 + (t[i] - '0'));
    }
    if (negative) exponent = -exponent;
  }
  return position + exponent <= 0;
}

template <class T>
std::optional<T> parse_float(std::string_view item) {
  std::string t = float_text(item);
  if (t.empty()) return std::nullopt;
  T v{};
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (r.ptr != t.data() + t.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range is an overflow (not a number of this type) or an
    // underflow that rounds to zero; the value's decimal exponent tells
    // which, however many digits the text has.
    if (!below_one(t)) return std::nullopt;
    v = t[0] == '-' ? -T(0) : T(0);
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

template <class T>
std::optional<T> parse_integer(std::string_view item) {
  std::size_t i = 0;
  bool neg = false;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
    neg = item[i] == '-';
    ++i;
  }
  if (i == item.size()) return std::nullopt;
  for (std::size_t k = i; k < item.size(); ++k)
    if (!is_digit(item[k])) return std::nullopt;
  std::string t = neg ? "-" : "";
  t.append(item.substr(i));
  T v{};
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

template <class T>
std::optional<T> parse_number(std::string_view item) {
  if constexpr (std::is_floating_point_v<T>) {
    return parse_float<T>(item);
  } else {
    return parse_integer<T>(item);
  }
}

template <class T>
ReadResult<T> read_first_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return {ReadStatus::blank};
  if (text[i] == ',' || text[i] == '/') return {ReadStatus::empty};
  std::size_t e = i;
  while (e < text.size() && text[e] != ' ' && text[e] != ',' && text[e] != '/') ++e;
  auto v = parse_number<T>(text.substr(i, e - i));
  if (!v) return {ReadStatus::bad};
  return {ReadStatus::value, *v};
}

template std::optional<std::int32_t> parse_number<std::int32_t>(std::string_view);
template std::optional<std::int64_t> parse_number<std::int64_t>(std::string_view);
template std::optional<float> parse_number<float>(std::string_view);
template std::optional<double> parse_number<double>(std::string_view);
template ReadResult<std::int32_t> read_first_number<std::int32_t>(std::string_view);
template ReadResult<std::int64_t> read_first_number<std::int64_t>(std::string_view);
template ReadResult<float> read_first_number<float>(std::string_view);
template ReadResult<double> read_first_number<double>(std::string_view);

}  // namespace zan
