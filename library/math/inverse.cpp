#include "library/math/inverse.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "library/base/simd.hpp"
#include "library/math/inverse_phases.hpp"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

// How the plain algorithm's sequence of roundings survives the speed-up:
//  - Elimination: entry (j, k) receives a(j,k) = a(j,k) - a(i,k) * l(j,i) for
//    i = 1, 2, ... in increasing order and, below the diagonal, ends divided
//    by its pivot.  The blocked form (panel of pivots: diagonal
//    block, the rows below it, the columns right of it, then the trailing
//    matrix) applies exactly these updates to every entry, one multiply and
//    one subtract at a time, in the same order; only the order between
//    different entries changes.  The multipliers l replace the entries they
//    came from, so L and U share a's storage.
//  - Substitutions: the right-hand sides are taken in blocks of lanes, one
//    lane each, and a few consecutive rows at a time read their factors
//    side by side from each column of L or U.  Every sum starts at +0 and
//    runs over k in the stated order; the rows share the loads of y(k) but
//    each keeps its own sum.
//  - The forward sums of unit vector i skip the terms k < i: those are
//    L(j,k) * (+0), which leave a running +0 unchanged as long as every L is
//    finite.  When one is not, nothing is skipped.
namespace zan::math {

namespace {

// One register of doubles on each target: a vector wider than the target's
// registers would go through memory.
typedef double d8 __attribute__((vector_size(64)));
typedef double d4 __attribute__((vector_size(32)));
typedef double d2 __attribute__((vector_size(16)));

// Pivots per panel.  The panel's own steps vectorise worse than the
// trailing update, so small orders take narrow panels; large ones take
// wide panels, so that the trailing matrix (out of cache) is passed over
// fewer times.  Measured in bench_hartab and bench_hartab_kernels (orders
// 121 and 441: with 512-bit vectors 16 is a fifth faster than 32 or 64;
// with 256-bit vectors 32 is a tenth faster than 16 at 441).  Orders up to
// 32 are one panel: their trailing steps would cost more in calls than
// they save.
inline std::int64_t panel_width(std::int64_t n) {
  if (n <= 32) return n;
  if (n >= 1024) return 64;
  return simd_level() == SimdLevel::avx2 ? 32 : 16;
}
constexpr std::int64_t kMaxLanes = 32;  // right-hand sides per block, widest target
constexpr std::int64_t kTile = 32;      // transposition tile
// Orders from which the factors are transposed for the substitutions.
constexpr std::int64_t kTransposeFrom = 1024;
constexpr std::int64_t kTrailColumns = 4;     // columns of one trailing pass (C below)
constexpr std::int64_t kTrailRows = 512;      // rows of one block of the trailing update
constexpr std::int64_t kPiecesPerMember = 4;  // pieces of a panel's steps per member

inline double& at(double* a, std::int64_t n, std::int64_t j, std::int64_t k) { return a[k * n + j]; }

// Every row range of a phase may be empty; more threads than rows only wait.
int team_size(std::int64_t n, int threads) {
  return static_cast<int>(std::clamp<std::int64_t>(threads, 1, n));
}

// --- elimination ----------------------------------------------------------

// Pivots [i0, i1) within their own rows and columns.
[[gnu::always_inline]] inline void factor_diagonal(double* a, std::int64_t n, std::int64_t i0,
                                                   std::int64_t i1) {
  for (std::int64_t i = i0; i < i1; ++i) {
    const double piv = at(a, n, i, i);
    double* li = a + i * n;
    for (std::int64_t j = i + 1; j < i1; ++j) li[j] = li[j] / piv;
    for (std::int64_t k = i + 1; k < i1; ++k) {
      const double u = at(a, n, i, k);
      double* ck = a + k * n;
      for (std::int64_t j = i + 1; j < i1; ++j) ck[j] = ck[j] - u * li[j];
    }
  }
}

// Rows [r0, r1) below the panel, in the panel's columns.  Pivots are taken
// four at a time: each column right of them receives their four updates in
// one pass, in pivot order, instead of one load and store of every entry
// for each.
[[gnu::always_inline]] inline void factor_rows(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1,
                                               std::int64_t r0, std::int64_t r1) {
  std::int64_t i = i0;
  for (; i + 4 <= i1; i += 4) {
    double* __restrict l0 = a + i * n;
    double* __restrict l1 = a + (i + 1) * n;
    double* __restrict l2 = a + (i + 2) * n;
    double* __restrict l3 = a + (i + 3) * n;
    const double p0 = at(a, n, i, i), p1 = at(a, n, i + 1, i + 1), p2 = at(a, n, i + 2, i + 2),
                 p3 = at(a, n, i + 3, i + 3);
    const double u01 = at(a, n, i, i + 1), u02 = at(a, n, i, i + 2), u03 = at(a, n, i, i + 3),
                 u12 = at(a, n, i + 1, i + 2), u13 = at(a, n, i + 1, i + 3), u23 = at(a, n, i + 2, i + 3);
    for (std::int64_t j = r0; j < r1; ++j) {
      const double x0 = l0[j] / p0;
      const double x1 = (l1[j] - u01 * x0) / p1;
      const double x2 = ((l2[j] - u02 * x0) - u12 * x1) / p2;
      const double x3 = (((l3[j] - u03 * x0) - u13 * x1) - u23 * x2) / p3;
      l0[j] = x0;
      l1[j] = x1;
      l2[j] = x2;
      l3[j] = x3;
    }
    for (std::int64_t k = i + 4; k < i1; ++k) {
      const double u0 = at(a, n, i, k), u1 = at(a, n, i + 1, k), u2 = at(a, n, i + 2, k),
                   u3 = at(a, n, i + 3, k);
      double* __restrict ck = a + k * n;
      for (std::int64_t j = r0; j < r1; ++j)
        ck[j] = (((ck[j] - u0 * l0[j]) - u1 * l1[j]) - u2 * l2[j]) - u3 * l3[j];
    }
  }
  for (; i < i1; ++i) {
    const double piv = at(a, n, i, i);
    double* __restrict li = a + i * n;
    for (std::int64_t j = r0; j < r1; ++j) li[j] = li[j] / piv;
    for (std::int64_t k = i + 1; k < i1; ++k) {
      const double u = at(a, n, i, k);
      double* __restrict ck = a + k * n;
      for (std::int64_t j = r0; j < r1; ++j) ck[j] = ck[j] - u * li[j];
    }
  }
}

// The panel's rows in columns [k0, k1) right of the panel.  Each column's
// updates form one chain (the next multiplier is the entry just updated),
// so four columns advance side by side, and each pass over a column takes
// four pivots: the column's four entries in the pivots' rows (the factors
// the rows below need) come from the head of the chain, then the rows below
// receive the four updates in pivot order.
[[gnu::always_inline]] inline void factor_columns(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1,
                                                  std::int64_t k0, std::int64_t k1) {
  constexpr int C = 4;
  std::int64_t k = k0;
  for (; k + C <= k1; k += C) {
    double* __restrict ck[C];
    for (int c = 0; c < C; ++c) ck[c] = a + (k + c) * n;
    std::int64_t i = i0;
    for (; i + 4 <= i1; i += 4) {
      const double* __restrict l0 = a + i * n;
      const double* __restrict l1 = a + (i + 1) * n;
      const double* __restrict l2 = a + (i + 2) * n;
      const double* __restrict l3 = a + (i + 3) * n;
      for (int c = 0; c < C; ++c) {
        double* __restrict x = ck[c];
        const double u0 = x[i];
        const double u1 = x[i + 1] - u0 * l0[i + 1];
        const double u2 = (x[i + 2] - u0 * l0[i + 2]) - u1 * l1[i + 2];
        const double u3 = ((x[i + 3] - u0 * l0[i + 3]) - u1 * l1[i + 3]) - u2 * l2[i + 3];
        x[i + 1] = u1;
        x[i + 2] = u2;
        x[i + 3] = u3;
        for (std::int64_t r = i + 4; r < i1; ++r)
          x[r] = (((x[r] - u0 * l0[r]) - u1 * l1[r]) - u2 * l2[r]) - u3 * l3[r];
      }
    }
    for (; i < i1; ++i) {
      const double* __restrict li = a + i * n;
      for (int c = 0; c < C; ++c) {
        const double u = ck[c][i];
        for (std::int64_t r = i + 1; r < i1; ++r) ck[c][r] = ck[c][r] - u * li[r];
      }
    }
  }
  for (; k < k1; ++k) {
    double* ck = a + k * n;
    for (std::int64_t i = i0; i < i1; ++i) {
      const double u = ck[i];
      const double* li = a + i * n;
      for (std::int64_t r = i + 1; r < i1; ++r) ck[r] = ck[r] - u * li[r];
    }
  }
}

// factor_columns for a panel of kWide pivots: each column's kWide rows are
// held in registers, and C columns advance side by side, so that the
// chains of one column overlap with the others'.  Row r of a column takes
// x(r) - x(i) * l(r, i) for every pivot i < r, in increasing i, exactly as
// above; lanes of rows at or above the pivot compute a value that is
// dropped.
constexpr std::int64_t kWide = 16;
template <class V, int C>
[[gnu::always_inline]] inline void factor_columns_wide(double* a, std::int64_t n, std::int64_t i0,
                                                       std::int64_t k0, std::int64_t k1) {
  constexpr int w = sizeof(V) / sizeof(double), R = static_cast<int>(kWide) / w;
  V row;  // each lane's row within its vector
  for (int e = 0; e < w; ++e) row[e] = e;
  std::int64_t k = k0;
  for (; k + C <= k1; k += C) {
    V x[C][R];
    for (int c = 0; c < C; ++c)
      for (int v = 0; v < R; ++v) std::memcpy(&x[c][v], a + (k + c) * n + i0 + v * w, sizeof(V));
#pragma GCC unroll 16
    for (int i = 0; i < static_cast<int>(kWide) - 1; ++i) {
      V l[R];
      for (int v = (i + 1) / w; v < R; ++v) std::memcpy(&l[v], a + (i0 + i) * n + i0 + v * w, sizeof(V));
      for (int c = 0; c < C; ++c) {
        const double u = x[c][i / w][i % w];
        for (int v = (i + 1) / w; v < R; ++v) {
          const V t = x[c][v] - u * l[v];
          x[c][v] = row + static_cast<double>(v * w) > static_cast<double>(i) ? t : x[c][v];
        }
      }
    }
    for (int c = 0; c < C; ++c)
      for (int v = 0; v < R; ++v) std::memcpy(a + (k + c) * n + i0 + v * w, &x[c][v], sizeof(V));
  }
  if (k < k1) factor_columns(a, n, i0, i0 + kWide, k, k1);
}

// factor_rows for a panel of kWide pivots: a vector of rows of all the
// panel's columns held in registers through the panel's steps, each entry
// receiving exactly the updates and the division above, in their order.
template <class V>
[[gnu::always_inline]] inline void factor_rows_wide(double* a, std::int64_t n, std::int64_t i0,
                                                    std::int64_t r0, std::int64_t r1) {
  constexpr int w = sizeof(V) / sizeof(double), P = static_cast<int>(kWide);
  std::int64_t j = r0;
  for (; j + w <= r1; j += w) {
    V x[P];
    for (int c = 0; c < P; ++c) std::memcpy(&x[c], a + (i0 + c) * n + j, sizeof(V));
#pragma GCC unroll 16
    for (int i = 0; i < P; ++i) {
      x[i] = x[i] / at(a, n, i0 + i, i0 + i);
      for (int k = i + 1; k < P; ++k) x[k] = x[k] - at(a, n, i0 + i, i0 + k) * x[i];
    }
    for (int c = 0; c < P; ++c) std::memcpy(a + (i0 + c) * n + j, &x[c], sizeof(V));
  }
  if (j < r1) factor_rows(a, n, i0, i0 + kWide, j, r1);
}

// Trailing entries: RV vectors V of rows in each of C columns, held in
// registers while the panel's nb updates are applied in order.
template <class V, int RV, int C>
[[gnu::always_inline]] inline void trail_tile(const double* l, std::int64_t n, std::int64_t nb,
                                              const double* const* u, double* const* acc) {
  constexpr int w = sizeof(V) / sizeof(double);
  V x[RV][C];
  for (int r = 0; r < RV; ++r)
    for (int c = 0; c < C; ++c) std::memcpy(&x[r][c], acc[c] + w * r, sizeof(V));
  for (std::int64_t i = 0; i < nb; ++i) {
    for (int r = 0; r < RV; ++r) {
      V li;
      std::memcpy(&li, l + i * n + w * r, sizeof li);
      for (int c = 0; c < C; ++c) x[r][c] = x[r][c] - u[c][i] * li;
    }
  }
  for (int r = 0; r < RV; ++r)
    for (int c = 0; c < C; ++c) std::memcpy(acc[c] + w * r, &x[r][c], sizeof(V));
}

// Columns k .. k+C-1, rows [j0, j1) below the panel [i0, i1).
template <class V, int RV, int C>
[[gnu::always_inline]] inline void trail_columns(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1,
                                                 std::int64_t k, std::int64_t j0, std::int64_t j1) {
  const std::int64_t nb = i1 - i0;
  const double* l = a + i0 * n;
  const double* u[C];
  double* col[C];
  for (int c = 0; c < C; ++c) {
    col[c] = a + (k + c) * n;
    u[c] = col[c] + i0;
  }
  constexpr int w = sizeof(V) / sizeof(double);
  std::int64_t j = j0;
  double* acc[C];
  for (; j + w * RV <= j1; j += w * RV) {
    for (int c = 0; c < C; ++c) acc[c] = col[c] + j;
    trail_tile<V, RV, C>(l + j, n, nb, u, acc);
  }
  for (; j + w <= j1; j += w) {
    for (int c = 0; c < C; ++c) acc[c] = col[c] + j;
    trail_tile<V, 1, C>(l + j, n, nb, u, acc);
  }
  for (; j < j1; ++j)
    for (int c = 0; c < C; ++c) {
      double v = col[c][j];
      for (std::int64_t i = 0; i < nb; ++i) v = v - u[c][i] * l[i * n + j];
      col[c][j] = v;
    }
}

// The trailing update of columns [k0, k1), in blocks of kTrailRows rows,
// so that the block's multipliers (64 columns of them: 256 KiB) stay in the
// core's second-level cache while every column passes over them instead of
// streaming from further out once per C columns.  Measured at n = 4,489:
// the elimination from about 30 % to 53 % of the peak on 256-bit vectors,
// from 37 % to 43 % on 512-bit; 256 and 1,024 rows were slower.
template <class V, int RV, int C>
[[gnu::always_inline]] inline void trailing(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1,
                                            std::int64_t k0, std::int64_t k1) {
  for (std::int64_t j0 = i1; j0 < n; j0 += kTrailRows) {
    const std::int64_t j1 = n - j0 <= kTrailRows ? n : j0 + kTrailRows;
    std::int64_t k = k0;
    for (; k + C <= k1; k += C) trail_columns<V, RV, C>(a, n, i0, i1, k, j0, j1);
    for (; k < k1; ++k) trail_columns<V, RV, 1>(a, n, i0, i1, k, j0, j1);
  }
}

// --- substitutions --------------------------------------------------------
// t is the factor matrix: L(j, k) (k < j) and U(j, k) (k >= j), at t[k*n + j]
// as the elimination left it, or at t[j*n + k] once transposed (large
// orders, where a row that is contiguous streams better from memory).  y
// holds n rows of `ld` right-hand sides; the row kernels work on the w*LV of
// them that start at y.
template <bool Transposed>
[[gnu::always_inline]] inline double factor(const double* t, std::int64_t n, std::int64_t j, std::int64_t k) {
  return Transposed ? t[j * n + k] : t[k * n + j];
}

// Forward sums of the RR rows j0 .. j0+RR-1, terms k from kstart.
template <class V, int LV, int RR, bool T>
[[gnu::always_inline]] inline void forward_rows(const double* t, std::int64_t n, double* y, std::int64_t ld,
                                                std::int64_t kstart, std::int64_t j0) {
  constexpr int w = sizeof(V) / sizeof(double);
  V s[RR][LV];
  for (int r = 0; r < RR; ++r)
    for (int v = 0; v < LV; ++v) s[r][v] = V{};
  for (std::int64_t k = kstart; k < j0; ++k)
    for (int v = 0; v < LV; ++v) {
      V yk;
      std::memcpy(&yk, y + k * ld + w * v, sizeof yk);
      for (int r = 0; r < RR; ++r) s[r][v] = s[r][v] + factor<T>(t, n, j0 + r, k) * yk;
    }
  for (int r = 0; r < RR; ++r) {
    const std::int64_t j = j0 + r;
    for (std::int64_t k = j0; k < j; ++k)
      for (int v = 0; v < LV; ++v) {
        V yk;
        std::memcpy(&yk, y + k * ld + w * v, sizeof yk);
        s[r][v] = s[r][v] + factor<T>(t, n, j, k) * yk;
      }
    for (int v = 0; v < LV; ++v) {
      V e;
      std::memcpy(&e, y + j * ld + w * v, sizeof e);
      e = e - s[r][v];
      std::memcpy(y + j * ld + w * v, &e, sizeof e);
    }
  }
}

// Backward sums of the RR rows j1, j1-1, ..., j1-RR+1 for SB groups of
// lanes (group b at y + b * w * LV): each group's terms k = n-1 down to
// j1+1 first, one group at a time with its sums in registers, then the
// rows' own terms and divisions with every group side by side.  Row j1 - r waits for the division of the row before it, so in
// one group alone the rows' divisions form a chain; the groups' chains are
// independent and overlap.  Each sum still runs over k in decreasing order
// from +0.
template <class V, int LV, int RR, int SB, bool T>
[[gnu::always_inline]] inline void backward_block(const double* t, std::int64_t n, double* y, std::int64_t ld,
                                                  std::int64_t j1) {
  constexpr int w = sizeof(V) / sizeof(double), sub = w * LV;
  V part[SB][RR][LV];
  for (int b = 0; b < SB; ++b) {
    V s[RR][LV];
    for (int r = 0; r < RR; ++r)
      for (int v = 0; v < LV; ++v) s[r][v] = V{};
    const double* yb = y + b * sub;
    for (std::int64_t k = n - 1; k > j1; --k)
      for (int v = 0; v < LV; ++v) {
        V xk;
        std::memcpy(&xk, yb + k * ld + w * v, sizeof xk);
        for (int r = 0; r < RR; ++r) s[r][v] = s[r][v] + factor<T>(t, n, j1 - r, k) * xk;
      }
    for (int r = 0; r < RR; ++r)
      for (int v = 0; v < LV; ++v) part[b][r][v] = s[r][v];
  }
  for (int r = 0; r < RR; ++r) {
    const std::int64_t j = j1 - r;
    const double diag = factor<T>(t, n, j, j);
    for (int b = 0; b < SB; ++b)
      for (int v = 0; v < LV; ++v) {
        double* yb = y + b * sub + w * v;
        V s = part[b][r][v];
        for (std::int64_t k = j1; k > j; --k) {
          V xk;
          std::memcpy(&xk, yb + k * ld, sizeof xk);
          s = s + factor<T>(t, n, j, k) * xk;
        }
        V e;
        std::memcpy(&e, yb + j * ld, sizeof e);
        e = (e - s) / diag;
        std::memcpy(yb + j * ld, &e, sizeof e);
      }
  }
}

// Columns c0 .. c0+lanes-1 of the inverse into y (lanes past n are junk):
// the forward sums, then the backward sums.  The lanes are taken SB groups
// at a time against the same rows of t, so that t is read from memory once
// per block of w*LV*SB lanes while only w*LV of them are held in registers.
template <class V, int LV, int R, int SB, bool T>
[[gnu::always_inline]] inline void forward(const double* t, std::int64_t n, double* y, std::int64_t c0,
                                           bool skip) {
  constexpr int w = sizeof(V) / sizeof(double), sub = w * LV, lanes = sub * SB;
  static_assert(lanes <= kMaxLanes, "the work storage holds kMaxLanes right-hand sides");
  for (std::int64_t j = 0; j < n; ++j)
    for (int v = 0; v < lanes; ++v) y[j * lanes + v] = j == c0 + v ? 1.0 : 0.0;
  // Each group of lanes skips up to its own first unit vector: a row
  // group wholly above it keeps its zeros, and one that straddles it adds
  // only zero terms before it.
  std::int64_t from[SB];
  for (int b = 0; b < SB; ++b) from[b] = skip ? c0 + b * sub : 0;
  std::int64_t j = from[0];
  for (; j + R <= n; j += R)
    for (int b = 0; b < SB; ++b)
      if (j + R > from[b]) forward_rows<V, LV, R, T>(t, n, y + b * sub, lanes, from[b], j);
  for (; j < n; ++j)
    for (int b = 0; b < SB; ++b)
      if (j >= from[b]) forward_rows<V, LV, 1, T>(t, n, y + b * sub, lanes, from[b], j);
}
// With `Together` the groups' rows are finished side by side
// (backward_block), else one group after another.
template <class V, int LV, int R, int SB, bool T, bool Together>
[[gnu::always_inline]] inline void backward(const double* t, std::int64_t n, double* y) {
  constexpr int w = sizeof(V) / sizeof(double), sub = w * LV, lanes = sub * SB;
  std::int64_t j = n - 1;
  for (; j + 1 >= R; j -= R) {
    if constexpr (Together) {
      backward_block<V, LV, R, SB, T>(t, n, y, lanes, j);
    } else {
      for (int b = 0; b < SB; ++b) backward_block<V, LV, R, 1, T>(t, n, y + b * sub, lanes, j);
    }
  }
  for (; j >= 0; --j)
    for (int b = 0; b < SB; ++b) backward_block<V, LV, 1, 1, T>(t, n, y + b * sub, lanes, j);
}

// --- targets --------------------------------------------------------------

// Whether every multiplier of the panel's columns (strictly below the
// diagonal) is finite: the forward sums may skip leading zeros only then.
[[gnu::always_inline]] inline bool multipliers_finite(const double* a, std::int64_t n, std::int64_t i0,
                                                      std::int64_t i1) {
  std::uint64_t bad = 0;
  for (std::int64_t c = i0; c < i1; ++c)
    for (std::int64_t j = c + 1; j < n; ++j) {
      std::uint64_t bits;
      std::memcpy(&bits, a + c * n + j, sizeof bits);
      bad |= static_cast<std::uint64_t>((bits >> 52 & 0x7ff) == 0x7ff);
    }
  return bad == 0;
}

// The lead of a panel: its diagonal block, then its multipliers in every
// row below it; false when one of them is not finite.  It reads and
// writes the panel's columns alone.
template <class V>
[[gnu::always_inline]] inline bool lead(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1) {
  factor_diagonal(a, n, i0, i1);
  if (i1 - i0 == kWide) {
    factor_rows_wide<V>(a, n, i0, i1, n);
  } else {
    factor_rows(a, n, i0, i1, i1, n);
  }
  return multipliers_finite(a, n, i0, i1);
}

// Columns [k0, k1) right of the panel: the panel's rows, then the rows
// below.  A column needs only its own entries and the panel's lead.
template <class V, int RV, int C, int CW>
[[gnu::always_inline]] inline void update(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1,
                                          std::int64_t k0, std::int64_t k1) {
  if (i1 - i0 == kWide) {
    factor_columns_wide<V, CW>(a, n, i0, k0, k1);
  } else {
    factor_columns(a, n, i0, i1, k0, k1);
  }
  trailing<V, RV, C>(a, n, i0, i1, k0, k1);
}

// out[v] = sum over k of g(k) * y(k, v) for the block's LV w lanes, each
// sum from +0 in increasing k (the product of g with those columns of the
// inverse); only the first `real` are stored.
template <class V, int LV>
[[gnu::always_inline]] inline void product(const double* g, std::int64_t n, const double* y, double* out,
                                           std::int64_t real) {
  constexpr int w = sizeof(V) / sizeof(double), lanes = w * LV;
  V s[LV];
  for (int v = 0; v < LV; ++v) s[v] = V{};
  for (std::int64_t k = 0; k < n; ++k)
    for (int v = 0; v < LV; ++v) {
      V yk;
      std::memcpy(&yk, y + k * lanes + w * v, sizeof yk);
      s[v] = s[v] + g[k] * yk;
    }
  double sums[lanes];
  std::memcpy(sums, s, sizeof sums);
  for (std::int64_t v = 0; v < real; ++v) out[v] = sums[v];
}

struct Kernels {
  bool (*lead)(double*, std::int64_t, std::int64_t, std::int64_t);
  void (*update)(double*, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
  void (*forward)(const double*, std::int64_t, double*, std::int64_t, bool);
  void (*forward_transposed)(const double*, std::int64_t, double*, std::int64_t, bool);
  void (*backward)(const double*, std::int64_t, double*);
  void (*backward_transposed)(const double*, std::int64_t, double*);
  void (*product)(const double*, std::int64_t, const double*, double*, std::int64_t);
  int lanes;
};

[[gnu::target("avx512f")]] bool lead_avx512(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1) {
  return lead<d8>(a, n, i0, i1);
}
[[gnu::target("avx512f")]] void update_avx512(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1,
                                              std::int64_t k0, std::int64_t k1) {
  update<d8, 2, 4, 8>(a, n, i0, i1, k0, k1);
}
[[gnu::target("avx512f")]] void forward_avx512(const double* t, std::int64_t n, double* y, std::int64_t c0, bool skip) {
  forward<d8, 4, 4, 1, false>(t, n, y, c0, skip);
}
[[gnu::target("avx512f")]] void backward_avx512(const double* t, std::int64_t n, double* y) {
  backward<d8, 4, 4, 1, false, true>(t, n, y);
}
[[gnu::target("avx512f")]] void forward_t_avx512(const double* t, std::int64_t n, double* y, std::int64_t c0, bool skip) {
  forward<d8, 4, 4, 1, true>(t, n, y, c0, skip);
}
[[gnu::target("avx512f")]] void backward_t_avx512(const double* t, std::int64_t n, double* y) {
  backward<d8, 4, 4, 1, true, true>(t, n, y);
}
[[gnu::target("avx512f")]] void product_avx512(const double* g, std::int64_t n, const double* y, double* out,
                                               std::int64_t real) {
  product<d8, 4>(g, n, y, out, real);
}
[[gnu::target("avx2")]] bool lead_avx2(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1) {
  return lead<d4>(a, n, i0, i1);
}
[[gnu::target("avx2")]] void update_avx2(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1,
                                         std::int64_t k0, std::int64_t k1) {
  update<d4, 2, 4, 4>(a, n, i0, i1, k0, k1);
}
// Five rows of two vectors of lanes: more rows share each load of y (which
// at large orders no longer fits the nearest caches), the sums still fit
// in registers; measured about a third faster than four vectors by two
// rows at n = 441 and 1,089 on a core with two adding and two multiplying
// pipes, and a tenth at n = 4,489.
// (Below order 32 the rows are too few to share: the first shape.)
[[gnu::target("avx2")]] void forward_avx2(const double* t, std::int64_t n, double* y, std::int64_t c0, bool skip) {
  if (n < 32) {
    forward<d4, 4, 2, 2, false>(t, n, y, c0, skip);
  } else {
    forward<d4, 2, 5, 4, false>(t, n, y, c0, skip);
  }
}
[[gnu::target("avx2")]] void backward_avx2(const double* t, std::int64_t n, double* y) {
  if (n < 32) {
    backward<d4, 4, 2, 2, false, false>(t, n, y);
  } else {
    backward<d4, 2, 5, 4, false, true>(t, n, y);
  }
}
[[gnu::target("avx2")]] void forward_t_avx2(const double* t, std::int64_t n, double* y, std::int64_t c0, bool skip) {
  forward<d4, 2, 5, 4, true>(t, n, y, c0, skip);
}
[[gnu::target("avx2")]] void backward_t_avx2(const double* t, std::int64_t n, double* y) {
  backward<d4, 2, 5, 4, true, true>(t, n, y);
}
[[gnu::target("avx2")]] void product_avx2(const double* g, std::int64_t n, const double* y, double* out,
                                          std::int64_t real) {
  product<d4, 8>(g, n, y, out, real);
}
bool lead_generic(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1) {
  return lead<d2>(a, n, i0, i1);
}
void update_generic(double* a, std::int64_t n, std::int64_t i0, std::int64_t i1, std::int64_t k0,
                    std::int64_t k1) {
  update<d2, 2, 4, 1>(a, n, i0, i1, k0, k1);
}
void forward_generic(const double* t, std::int64_t n, double* y, std::int64_t c0, bool skip) {
  forward<d2, 4, 2, 4, false>(t, n, y, c0, skip);
}
void backward_generic(const double* t, std::int64_t n, double* y) {
  backward<d2, 4, 2, 4, false, false>(t, n, y);
}
void forward_t_generic(const double* t, std::int64_t n, double* y, std::int64_t c0, bool skip) {
  forward<d2, 4, 2, 4, true>(t, n, y, c0, skip);
}
void backward_t_generic(const double* t, std::int64_t n, double* y) {
  backward<d2, 4, 2, 4, true, false>(t, n, y);
}
void product_generic(const double* g, std::int64_t n, const double* y, double* out, std::int64_t real) {
  product<d2, 16>(g, n, y, out, real);
}

Kernels select_kernels() {
  switch (simd_level()) {
    case SimdLevel::avx512:
      return {lead_avx512, update_avx512, forward_avx512, forward_t_avx512, backward_avx512, backward_t_avx512, product_avx512, 32};
    case SimdLevel::avx2:
      return {lead_avx2, update_avx2, forward_avx2, forward_t_avx2, backward_avx2, backward_t_avx2, product_avx2, 32};
    case SimdLevel::generic:
      break;
  }
  return {lead_generic, update_generic, forward_generic, forward_t_generic, backward_generic, backward_t_generic, product_generic, 32};
}

// Transposes the tile column q and its mirror image in place.
void transpose_tile_column(double* a, std::int64_t n, std::int64_t q) {
  const std::int64_t k0 = q * kTile, k1 = std::min(k0 + kTile, n);
  for (std::int64_t j0 = 0; j0 <= k0; j0 += kTile) {
    const std::int64_t j1 = std::min(j0 + kTile, n);
    for (std::int64_t k = k0; k < k1; ++k)
      for (std::int64_t j = j0; j < std::min(j1, k); ++j) std::swap(at(a, n, k, j), at(a, n, j, k));
  }
}

std::atomic<bool> recording{false};
InversePhases phases;  // written by member 0 of an inversion while recording

inline std::uint64_t ticks() {
#if defined(__x86_64__)
  return __rdtsc();
#else
  return 0;
#endif
}

}  // namespace

void record_inverse_phases(bool on) {
  if (on) phases = InversePhases{};
  recording.store(on, std::memory_order_relaxed);
}

InversePhases recorded_inverse_phases() { return phases; }

std::size_t inverse_work_bytes(std::int64_t n, int threads) {
  if (n <= 0) return 0;
  return static_cast<std::size_t>(team_size(n, threads)) * static_cast<std::size_t>(n) *
         static_cast<std::size_t>(kMaxLanes) * sizeof(double);
}

void inverse(double* a, double* c, std::int64_t n) { inverse(a, c, n, default_thread_count()); }

namespace {

// The inversion, keeping the inverse in c, or its product with g in x (when
// g is given), or both.
void invert(double* a, double* c, const double* g, double* x, std::int64_t n, int threads,
            std::int64_t panel, double* work) {
  if (n <= 0) return;
  panel = std::max<std::int64_t>(panel, 1);
  const Kernels kern = select_kernels();
  Team crew(team_size(n, threads));
  const int team = crew.size();
  const std::int64_t per_worker = n * kMaxLanes;
  // A team never outgrows team_size(n, threads), which sizes `work`.
  double* ybuf = work != nullptr ? work
                                 : obtain_array<double>(static_cast<std::size_t>(team) *
                                                        static_cast<std::size_t>(per_worker));
  const std::int64_t blocks = (n + kern.lanes - 1) / kern.lanes;
  std::atomic<bool> all_finite{true};
  const bool transposed = n >= kTransposeFrom;
  const std::int64_t tiles = (n + kTile - 1) / kTile;
  std::atomic<std::int64_t> next_block{0};

  // The columns right of a panel are cut into pieces, kPiecesPerMember
  // per member, and each member first takes its own, so that a column
  // stays in the cache of the member that updated it the panel before;
  // then it helps with whatever another member has not yet begun, so that
  // a member slowed by the machine takes fewer.  One counter per panel and
  // member, never reused.  The next panel's columns come first, before
  // member 0's own: whoever takes them goes on to that panel's lead, which
  // needs nothing else, so a panel costs one barrier, and no two members
  // write the rows of one column.  Every entry still receives its updates
  // in pivot order from one member.
  const std::int64_t panels = (n + panel - 1) / panel;
  const std::int64_t pieces = kPiecesPerMember * team;
  struct alignas(64) Counter {
    std::atomic<std::int64_t> taken{0};
  };
  const std::unique_ptr<Counter[]> counters(team == 1 ? nullptr
                                                      : new Counter[static_cast<std::size_t>(panels * team)]);
  // Piece t of `pieces` of [b, n), its bounds on whole groups of trailing
  // columns.
  auto piece_begin = [&](std::int64_t b, std::int64_t t) {
    if (t >= pieces) return n;
    const std::int64_t groups = (n - b + kTrailColumns - 1) / kTrailColumns;
    return std::min(n, b + groups * t / pieces * kTrailColumns);
  };

  const bool timed = recording.load(std::memory_order_relaxed);
  crew.run([&](int w) {
    const bool stamp = timed && w == 0;
    std::uint64_t t0 = stamp ? ticks() : 0;
    auto lap = [&](std::uint64_t& into) {
      if (!stamp) return;
      const std::uint64_t t1 = ticks();
      into += t1 - t0;
      t0 = t1;
    };
    if (w == 0 && !kern.lead(a, n, 0, std::min(panel, n))) all_finite.store(false, std::memory_order_relaxed);
    crew.arrive_and_wait();
    for (std::int64_t i0 = 0, p = 0; i0 < n; i0 += panel, ++p) {
      const std::int64_t i1 = std::min(i0 + panel, n), i2 = std::min(i1 + panel, n);
      if (team == 1) {
        // Alone: the same steps in order, without counters.
        kern.update(a, n, i0, i1, i1, i2);
        if (i1 < n && !kern.lead(a, n, i1, i2)) all_finite.store(false, std::memory_order_relaxed);
        kern.update(a, n, i0, i1, i2, n);
        continue;
      }
      Counter* mine = counters.get() + p * team;
      for (int o = 0; o < team; ++o) {
        // Member v's pieces are 1 + v K .. (v + 1) K; member 0's start with
        // the next panel's, piece 0.
        const int v = (w + o) % team;
        const std::int64_t first = v == 0 ? 0 : 1 + v * kPiecesPerMember;
        const std::int64_t last = (v + 1) * kPiecesPerMember;
        for (std::int64_t t = first + mine[v].taken.fetch_add(1, std::memory_order_relaxed); t <= last;
             t = first + mine[v].taken.fetch_add(1, std::memory_order_relaxed)) {
          if (t == 0) {
            kern.update(a, n, i0, i1, i1, i2);
            if (i1 < n && !kern.lead(a, n, i1, i2)) all_finite.store(false, std::memory_order_relaxed);
          } else {
            kern.update(a, n, i0, i1, piece_begin(i2, t - 1), piece_begin(i2, t));
          }
        }
      }
      crew.arrive_and_wait();
    }
    lap(phases.elimination);
    if (transposed) {
      for (std::int64_t q = w; q < tiles; q += team) transpose_tile_column(a, n, q);
      crew.arrive_and_wait();
    }
    lap(phases.transposition);
    // Every lead came before the last barrier.
    const bool skip = all_finite.load(std::memory_order_relaxed);
    double* y = ybuf + w * per_worker;
    const std::int64_t lanes = kern.lanes;
    for (std::int64_t b = next_block.fetch_add(1); b < blocks; b = next_block.fetch_add(1)) {
      const std::int64_t c0 = b * lanes;
      (transposed ? kern.forward_transposed : kern.forward)(a, n, y, c0, skip);
      lap(phases.forward);
      (transposed ? kern.backward_transposed : kern.backward)(a, n, y);
      lap(phases.backward);
      const std::int64_t real = std::min(lanes, n - c0);
      if (g != nullptr) kern.product(g, n, y, x + c0, real);
      if (c != nullptr)
        for (std::int64_t v = 0; v < real; ++v) {
          double* cc = c + (c0 + v) * n;
          for (std::int64_t j = 0; j < n; ++j) cc[j] = y[j * lanes + v];
        }
      lap(phases.rest);
    }
  });
  if (work == nullptr) release_memory(ybuf);
}

}  // namespace

void inverse(double* a, double* c, std::int64_t n, int threads) { inverse(a, c, n, threads, panel_width(n)); }

void inverse(double* a, double* c, std::int64_t n, int threads, std::int64_t panel) {
  invert(a, c, nullptr, nullptr, n, threads, panel, nullptr);
}

void inverse_product(double* a, const double* g, double* x, std::int64_t n, int threads, double* work) {
  invert(a, nullptr, g, x, n, threads, panel_width(n), work);
}

}  // namespace zan::math
