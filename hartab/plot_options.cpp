/*
 * Turns option texts into checked values and works out the numbers and texts that mark the figure.
 * The size, dpi, contour and level parsers split their text with items, convert the pieces through
 * parse_number and put a message in error when they return false. contour_levels prefers a list of
 * given levels to an even division of the range, and bar_ticks chooses a step first and derives
 * its tick texts from it. No state is kept between calls.
 */
#include "hartab/plot_options.hpp"

#include <algorithm>
#include <cmath>

#include "library/base/format.hpp"
#include "library/base/numread.hpp"

namespace zan::hartab::plot {

namespace {

// Only ASCII letters change; the other bytes pass through as they are.
std::string lower(std::string_view s) {
  std::string t(s);
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}

// The items of a list joined by commas, each without its blanks.
std::vector<std::string_view> items(std::string_view text) {
  std::vector<std::string_view> out;
  // A text without a comma gives one item, and an empty place gives an empty item: "720,540," has
  // three, so the count in parse_size refuses it. The views point into the caller's text, which
  // must outlive them.
  for (;;) {
    const std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    out.push_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// Leaves v as it was unless the item is a number within lo..hi, both ends included.
bool whole(std::string_view item, int lo, int hi, int& v) {
  const auto n = parse_number<std::int32_t>(item);
  if (!n || *n < lo || *n > hi) return false;
  v = *n;
  return true;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

bool valid_label(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return false;
      ++i;
      continue;
    }
    std::size_t len;
    unsigned cp;
    // The lead byte fixes the length and holds the top bits. 0xc0 and 0xc1 could only start
    // overlong forms and 0xf5 upwards would pass U+10FFFF, so they are refused below, as is a
    // continuation byte with no lead.
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Must come before the loop, which would otherwise read past the end of a label cut off inside
    // a character.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xc0) != 0x80) return false;
      // Six bits a byte: e2 88 92 gives 0x2, then 0x88, then 0x2212.
      cp = (cp << 6) | (p[i + k] & 0x3f);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff))) return false;
    if (cp >= 0xd800 && cp <= 0xdfff) return false;
    if (cp >= 0x80 && cp < 0xa0) return false;  // C1 controls
    i += len;
  }
  return true;
}

std::optional<Format> format_of_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  // Only the last part of the path counts, and a dot at its start begins no extension: "out.d/map"
  // and ".png" give nothing, "map.v2.PNG" gives png.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return format_of_choice(lower(base.substr(dot + 1)));
}

std::optional<Format> format_of_choice(std::string_view choice) {
  if (choice == "png") return Format::png;
  if (choice == "svg") return Format::svg;
  if (choice == "pdf") return Format::pdf;
  return std::nullopt;
}

bool parse_size(std::string_view text, int& width, int& height, std::string& error) {
  const auto v = items(text);
  int w = 0, h = 0;
  // Read into w and h first, so that a good width beside a bad height leaves the caller's pair
  // unchanged.
  if (v.size() != 2 || !whole(v[0], 16, 10000, w) || !whole(v[1], 16, 10000, h)) {
    error = "size must be W,H, two whole numbers of 16 to 10000, not " + quoted(text);
    return false;
  }
  width = w;
  height = h;
  return true;
}

bool parse_dpi(std::string_view text, double& dpi, std::string& error) {
  const auto v = items(text);
  const auto d = v.size() == 1 ? parse_number<double>(v[0]) : std::nullopt;
  // The range is tested as a negated "inside", which a NaN would fail too.
  if (!d || !(*d >= 10.0 && *d <= 2400.0)) {
    error = "dpi must be one number of 10 to 2400, not " + quoted(text);
    return false;
  }
  dpi = *d;
  return true;
}

bool parse_contours(std::string_view text, int& count, std::string& error) {
  const auto v = items(text);
  if (v.size() != 1 || !whole(v[0], 0, 100, count)) {
    error = "contours must be a whole number of 0 to 100, not " + quoted(text);
    return false;
  }
  return true;
}

bool parse_levels(std::string_view text, std::vector<double>& levels, std::string& error) {
  levels.clear();
  // items would make one empty item of an empty text. The empty list lets contour_levels fall back
  // to even levels.
  if (text.empty()) return true;
  const auto v = items(text);
  for (std::string_view item : v) {
    const auto d = parse_number<double>(item);
    if (!d) {
      error = "levels must be numbers joined by commas; " + quoted(item) + " is not a number";
      return false;
    }
    levels.push_back(*d);
  }
  // Counted before equal values are dropped, so 41 copies of one level are refused.
  if (levels.size() > 40) {
    error = "levels holds " + std::to_string(levels.size()) + " values; give at most 40";
    return false;
  }
  std::sort(levels.begin(), levels.end());
  // unique drops only equal neighbours, so the sort has to come first.
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  return true;
}

std::vector<double> contour_levels(const PlotOptions& o, double lo, double hi) {
  // Given levels are returned as they are, even those outside lo..hi.
  if (!o.levels.empty()) return o.levels;
  std::vector<double> v;
  if (!(hi > lo)) return v;
  // Dividing by one more than the count keeps both ends out: 0 to 10 with 4 contours gives 2, 4, 6
  // and 8.
  for (int i = 1; i <= o.contours; ++i) v.push_back(lo + (hi - lo) * i / (o.contours + 1));
  return v;
}

namespace {

std::string minus_sign(std::string s) {
  // Leading blanks go first so that a sign stands at index 0; a minus inside an exponent is left
  // alone.
  const std::size_t first = s.find_first_not_of(' ');
  s = s.substr(first == std::string::npos ? s.size() : first);
  if (!s.empty() && s[0] == '-') s.replace(0, 1, "\u2212");
  return s;
}

}  // namespace

std::vector<Tick> bar_ticks(double lo, double hi) {
  std::vector<Tick> ticks;
  if (!(hi > lo)) {
    ticks.push_back({lo, minus_sign(fmt_e(lo, 30, 4, 1))});
    if (std::fabs(lo) < 1e6 && std::fabs(lo) >= 1e-3) ticks.back().text = minus_sign(fmt_f(lo, 30, 4));
    return ticks;
  }
  // Of the steps that give 5 to 7 ticks, the roundest (1, 2, 5, then 2.5,
  // 4, 3, 6, 8, 1.5, 1.25 times a power of ten).  Sorted by size no two
  // candidates are more than 1.4 apart, so some step puts 5 to 7 steps
  // into the range, which holds that many ticks.
  static constexpr double kMantissa[] = {1.0, 2.0, 5.0, 2.5, 4.0, 3.0, 6.0, 8.0, 1.5, 1.25};
  const int top = static_cast<int>(std::ceil(std::log10(hi - lo)));
  // The multiples of s in lo..hi, ends included: for -0.3 to 0.9 and s = 0.2 they run from -1 to
  // 4, so 6.
  auto count = [&](double s) { return std::floor(hi / s) - std::ceil(lo / s) + 1.0; };
  double step = 0.0, mantissa = 1.0;
  int exponent = top;
  for (double m : kMantissa) {
    // Tries the longest step of a mantissa first and stops at the first fit. For 0 to 1, mantissa
    // 1 gives 1, 2, 11 and 101 ticks and fails; mantissa 2 gives 6 at k = -1, so the step is 0.2.
    for (int k = top + 1; k > top - 3 && step == 0.0; --k) {
      const double s = m * std::pow(10.0, k);
      const double c = count(s);
      if (c >= 5.0 && c <= 7.0) step = s, mantissa = m, exponent = k;
    }
    if (step > 0.0) break;
  }
  if (!(step > 0.0)) return ticks;
  const double big = std::max(std::fabs(lo), std::fabs(hi));
  // Decided once for the whole bar, so that its ticks share one notation.
  const bool sci = big >= 1e6 || exponent < -4;
  // The decimals a step of this mantissa needs beyond its power of ten.
  const int extra = mantissa == 1.25 ? 2 : (mantissa == 2.5 || mantissa == 1.5) ? 1 : 0;
  // A step of 0.25 is 2.5 times 10^-1: one decimal for the power and one extra make two.
  const int decimals = std::max(0, -exponent) + extra;
  const double first = std::ceil(lo / step), last = std::floor(hi / step);
  // The cap ends the loop even where i is so large that adding 1.0 no longer changes it.
  for (double i = first; i <= last && ticks.size() < 12; i += 1.0) {
    double v = i * step;
    if (v == 0.0) v = 0.0;  // no "-0"
    std::string text;
    if (sci) {
      // Enough digits to tell neighbours apart: with big = 3e6 and a step of 5e5 the powers differ
      // by 6 - 5, so one digit after the point.
      const int digits = std::clamp(static_cast<int>(std::floor(std::log10(big))) - exponent, 1, 12) + extra;
      text = minus_sign(fmt_e(v, 40, digits, 1));
      if (v == 0.0) text = "0";
    } else {
      text = minus_sign(fmt_f(v, 40, decimals));
      if (text.back() == '.') text.pop_back();
    }
    ticks.push_back({v, text});
  }
  return ticks;
}

std::string angle_text(int degrees) {
  std::string s = std::to_string(degrees < 0 ? -degrees : degrees) + "\u00b0";
  return degrees < 0 ? "\u2212" + s : s;
}

}  // namespace zan::hartab::plot
