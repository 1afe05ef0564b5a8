// hartab's runs in process, fast and literal side by side: the fits of the
// program (build, full fit, leave-one-out queue with its lists formatted)
// on 1, 2, 4, 8 and all threads as the size rule splits them, and the
// literal algorithm doing the same work.  The literal cases take seconds to
// minutes (skip them with --benchmark_filter=-Literal); BM_LongFit, the
// largest fit, takes about half a minute and is skipped the same way.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <random>
#include <string>
#include <vector>

#include "bench/cycles.hpp"
#include "hartab/crossval.hpp"
#include "hartab/plan.hpp"
#include "library/base/parallel.hpp"
#include "library/math/matmul.hpp"
#include "tests/hartab/literal_reference.hpp"

namespace {

using zan::hartab::FitArrays;
using zan::hartab::FitPlan;
using zan::hartab::FitRange;
using zan::hartab::FormattedList;
using zan::hartab::Sample;
namespace lit = zan::test::literal;

std::int64_t order(int hmax) { return (2 * hmax + 1) * (2 * hmax + 1); }

std::vector<Sample> make_samples(std::int64_t count) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f), value(-10.0f, 10.0f);
  std::vector<Sample> v(static_cast<std::size_t>(count));
  for (Sample& x : v) x = {angle(rng), angle(rng), value(rng)};
  return v;
}

const std::vector<Sample>& samples(std::int64_t count) {
  static std::vector<std::vector<Sample>> cache;
  for (auto& c : cache)
    if (static_cast<std::int64_t>(c.size()) == count) return c;
  cache.push_back(make_samples(count));
  return cache.back();
}

// The run's arrays for a plan, obtained once outside the timing.
struct Arrays {
  std::vector<double> first, second, answer;
  std::vector<std::vector<double>> store;
  std::vector<FitArrays> lanes;
  std::vector<FormattedList> ring;
  std::string sink;
  Arrays(std::int64_t n, const FitPlan& plan) {
    const std::size_t nv = static_cast<std::size_t>(n), nm = nv * nv;
    first.resize(nv);
    second.resize(nm);
    answer.resize(nv);
    store.resize(static_cast<std::size_t>(3 * plan.side_by_side));
    for (std::size_t l = 0; l < static_cast<std::size_t>(plan.side_by_side); ++l) {
      for (std::size_t k = 0; k < 3; ++k) store[3 * l + k].resize(k == 1 ? nm : nv);
      lanes.push_back({store[3 * l].data(), store[3 * l + 1].data(), store[3 * l + 2].data()});
    }
    ring.resize(static_cast<std::size_t>(plan.ring));
  }
};

// What the program does for hmax, the first N samples and the range of
// left-out samples (empty for the plain fit), with its lists as text: the
// plain fit solves the equations itself, --ccv queues the full fit first.
void fast_run(int hmax, std::int64_t N, FitRange range, const FitPlan& plan, Arrays& a) {
  const std::int64_t n = order(hmax);
  const Sample* s = samples(N).data();
  zan::hartab::calc_derivatives(N, s, hmax, 1.0f, a.first.data(), a.second.data(), plan.build_threads);
  if (range.count() == 0) {
    std::copy(a.second.begin(), a.second.end(), a.store[1].begin());
    zan::hartab::solve(a.store[1].data(), a.first.data(), a.answer.data(), n, plan.solve_threads);
    FormattedList full;
    zan::hartab::format_list(a.answer.data(), n, full);
    a.sink = full.text;
    return;
  }
  a.sink.clear();
  zan::hartab::leave_one_out(
      s, hmax, a.first.data(), a.second.data(), range, plan, a.lanes.data(), a.ring.data(),
      [&](std::int64_t, const FormattedList& l) {
        a.sink += l.text;
        return true;
      },
      true);
}

void literal_run(int hmax, std::int64_t N, FitRange range, std::string& sink) {
  const std::int64_t n = order(hmax);
  const std::size_t nv = static_cast<std::size_t>(n), nm = nv * nv;
  std::vector<double> first(nv), second(nm), nf(nv), ns(nm), inv(nm), answer(nv);
  const Sample* s = samples(N).data();
  lit::calc_derivatives(N, s, hmax, 1.0f, first.data(), second.data());
  auto solve = [&](std::vector<double> m, const std::vector<double>& g) {
    lit::inverse(m.data(), inv.data(), n);
    zan::math::matmul8(g.data(), 1, static_cast<int>(n), inv.data(), static_cast<int>(n), static_cast<int>(n),
                       answer.data());
    for (double& x : answer) x = -x;
    FormattedList l;
    zan::hartab::format_list(answer.data(), n, l);
    sink += l.text;
  };
  sink.clear();
  solve(second, first);
  for (std::int64_t i = range.first; i <= range.last; ++i) {
    lit::perturb_derivatives(s[i - 1], hmax, first.data(), second.data(), nf.data(), ns.data());
    solve(ns, nf);
  }
}

void fast_case(benchmark::State& state, int hmax, std::int64_t N, FitRange range) {
  const int threads = state.range(0) == 0 ? zan::usable_cpus() : static_cast<int>(state.range(0));
  const int in_effect = zan::start_workers(threads);
  const FitPlan plan = zan::hartab::plan_fits(hmax, N, range.count() > 0 ? range.count() + 1 : 0, in_effect,
                                              zan::started_workers(), std::nullopt);
  Arrays a(order(hmax), plan);
  for (auto _ : state) {
    fast_run(hmax, N, range, plan, a);
    benchmark::DoNotOptimize(a.sink.data());
  }
  state.counters["threads"] = in_effect;
  state.counters["side_by_side"] = plan.side_by_side;
  state.counters["fit_threads"] = plan.fit_threads;
}

void literal_case(benchmark::State& state, int hmax, std::int64_t N, FitRange range) {
  std::string sink;
  for (auto _ : state) {
    literal_run(hmax, N, range, sink);
    benchmark::DoNotOptimize(sink.data());
  }
}

// 1, 2, 4, 8 threads and all (0) the CPUs the process may use.
void thread_counts(benchmark::internal::Benchmark* b) {
  b->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// --ccv at hmax 5 with 500 samples, all fits.
void BM_CrossValidation5(benchmark::State& s) { fast_case(s, 5, 500, {1, 500}); }
void BM_CrossValidation5Literal(benchmark::State& s) { literal_case(s, 5, 500, {1, 500}); }
BENCHMARK(BM_CrossValidation5)->Apply(thread_counts);
BENCHMARK(BM_CrossValidation5Literal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --ccv at hmax 10 with 2,000 samples, the last 100 fits.
void BM_CrossValidation10(benchmark::State& s) { fast_case(s, 10, 2000, {1901, 2000}); }
void BM_CrossValidation10Literal(benchmark::State& s) { literal_case(s, 10, 2000, {1901, 2000}); }
BENCHMARK(BM_CrossValidation10)->Apply(thread_counts);
BENCHMARK(BM_CrossValidation10Literal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain fit at hmax 10 with 2,000 samples.
void BM_PlainFit10(benchmark::State& s) { fast_case(s, 10, 2000, {1, 0}); }
void BM_PlainFit10Literal(benchmark::State& s) { literal_case(s, 10, 2000, {1, 0}); }
BENCHMARK(BM_PlainFit10)->Apply(thread_counts);
BENCHMARK(BM_PlainFit10Literal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain fit's two parts on their own, with the plan's team sizes: the
// build, and the solution of the built equations.
void plain_part(benchmark::State& state, bool build) {
  const int hmax = 10;
  const std::int64_t N = 2000, n = order(hmax);
  const int threads = state.range(0) == 0 ? zan::usable_cpus() : static_cast<int>(state.range(0));
  const int in_effect = zan::start_workers(threads);
  const FitPlan plan = zan::hartab::plan_fits(hmax, N, 0, in_effect, zan::started_workers(), std::nullopt);
  Arrays a(n, plan);
  zan::hartab::calc_derivatives(N, samples(N).data(), hmax, 1.0f, a.first.data(), a.second.data(), 1);
  for (auto _ : state) {
    if (build) {
      zan::hartab::calc_derivatives(N, samples(N).data(), hmax, 1.0f, a.first.data(), a.second.data(),
                                    plan.build_threads);
    } else {
      std::copy(a.second.begin(), a.second.end(), a.store[1].begin());
      zan::hartab::solve(a.store[1].data(), a.first.data(), a.answer.data(), n, plan.solve_threads);
    }
    benchmark::DoNotOptimize(a.answer.data());
  }
  state.counters["team"] = build ? plan.build_threads : plan.solve_threads;
}
void BM_PlainFit10Build(benchmark::State& s) { plain_part(s, true); }
void BM_PlainFit10Solve(benchmark::State& s) { plain_part(s, false); }
BENCHMARK(BM_PlainFit10Build)->Apply(thread_counts);
BENCHMARK(BM_PlainFit10Solve)->Apply(thread_counts);

// Small orders, where threads can cost more than they give: --ccv with
// 2,000 samples, all fits.
void BM_CrossValidation1(benchmark::State& s) { fast_case(s, 1, 2000, {1, 2000}); }
void BM_CrossValidation2(benchmark::State& s) { fast_case(s, 2, 2000, {1, 2000}); }
BENCHMARK(BM_CrossValidation1)->Apply(thread_counts);
BENCHMARK(BM_CrossValidation2)->Apply(thread_counts);

// The build alone, in processor clock ticks (the time stamp counter) per
// entry update and core: one of the n (n + 1) / 2 entries for one sample,
// times the threads; and in core cycles, the ticks divided by the ticks per
// cycle of the calling thread's core, measured just before and just after
// (both are reported: a large difference means the clock moved).  One build
// before the timing touches the matrices' pages.
void BM_BuildTicksPerUpdate(benchmark::State& state) {
  const int hmax = static_cast<int>(state.range(0));
  const int threads = zan::start_workers(static_cast<int>(state.range(1)));
  const std::int64_t n = order(hmax), N = 4000;
  std::vector<double> first(static_cast<std::size_t>(n)), second(static_cast<std::size_t>(n * n));
  zan::hartab::calc_derivatives(N, samples(N).data(), hmax, 1.0f, first.data(), second.data(), threads);
  double ticks = 0.0;
  const double before = zan::bench::ticks_per_cycle();
  for (auto _ : state) {
    const auto t0 = __rdtsc();
    zan::hartab::calc_derivatives(N, samples(N).data(), hmax, 1.0f, first.data(), second.data(), threads);
    ticks += static_cast<double>(__rdtsc() - t0);
    benchmark::DoNotOptimize(second.data());
  }
  const double after = zan::bench::ticks_per_cycle();
  const double updates = static_cast<double>(n * (n + 1) / 2 * N) * static_cast<double>(state.iterations());
  state.counters["ticks_per_update"] = ticks * threads / updates;
  state.counters["cycles_per_update"] = ticks * threads / updates / ((before + after) / 2.0);
  state.counters["ticks_per_cycle_before"] = before;
  state.counters["ticks_per_cycle_after"] = after;
}
BENCHMARK(BM_BuildTicksPerUpdate)
    ->ArgNames({"hmax", "threads"})
    ->Args({10, 1})
    ->Args({20, 1})
    ->Args({33, 1})
    ->Args({33, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The largest fit: hmax 33 (4,489 coefficients) from 100,000 samples on 2
// threads, the build and the solution.
void BM_LongFit33(benchmark::State& s) { fast_case(s, 33, 100000, {1, 0}); }
BENCHMARK(BM_LongFit33)->ArgName("threads")->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
