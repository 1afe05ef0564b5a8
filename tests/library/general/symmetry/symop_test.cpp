/*
 * Checks operator products, searches, group closure and reflection counts on operators mostly
 * written as coordinate text. Searches take their list as an argument, but multiplicity and
 * centric take only indices and read the group from the global crystal table, so load must fill
 * that table before they are called. The expected multiplicities come from an independent count
 * over the same operators, the other results from literals.
 */
#include "library/general/symmetry/symop.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/symtext.hpp"
#include "tests/library/general/symmetry/sym_testing.hpp"

namespace zan::sym {
namespace {

using testing::generate;
using testing::parse_op;

SymOp shift(float t1, float t2, float t3) { return make_op(1, 0, 0, 0, 1, 0, 0, 0, 1, t1, t2, t3); }

TEST(Multop, ProductsAndTheirNormalisedTranslations) {
  struct Case {
    const char* what;
    SymOp a, b, want;
  };
  const SymOp inversion = make_op(-1, 0, 0, 0, -1, 0, 0, 0, -1);
  // Translations follow B a_t + b_t and then take at most one step of 1 toward the cell. Under the
  // inversion 0.25 gives -0.25, and one addition makes 0.75; 2.5 loses 1 once and stays at 1.5.
  // The four-fold case fixes the order: b first would give y,x,-z instead of -y,-x,-z.
  const Case cases[] = {
      {"1/2 + 1/2 wraps to 0", shift(0.5f, 0, 0), shift(0.5f, 0, 0), shift(0, 0, 0)},
      {"3/4 + 1/2 wraps once", shift(0.75f, 0, 0), shift(0.5f, 0, 0), shift(0.25f, 0, 0)},
      {"0.99995 snaps to 0", shift(0.5f, 0, 0), shift(0.49995f, 0, 0), shift(0, 0, 0)},
      {"-1/4 becomes 3/4 under the inversion", shift(0.25f, 0, 0), inversion,
       make_op(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0.75f, 0, 0)},
      {"identity times identity", identity_op, identity_op, identity_op},
      {"a first, then b: 4+ then 2 along a", parse_op("-y,x,z"), parse_op("x,-y,-z"), parse_op("-y,-x,-z")},
      {"one subtraction only: 2.5 stays 1.5", identity_op, shift(2.5f, 0, 0), shift(1.5f, 0, 0)},
      {"one addition only: -1.5 stays -0.5", identity_op, shift(-1.5f, 0, 0), shift(-0.5f, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SymOp got;
    multop(c.a, c.b, got);
    EXPECT_EQ(got, c.want) << op2a(got).view();
  }
}

TEST(SymOp, IdentityDeterminantSymmetry) {
  EXPECT_TRUE(identity(identity_op));
  // A whole-cell shift is not reduced here, so it does not count as the identity.
  EXPECT_FALSE(identity(shift(1.0f, 0, 0)));
  EXPECT_FALSE(identity(parse_op("x,y,-z")));
  EXPECT_EQ(detop(identity_op), 1.0f);
  EXPECT_EQ(detop(parse_op("-x,-y,-z")), -1.0f);
  EXPECT_EQ(detop(parse_op("-y,x-y,z")), 1.0f);
  EXPECT_EQ(detop(parse_op("2x,y,z")), 2.0f);
  const SymOp s = parse_op("y,x,-z"), n = parse_op("-y,x,z");
  // The span takes only the nine rotation elements. s equals its transpose, while n has -1 at
  // (1,2) and +1 at (2,1).
  EXPECT_TRUE(symmetric(std::span<const float, 9>(s.e.data(), 9)));
  EXPECT_FALSE(symmetric(std::span<const float, 9>(n.e.data(), 9)));
}

TEST(CopyOps, AppendsAfterTheFirstM) {
  std::vector<SymOp> src = testing::ops_of({"-x,y,-z", "x,y+1/2,z"});
  std::vector<SymOp> dst(4, identity_op);
  // m is both the append position and the updated count: 1 + 2 = 3. The fourth slot is a guard
  // against writing too far.
  std::int32_t m = 1;
  copyops(2, src.data(), m, dst.data());
  EXPECT_EQ(m, 3);
  EXPECT_EQ(dst[1], src[0]);
  EXPECT_EQ(dst[2], src[1]);
  EXPECT_EQ(dst[3], identity_op);
}

TEST(Searches, FindopIsinopFindopinlist) {
  // Found positions count from 1. Entries 2 and 3 share a rotation, so findop gives 2 even for the
  // operator stored exactly at 3.
  std::vector<SymOp> list = testing::ops_of({"x,y,z", "-x,y+1/2,-z", "-x,y,-z", "x,y,z+1/2"});
  // findop: rotation only, first match, strict 1e-5 per element.
  EXPECT_EQ(findop(4, list.data(), parse_op("-x,y,-z")), 2);
  EXPECT_EQ(findop(4, list.data(), parse_op("x,y,z+1/3")), 1);
  SymOp off = parse_op("-x,y,-z");
  off.r(1, 1) += 2.0e-5f;
  EXPECT_EQ(findop(4, list.data(), off), -1);
  EXPECT_EQ(findop(0, list.data(), identity_op), -1);
  EXPECT_EQ(findop(4, list.data(), parse_op("x,-y,z")), -1);

  // isinop: exact rotation, translations in twelfths without reduction.
  EXPECT_TRUE(isinop(4, list.data(), make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0.49f, 0)));
  // 0.55 * 12 = 6.6 rounds to 7, not the stored 6, while 0.49 * 12 = 5.88 does round to 6.
  EXPECT_FALSE(isinop(4, list.data(), make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0.55f, 0)));
  EXPECT_FALSE(isinop(4, list.data(), shift(1.0f, 0, 0)));
  EXPECT_TRUE(isinop(4, list.data(), shift(0, 0, 0.5f)));
  EXPECT_FALSE(isinop(4, list.data(), off));

  // findopinlist walks the links, not the array: 4 -> 2 -> 3 -> end.
  const std::int32_t next[] = {-1, 3, -1, 2};
  // The link of record r is next[r - 1], so next[3] = 2 leads from 4 to 2. A head of -1 is the
  // empty list.
  EXPECT_EQ(findopinlist(identity_op, -1, list.data(), next), -1);
  EXPECT_EQ(findopinlist(shift(0, 0, 0.509f), 4, list.data(), next), 4);
  EXPECT_EQ(findopinlist(shift(0, 0, 0.511f), 4, list.data(), next), -1);
  // The same tolerance along x and y, either way.
  EXPECT_EQ(findopinlist(shift(-0.009f, 0, 0.5f), 4, list.data(), next), 4);
  EXPECT_EQ(findopinlist(shift(-0.011f, 0, 0.5f), 4, list.data(), next), -1);
  EXPECT_EQ(findopinlist(shift(0, 0.009f, 0.5f), 4, list.data(), next), 4);
  EXPECT_EQ(findopinlist(shift(0, 0.011f, 0.5f), 4, list.data(), next), -1);
  EXPECT_EQ(findopinlist(shift(0.011f, 0, 0.5f), 4, list.data(), next), -1);
  EXPECT_EQ(findopinlist(shift(0, -0.011f, 0.5f), 4, list.data(), next), -1);
  EXPECT_EQ(findopinlist(identity_op, 4, list.data(), next), -1);  // 1 is not on the walk
  // Translations count in this search: record 2 has the same rotation but y+1/2, so the walk goes
  // on to 3.
  EXPECT_EQ(findopinlist(parse_op("-x,y,-z"), 4, list.data(), next), 3);
  EXPECT_EQ(findopinlist(parse_op("-x,y+1/2,-z"), 4, list.data(), next), 2);
}

TEST(Addop, ClosesUnderRightMultiplicationInOrder) {
  // addop gets a bare pointer and cannot grow the vector, so there must be room for the whole
  // closed group.
  std::vector<SymOp> ops(8);
  std::int32_t n = 2;
  ops[0] = identity_op;
  ops[1] = parse_op("-x,y,-z");
  addop(n, ops.data(), parse_op("-x,-y,-z"));
  ASSERT_EQ(n, 4);
  EXPECT_EQ(ops[2], parse_op("-x,-y,-z"));
  EXPECT_EQ(ops[3], parse_op("x,-y,z"));
  addop(n, ops.data(), parse_op("x,-y,z"));
  EXPECT_EQ(n, 4);

  n = 1;
  ops[0] = identity_op;
  addop(n, ops.data(), parse_op("-y,x,z+1/4"));
  // The powers of the screw carry 1/4, 1/2 and 3/4. The fourth power reaches z+1, which wraps to
  // the identity already in the list, so closure stops at four.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(ops[1], parse_op("-y,x,z+1/4"));
  EXPECT_EQ(ops[2], parse_op("-x,-y,z+1/2"));
  EXPECT_EQ(ops[3], parse_op("y,-x,z+3/4"));
}

// The count multiplicity must give: distinct images hR, every one taken into
// the half space k > 0, or k = 0 and l >= 0, by its Friedel mate.
int brute_multiplicity(const std::vector<SymOp>& g, int h, int k, int l) {
  // Only k = 0 with l < 0 counts zero; an index with negative k is still counted.
  if (k == 0 && l < 0) return 0;
  std::set<std::array<int, 3>> seen;
  for (const SymOp& op : g) {
    std::array<int, 3> v{};
    // The index is a row vector multiplied from the left, so each component sums down a column of
    // the rotation. The casts need whole-number elements.
    for (int c = 0; c < 3; ++c)
      v[static_cast<std::size_t>(c)] = static_cast<int>(op.r(1, c + 1)) * h +
                                       static_cast<int>(op.r(2, c + 1)) * k +
                                       static_cast<int>(op.r(3, c + 1)) * l;
    // An image (h,0,0) is left as it is, so under the inversion (1,0,0) and (-1,0,0) count as two.
    if (v[1] < 0 || (v[1] == 0 && v[2] < 0)) v = {-v[0], -v[1], -v[2]};
    seen.insert(v);
  }
  return static_cast<int>(seen.size());
}

void load(const std::vector<SymOp>& g) {
  // The reset comes first because it puts the count back to 1 and rewrites the first operator.
  clrspc();
  crystal.nops = static_cast<std::int32_t>(g.size());
  for (std::size_t i = 0; i < g.size(); ++i) crystal.ops[i] = g[i];
}

TEST(Multiplicity, MatchesTheHalfSpaceCountOverGroupsOfEverySystem) {
  const std::vector<std::vector<SymOp>> groups = {
      {identity_op},
      generate({"-x,-y,-z"}),
      generate({"x,-y,-z"}),  // images with k' = 0 and l' < 0 arise here
      generate({"-x,y,-z", "-x,-y,-z"}),
      generate({"-x,-y,z", "-x,y,-z", "-x,-y,-z"}),
      generate({"-y,x,z", "x,-y,-z", "-x,-y,-z"}),
      generate({"-y,x-y,z", "x-y,-y,-z", "-x,-y,-z"}),
      generate({"x-y,x,z", "y,x,-z"}),
      generate({"z,x,y", "-y,-x,-z"}),
      generate({"z,x,y", "-y,x,z", "-x,-y,-z"}),
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.size());
    load(g);
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l) {
          ASSERT_EQ(multiplicity(h, k, l), brute_multiplicity(g, h, k, l)) << h << ' ' << k << ' ' << l;
        }
  }
  load(generate({"x,-y,-z"}));
  EXPECT_EQ(multiplicity(1, 0, 1), 2);  // (1,0,-1) counts as its mate (-1,0,1)
  EXPECT_EQ(multiplicity(1, 0, -1), 0);
  load({identity_op});
  EXPECT_EQ(multiplicity(1, 2, 3), 1);
  load(generate({"-x,y,-z"}));
  EXPECT_EQ(multiplicity(1, 2, 3), 2);
  EXPECT_EQ(multiplicity(0, 2, 0), 1);
  crystal.nops = 0;
  EXPECT_EQ(multiplicity(1, 2, 3), 0);
}

TEST(Centric, OnlyWithAnOperatorToTheFriedelMate) {
  load({identity_op});
  // The origin is its own mate, so the identity is enough.
  EXPECT_TRUE(centric(0, 0, 0));
  EXPECT_FALSE(centric(1, 0, 0));
  EXPECT_FALSE(centric(1, 2, 3));
  load(generate({"-x,-y,-z", "-y,x,z"}));
  EXPECT_TRUE(centric(1, 2, 3));
  EXPECT_TRUE(centric(-4, 0, 7));
  load(generate({"-x,y,-z"}));
  EXPECT_TRUE(centric(1, 0, 3));  // the two-fold maps h0l to its mate
  EXPECT_FALSE(centric(1, 2, 3));
  // With no operators nothing can map even the origin to its mate.
  crystal.nops = 0;
  EXPECT_FALSE(centric(0, 0, 0));
}

}  // namespace
}  // namespace zan::sym
