/*
 * Formats coefficients into a reusable text buffer and puts it out, tallying unusable values over
 * successive lists.
 */
#include "hartab/coefficient_list.hpp"

#include <cmath>

#include "library/base/format.hpp"
#include "library/base/output.hpp"

namespace zan::hartab {

void format_list(const double* values, std::int64_t n, FormattedList& list) {
  std::string& s = list.text;
  s.clear();
  // Fifteen characters and a comma per value, plus braces: n = 3 reserves 50 and fills 49.
  s.reserve(static_cast<std::size_t>(n) * 16 + 2);
  list.bad = 0;
  list.first_bad = -1;
  s.push_back('{');
  for (std::int64_t j = 0; j < n; ++j) {
    if (j > 0) s.push_back(',');
    std::size_t at = s.size();
    put_f(s, values[j], 15, 8);
    // A star at the field's start means the number did not fit.
    if (!std::isfinite(values[j]) || s[at] == '*') {
      if (list.bad == 0) list.first_bad = j + 1;
      ++list.bad;
    }
  }
  s.push_back('}');
}

void CoefficientLists::write(const double* values, std::int64_t n, std::int64_t list) {
  format_list(values, n, buf_);
  write(buf_, list);
}

void CoefficientLists::write(const FormattedList& formatted, std::int64_t list) {
  if (formatted.bad > 0) {
    // Tested before bad_ grows, so the first position stays.
    if (bad_ == 0) {
      first_list_ = list;
      first_coef_ = formatted.first_bad;
    }
    bad_ += formatted.bad;
  }
  out().put(formatted.text);
}

}  // namespace zan::hartab
