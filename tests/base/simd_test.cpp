#include "library/base/simd.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zan {
namespace {

// The kernels' paths are compared by capping the level: a cap must take
// effect when reread, and only then.
TEST(Simd, CapTakesEffectWhenReread) {
  unsetenv("ZAN_SIMD");
  reread_simd_cap();
  const SimdLevel widest = simd_level();
  setenv("ZAN_SIMD", "generic", 1);
  EXPECT_EQ(simd_level(), widest);  // read once, not on every call
  reread_simd_cap();
  EXPECT_EQ(simd_level(), SimdLevel::generic);
  setenv("ZAN_SIMD", "avx2", 1);
  reread_simd_cap();
  EXPECT_EQ(simd_level(), widest == SimdLevel::generic ? SimdLevel::generic : SimdLevel::avx2);
  // Anything else leaves the widest.
  setenv("ZAN_SIMD", "sse9", 1);
  reread_simd_cap();
  EXPECT_EQ(simd_level(), widest);
  unsetenv("ZAN_SIMD");
  reread_simd_cap();
}

}  // namespace
}  // namespace zan
