#include "library/general/model/grid.hpp"

#include <cmath>
#include <cstring>

#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/registry.hpp"
#include "library/general/symmetry/symcode.hpp"

namespace zan::model {

Spacial spacial;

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

std::size_t cell_position(const Spacial& g, std::int32_t i, std::int32_t j, std::int32_t k) {
  const std::size_t nx = axis_cells(g.nbsize[0]), ny = axis_cells(g.nbsize[1]);
  return static_cast<std::size_t>(i - 1) +
         nx * (static_cast<std::size_t>(j - 1) + ny * static_cast<std::size_t>(k - 1));
}

void release_storage(Spacial& g) {
  release_memory(g.nbhead);
  release_memory(g.nbentry);
  g.nbhead = nullptr;
  g.nbentry = nullptr;
  g.nbcells = 0;
  g.nbroom = 0;
  g.nbbytes = 0;
  g.nbbuilt = 0;
  g.nbadded = 0;
}

// Room for one more slot, doubling from a small start.
void make_room(Spacial& g, std::size_t used) {
  if (used < g.nbroom) return;
  const std::size_t room = g.nbroom == 0 ? 1024 : 2 * g.nbroom;
  auto* fresh = obtain_array<GridEntry>(room);
  if (used > 0) std::memcpy(fresh, g.nbentry, used * sizeof(GridEntry));
  release_memory(g.nbentry);
  g.nbentry = fresh;
  g.nbbytes += (room - g.nbroom) * sizeof(GridEntry);
  g.nbroom = room;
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

void push(Spacial& g, std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t e, std::int32_t atm,
          std::int32_t syc) {
  std::int32_t& h = g.nbhead[cell_position(g, i, j, k)];
  g.entry(e) = GridEntry{atm, syc, h};
  h = e;
}

}  // namespace

std::int32_t Spacial::head(std::int32_t i, std::int32_t j, std::int32_t k) const {
  return nbhead == nullptr ? -1 : nbhead[cell_position(*this, i, j, k)];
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
  g.nbmin = {7000.0f, 7000.0f, 7000.0f};
  g.nbmax = {-7000.0f, -7000.0f, -7000.0f};
  g.nbscale = scale;
  setcor('C');
  const Atoms& a = atoms;
  for (std::int32_t m = 1; m <= a.natm; ++m) {
    if ((a.atmflags[m] & ATM_DEFINED) == 0) continue;
    for (int c = 0; c < 3; ++c) {
      const float v = a.atmxyz[m][static_cast<std::size_t>(c)];
      if (v < g.nbmin[static_cast<std::size_t>(c)]) g.nbmin[static_cast<std::size_t>(c)] = v;
      if (v > g.nbmax[static_cast<std::size_t>(c)]) g.nbmax[static_cast<std::size_t>(c)] = v;
    }
  }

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
      const std::int64_t n = sym::nint(p) + 1;
      g.nbsize[c] = static_cast<std::int32_t>(n);
      if (n > largest) largest = n;
    }
  }
  if (too_big) {
    Output& o = out();
    o.finish_line();
    o.end_line();
    o.line(grdsiz_line(largest + 1));
    diag::allocationerror("GRDSIZ", "grid elements in SPACIAL_GRID");
  }

  // Heads for the cells in use, every one empty.
  const std::size_t cells = cells_in_use(g);
  g.nbbuilt = 0;
  g.nbadded = 0;
  if (cells > g.nbcells || cells == 0) {
    release_memory(g.nbhead);
    g.nbbytes -= g.nbcells * sizeof(std::int32_t);
    g.nbhead = nullptr;
    g.nbcells = 0;
    if (cells > 0) {
      g.nbhead = obtain_array<std::int32_t>(cells);
      g.nbcells = cells;
      g.nbbytes += cells * sizeof(std::int32_t);
    }
  }
  for (std::size_t c = 0; c < cells; ++c) g.nbhead[c] = -1;

  std::int32_t taken = 0;
  if (cells > 0 && head != -1) {
    for (std::int32_t s = head; s != -1; s = sym::transformation.sycnext[s]) {
      const sym::SymOp& op = sym::transformation.sycop[s];
      for (std::int32_t m = 1; m <= a.natm; ++m) {
        if ((a.atmflags[m] & ATM_DEFINED) == 0) continue;
        float y[3];
        sym::applyop(op, a.atmxyz[m].data(), y);
        std::int32_t i, j, k;
        if (!cell_of(g, y, i, j, k)) continue;
        if (taken == CONMAX) too_many_images();
        make_room(g, static_cast<std::size_t>(taken));
        ++taken;
        g.nbbuilt = taken;
        push(g, i, j, k, taken, m, s);
      }
    }
  }
  g.nbbuilt = taken;
  g.nbfree = taken < CONMAX ? CONMAX : -1;
}

void addatomtogrid(std::int32_t atm, std::int32_t head) {
  need_cartesian();
  if (atm < 1 || atm > atoms.natm) diag::internalerror(grid_atom_message);
  sym::check_code_list(head);
  Spacial& g = spacial;
  if (head == -1) return;
  for (std::int32_t s = head; s != -1; s = sym::transformation.sycnext[s]) {
    float y[3];
    sym::applyop(sym::transformation.sycop[s], atoms.atmxyz[atm].data(), y);
    std::int32_t i, j, k;
    if (!cell_of(g, y, i, j, k)) continue;
    if (g.nbfree == -1) too_many_images();
    const std::int32_t e = g.nbfree;
    make_room(g, static_cast<std::size_t>(g.nbbuilt) + static_cast<std::size_t>(g.nbadded));
    ++g.nbadded;
    g.nbfree = e - 1 > g.nbbuilt ? e - 1 : -1;
    push(g, i, j, k, e, atm, s);
  }
}

void nearestatomingrid(std::span<const float, 3> xyz, std::int32_t& atm, std::int32_t& syc, float& dist) {
  need_cartesian();
  atm = -1;
  syc = -1;
  dist = 10000.0f;
  const Spacial& g = spacial;
  std::int32_t ci, cj, ck;
  if (!cell_of(g, xyz.data(), ci, cj, ck)) return;
  if (g.nbhead == nullptr) return;
  const Atoms& a = atoms;
  const sym::Transformation& t = sym::transformation;
  const std::int32_t lo[3] = {ci > 1 ? ci - 1 : 1, cj > 1 ? cj - 1 : 1, ck > 1 ? ck - 1 : 1};
  const std::int32_t hi[3] = {ci <= g.nbsize[0] ? ci + 1 : ci, cj <= g.nbsize[1] ? cj + 1 : cj,
                              ck <= g.nbsize[2] ? ck + 1 : ck};
  for (std::int32_t i = lo[0]; i <= hi[0]; ++i) {
    for (std::int32_t j = lo[1]; j <= hi[1]; ++j) {
      for (std::int32_t k = lo[2]; k <= hi[2]; ++k) {
        for (std::int32_t e = g.head(i, j, k); e != -1;) {
          const GridEntry& en = g.entry(e);
          e = en.next;
          if ((a.atmflags[en.atm] & ATM_DEFINED) == 0) continue;
          float y[3];
          sym::applyop(t.sycop[en.syc], a.atmxyz[en.atm].data(), y);
          const float dx = y[0] - xyz[0], dy = y[1] - xyz[1], dz = y[2] - xyz[2];
          const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
          if (d < dist && std::fabs(d) > 1.0e-7f) {
            dist = d;
            atm = en.atm;
            syc = en.syc;
          }
        }
      }
    }
  }
}

void resetgrid() {
  Spacial& g = spacial;
  release_storage(g);
  g.nbfree = -1;
}

}  // namespace zan::model
