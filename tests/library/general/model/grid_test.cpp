#include "library/general/model/grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/base/output.hpp"
#include "library/base/simd.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/symcopies.hpp"
#include "library/general/symmetry/symcode.hpp"
#include "tests/library/general/model/copies_model.hpp"
#include "tests/support/simd_cap.hpp"
#include "tests/library/general/model/fresh_model.hpp"

namespace zan::model::test {
namespace {

using sym::transformation;

// The grid as the process starts, before any test changes it.
const Spacial at_start = spacial;

const Group& group(std::string_view name) {
  for (const auto& g : groups_for_tests())
    if (name == g.name) return g;
  std::abort();
}

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

struct Found {
  std::int32_t atm = -2, syc = -2;
  float dist = -2.0f;
  bool operator==(const Found& o) const {
    return atm == o.atm && syc == o.syc && std::memcmp(&dist, &o.dist, sizeof dist) == 0;
  }
};
std::ostream& operator<<(std::ostream& s, const Found& f) {
  return s << "(" << f.atm << ", " << f.syc << ", " << f.dist << ")";
}

Found query(const std::array<float, 3>& p) {
  Found f;
  nearestatomingrid(p, f.atm, f.syc, f.dist);
  return f;
}

const Found nothing{-1, -1, 10000.0f};

// Every entry of every cell in use, as (atom, code) pairs.
std::multiset<std::pair<std::int32_t, std::int32_t>> entries() {
  std::multiset<std::pair<std::int32_t, std::int32_t>> s;
  const Spacial& g = spacial;
  for (std::int32_t k = 1; k <= g.nbsize[2] + 1; ++k)
    for (std::int32_t j = 1; j <= g.nbsize[1] + 1; ++j)
      for (std::int32_t i = 1; i <= g.nbsize[0] + 1; ++i)
        for (std::int32_t e = g.head(i, j, k); e != -1; e = g.nbnext(e)) s.insert({g.nbatm(e), g.nbsyc(e)});
  return s;
}

// The literal search over the build's (code, atom) pairs with the same float
// routines: every image inside the grid, with its cell, in build order; a
// query visits the 27 cells in order and, in a cell, the pairs newest first.
struct ExactReference {
  struct Image {
    std::int32_t atm, syc, i, j, k;
  };
  std::vector<Image> images;

  explicit ExactReference(std::int32_t head) {
    const Spacial& g = spacial;
    for (std::int32_t s = head; s != -1; s = transformation.sycnext[s])
      for (std::int32_t m = 1; m <= atoms.natm; ++m) {
        if ((atoms.atmflags[m] & ATM_DEFINED) == 0) continue;
        add(g, m, s);
      }
  }
  void add(const Spacial& g, std::int32_t m, std::int32_t s) {
    float y[3];
    sym::applyop(transformation.sycop[s], atoms.atmxyz[m].data(), y);
    Image im{m, s, gridcell(y[0], g.nbmin[0], g.nbscale, g.nbsize[0]),
             gridcell(y[1], g.nbmin[1], g.nbscale, g.nbsize[1]),
             gridcell(y[2], g.nbmin[2], g.nbscale, g.nbsize[2])};
    if (im.i != 0 && im.j != 0 && im.k != 0) images.push_back(im);
  }

  // f(image) for the images of the point's cell and its 26 neighbours, in
  // the search's order: cells with x outermost, the newest image first.
  template <class F>
  void each_near(const std::array<float, 3>& p, F&& f) const {
    const Spacial& g = spacial;
    const std::int32_t c[3] = {gridcell(p[0], g.nbmin[0], g.nbscale, g.nbsize[0]),
                               gridcell(p[1], g.nbmin[1], g.nbscale, g.nbsize[1]),
                               gridcell(p[2], g.nbmin[2], g.nbscale, g.nbsize[2])};
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) return;
    for (std::int32_t i = c[0] - 1; i <= c[0] + 1; ++i)
      for (std::int32_t j = c[1] - 1; j <= c[1] + 1; ++j)
        for (std::int32_t k = c[2] - 1; k <= c[2] + 1; ++k)
          for (auto it = images.rbegin(); it != images.rend(); ++it)
            if (it->i == i && it->j == j && it->k == k) f(*it);
  }

  Found nearest(const std::array<float, 3>& p) const {
    Found f = nothing;
    each_near(p, [&](const Image& im) {
      if ((atoms.atmflags[im.atm] & ATM_DEFINED) == 0) return;
      float y[3];
      sym::applyop(transformation.sycop[im.syc], atoms.atmxyz[im.atm].data(), y);
      const float dx = y[0] - p[0], dy = y[1] - p[1], dz = y[2] - p[2];
      const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
      if (d < f.dist && std::fabs(d) > 1.0e-7f) f = {im.atm, im.syc, d};
    });
    return f;
  }
};

// The nearest image over every operator, centring and lattice translation
// in double, with the code it comes from.
struct Geometric {
  bool coincident = false;  // some image lies on the point
  double dist = 1e300;
  CodeKey key{};
  std::array<double, 3> y{};
};
Geometric geometric(const CellD& cd, const std::array<float, 3>& p) {
  Geometric best;
  const auto& x = sym::crystal;
  for (std::int32_t m = 1; m <= atoms.natm; ++m) {
    if ((atoms.atmflags[m] & ATM_DEFINED) == 0) continue;
    const std::array<double, 3> a = {atoms.atmxyz[m][0], atoms.atmxyz[m][1], atoms.atmxyz[m][2]};
    for (std::int32_t k = 1; k <= x.nops; ++k)
      for (std::int32_t j = 1; j <= x.ncen; ++j)
        for (int tx = -3; tx <= 3; ++tx)
          for (int ty = -3; ty <= 3; ++ty)
            for (int tz = -3; tz <= 3; ++tz) {
              const auto& e = x.cen[static_cast<std::size_t>(j - 1)];
              const std::array<long, 3> t12 = {static_cast<long>(e[0]) + 12 * tx,
                                               static_cast<long>(e[1]) + 12 * ty,
                                               static_cast<long>(e[2]) + 12 * tz};
              const auto y = image_d(cd, k, {t12[0] / 12.0, t12[1] / 12.0, t12[2] / 12.0}, a);
              const double dx = y[0] - p[0], dy = y[1] - p[1], dz = y[2] - p[2];
              const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
              if (d <= 1e-5) best.coincident = true;
              if (d > 1e-5 && d < best.dist) {
                best.dist = d;
                best.key = {k, t12};
                best.y = y;
              }
            }
  }
  return best;
}

// Query points: random over the box and beyond, on atoms, on cell
// boundaries, outside, not numbers.
std::vector<std::array<float, 3>> query_points(std::uint32_t seed, float edge) {
  const Spacial& g = spacial;
  std::mt19937 gen(seed);
  std::vector<std::array<float, 3>> pts;
  for (int n = 0; n < 150; ++n) {
    std::array<float, 3> p{};
    for (std::size_t i = 0; i < 3; ++i) {
      std::uniform_real_distribution<float> u(g.nbmin[i] - edge, g.nbmax[i] + edge);
      p[i] = u(gen);
    }
    pts.push_back(p);
  }
  for (std::int32_t m = 1; m <= atoms.natm; m += 3) pts.push_back(atoms.atmxyz[m]);
  for (int n = -1; n <= 4; ++n) {
    const float b = (static_cast<float>(n) - 0.5f) * edge;
    pts.push_back({g.nbmin[0] + b, g.nbmin[1] + b, g.nbmin[2] + b});
    pts.push_back({g.nbmin[0] + b, g.nbmax[1], g.nbmin[2] + 2.0f * b});
  }
  pts.push_back({nan_f, 0, 0});
  pts.push_back({0, inf_f, 0});
  pts.push_back({0, 0, -inf_f});
  pts.push_back({1e30f, 0, 0});
  return pts;
}

class Grid : public ::testing::Test {
 protected:
  void SetUp() override { resetgrid(); }
};

TEST_F(Grid, StartsEmptyAndResetsToEmpty) {
  EXPECT_EQ(at_start.nbfree, -1);
  EXPECT_EQ(at_start.nbsize, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(at_start.nbscale, 0.0f);
  EXPECT_EQ(at_start.nbstart, nullptr);
  EXPECT_EQ(at_start.nbentry, nullptr);

  // After a build, the reset empties every cell and keeps the scalars.
  fresh_crystal(group("P1"), 30, 30, 30, 90, 90, 90);
  random_atoms(20, 0.2f, 3);
  generategrid(4.0f, 1);
  ASSERT_EQ(entries().size(), 20u);
  const Spacial built = spacial;
  resetgrid();
  EXPECT_EQ(spacial.nbfree, -1);
  EXPECT_EQ(spacial.nbsize, built.nbsize);
  EXPECT_EQ(spacial.nbscale, built.nbscale);
  EXPECT_EQ(spacial.nbmin, built.nbmin);
  EXPECT_EQ(spacial.nbmax, built.nbmax);
  EXPECT_EQ(spacial.nbbytes, 0u);
  EXPECT_TRUE(entries().empty());
  for (std::int32_t m = 1; m <= atoms.natm; ++m) EXPECT_EQ(query(atoms.atmxyz[m]), nothing);

  // The process-start scalars: one cell holding every finite point, empty.
  spacial.nbsize = {0, 0, 0};
  spacial.nbscale = 0.0f;
  spacial.nbmin = spacial.nbmax = {0, 0, 0};
  for (const auto& p : std::vector<std::array<float, 3>>{{0, 0, 0}, {1e30f, -1e30f, 5}, {nan_f, 0, 0}})
    EXPECT_EQ(query(p), nothing);
  // Adding needs a free entry, and there is none yet.
  const std::string report =
      zan::test::run_in_child([] { diag::allocationerror("CONMAX", "symmetry related atoms!"); }).out;
  const auto got = zan::test::run_in_child([] { addatomtogrid(1, 1); });
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, report);
}

TEST_F(Grid, IdentityAloneHoldsTheDefinedAtoms) {
  fresh_crystal(group("P1"), 30, 30, 30, 90, 90, 90);
  random_atoms(30, 0.25f, 5);
  getatm(",,,,", "ZZZ", "UNDEF");  // created, never defined
  generategrid(3.0f, 1);
  std::multiset<std::pair<std::int32_t, std::int32_t>> want;
  for (std::int32_t m = 1; m <= 30; ++m) want.insert({m, 1});
  EXPECT_EQ(entries(), want);
  EXPECT_EQ(spacial.nbfree, CONMAX);
  EXPECT_EQ(spacial.nbbuilt, 30);
  // The box is the defined atoms' and the extent counts its cells.
  for (std::size_t i = 0; i < 3; ++i) {
    const float p = (spacial.nbmax[i] - spacial.nbmin[i]) * spacial.nbscale;
    EXPECT_EQ(spacial.nbsize[i], static_cast<std::int32_t>(sym::nint(p)) + 1);
  }
  // A head of -1 is the empty list: nothing in the grid.
  generategrid(3.0f, -1);
  EXPECT_TRUE(entries().empty());
  EXPECT_EQ(spacial.nbfree, CONMAX);
}

TEST_F(Grid, AddedAtomsTakeFreeEntriesFromTheTop) {
  fresh_crystal(group("P1"), 30, 30, 30, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  add_atom(1, {8, 8, 8});
  add_atom(2, {0.5f, 0.5f, 0.5f});  // not in the build
  std::int32_t head = 1;
  sym::SymOp shift = sym::identity_op;
  shift.t(1) = 1.0f;
  sym::maksyc("SHIFT", head, shift, 0.0f, 0.0f);
  atoms.atmflags[3] &= ~ATM_DEFINED;
  generategrid(4.0f, head);
  ExactReference ref(head);
  // Build order: code SHIFT then record 1, atoms in order.
  EXPECT_EQ(spacial.nbbuilt, 4);
  EXPECT_EQ(spacial.head(1, 1, 1), 3);  // (0,0,0) itself, after (1,0,0) of SHIFT
  EXPECT_EQ(spacial.nbnext(3), 1);
  atoms.atmflags[3] |= ATM_DEFINED;
  addatomtogrid(3, head);
  EXPECT_EQ(spacial.head(1, 1, 1), CONMAX - 1);
  EXPECT_EQ(spacial.nbnext(CONMAX - 1), CONMAX);
  EXPECT_EQ(spacial.nbnext(CONMAX), 3);
  EXPECT_EQ(spacial.nbatm(CONMAX), 3);
  EXPECT_EQ(spacial.nbsyc(CONMAX), head);
  EXPECT_EQ(spacial.nbsyc(CONMAX - 1), 1);
  EXPECT_EQ(spacial.nbfree, CONMAX - 2);
  // The added images are searched first, newest first, as the reference does.
  ref.add(spacial, 3, head);
  ref.add(spacial, 3, 1);
  for (const auto& p :
       std::vector<std::array<float, 3>>{{0.75f, 0.25f, 0.25f}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}})
    EXPECT_EQ(query(p), ref.nearest(p));
  EXPECT_EQ(query({0, 0, 0}).atm, 3);
}

// Adding takes the atom as it is: its defined flag is not looked at (the
// search passes over it while the flag is clear).
TEST_F(Grid, AddingTakesAnUndefinedAtomToo) {
  fresh_crystal(group("P1"), 30, 30, 30, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  add_atom(1, {8, 8, 8});
  generategrid(4.0f, 1);
  const std::int32_t loose = getatm(",,,,", "ZZZ", "UNDEF");
  ASSERT_EQ(atoms.atmflags[loose] & ATM_DEFINED, 0u);
  atoms.atmxyz[loose] = {4, 4, 4};
  addatomtogrid(loose, 1);
  EXPECT_EQ(spacial.nbfree, CONMAX - 1);
  EXPECT_EQ(spacial.nbatm(CONMAX), loose);
  EXPECT_EQ(spacial.head(2, 2, 2), CONMAX);
  EXPECT_NE(query({4.5f, 4, 4}).atm, loose);
  atoms.atmflags[loose] |= ATM_DEFINED;
  EXPECT_EQ(query({4.5f, 4, 4}), (Found{loose, 1, 0.5f}));
}

// More images than CONMAX: the counting pass ends the run before any entry
// storage is taken (52,000,500 images of 16 bytes would be 832 MB).
TEST_F(Grid, TooManyImagesStopBeforeTheEntriesAreHeld) {
  fresh_crystal(group("P1"), 30, 30, 30, 90, 90, 90);
  for (std::int32_t n = 0; n < 104001; ++n) add_atom(n, {0, 0, 0});
  static std::int32_t head;
  head = 1;
  for (std::int32_t n = 1; n < sym::SYCMAX; ++n)
    sym::maksyc(sym::SycName("I" + std::to_string(n)), head, sym::identity_op, 0.0f, 0.0f);
  expect_ends_like([] { generategrid(4.0f, head); },
                   [] { diag::allocationerror("CONMAX", "symmetry related atoms!"); });
  expect_ends_unchanged([] { generategrid(4.0f, head); },
                        [] {
                          return "room " + std::to_string(spacial.nbroom) + " entries " +
                                 std::to_string(spacial.nbentry != nullptr) + " slots " +
                                 std::to_string(spacial.nbslot != nullptr) + " built " +
                                 std::to_string(spacial.nbbuilt);
                        });
}

TEST_F(Grid, TheGridsCasesForTheSearch) {
  fresh_crystal(group("P1"), 50, 50, 50, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  add_atom(1, {20, 0, 0});
  add_atom(2, {20, 1.5f, 0});
  generategrid(4.0f, 1);
  // On an atom: the nearest other image.
  EXPECT_EQ(query({20, 0, 0}), (Found{3, 1, 1.5f}));
  // Atom 1 is five cells from atom 2; two cells away is beyond reach even
  // with nothing nearer.
  EXPECT_EQ(query({8, 0, 0}), nothing);
  EXPECT_EQ(query({4, 0, 0}), (Found{1, 1, 4.0f}));
  // Outside the box: at once.
  EXPECT_EQ(query({-2.1f, 0, 0}), nothing);
  EXPECT_EQ(query({-1.9f, 0, 0}), (Found{1, 1, 1.9f}));
  // Cells 1..n + 1 are in use: the grid reaches a cell and a half past
  // the last atom.
  EXPECT_EQ(query({25.9f, 0, 0}), (Found{2, 1, 25.9f - 20.0f}));
  EXPECT_EQ(query({26.1f, 0, 0}), nothing);
  // Exactly half a cell from a centre rounds away from zero: half a cell
  // below the box and half a cell past cell n + 1 are both outside.
  EXPECT_EQ(query({-2.0f, 0, 0}), nothing);
  EXPECT_EQ(query({26.0f, 0, 0}), nothing);
  EXPECT_EQ(query({2.0f, 0, 0}), (Found{1, 1, 2.0f}));
  EXPECT_EQ(query({20, 0, 6.1f}), nothing);
  EXPECT_EQ(query({nan_f, 0, 0}), nothing);
  // An atom whose flag was cleared after the build is passed over.
  atoms.atmflags[3] &= ~ATM_DEFINED;
  EXPECT_EQ(query({20, 0, 0}), nothing);
  atoms.atmflags[3] |= ATM_DEFINED;
}

TEST_F(Grid, ExtentLimits) {
  fresh_crystal(group("P1"), 700, 700, 700, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  add_atom(1, {600, 0, 0});
  generategrid(4.0f, 1);
  EXPECT_EQ(spacial.nbsize, (std::array<std::int32_t, 3>{151, 1, 1}));
  EXPECT_EQ(query({598, 0, 0}), (Found{2, 1, 2.0f}));

  const std::string capacity =
      zan::test::run_in_child([] { diag::allocationerror("GRDSIZ", "grid elements in SPACIAL_GRID"); }).out;
  struct Case {
    float x;
    const char* printed;
  } cases[] = {{620, "  157"}, {614, "  156"}, {1e30f, "*****"}, {inf_f, "*****"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const auto got = zan::test::run_in_child([c] {
      atoms.atmxyz[2] = {c.x, 0, 0};
      generategrid(4.0f, 1);
    });
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out,
              std::string("\n Necessary number of grid points (GRDSIZ):") + c.printed + "\n" + capacity);
  }
  // A line left open is ended by the report's first line end.
  const auto open = zan::test::run_in_child([] {
    atoms.atmxyz[2] = {620, 0, 0};
    out().put("open");
    generategrid(4.0f, 1);
  });
  EXPECT_EQ(open.out, "open\n Necessary number of grid points (GRDSIZ):  157\n" + capacity);
  // Just inside: 613.9 / 4 = 153.475 gives 154 cells, accepted.
  atoms.atmxyz[2] = {613.9f, 0, 0};
  generategrid(4.0f, 1);
  EXPECT_EQ(spacial.nbsize[0], 154);
}

TEST_F(Grid, RefusesBadEdgesListsAndSystems) {
  fresh_crystal(group("P1"), 30, 30, 30, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  std::int32_t head = 1;
  sym::getsyc("NAMED", head);  // named, no operator
  std::int32_t loose = 1;
  sym::SymOp shift = sym::identity_op;
  sym::maksyc("LOOSE", loose, shift, 0.0f, 0.0f);
  sym::transformation.sycnext[loose] = -1;  // a list cut off before record 1

  struct Case {
    std::function<void()> call;
    std::string_view message;
  } cases[] = {
      {[] { generategrid(0.0f, 1); }, bad_edge_message},
      {[] { generategrid(-4.0f, 1); }, bad_edge_message},
      {[] { generategrid(nan_f, 1); }, bad_edge_message},
      {[] { generategrid(inf_f, 1); }, bad_edge_message},
      {[] { generategrid(1e-39f, 1); }, bad_edge_message},
      {[head] { generategrid(4.0f, head); }, sym::record_not_set_message},
      {[loose] { generategrid(4.0f, loose); }, sym::root_not_identity_message},
      {[] { generategrid(4.0f, sym::SYCMAX + 1); }, sym::record_out_of_range_message},
      {[head] {
         generategrid(4.0f, 1);
         addatomtogrid(1, head);
       },
       sym::record_not_set_message},
      {[] {
         generategrid(4.0f, 1);
         addatomtogrid(2, 1);
       },
       grid_atom_message},
      {[] {
         generategrid(4.0f, 1);
         addatomtogrid(0, 1);
       },
       grid_atom_message},
      // Not in "C": refused first, whatever else is wrong.
      {[] {
         generategrid(4.0f, 1);
         catoms.atmsys = 'B';
         addatomtogrid(0, sym::SYCMAX + 1);
       },
       grid_not_cartesian_message},
      {[] {
         generategrid(4.0f, 1);
         catoms.atmsys = ' ';
         std::int32_t a, s;
         float d;
         nearestatomingrid(std::array<float, 3>{nan_f, 0, 0}, a, s, d);
       },
       grid_not_cartesian_message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.message));
    const std::string m(c.message);
    expect_ends_like(c.call, [m] { diag::internalerror(m); });
  }
}

// A refused build changes nothing: neither the grid nor the model, which
// a build converts to "C".
TEST_F(Grid, RefusedBuildsChangeNothing) {
  fresh_crystal(group("P1"), 30, 30, 30, 90, 90, 90);
  add_atom(0, {1, 2, 3});
  add_atom(1, {9, 2, 3});
  generategrid(4.0f, 1);
  setcor('B');
  static std::int32_t named, loose;
  named = 1;
  sym::getsyc("NAMED", named);
  loose = -1;
  sym::maksyc("LOOSE", loose, sym::identity_op, 0.0f, 0.0f);
  sym::transformation.sycnext[loose] = -1;  // a list cut off before record 1
  const auto state = [] {
    const Spacial& g = spacial;
    std::string s = std::string("system ") + catoms.atmsys + " scale " + std::to_string(g.nbscale) +
                    " free " + std::to_string(g.nbfree) + " built " + std::to_string(g.nbbuilt);
    for (std::size_t i = 0; i < 3; ++i)
      s += " | " + std::to_string(atoms.atmxyz[1][i]) + " " + std::to_string(g.nbmin[i]) + " " +
           std::to_string(g.nbmax[i]) + " " + std::to_string(g.nbsize[i]);
    return s;
  };
  const std::function<void()> calls[] = {
      [] { generategrid(0.0f, 1); },       [] { generategrid(nan_f, 1); },
      [] { generategrid(1e-39f, 1); },     [] { generategrid(4.0f, named); },
      [] { generategrid(4.0f, loose); },   [] { generategrid(4.0f, sym::SYCMAX + 1); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    expect_ends_unchanged(calls[i], state);
  }
}

TEST_F(Grid, FarAndNonNumberAtomsStayOutOfTheGrid) {
  fresh_crystal(group("P1"), 30, 30, 30, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  add_atom(1, {2, 0, 0});
  std::int32_t head = 1;
  sym::SymOp far = sym::identity_op;
  far.t(1) = 1e30f;
  sym::maksyc("FAR", head, far, 0.0f, 0.0f);
  atoms.atmxyz[2] = {nan_f, 0, 0};  // an undefined coordinate after makatm
  generategrid(4.0f, head);
  std::multiset<std::pair<std::int32_t, std::int32_t>> want{{1, 1}};
  EXPECT_EQ(entries(), want);
  addatomtogrid(2, head);
  EXPECT_EQ(entries(), want);
  EXPECT_EQ(spacial.nbfree, CONMAX);
}

// Both references against the grid in every group, in oblique cells and a
// lattice full of ties.
TEST_F(Grid, AgreesWithBothReferences) {
  struct Model {
    const char* group;
    float a, b, c, alpha, beta, gamma, edge;
    bool lattice;  // atoms on a 2 Angstrom lattice instead of at random
  } models[] = {
      {"P1", 21, 27, 33, 71, 83, 98, 4.0f, false}, {"P21", 25, 18, 30, 90, 104, 90, 4.0f, false},
      {"C2", 40, 22, 26, 90, 97, 90, 3.5f, false}, {"R3", 30, 30, 24, 90, 90, 120, 4.0f, false},
      {"P1", 10, 10, 10, 90, 90, 90, 4.0f, true},  {"C2", 12, 12, 8, 90, 90, 90, 2.0f, true},
  };
  std::uint32_t seed = 11;
  for (const auto& md : models) {
    SCOPED_TRACE(std::string(md.group) + (md.lattice ? " lattice" : " random"));
    fresh_crystal(group(md.group), md.a, md.b, md.c, md.alpha, md.beta, md.gamma);
    if (md.lattice) {
      std::int32_t n = 0;
      for (int x = 0; x <= 4; x += 2)
        for (int y = 0; y <= 4; y += 2)
          for (int z = 0; z <= 4; z += 2)
            add_atom(n++, {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    } else {
      random_atoms(40, 0.25f, ++seed);
    }
    std::int32_t head = -1;
    generatesyc(head);
    // The last atoms join after the build, so both kinds of entry meet.
    const std::int32_t held = atoms.natm - 3;
    for (std::int32_t m = held; m <= atoms.natm; ++m) atoms.atmflags[m] &= ~ATM_DEFINED;
    generategrid(md.edge, head);
    ExactReference exact(head);
    for (std::int32_t m = held; m <= atoms.natm; ++m) {
      atoms.atmflags[m] |= ATM_DEFINED;
      addatomtogrid(m, head);
      for (std::int32_t s = head; s != -1; s = transformation.sycnext[s]) exact.add(spacial, m, s);
    }
    EXPECT_GT(spacial.nbadded, 0);
    const CellD cd;
    std::set<CodeKey> listed;
    for (std::int32_t r = head; r != -1; r = transformation.sycnext[r]) listed.insert(key_of(cd, r));

    int compared = 0, found = 0;
    for (const auto& p : query_points(++seed, md.edge)) {
      const Found got = query(p);
      ASSERT_EQ(got, exact.nearest(p)) << p[0] << " " << p[1] << " " << p[2];
      if (!std::isfinite(p[0] + p[1] + p[2]) || std::fabs(p[0]) > 1e6f) {
        EXPECT_EQ(got, nothing);
        continue;
      }
      const Geometric geo = geometric(cd, p);
      // An image on the point may come out of the 4-byte operators a
      // rounding error away from it, and count as an image of its own.
      if (got.atm != -1) {
        ++found;
        if (got.dist < 1e-4f)
          EXPECT_TRUE(geo.coincident);
        else
          EXPECT_GE(got.dist, geo.dist - 1e-3);
      }
      if (geo.coincident) continue;
      // Within one cell edge, inside the box, of a listed code: the grid
      // must have it (cells away from the rounding of their boundaries).
      bool inside = true;
      for (std::size_t i = 0; i < 3; ++i) {
        const double u = (geo.y[i] - spacial.nbmin[i]) * spacial.nbscale;
        const double v = (p[i] - spacial.nbmin[i]) * spacial.nbscale;
        const double n = spacial.nbsize[i];
        inside = inside && u > -0.5 + 1e-4 && u < n + 0.5 - 1e-4 && v > -0.5 + 1e-4 && v < n + 0.5 - 1e-4;
      }
      if (geo.dist < md.edge * (1 - 1e-4) && inside && listed.count(geo.key)) {
        ++compared;
        EXPECT_NEAR(got.dist, geo.dist, 1e-3) << p[0] << " " << p[1] << " " << p[2];
      }
    }
    EXPECT_GT(compared, 20);
    EXPECT_GT(found, 40);
  }
}

// The search's instruction-set paths; each must give the literal answers.
using zan::test::simd_caps;
using zan::test::SimdCap;

// The squared distance of the literal test, before its root.
float squared_distance(const std::array<float, 3>& y, const std::array<float, 3>& p) {
  const float dx = y[0] - p[0], dy = y[1] - p[1], dz = y[2] - p[2];
  return (dx * dx + dy * dy) + dz * dz;
}

// The literal search with the rounded distance replaced by the squared
// one: what a search that ranked images by squared distance would return.
Found ranked_by_square(const ExactReference& ref, const std::array<float, 3>& p) {
  Found f = nothing;
  float least = 1e8f;
  ref.each_near(p, [&](const ExactReference::Image& im) {
    const float s = squared_distance(atoms.atmxyz[im.atm], p);
    if (s < least && s > 1e-14f) {
      least = s;
      f = {im.atm, im.syc, std::sqrt(s)};
    }
  });
  return f;
}

// Shells of images a hair apart around a point: their distances round to
// two or three neighbouring floats, and within one rounded distance the
// squared distances differ.  The first image met at the least rounded
// distance wins; a search that ranked images by their squared distance, or
// skipped the root where it matters, would return another.  Some images
// join after the build, and the query runs on every instruction-set path.
TEST_F(Grid, RoundedTiesAreDecidedOnTheRoundedDistance) {
  int decided_by_rounding = 0;
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 gen(seed);
    // A radius anywhere in the binade, so that its square is rarely a float.
    const float radius = seed == 1 ? 2.5f : std::uniform_real_distribution<float>(2.0f, 3.5f)(gen);
    const float rounded[3] = {std::nextafter(radius, 0.0f), radius, std::nextafter(radius, 10.0f)};
    fresh_crystal(group("P1"), 50, 50, 50, 90, 90, 90);
    // Corners of the box, so that the point lies inside a cell, away from
    // its bounds.
    add_atom(0, {-10, -10, -10});
    add_atom(1, {10, 10, 10});
    std::uniform_real_distribution<float> shift(-0.5f, 0.5f);
    const std::array<float, 3> p = {1.0f + shift(gen), 2.0f + shift(gen), 2.0f + shift(gen)};
    std::normal_distribution<double> normal;
    // In odd shells no image lies below the radius: the tie at the radius
    // decides.  In even ones a few lie one step below it.
    const int lowest = seed % 2 == 1 ? 1 : 0;
    std::int32_t n = 2;
    while (n < 2 + 80) {
      // A direction over the whole sphere for most, a narrow cone (one
      // cell, where the newest entry is met first) for the rest.
      double v[3] = {normal(gen), normal(gen), normal(gen)};
      if (n % 3 == 0) v[0] = 8.0 + std::fabs(v[0]);
      const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      std::array<float, 3> y{};
      for (std::size_t i = 0; i < 3; ++i) y[i] = static_cast<float>(p[i] + radius * v[i] / len);
      // Step x a unit in the last place at a time onto the rounded distance
      // wanted; one below the radius only now and then.
      const int pick = n % 10 == 0 ? lowest : 1 + n % 2;
      const float target = rounded[pick];
      const float out = y[0] >= p[0] ? 100.0f : -100.0f;
      for (int step = 0; step < 8; ++step) {
        const float d = std::sqrt(squared_distance(y, p));
        if (d == target) break;
        y[0] = std::nextafter(y[0], d < target ? out : -out);
      }
      if (std::sqrt(squared_distance(y, p)) != target) continue;
      add_atom(n++, y);
    }
    // The last ten join after the build.
    for (std::int32_t m = atoms.natm - 9; m <= atoms.natm; ++m) atoms.atmflags[m] &= ~ATM_DEFINED;
    generategrid(4.0f, 1);
    ExactReference exact(1);
    for (std::int32_t m = atoms.natm - 9; m <= atoms.natm; ++m) {
      atoms.atmflags[m] |= ATM_DEFINED;
      addatomtogrid(m, 1);
      exact.add(spacial, m, 1);
    }
    const Found want = exact.nearest(p);
    ASSERT_EQ(want.dist, rounded[lowest]);
    const Found ranked = ranked_by_square(exact, p);
    EXPECT_EQ(ranked.dist, want.dist);
    if (ranked.atm != want.atm) ++decided_by_rounding;
    for (const char* cap : simd_caps) {
      SCOPED_TRACE(cap);
      const SimdCap limit(cap);
      EXPECT_EQ(query(p), want);
      // And from points on the shell's images, where the point itself is
      // passed over and the rest are near ties of their own.
      for (std::int32_t m = 2; m <= atoms.natm; m += 5)
        EXPECT_EQ(query(atoms.atmxyz[m]), exact.nearest(atoms.atmxyz[m]));
    }
  }
  // In most shells the winner is not the image a squared ranking picks.
  EXPECT_GE(decided_by_rounding, 8) << decided_by_rounding;
}

// The search leaves out a neighbouring layer whose face lies beyond the
// own cell's best distance.  The cells come from rounded products, so an
// entry a hair inside the point's side of a face can be in the cell across
// it: that entry is nearer than the face.  Each case puts such an entry
// beside the face (the one of all faces of the axis where the rounding
// reaches furthest), the point a quarter cell inside, and in the point's
// cell an entry at the same rounded distance (the entry across the lower
// face comes first and wins the tie), or one a little farther but nearer
// than the face (the entry across the upper face wins), or none.  In the
// far box the rounding exceeds 1e-3 Angstrom.
TEST_F(Grid, LayersLeftOutHoldNoEntryAtTheAnswersDistance) {
  struct Box {
    float lo, hi, edge;
    double reach;  // the least rounding across the face wanted
  } boxes[] = {{-50, 60, 2.9f, 0}, {-5e4f, 1e5f, 1172, 1e-3}};
  enum Home { tie, farther, empty };
  for (const Box& b : boxes) {
    for (int axis = 0; axis < 3; ++axis) {
      for (const int side : {-1, 1}) {
        for (const Home home : {tie, farther, empty}) {
          if ((home == tie) != (side == -1) && home != empty) continue;
          for (const bool added : {false, true}) {
            SCOPED_TRACE(testing::Message() << b.hi << " axis " << axis << " side " << side << " home "
                                            << home << (added ? " added" : " built"));
            fresh_crystal(group("P1"), 50, 50, 50, 90, 90, 90);
            add_atom(0, {b.lo, b.lo, b.lo});
            add_atom(1, {b.hi, b.hi, b.hi});
            generategrid(b.edge, 1);
            const Spacial& g = spacial;
            const float min = g.nbmin[axis];
            const double scale = g.nbscale;
            const std::int32_t n = g.nbsize[axis];
            // The float next to the face u = t +- 0.5 on the far side, for
            // the point's cell t + 1, and how far it lies on the near side.
            float across = 0;
            double inside = -1;
            std::int32_t cell = 0;
            for (std::int32_t t = 3; t <= n - 3; ++t) {
              const double face = (t + 0.5 * side) / scale;
              float y = static_cast<float>(min + face);
              while (gridcell(y, min, g.nbscale, n) != t + 1 + side) y = std::nextafter(y, side * 1e30f);
              for (float z = y; gridcell(z, min, g.nbscale, n) == t + 1 + side;
                   z = std::nextafter(z, -side * 1e30f))
                y = z;
              const double in = side * (face - (static_cast<double>(y) - min));
              if (in > inside) {
                inside = in;
                across = y;
                cell = t + 1;
              }
            }
            ASSERT_GT(inside, b.reach);
            std::array<float, 3> p;
            for (int c = 0; c < 3; ++c) p[c] = g.nbmin[c] + 0.5f * static_cast<float>(n) * b.edge;
            p[axis] = across - side * 0.25f * b.edge;
            const float d = side * (across - p[axis]);
            ASSERT_EQ(static_cast<double>(d), side * (static_cast<double>(across) - p[axis]));
            ASSERT_EQ(gridcell(p[axis], min, g.nbscale, n), cell);
            std::array<float, 3> y = p;
            y[axis] = across;
            const std::int32_t far_atom = atoms.natm + 1;
            add_atom(far_atom - 1, y);
            if (home != empty) {
              std::array<float, 3> h = p;
              h[axis] = p[axis] - side * d;
              ASSERT_EQ(std::sqrt(squared_distance(h, p)), d);
              // Farther: off the axis until the rounded distance grows.
              const int off = (axis + 1) % 3;
              float e = std::nextafter(p[off], 1e30f) - p[off];
              while (home == farther && std::sqrt(squared_distance(h, p)) == d) {
                h[off] = p[off] + e;
                e *= 2;
              }
              const double face_distance = d + inside;
              ASSERT_LT(std::sqrt(squared_distance(h, p)), face_distance);
              ASSERT_EQ(gridcell(h[axis], min, g.nbscale, n), cell);
              add_atom(atoms.natm, h);
            }
            if (added) atoms.atmflags[far_atom] &= ~ATM_DEFINED;
            generategrid(b.edge, 1);
            ExactReference exact(1);
            if (added) {
              atoms.atmflags[far_atom] |= ATM_DEFINED;
              addatomtogrid(far_atom, 1);
              exact.add(spacial, far_atom, 1);
            }
            const Found want = exact.nearest(p);
            ASSERT_EQ(want, (Found{far_atom, 1, d}));
            for (const char* cap : simd_caps) {
              SCOPED_TRACE(cap);
              const SimdCap limit(cap);
              EXPECT_EQ(query(p), want);
            }
          }
        }
      }
    }
  }
}

// Entries added past the room the build took move every entry and image to
// new storage; the answers stay the literal ones.
TEST_F(Grid, AddingPastTheRoomKeepsTheImages) {
  fresh_crystal(group("P1"), 60, 60, 60, 90, 90, 90);
  random_atoms(1024 + 40, 0.2f, 9);
  for (std::int32_t m = 1025; m <= atoms.natm; ++m) atoms.atmflags[m] &= ~ATM_DEFINED;
  generategrid(3.0f, 1);
  ASSERT_EQ(spacial.nbbuilt, 1024);
  const std::size_t room = spacial.nbroom;
  ExactReference exact(1);
  for (std::int32_t m = 1025; m <= atoms.natm; ++m) {
    atoms.atmflags[m] |= ATM_DEFINED;
    addatomtogrid(m, 1);
    exact.add(spacial, m, 1);
  }
  EXPECT_GT(spacial.nbroom, room);
  for (const auto& p : query_points(5, 3.0f))
    ASSERT_EQ(query(p), exact.nearest(p)) << p[0] << " " << p[1] << " " << p[2];
}

TEST_F(Grid, StorageFollowsTheModel) {
  fresh_crystal(group("C2"), 40, 22, 26, 90, 97, 90);
  random_atoms(10, 0.1f, 2);
  std::int32_t head = -1;
  generatesyc(head);
  generategrid(4.0f, head);
  EXPECT_LT(spacial.nbbytes, 1u << 20);
  // No cell in use without a defined atom: nothing held, nothing found.
  for (std::int32_t m = 1; m <= atoms.natm; ++m) atoms.atmflags[m] &= ~ATM_DEFINED;
  generategrid(4.0f, head);
  EXPECT_EQ(spacial.nbsize[0], -3499);  // nint(-14000 / 4) + 1
  EXPECT_EQ(spacial.nbstart, nullptr);
  // The extent is the converted product wherever a 4-byte count holds it.
  generategrid(0.0009765625f, head);
  EXPECT_EQ(spacial.nbsize, (std::array<std::int32_t, 3>{-14335999, -14335999, -14335999}));
  EXPECT_EQ(spacial.nbstart, nullptr);
  generategrid(1e-30f, head);  // an extent far below zero converts to no cells too
  EXPECT_LT(spacial.nbsize[0], 0);
  EXPECT_EQ(spacial.nbstart, nullptr);
  EXPECT_EQ(spacial.nbfree, CONMAX);
  EXPECT_EQ(query({0, 0, 0}), nothing);
  addatomtogrid(1, head);
  EXPECT_EQ(spacial.nbfree, CONMAX);
}

}  // namespace
}  // namespace zan::model::test
