/*
 * Checks the validation, classification and reduction of symmetry operator lists. checkgroup is
 * compared with literal_closure, a plain search over products and centrings that also names the
 * first failing pair, on intact lists and on damaged ones. checkgroup normalises translations in
 * place, so a list may differ after a call. Calls that end the process are matched against output
 * put together from listing, which runs the library's own lister, and the report helpers.
 */
#include "library/general/symmetry/group.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "library/general/symmetry/symtext.hpp"
#include "tests/library/general/symmetry/sym_testing.hpp"

namespace zan::sym {
namespace {

using testing::child_out;
using testing::errmes_report;
using testing::expect_ends_with_output;
using testing::generate;
using testing::internal_report;
using testing::ops_of;
using testing::parse_op;

// Centring translations in twelfths of a cell edge: {6, 6, 0} is (1/2, 1/2, 0) and {4, 8, 8} is
// (1/3, 2/3, 2/3). The zero translation has to be listed too: with a count of 0 even identity
// times identity is reported missing.
const std::vector<Centring> P = {{0, 0, 0}};
const std::vector<Centring> C = {{0, 0, 0}, {6, 6, 0}};
const std::vector<Centring> I = {{0, 0, 0}, {6, 6, 6}};
const std::vector<Centring> R = {{0, 0, 0}, {4, 8, 8}, {8, 4, 4}};
const std::vector<Centring> F = {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}};

std::int32_t size(const std::vector<SymOp>& v) { return static_cast<std::int32_t>(v.size()); }

// Takes the text from listops itself, run in a child, so the expected output follows the lister's
// format.
std::string listing(std::vector<SymOp> ops) {
  return child_out([&] { listops(size(ops), ops.data()); });
}

// The closure test as written: every product, every centring, isinop; the
// snap after adding a centring is optional so that a test can show it
// matters.  The first failing pair, or none.
std::optional<std::pair<int, int>> literal_closure(std::vector<SymOp> ops, const std::vector<Centring>& cen,
                                                   bool snap = true) {
  // Brings translations into [0, 1) in steps of 1, which suits small values only: near 3e9
  // adjacent floats are 256 apart, so subtracting 1 changes nothing and the loop would not end.
  for (SymOp& op : ops)
    for (int r = 1; r <= 3; ++r) {
      float t = op.t(r);
      while (t < 0.0f) t += 1.0f;
      while (t >= 1.0f) t -= 1.0f;
      if (snap && std::fabs(t - 1.0f) < 1.0e-4f) t = 0.0f;
      op.t(r) = t;
    }
  const std::int32_t n = size(ops);
  // Operators are numbered from 1, as in the messages, and j runs fastest. checkgroup has to
  // report the same first pair, so the order matters.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      SymOp p;
      multop(ops[static_cast<std::size_t>(i - 1)], ops[static_cast<std::size_t>(j - 1)], p);
      bool ok = false;
      for (const Centring& c : cen) {
        SymOp q = p;
        for (int r = 1; r <= 3; ++r) {
          float v = p.t(r) + c[static_cast<std::size_t>(r - 1)] / 12.0f;
          // One subtraction is enough as long as multop leaves the translation below 1, since the
          // centring adds at most 8/12.
          if (v >= 1.0f) v -= 1.0f;
          if (snap && std::fabs(v - 1.0f) < 1.0e-4f) v = 0.0f;
          q.t(r) = v;
        }
        ok = ok || isinop(n, ops.data(), q);
      }
      if (!ok) return std::make_pair(i, j);
    }
  return std::nullopt;
}

void check(std::vector<SymOp>& ops, const std::vector<Centring>& cen) {
  checkgroup(size(ops), ops.data(), static_cast<std::int32_t>(cen.size()), cen.data());
}

// R-3c with some operators replaced by centring translates: 1/2 + 5/6 and a
// centring of 2/3 make 0.99999994, which without the snap is 12 twelfths.
const std::vector<SymOp> r3c_translates =
    ops_of({"x,y,z", "-x,-x+y,-z+1/2", "-x+1/3,-y+2/3,-z+2/3", "-x+y+2/3,-x+1/3,z+1/3",
            "-x+y+1/3,y+2/3,z+1/6", "-y,-x,z+1/2", "-y,x-y,z", "y,-x+y,-z", "y+2/3,x+1/3,-z+5/6",
            "x-y+1/3,-y+2/3,-z+1/6", "x-y,x,-z", "x,x-y,z+1/2"});

TEST(Checkgroup, AcceptsGroupsAndNormalisesTranslationsInPlace) {
  // 3/2 drops to 1/2 and -1/4 rises to 3/4, both by one whole cell.
  std::vector<SymOp> p21 = ops_of({"x,y,z", "-x,y+3/2,-z-1/4"});
  check(p21, P);
  EXPECT_EQ(p21[1], parse_op("-x,y+1/2,-z+3/4"));

  std::vector<SymOp> c2 = ops_of({"x,y,z", "-x,y,-z"});
  // A refused list ends the process, so returning is itself the success here.
  check(c2, C);
  std::vector<SymOp> c2_translate = ops_of({"x,y,z", "-x+1/2,y+1/2,-z"});
  check(c2_translate, C);

  // -1e-7 becomes 0.99999994 on normalisation, then 0: the identity stays one.
  std::vector<SymOp> tiny = {make_op(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1.0e-7f), parse_op("-x,-y,z")};
  check(tiny, P);
  EXPECT_TRUE(identity(tiny[0]));

  // Makes sure the list really depends on the snap; if it closed without it, the check below would
  // show nothing about it.
  ASSERT_TRUE(literal_closure(r3c_translates, R, false).has_value());
  std::vector<SymOp> r3c = r3c_translates;
  check(r3c, R);

  // A translation far out of range is brought in without looping on it.
  std::vector<SymOp> far = {identity_op, make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 3.0e9f, 0.5f, -2.5e9f)};
  check(far, P);
  EXPECT_EQ(far[1], parse_op("-x,y+1/2,-z"));
}

TEST(Checkgroup, FailuresListTheOperatorsAndEndWithTheirMessage) {
  {
    SCOPED_TRACE("identity with translation (1.25, -0.5, 0)");
    // The listing shows 1/4 and 1/2, so translations are normalised before the failure is
    // reported, and a fractional translation keeps x,y,z from counting as an identity.
    std::vector<SymOp> ops = {make_op(1, 0, 0, 0, 1, 0, 0, 0, 1, 1.25f, -0.5f, 0)};
    expect_ends_with_output([&] { check(ops, P); }, "\n The defective list of symmetry operators is:\n" +
                                                        listing(ops_of({"x+1/4,y+1/2,z"})) +
                                                        errmes_report(no_identity_message));
  }
  {
    SCOPED_TRACE("no operators");
    std::vector<SymOp> none;
    expect_ends_with_output([&] { check(none, P); }, "\n The defective list of symmetry operators is:\n" +
                                                         errmes_report(no_identity_message));
  }
  {
    SCOPED_TRACE("P 21 without the identity");
    std::vector<SymOp> ops = ops_of({"-x,y+1/2,-z"});
    expect_ends_with_output([&] { check(ops, P); }, "\n The defective list of symmetry operators is:\n" +
                                                        listing(ops) + errmes_report(no_identity_message));
  }
  {
    SCOPED_TRACE("determinant 2 stops before later operators");
    std::vector<SymOp> ops = ops_of({"x,y,z", "2x,y,z", "3x,y,z"});
    expect_ends_with_output([&] { check(ops, P); }, "\n  The offensive operator is:\n" + listing({ops[1]}) +
                                                        errmes_report(rescale_message));
  }
  {
    SCOPED_TRACE("4+ without its square");
    // Products 1*1, 1*2 and 2*1 are in the list, so 2*2 is the first to fail.
    std::vector<SymOp> ops = ops_of({"x,y,z", "-y,x,z"});
    expect_ends_with_output(
        [&] { check(ops, P); },
        "\n The missing operator is:\n" + listing(ops_of({"-x,-y,z"})) +
            "\n The defective list of symmetry operators is:\n" + listing(ops) +
            errmes_report("Operator  2 times operator  2 gives an operator not in the list!"));
  }
  {
    SCOPED_TRACE("no centring translations at all");
    std::vector<SymOp> ops = {identity_op};
    expect_ends_with_output(
        [&] { checkgroup(1, ops.data(), 0, P.data()); },
        "\n The missing operator is:\n" + listing(ops) + "\n The defective list of symmetry operators is:\n" +
            listing(ops) + errmes_report("Operator  1 times operator  1 gives an operator not in the list!"));
  }
  EXPECT_EQ(missing_product_message(3, 5),
            "Operator  3 times operator  5 gives an operator not in the list!");
  EXPECT_EQ(missing_product_message(3, 5).size(), 64u);
  EXPECT_EQ(missing_product_message(12, 48),
            "Operator 12 times operator 48 gives an operator not in the list!");
}

// The indexed closure test must reach the verdict of the literal one, and
// fail on the same first pair: groups, damaged groups, and lists whose
// rotations are not small integers (the path without the index).
TEST(Checkgroup, SameVerdictAndFirstFailingPairAsTheLiteralTest) {
  struct Base {
    std::vector<SymOp> ops;
    std::vector<Centring> cen;
  };
  // Translations a little off their twelfths take the index's float path.
  std::vector<SymOp> nudged = r3c_translates;
  for (std::size_t q = 1; q < nudged.size(); ++q)
    for (int r = 1; r <= 3; ++r) nudged[q].t(r) += 0.0004f;
  const std::vector<Base> bases = {
      {generate({"-y,x,z+1/4", "x,-y,-z", "-x,-y,-z"}), P},
      {generate({"z,x,y", "-y+1/4,x+3/4,z+1/4", "-x,-y,-z"}), I},
      {generate({"z,x,y", "-y,x,z", "-x,-y,-z"}), F},
      {r3c_translates, R},
      {generate({"x-y,x,z+1/6", "y,x,-z+1/3"}), P},
      {nudged, R},
  };
  std::mt19937 rng(5);
  int failures = 0;
  for (std::size_t b = 0; b < bases.size(); ++b) {
    for (int trial = 0; trial < 12; ++trial) {
      std::vector<SymOp> ops = bases[b].ops;
      // The identity stays first, out of reach of the shuffle and of pick, so the damage below
      // leads to a missing product and not to the missing-identity report.
      std::shuffle(ops.begin() + 1, ops.end(), rng);
      // Kind 0 leaves the list whole, 1 drops an operator, 2 shifts one by a half and 3 replaces
      // one. With 12 trials each base sees each kind three times.
      const int kind = trial % 4;
      const auto pick = static_cast<std::size_t>(1 + rng() % (ops.size() - 1));
      if (kind == 1) ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(pick));
      // A half keeps every translation a fraction the listing can show.
      if (kind == 2) ops[pick].t(1 + static_cast<int>(rng() % 3)) += 0.5f;
      // 0.5 * 2 * 1 = 1, so the operator gets past the determinant check and reaches the closure
      // test.
      if (kind == 3) ops[pick] = make_op(0.5f, 0, 0, 0, 2, 0, 0, 0, 1);  // det 1, not integer
      SCOPED_TRACE(::testing::Message() << "base " << b << " trial " << trial);
      // The literal test, not the kind of damage, decides which outcome to expect.
      const auto want = literal_closure(ops, bases[b].cen);
      if (!want) {
        check(ops, bases[b].cen);
        continue;
      }
      ++failures;
      const test::ChildResult r = test::run_in_child([&] { check(ops, bases[b].cen); });
      EXPECT_EQ(r.status, 1);
      const std::string tail = errmes_report(missing_product_message(want->first, want->second));
      EXPECT_TRUE(r.out.ends_with(tail)) << r.out;
    }
  }
  // Of the 72 trials 54 damage a list. This guards against a run in which too few reach the
  // failing branch to mean anything.
  EXPECT_GT(failures, 20);
}

TEST(Checkgroup, AListCheckedBeforeDoesNotVouchForAChangedCopy) {
  // A confirmed list is remembered; a copy that differs in one bit must be
  // checked afresh.
  std::vector<SymOp> ops = generate({"z,x,y", "-y,x,z", "-x,-y,-z"});
  check(ops, F);
  check(ops, F);
  std::vector<SymOp> damaged = ops;
  damaged[5].t(2) += 0.5f;
  const auto want = literal_closure(damaged, F);
  // Stops the test before want is dereferenced below, should the damage leave a closed list.
  ASSERT_TRUE(want);
  const test::ChildResult r = test::run_in_child([&] { check(damaged, F); });
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with(errmes_report(missing_product_message(want->first, want->second))));
}

TEST(LatticeAndPointGroup, ClassesOfStandardSettings) {
  struct Case {
    std::vector<SymOp> ops;
    const char* latclass;
    const char* ptgroup;
  };
  // Codes are four characters, padded with blanks. Lists with and without an inversion can share
  // one: the identity alone and the identity with -x,-y,-z both give Ci, and both orthorhombic
  // lists give D2h.
  const Case cases[] = {
      {{identity_op}, "TRIC", "Ci  "},
      {generate({"-x,-y,-z"}), "TRIC", "Ci  "},
      {generate({"-x,-y,z"}), "MONC", "C2hC"},
      {generate({"x,y,-z"}), "MONC", "CmC "},
      {generate({"-x,y+1/2,-z"}), "MONB", "C2hB"},
      {generate({"x,-y,z+1/2"}), "MONB", "CmB "},
      {generate({"x+1/2,-y,-z", "-x,-y,-z"}), "MONA", "C2hA"},
      {generate({"-x,y,z"}), "MONA", "CmA "},
      {generate({"-x,-y,z", "-x,y,-z"}), "ORTH", "D2h "},
      {generate({"-x,-y,z", "x,-y,z"}), "ORTH", "D2h "},
      {generate({"-y,x,z"}), "TETR", "C4h "},
      {generate({"y,-x,-z"}), "TETR", "C4h "},
      {generate({"-y,x,z", "x,-y,-z"}), "TETR", "D4h "},
      {generate({"y,-x,-z", "x,-y,-z"}), "TETR", "D4h "},
      {generate({"-y,x-y,z"}), "TRIG", "C3i "},
      {generate({"-y,x-y,z", "x-y,-y,-z"}), "TRIG", "D3d "},
      {generate({"-y,x-y,z", "y,x,-z"}), "TRIG", "D3d "},
      {generate({"x-y,x,z"}), "TRIG", "C6h "},
      {generate({"x-y,x,z", "y,x,-z"}), "TRIG", "D6h "},
      {generate({"z,x,y"}), "RHOM", "R1  "},
      {generate({"z,x,y", "-y,-x,-z"}), "RHOM", "R1/2"},
      {generate({"z,x,y", "-x,-y,z"}), "CUBI", "Th  "},
      {generate({"z,x,y", "-y,x,z"}), "CUBI", "Oh  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.latclass << ' ' << c.ptgroup << ' ' << c.ops.size());
    FixedText<4> lat, pt;
    // The class has to be found first, because findpointgroup takes it as input. classifyops does
    // both steps in one call and must agree.
    findlatticeclass(size(c.ops), c.ops.data(), lat);
    EXPECT_EQ(lat.view(), c.latclass);
    findpointgroup(size(c.ops), c.ops.data(), lat, pt);
    EXPECT_EQ(pt.view(), c.ptgroup);
    std::vector<SymOp> ops = c.ops;
    FixedText<4> lat2, pt2;
    classifyops(size(ops), ops.data(), 1, P.data(), lat2, pt2);
    EXPECT_EQ(lat2, lat);
    EXPECT_EQ(pt2, pt);
  }
  FixedText<4> pt;
  // An unknown class is answered with commas and does not end the process. With no operators to
  // show a fourfold axis, the cubic class below comes out as Th and not Oh.
  findpointgroup(0, nullptr, "XXXX", pt);
  EXPECT_EQ(pt.view(), ",,,,");
  findpointgroup(0, nullptr, "CUBI", pt);
  EXPECT_EQ(pt.view(), "Th  ");
}

TEST(LatticeAndPointGroup, UnrecognisableClassEndsAfterTheListing) {
  // The diagonal mirror alone ties g22 to g11 and g23 to g13: no class.
  const std::vector<SymOp> ops = generate({"y,x,z"});
  expect_ends_with_output(
      [&] {
        FixedText<4> lat;
        findlatticeclass(size(ops), ops.data(), lat);
      },
      "\n The current symmetry operators are:\n" + listing(ops) + internal_report(no_latclass_message));
}

// subtractop lowers n to the number of operators left and keeps them at the front; the resize
// drops the rest. Working on a copy lets one list serve several removals.
std::vector<SymOp> subtract(std::vector<SymOp> ops, const SymOp& op) {
  std::int32_t n = size(ops);
  subtractop(n, ops.data(), op);
  ops.resize(static_cast<std::size_t>(n));
  return ops;
}

TEST(Subtractop, RemovesTheOperatorAndWhatWouldRegenerateIt) {
  // The product of any two of the three operators after the identity is the third, so removing one
  // forces out another as well.
  const std::vector<SymOp> p2m = ops_of({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"});
  EXPECT_EQ(subtract(p2m, parse_op("-x,-y,-z")), ops_of({"x,y,z", "-x,y,-z"}));
  // The list has this mirror without the 1/2, so the operator is matched by its rotation and its
  // translation is ignored.
  EXPECT_EQ(subtract(p2m, parse_op("x,-y,z+1/2")), ops_of({"x,y,z", "-x,y,-z"}));
  // One marking pass would leave {1, 4+}; the repeated passes leave {1}.
  const std::vector<SymOp> p4 = ops_of({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"});
  EXPECT_EQ(subtract(p4, parse_op("y,-x,z")), ops_of({"x,y,z"}));
  // Both fourfold operators square to the twofold, so neither may stay.
  EXPECT_EQ(subtract(p4, parse_op("-x,-y,z")), ops_of({"x,y,z"}));
  // Asking to remove the identity leaves the identity.
  EXPECT_EQ(subtract(p4, identity_op), ops_of({"x,y,z"}));
  // These generate 16 operators. Half must go with the inversion, and the determinants check that
  // the eight left are the pure rotations, not another subgroup of eight that contains mirrors.
  const std::vector<SymOp> p4m = generate({"-y,x,z", "x,-y,-z", "-x,-y,-z"});
  const std::vector<SymOp> left = subtract(p4m, parse_op("-x,-y,-z"));
  EXPECT_EQ(left.size(), 8u);
  for (const SymOp& op : left) EXPECT_EQ(detop(op), 1.0f);
}

TEST(Subtractop, RefusalsAndFailures) {
  const std::vector<SymOp> p2 = ops_of({"x,y,z", "-x,y,-z"});
  expect_ends_with_output([&] { subtract(p2, parse_op("-x,-y,z")); }, internal_report(not_in_group_message));

  // The fourfold operator squared is -x,-y,z, which is absent, so the products do not close.
  const std::vector<SymOp> p4_broken = ops_of({"x,y,z", "-y,x,z"});
  expect_ends_with_output(
      [&] { subtract(p4_broken, parse_op("-y,x,z")); },
      "\n Operators currently being used:\n" + listing(p4_broken) + errmes_report(not_a_group_message));

  // One more than the product table holds. The length alone is refused, though the operators are
  // just the identity repeated.
  std::vector<SymOp> many(193, identity_op);
  EXPECT_EQ(subtract_too_long_message(193),
            "SubtractOp was given 193 operators; its product table holds at most 192.");
  expect_ends_with_output([&] { subtract(many, identity_op); },
                          internal_report(subtract_too_long_message(193)));
}

}  // namespace
}  // namespace zan::sym
