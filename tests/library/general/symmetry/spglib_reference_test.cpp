// The space groups of an independent database (spglib) through closure,
// classification and naming: every Sohncke setting of the database and the
// standard setting of every other group.
#include <gtest/gtest.h>
#include <spglib.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "library/base/output.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/group.hpp"
#include "library/general/symmetry/sgname.hpp"
#include "library/general/symmetry/symtext.hpp"
#include "tests/library/general/symmetry/sym_testing.hpp"

namespace zan::sym {
namespace {

using testing::IntOp;

struct DbGroup {
  int number = 0;
  int hall = 0;
  std::string full;         // full international symbol
  std::string choice;       // setting choice ("H", "R", "b", ...)
  std::vector<IntOp> all;   // every operation, centrings included
  std::vector<SymOp> reps;  // the first block: one per coset
  std::vector<Centring> cen;
  bool sohncke = true;
};

DbGroup load_hall(int hall) {
  DbGroup g;
  const SpglibSpacegroupType type = spg_get_spacegroup_type(hall);
  g.number = type.number;
  g.hall = hall;
  g.full = type.international_full;
  g.choice = type.choice;
  static int rot[192][3][3];
  static double trans[192][3];
  const int count = spg_get_symmetry_from_database(rot, trans, hall);
  for (int q = 0; q < count; ++q) {
    IntOp o;
    for (int i = 0; i < 3; ++i) {
      // spglib's rotations are row-major.
      for (int k = 0; k < 3; ++k) o.r[static_cast<std::size_t>(3 * i + k)] = rot[q][i][k];
      o.t[static_cast<std::size_t>(i)] = testing::mod12(std::lround(12.0 * trans[q][i]));
    }
    g.all.push_back(o);
    const auto& r = o.r;
    const int det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                    r[2] * (r[3] * r[7] - r[4] * r[6]);
    if (det < 0) g.sohncke = false;
    if (o.r == testing::to_int(identity_op).r)
      g.cen.push_back({static_cast<float>(o.t[0]), static_cast<float>(o.t[1]), static_cast<float>(o.t[2])});
  }
  const std::size_t nops = g.all.size() / g.cen.size();
  for (std::size_t q = 0; q < nops; ++q) g.reps.push_back(testing::to_op(g.all[q]));
  return g;
}

const std::vector<DbGroup>& database() {
  static const std::vector<DbGroup> all = [] {
    std::vector<DbGroup> v;
    for (int hall = 1; hall <= 530; ++hall) v.push_back(load_hall(hall));
    return v;
  }();
  return all;
}

// Every setting of the Sohncke groups, and the first setting of the others.
std::vector<const DbGroup*> groups_under_test() {
  std::vector<const DbGroup*> v;
  std::set<int> seen;
  for (const DbGroup& g : database()) {
    if (g.sohncke || seen.insert(g.number).second) v.push_back(&g);
    seen.insert(g.number);
  }
  return v;
}

void load(const std::vector<SymOp>& ops, const std::vector<Centring>& cen) {
  clrspc();
  crystal.nops = static_cast<std::int32_t>(ops.size());
  std::copy(ops.begin(), ops.end(), crystal.ops.begin());
  crystal.ncen = static_cast<std::int32_t>(cen.size());
  std::copy(cen.begin(), cen.end(), crystal.cen.begin());
}

std::string pad11(std::string s) {
  s.resize(11, ' ');
  return s;
}

// ---- expectations derived from the operations themselves -----------------

const char* lattice_class_of(const DbGroup& g) {
  const int n = g.number;
  if (n <= 2) return "TRIC";
  if (n <= 15) {
    // The unique axis: the diagonal entry of a two-fold or mirror that
    // differs from the other two.
    for (const IntOp& o : g.all) {
      const int d1 = o.r[0], d2 = o.r[4], d3 = o.r[8];
      if (o.r[1] || o.r[2] || o.r[3] || o.r[5] || o.r[6] || o.r[7] || (d1 == d2 && d2 == d3)) continue;
      return d2 == d3 ? "MONA" : d1 == d3 ? "MONB" : "MONC";
    }
    return "????";
  }
  if (n <= 74) return "ORTH";
  if (n <= 142) return "TETR";
  if (n <= 194) return g.choice == "R" ? "RHOM" : "TRIG";
  return "CUBI";
}

IntOp rotation(const char* text) { return testing::to_int(testing::parse_op(text)); }

bool same_rotation(const IntOp& a, const IntOp& b) { return a.r == b.r; }

// The smallest axial translation, in twelfths, among the operations with
// this rotation (all centring translates are among them); -1 if none.
int min_axial(const DbGroup& g, const IntOp& rot, int axis) {
  int best = -1;
  for (const IntOp& o : g.all)
    if (same_rotation(o, rot) && (best < 0 || o.t[static_cast<std::size_t>(axis - 1)] < best))
      best = o.t[static_cast<std::size_t>(axis - 1)];
  return best;
}

bool has(const DbGroup& g, const IntOp& rot) { return min_axial(g, rot, 1) >= 0; }

// Whether rotation axes (not screws) along a, b and c have a common point:
// a search over the points of a 1/24 grid.
bool rotation_axes_meet(const DbGroup& g) {
  const IntOp two[3] = {rotation("x,-y,-z"), rotation("-x,y,-z"), rotation("-x,-y,z")};
  auto on_axis = [&](int axis, const std::array<int, 3>& p) {
    for (const IntOp& o : g.all) {
      if (!same_rotation(o, two[axis]) || o.t[static_cast<std::size_t>(axis)] != 0) continue;
      bool fixed = true;  // R p + t = p modulo 1, in 24ths
      for (int i = 0; i < 3 && fixed; ++i) {
        int v = 2 * o.t[static_cast<std::size_t>(i)];
        for (int k = 0; k < 3; ++k)
          v += o.r[static_cast<std::size_t>(3 * i + k)] * p[static_cast<std::size_t>(k)];
        fixed = ((v - p[static_cast<std::size_t>(i)]) % 24 + 24) % 24 == 0;
      }
      if (fixed) return true;
    }
    return false;
  };
  for (int x = 0; x < 24; ++x)
    for (int y = 0; y < 24; ++y)
      for (int z = 0; z < 24; ++z)
        if (on_axis(0, {x, y, z}) && on_axis(1, {x, y, z}) && on_axis(2, {x, y, z})) return true;
  return false;
}

char letter_of(const DbGroup& g) {
  if (g.cen.size() == 1) return g.choice == "R" ? 'R' : 'P';
  if (g.cen.size() == 3) return 'H';
  if (g.cen.size() == 4) return 'F';
  const Centring& c = g.cen[1];
  if (c[0] == 0) return 'A';
  if (c[1] == 0) return 'B';
  if (c[2] == 0) return 'C';
  return 'I';
}

// The symbol of the group's rotations, or "" where a rotation the naming
// needs is missing.
std::string rotation_symbol(const DbGroup& g) {
  const IntOp a2 = rotation("x,-y,-z"), b2 = rotation("-x,y,-z"), c2 = rotation("-x,-y,z");
  const IntOp c4 = rotation("-y,x,z"), c3 = rotation("-y,x-y,z"), c6 = rotation("x-y,x,z");
  const char letter = letter_of(g);
  const std::string L(1, letter);
  auto screw = [&](const IntOp& rot, int axis, std::map<int, std::string> names) {
    return names.at(min_axial(g, rot, axis));
  };
  auto two = [&](const IntOp& rot, int axis) { return min_axial(g, rot, axis) == 6 ? "21" : "2"; };
  const int n = g.number;
  if (n <= 2) return L + " 1";
  if (n <= 15) {
    for (int axis = 1; axis <= 3; ++axis) {
      const IntOp& rot = axis == 1 ? a2 : axis == 2 ? b2 : c2;
      std::string s[3] = {"1", "1", "1"};
      if (has(g, rot)) {
        s[axis - 1] = two(rot, axis);
      } else {
        const IntOp m = testing::compose(rot, rotation("-x,-y,-z"));
        if (!has(g, m)) continue;
        s[axis - 1] = "m";
      }
      return L + " " + s[0] + " " + s[1] + " " + s[2];
    }
  }
  if (n <= 74) {
    if (!has(g, a2) || !has(g, b2) || !has(g, c2)) return "";
    if (letter == 'I') return rotation_axes_meet(g) ? "I 2 2 2" : "I 21 21 21";
    return L + " " + two(a2, 1) + " " + two(b2, 2) + " " + two(c2, 3);
  }
  const std::map<int, std::string> four = {{0, "4"}, {3, "41"}, {6, "42"}, {9, "43"}};
  if (n <= 142) {
    if (!has(g, c4)) return "";
    std::string s = L + " " + screw(c4, 3, four);
    if (has(g, a2)) s += min_axial(g, a2, 1) == 0 ? " 2 2" : " 21 2";
    return s;
  }
  if (g.choice == "R") return n == 146 ? "R 3" : "R 3 2";  // rhombohedral axes
  if (n <= 194) {
    const bool across = has(g, rotation("x,x-y,-z")) || has(g, rotation("y,x,-z"));
    if (has(g, c6)) {
      return L + " " + screw(c6, 3, {{0, "6"}, {2, "61"}, {4, "62"}, {6, "63"}, {8, "64"}, {10, "65"}}) +
             (across ? " 2 2" : "");
    }
    const std::string three = screw(c3, 3, {{0, "3"}, {4, "31"}, {8, "32"}});
    if (!across) return L + " " + three;
    if (letter == 'H') return "H 3 2";
    return L + " " + three + (has(g, rotation("x,x-y,-z")) ? " 1 2" : " 2 1");
  }
  if (has(g, c4)) return L + " " + screw(c4, 3, four) + " 3 2";
  if (letter == 'I') return rotation_axes_meet(g) ? "I 2 3" : "I 21 3";
  return L + " " + two(c2, 3) + " 3";
}

// The database's own symbol for a Sohncke group: no "_", R in hexagonal
// axes written H.
std::string database_symbol(const DbGroup& g) {
  std::string s;
  for (char c : g.full)
    if (c != '_') s += c;
  if (g.choice == "H") s[0] = 'H';
  return s;
}

// ---- the comparisons -------------------------------------------------------

TEST(SpglibReference, DatabaseShape) {
  const auto groups = groups_under_test();
  int sohncke = 0, others = 0;
  std::set<int> numbers;
  for (const DbGroup* g : groups) {
    (g->sohncke ? sohncke : others)++;
    numbers.insert(g->number);
    ASSERT_EQ(g->all.size() % g->cen.size(), 0u);
    ASSERT_LE(g->reps.size(), static_cast<std::size_t>(OPMAX));
    EXPECT_TRUE(identity(g->reps[0]));
  }
  EXPECT_EQ(sohncke, 87);
  EXPECT_EQ(others, 165);
  EXPECT_EQ(numbers.size(), 230u);
}

TEST(SpglibReference, EveryGroupPassesTheCheckAndGetsItsLatticeClass) {
  for (const DbGroup* g : groups_under_test()) {
    SCOPED_TRACE(::testing::Message() << "number " << g->number << " hall " << g->hall);
    std::vector<SymOp> ops = g->reps;
    FixedText<4> lat, pt;
    classifyops(static_cast<std::int32_t>(ops.size()), ops.data(), static_cast<std::int32_t>(g->cen.size()),
                g->cen.data(), lat, pt);
    EXPECT_EQ(lat.view(), lattice_class_of(*g));
  }
}

// A copy of the list with every operator but the identity replaced by a
// random centring translate, in exact twelfths.
std::vector<SymOp> random_translates(const DbGroup& g, std::mt19937& rng) {
  std::vector<SymOp> ops = g.reps;
  for (SymOp& op : ops) {
    if (identity(op)) continue;
    const Centring& c = g.cen[rng() % g.cen.size()];
    IntOp o = testing::to_int(op);
    for (int i = 0; i < 3; ++i)
      o.t[static_cast<std::size_t>(i)] =
          testing::mod12(o.t[static_cast<std::size_t>(i)] + static_cast<int>(c[static_cast<std::size_t>(i)]));
    op = testing::to_op(o);
  }
  return ops;
}

// Names, classes and what getsgname prints, for the list as given and for
// three lists of random translates, all in one child.
TEST(SpglibReference, NamesOfEveryGroupWhateverTranslatesTheListHolds) {
  const std::string four = testing::child_out([] { listops(1, &c4hop); });
  std::mt19937 rng(2024);
  int named = 0, refused = 0;
  for (const DbGroup* g : groups_under_test()) {
    SCOPED_TRACE(::testing::Message() << "number " << g->number << " hall " << g->hall << " " << g->full);
    const std::string symbol = rotation_symbol(*g);
    if (g->sohncke) {
      EXPECT_EQ(symbol, database_symbol(*g));
    }
    std::vector<std::vector<SymOp>> variants = {g->reps};
    for (int v = 0; v < 3; ++v) variants.push_back(random_translates(*g, rng));
    const test::ChildResult r = test::run_in_child([&] {
      for (const auto& ops : variants) {
        load(ops, g->cen);
        FixedText<11> name;
        getsgname(name);
        out().line(name.str() + "|" + ccrystal.latclass.str() + "|" + ccrystal.ptgroup.str());
      }
    });
    // The classes that print the reference four-fold: 422, -42m, -4m2, 4/mmm.
    const bool d4h = (g->number >= 89 && g->number <= 98) || (g->number >= 111 && g->number <= 142);
    if (symbol.empty()) {
      ++refused;
      const bool fourfold_missing = g->number >= 111 && g->number <= 122;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out,
                (d4h ? four : "") + testing::internal_report(fourfold_missing ? required_fourfold_message
                                                                              : required_message));
      continue;
    }
    ++named;
    EXPECT_EQ(r.status, 0);
    std::string want;
    for (std::size_t v = 0; v < variants.size(); ++v) {
      FixedText<4> lat, pt;
      std::vector<SymOp> ops = g->reps;
      classifyops(static_cast<std::int32_t>(ops.size()), ops.data(), static_cast<std::int32_t>(g->cen.size()),
                  g->cen.data(), lat, pt);
      want += (d4h ? four : "") + pad11(symbol) + "|" + lat.str() + "|" + pt.str() + "\n";
    }
    EXPECT_EQ(r.out, want);
  }
  EXPECT_EQ(named, 87 + 129);
  EXPECT_EQ(refused, 36);
}

// The point-group classes of the Sohncke groups, from their number.
TEST(SpglibReference, PointGroupClassesOfTheSohnckeGroups) {
  auto expected = [](const DbGroup& g) -> std::string {
    const int n = g.number;
    if (n == 1) return "Ci  ";
    if (n <= 5) return std::string("C2h") + lattice_class_of(g)[3];
    if (n <= 24) return "D2h ";
    if (n <= 80) return "C4h ";
    if (n <= 98) return "D4h ";
    if (n <= 146) return g.choice == "R" ? "R1  " : "C3i ";
    if (n <= 155) return g.choice == "R" ? "R1/2" : "D3d ";
    if (n <= 173) return "C6h ";
    if (n <= 182) return "D6h ";
    if (n <= 199) return "Th  ";
    return "Oh  ";
  };
  for (const DbGroup* g : groups_under_test()) {
    if (!g->sohncke) continue;
    SCOPED_TRACE(::testing::Message() << "number " << g->number << " hall " << g->hall);
    std::vector<SymOp> ops = g->reps;
    FixedText<4> lat, pt;
    classifyops(static_cast<std::int32_t>(ops.size()), ops.data(), static_cast<std::int32_t>(g->cen.size()),
                g->cen.data(), lat, pt);
    EXPECT_EQ(pt.view(), expected(*g));
  }
}

// addop against products in exact twelfths: each call leaves the smallest
// superset of the list closed under multiplication by op applied last (or
// the list itself when op is in it), and adding every operation of a group,
// in any order, gives exactly the group.
TEST(SpglibReference, AddopClosureMatchesBruteForce) {
  std::mt19937 rng(99);
  auto as_set = [](const std::vector<SymOp>& list, std::int32_t n) {
    std::set<IntOp> s;
    for (std::int32_t p = 0; p < n; ++p) s.insert(testing::to_int(list[static_cast<std::size_t>(p)]));
    return s;
  };
  for (const DbGroup* g : groups_under_test()) {
    SCOPED_TRACE(::testing::Message() << "number " << g->number << " hall " << g->hall);
    std::vector<SymOp> list(g->all.size() + 1);
    std::int32_t n = 1;
    list[0] = identity_op;
    for (int step = 0; step < 4; ++step) {
      const IntOp op = g->all[rng() % g->all.size()];
      std::set<IntOp> want = as_set(list, n);
      if (!want.count(op)) {
        for (bool grew = true; grew;) {
          grew = false;
          for (const IntOp& x : std::vector<IntOp>(want.begin(), want.end()))
            grew |= want.insert(testing::compose(x, op)).second;
        }
      }
      addop(n, list.data(), testing::to_op(op));
      const std::set<IntOp> got = as_set(list, n);
      EXPECT_EQ(got.size(), static_cast<std::size_t>(n));  // no operator twice
      EXPECT_TRUE(got == want) << "step " << step;
    }
    std::vector<IntOp> order = g->all;
    std::shuffle(order.begin(), order.end(), rng);
    for (const IntOp& op : order) addop(n, list.data(), testing::to_op(op));
    ASSERT_EQ(n, static_cast<std::int32_t>(g->all.size()));
    EXPECT_TRUE(as_set(list, n) == std::set<IntOp>(g->all.begin(), g->all.end()));
  }
}

// Whatever single operator is removed, what is left holds the identity, is
// closed under products and no longer holds the removed rotation.
TEST(SpglibReference, SubtractopLeavesAGroupAfterAnySingleRemoval) {
  for (const DbGroup* g : groups_under_test()) {
    SCOPED_TRACE(::testing::Message() << "number " << g->number << " hall " << g->hall);
    for (std::size_t q = 0; q < g->reps.size(); ++q) {
      std::vector<SymOp> ops = g->reps;
      std::int32_t n = static_cast<std::int32_t>(ops.size());
      subtractop(n, ops.data(), g->reps[q]);
      ASSERT_GE(n, 1);
      bool has_identity = false;
      for (std::int32_t p = 1; p <= n; ++p) has_identity |= identity(opat(ops.data(), p));
      EXPECT_TRUE(has_identity);
      if (!identity(g->reps[q])) {
        EXPECT_EQ(findop(n, ops.data(), g->reps[q]), -1) << q;
      }
      for (std::int32_t a = 1; a <= n; ++a)
        for (std::int32_t b = 1; b <= n; ++b) {
          SymOp p;
          multop(opat(ops.data(), a), opat(ops.data(), b), p);
          ASSERT_NE(findop(n, ops.data(), p), -1) << "removing " << q << ": " << a << " * " << b;
        }
    }
  }
}

}  // namespace
}  // namespace zan::sym
