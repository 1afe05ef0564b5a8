#include "library/base/simd.hpp"

#include <cstdlib>
#include <string_view>

namespace zan {

SimdLevel simd_level() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  const char* cap = std::getenv("ZAN_SIMD");
  const std::string_view limit = cap != nullptr ? cap : "";
  if (limit != "avx2" && limit != "generic" && __builtin_cpu_supports("avx512f")) return SimdLevel::avx512;
  if (limit != "generic" && __builtin_cpu_supports("avx2")) return SimdLevel::avx2;
#endif
  return SimdLevel::generic;
}

}  // namespace zan
