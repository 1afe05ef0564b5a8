// The scan of hartab-scan on one thread: orders 1-12 at four weights over
// 2,000 samples, each pair's leave-one-out residuals in closed form (exact
// refits would take one inversion of order up to 625 per sample and pair).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "hartab/fourier.hpp"
#include "hartab/scan.hpp"

namespace {

using namespace zan::hartab;

std::vector<Sample> samples(int count) {
  std::vector<Sample> s;
  for (int i = 0; i < count; ++i) {
    const float a = static_cast<float>((i * 137) % 360 - 180) + 0.25f;
    const float b = static_cast<float>((i * 229 + 31) % 360 - 180) + 0.5f;
    const float v = std::cos(a * 0.0174533f) * std::sin(b * 0.0349066f) + 0.05f * std::sin(17.0f * i);
    s.push_back({a, b, v});
  }
  return s;
}

// state.range(0): the largest order; 12 is the whole scan.
void BM_ScanOneThread(benchmark::State& state) {
  const std::vector<Sample> s = samples(2000);
  const int top = static_cast<int>(state.range(0));
  const std::size_t n = static_cast<std::size_t>((2 * top + 1) * (2 * top + 1));
  std::vector<double> first(n), second0(n * n), work(n * n), fit(s.size()), loo(s.size());
  const float weights[] = {0.01f, 0.1f, 1.0f, 10.0f};
  const auto N = static_cast<std::int64_t>(s.size());
  for (auto _ : state) {
    double total = 0.0;
    for (int h = 1; h <= top; ++h) {
      scan_equations(N, s.data(), h, first.data(), second0.data(), 1);
      for (float w : weights) {
        loo_residuals(N, s.data(), h, w, first.data(), second0.data(), work.data(), fit.data(), loo.data(),
                      1);
        total += summarize(N, fit.data(), loo.data()).rms_loo;
      }
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ScanOneThread)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
