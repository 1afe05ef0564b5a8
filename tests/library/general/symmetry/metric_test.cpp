/*
 * Checks how getconstrainttable turns a list of symmetry operators into ties among the six metric
 * components. One set of expected ties, written by hand for standard settings, feeds two kinds of
 * test. The first compares the table with those ties entry by entry, in several operator orders.
 * The second needs no hand-written factors: it averages random tensors over the operators and asks
 * whether the table accepts them. The last test feeds an operator whose equation cannot be stored
 * and checks the printed report.
 */
#include "library/general/symmetry/metric.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/library/general/symmetry/sym_testing.hpp"

namespace zan::sym {
namespace {

using testing::generate;

// One constrained component: g_j = f * g_item, item 0 for zero.
struct Tie {
  // Components count from 1 in both fields, which leaves item 0 free to mean zero; array positions
  // are one lower.
  int j, item;
  float f;
};

struct Table {
  std::array<std::int32_t, 6> item{};
  std::array<float, 6> number{};
  std::array<bool, 6> good{};
};

Table table_of(const std::vector<SymOp>& ops) {
  // Every good flag starts false, so a component that the call does not mark reads as free.
  Table t;
  getconstrainttable(static_cast<std::int32_t>(ops.size()), ops.data(), t.item, t.number, t.good);
  return t;
}

void expect_table(const Table& t, const std::vector<Tie>& ties) {
  // The ties fill want first, then all six flags are compared, so a constraint the table adds
  // beyond the ties fails just like one it misses.
  std::array<bool, 6> want{};
  for (const Tie& e : ties) {
    const auto j = static_cast<std::size_t>(e.j - 1);
    want[j] = true;
    EXPECT_TRUE(t.good[j]) << component_label(e.j);
    EXPECT_EQ(t.item[j], e.item) << component_label(e.j);
    // Exact comparison works because the factors in use, 0, 1 and -0.5, have exact float values.
    EXPECT_EQ(t.number[j], e.f) << component_label(e.j);
  }
  for (std::size_t j = 0; j < 6; ++j)
    EXPECT_EQ(t.good[j], want[j]) << component_label(static_cast<std::int32_t>(j + 1));
}

struct GroupCase {
  const char* what;
  std::vector<SymOp> ops;
  std::vector<Tie> ties;
};

// Components: 1 g11, 2 g12, 3 g13, 4 g22, 5 g23, 6 g33.
std::vector<GroupCase> standard_cases() {
  // Each tie points to zero or to a lower-numbered free component. For 2 along c, x and y change
  // sign and z does not: g13 = -g13 and g23 = -g23 force zeros, while g12 changes sign twice and
  // stays free.
  return {
      {"no operators", {}, {}},
      {"identity", {identity_op}, {}},
      {"-1", generate({"-x,-y,-z"}), {}},
      {"2 along c", generate({"-x,-y,z"}), {{3, 0, 0}, {5, 0, 0}}},
      {"2 along b", generate({"-x,y,-z"}), {{2, 0, 0}, {5, 0, 0}}},
      {"m perpendicular to b", generate({"x,-y,z"}), {{2, 0, 0}, {5, 0, 0}}},
      {"222", generate({"-x,-y,z", "-x,y,-z"}), {{2, 0, 0}, {3, 0, 0}, {5, 0, 0}}},
      {"4 along c", generate({"-y,x,z"}), {{2, 0, 0}, {3, 0, 0}, {4, 1, 1.0f}, {5, 0, 0}}},
      {"422", generate({"-y,x,z", "x,-y,-z"}), {{2, 0, 0}, {3, 0, 0}, {4, 1, 1.0f}, {5, 0, 0}}},
      {"3 along c", generate({"-y,x-y,z"}), {{2, 1, -0.5f}, {3, 0, 0}, {4, 1, 1.0f}, {5, 0, 0}}},
      {"6/mmm",
       generate({"x-y,x,z", "y,x,-z", "-x,-y,-z"}),
       {{2, 1, -0.5f}, {3, 0, 0}, {4, 1, 1.0f}, {5, 0, 0}}},
      {"3 along the body diagonal",
       generate({"z,x,y"}),
       {{3, 2, 1.0f}, {4, 1, 1.0f}, {5, 2, 1.0f}, {6, 1, 1.0f}}},
      {"23",
       generate({"z,x,y", "-x,-y,z", "-x,y,-z"}),
       {{2, 0, 0}, {3, 0, 0}, {4, 1, 1.0f}, {5, 0, 0}, {6, 1, 1.0f}}},
      {"432", generate({"z,x,y", "-y,x,z"}), {{2, 0, 0}, {3, 0, 0}, {4, 1, 1.0f}, {5, 0, 0}, {6, 1, 1.0f}}},
  };
}

TEST(ConstraintTable, StandardSettingsInAnyOrder) {
  std::mt19937 rng(7);
  // The case is copied because its operators are reordered in place below.
  for (auto c : standard_cases()) {
    SCOPED_TRACE(c.what);
    expect_table(table_of(c.ops), c.ties);
    std::reverse(c.ops.begin(), c.ops.end());
    expect_table(table_of(c.ops), c.ties);
    for (int s = 0; s < 5; ++s) {
      std::shuffle(c.ops.begin(), c.ops.end(), rng);
      expect_table(table_of(c.ops), c.ties);
    }
  }
}

TEST(ConstraintTable, FourFoldAloneKeepsTheLaterComponentAndZeroesTheContradiction) {
  // g22 = 1.0 g11, not g11 = 1.0 g22; g23 = 1.0 g13 and g23 = -1.0 g13 end
  // as both zero.
  expect_table(table_of({testing::parse_op("-y,x,z")}), {{2, 0, 0}, {3, 0, 0}, {4, 1, 1.0f}, {5, 0, 0}});
}

// G as a symmetric 3x3 matrix from its six components.
using Metric = std::array<double, 6>;

double comp(const Metric& g, int r, int c) {
  // Putting the smaller index first lets (3,1) and (1,3) both find g13.
  if (r > c) std::swap(r, c);
  for (int j = 1; j <= 6; ++j)
    if (index[0][j - 1] == r && index[1][j - 1] == c) return g[static_cast<std::size_t>(j - 1)];
  return 0.0;
}

// The average of R^T G R over the rotations: a tensor every rotation keeps.
Metric invariant(const std::vector<SymOp>& ops, const Metric& g) {
  // The sums need a zero start. With 2 along c, g13 receives +g13/2 from the identity and -g13/2
  // from the two-fold, which leaves zero. The result is invariant only if ops is a whole group,
  // not just its generators.
  Metric out{};
  for (const SymOp& op : ops) {
    for (int j = 1; j <= 6; ++j) {
      const int p = index[0][j - 1], q = index[1][j - 1];
      double s = 0.0;
      for (int m = 1; m <= 3; ++m)
        for (int n = 1; n <= 3; ++n) s += op.r(m, p) * comp(g, m, n) * op.r(n, q);
      out[static_cast<std::size_t>(j - 1)] += s / static_cast<double>(ops.size());
    }
  }
  return out;
}

bool satisfies(const Table& t, const Metric& g) {
  for (std::size_t j = 0; j < 6; ++j) {
    if (!t.good[j]) continue;
    const double want =
        t.item[j] == 0 ? 0.0 : static_cast<double>(t.number[j]) * g[static_cast<std::size_t>(t.item[j] - 1)];
    // The tolerance absorbs rounding from the averaging in invariant.
    if (std::fabs(g[j] - want) > 1e-9) return false;
  }
  return true;
}

// Rank of a few vectors of six components, by elimination.
int rank_of(std::vector<Metric> v) {
  // The vectors come in by value because elimination overwrites them. Rows before rank already
  // hold pivots, so the search for the next one starts at rank.
  int rank = 0;
  for (std::size_t col = 0; col < 6 && rank < static_cast<int>(v.size()); ++col) {
    std::size_t best = static_cast<std::size_t>(rank);
    for (std::size_t r = best; r < v.size(); ++r)
      if (std::fabs(v[r][col]) > std::fabs(v[best][col])) best = r;
    // A column without a usable pivot is skipped and uses up no row.
    if (std::fabs(v[best][col]) < 1e-9) continue;
    std::swap(v[best], v[static_cast<std::size_t>(rank)]);
    for (std::size_t r = 0; r < v.size(); ++r) {
      if (r == static_cast<std::size_t>(rank)) continue;
      const double f = v[r][col] / v[static_cast<std::size_t>(rank)][col];
      for (std::size_t c = 0; c < 6; ++c) v[r][c] -= f * v[static_cast<std::size_t>(rank)][c];
    }
    ++rank;
  }
  return rank;
}

// The table holds exactly the invariant tensors: those of the group satisfy
// it, a random one does not, and the free components are as many as the
// invariant tensors have dimensions.
TEST(ConstraintTable, DescribesExactlyTheTensorsTheRotationsKeep) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto random_metric = [&] {
    Metric g;
    for (double& x : g) x = u(rng);
    return g;
  };
  for (const auto& c : standard_cases()) {
    // With no operators the average would be all zeros, giving rank 0 where the empty tie list
    // calls for 6.
    if (c.ops.empty()) continue;
    SCOPED_TRACE(c.what);
    const Table t = table_of(c.ops);
    std::vector<Metric> kept;
    // Six samples are enough to span the largest possible space, the one with all six components
    // free.
    for (int s = 0; s < 6; ++s) {
      kept.push_back(invariant(c.ops, random_metric()));
      EXPECT_TRUE(satisfies(t, kept.back()));
      // A random tensor should pass only when nothing is tied, as for the identity and -1.
      EXPECT_EQ(satisfies(t, random_metric()), c.ties.empty());
    }
    // For 432, five ties leave one free component, so the six averages must have rank 1.
    EXPECT_EQ(rank_of(kept), 6 - static_cast<int>(c.ties.size()));
  }
}

TEST(ConstraintTable, EquationWithTwoTermsEndsAfterListingIt) {
  // Matrix columns 2 and 3 are (-1,-1,0) and (-1,0,0), so the transformed g23 is g11 + g12. A
  // table entry has room for one item and one factor, not for two terms.
  const SymOp six = testing::parse_op("-x-y-z,-y,x");
  std::string line = "g23 =  +  1.0*g11 +  1.0*g12";
  line.resize(80, ' ');
  testing::expect_ends_with_output(
      [&] {
        std::array<std::int32_t, 6> item{};
        std::array<float, 6> number{};
        std::array<bool, 6> good{};
        getconstrainttable(1, &six, item, number, good);
      },
      "\n This equation is too complicated!\n " + line + "\n" +
          testing::internal_report("Problem handling the metric constraints!"));
}

}  // namespace
}  // namespace zan::sym
