/*
 * Folds the samples' float bits into one 64-bit hash in a single pass; zero samples give the
 * starting value.
 */
#include "hartab/digest.hpp"

#include <bit>

namespace zan::hartab {

std::uint64_t samples_digest(const Sample* samples, std::int64_t count) {
  std::uint64_t h = 0xcbf29ce484222325u;
  auto add = [&h](float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    for (int k = 0; k < 4; ++k) {
      // Shifts, not memory reads, fix the byte order.
      h ^= (bits >> (8 * k)) & 0xffu;
      h *= 0x100000001b3u;
    }
  };
  for (std::int64_t s = 0; s < count; ++s) {
    add(samples[s].a);
    add(samples[s].b);
    add(samples[s].v);
  }
  return h;
}

}  // namespace zan::hartab
