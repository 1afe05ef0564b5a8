/*
 * Finds the widest vector level the processor supports under the ZAN_SIMD cap and caches it in one
 * atomic.
 */
#include "library/base/simd.hpp"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace zan {

namespace {

SimdLevel detect() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  const char* cap = std::getenv("ZAN_SIMD");
  const std::string_view limit = cap != nullptr ? cap : "";
  // A cap of "avx2" skips only this test, "generic" skips both, and any other text caps nothing.
  if (limit != "avx2" && limit != "generic" && __builtin_cpu_supports("avx512f")) return SimdLevel::avx512;
  if (limit != "generic" && __builtin_cpu_supports("avx2")) return SimdLevel::avx2;
#endif
  return SimdLevel::generic;
}

constexpr int kUnknown = -1;
std::atomic<int> cached{kUnknown};

}  // namespace

SimdLevel simd_level() {
  int level = cached.load(std::memory_order_relaxed);
  if (level == kUnknown) {
    level = static_cast<int>(detect());
    // Threads racing here may each detect, which is harmless as they store the same level.
    cached.store(level, std::memory_order_relaxed);
  }
  return static_cast<SimdLevel>(level);
}

void reread_simd_cap() { cached.store(static_cast<int>(detect()), std::memory_order_relaxed); }

}  // namespace zan
