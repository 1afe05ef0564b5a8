#include "library/general/model/grid.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstring>
#include <limits>

#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"
#include "library/base/simd.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/registry.hpp"
#include "library/general/symmetry/symcode.hpp"

namespace zan::model {

constinit Spacial spacial;

namespace {

[[noreturn]] void too_many_images() { diag::allocationerror("CONMAX", "symmetry related atoms!"); }

void need_cartesian() {
  if (catoms.atmsys != 'C') diag::internalerror(grid_not_cartesian_message);
}

// Cells in use along one axis: n + 1, or 0 when that is not positive.
std::size_t axis_cells(std::int32_t n) { return n + 1 > 0 ? static_cast<std::size_t>(n) + 1 : 0; }

std::size_t cells_in_use(const Spacial& g) {
  return axis_cells(g.nbsize[0]) * axis_cells(g.nbsize[1]) * axis_cells(g.nbsize[2]);
}

std::size_t slot_count(std::int32_t built) { return built > 0 ? static_cast<std::size_t>(built) : 1; }

void count_bytes(Spacial& g) {
  g.nbbytes = (g.nbstart != nullptr ? (2 * g.nbcells + 1) * sizeof(std::int32_t) : 0) +
              g.nbroom * (sizeof(GridEntry) + 3 * sizeof(float)) +
              (g.nbslot != nullptr ? slot_count(g.nbbuilt) * sizeof(std::int32_t) : 0);
}

template <class T>
void release(T*& p) {
  release_memory(p);
  p = nullptr;
}

void release_storage(Spacial& g) {
  release(g.nbstart);
  release(g.nbadd);
  release(g.nbentry);
  release(g.nbimage);
  release(g.nbslot);
  g.nbcells = 0;
  g.nbroom = 0;
  g.nbbytes = 0;
  g.nbbuilt = 0;
  g.nbadded = 0;
}

// Room for `want` slots, keeping the first `used`; doubling, so that adding
// atoms one by one stays linear.
void make_room(Spacial& g, std::size_t want, std::size_t used) {
  if (want <= g.nbroom) return;
  std::size_t room = g.nbroom < 1024 ? 1024 : g.nbroom;
  while (room < want) room *= 2;
  auto* fresh = obtain_array<GridEntry>(room);
  auto* image = obtain_array<float>(3 * room);
  if (used > 0) {
    std::memcpy(fresh, g.nbentry, used * sizeof(GridEntry));
    for (std::size_t c = 0; c < 3; ++c)
      std::memcpy(image + c * room, g.nbimage + c * g.nbroom, used * sizeof(float));
  }
  release_memory(g.nbentry);
  release_memory(g.nbimage);
  g.nbentry = fresh;
  g.nbimage = image;
  g.nbroom = room;
  count_bytes(g);
}

// The point's cell, or false when it is outside the grid.
bool cell_of(const Spacial& g, const float* y, std::int32_t& i, std::int32_t& j, std::int32_t& k) {
  i = gridcell(y[0], g.nbmin[0], g.nbscale, g.nbsize[0]);
  if (i == 0) return false;
  j = gridcell(y[1], g.nbmin[1], g.nbscale, g.nbsize[1]);
  if (j == 0) return false;
  k = gridcell(y[2], g.nbmin[2], g.nbscale, g.nbsize[2]);
  return k != 0;
}

// Calls f(atom, code, cell, image) for every image the build enters, in
// build order: codes in list order, defined atoms in record order.
template <class F>
void each_image(const Spacial& g, std::int32_t head, F&& f) {
  const Atoms& a = atoms;
  for (std::int32_t s = head; s != -1; s = sym::transformation.sycnext[s]) {
    const sym::SymOp& op = sym::transformation.sycop[s];
    for (std::int32_t m = 1; m <= a.natm; ++m) {
      if ((a.atmflags[m] & ATM_DEFINED) == 0) continue;
      float y[3];
      sym::applyop(op, a.atmxyz[m].data(), y);
      std::int32_t i, j, k;
      if (cell_of(g, y, i, j, k)) f(m, s, g.cell(i, j, k), y);
    }
  }
}

void put_image(Spacial& g, std::size_t p, const float* y) {
  g.nbimage[p] = y[0];
  g.nbimage[g.nbroom + p] = y[1];
  g.nbimage[2 * g.nbroom + p] = y[2];
}

// The search keeps the literal test of every entry, d = sqrt((dx dx + dy
// dy) + dz dz) in 4-byte floats with d < dist, |d| > 1e-7 and the atom's
// defined flag, and the first entry met at the least d wins.  What it
// saves is the work that cannot change that outcome:
//
// - The image is the one the entry was made with, computed then by the
//   operations a search would repeat (applyop on the same operator and
//   coordinates), so it is the same float triple.
// - The root is taken only for an entry whose squared distance s lies
//   below `bound`, a float with sqrt(bound) >= dist.  The root is
//   correctly rounded and so monotone: s >= bound gives sqrt(s) >=
//   sqrt(bound) >= dist, and d < dist fails for it as it would in the
//   literal test.  A not-a-number s fails s < bound and d < dist alike.
//   Every entry below the bound, ties after rounding included, goes
//   through the literal test, so which entry wins is decided on the
//   rounded distances, in search order, exactly as before.
// - The flag is read only for an entry that passes on distance: the three
//   conditions are independent reads, so their order cannot matter.
// - The vector kernels compute s lane by lane with the same operations in
//   the same order (no contraction), so each lane's s is the scalar s; the
//   lanes that pass are tested one by one in slot order, each against the
//   bound as it stands after the lanes before it.

// A float t with sqrt(t) >= d, for a d from a root (d <= 10000, d > 1e-7:
// d * d neither overflows nor underflows).  In binary floating point
// sqrt(d * d) == d already; the loop only guards that.
float square_bound(float d) {
  float t = d * d;
  while (!(std::sqrt(t) >= d)) t = std::nextafter(t, std::numeric_limits<float>::infinity());
  return t;
}

struct Best {
  float px, py, pz;
  float dist = 10000.0f;
  float bound = square_bound(10000.0f);  // sqrt(bound) >= dist
  std::int32_t atm = -1, syc = -1;
  // The literal test of an entry whose squared distance s is below bound.
  void consider(const GridEntry& en, float s) {
    const float d = std::sqrt(s);
    if (d < dist && std::fabs(d) > 1.0e-7f && (atoms.atmflags[en.atm] & ATM_DEFINED) != 0) {
      dist = d;
      atm = en.atm;
      syc = en.syc;
      bound = square_bound(d);
    }
  }
};

// The images' coordinates, one array each, by slot.
struct Images {
  const float* x;
  const float* y;
  const float* z;
};

inline float squared(const Images& im, std::size_t p, const Best& b) {
  const float dx = im.x[p] - b.px, dy = im.y[p] - b.py, dz = im.z[p] - b.pz;
  return (dx * dx + dy * dy) + dz * dz;
}

// Tests the entries of slots p0 .. p1 - 1 in slot order.
using Scan = void (*)(const Images&, const GridEntry*, std::int32_t, std::int32_t, Best&);

void scan_generic(const Images& im, const GridEntry* en, std::int32_t p0, std::int32_t p1, Best& b) {
  for (std::int32_t p = p0; p < p1; ++p) {
    const float s = squared(im, static_cast<std::size_t>(p), b);
    if (s < b.bound) b.consider(en[p], s);
  }
}

#if defined(__x86_64__)
// Four at a time with the instructions every x86-64 has; the last few of a
// run one at a time.
void scan_sse2(const Images& im, const GridEntry* en, std::int32_t p0, std::int32_t p1, Best& b) {
  const __m128 px = _mm_set1_ps(b.px), py = _mm_set1_ps(b.py), pz = _mm_set1_ps(b.pz);
  std::int32_t p = p0;
  for (; p + 4 <= p1; p += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(im.x + p), px);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(im.y + p), py);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(im.z + p), pz);
    const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    unsigned m = static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(s, _mm_set1_ps(b.bound))));
    if (m == 0) continue;
    alignas(16) float sv[4];
    _mm_store_ps(sv, s);
    do {
      const int l = __builtin_ctz(m);
      m &= m - 1;
      if (sv[l] < b.bound) b.consider(en[p + l], sv[l]);
    } while (m != 0);
  }
  scan_generic(im, en, p, p1, b);
}

[[gnu::target("avx2")]] void scan_avx2(const Images& im, const GridEntry* en, std::int32_t p0,
                                       std::int32_t p1, Best& b) {
  const __m256 px = _mm256_set1_ps(b.px), py = _mm256_set1_ps(b.py), pz = _mm256_set1_ps(b.pz);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (std::int32_t p = p0; p < p1; p += 8) {
    const std::int32_t n = p1 - p;
    __m256 x, y, z;
    unsigned keep = 0xFF;
    if (n >= 8) {
      x = _mm256_loadu_ps(im.x + p);
      y = _mm256_loadu_ps(im.y + p);
      z = _mm256_loadu_ps(im.z + p);
    } else {
      const __m256i k = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane);
      x = _mm256_maskload_ps(im.x + p, k);
      y = _mm256_maskload_ps(im.y + p, k);
      z = _mm256_maskload_ps(im.z + p, k);
      keep = (1u << n) - 1;
    }
    const __m256 dx = _mm256_sub_ps(x, px), dy = _mm256_sub_ps(y, py), dz = _mm256_sub_ps(z, pz);
    const __m256 s =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
    unsigned m =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(s, _mm256_set1_ps(b.bound), _CMP_LT_OQ)));
    m &= keep;
    if (m == 0) continue;
    alignas(32) float sv[8];
    _mm256_store_ps(sv, s);
    do {
      const int l = __builtin_ctz(m);
      m &= m - 1;
      if (sv[l] < b.bound) b.consider(en[p + l], sv[l]);
    } while (m != 0);
  }
}

[[gnu::target("avx512f")]] void scan_avx512(const Images& im, const GridEntry* en, std::int32_t p0,
                                            std::int32_t p1, Best& b) {
  const __m512 px = _mm512_set1_ps(b.px), py = _mm512_set1_ps(b.py), pz = _mm512_set1_ps(b.pz);
  for (std::int32_t p = p0; p < p1; p += 16) {
    const std::int32_t n = p1 - p;
    const __mmask16 k = n >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << n) - 1);
    const __m512 dx = _mm512_sub_ps(_mm512_maskz_loadu_ps(k, im.x + p), px);
    const __m512 dy = _mm512_sub_ps(_mm512_maskz_loadu_ps(k, im.y + p), py);
    const __m512 dz = _mm512_sub_ps(_mm512_maskz_loadu_ps(k, im.z + p), pz);
    const __m512 s =
        _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)), _mm512_mul_ps(dz, dz));
    unsigned m = _mm512_mask_cmp_ps_mask(k, s, _mm512_set1_ps(b.bound), _CMP_LT_OQ);
    if (m == 0) continue;
    alignas(64) float sv[16];
    _mm512_store_ps(sv, s);
    do {
      const int l = __builtin_ctz(m);
      m &= m - 1;
      if (sv[l] < b.bound) b.consider(en[p + l], sv[l]);
    } while (m != 0);
  }
}
#endif

Scan pick_scan() {
#if defined(__x86_64__)
  switch (simd_level()) {
    case SimdLevel::avx512:
      return scan_avx512;
    case SimdLevel::avx2:
      return scan_avx2;
    case SimdLevel::generic:
      return scan_sse2;
  }
#endif
  return scan_generic;
}

}  // namespace

std::int32_t Spacial::head(std::int32_t i, std::int32_t j, std::int32_t k) const {
  if (nbstart == nullptr) return -1;
  const std::size_t c = cell(i, j, k);
  if (nbadd[c] != -1) return nbadd[c];
  return nbstart[c] < nbstart[c + 1] ? nbentry[nbstart[c]].num : -1;
}

std::int32_t gridcell(float x, float min, float scale, std::int32_t n) {
  // Cell i = nint(u) + 1 with halves away from zero is in 1..n + 1 exactly
  // when -0.5 < u < n + 0.5; a product that is not a number fails both.
  const float u = (x - min) * scale;
  if (!(u > -0.5f && u < static_cast<float>(n) + 0.5f)) return 0;
  return static_cast<std::int32_t>(sym::nint(u)) + 1;
}

std::string grdsiz_line(std::int64_t needed) {
  std::string s = " Necessary number of grid points (GRDSIZ):";
  put_i(s, needed, 5);
  return s;
}

void generategrid(float edge, std::int32_t head) {
  if (!(edge > 0.0f) || !std::isfinite(edge)) diag::internalerror(bad_edge_message);
  const float scale = 1.0f / edge;
  if (!std::isfinite(scale)) diag::internalerror(bad_edge_message);
  sym::check_code_list(head);

  Spacial& g = spacial;
  g.nbscale = scale;
  setcor('C');
  definedbox(g.nbmin, g.nbmax);

  // n = nint(p) + 1 exceeds 154 exactly when p >= 153.5; that is decided on
  // the product, so a far or non-number extent never reaches a conversion.
  bool too_big = false;
  std::int64_t largest = INT64_MIN;
  for (std::size_t c = 0; c < 3; ++c) {
    const float p = (g.nbmax[c] - g.nbmin[c]) * scale;
    if (!(p < 153.5f)) {
      too_big = true;
      // Far beyond what I5 shows: asterisks.
      const std::int64_t n = (p < 1.0e6f) ? sym::nint(p) + 1 : INT64_MAX - 1;
      if (n > largest) largest = n;
    } else {
      // Below zero only without a defined atom: no cell in use.  The count
      // is the converted product wherever a 4-byte integer holds it (a float
      // beyond -2e9 is a whole number); further out it is held at the least
      // such integer rather than wrapped.
      const std::int64_t n = p > -2.0e9f           ? sym::nint(p) + 1
                             : p >= -2147483648.0f ? static_cast<std::int64_t>(p) + 1
                                                   : std::int64_t{INT32_MIN};
      g.nbsize[c] = static_cast<std::int32_t>(n);
      if (n > largest) largest = n;
    }
  }
  if (too_big) {
    Output& o = out();
    o.end_line();  // the empty line, or the end of a line left open
    o.line(grdsiz_line(largest + 1));
    diag::allocationerror("GRDSIZ", "grid elements in SPACIAL_GRID");
  }

  // Storage for the cells in use, every one empty.
  const std::size_t cells = cells_in_use(g);
  release(g.nbslot);
  g.nbbuilt = 0;
  g.nbadded = 0;
  if (cells > g.nbcells || cells == 0) {
    release(g.nbstart);
    release(g.nbadd);
    g.nbcells = 0;
    if (cells > 0) {
      g.nbstart = obtain_array<std::int32_t>(cells + 1);
      g.nbadd = obtain_array<std::int32_t>(cells);
      g.nbcells = cells;
    }
  }
  std::int32_t taken = 0;
  if (cells > 0) {
    // Count the images of each cell, then lay the runs out and fill each
    // from its end, so that a run holds its cell's entries newest first.
    std::int32_t* count = g.nbadd;
    for (std::size_t c = 0; c < cells; ++c) count[c] = 0;
    each_image(g, head, [&](std::int32_t, std::int32_t, std::size_t c, const float*) {
      if (taken == CONMAX) too_many_images();
      ++taken;
      ++count[c];
    });
    std::int32_t at = 0;
    for (std::size_t c = 0; c < cells; ++c) {
      g.nbstart[c] = at;
      at += count[c];
      count[c] = at;  // the end of the run, filled downwards
    }
    g.nbstart[cells] = at;
    make_room(g, static_cast<std::size_t>(taken), 0);
    g.nbslot = obtain_array<std::int32_t>(slot_count(taken));
    std::int32_t e = 0;
    each_image(g, head, [&](std::int32_t m, std::int32_t s, std::size_t c, const float* y) {
      ++e;
      const std::int32_t p = --count[c];
      const std::int32_t next = p + 1 < g.nbstart[c + 1] ? g.nbentry[p + 1].num : -1;
      g.nbentry[p] = GridEntry{m, s, e, next};
      put_image(g, static_cast<std::size_t>(p), y);
      g.nbslot[e - 1] = p;
    });
    for (std::size_t c = 0; c < cells; ++c) g.nbadd[c] = -1;
  }
  g.nbbuilt = taken;
  g.nbfree = taken < CONMAX ? CONMAX : -1;
  count_bytes(g);
}

void addatomtogrid(std::int32_t atm, std::int32_t head) {
  need_cartesian();
  if (atm < 1 || atm > atoms.natm) diag::internalerror(grid_atom_message);
  sym::check_code_list(head);
  Spacial& g = spacial;
  for (std::int32_t s = head; s != -1; s = sym::transformation.sycnext[s]) {
    float y[3];
    sym::applyop(sym::transformation.sycop[s], atoms.atmxyz[atm].data(), y);
    std::int32_t i, j, k;
    if (!cell_of(g, y, i, j, k)) continue;
    if (g.nbfree == -1) too_many_images();
    // A free entry exists only after a build that left some cell in use.
    const std::int32_t e = g.nbfree;
    const std::size_t used = static_cast<std::size_t>(g.nbbuilt) + static_cast<std::size_t>(g.nbadded);
    make_room(g, used + 1, used);
    const std::size_t c = g.cell(i, j, k);
    g.nbentry[used] = GridEntry{atm, s, e, g.head(i, j, k)};
    put_image(g, used, y);
    g.nbadd[c] = e;
    ++g.nbadded;
    g.nbfree = e - 1 > g.nbbuilt ? e - 1 : -1;
  }
}

// The block of 27 cells holds many more entries than can matter when the
// cells are small beside the distances in them.  The search first tests
// the point's own cell alone; its least rounded distance U bounds the
// answer's d* from above (d* <= U).  It then searches the block as
// always, in the same order with a fresh start, but leaves out each
// neighbouring layer (i - 1, i + 1, j - 1, ..) whose face lies farther
// from the point than U + margin: every entry of such a layer has a
// rounded d > U, so the cells searched hold every entry at d*, in their
// order, and the first of them wins as it would over the whole block.
// Nothing is left out when the own cell found nothing.  The own cell is
// searched again with the rest, so that the order is the block's.
//
// The margin, along one axis with v = x - min for the point and w = y -
// min for an entry, both real, and V >= |v|, |w| for everything inside
// the grid (V = |x| + |min| + (n + 2) / scale):
// - An entry's cell nint(u) + 1 comes from u = fl(fl(y - min) scale), and
//   u / scale lies within (2^-23 + 2^-48) |w| + 2^-150 / scale of w (two
//   roundings of 2^-24 relative at most; the product may underflow).
//   With t + 1 the point's cell, an entry of the layer above has u >= t +
//   0.5 and one of the layer below u < t - 0.5 (halves round away from
//   zero); so its distance along the axis, and so its true distance r, is
//   at least the distance from v to the face (t +- 0.5) / scale less that
//   error.  The point's own rounding does not enter: v is taken in double.
// - The rounded d of an entry at true distance r is at least r (1 -
//   2^-22) less 2^-74 (three roundings of 2^-24 to the squares, two to the
//   sums, one to the root; squares that underflow).
// - The face distance, in double, is within a few 2^-53 (V + U) of its
//   value.
// margin = 2^-20 (U + V) + 2^-149 / scale + 1e-20 covers all three with
// room to spare (2^-20 is eight of the 2^-23 steps above); V counts |x|
// and |min| too, more than the rounding needs (0.2 Angstrom at 1e5), as a
// margin too large only costs time.

namespace {

// The entries of cells first .. last of one z row, in search order.
void scan_row(const Spacial& g, const Images& im, Scan scan, std::size_t first, std::size_t last, Best& best) {
  if (g.nbadded == 0) {
    // Nothing added: the row's cells are one run, in search order.
    scan(im, g.nbentry, g.nbstart[first], g.nbstart[last + 1], best);
    return;
  }
  for (std::size_t cc = first; cc <= last; ++cc) {
    for (std::int32_t e = g.nbadd[cc]; e > g.nbbuilt;) {
      const std::size_t p = g.slot(e);
      const float s = squared(im, p, best);
      if (s < best.bound) best.consider(g.nbentry[p], s);
      e = g.nbentry[p].next;
    }
    scan(im, g.nbentry, g.nbstart[cc], g.nbstart[cc + 1], best);
  }
}

// The point's cell c and the block [lo, hi] the search reads, after the own
// cell alone; false when the point is outside the grid or it has no cells.
bool search_block(const Spacial& g, const Images& im, Scan scan, std::span<const float, 3> xyz,
                  std::int32_t* c, std::int32_t* lo, std::int32_t* hi) {
  if (!cell_of(g, xyz.data(), c[0], c[1], c[2])) return false;
  if (g.nbstart == nullptr) return false;
  for (int a = 0; a < 3; ++a) {
    lo[a] = c[a] > 1 ? c[a] - 1 : 1;
    hi[a] = c[a] <= g.nbsize[a] ? c[a] + 1 : c[a];
  }
  Best home{xyz[0], xyz[1], xyz[2]};
  const std::size_t own = g.cell(c[0], c[1], c[2]);
  scan_row(g, im, scan, own, own, home);
  const double own_best = home.dist;  // U
  if (!(own_best < 10000.0)) return true;
  const double scale = g.nbscale;
  for (int a = 0; a < 3; ++a) {
    const double x = xyz[a], min = g.nbmin[a];
    const double v = x - min;
    const double big = std::fabs(x) + std::fabs(min) + (static_cast<double>(g.nbsize[a]) + 2.0) / scale;
    const double margin = 0x1p-20 * (own_best + big) + 0x1p-149 / scale + 1.0e-20;
    if (!std::isfinite(margin)) continue;
    // Faces of the own cell t + 1 (t = c - 1) at u = t - 0.5 and t + 0.5.
    const double t = c[a] - 1;
    if (lo[a] < c[a] && v - (t - 0.5) / scale > own_best + margin) lo[a] = c[a];
    if (hi[a] > c[a] && (t + 0.5) / scale - v > own_best + margin) hi[a] = c[a];
  }
  return true;
}

Images images(const Spacial& g) { return {g.nbimage, g.nbimage + g.nbroom, g.nbimage + 2 * g.nbroom}; }

}  // namespace

void nearestatomingrid(std::span<const float, 3> xyz, std::int32_t& atm, std::int32_t& syc, float& dist) {
  need_cartesian();
  atm = -1;
  syc = -1;
  dist = 10000.0f;
  const Spacial& g = spacial;
  const Images im = images(g);
  const Scan scan = pick_scan();
  std::int32_t c[3], lo[3], hi[3];
  if (!search_block(g, im, scan, xyz, c, lo, hi)) return;
  Best best{xyz[0], xyz[1], xyz[2]};
  for (std::int32_t i = lo[0]; i <= hi[0]; ++i)
    for (std::int32_t j = lo[1]; j <= hi[1]; ++j)
      scan_row(g, im, scan, g.cell(i, j, lo[2]), g.cell(i, j, hi[2]), best);
  atm = best.atm;
  syc = best.syc;
  dist = best.dist;
}

bool gridsearchcells(std::span<const float, 3> xyz, std::array<std::int32_t, 3>& own,
                     std::array<std::int32_t, 3>& lo, std::array<std::int32_t, 3>& hi) {
  need_cartesian();
  const Spacial& g = spacial;
  return search_block(g, images(g), pick_scan(), xyz, own.data(), lo.data(), hi.data());
}

void resetgrid() {
  Spacial& g = spacial;
  release_storage(g);
  g.nbfree = -1;
}

}  // namespace zan::model
