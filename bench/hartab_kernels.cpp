// hartab's numerical core, fast and literal side by side: the normal
// equations at hmax 10 from 2,000 samples, and the inversion at n = 1681
// (hmax 20); and the solution of a fit with each phase's share of the
// core's peak (BM_SolvePhases).  The literal cases take tens of seconds;
// skip them with --benchmark_filter=-Literal.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/cycles.hpp"
#include "hartab/fourier.hpp"
#include "library/base/simd.hpp"
#include "library/math/inverse.hpp"
#include "library/math/inverse_phases.hpp"
#include "tests/hartab/literal_reference.hpp"

namespace {

using zan::hartab::Sample;

constexpr int kBuildHmax = 10;
constexpr std::int64_t kBuildSamples = 2000;
constexpr std::int64_t kInverseOrder = 1681;

std::int64_t order(int hmax) { return (2 * hmax + 1) * (2 * hmax + 1); }

const std::vector<Sample>& samples() {
  static const std::vector<Sample> s = [] {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), value(-10.0f, 10.0f);
    std::vector<Sample> v(kBuildSamples);
    for (Sample& x : v) x = {angle(rng), angle(rng), value(rng)};
    return v;
  }();
  return s;
}

// A well-conditioned matrix of order n (the time does not depend on the
// values while they stay finite); test_matrix() is the order hartab
// inverts at hmax 20.
std::vector<double> make_matrix(std::int64_t n) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> a(static_cast<std::size_t>(n * n));
  for (double& x : a) x = u(rng);
  for (std::int64_t i = 0; i < n; ++i) a[static_cast<std::size_t>(i * n + i)] += static_cast<double>(n);
  return a;
}

const std::vector<double>& test_matrix() {
  static const std::vector<double> m = make_matrix(kInverseOrder);
  return m;
}

void BM_BuildLiteral(benchmark::State& state) {
  const std::int64_t n = order(kBuildHmax);
  std::vector<double> first(n), second(n * n);
  for (auto _ : state) {
    zan::test::literal::calc_derivatives(kBuildSamples, samples().data(), kBuildHmax, 1.0f, first.data(),
                                         second.data());
    benchmark::DoNotOptimize(second.data());
  }
}
BENCHMARK(BM_BuildLiteral)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildFast(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::int64_t n = order(kBuildHmax);
  std::vector<double> first(n), second(n * n);
  for (auto _ : state) {
    zan::hartab::calc_derivatives(kBuildSamples, samples().data(), kBuildHmax, 1.0f, first.data(),
                                  second.data(), threads);
    benchmark::DoNotOptimize(second.data());
  }
}
BENCHMARK(BM_BuildFast)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InverseLiteral(benchmark::State& state) {
  const std::int64_t n = kInverseOrder;
  std::vector<double> a, c(n * n);
  for (auto _ : state) {
    state.PauseTiming();
    a = test_matrix();
    state.ResumeTiming();
    zan::test::literal::inverse(a.data(), c.data(), n);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_InverseLiteral)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InverseFast(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::int64_t n = kInverseOrder;
  std::vector<double> a, c(n * n);
  for (auto _ : state) {
    state.PauseTiming();
    a = test_matrix();
    state.ResumeTiming();
    zan::math::inverse(a.data(), c.data(), n, threads);
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_InverseFast)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The solution of a fit (x = g^T a^-1, what the plain fit and every
// leave-one-out refit do) on one thread at the orders of hmax 5, 10, 16 and
// 33, with each phase's share of the core's peak: an exact inversion costs
// n^3 / 3 multiply-subtract pairs in the elimination, n^3 / 6 in the
// forward and n^3 / 2 in the backward sums, every product rounded on its
// own, so the peak is one vector multiply and one vector add per pipe pair
// and cycle (two of each per cycle: 8 pairs of doubles on 256-bit vectors,
// 16 on 512-bit).  Core cycles come from the ticks per cycle measured just
// before and after.
void BM_SolvePhases(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::vector<double> m = make_matrix(n);
  std::vector<double> a(m.size()), g(static_cast<std::size_t>(n), 1.0), x(static_cast<std::size_t>(n));
  a = m;
  zan::math::inverse_product(a.data(), g.data(), x.data(), n, 1);
  const double before = zan::bench::ticks_per_cycle();
  zan::math::record_inverse_phases(true);
  for (auto _ : state) {
    state.PauseTiming();
    a = m;
    state.ResumeTiming();
    zan::math::inverse_product(a.data(), g.data(), x.data(), n, 1);
    benchmark::DoNotOptimize(x.data());
  }
  const zan::math::InversePhases p = zan::math::recorded_inverse_phases();
  zan::math::record_inverse_phases(false);
  const double after = zan::bench::ticks_per_cycle();
  const double tpc = (before + after) / 2.0, runs = static_cast<double>(state.iterations());
  const zan::SimdLevel level = zan::simd_level();
  const double pairs_per_cycle = level == zan::SimdLevel::avx512 ? 16.0 : level == zan::SimdLevel::avx2 ? 8.0 : 4.0;
  const double nd = static_cast<double>(n), cube = nd * nd * nd;
  auto share = [&](double pairs, std::uint64_t ticks) {
    return ticks == 0 ? 0.0 : pairs / pairs_per_cycle * tpc * runs / static_cast<double>(ticks);
  };
  state.counters["elimination"] = share(cube / 3.0, p.elimination);
  state.counters["forward"] = share(cube / 6.0, p.forward);
  state.counters["backward"] = share(cube / 2.0, p.backward);
  const std::uint64_t all = p.elimination + p.transposition + p.forward + p.backward + p.rest;
  state.counters["all"] = share(cube, all);
  state.counters["ticks_per_cycle"] = tpc;
}
BENCHMARK(BM_SolvePhases)->ArgName("n")->Arg(121)->Arg(441)->Arg(1089)->Arg(4489)->Unit(benchmark::kMillisecond);

}  // namespace
