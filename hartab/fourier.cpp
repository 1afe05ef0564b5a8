#include "hartab/fourier.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "library/base/simd.hpp"

namespace zan::hartab {

namespace {

// The two trigonometric values live in functions of their own, so that no
// caller ever holds cosf and sinf of one argument side by side: a compiler
// may merge such a pair into sincosf, whose last bit is not promised to
// agree with theirs.
[[gnu::noinline]] float twice_cos(float x) {
  float c = std::cos(x);
  return c + c;
}
[[gnu::noinline]] float minus_twice_sin(float x) { return std::sin(x) * (-2.0f); }

// The 4-byte phase of a term, the constant 2 pi rounded to a 4-byte float and
// the multiplication done before the division.
inline float phase(int ndim, float fh, float fk, const float* angles) {
  float t = 0.0f;
  if (ndim >= 1) t = fh * angles[0];
  if (ndim >= 2) t = fk * angles[1] + t;
  return (6.2831855f * t) / 360.0f;
}

std::int64_t coefficient_count(int hmax) {
  const std::int64_t side = 2 * static_cast<std::int64_t>(hmax) + 1;
  return side * side;
}

// Contiguous part w of [0, count) for `parts` workers.
inline std::int64_t part_begin(std::int64_t count, int parts, int w) { return count * w / parts; }

// Copies the strict upper triangle of columns [c0, c1) of the n x n matrix m
// into their strict lower triangles, m(k, j) = m(j, k) for k > j, in tiles so
// that the strided reads stay in cache.
void mirror_columns_generic(double* m, std::int64_t n, std::int64_t c0, std::int64_t c1) {
  constexpr std::int64_t tile = 64;
  for (std::int64_t j0 = c0; j0 < c1; j0 += tile) {
    const std::int64_t j1 = std::min(j0 + tile, c1);
    for (std::int64_t k0 = j0; k0 < n; k0 += tile) {
      const std::int64_t k1 = std::min(k0 + tile, n);
      for (std::int64_t j = j0; j < j1; ++j) {
        double* col = m + j * n;
        for (std::int64_t k = std::max(k0, j + 1); k < k1; ++k) col[k] = m[k * n + j];
      }
    }
  }
}

// The entries of the block forms below that no whole w x w block moves:
// those of the diagonal block of columns [j0, j0 + w), and those in rows
// past the last whole block.
inline void mirror_diagonal_block(double* m, std::int64_t n, std::int64_t j0, std::int64_t w) {
  for (std::int64_t j = j0; j < j0 + w; ++j)
    for (std::int64_t k = j + 1; k < j0 + w; ++k) m[j * n + k] = m[k * n + j];
}
inline void mirror_last_rows(double* m, std::int64_t n, std::int64_t j0, std::int64_t w) {
  const std::int64_t tail = j0 + w + (n - j0 - w) / w * w;
  for (std::int64_t j = j0; j < j0 + w; ++j)
    for (std::int64_t k = std::max(tail, j + 1); k < n; ++k) m[j * n + k] = m[k * n + j];
}

#if defined(__x86_64__)
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // GCC 12 sees the unpacks' unused pass-through as uninitialised
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The same with whole 8 x 8 blocks below the diagonal moved through
// registers (8 contiguous loads, a transposition, 8 contiguous stores);
// copies are exact, so only the speed differs.
[[gnu::target("avx512f")]] void mirror_columns_avx512(double* m, std::int64_t n, std::int64_t c0,
                                                      std::int64_t c1) {
  std::int64_t j0 = c0;
  for (; j0 + 8 <= c1; j0 += 8) {
    mirror_diagonal_block(m, n, j0, 8);
    for (std::int64_t k0 = j0 + 8; k0 + 8 <= n; k0 += 8) {
      __m512d r[8];
      for (int k = 0; k < 8; ++k) r[k] = _mm512_loadu_pd(m + (k0 + k) * n + j0);
      // Pairs, then quadruples, then the halves: row j of the result holds
      // entry j of every loaded vector.
      const __m512d t0 = _mm512_unpacklo_pd(r[0], r[1]), t1 = _mm512_unpackhi_pd(r[0], r[1]);
      const __m512d t2 = _mm512_unpacklo_pd(r[2], r[3]), t3 = _mm512_unpackhi_pd(r[2], r[3]);
      const __m512d t4 = _mm512_unpacklo_pd(r[4], r[5]), t5 = _mm512_unpackhi_pd(r[4], r[5]);
      const __m512d t6 = _mm512_unpacklo_pd(r[6], r[7]), t7 = _mm512_unpackhi_pd(r[6], r[7]);
      const __m512i lo = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0),
                    hi = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
      const __m512d u0 = _mm512_permutex2var_pd(t0, lo, t2), u1 = _mm512_permutex2var_pd(t1, lo, t3);
      const __m512d u2 = _mm512_permutex2var_pd(t0, hi, t2), u3 = _mm512_permutex2var_pd(t1, hi, t3);
      const __m512d u4 = _mm512_permutex2var_pd(t4, lo, t6), u5 = _mm512_permutex2var_pd(t5, lo, t7);
      const __m512d u6 = _mm512_permutex2var_pd(t4, hi, t6), u7 = _mm512_permutex2var_pd(t5, hi, t7);
      const __m512i first = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0),
                    second = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
      const __m512d d[8] = {_mm512_permutex2var_pd(u0, first, u4),  _mm512_permutex2var_pd(u1, first, u5),
                            _mm512_permutex2var_pd(u2, first, u6),  _mm512_permutex2var_pd(u3, first, u7),
                            _mm512_permutex2var_pd(u0, second, u4), _mm512_permutex2var_pd(u1, second, u5),
                            _mm512_permutex2var_pd(u2, second, u6), _mm512_permutex2var_pd(u3, second, u7)};
      for (int j = 0; j < 8; ++j) _mm512_storeu_pd(m + (j0 + j) * n + k0, d[j]);
    }
    mirror_last_rows(m, n, j0, 8);
  }
  mirror_columns_generic(m, n, j0, c1);
}
#pragma GCC diagnostic pop

// The same with 4 x 4 blocks on 256-bit vectors.
[[gnu::target("avx2")]] void mirror_columns_avx2(double* m, std::int64_t n, std::int64_t c0, std::int64_t c1) {
  std::int64_t j0 = c0;
  for (; j0 + 4 <= c1; j0 += 4) {
    mirror_diagonal_block(m, n, j0, 4);
    for (std::int64_t k0 = j0 + 4; k0 + 4 <= n; k0 += 4) {
      __m256d r[4];
      for (int k = 0; k < 4; ++k) r[k] = _mm256_loadu_pd(m + (k0 + k) * n + j0);
      const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
      const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
      _mm256_storeu_pd(m + j0 * n + k0, _mm256_permute2f128_pd(t0, t2, 0x20));
      _mm256_storeu_pd(m + (j0 + 1) * n + k0, _mm256_permute2f128_pd(t1, t3, 0x20));
      _mm256_storeu_pd(m + (j0 + 2) * n + k0, _mm256_permute2f128_pd(t0, t2, 0x31));
      _mm256_storeu_pd(m + (j0 + 3) * n + k0, _mm256_permute2f128_pd(t1, t3, 0x31));
    }
    mirror_last_rows(m, n, j0, 4);
  }
  mirror_columns_generic(m, n, j0, c1);
}
#endif

void mirror_columns(double* m, std::int64_t n, std::int64_t c0, std::int64_t c1) {
#if defined(__x86_64__)
  if (simd_level() == SimdLevel::avx512) {
    mirror_columns_avx512(m, n, c0, c1);
    return;
  }
  if (simd_level() == SimdLevel::avx2) {
    mirror_columns_avx2(m, n, c0, c1);
    return;
  }
#endif
  mirror_columns_generic(m, n, c0, c1);
}

// Ranges of equal work: items [b[w], b[w+1]) for worker w, item j weighing
// weight(j).
template <class Weight>
std::vector<std::int64_t> balanced_split(std::int64_t count, int parts, Weight&& weight) {
  std::vector<std::int64_t> b(static_cast<std::size_t>(parts) + 1, count);
  b[0] = 0;
  double total = 0.0;
  for (std::int64_t j = 0; j < count; ++j) total += weight(j);
  std::int64_t j = 0;
  double done = 0.0;
  for (int w = 1; w < parts; ++w) {
    const double goal = total * w / parts;
    while (j < count && done + weight(j) / 2.0 < goal) {
      done += weight(j);
      ++j;
    }
    b[static_cast<std::size_t>(w)] = j;
  }
  return b;
}

// ---------------------------------------------------------------------------
// The build.  Samples are taken in blocks; for a block the basis values are
// laid out twice: by rows in chunks of 16 coefficients (chunk q, sample s at
// rows[(q*S + s)*16 ...]) for the vectors of rows, and by coefficient
// (cols[k*S + s]) for the broadcast column value, there doubled: b_k + b_k
// is exact (|b| <= 2), and b_j * (b_k + b_k) is the same exact product as
// (b_j + b_j) * b_k, so it rounds alike, and no tile doubles a row value
// again for every column.  Each worker then carries its columns' running
// sums on through the block, sample after sample.

constexpr std::int64_t kBlock = 256;  // samples per block
constexpr std::int64_t kChunk = 16;   // rows in one vector
constexpr std::int64_t kGroup = 8;    // columns of one work item
// Pieces of a block's sums per member of the team, and samples per piece of
// its basis values (16 floats of `cols`, one cache line).
constexpr std::int64_t kPiecesPerMember = 8;
constexpr std::int64_t kSamplesPerPiece = 16;

typedef float f16 __attribute__((vector_size(64)));
typedef float f8 __attribute__((vector_size(32)));
typedef float f4 __attribute__((vector_size(16)));
typedef double d16 __attribute__((vector_size(128)));
typedef double d8 __attribute__((vector_size(64)));
typedef double d4 __attribute__((vector_size(32)));
typedef double d2 __attribute__((vector_size(16)));

// Vector widths of a target: F holds floats of one register, D the doubles
// of half of it.  widen() is written so that the compiler uses the one
// instruction that widens half a register of floats into a full register.
struct Wide512 {
  using F = f16;
  using D = d8;
  [[gnu::always_inline]] static inline void widen(const F& p, D& lo, D& hi) {
    const d16 w = __builtin_convertvector(p, d16);
    lo = __builtin_shufflevector(w, w, 0, 1, 2, 3, 4, 5, 6, 7);
    hi = __builtin_shufflevector(w, w, 8, 9, 10, 11, 12, 13, 14, 15);
  }
};
struct Wide256 {
  using F = f8;
  using D = d4;
  [[gnu::always_inline]] static inline void widen(const F& p, D& lo, D& hi) {
    const d8 w = __builtin_convertvector(p, d8);
    lo = __builtin_shufflevector(w, w, 0, 1, 2, 3);
    hi = __builtin_shufflevector(w, w, 4, 5, 6, 7);
  }
};
struct Wide128 {
  using F = f4;
  using D = d2;
  [[gnu::always_inline]] static inline void widen(const F& p, D& lo, D& hi) {
    const d4 w = __builtin_convertvector(p, d4);
    lo = __builtin_shufflevector(w, w, 0, 1);
    hi = __builtin_shufflevector(w, w, 2, 3);
  }
};

struct BuildBlock {
  std::int64_t n = 0;
  std::int64_t ns = 0;  // samples in this block
  const float* rows = nullptr;
  const float* cols = nullptr;  // n + 1 rows, the last all zero
  const float* vv = nullptr;    // v + v
  const float* v2 = nullptr;    // v * (-2.0f)
  double* first = nullptr;
  double* second = nullptr;
};

// acc[c] += b_j * (b_k + b_k) over the block's samples, for the chunk q of
// rows j (acc[c] points at its first row in column c) and the CP columns
// whose doubled basis values start at col[c].
template <class W, int CP>
[[gnu::always_inline]] inline void build_tile(const BuildBlock& blk, std::int64_t q, const float* const* col,
                                              double* const* acc) {
  using F = typename W::F;
  using D = typename W::D;
  constexpr int fl = sizeof(F) / sizeof(float), dl = sizeof(D) / sizeof(double);
  constexpr int nf = kChunk / fl;
  const float* base = blk.rows + q * kBlock * kChunk;
  D lo[nf][CP], hi[nf][CP];
  for (int v = 0; v < nf; ++v)
    for (int c = 0; c < CP; ++c) {
      std::memcpy(&lo[v][c], acc[c] + v * fl, sizeof(D));
      std::memcpy(&hi[v][c], acc[c] + v * fl + dl, sizeof(D));
    }
  for (std::int64_t s = 0; s < blk.ns; ++s)
    for (int v = 0; v < nf; ++v) {
      F b;
      std::memcpy(&b, base + s * kChunk + v * fl, sizeof b);
      for (int c = 0; c < CP; ++c) {
        D l, h;
        W::widen(b * col[c][s], l, h);
        lo[v][c] += l;
        hi[v][c] += h;
      }
    }
  for (int v = 0; v < nf; ++v)
    for (int c = 0; c < CP; ++c) {
      std::memcpy(acc[c] + v * fl, &lo[v][c], sizeof(D));
      std::memcpy(acc[c] + v * fl + dl, &hi[v][c], sizeof(D));
    }
}

#if defined(__x86_64__)
// The tile of build_tile for 512-bit vectors, all kGroup columns at once.
// The processor's additions and its conversions share two of its four
// vector pipes while the multiplications use the other two; so most sums
// are taken as fma(term, 1, sum), which rounds term + sum once just as the
// addition does (term * 1 is exact), on the multiplying pipes.  FMAS of the
// 2 kGroup accumulations per sample go that way (half of them measured as
// fast as any other share, and clearly faster than none).  The products are
// taken 8 at a time, so that each converts to 8 doubles without a shuffle.
// (GCC 12 takes the undefined pass-through of the conversion for an
// uninitialised value.)
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // clang has no such warning and refuses the name
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int FMAS>
[[gnu::target("avx512f")]] void tile_avx512(const BuildBlock& blk, std::int64_t q, const float* const* col,
                                            double* const* acc) {
  constexpr int C = static_cast<int>(kGroup);
  const float* base = blk.rows + q * kBlock * kChunk;
  __m512d a[C][2];
  for (int c = 0; c < C; ++c) {
    a[c][0] = _mm512_loadu_pd(acc[c]);
    a[c][1] = _mm512_loadu_pd(acc[c] + 8);
  }
  const __m512d one = _mm512_set1_pd(1.0);
  const float* cs[C];
  for (int c = 0; c < C; ++c) cs[c] = col[c];
  const std::int64_t ns = blk.ns;
  for (std::int64_t s = 0; s < ns; ++s) {
    const __m256 b0 = _mm256_loadu_ps(base + s * kChunk), b1 = _mm256_loadu_ps(base + s * kChunk + 8);
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
      const __m256 k = _mm256_broadcast_ss(cs[c] + s);
      const __m512d t0 = _mm512_cvtps_pd(_mm256_mul_ps(b0, k));
      const __m512d t1 = _mm512_cvtps_pd(_mm256_mul_ps(b1, k));
      a[c][0] = 2 * c < FMAS ? _mm512_fmadd_pd(t0, one, a[c][0]) : _mm512_add_pd(a[c][0], t0);
      a[c][1] = 2 * c + 1 < FMAS ? _mm512_fmadd_pd(t1, one, a[c][1]) : _mm512_add_pd(a[c][1], t1);
    }
  }
  for (int c = 0; c < C; ++c) {
    _mm512_storeu_pd(acc[c], a[c][0]);
    _mm512_storeu_pd(acc[c] + 8, a[c][1]);
  }
}
#pragma GCC diagnostic pop
struct Fma512 {};

// The tile for 256-bit vectors: RV vectors of 4 rows (from row `first` of
// the chunk) in CP columns.  Each product is taken 4 floats at a time, so
// that one conversion widens it to a full register of 4 doubles and no
// shuffle takes the upper half of a wider product.
template <int RV, int CP>
[[gnu::target("avx2")]] [[gnu::always_inline]] inline void tile_avx2(const BuildBlock& blk, std::int64_t q,
                                                                     int first, const float* const* col,
                                                                     double* const* acc) {
  const float* base = blk.rows + q * kBlock * kChunk + first;
  __m256d a[CP][RV];
  for (int c = 0; c < CP; ++c)
    for (int v = 0; v < RV; ++v) a[c][v] = _mm256_loadu_pd(acc[c] + first + 4 * v);
  const float* cs[CP];
  for (int c = 0; c < CP; ++c) cs[c] = col[c];
  const std::int64_t ns = blk.ns;
  for (std::int64_t s = 0; s < ns; ++s) {
    __m128 b[RV];
    for (int v = 0; v < RV; ++v) b[v] = _mm_loadu_ps(base + s * kChunk + 4 * v);
#pragma GCC unroll 8
    for (int c = 0; c < CP; ++c) {
      const __m128 k = _mm_broadcast_ss(cs[c] + s);
#pragma GCC unroll 4
      for (int v = 0; v < RV; ++v) a[c][v] = _mm256_add_pd(a[c][v], _mm256_cvtps_pd(_mm_mul_ps(b[v], k)));
    }
  }
  for (int c = 0; c < CP; ++c)
    for (int v = 0; v < RV; ++v) _mm256_storeu_pd(acc[c] + first + 4 * v, a[c][v]);
}
template <int RV, int CP>
struct Tile256 {};
template <class W>
struct IsTile256 : std::false_type {};
template <int RV, int CP>
struct IsTile256<Tile256<RV, CP>> : std::true_type {};
// The kGroup columns of chunk q, by tiles of RV vectors and CP columns.
template <int RV, int CP>
[[gnu::target("avx2")]] void group_avx2(Tile256<RV, CP>, const BuildBlock& blk, std::int64_t q,
                                        const float* const* col, double* const* acc) {
  for (int first = 0; first < kChunk; first += 4 * RV)
    for (int c = 0; c < kGroup; c += CP) tile_avx2<RV, CP>(blk, q, first, col + c, acc + c);
}
#endif

// The kGroup columns of one group in passes of CP columns.
template <class W, int CP>
[[gnu::always_inline]] inline void build_group_chunk(const BuildBlock& blk, std::int64_t q,
                                                     const float* const* col, double* const* acc) {
#if defined(__x86_64__)
  if constexpr (std::is_same_v<W, Fma512>) {
    tile_avx512<CP>(blk, q, col, acc);
    return;
  } else if constexpr (IsTile256<W>::value) {
    group_avx2(W{}, blk, q, col, acc);
    return;
  } else
#endif
    for (int c = 0; c < kGroup; c += CP) build_tile<W, CP>(blk, q, col + c, acc + c);
}

// The gradient's sums over the block for the chunk q of entries.
template <class W>
[[gnu::always_inline]] inline void gradient_chunk(const BuildBlock& blk, std::int64_t q) {
  using F = typename W::F;
  using D = typename W::D;
  constexpr int fl = sizeof(F) / sizeof(float), dl = sizeof(D) / sizeof(double);
  constexpr int nf = kChunk / fl;
  const float* base = blk.rows + q * kBlock * kChunk;
  double* acc = blk.first + q * kChunk;
  D lo[nf], hi[nf];
  for (int v = 0; v < nf; ++v) {
    std::memcpy(&lo[v], acc + v * fl, sizeof(D));
    std::memcpy(&hi[v], acc + v * fl + dl, sizeof(D));
  }
  for (std::int64_t s = 0; s < blk.ns; ++s)
    for (int v = 0; v < nf; ++v) {
      F b;
      std::memcpy(&b, base + s * kChunk + v * fl, sizeof b);
      D l, h;
      W::widen(b * blk.v2[s], l, h);
      lo[v] += l;
      hi[v] += h;
    }
  for (int v = 0; v < nf; ++v) {
    std::memcpy(acc + v * fl, &lo[v], sizeof(D));
    std::memcpy(acc + v * fl + dl, &hi[v], sizeof(D));
  }
}

// Column groups [g0, g1) and gradient chunks [q0, q1) of one block.
template <class W, int CP>
[[gnu::always_inline]] inline void build_part(const BuildBlock& blk, std::int64_t g0, std::int64_t g1,
                                              std::int64_t q0, std::int64_t q1) {
  const std::int64_t n = blk.n;
  for (std::int64_t g = g0; g < g1; ++g) {
    const std::int64_t k0 = g * kGroup;
    const float* col[kGroup];
    double* dst[kGroup];
    for (int c = 0; c < kGroup; ++c) {
      const std::int64_t k = k0 + c;
      col[c] = blk.cols + std::min(k, n) * kBlock;
      dst[c] = k < n ? blk.second + k * n : nullptr;
    }
    // Rows 0 .. the group's last column; rows below a column's diagonal are
    // summed too and later replaced by the mirror.
    const std::int64_t rows = std::min(k0 + kGroup, n);
    const std::int64_t chunks = (rows + kChunk - 1) / kChunk;
    for (std::int64_t q = 0; q < chunks; ++q) {
      const std::int64_t r0 = q * kChunk, r1 = r0 + kChunk;
      double* acc[kGroup];
      if (dst[kGroup - 1] != nullptr && r1 <= n) {
        for (int c = 0; c < kGroup; ++c) acc[c] = dst[c] + r0;
        build_group_chunk<W, CP>(blk, q, col, acc);
        continue;
      }
      // The edge of the matrix: sums held aside, only real entries kept.
      alignas(64) double tmp[kGroup][kChunk] = {};
      for (int c = 0; c < kGroup; ++c) {
        acc[c] = tmp[c];
        if (dst[c] != nullptr)
          for (std::int64_t r = r0; r < std::min(r1, n); ++r) tmp[c][r - r0] = dst[c][r];
      }
      build_group_chunk<W, CP>(blk, q, col, acc);
      for (int c = 0; c < kGroup; ++c)
        if (dst[c] != nullptr)
          for (std::int64_t r = r0; r < std::min(r1, n); ++r) dst[c][r] = tmp[c][r - r0];
    }
  }
  // The gradient, a chunk at a time; the constant's term has its own form.
  for (std::int64_t q = q0; q < q1; ++q) {
    const float* base = blk.rows + q * kBlock * kChunk;
    const std::int64_t r0 = q * kChunk;
    if (q == 0 || r0 + kChunk > n) {
      for (std::int64_t r = r0; r < std::min(r0 + kChunk, n); ++r) {
        double sum = blk.first[r];
        for (std::int64_t s = 0; s < blk.ns; ++s) {
          const float b = base[s * kChunk + (r - r0)];
          const float term = r == 0 ? (b * blk.vv[s]) / (-2.0f) : b * blk.v2[s];
          sum += static_cast<double>(term);
        }
        blk.first[r] = sum;
      }
      continue;
    }
#if defined(__x86_64__)
    if constexpr (std::is_same_v<W, Fma512>) {
      gradient_chunk<Wide512>(blk, q);
      continue;
    } else if constexpr (IsTile256<W>::value) {
      gradient_chunk<Wide256>(blk, q);
      continue;
    } else
#endif
      gradient_chunk<W>(blk, q);
  }
}

// Columns per pass: what the target's registers hold of 16-row sums.
[[gnu::target("avx512f")]] void build_part_avx512(const BuildBlock& blk, std::int64_t g0, std::int64_t g1,
                                                  std::int64_t q0, std::int64_t q1) {
  build_part<Fma512, 8>(blk, g0, g1, q0, q1);
}
[[gnu::target("avx2")]] void build_part_avx2(const BuildBlock& blk, std::int64_t g0, std::int64_t g1,
                                             std::int64_t q0, std::int64_t q1) {
  // Measured at hmax 20 and 33 (n = 1,681 and 4,489) on the EPYC this was
  // tuned on: 16 rows by one column at a time is the fastest; two or four
  // columns, or 8 rows, are 5-40 % slower, and so is taking a quarter to
  // three quarters of the sums as fma(term, 1, sum) on the multiplying
  // pipes (exact as an addition, but the conversions, not the adding
  // pipes, set the pace there).
  build_part<Tile256<4, 1>, 1>(blk, g0, g1, q0, q1);
}
void build_part_generic(const BuildBlock& blk, std::int64_t g0, std::int64_t g1, std::int64_t q0,
                        std::int64_t q1) {
  build_part<Wide128, 1>(blk, g0, g1, q0, q1);
}

using BuildPart = void (*)(const BuildBlock&, std::int64_t, std::int64_t, std::int64_t, std::int64_t);

BuildPart select_build_part() {
  switch (simd_level()) {
    case SimdLevel::avx512:
      return build_part_avx512;
    case SimdLevel::avx2:
      return build_part_avx2;
    case SimdLevel::generic:
      break;
  }
  return build_part_generic;
}

// The (h, k) of every cosine-sine pair as 4-byte floats: pair p is
// coefficients 2p + 2 and 2p + 3 (1-based).
std::vector<float> pair_frequencies(int hmax, std::int64_t n) {
  const std::int64_t pairs = (n - 1) / 2;
  std::vector<float> f(static_cast<std::size_t>(2 * pairs));
  for (std::int64_t p = 0; p < pairs; ++p) {
    const int j = static_cast<int>(2 * p + 2);
    f[static_cast<std::size_t>(2 * p)] = static_cast<float>(index2h(hmax, j));
    f[static_cast<std::size_t>(2 * p + 1)] = static_cast<float>(index2k(hmax, j));
  }
  return f;
}

// The value of every coefficient at one sample, by the same routines and
// operations as dkadh and dkbdh.
template <class Put>
inline void basis_values(const Sample& smp, const std::vector<float>& freq, Put&& put) {
  const float angles[2] = {smp.a, smp.b};
  put(0, twice_cos(phase(2, 0.0f, 0.0f, angles)));
  const std::int64_t pairs = static_cast<std::int64_t>(freq.size() / 2);
  for (std::int64_t p = 0; p < pairs; ++p) {
    const float x =
        phase(2, freq[static_cast<std::size_t>(2 * p)], freq[static_cast<std::size_t>(2 * p + 1)], angles);
    put(2 * p + 1, twice_cos(x));
    put(2 * p + 2, minus_twice_sin(x));
  }
}

// One block's basis values: rows, cols, v + v and v * (-2).
std::int64_t basis_floats(std::int64_t n) {
  const std::int64_t chunks = (n + kChunk - 1) / kChunk;
  return chunks * kChunk * kBlock + (n + 1) * kBlock + 2 * kBlock;
}

// A team fills the next block's basis values while it sums the current
// one's, so it keeps two blocks; one thread needs one.
int basis_buffers(std::int64_t threads) { return threads > 1 ? 2 : 1; }

std::int64_t build_work_floats(std::int64_t n, std::int64_t threads) {
  // + 16: room to start the arrays on a cache line.
  return basis_buffers(threads) * basis_floats(n) + 16;
}

}  // namespace

int index2h(int hmax, int j) {
  if (j < 2 * hmax + 2) return 0;
  return (j - 2 * hmax - 2) / (4 * hmax + 2) + 1;
}

int index2k(int hmax, int j) {
  if (j < 2 * hmax + 2) return j / 2;
  return ((j - 2 * hmax - 2) / 2) % (2 * hmax + 1) - hmax;
}

bool is_real(int j) { return j == 1 || j % 2 == 0; }

float dkadh(int ndim, int hmax, int j, const float* angles) {
  const float fh = static_cast<float>(index2h(hmax, j));
  const float fk = static_cast<float>(index2k(hmax, j));
  return twice_cos(phase(ndim, fh, fk, angles));
}

float dkbdh(int ndim, int hmax, int j, const float* angles) {
  const float fh = static_cast<float>(index2h(hmax, j));
  const float fk = static_cast<float>(index2k(hmax, j));
  return minus_twice_sin(phase(ndim, fh, fk, angles));
}

std::array<int, 4> index2hkl(int ndim, int hmax, int j) {
  static constexpr std::array<int, 4> constant_term = {0, 0, 0, 0};
  static constexpr std::array<int, 4> beyond_last = {-200, -200, -200, -200};
  const int kmax = ndim >= 2 ? hmax : 0;
  if (j == 1) return constant_term;
  if (1 < j && j < 2 * hmax + 2) return {0, j / 2, 0, 0};
  // 64-bit: the bound passes 2^31 long before j can.
  const std::int64_t last = 2 * static_cast<std::int64_t>(kmax) +
                            static_cast<std::int64_t>(hmax) * (4 * static_cast<std::int64_t>(kmax) + 2) + 1;
  if (j > last) return beyond_last;
  return {(j - 2 * hmax - 2) / (4 * kmax + 2) + 1, ((j - 2 * hmax - 2) / 2) % (2 * kmax + 1) - hmax, 0, 0};
}

std::size_t calc_derivatives_work_bytes(int hmax, int threads) {
  // The blocks' basis values are shared by all workers.
  const std::int64_t n = coefficient_count(hmax);
  const std::int64_t groups = (n + kGroup - 1) / kGroup;
  return static_cast<std::size_t>(build_work_floats(n, std::clamp<std::int64_t>(threads, 1, groups))) *
         sizeof(float);
}

void calc_derivatives(std::int64_t nsamples, const Sample* atable, int hmax, float wt, double* first,
                      double* second, int threads, float* given_work) {
  const BuildPart build_part_fast = select_build_part();
  const std::int64_t n = coefficient_count(hmax);
  const std::int64_t groups = (n + kGroup - 1) / kGroup;
  const std::int64_t chunks = (n + kChunk - 1) / kChunk;
  Team crew(static_cast<int>(std::clamp<std::int64_t>(threads, 1, groups)));
  const int team = crew.size();

  const std::int64_t nfloats = build_work_floats(n, team);
  // A team never outgrows clamp(threads, 1, groups), which sizes given_work.
  float* work = given_work != nullptr ? given_work : obtain_array<float>(static_cast<std::size_t>(nfloats));
  // Rows past n in the last chunk are read (and their sums dropped): zero.
  std::fill(work, work + nfloats, 0.0f);
  // Every array starts on a cache line (all lengths are multiples of 16
  // floats), so the workers filling a block never write to one line.
  float* const buffers = work + (16 - reinterpret_cast<std::uintptr_t>(work) / sizeof(float) % 16) % 16;
  struct Basis {
    float *rows, *cols, *vv, *v2;
  };
  // The basis values of block b are in buffer b % 2 (a team) or 0 (one thread).
  auto basis = [&](std::int64_t b) {
    Basis x;
    x.rows = buffers + (b % basis_buffers(team)) * basis_floats(n);
    x.cols = x.rows + chunks * kChunk * kBlock;
    x.vv = x.cols + (n + 1) * kBlock;
    x.v2 = x.vv + kBlock;
    return x;
  };
  const std::vector<float> freq = pair_frequencies(hmax, n);

  // Column groups of equal triangular work (group g holds rows up to its
  // last column), so that every worker carries as many sums as the others.
  const std::vector<std::int64_t> gsplit = balanced_split(groups, team, [&](std::int64_t g) {
    return static_cast<double>((std::min((g + 1) * kGroup, n) + kChunk - 1) / kChunk);
  });
  // Within a block the work is handed out in pieces, each taken by whichever
  // member is free (a member slowed by the machine only takes fewer): first
  // the next block's basis values by runs of kSamplesPerPiece samples (one
  // cache line of `cols`), the longest pieces, then the sums by pieces of
  // equal work, the heaviest first, so that a block costs one barrier and
  // ends on short pieces.  Every entry's sums still
  // run through the block's samples in order, by one member, after the
  // previous block; who takes a piece changes no bit.
  const std::int64_t pieces = team == 1 ? 1 : std::min<std::int64_t>(groups, kPiecesPerMember * team);
  const std::vector<std::int64_t> psplit =
      balanced_split(groups, static_cast<int>(pieces), [&](std::int64_t g) {
        return static_cast<double>((std::min((g + 1) * kGroup, n) + kChunk - 1) / kChunk);
      });
  const std::int64_t nblocks = (nsamples + kBlock - 1) / kBlock;
  auto block_samples = [&](std::int64_t b) {
    return b < nblocks ? std::min(kBlock, nsamples - b * kBlock) : 0;
  };
  auto runs = [&](std::int64_t b) { return (block_samples(b) + kSamplesPerPiece - 1) / kSamplesPerPiece; };
  // Run r of block b's basis values.
  auto fill_run = [&](std::int64_t b, std::int64_t r) {
    const Basis x = basis(b);
    for (std::int64_t s = r * kSamplesPerPiece; s < std::min(block_samples(b), (r + 1) * kSamplesPerPiece);
         ++s) {
      const Sample& smp = atable[b * kBlock + s];
      x.vv[s] = smp.v + smp.v;
      x.v2[s] = smp.v * (-2.0f);
      basis_values(smp, freq, [&](std::int64_t j, float v) {
        x.rows[((j / kChunk) * kBlock + s) * kChunk + j % kChunk] = v;
        x.cols[j * kBlock + s] = v + v;
      });
    }
  };
  // A counter for each step between barriers, never reused: no reset.
  // Step 0 fills block 0; step b + 1 sums block b and fills block b + 1.
  std::unique_ptr<std::atomic<std::int64_t>[]> taken(
      new std::atomic<std::int64_t>[static_cast<std::size_t>(nblocks + 1)]);
  for (std::int64_t i = 0; i <= nblocks; ++i) taken[static_cast<std::size_t>(i)].store(0);

  crew.run([&](int w) {
    const std::int64_t g0 = gsplit[static_cast<std::size_t>(w)];
    const std::int64_t g1 = gsplit[static_cast<std::size_t>(w) + 1];
    const std::int64_t q0 = part_begin(chunks, team, w), q1 = part_begin(chunks, team, w + 1);
    const std::int64_t c0 = std::min(g0 * kGroup, n), c1 = std::min(g1 * kGroup, n);
    // Every sum starts at +0.
    std::fill(second + c0 * n, second + c1 * n, 0.0);
    std::fill(first + std::min(q0 * kChunk, n), first + std::min(q1 * kChunk, n), 0.0);
    for (std::int64_t r = taken[0].fetch_add(1, std::memory_order_relaxed); r < runs(0);
         r = taken[0].fetch_add(1, std::memory_order_relaxed))
      fill_run(0, r);
    crew.arrive_and_wait();

    BuildBlock blk;
    blk.n = n;
    blk.first = first;
    blk.second = second;
    for (std::int64_t b = 0; b < nblocks; ++b) {
      const Basis x = basis(b);
      blk.ns = block_samples(b);
      blk.rows = x.rows;
      blk.cols = x.cols;
      blk.vv = x.vv;
      blk.v2 = x.v2;
      std::atomic<std::int64_t>& step = taken[static_cast<std::size_t>(b + 1)];
      const std::int64_t tickets = pieces + runs(b + 1);
      for (std::int64_t t = step.fetch_add(1, std::memory_order_relaxed); t < tickets;
           t = step.fetch_add(1, std::memory_order_relaxed)) {
        // One thread has one buffer: it sums the block before it fills the next.
        const std::int64_t fills = tickets - pieces;
        const std::int64_t fill = team == 1 ? t - pieces : t;
        if (fill >= 0 && fill < fills) {
          fill_run(b + 1, fill);
          continue;
        }
        const std::int64_t p = pieces - 1 - (team == 1 ? t : t - fills);
        build_part_fast(blk, psplit[static_cast<std::size_t>(p)], psplit[static_cast<std::size_t>(p) + 1],
                        part_begin(chunks, static_cast<int>(pieces), static_cast<int>(p)),
                        part_begin(chunks, static_cast<int>(pieces), static_cast<int>(p) + 1));
      }
      crew.arrive_and_wait();
    }

    mirror_columns(second, n, c0, c1);
    crew.arrive_and_wait();
    if (w != 0) return;
    // Row and column 1 halved in this order, so entry (1, 1) ends divided by 4.
    for (std::int64_t j = 0; j < n; ++j) {
      second[j * n] /= 2.0;
      second[j] /= 2.0;
    }
    for (std::int64_t j = 2; j <= n; ++j) {
      const int jj = static_cast<int>(j);
      const int h = index2h(hmax, jj), k = index2k(hmax, jj);
      const float restraint = (wt + wt) * std::sqrt(static_cast<float>(h * h + k * k));
      second[(j - 1) * n + (j - 1)] += static_cast<double>(restraint);
    }
  });
  if (given_work == nullptr) release_memory(work);
}

void perturb_derivatives(const Sample& s, int hmax, const double* first, const double* second,
                         double* newfirst, double* newsecond, int threads, float* basis, double* scaled) {
  const std::int64_t n = coefficient_count(hmax);
  Team crew(static_cast<int>(std::clamp<std::int64_t>(threads, 1, n)));
  const int team = crew.size();
  float* b = basis != nullptr ? basis : obtain_array<float>(static_cast<std::size_t>(n));
  double* m2b = scaled != nullptr ? scaled : obtain_array<double>(static_cast<std::size_t>(n));
  basis_values(s, pair_frequencies(hmax, n), [&](std::int64_t j, float v) { b[j] = v; });

  const float vv = s.v + s.v;
  newfirst[0] = first[0] + static_cast<double>((b[0] * vv) / 2.0f);
  for (std::int64_t j = 1; j < n; ++j) newfirst[j] = first[j] + static_cast<double>(b[j] * vv);
  for (std::int64_t j = 0; j < n; ++j) m2b[j] = -2.0 * static_cast<double>(b[j]);

  const std::vector<std::int64_t> split =
      balanced_split(n, team, [](std::int64_t k) { return static_cast<double>(k + 1); });
  crew.run([&](int w) {
    const std::int64_t c0 = split[static_cast<std::size_t>(w)];
    const std::int64_t c1 = split[static_cast<std::size_t>(w) + 1];
    for (std::int64_t k = c0; k < c1; ++k) {
      const double* __restrict src = second + k * n;
      double* __restrict dst = newsecond + k * n;
      const double bk = static_cast<double>(b[k]);
      // Row and column 1 carry the halving of the build (d = 4 at (1, 1),
      // 2 elsewhere in them); every other entry has d = 1, and x / 1 is x.
      if (k == 0) {
        dst[0] = src[0] + (m2b[0] * bk) / 4.0;
        continue;
      }
      dst[0] = src[0] + (m2b[0] * bk) / 2.0;
      for (std::int64_t j = 1; j <= k; ++j) dst[j] = src[j] + m2b[j] * bk;
    }
    crew.arrive_and_wait();
    mirror_columns(newsecond, n, c0, c1);
  });
  if (scaled == nullptr) release_memory(m2b);
  if (basis == nullptr) release_memory(b);
}

}  // namespace zan::hartab
