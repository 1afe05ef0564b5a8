// hartab's numerical core, fast and literal side by side: the normal
// equations at hmax 10 from 2,000 samples, and the inversion at n = 1681
// (hmax 20).  The literal cases take tens of seconds; skip them with
// --benchmark_filter=-Literal.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "hartab/fourier.hpp"
#include "library/math/inverse.hpp"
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

// A well-conditioned matrix of the order hartab inverts at hmax 20 (the
// time does not depend on the values while they stay finite).
const std::vector<double>& test_matrix() {
  static const std::vector<double> m = [] {
    const std::int64_t n = kInverseOrder;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n * n));
    for (double& x : a) x = u(rng);
    for (std::int64_t i = 0; i < n; ++i) a[static_cast<std::size_t>(i * n + i)] += static_cast<double>(n);
    return a;
  }();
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

}  // namespace
