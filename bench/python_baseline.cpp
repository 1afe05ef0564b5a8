// The library calls behind the Python module's zan.fit and
// zan.FourierTable, timed on their own, so that python/bench_module.py can
// show what the module adds: the fit of the README example
// (examples/torsion_map.dat, read as hartab reads it) at hmax 4 on 1 and
// all threads, and the header's evaluation of an order-4 table at 10^6
// points on one thread.  Run from the source folder, or set
// ZAN_EXAMPLE_DATA to the file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hartab/crossval.hpp"
#include "hartab/fourier.hpp"
#include "hartab/input.hpp"
#include "hartab/plan.hpp"
#include "library/base/parallel.hpp"
#include "library/math/inverse.hpp"
#include "zan/fourier_table.hpp"

namespace {

using zan::hartab::Sample;

const std::vector<Sample>& example() {
  static const std::vector<Sample> s = [] {
    const char* env = std::getenv("ZAN_EXAMPLE_DATA");
    std::ifstream in(env != nullptr ? env : "examples/torsion_map.dat");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Sample> v;
    zan::hartab::ReadError e;
    zan::hartab::read_samples(text.str(), v, e);
    return v;
  }();
  return s;
}

// What zan.fit computes, with its storage obtained once outside the timing.
void BM_ExampleFit4(benchmark::State& state) {
  const std::vector<Sample>& s = example();
  if (s.empty()) {
    state.SkipWithError("examples/torsion_map.dat not found (run from the source folder)");
    return;
  }
  const int hmax = 4;
  const std::int64_t n = 81, N = static_cast<std::int64_t>(s.size());
  const int threads =
      zan::start_workers(state.range(0) == 0 ? zan::usable_cpus() : static_cast<int>(state.range(0)));
  const auto plan = zan::hartab::plan_fits(hmax, N, 0, threads, zan::started_workers(), std::nullopt);
  std::vector<double> first(n), second(n * n), answer(n);
  std::vector<float> build(zan::hartab::calc_derivatives_work_bytes(hmax, plan.build_threads) /
                           sizeof(float));
  std::vector<double> inv(zan::math::inverse_work_bytes(n, plan.solve_threads) / sizeof(double) + 1);
  for (auto _ : state) {
    zan::hartab::calc_derivatives(N, s.data(), hmax, 1.0f, first.data(), second.data(), plan.build_threads,
                                  build.data());
    zan::hartab::solve(second.data(), first.data(), answer.data(), n, plan.solve_threads, inv.data());
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ExampleFit4)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(0)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The header's evaluation of 10^6 points of an order-4 table.
void BM_TableMillion4(benchmark::State& state) {
  const int hmax = 4;
  std::vector<double> c(81);
  for (int j = 0; j < 81; ++j) c[static_cast<std::size_t>(j)] = 0.01 * std::sin(0.37 * j + 0.1);
  const zan::FourierTable t(c.data(), c.size(), hmax);
  const std::size_t count = 1000000;
  std::vector<double> a(count), b(count), out(count);
  for (std::size_t i = 0; i < count; ++i) {
    a[i] = -180.0 + std::fmod(37.1 * static_cast<double>(i), 360.0);
    b[i] = -180.0 + std::fmod(71.3 * static_cast<double>(i) + 11.0, 360.0);
  }
  for (auto _ : state) {
    t.evaluate(count, a.data(), b.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_TableMillion4)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
