// The time an inversion spends in each of its phases, for the benchmarks
// that set its speed against the processor's peak.  Recording is off unless
// asked for; when on, the first member of the team reads the time stamp
// counter at each phase's end, so the figures are that member's: with one
// thread, the whole inversion's.
#pragma once

#include <cstdint>

namespace zan::math {

struct InversePhases {
  std::uint64_t elimination = 0;    // panels, leads and trailing updates
  std::uint64_t transposition = 0;  // of the factors, at large orders
  std::uint64_t forward = 0;        // forward sums of every block of lanes
  std::uint64_t backward = 0;       // backward sums
  std::uint64_t rest = 0;           // products with g, copies into c
};

// Starts or stops recording; starting clears the figures.
void record_inverse_phases(bool on);

// The ticks summed over the inversions since recording started.
InversePhases recorded_inverse_phases();

}  // namespace zan::math
