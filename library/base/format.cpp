/*
 * Turns numbers and text into fixed-width fields appended to the caller's string, so successive
 * calls build up one row. The number routines let std::to_chars do the rounding, independent of
 * locale, then rearrange its digits and pass the result to put_right, which pads it or gives
 * asterisks. A number is thus never cut to a wrong value, while put_a does cut its text. The fmt_
 * functions run the same code on an empty string.
 */
#include "library/base/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zan {

namespace {

// A width of 0 or less appends nothing; the cast alone would make a negative one huge.
void put_stars(std::string& s, int w) { s.append(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

void put_right(std::string& s, std::string_view t, int w) {
  if (static_cast<int>(t.size()) > w) {
    put_stars(s, w);
    return;
  }
  s.append(static_cast<std::size_t>(w) - t.size(), ' ');
  s.append(t);
}

// Values that are not numbers have one written form whatever their bits.
bool put_special(std::string& s, double v, int w) {
  if (std::isnan(v)) {
    put_right(s, "NaN", w);
    return true;
  }
  if (std::isinf(v)) {
    put_right(s, v < 0 ? "-Infinity" : "Infinity", w);
    return true;
  }
  return false;
}

}  // namespace

void put_f(std::string& s, double v, int w, int d) {
  if (put_special(s, v, w)) return;
  char buf[400];
  // The two bytes held back leave room for the point added below when d is 0. Digits that overflow
  // the buffer give asterisks.
  auto r = std::to_chars(buf, buf + sizeof buf - 2, v, std::chars_format::fixed, d);
  if (r.ec != std::errc()) {
    put_stars(s, w);
    return;
  }
  char* end = r.ptr;
  if (d == 0) *end++ = '.';  // the point is always written
  std::string_view t(buf, static_cast<std::size_t>(end - buf));
  // With w = 3 and d = 2, 0.5 gives "0.50", one too long, and is written ".50".
  if (static_cast<int>(t.size()) > w) {
    // The 0 before the point is the one character that may be dropped.
    bool neg = t[0] == '-';
    std::size_t z = neg ? 1 : 0;
    if (t.size() > z + 1 && t[z] == '0' && t[z + 1] == '.') {
      std::string shorter = neg ? "-" : "";
      shorter.append(t.substr(z + 1));
      put_right(s, shorter, w);
      return;
    }
  }
  put_right(s, t, w);
}

void put_e(std::string& s, double v, int w, int d, int scale) {
  if (put_special(s, v, w)) return;
  // Significant digits: d after the point, plus the one before it with 1P.
  const int digits = scale == 1 ? d + 1 : d;
  // Taken from the sign bit, so -0 keeps its minus.
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  std::string mant;
  int exp10 = 0;  // exponent as written
  if (digits <= 0) {
    put_stars(s, w);
    return;
  }
  // Zero has no leading digit to shift: the e + 1 below would write its exponent as +01.
  if (a == 0.0) {
    mant.assign(static_cast<std::size_t>(digits), '0');
    exp10 = 0;
  } else {
    char buf[64];
    // Rounding comes before the exponent is read, so a carry is already in it: 999.96 with 4
    // digits is 1.000e+03, written 0.1000E+04.
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, digits - 1);
    std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
    std::size_t epos = t.find('e');
    for (std::size_t i = 0; i < epos; ++i)
      if (t[i] != '.') mant.push_back(t[i]);
    int e = std::atoi(std::string(t.substr(epos + 1)).c_str());
    // d.ddd e  is  0.dddd e+1 without scale, d.ddd e with 1P.
    exp10 = scale == 1 ? e : e + 1;
  }
  std::string body;
  if (scale == 1) {
    body.push_back(mant[0]);
    body.push_back('.');
    body.append(mant, 1, std::string::npos);
  } else {
    body = "0.";
    body.append(mant);
  }
  int ae = exp10 < 0 ? -exp10 : exp10;
  char es = exp10 < 0 ? '-' : '+';
  std::string ex;
  if (ae <= 99) {
    ex = "E";
    ex.push_back(es);
    ex.push_back(static_cast<char>('0' + ae / 10));
    // "E+10" and "+100" both take four characters.
    ex.push_back(static_cast<char>('0' + ae % 10));
  } else if (ae <= 999) {
    ex.push_back(es);
    ex.push_back(static_cast<char>('0' + ae / 100));
    ex.push_back(static_cast<char>('0' + ae / 10 % 10));
    ex.push_back(static_cast<char>('0' + ae % 10));
  } else {
    put_stars(s, w);
    return;
  }
  std::string t = neg ? "-" : "";
  t += body;
  t += ex;
  // With 1P the first digit is significant and must stay.
  if (static_cast<int>(t.size()) > w && scale != 1) {
    // as with F, the leading 0 goes first when room is short
    t.erase(neg ? 1 : 0, 1);
  }
  put_right(s, t, w);
}

void put_i(std::string& s, std::int64_t v, int w) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  put_right(s, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), w);
}

void put_a(std::string& s, std::string_view t, int w) {
  // Keeps a negative w from the casts to size_t below.
  if (w <= 0) return;
  if (static_cast<int>(t.size()) >= w) {
    s.append(t.substr(0, static_cast<std::size_t>(w)));
  } else {
    s.append(static_cast<std::size_t>(w) - t.size(), ' ');
    s.append(t);
  }
}

std::string fmt_f(double v, int w, int d) {
  std::string s;
  put_f(s, v, w, d);
  return s;
}
std::string fmt_e(double v, int w, int d, int scale) {
  std::string s;
  put_e(s, v, w, d, scale);
  return s;
}
std::string fmt_i(std::int64_t v, int w) {
  std::string s;
  put_i(s, v, w);
  return s;
}
std::string fmt_a(std::string_view t, int w) {
  std::string s;
  put_a(s, t, w);
  return s;
}

}  // namespace zan
