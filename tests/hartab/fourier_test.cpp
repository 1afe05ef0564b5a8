#include "hartab/fourier.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/hartab/literal_reference.hpp"
#include "tests/support/child.hpp"

namespace zan::hartab {
namespace {

std::int64_t order(int hmax) { return (2 * hmax + 1) * (2 * hmax + 1); }

// Random samples with exact zeros (angles and values) and repeated samples
// mixed in, the cases where a sum or a phase could take a shortcut.
std::vector<Sample> make_samples(std::int64_t count, unsigned seed, float vmax = 50.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> angle(-180.0f, 360.0f), value(-vmax, vmax);
  std::vector<Sample> s;
  for (std::int64_t i = 0; i < count; ++i) {
    Sample x{angle(rng), angle(rng), value(rng)};
    switch (rng() % 8) {
      case 0:
        x.a = 0.0f;
        break;
      case 1:
        x.b = 0.0f;
        x.v = 0.0f;
        break;
      case 2:
        if (!s.empty()) x = s[rng() % s.size()];
        break;
      default:
        break;
    }
    s.push_back(x);
  }
  return s;
}

void expect_same_bits(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size());
  const auto i =
      test::literal::first_difference(got.data(), want.data(), static_cast<std::int64_t>(got.size()));
  EXPECT_EQ(i, -1) << what << " differs first at entry " << i << ": " << got[i] << " vs " << want[i];
}

TEST(IndexMap, OrderOneTable) {
  struct Row {
    int j, h, k;
    bool real;
  };
  const Row rows[] = {{1, 0, 0, true},  {2, 0, 1, true},   {3, 0, 1, false},
                      {4, 1, -1, true}, {5, 1, -1, false}, {6, 1, 0, true},
                      {7, 1, 0, false}, {8, 1, 1, true},   {9, 1, 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.j);
    EXPECT_EQ(index2h(1, r.j), r.h);
    EXPECT_EQ(index2k(1, r.j), r.k);
    EXPECT_EQ(is_real(r.j), r.real);
    EXPECT_EQ(index2hkl(2, 1, r.j), (std::array<int, 4>{r.h, r.k, 0, 0}));
  }
}

// Every frequency pair appears once, as (0,0), then (0, 1..H), then
// h = 1..H with k = -H..H in increasing k, cosine before sine.
TEST(IndexMap, EveryTermOnceCosineBeforeSine) {
  for (int hmax : {0, 1, 2, 5, 33, 40}) {
    SCOPED_TRACE(hmax);
    const int n = static_cast<int>(order(hmax));
    std::vector<std::pair<int, int>> want = {{0, 0}};
    for (int k = 1; k <= hmax; ++k) want.push_back({0, k});
    for (int h = 1; h <= hmax; ++h)
      for (int k = -hmax; k <= hmax; ++k) want.push_back({h, k});
    std::vector<std::pair<int, int>> got = {{index2h(hmax, 1), index2k(hmax, 1)}};
    for (int j = 2; j <= n; j += 2) {
      EXPECT_TRUE(is_real(j));
      EXPECT_FALSE(is_real(j + 1));
      EXPECT_EQ(index2h(hmax, j + 1), index2h(hmax, j));
      EXPECT_EQ(index2k(hmax, j + 1), index2k(hmax, j));
      got.push_back({index2h(hmax, j), index2k(hmax, j)});
    }
    EXPECT_EQ(got, want);
    for (int j = 1; j <= n; ++j) {
      const auto hkl = index2hkl(2, hmax, j);
      EXPECT_EQ(hkl, (std::array<int, 4>{index2h(hmax, j), index2k(hmax, j), 0, 0})) << j;
    }
    EXPECT_EQ(index2hkl(2, hmax, n + 1), (std::array<int, 4>{-200, -200, -200, -200}));
  }
}

TEST(IndexMap, FourComponentFormForOneAngle) {
  // With one angle kmax is 0: the last number is 2 hmax + 1.
  struct Row {
    int ndim, hmax, j;
    std::array<int, 4> want;
  };
  const Row rows[] = {
      {1, 2, 1, {0, 0, 0, 0}},
      {1, 2, 4, {0, 2, 0, 0}},
      {1, 2, 5, {0, 2, 0, 0}},
      {1, 2, 6, {-200, -200, -200, -200}},
      {1, 0, 2, {-200, -200, -200, -200}},
      {3, 1, 9, {1, 1, 0, 0}},
      {3, 1, 10, {-200, -200, -200, -200}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ndim << " " << r.hmax << " " << r.j);
    EXPECT_EQ(index2hkl(r.ndim, r.hmax, r.j), r.want);
  }
}

// The basis against the series it stands for: 2 cos and -2 sin of
// 2 pi (h a + k b) / 360, to 4-byte accuracy.
TEST(Basis, ValuesOfTheSeries) {
  struct Row {
    int ndim, hmax, j;
    float a, b;
    double cos2, msin2;
  };
  const double r2 = std::numbers::sqrt2;
  const Row rows[] = {
      {2, 1, 1, 123.0f, -45.0f, 2.0, 0.0},            // the constant
      {2, 1, 2, 10.0f, 90.0f, 0.0, -2.0},             // (0, 1): 90 degrees
      {2, 1, 4, 30.0f, 75.0f, r2, r2},                // (1, -1): -45 degrees
      {2, 1, 8, 30.0f, 60.0f, 0.0, -2.0},             // (1, 1): 90 degrees
      {2, 2, 24, 60.0f, 30.0f, -2.0, 0.0},            // (2, 2): 180 degrees
      {1, 1, 8, 30.0f, 60.0f, std::sqrt(3.0), -1.0},  // one angle: 30 degrees
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.ndim << " " << r.hmax << " " << r.j);
    const float angles[2] = {r.a, r.b};
    EXPECT_NEAR(dkadh(r.ndim, r.hmax, r.j, angles), r.cos2, 1e-5);
    EXPECT_NEAR(dkbdh(r.ndim, r.hmax, r.j, angles), r.msin2, 1e-5);
  }
  const float angles[2] = {77.0f, -13.0f};
  EXPECT_EQ(dkadh(2, 5, 1, angles), 2.0f);
}

// The order of rounding in the phase: t = h a, then t = k b + t, then
// x = (2 pi t) / 360 with 2 pi a 4-byte constant, the multiplication first.
// The bits here are 2 cos x and -2 sin x of that x; each case is one where
// 2 pi (t / 360) rounds to another x and gives other bits, so a change of
// that order shows.
TEST(Basis, PhaseIsRoundedInItsStatedOrder) {
  struct Row {
    int h, k;
    float a, b;
    std::uint32_t cos2, msin2;  // bits of dkadh and dkbdh
  };
  const Row rows[] = {
      {0, 3, 37.5f, 37.5f, 0xbf43ef14u, 0xbfec835fu},    {1, 1, 37.5f, -63.3f, 0x3fe67b4au, 0x3f5ed69du},
      {2, -1, 37.5f, 10.1f, 0x3f5930a7u, 0xbfe7d35cu},   {3, -2, -121.25f, 37.5f, 0x3ec7c5d0u, 0x3ffb14beu},
      {4, 4, 37.5f, 123.456f, 0x3ef4ac90u, 0x3ff895b7u}, {1, 0, -121.25f, 37.5f, 0xbf84ce55u, 0x3fdadb80u},
  };
  const int H = 4;
  auto bits = [](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  for (const Row& r : rows) {
    // The cosine number of (h, k) in the map of order 4.
    const int j = r.h == 0 ? 2 * r.k : 2 * H + 2 + (r.h - 1) * (4 * H + 2) + 2 * (r.k + H);
    ASSERT_EQ(index2h(H, j), r.h);
    ASSERT_EQ(index2k(H, j), r.k);
    SCOPED_TRACE(testing::Message() << "(" << r.h << ", " << r.k << ") at " << r.a << " " << r.b);
    const float angles[2] = {r.a, r.b};
    EXPECT_EQ(bits(dkadh(2, H, j, angles)), r.cos2);
    EXPECT_EQ(bits(dkbdh(2, H, j, angles)), r.msin2);
    // The fixture's own check: the other order gives other bits here.
    volatile float t = static_cast<float>(r.h) * r.a;
    t = static_cast<float>(r.k) * r.b + t;
    const float other = 6.2831855f * (t / 360.0f);
    const float c = std::cos(other);
    EXPECT_NE(bits(c + c), r.cos2);
  }
}

// The whole output of order 4 on the shipped example, as checked in: a
// change in the basis, the sums or the solution that the tests built on the
// program's own routines would follow shows here.
TEST(Basis, ExampleOutputOfOrderFour) {
  std::ifstream in(test::source_path("examples/torsion_map.dat"), std::ios::binary);
  std::ifstream want_file(test::source_path("tests/hartab/expected/torsion_map_hmax4.out"), std::ios::binary);
  ASSERT_TRUE(in && want_file);
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string want((std::istreambuf_iterator<char>(want_file)), std::istreambuf_iterator<char>());
  const auto r = test::run_hartab({"--hmax", "4"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, want);
}

struct BuildCase {
  int hmax;
  std::int64_t samples;
};

class BuildMatchesLiteral : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildMatchesLiteral, BitForBitOnAnyThreadCount) {
  const auto [hmax, count] = GetParam();
  const std::int64_t n = order(hmax);
  const auto samples = make_samples(count, static_cast<unsigned>(17 * hmax + count));
  const float wt = count % 3 == 0 ? 0.0f : 0.37f * static_cast<float>(hmax + 1);
  std::vector<double> want_first(n), want_second(n * n);
  test::literal::calc_derivatives(count, samples.data(), hmax, wt, want_first.data(), want_second.data());
  for (const char* cap : test::literal::simd_caps)
    for (int threads : {1, 2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << "simd cap '" << cap << "', threads " << threads);
      test::literal::SimdCap simd(cap);
      std::vector<double> first(n, 99.0), second(n * n, 99.0);
      calc_derivatives(count, samples.data(), hmax, wt, first.data(), second.data(), threads);
      expect_same_bits(first, want_first, "first");
      expect_same_bits(second, want_second, "second");
    }
}

// Sample counts around the block of 256, orders whose n is no multiple of
// any vector or tile width.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << "hmax " << c.hmax << ", " << c.samples << " samples"; }
INSTANTIATE_TEST_SUITE_P(Cases, BuildMatchesLiteral,
                         testing::Values(BuildCase{0, 1}, BuildCase{0, 600}, BuildCase{1, 0},
                                         BuildCase{1, 257}, BuildCase{2, 37}, BuildCase{2, 600},
                                         BuildCase{5, 1}, BuildCase{5, 300}, BuildCase{7, 513}),
                         [](const auto& info) {
                           return "hmax" + std::to_string(info.param.hmax) + "_n" +
                                  std::to_string(info.param.samples);
                         });

TEST(Downdate, MatchesLiteralBitForBit) {
  for (int hmax : {0, 1, 2, 5, 7}) {
    SCOPED_TRACE(hmax);
    const std::int64_t n = order(hmax);
    // Unrelated, unsymmetric equations: only the upper triangle may be read.
    std::mt19937 rng(static_cast<unsigned>(hmax));
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    std::vector<double> first(n), second(n * n);
    for (auto& x : first) x = u(rng);
    for (auto& x : second) x = u(rng);
    for (const Sample& s : make_samples(3, static_cast<unsigned>(hmax + 5))) {
      std::vector<double> want_first(n), want_second(n * n);
      test::literal::perturb_derivatives(s, hmax, first.data(), second.data(), want_first.data(),
                                         want_second.data());
      for (int threads : {1, 2, 3, 7}) {
        SCOPED_TRACE(threads);
        std::vector<double> got_first(n, 99.0), got_second(n * n, 99.0);
        perturb_derivatives(s, hmax, first.data(), second.data(), got_first.data(), got_second.data(),
                            threads);
        expect_same_bits(got_first, want_first, "newfirst");
        expect_same_bits(got_second, want_second, "newsecond");
      }
    }
  }
}

// Leaving sample i out through the downdate gives the equations built from
// the other samples, up to the rounding of the 4-byte terms.
TEST(Downdate, EqualsBuildingWithoutTheSample) {
  const int hmax = 3;
  const std::int64_t n = order(hmax), count = 40;
  const auto samples = make_samples(count, 4, 5.0f);
  std::vector<double> first(n), second(n * n);
  calc_derivatives(count, samples.data(), hmax, 0.5f, first.data(), second.data(), 2);
  for (std::int64_t i : {0, 17, 39}) {
    SCOPED_TRACE(i);
    std::vector<Sample> others = samples;
    others.erase(others.begin() + i);
    std::vector<double> want_first(n), want_second(n * n), got_first(n), got_second(n * n);
    calc_derivatives(count - 1, others.data(), hmax, 0.5f, want_first.data(), want_second.data(), 1);
    perturb_derivatives(samples[static_cast<std::size_t>(i)], hmax, first.data(), second.data(),
                        got_first.data(), got_second.data(), 3);
    for (std::int64_t j = 0; j < n; ++j) EXPECT_NEAR(got_first[j], want_first[j], 1e-5) << j;
    for (std::int64_t j = 0; j < n * n; ++j) EXPECT_NEAR(got_second[j], want_second[j], 1e-5) << j;
  }
}

}  // namespace
}  // namespace zan::hartab
