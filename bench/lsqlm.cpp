// A damped least-squares fit of 16 parameters to 10,000 observations: eight
// Gaussian peaks of fixed width, each with its amplitude and position (the
// positions enter nonlinearly), started from unit amplitudes and shifted
// positions.  One full fit per iteration, from the same start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "library/math/lsq.hpp"
#include "library/math/mathconst.hpp"

namespace {

using namespace zan::math;

constexpr int kPeaks = 8;
constexpr int kParams = 2 * kPeaks;
constexpr int kObs = 10000;
constexpr double kWidth = 0.05;

struct Data {
  std::vector<double> t, y;
};
// At file scope because model() has a fixed parameter list with no place to pass the observations.
Data g_data;

// x = (a_1, c_1, a_2, c_2, ...): value at t and its gradient.
double peaks(double t, const double* x, double* grad) {
  double f = 0.0;
  for (int k = 0; k < kPeaks; ++k) {
    // Peak centres lie 0.25 apart, so at a neighbour's centre u is 5 and e is about 1e-11: the
    // peaks hardly overlap.
    const double u = (t - x[2 * k + 1]) / kWidth;
    const double e = std::exp(-u * u);
    f += x[2 * k] * e;
    if (grad) {
      grad[2 * k] = e;
      // The derivative by the position: du/dc is -1/kWidth, which cancels the minus sign of -u *
      // u.
      grad[2 * k + 1] = x[2 * k] * e * 2.0 * u / kWidth;
    }
  }
  return f;
}

// Adds up the normal equations: vec gathers gradient times residual, dmat the products of
// gradients. Only sum is cleared here, so both must arrive zeroed in mode 1, and n must not exceed
// kParams, the size of g.
void model(int n, const double* x, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  nobs = kObs;
  sum = 0.0;
  double g[kParams];
  for (int i = 0; i < kObs; ++i) {
    const double r = g_data.y[static_cast<std::size_t>(i)] -
                     peaks(g_data.t[static_cast<std::size_t>(i)], x, mode == 1 ? g : nullptr);
    sum += r * r;
    // Other modes need just the sum of squares; dmat and vec stay untouched.
    if (mode != 1) continue;
    for (int j = 0; j < n; ++j) {
      vec[j] += g[j] * r;
      for (int k = 0; k < n; ++k) dmat[k * n + j] += g[j] * g[k];
    }
  }
}

void BM_lsqlm_16x10000(benchmark::State& state) {
  initmath();
  std::vector<double> truth(kParams);
  for (int k = 0; k < kPeaks; ++k) {
    truth[static_cast<std::size_t>(2 * k)] = 1.0 + 0.25 * k;
    truth[static_cast<std::size_t>(2 * k + 1)] = -0.875 + 0.25 * k;
  }
  std::mt19937 gen(7);
  // The library may call this function several times, and push_back would otherwise extend the
  // earlier data.
  g_data = Data{};
  for (int i = 0; i < kObs; ++i) {
    const double t = -1.0 + 2.0 * i / (kObs - 1);
    g_data.t.push_back(t);
    g_data.y.push_back(peaks(t, truth.data(), nullptr) +
                       0.01 * (static_cast<double>(gen()) / 4294967296.0 - 0.5));
  }
  std::vector<float> start(kParams);
  for (int k = 0; k < kPeaks; ++k) {
    start[static_cast<std::size_t>(2 * k)] = 1.0f;
    // 0.02 is 0.4 of kWidth, so each starting peak still overlaps its true one.
    start[static_cast<std::size_t>(2 * k + 1)] =
        static_cast<float>(truth[static_cast<std::size_t>(2 * k + 1)] + 0.02);
  }
  std::vector<float> p(kParams), sigma(kParams);
  std::vector<double> shift(kParams);
  for (auto _ : state) {
    // The fit updates p in place; without this, later rounds would start from the solution.
    p = start;
    lsqlm(kParams, p.data(), sigma.data(), shift.data(), model);
    benchmark::DoNotOptimize(p.data());
  }
  // Taken from the last round's fit, over amplitudes and positions alike; noise of up to 0.005
  // keeps it above zero.
  double worst = 0.0;
  for (int j = 0; j < kParams; ++j)
    worst = std::max(worst, std::fabs(static_cast<double>(p[static_cast<std::size_t>(j)]) -
                                      truth[static_cast<std::size_t>(j)]));
  state.counters["max_error"] = worst;
}

BENCHMARK(BM_lsqlm_16x10000)->Unit(benchmark::kMillisecond);

}  // namespace
