// The program's whole output against the plain algorithm, step for step:
// literal equations, literal inversion, the product summed in increasing
// order, the sign change, and the documented framing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "library/base/format.hpp"
#include "library/math/matmul.hpp"
#include "tests/hartab/literal_reference.hpp"
#include "tests/support/child.hpp"

namespace {

using zan::hartab::Sample;
namespace lit = zan::test::literal;

// The test feeds random samples to the hartab program as text and compares its output with a
// string built here from the literal reference routines. literal_output builds the equations once
// and prints their solution; in the ccv form it then derives a changed set for each sample from
// start on. Every set goes through literal_list, which inverts a copy of second, since the caller
// still needs the original for later samples.
std::string literal_list(const std::vector<double>& first, const std::vector<double>& second,
                         std::int64_t n) {
  std::vector<double> temp = second, inverted(second.size()), answer(static_cast<std::size_t>(n));
  lit::inverse(temp.data(), inverted.data(), n);
  const int ni = static_cast<int>(n);
  // A 1 by n row times the n by n inverse, so answer holds n values.
  zan::math::matmul8(first.data(), 1, ni, inverted.data(), ni, ni, answer.data());
  std::string s = "{";
  for (std::int64_t i = 0; i < n; ++i) {
    if (i > 0) s += ",";
    zan::put_f(s, -answer[static_cast<std::size_t>(i)], 15, 8);
  }
  return s + "}";
}

std::string literal_output(const std::vector<Sample>& samples, int hmax, float wt, bool ccv, int start) {
  // One unknown per index pair, each from -hmax to hmax: hmax 1 gives n = 9 and an 81-entry
  // matrix.
  const std::int64_t n = (2 * hmax + 1) * (2 * hmax + 1);
  std::vector<double> first(static_cast<std::size_t>(n)), second(static_cast<std::size_t>(n * n));
  lit::calc_derivatives(static_cast<std::int64_t>(samples.size()), samples.data(), hmax, wt, first.data(),
                        second.data());
  std::string out;
  if (ccv) out = "{" + zan::fmt_i(hmax, 3) + ", ";
  out += literal_list(first, second, n);
  if (!ccv) return out + "\n";
  out += ",\n{";
  std::vector<double> nf(first.size()), ns(second.size());
  const int N = static_cast<int>(samples.size());
  // start counts from 1, hence the i - 1: start 55 of 61 samples gives seven lists, with no
  // separator after the last.
  for (int i = start; i <= N; ++i) {
    lit::perturb_derivatives(samples[static_cast<std::size_t>(i - 1)], hmax, first.data(), second.data(),
                             nf.data(), ns.data());
    out += literal_list(nf, ns, n);
    if (i != N) out += ", \n";
  }
  return out + "}}\n";
}

std::string as_text(const std::vector<Sample>& samples) {
  std::string s;
  char buf[128];
  for (auto& x : samples) {
    // %.9g gives back the same 4-byte value.
    std::snprintf(buf, sizeof buf, "%.9g %.9g %.9g\n", static_cast<double>(x.a), static_cast<double>(x.b),
                  static_cast<double>(x.v));
    s += buf;
  }
  return s;
}

TEST(HartabOutput, MatchesThePlainAlgorithmByteForByte) {
  struct Case {
    int hmax;
    int samples;
    float wt;
    bool ccv;
    int start;
  } cases[] = {
      {0, 1, 1.0f, false, 1}, {0, 7, 1.0f, true, 1},  {1, 3, 1.0f, true, 1},  {1, 13, 0.0f, true, 2},
      {2, 29, 0.5f, true, 1}, {3, 41, 2.0f, false, 1}, {4, 61, 0.1f, true, 55}, {5, 150, 1.0f, false, 1},
  };
  std::mt19937 g(4242);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f), value(-3.0f, 3.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE("hmax " + std::to_string(c.hmax) + " samples " + std::to_string(c.samples));
    std::vector<Sample> s;
    // Braces fix the order of the three draws, so the seed gives repeatable samples.
    for (int i = 0; i < c.samples; ++i) s.push_back({angle(g), angle(g), value(g)});
    // Repeated samples and exact zeros are the cases blocking can get wrong.
    if (c.samples > 4) {
      s[3] = s[1];
      s[2] = {0.0f, 0.0f, 0.0f};
    }
    // wt reaches the program with two decimals, so a case needing more would give the two sides
    // different weights.
    std::vector<std::string> args = {"--hmax", std::to_string(c.hmax), "--wt", zan::fmt_f(c.wt, 4, 2)};
    if (c.ccv) args.insert(args.end(), {"--ccv", "--start", std::to_string(c.start)});
    // Three threads must still give the same bytes as the serial reference.
    auto r = zan::test::run_hartab(args, as_text(s), {"OMP_NUM_THREADS=3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, literal_output(s, c.hmax, c.wt, c.ccv, c.start));
  }
}

}  // namespace
