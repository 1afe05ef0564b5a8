/*
 * Draws uniform floats from one generator shared by the whole process and turns accepted pairs
 * into normal deviates, keeping one deviate back. Both pieces of state are plain statics, so
 * callers on several threads must take turns.
 */
#include "library/math/random.hpp"

#include <cmath>
#include <random>

namespace zan::math {

namespace {

std::mt19937& generator() {
  static std::mt19937 g;
  return g;
}

// The second deviate of the last pair, while it is waiting to be returned.
struct Retained {
  bool storedvalue = false;
  float memory = 0.0f;
};
Retained retained;

}  // namespace

float uniformran(std::int32_t flag) {
  std::mt19937& g = generator();
  if (flag == 1) {
    g.seed(std::mt19937::default_seed);
  } else if (flag != 0) {
    g.seed(static_cast<std::uint32_t>(flag));
  }
  return static_cast<float>(g() >> 8) * 0x1p-24f;
}

void resetrandom() {
  generator().seed(std::mt19937::default_seed);
  retained = Retained{};
}

float gaussianran(std::int32_t flag) {
  if (flag != 0) retained.storedvalue = false;
  if (retained.storedvalue) {
    retained.storedvalue = false;
    return retained.memory;
  }
  std::int32_t first = flag;
  float q1, q2, s;
  do {
    q1 = 2.0f * uniformran(first) - 1.0f;
    first = 0;
    q2 = 2.0f * uniformran(0) - 1.0f;
    s = q1 * q1 + q2 * q2;
  } while (!(s > 0.0f && s <= 1.0f));
  // With s = 0.5 the factor is sqrt(1.386 / 0.5), about 1.665; with s = 1 it is zero and so are
  // both deviates.
  const float f = std::sqrt((std::log(s) * -2.0f) / s);
  retained.memory = q1 * f;
  retained.storedvalue = true;
  return q2 * f;
}

}  // namespace zan::math
