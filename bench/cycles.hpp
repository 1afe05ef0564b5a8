// Core cycles for the benchmarks that count time stamp counter ticks.
#pragma once

#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <cstdint>

namespace zan::bench {

// Ticks per core cycle on the calling thread's core: a chain of dependent
// integer additions takes one cycle per addition on every x86 core,
// whatever its clock; the fastest of a few runs.
inline double ticks_per_cycle() {
  constexpr std::int64_t kRounds = 1 << 18;  // of 16 additions
  double best = 0.0;
  for (int rep = 0; rep < 5; ++rep) {
    std::uint64_t x = 0;
    const auto t0 = __rdtsc();
    for (std::int64_t i = 0; i < kRounds; ++i)
      asm volatile(
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
          : "+r"(x));
    const double r = static_cast<double>(__rdtsc() - t0) / (16.0 * kRounds);
    benchmark::DoNotOptimize(x);
    if (rep == 0 || r < best) best = r;
  }
  return best;
}

}  // namespace zan::bench
