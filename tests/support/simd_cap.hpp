// The instruction-set caps of the fast kernels (ZAN_SIMD), for tests that
// run every path and compare it with the literal results.
#pragma once

#include <cstdlib>

#include "library/base/simd.hpp"

namespace zan::test {

// Widest last; "" leaves the processor's widest.
inline const char* const simd_caps[] = {"generic", "avx2", ""};

// Sets ZAN_SIMD for its lifetime (and restores the processor's widest).
class SimdCap {
 public:
  explicit SimdCap(const char* cap) {
    setenv("ZAN_SIMD", cap, 1);
    reread_simd_cap();
  }
  ~SimdCap() {
    unsetenv("ZAN_SIMD");
    reread_simd_cap();
  }
  SimdCap(const SimdCap&) = delete;
  SimdCap& operator=(const SimdCap&) = delete;
};

}  // namespace zan::test
