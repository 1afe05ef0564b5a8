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

// Polar method on a reference generator seeded like the flag: the pair, and
// the uniform value that follows the draws it took.
struct Pair {
  float returned, kept, next_uniform;
  int attempts;
};

Pair reference_pair(std::uint32_t seed) {
  std::mt19937 g(seed);
  Pair p{};
  float q1, q2, s;
  do {
    q1 = 2.0f * ref_uniform(g) - 1.0f;
    q2 = 2.0f * ref_uniform(g) - 1.0f;
    s = q1 * q1 + q2 * q2;
    ++p.attempts;
  } while (!(s > 0.0f && s <= 1.0f));
  const float f = std::sqrt((std::log(s) * -2.0f) / s);
  p.returned = q2 * f;
  p.kept = q1 * f;
  p.next_uniform = ref_uniform(g);
  return p;
}

TEST(Gaussianran, PairsFromOneRestartSecondCallDrawsNothing) {
  int redrawn = 0;
  for (std::int32_t seed = 2; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const Pair want = reference_pair(static_cast<std::uint32_t>(seed));
    redrawn += want.attempts > 1;
    EXPECT_EQ(gaussianran(seed), want.returned);
    EXPECT_EQ(gaussianran(0), want.kept);
    EXPECT_EQ(uniformran(0), want.next_uniform);
  }
  EXPECT_GT(redrawn, 0);  // the rejection path was taken by some seeds
}

TEST(Gaussianran, NonZeroFlagDiscardsTheKeptValue) {
  const float first = gaussianran(99);
  EXPECT_EQ(gaussianran(99), first);
  EXPECT_EQ(gaussianran(1), gaussianran(5489));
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
