#include "hartab/coefficient_list.hpp"

#include <cmath>

#include "library/base/format.hpp"
#include "library/base/output.hpp"

namespace zan::hartab {

void CoefficientLists::write(const double* values, std::int64_t n, std::int64_t list) {
  buf_.clear();
  buf_.reserve(static_cast<std::size_t>(n) * 16 + 2);
  buf_.push_back('{');
  for (std::int64_t j = 0; j < n; ++j) {
    if (j > 0) buf_.push_back(',');
    std::size_t at = buf_.size();
    put_f(buf_, values[j], 15, 8);
    if (!std::isfinite(values[j]) || buf_[at] == '*') {
      if (bad_ == 0) {
        first_list_ = list;
        first_coef_ = j + 1;
      }
      ++bad_;
    }
  }
  buf_.push_back('}');
  out().put(buf_);
}

}  // namespace zan::hartab
