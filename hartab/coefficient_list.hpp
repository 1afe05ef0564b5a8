// Writing coefficient lists: "{", the values in 15-character fixed-point
// fields with 8 decimals separated by ",", "}", no line end.  The writer
// also counts the values a compiled table could not hold (not finite, or
// too wide for the field) and remembers where the first one stood.
#pragma once

#include <cstdint>
#include <string>

namespace zan::hartab {

// One list as text, with what it holds that a table cannot.
struct FormattedList {
  std::string text;
  std::int64_t bad = 0;         // values not finite or too wide for the field
  std::int64_t first_bad = -1;  // the first of them (1-based), -1 for none
};

// Formats the n values (any thread may do this; the text's storage is
// reused).
void format_list(const double* values, std::int64_t n, FormattedList& list);

class CoefficientLists {
 public:
  // Writes one list of n values; `list` numbers it for the report (0 for
  // the full fit, else the left-out sample).
  void write(const double* values, std::int64_t n, std::int64_t list);
  // Writes a list formatted beforehand.
  void write(const FormattedList& formatted, std::int64_t list);

  std::int64_t bad_values() const { return bad_; }
  std::int64_t first_bad_list() const { return first_list_; }
  std::int64_t first_bad_coefficient() const { return first_coef_; }

 private:
  FormattedList buf_;
  std::int64_t bad_ = 0;
  std::int64_t first_list_ = -1;
  std::int64_t first_coef_ = -1;
};

}  // namespace zan::hartab
