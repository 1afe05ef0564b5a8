// The instruction set the vectorised kernels use: the widest the processor
// offers, capped by the environment variable ZAN_SIMD ("avx2" or "generic")
// so that every path can be run and compared on one machine.  Every path
// gives the same bits; only the speed differs.
#pragma once

namespace zan {

enum class SimdLevel { generic, avx2, avx512 };

// Read from the processor and ZAN_SIMD once: the kernels ask on every call.
SimdLevel simd_level();

// Reads ZAN_SIMD again, for a test that changes it while running.
void reread_simd_cap();

}  // namespace zan
