// Evaluating a table of order 10 (441 coefficients): the evaluator's
// angle-addition recurrences against one cos or sin call per term.
#include "zan/fourier_table.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "hartab/fourier.hpp"

namespace {

constexpr int kH = 10;
constexpr double kRadian = 3.14159265358979323846 / 180.0;

// Fixed values of magnitude at most 0.01, so with the factor 2 on 440 terms a sum stays within
// 8.81 and an absolute tolerance can compare two evaluations.
std::vector<double> coefficients() {
  const int n = (2 * kH + 1) * (2 * kH + 1);
  std::vector<double> c(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) c[static_cast<std::size_t>(j)] = 0.01 * std::sin(0.37 * j + 0.1);
  return c;
}

// Points spread over the whole map.
void points(std::vector<double>& a, std::vector<double>& b) {
  for (int i = 0; i < 1024; ++i) {
    // fmod wraps the steps into [-180, 180): i = 10 gives 371, which wraps to 11 and so to -169.
    a.push_back(-180.0 + std::fmod(37.1 * i, 360.0));
    b.push_back(-180.0 + std::fmod(71.3 * i + 11.0, 360.0));
  }
}

// The plain form: the term's phase, then cos or sin of it.
struct Naive {
  std::vector<double> w;
  std::vector<int> h, k;
  std::vector<bool> real;
  explicit Naive(const std::vector<double>& c) : w(c) {
    // index2h, index2k and is_real take j from 1 while w counts from 0, so the entry pushed for j
    // lines up with w[j - 1].
    for (int j = 1; j <= static_cast<int>(c.size()); ++j) {
      h.push_back(zan::hartab::index2h(kH, j));
      k.push_back(zan::hartab::index2k(kH, j));
      real.push_back(zan::hartab::is_real(j));
    }
  }
  double operator()(double a, double b) const {
    double f = w[0];
    for (std::size_t j = 1; j < w.size(); ++j) {
      const double x = (h[j] * a + k[j] * b) * kRadian;
      // Twice the real part of (A + iB)e^(ix) is 2A cos x - 2B sin x, hence the minus sign on the
      // sine terms; w[0] enters once, without a phase.
      f += real[j] ? 2.0 * w[j] * std::cos(x) : -2.0 * w[j] * std::sin(x);
    }
    return f;
  }
};

void BM_FourierTableRecurrence(benchmark::State& state) {
  const std::vector<double> c = coefficients();
  const zan::FourierTable t(c.data(), c.size(), kH);
  const Naive naive(c);
  std::vector<double> a, b;
  points(a, b);
  std::vector<double> out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Checked before the timing; after SkipWithError the timed loop below runs no iterations.
    if (std::fabs(t(a[i], b[i]) - naive(a[i], b[i])) > 1e-12) state.SkipWithError("results differ");
  }
  for (auto _ : state) {
    t.evaluate(a.size(), a.data(), b.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.size()));
}
BENCHMARK(BM_FourierTableRecurrence);

void BM_FourierTableWithGradient(benchmark::State& state) {
  const std::vector<double> c = coefficients();
  const zan::FourierTable t(c.data(), c.size(), kH);
  std::vector<double> a, b;
  points(a, b);
  for (auto _ : state) {
    // One call per point, unlike the batch call of evaluate; DoNotOptimize keeps the unused result
    // from being dropped.
    for (std::size_t i = 0; i < a.size(); ++i) benchmark::DoNotOptimize(t.with_gradient(a[i], b[i]));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.size()));
}
BENCHMARK(BM_FourierTableWithGradient);

void BM_FourierTableNaive(benchmark::State& state) {
  const Naive naive(coefficients());
  std::vector<double> a, b;
  points(a, b);
  std::vector<double> out(a.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = naive(a[i], b[i]);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are points, 1024 per iteration, so the three benchmarks' rates compare directly.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.size()));
}
BENCHMARK(BM_FourierTableNaive);

}  // namespace
