// The decompositions beside the reference LAPACK on the same matrices:
// svd (both vector sets) against dgesvd, tred2 + tql2 against dsyev on the
// matrix widened to 8 bytes and against ssyev in 4 bytes.
#include <benchmark/benchmark.h>
#include <lapacke.h>

#include <cstdint>
#include <random>
#include <vector>

#include "library/math/eigen.hpp"
#include "library/math/mathconst.hpp"
#include "library/math/svd.hpp"

namespace {

using namespace zan::math;

// Seeding from n alone gives the benchmarks of one size the same numbers. A draw of 0 maps to -1,
// 2147483648 to 0, and the largest draw to just under 1.
std::vector<double> random_matrix(int n, bool symmetric) {
  std::mt19937 g(12345u + static_cast<unsigned>(n));
  std::vector<double> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (auto& x : a) x = static_cast<double>(g()) / 4294967296.0 * 2.0 - 1.0;
  // In column-major order element (i, j) sits at j * n + i, so this copies the lower triangle over
  // the upper one. With n = 16, i = 1 and j = 2, a[33] takes the value of a[18].
  if (symmetric)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < j; ++i)
        a[static_cast<std::size_t>(j * n + i)] = a[static_cast<std::size_t>(i * n + j)];
  return a;
}

void BM_svd(benchmark::State& state) {
  initmath();
  const int n = static_cast<int>(state.range(0));
  // Being const, a reaches svd as read-only input, so the timed loop needs no fresh copy.
  const auto a = random_matrix(n, false);
  std::vector<double> w(static_cast<std::size_t>(n)), u(a.size()), v(a.size()), rv1(w.size());
  int ierr = 0;
  for (auto _ : state) {
    svd(n, n, n, a.data(), w.data(), 1, u.data(), 1, v.data(), ierr, rv1.data());
    benchmark::DoNotOptimize(w.data());
  }
  // The iterations all solve one matrix, so a single test after the loop keeps the check out of
  // the timing.
  if (ierr != 0) state.SkipWithError("svd did not converge");
}

void BM_dgesvd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto a = random_matrix(n, false);
  std::vector<double> work(a.size()), s(static_cast<std::size_t>(n)), u(a.size()), vt(a.size()),
      superb(s.size());
  for (auto _ : state) {
    // dgesvd destroys its input, so the matrix is restored each pass; that copy is part of the
    // measured time.
    work = a;
    LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'S', 'S', n, n, work.data(), n, s.data(), u.data(), n, vt.data(), n,
                   superb.data());
    benchmark::DoNotOptimize(s.data());
  }
}

void BM_tred2_tql2(benchmark::State& state) {
  initmath();
  const int n = static_cast<int>(state.range(0));
  const auto a8 = random_matrix(n, true);
  const std::vector<float> a(a8.begin(), a8.end());
  std::vector<float> z(a.size()), d(static_cast<std::size_t>(n)), e(d.size());
  int ok = 0;
  for (auto _ : state) {
    // tred2 works in place on z, and tql2 carries on from the d, e and z it leaves. The two calls
    // must stay in this order, and z must be refilled before each pass.
    z = a;
    tred2(n, n, z.data(), d.data(), e.data());
    tql2(n, n, d.data(), e.data(), z.data(), ok);
    benchmark::DoNotOptimize(d.data());
  }
  if (ok != 1) state.SkipWithError("tql2 did not converge");
}

void BM_dsyev(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto a8 = random_matrix(n, true);
  // The same 4-byte matrix, widened.
  std::vector<double> a(a8.size());
  // Going through float drops the extra digits, so dsyev solves the same matrix as the 4-byte
  // benchmarks.
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<double>(static_cast<float>(a8[i]));
  std::vector<double> z(a.size()), w(static_cast<std::size_t>(n));
  for (auto _ : state) {
    // With 'V' the eigenvectors overwrite z, hence the refill; 'L' makes the routine read the
    // lower triangle only.
    z = a;
    LAPACKE_dsyev(LAPACK_COL_MAJOR, 'V', 'L', n, z.data(), n, w.data());
    benchmark::DoNotOptimize(w.data());
  }
}

void BM_ssyev(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto a8 = random_matrix(n, true);
  const std::vector<float> a(a8.begin(), a8.end());
  std::vector<float> z(a.size()), w(static_cast<std::size_t>(n));
  for (auto _ : state) {
    z = a;
    LAPACKE_ssyev(LAPACK_COL_MAJOR, 'V', 'L', n, z.data(), n, w.data());
    benchmark::DoNotOptimize(w.data());
  }
}

BENCHMARK(BM_svd)->Arg(16)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dgesvd)->Arg(16)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tred2_tql2)->Arg(16)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dsyev)->Arg(16)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ssyev)->Arg(16)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
