#include "hartab/plan.hpp"

#include <algorithm>

#include "hartab/fourier.hpp"
#include "library/base/parallel.hpp"
#include "library/math/inverse.hpp"

namespace zan::hartab {

namespace {

constexpr std::uint64_t kSaturated = ~std::uint64_t{0};

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? kSaturated : r;
}

std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? kSaturated : r;
}

std::int64_t order(int hmax) {
  const std::int64_t side = 2 * static_cast<std::int64_t>(hmax) + 1;
  return side * side;
}

// Entry updates of one block of the build that make a thread worth its
// barriers (two per block of samples).
constexpr std::int64_t kBuildUpdatesPerThread = 65536;
constexpr std::int64_t kBuildBlock = 256;  // samples per block of the build
// Rows of the elimination per thread.
constexpr std::int64_t kSolveRowsPerThread = 48;
// Flops of one fit (about 1.33 n^3) that make it worth running beside
// others: the queue moves a few cache lines between threads per fit.
constexpr double kFlopsPerLane = 256.0;

int lane_limit(std::int64_t n) {
  const double flops = 1.33 * static_cast<double>(n) * static_cast<double>(n) * static_cast<double>(n);
  return static_cast<int>(std::clamp(flops / kFlopsPerLane, 1.0, 65536.0));
}

int build_team_limit(std::int64_t n, std::int64_t N) {
  // In floating point: n may be near 2^31 here.
  const double updates = 0.5 * static_cast<double>(n) * static_cast<double>(n + 1) *
                         static_cast<double>(std::min(N, kBuildBlock));
  return static_cast<int>(std::clamp(updates / static_cast<double>(kBuildUpdatesPerThread), 1.0, 65536.0));
}

// Lists waiting for the writer: enough that no fit waits for a slow one
// ahead of it unless that one is far behind.
int ring_slots(int side_by_side) { return 4 * side_by_side; }

}  // namespace

int fit_team_limit(std::int64_t n) {
  return static_cast<int>(std::clamp<std::int64_t>(n / kSolveRowsPerThread, 1, 1 << 16));
}

std::uint64_t full_fit_bytes(int hmax, int build_threads, int solve_threads, int workers) {
  const std::int64_t n = order(hmax);
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  const std::uint64_t vec = mul(un, sizeof(double));
  const std::uint64_t mat = mul(mul(un, un), sizeof(double));
  const std::uint64_t work = std::max<std::uint64_t>(calc_derivatives_work_bytes(hmax, build_threads),
                                                     math::inverse_work_bytes(n, solve_threads));
  return add(add(add(mul(2, vec), mat), work), mul(static_cast<std::uint64_t>(workers), kWorkerStackBytes));
}

std::uint64_t run_bytes(int hmax, std::int64_t fits, const FitPlan& plan, int workers) {
  const std::int64_t n = order(hmax);
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  const std::uint64_t vec = mul(un, sizeof(double));
  const std::uint64_t mat = mul(mul(un, un), sizeof(double));
  // The full fit alone works on a copy of the equations it keeps.
  if (fits <= 0) return add(full_fit_bytes(hmax, plan.build_threads, plan.solve_threads, workers), mat);
  // first, second and answer throughout.
  std::uint64_t need = add(add(vec, vec), mat);
  // The full fit works in a lane.
  const std::uint64_t full_work = std::max<std::uint64_t>(
      calc_derivatives_work_bytes(hmax, plan.build_threads), math::inverse_work_bytes(n, plan.solve_threads));
  need = add(need, full_work);
  // A lane: gradient, matrix, answer, the downdate's basis values (4-byte
  // values, their -2 b in 8 bytes, the frequencies) and the inversion's
  // storage.
  const std::uint64_t lane =
      add(add(add(mul(2, vec), mat), mul(un, 16)), math::inverse_work_bytes(n, plan.fit_threads));
  need = add(need, mul(static_cast<std::uint64_t>(plan.side_by_side), lane));
  // A finished list: 16 characters a value and its braces.
  need = add(need, mul(static_cast<std::uint64_t>(plan.ring), add(mul(un, 16), 2)));
  return add(need, mul(static_cast<std::uint64_t>(workers), kWorkerStackBytes));
}

FitPlan plan_fits(int hmax, std::int64_t N, std::int64_t fits, int threads, int workers,
                  std::optional<std::uint64_t> available, int forced_team) {
  const std::int64_t n = order(hmax);
  threads = std::max(threads, 1);
  const int fit_limit = forced_team > 0 ? std::min(forced_team, threads) : fit_team_limit(n);
  FitPlan p;
  if (forced_team > 0) {
    p.build_threads = p.solve_threads = std::min(forced_team, threads);
  } else {
    p.build_threads = std::min(threads, build_team_limit(n, N));
    p.solve_threads = std::min(threads, fit_team_limit(n));
  }
  // Whole fits side by side first: they need no barrier at all.
  const std::int64_t lanes =
      std::clamp<std::int64_t>(fits, 1, forced_team > 0 ? threads : std::min(threads, lane_limit(n)));
  auto with_lanes = [&](int w) {
    p.side_by_side = w;
    p.fit_threads = std::clamp(threads / w, 1, fit_limit);
    p.ring = ring_slots(w);
    p.bytes = run_bytes(hmax, fits, p, workers);
  };
  int w = static_cast<int>(lanes);
  if (forced_team > 0) w = static_cast<int>(std::clamp<std::int64_t>(threads / p.build_threads, 1, lanes));
  with_lanes(w);
  while (available && p.bytes > *available && p.side_by_side > 1) with_lanes(p.side_by_side - 1);
  return p;
}

int threads_that_fit(int wanted, const std::function<std::uint64_t(int threads, int workers)>& bytes,
                     std::optional<std::uint64_t> available) {
  int t = std::max(wanted, 1);
  if (!available) return t;
  // Workers once started stay: a count below them saves no stack.
  const int started = started_workers();
  auto need = [&](int threads) { return bytes(threads, std::max(started, threads - 1)); };
  if (need(t) <= *available) return t;
  // The need grows with the threads: the most that fit, by halving.
  int lo = 1, hi = t;  // need(hi) does not fit
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (need(mid) <= *available) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace zan::hartab
