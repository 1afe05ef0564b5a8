#include "library/general/model/symcopies.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "library/general/diag/report.hpp"
#include "library/general/symmetry/symcode.hpp"
#include "tests/library/general/model/copies_model.hpp"
#include "tests/library/general/model/fresh_model.hpp"

namespace zan::model::test {
namespace {

using sym::transformation;

std::vector<std::int32_t> walk(std::int32_t head) {
  std::vector<std::int32_t> v;
  for (std::int32_t r = head; r != -1 && v.size() <= 600; r = transformation.sycnext[r]) v.push_back(r);
  return v;
}

const Group& group(std::string_view name) {
  for (const auto& g : groups_for_tests())
    if (name == g.name) return g;
  std::abort();
}

TEST(GenerateSyc, CubicNeighboursOfOneAtom) {
  fresh_crystal(group("P1"), 10, 10, 10, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  std::int32_t head = -1;
  generatesyc(head);
  const auto list = walk(head);
  ASSERT_EQ(list.size(), 19u);
  EXPECT_EQ(list.back(), 1);
  // 6 faces and 12 edges: translations with one or two unit components.
  const CellD cd;
  std::set<CodeKey> keys;
  std::set<std::string> names;
  for (std::int32_t r : list) {
    if (r == 1) continue;
    const CodeKey key = key_of(cd, r);
    keys.insert(key);
    names.insert(sym::ctransformation.sycname[r].str());
    int ones = 0;
    for (long t : key.t) {
      EXPECT_TRUE(t == 0 || t == 12 || t == -12);
      ones += t != 0;
    }
    EXPECT_TRUE(ones == 1 || ones == 2);
    EXPECT_EQ(transformation.sycsgop[r], 1);
    EXPECT_EQ(transformation.sycset[r], 1);
    EXPECT_EQ(transformation.sycb[r], 0.0f);
    EXPECT_EQ(transformation.sycocc[r], 0.0f);
  }
  EXPECT_EQ(keys.size(), 18u);
  EXPECT_EQ(names.size(), 18u);
  // The first copy made is the last in the list: named after record 1.
  EXPECT_EQ(sym::ctransformation.sycname[list[17]], "IDEN/B");
}

// Many copies of one operator: the plain letter runs from "B" (record 1
// counts as made from operator 1) to "~", then every name is the first
// free IDEN/XY, XY in A-Z a-z 0-9 order; the count never wraps back into
// printable letters (it would at the 224th copy, and to "A" at the 256th).
TEST(GenerateSyc, ManyCopiesOfOneOperatorNamedPastTheLetters) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (const auto& [edge, count] : {std::pair{4.0f, 250u}, std::pair{3.0f, 334u}}) {
    SCOPED_TRACE(edge);
    fresh_crystal(group("P1"), edge, edge, edge, 90, 90, 90);
    add_atom(0, {0, 0, 0});
    std::int32_t head = -1;
    generatesyc(head);
    auto list = walk(head);
    ASSERT_EQ(list.back(), 1);
    list.pop_back();
    ASSERT_EQ(list.size(), count);
    // Made k-th (from 1): k codes of operator 1 were in the list before it.
    for (std::size_t k = 1; k <= list.size(); ++k) {
      std::string want = "IDEN/";
      if (k <= static_cast<std::size_t>('~' - 'A')) {
        want += static_cast<char>('A' + k);
      } else {
        want += alphabet[(k - 62) / alphabet.size()];
        want += alphabet[(k - 62) % alphabet.size()];
      }
      EXPECT_EQ(sym::ctransformation.sycname[list[list.size() - k]], want) << k;
    }
  }
}

// The copies are made with x outermost and z innermost, each from -3 up,
// and named in that order: IDEN/B (record 1 is IDEN/A's place) first.
TEST(GenerateSyc, NamesFollowTheTranslationOrder) {
  fresh_crystal(group("P1"), 10, 10, 10, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  std::int32_t head = -1;
  generatesyc(head);
  std::vector<std::array<long, 3>> order;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z) {
        const int ones = (x != 0) + (y != 0) + (z != 0);
        if (ones == 1 || ones == 2) order.push_back({12L * x, 12L * y, 12L * z});
      }
  ASSERT_EQ(order.size(), 18u);
  const CellD cd;
  std::map<std::string, std::array<long, 3>> made;
  for (std::int32_t r : walk(head))
    if (r != 1) {
      std::string name = sym::ctransformation.sycname[r].str();
      name.erase(name.find_last_not_of(' ') + 1);
      made[name] = key_of(cd, r).t;
    }
  ASSERT_EQ(made.size(), 18u);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string name = std::string("IDEN/") + static_cast<char>('B' + i);
    SCOPED_TRACE(name);
    EXPECT_EQ(made[name], order[i]);
  }
  EXPECT_EQ(made["IDEN/B"], (std::array<long, 3>{-12, -12, 0}));
  EXPECT_EQ(made["IDEN/D"], (std::array<long, 3>{-12, 0, 0}));
  EXPECT_EQ(made["IDEN/S"], (std::array<long, 3>{12, 12, 0}));
}

// A model five cells long reaches 38.75 Angstrom: the copies three cells
// away pass, the four-cell ones are never tried.
TEST(GenerateSyc, ALongModelReachesThreeCells) {
  fresh_crystal(group("P1"), 10, 10, 10, 90, 90, 90);
  add_atom(0, {0, 0, 0});
  add_atom(1, {0, 0, 50});
  std::int32_t head = -1;
  generatesyc(head);
  std::set<std::array<long, 3>> want;
  for (long x = -3; x <= 3; ++x)
    for (long y = -3; y <= 3; ++y)
      for (long z = -3; z <= 3; ++z)
        if (const long n = x * x + y * y + z * z; n > 0 && n <= 15) want.insert({12 * x, 12 * y, 12 * z});
  const CellD cd;
  std::set<std::array<long, 3>> made;
  for (std::int32_t r : walk(head))
    if (r != 1) made.insert(key_of(cd, r).t);
  EXPECT_EQ(made, want);
  EXPECT_TRUE(made.count({0, 0, 36}));
  EXPECT_TRUE(made.count({-36, 0, 0}));
}

TEST(GenerateSyc, EmptyAndUndefinedModels) {
  // No atoms: nothing converted (no cell is needed either).
  fresh_model();
  math::initmath();
  sym::clrsyc();
  set_group(group("P21"));
  catoms.atmsys = ' ';
  std::int32_t head = 7;
  generatesyc(head);
  EXPECT_EQ(head, 1);
  EXPECT_EQ(catoms.atmsys, ' ');

  // Atoms, none defined: converted, and the identity alone, where the start
  // values of the box would let every copy near the origin through.
  fresh_crystal(group("P21"), 20, 30, 40, 90, 100, 90);
  catoms.atmsys = ' ';
  getatm(",,,,", "1", "CA");
  getatm(",,,,", "1", "CB");
  generatesyc(head);
  EXPECT_EQ(head, 1);
  EXPECT_EQ(transformation.sycnext[1], -1);
  EXPECT_EQ(catoms.atmsys, 'C');
  EXPECT_EQ(transformation.sycfree, 2);
}

TEST(GenerateSyc, WarnsOfAModelFarFromTheOrigin) {
  const auto warned = zan::test::run_in_child([] {
    fresh_crystal(group("P1"), 10, 10, 10, 90, 90, 90);
    add_atom(0, {25, 0, 0});
    std::int32_t head = -1;
    generatesyc(head);
    if (walk(head).size() != 19) std::abort();
  });
  const auto want = zan::test::run_in_child([] {
    diag::warning(
        "The center of mass of your model lies too far from the origin of the unit cell.  Some bad contacts "
        "may not be logged.  Please choose an equivalent position closer to the origin.");
  });
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out, want.out);
  // Within a cell of the origin: silent.
  const auto quiet = zan::test::run_in_child([] {
    fresh_crystal(group("P1"), 10, 10, 10, 90, 90, 90);
    add_atom(0, {9.5f, -9.5f, 9.5f});
    std::int32_t head = -1;
    generatesyc(head);
  });
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
}

TEST(GenerateSyc, StopsWhenTheTableIsFull) {
  // A tiny cell around a large model: far more than SYCMAX copies pass.
  const auto full = zan::test::run_in_child([] {
    fresh_crystal(group("R3"), 5, 5, 5, 90, 90, 120);
    add_atom(0, {-30, -30, -30});
    add_atom(1, {30, 30, 30});
    std::int32_t head = -1;
    generatesyc(head);
  });
  const auto want = zan::test::run_in_child(
      [] { diag::allocationerror("SYCMAX", "molecular transformations defined in transformation"); });
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out, want.out);
}

// The copies a double-precision distance test accepts, against those made,
// for random models in oblique cells; copies within 1e-4 of the threshold
// may go either way.
TEST(GenerateSyc, AgreesWithTheDistanceTest) {
  struct Cell {
    const char* group;
    float a, b, c, alpha, beta, gamma;
  } cells[] = {{"P1", 21, 27, 33, 71, 83, 98},
               {"P21", 25, 18, 30, 90, 104, 90},
               {"C2", 40, 22, 26, 90, 97, 90},
               {"R3", 30, 30, 24, 90, 90, 120}};
  for (const auto& cell : cells) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(cell.group) + " seed " + std::to_string(seed));
      fresh_crystal(group(cell.group), cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
      random_atoms(40, 0.2f + 0.1f * static_cast<float>(seed), seed);
      std::int32_t head = -1;
      generatesyc(head);

      // Box, centre and radius in double from the same atoms.
      std::array<double, 3> lo{7000, 7000, 7000}, hi{-7000, -7000, -7000};
      for (std::int32_t m = 1; m <= atoms.natm; ++m)
        for (std::size_t i = 0; i < 3; ++i) {
          lo[i] = std::min(lo[i], static_cast<double>(atoms.atmxyz[m][i]));
          hi[i] = std::max(hi[i], static_cast<double>(atoms.atmxyz[m][i]));
        }
      std::array<double, 3> c{};
      double r2 = 0;
      for (std::size_t i = 0; i < 3; ++i) {
        c[i] = (lo[i] + hi[i]) / 2;
        r2 += (c[i] - lo[i]) * (c[i] - lo[i]);
      }
      const double reach = 1.55 * std::max(10.0, std::sqrt(r2));

      const CellD cd;
      std::set<CodeKey> must, may;
      for (std::int32_t k = 1; k <= sym::crystal.nops; ++k)
        for (std::int32_t j = 1; j <= sym::crystal.ncen; ++j)
          for (int x = -3; x <= 3; ++x)
            for (int y = -3; y <= 3; ++y)
              for (int z = -3; z <= 3; ++z) {
                const auto& e = sym::crystal.cen[static_cast<std::size_t>(j - 1)];
                const std::array<long, 3> t12 = {static_cast<long>(e[0]) + 12 * x,
                                                 static_cast<long>(e[1]) + 12 * y,
                                                 static_cast<long>(e[2]) + 12 * z};
                if (k == 1 && t12 == std::array<long, 3>{0, 0, 0}) continue;
                const auto q = image_d(cd, k, {t12[0] / 12.0, t12[1] / 12.0, t12[2] / 12.0}, c);
                const double d = std::hypot(q[0] - c[0], q[1] - c[1], q[2] - c[2]);
                if (d < reach * (1 - 1e-4)) must.insert({k, t12});
                if (d < reach * (1 + 1e-4)) may.insert({k, t12});
              }
      std::set<CodeKey> made;
      for (std::int32_t r : walk(head))
        if (r != 1) made.insert(key_of(cd, r));
      EXPECT_EQ(made.size(), walk(head).size() - 1);
      for (const auto& key : must) EXPECT_TRUE(made.count(key)) << key.k;
      for (const auto& key : made) EXPECT_TRUE(may.count(key)) << key.k;
      EXPECT_GT(must.size(), 0u);
    }
  }
}

// Each code holds its operator in "C": the image of a fractional point
// under the code equals the group operator with its translation.
TEST(GenerateSyc, CodesAreTheOperatorsInCartesianCoordinates) {
  fresh_crystal(group("R3"), 30, 30, 24, 90, 90, 120);
  random_atoms(10, 0.2f, 9);
  std::int32_t head = -1;
  generatesyc(head);
  const CellD cd;
  for (std::int32_t r : walk(head)) {
    const CodeKey key = key_of(cd, r);
    const std::array<double, 3> x = {3.0, -2.0, 5.0};
    const auto want = image_d(cd, key.k, {key.t[0] / 12.0, key.t[1] / 12.0, key.t[2] / 12.0}, x);
    const float xf[3] = {3.0f, -2.0f, 5.0f};
    float got[3];
    sym::applyop(transformation.sycop[r], xf, got);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[static_cast<std::size_t>(i)], 1e-3);
    // And its inverse undoes it.
    float back[3];
    sym::applyop(transformation.sycinv[r], got, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], xf[i], 1e-3);
  }
}

}  // namespace
}  // namespace zan::model::test
