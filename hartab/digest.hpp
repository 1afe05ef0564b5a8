// The digest of a run's samples, which the parts of a split cross-validation
// carry so that parts fitted to different inputs are never joined.
#pragma once

#include <cstdint>

#include "hartab/fourier.hpp"

namespace zan::hartab {

// 64-bit FNV-1a (offset basis 0xcbf29ce484222325, prime 0x100000001b3) over
// the samples as read: for each sample in input order its 4-byte values a,
// b and v, each as the 4 bytes of its bit pattern, least significant first.
// So it depends on the values read and their order, not on how the text
// spelt them ("1", "1.0" and "1e0" agree), and 0 and -0 differ.  The same on
// every machine.
std::uint64_t samples_digest(const Sample* samples, std::int64_t count);

}  // namespace zan::hartab
