#include "library/math/random.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace zan::math {
namespace {

float ref_uniform(std::mt19937& g) { return static_cast<float>(g() >> 8) * 0x1p-24f; }

TEST(Uniformran, FollowsTheStandardGeneratorAndItsRestarts) {
  struct Case {
    std::int32_t flag;
    std::uint32_t seed;
  };
  const Case cases[] = {{1, 5489u}, {12345, 12345u}, {-1, 4294967295u}, {-7, 4294967289u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    std::mt19937 ref(c.seed);
    EXPECT_EQ(uniformran(c.flag), ref_uniform(ref));
    for (int i = 0; i < 5; ++i) {
      const float u = uniformran(0);
      EXPECT_EQ(u, ref_uniform(ref));
      EXPECT_GE(u, 0.0f);
      EXPECT_LT(u, 1.0f);
    }
  }
}

// The uniform value drawn from one output word of the generator.
float u(std::uint32_t word) { return static_cast<float>(word >> 8) * 0x1p-24f; }

TEST(Gaussianran, PairsFollowThePolarStepsOnKnownDraws) {
  // The first outputs of the generator after each restart, written out:
  // with seed 4 the first two draws fall outside the unit circle
  // (s = 1.514) and are drawn again.
  struct Case {
    std::int32_t flag;
    std::uint32_t q1, q2;  // the words of the accepted draws
    std::uint32_t next;    // the word after them
    double returned, kept; // q2 f and q1 f in exact arithmetic
  } cases[] = {
      {1, 3499211612u, 581869302u, 3890346734u, -0.2932187072, 0.2531605806},
      {4, 2350344631u, 741720773u, 4177647489u, -1.2727573627, 0.1836672068},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    const float q1 = 2.0f * u(c.q1) - 1.0f, q2 = 2.0f * u(c.q2) - 1.0f;
    const float s = q1 * q1 + q2 * q2;
    const float f = std::sqrt((std::log(s) * -2.0f) / s);
    EXPECT_EQ(gaussianran(c.flag), q2 * f);
    EXPECT_NEAR(q2 * f, c.returned, 1e-6);
    // The kept value comes back without a draw.
    EXPECT_EQ(gaussianran(0), q1 * f);
    EXPECT_NEAR(q1 * f, c.kept, 1e-6);
    EXPECT_EQ(uniformran(0), u(c.next));
  }
}

TEST(Gaussianran, NonZeroFlagDiscardsTheKeptValue) {
  const float first = gaussianran(99);
  EXPECT_EQ(gaussianran(99), first);
  EXPECT_EQ(gaussianran(1), gaussianran(5489));
}

// After a reset the next deviate is the first of a fresh start: the
// generator restarted and the kept second deviate dropped.
TEST(Gaussianran, ResetStartsAfresh) {
  const float first = gaussianran(1), second = gaussianran(0);
  gaussianran(0);  // a new pair, its second member kept
  resetrandom();
  EXPECT_EQ(gaussianran(0), first);
  EXPECT_EQ(gaussianran(0), second);
  resetrandom();
  const float u = uniformran(0);
  EXPECT_EQ(u, uniformran(1));
}

TEST(Gaussianran, StandardNormalMoments) {
  constexpr int n = 200000;
  double sum = 0, sum2 = 0;
  int within1 = 0;
  gaussianran(3);
  for (int i = 0; i < n; ++i) {
    const double x = static_cast<double>(gaussianran(0));
    ASSERT_TRUE(std::isfinite(x));
    sum += x;
    sum2 += x * x;
    within1 += std::abs(x) < 1.0;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(sum2 / n - mean * mean, 1.0, 0.015);
  EXPECT_NEAR(static_cast<double>(within1) / n, 0.6827, 0.005);
}

}  // namespace
}  // namespace zan::math
