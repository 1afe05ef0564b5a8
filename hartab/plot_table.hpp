// Reading a coefficient table that hartab wrote, to draw it: a plain list
// "{c1, c2, ...}", or the output of a cross-validation
// "{  N, {c1, ...}, {{...}, ...}}", whose first list is the full fit.  C
// comments are skipped where blanks may stand.  Each value goes through the
// suite's one number reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zan::hartab::plot {

// The full fit's coefficients and its order; false with a message when the
// text is no such table or its count is no (2 hmax + 1)^2.
bool parse_table(std::string_view text, std::vector<double>& coefficients, int& hmax, std::string& error);

// The whole of a file, or false with the reason (strerror) in `error`.
bool read_whole_file(const std::string& path, std::string& text, std::string& error);

}  // namespace zan::hartab::plot
