/*
 * Builds a run's marker, writes it as one line and reads such a line back. The reader accepts only
 * the writer's own spelling: numbers and the weight are parsed, written again and compared with
 * the text, and the digest must have its fixed width. A change to the written form therefore has
 * to be made in part_marker_line and read_part_marker together.
 */
#include "hartab/part_marker.hpp"

#include <charconv>
#include <cmath>

#include "hartab/digest.hpp"
#include "hartab/tool.hpp"
#include "library/base/numread.hpp"

namespace zan::hartab {

namespace {

constexpr std::string_view kOpen = "/* hartab part: samples ";
constexpr std::int64_t kInt32Max = 2147483647;

// A number written as std::to_string writes it (no sign, no leading zero).
std::optional<std::int64_t> canonical_number(std::string_view item) {
  const auto v = parse_number<std::int64_t>(item);
  // Writing the value back refuses other spellings of it, such as "007".
  if (!v || *v < 0 || std::to_string(*v) != item) return std::nullopt;
  return v;
}

}  // namespace

PartMarker run_part_marker(std::int32_t start, std::int32_t count, const std::vector<Sample>& samples,
                           std::int32_t hmax, float wt) {
  PartMarker m;
  m.first = start;
  // Widened before the addition, since the sum may pass 32 bits; start 101 and count 50 give 150.
  m.last = std::int64_t{start} + count - 1;
  m.samples = static_cast<std::int64_t>(samples.size());
  m.hmax = hmax;
  m.wt = wt;
  m.digest = samples_digest(samples.data(), m.samples);
  return m;
}

std::string hex_float(float x) {
  // std::to_chars is exact, the shortest hexadecimal form, and independent
  // of the locale; C's "0x" goes after the sign.
  char buf[32];
  // For -0.5 this writes "-1p-1", which is returned as "-0x1p-1".
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::hex);
  std::string_view digits(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string s;
  if (digits.front() == '-') {
    s = "-";
    digits.remove_prefix(1);
  }
  return s + "0x" + std::string(digits);
}

std::string part_marker_line(const PartMarker& m) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string d(16, '0');
  // Bits 4k to 4k + 3 go to position 15 - k, so the lowest digit comes last and leading zeros
  // stay: 42 becomes "000000000000002a".
  for (int k = 0; k < 16; ++k) d[static_cast<std::size_t>(15 - k)] = hex[(m.digest >> (4 * k)) & 15u];
  return std::string(kOpen) + std::to_string(m.first) + "-" + std::to_string(m.last) + " of " +
         std::to_string(m.samples) + "; hmax " + std::to_string(m.hmax) + "; wt " + hex_float(m.wt) +
         "; input " + d + " */";
}

std::optional<PartMarker> read_part_marker(std::string_view line) {
  std::string_view rest = line;
  auto literal = [&rest](std::string_view lit) {
    if (!rest.starts_with(lit)) return false;
    rest.remove_prefix(lit.size());
    return true;
  };
  // The item up to the next `delim`, which is consumed too.
  auto item = [&rest](std::string_view delim, std::string_view& got) {
    const auto p = rest.find(delim);
    if (p == std::string_view::npos) return false;
    got = rest.substr(0, p);
    rest.remove_prefix(p + delim.size());
    return true;
  };
  std::string_view s, l, n, h, w, d;
  if (!literal(kOpen) || !item("-", s) || !item(" of ", l) || !item("; hmax ", n) || !item("; wt ", h) ||
      !item("; input ", w) || !item(" */", d) || !rest.empty()) {
    return std::nullopt;
  }
  PartMarker m;
  const auto first = canonical_number(s), last = canonical_number(l), count = canonical_number(n),
             order = canonical_number(h);
  if (!first || !last || !count || !order) return std::nullopt;
  // The tests run left to right: `last` is known to be no less than `first` before they are
  // subtracted, and the order is known to fit 32 bits before the cast, which could otherwise
  // change its value.
  if (*first < 1 || *first > kInt32Max || *last < *first || *last - *first >= kInt32Max || *count < 1 ||
      *order > kInt32Max || !storable_order(static_cast<std::int32_t>(*order))) {
    return std::nullopt;
  }
  m.first = *first;
  m.last = *last;
  m.samples = *count;
  m.hmax = static_cast<std::int32_t>(*order);

  std::string_view digits = w;
  if (digits.starts_with("-")) digits.remove_prefix(1);
  if (!digits.starts_with("0x")) return std::nullopt;
  digits.remove_prefix(2);
  // from_chars takes no "0x" in hexadecimal, so the sign and the digits are put together without
  // it.
  std::string text(w.starts_with("-") ? "-" : "");
  text += digits;
  float x = 0.0f;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), x, std::chars_format::hex);
  // The whole text must be used, and the value must be written back the same way: "0x1.0p+0" reads
  // as 1 but is refused, because hex_float writes "0x1p+0".
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(x) || hex_float(x) != w) {
    return std::nullopt;
  }
  m.wt = x;

  // Sixteen digits of 4 bits fill the 64 bits exactly, so the shifts below lose nothing.
  if (d.size() != 16) return std::nullopt;
  std::uint64_t digest = 0;
  for (const char c : d) {
    // Upper-case digits get -1 like any other character, as the writer uses lower case only.
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) return std::nullopt;
    digest = digest << 4 | static_cast<std::uint64_t>(v);
  }
  m.digest = digest;
  return m;
}

}  // namespace zan::hartab
