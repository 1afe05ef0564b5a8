#include "library/base/parallel.hpp"

#include <cstdlib>

#include "library/base/numread.hpp"

namespace zan {

int default_thread_count() {
  if (const char* env = std::getenv("OMP_NUM_THREADS")) {
    // OpenMP allows a list of counts for nested levels; the first applies.
    std::string_view s(env);
    auto r = read_first_number<std::int32_t>(s);
    if (r.status == ReadStatus::value && r.value >= 1) return r.value;
  }
  unsigned hc = std::thread::hardware_concurrency();
  return hc == 0 ? 1 : static_cast<int>(hc);
}

}  // namespace zan
