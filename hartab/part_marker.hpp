// The line that opens a part of a split cross-validation (hartab --ccv
// --start S --count C), before its first line:
//
//   /* hartab part: samples S-L of N; hmax H; wt W; input D */
//
// S-L: the samples the part was asked to leave out (L = S + C - 1, also
// when that reaches past the last sample: the samples beyond N have no
// list, so a range beyond N holds none); N: the number of samples read; H:
// the order; W: the weight's exact 4-byte value as a hexadecimal float
// ("0x1p+0" for 1, "0x1.99999ap-4" for 0.1); D: samples_digest of the
// samples as read, 16 lower-case hexadecimal digits.  The line is a C
// comment, so a part still compiles as the table it holds.  hartab-join
// reads it to check that a set of parts makes up one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hartab/fourier.hpp"

namespace zan::hartab {

struct PartMarker {
  std::int64_t first = 1;    // S
  std::int64_t last = 0;     // L
  std::int64_t samples = 0;  // N
  std::int32_t hmax = 0;
  float wt = 0.0f;
  std::uint64_t digest = 0;
};

// The marker of a run that leaves out `count` samples from `start`.
PartMarker run_part_marker(std::int32_t start, std::int32_t count, const std::vector<Sample>& samples,
                           std::int32_t hmax, float wt);

// The line, without its line end.
std::string part_marker_line(const PartMarker& m);

// The marker that `line` (without its line end) spells exactly as
// part_marker_line writes it, with 1 <= S <= L, L - S < 2^31, S < 2^31,
// N >= 1 and an order whose normal matrix can be stored; nullopt for
// anything else.
std::optional<PartMarker> read_part_marker(std::string_view line);

// W as the marker writes it.
std::string hex_float(float x);

}  // namespace zan::hartab
