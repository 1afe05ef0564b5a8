// The fixed-width number and text fields of every report and table.  One
// implementation, so rounding, overflow asterisks and signs are the same
// everywhere.  Each routine appends exactly w characters.
//
// Values that are not numbers: every NaN is written "NaN" whatever its sign
// or payload, infinities "Infinity" and "-Infinity", right-aligned; a field
// too narrow for the word is filled with asterisks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zan {

// Fw.d: fixed point with d decimals.  The 0 before the point of a value below
// 1 in magnitude is written only when the field has room; a negative value
// that rounds to zero keeps its minus sign; w asterisks when it does not fit.
void put_f(std::string& s, double v, int w, int d);

// Ew.d (scale 0, "0.1234E+03") and 1PEw.d (scale 1, "1.2340E+02").  The
// exponent has two digits after "E" and its sign; an exponent of three
// digits (8-byte values only) is written as its sign and three digits in
// place of "E" and the sign, so the field keeps its width.
void put_e(std::string& s, double v, int w, int d, int scale = 0);

// Iw: a right-aligned integer; w asterisks when it does not fit.
void put_i(std::string& s, std::int64_t v, int w);

// Aw: longer text is cut to its first w characters, shorter text is
// right-aligned with blanks before it.
void put_a(std::string& s, std::string_view t, int w);

// The same, returned as a new string.
std::string fmt_f(double v, int w, int d);
std::string fmt_e(double v, int w, int d, int scale = 0);
std::string fmt_i(std::int64_t v, int w);
std::string fmt_a(std::string_view t, int w);

}  // namespace zan
