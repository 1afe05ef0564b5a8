// Random numbers: a uniform source and standard normal deviates drawn from
// it by the polar method, one value of each generated pair kept back for the
// next call.
//
// Choices made here:
// - The uniform source is std::mt19937, whose sequence the standard fixes
//   bit for bit; a draw is U = (next value >> 8) * 2^-24, so 0 <= U < 1 and U
//   is exact in a float.
// - flag 0 takes the next value of the current sequence; flag 1 restarts
//   the generator with its documented default seed (5489); any other flag
//   restarts it with that value as seed, a negative one taken modulo 2^32.
//   A restart is followed by the draw, so the result is the first value of
//   the new sequence.
// - gaussianran hands its flag to the first uniform draw of the call only:
//   restarting before each draw would repeat one pair for ever when it falls
//   outside the unit circle.  A non-zero flag also discards the retained
//   second deviate, so a restart always starts a new pair.
// - A pair with s = q1^2 + q2^2 = 0 is drawn again, like one with s > 1, so
//   that no logarithm of 0 is taken.
#pragma once

#include <cstdint>

namespace zan::math {

// A uniform deviate in [0, 1); flag as above.
float uniformran(std::int32_t flag);

// A standard normal deviate.  Calls alternate between generating a pair (two
// or more uniform draws) and returning its second member (no draw).
float gaussianran(std::int32_t flag);

// The state before the first draw: the default seed and no retained
// deviate (for harnesses that need every input to start alike).
void resetrandom();

}  // namespace zan::math
