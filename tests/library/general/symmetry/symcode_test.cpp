#include "library/general/symmetry/symcode.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "library/general/diag/report.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/symtext.hpp"
#include "library/math/mathconst.hpp"
#include "tests/library/general/symmetry/sym_testing.hpp"

namespace zan::sym {
namespace {

using testing::child_out;
using testing::expect_ends_unchanged;
using testing::expect_ends_with_output;
using testing::internal_report;

// The table as the process starts, before any test resets it.
const Transformation at_start = transformation;

class SymCode : public ::testing::Test {
 protected:
  void SetUp() override {
    math::initmath();
    clrspc();
    clrsyc();
  }
};

std::vector<std::int32_t> walk(std::int32_t head) {
  std::vector<std::int32_t> v;
  for (std::int32_t r = head; r != -1 && v.size() <= static_cast<std::size_t>(SYCMAX);
       r = transformation.sycnext[r])
    v.push_back(r);
  return v;
}

// The four-fold rotation about z with a shift along it.
const SymOp fourfold = make_op(0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5);

TEST_F(SymCode, StartsInTheResetState) {
  // The table is valid before any reset, and the reset gives the same.
  EXPECT_EQ(std::memcmp(&at_start, &transformation, sizeof at_start), 0);
  EXPECT_EQ(transformation.sycfree, 2);
  EXPECT_EQ(transformation.sycspare, -1);
  EXPECT_EQ(transformation.sycop[1], identity_op);
  EXPECT_EQ(transformation.sycinv[1], identity_op);
  EXPECT_EQ(transformation.sycsgop[1], 1);
  EXPECT_EQ(transformation.sycset[1], 1);
  EXPECT_EQ(transformation.sycnext[1], -1);
  EXPECT_EQ(transformation.sycnext[499], 500);
  EXPECT_EQ(transformation.sycnext[500], -1);
  EXPECT_TRUE(ctransformation.sycname[1].blank());
}

TEST_F(SymCode, ListsGrowAtTheFrontAndFreeInWalkingOrder) {
  std::int32_t head = 1;
  EXPECT_EQ(getsyc("ONE", head), 2);
  EXPECT_EQ(head, 2);
  EXPECT_EQ(getsyc("TWO", head), 3);
  EXPECT_EQ(walk(head), (std::vector<std::int32_t>{3, 2, 1}));
  EXPECT_EQ(transformation.sycset[3], 0);
  EXPECT_EQ(transformation.sycsgop[3], -1);

  // A name already there: the same record, the list unchanged.
  EXPECT_EQ(getsyc("ONE", head), 2);
  EXPECT_EQ(getsyc("", head), 1);
  EXPECT_EQ(walk(head), (std::vector<std::int32_t>{3, 2, 1}));

  struct Case {
    std::string_view name;
    std::int32_t head;
    bool found;
  } cases[] = {
      {"ONE", head, true}, {"ONE     ", head, true}, {"THREE", head, false},      {"", head, true},
      {"", -1, false},     {"ONE", -1, false},       {"ONE      X", head, false},  // a non-blank past the
                                                                                   // field never matches
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(sycexists(c.name, c.head), c.found);
  }

  const std::int32_t oldfree = transformation.sycfree;
  freesyclist(head);
  EXPECT_EQ(transformation.sycfree, 2);
  EXPECT_EQ(transformation.sycnext[2], 3);
  EXPECT_EQ(transformation.sycnext[3], oldfree);
  EXPECT_EQ(head, 1);
  // A second free finds the identity alone and changes nothing.
  freesyclist(head);
  EXPECT_EQ(transformation.sycfree, 2);
  EXPECT_EQ(transformation.sycnext[2], 3);
  std::int32_t none = -1;
  freesyclist(none);
  EXPECT_EQ(none, -1);
  EXPECT_EQ(transformation.sycfree, 2);
  // The freed records are taken again first, newest freed first.
  EXPECT_EQ(getsyc("AGAIN", head), 2);
  EXPECT_EQ(getsyc("MORE", head), 3);
  EXPECT_EQ(getsyc("LAST", head), oldfree);
}

TEST_F(SymCode, RunsOutAfterEveryRecordIsNamed) {
  const std::string report = child_out(
      [] { diag::allocationerror("SYCMAX", "molecular transformations defined in transformation"); }, 1);
  expect_ends_with_output(
      [] {
        std::int32_t head = 1;
        for (int i = 0; i < SYCMAX - 1; ++i) {
          const std::int32_t r = getsyc(SycName(std::to_string(i)), head);
          if (r != i + 2) std::abort();
        }
        getsyc("ONEMORE", head);
      },
      report);
}

TEST_F(SymCode, ReportsAListNotEndingAtTheIdentity) {
  expect_ends_with_output(
      [] {
        std::int32_t head = 1;
        getsyc("LOOSE", head);
        transformation.sycnext[head] = -1;  // cut off before record 1
        getsyc("TOP", head);
        freesyclist(head);
      },
      // The text spelled out, so that the report's wording is pinned here.
      internal_report("The root node of a list of SYCrecords is not the identity operator.  This occurance "
                      "violates the convention for such lists."));
}

// The empty list is the identity alone: a record named or made on it goes
// in front of record 1, and the list is then like any other.
TEST_F(SymCode, TheEmptyListIsTheIdentityAlone) {
  std::int32_t head = -1;
  EXPECT_EQ(getsyc("A", head), 2);
  EXPECT_EQ(walk(head), (std::vector<std::int32_t>{2, 1}));
  std::int32_t made = -1;
  maksyc("B", made, fourfold, 0.0f, 0.0f);
  EXPECT_EQ(walk(made), (std::vector<std::int32_t>{3, 1}));
  check_code_list(made);
  freesyclist(made);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(transformation.sycfree, 3);
  freesyclist(head);
  EXPECT_EQ(transformation.sycfree, 2);
  EXPECT_EQ(transformation.sycnext[2], 3);
}

// A head kept past freesyclist names a free record; a name pushed on it
// takes that same record, which then follows itself.  Walking that list
// must end the run, not hang it.
TEST_F(SymCode, ReportsAListThatRunsInACircle) {
  expect_ends_with_output(
      [] {
        alarm(20);  // a walk that never ends fails instead of hanging
        std::int32_t head = 1;
        getsyc("A", head);
        std::int32_t stale = head;
        freesyclist(head);
        getsyc("B", stale);
        if (transformation.sycnext[stale] != stale) std::abort();
        sycexists("C", stale);
      },
      internal_report(list_cycle_message));
}

TEST_F(SymCode, StoresTheInverse) {
  std::int32_t head = 1;
  maksyc("4Z", head, fourfold, 1.5f, -0.25f);
  const std::int32_t r = head;
  EXPECT_EQ(r, 2);
  EXPECT_EQ(transformation.sycset[r], 1);
  EXPECT_EQ(transformation.sycop[r], fourfold);
  EXPECT_EQ(transformation.sycinv[r], make_op(0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, -5));
  EXPECT_EQ(transformation.sycb[r], 1.5f);
  EXPECT_EQ(transformation.sycocc[r], -0.25f);

  // Stored again under the same name: the same record, the new operator.
  const SymOp half = make_op(-1, 0, 0, 0, -1, 0, 0, 0, 1, 2, 0, 0);
  maksyc("4Z", head, half, 0.0f, 0.0f);
  EXPECT_EQ(head, 2);
  EXPECT_EQ(transformation.sycinv[r], make_op(-1, 0, 0, 0, -1, 0, 0, 0, 1, 2, 0, 0));

  // The identity itself may go into record 1; it stays bit for bit.
  const SymOp one = transformation.sycinv[1];
  maksyc("", head, identity_op, 0.0f, 0.0f);
  EXPECT_EQ(std::memcmp(&one, &transformation.sycinv[1], sizeof one), 0);
  EXPECT_EQ(walk(head), (std::vector<std::int32_t>{2, 1}));
}

TEST_F(SymCode, RefusesBadOperatorsBeforeChangingAnything) {
  // A blank name finds record 1, which every list shares.
  for (const auto& [op, b, occ] : {std::tuple{fourfold, 0.0f, 0.0f}, std::tuple{identity_op, 1.0f, 0.0f},
                                   std::tuple{identity_op, 0.0f, 0.5f}}) {
    expect_ends_with_output(
        [op, b, occ] {
          std::int32_t head = 1;
          maksyc("", head, op, b, occ);
        },
        internal_report(identity_record_message));
  }
  expect_ends_with_output(
      [] {
        std::int32_t head = 1;
        maksyc("FLAT", head, make_op(1, 0, 0, 0, 1, 0, 0, 0, 0), 0.0f, 0.0f);
      },
      internal_report(" INVERT called with singular matrix"));

  // Nothing is named or stored before the refusal: the free list, the list
  // and every record stay as they were.
  static std::int32_t head;
  head = 1;
  maksyc("KEPT", head, fourfold, 0.0f, 0.0f);
  const auto state = [] {
    std::string s = "head " + std::to_string(head) + " free " + std::to_string(transformation.sycfree);
    for (std::int32_t r = 1; r <= 4; ++r)
      s += " | " + ctransformation.sycname[r].str() + " set " + std::to_string(transformation.sycset[r]) +
           " next " + std::to_string(transformation.sycnext[r]) + " t3 " +
           std::to_string(transformation.sycop[r].t(3));
    return s;
  };
  expect_ends_unchanged([] { maksyc("FLAT", head, make_op(1, 0, 0, 0, 1, 0, 0, 0, 0), 0.0f, 0.0f); }, state);
  expect_ends_unchanged([] { maksyc("", head, fourfold, 0.0f, 0.0f); }, state);
}

TEST_F(SymCode, ProductsAllowAliasing) {
  const SymOp a = make_op(0.6f, -0.8f, 0.0f, 0.8f, 0.6f, 0.0f, 0.0f, 0.0f, 1.0f, 1.25f, -3.5f, 7.0f);
  const SymOp b = make_op(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.1f, 0.2f, 0.3f);
  SymOp c;
  multsyc(a, b, c);
  // Not normalised: the translation is B a_t + b_t as it comes.
  EXPECT_FLOAT_EQ(c.t(1), 7.0f + 0.1f);
  EXPECT_FLOAT_EQ(c.t(2), 1.25f + 0.2f);
  EXPECT_FLOAT_EQ(c.t(3), -3.5f + 0.3f);
  SymOp x = a;
  multsyc(x, b, x);
  EXPECT_EQ(std::memcmp(&x, &c, sizeof c), 0);
  SymOp y = b;
  multsyc(a, y, y);
  EXPECT_EQ(std::memcmp(&y, &c, sizeof c), 0);
}

TEST_F(SymCode, ProductsApplyTheFirstOperatorFirst) {
  // A quarter turn about z, then a half turn about x: the order shows in
  // every row and in the translation.
  const SymOp a = make_op(0, -1, 0, 1, 0, 0, 0, 0, 1, 1, 2, 3);
  const SymOp b = make_op(1, 0, 0, 0, -1, 0, 0, 0, -1, 0.5f, 0, 0);
  SymOp c;
  multsyc(a, b, c);
  EXPECT_EQ(c, make_op(0, -1, 0, -1, 0, 0, 0, 0, -1, 1.5f, -2, -3));
}

TEST_F(SymCode, AppliesOperatorsAndInversesToPoints) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f), w(-50.0f, 50.0f);
  std::int32_t head = 1;
  std::vector<std::int32_t> recs;
  for (int n = 0; n < 6; ++n) {
    SymOp op;
    for (int i = 0; i < 9; ++i) op.e[static_cast<std::size_t>(i)] = u(gen);
    for (int i = 1; i <= 3; ++i) op.t(i) = w(gen);
    maksyc(SycName("R" + std::to_string(n)), head, op, 0.0f, 0.0f);
    recs.push_back(head);
  }
  recs.push_back(1);
  std::vector<float> xyz, v;
  for (std::size_t i = 0; i < recs.size() * 3; ++i) {
    xyz.push_back(w(gen));
    v.push_back(w(gen));
  }
  std::vector<float> x2 = xyz, v2 = v;
  applyops(x2.data(), recs.data(), static_cast<std::int32_t>(recs.size()));
  reverseops(v2.data(), recs.data(), static_cast<std::int32_t>(recs.size()));
  for (std::size_t n = 0; n < recs.size(); ++n) {
    const SymOp& op = transformation.sycop[recs[n]];
    const SymOp& inv = transformation.sycinv[recs[n]];
    for (int i = 1; i <= 3; ++i) {
      double p = op.t(i), q = 0.0, scale = 1.0;
      for (int k = 1; k <= 3; ++k) {
        p += static_cast<double>(op.r(i, k)) * xyz[3 * n + static_cast<std::size_t>(k - 1)];
        q += static_cast<double>(inv.r(i, k)) * v[3 * n + static_cast<std::size_t>(k - 1)];
        scale += std::fabs(op.r(i, k) * xyz[3 * n + static_cast<std::size_t>(k - 1)]) +
                 std::fabs(inv.r(i, k) * v[3 * n + static_cast<std::size_t>(k - 1)]);
      }
      EXPECT_NEAR(x2[3 * n + static_cast<std::size_t>(i - 1)], p, 1e-6 * (scale + std::fabs(op.t(i))));
      EXPECT_NEAR(v2[3 * n + static_cast<std::size_t>(i - 1)], q, 1e-6 * scale);
    }
    // The inverse undoes the rotation.
    float back[3] = {v2[3 * n], v2[3 * n + 1], v2[3 * n + 2]}, r[3];
    SymOp rot = op;
    rot.t(1) = rot.t(2) = rot.t(3) = 0.0f;
    applyop(rot, back, r);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], v[3 * n + static_cast<std::size_t>(i)], 1e-3);
  }
}

TEST_F(SymCode, RefusesRecordsWithoutOperators) {
  std::int32_t head = 1;
  getsyc("NAMED", head);
  const std::int32_t named = head;
  struct Case {
    std::int32_t rec;
    std::string_view message;
  } cases[] = {{0, record_out_of_range_message},
               {SYCMAX + 1, record_out_of_range_message},
               {-1, record_out_of_range_message},
               {named, record_not_set_message},
               {named + 1, record_not_set_message}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rec);
    const std::string report = internal_report(c.message);
    for (bool reverse : {false, true}) {
      expect_ends_with_output(
          [c, reverse] {
            float p[6] = {1, 2, 3, 4, 5, 6};
            const std::int32_t recs[2] = {1, c.rec};
            if (reverse)
              reverseops(p, recs, 2);
            else
              applyops(p, recs, 2);
          },
          report);
    }
  }
}

// A freed record keeps its operator until it is taken again; named again,
// it holds none until one is stored.
TEST_F(SymCode, AFreedRecordNamedAgainHoldsNoOperator) {
  std::int32_t head = 1;
  maksyc("OLD", head, fourfold, 0.0f, 0.0f);
  const std::int32_t r = head;
  freesyclist(head);
  float p[3] = {1, 2, 3};
  applyops(p, &r, 1);
  EXPECT_EQ(p[0], -2.0f);
  EXPECT_EQ(p[2], 8.0f);

  std::int32_t other = 1;
  ASSERT_EQ(getsyc("NEW", other), r);
  EXPECT_EQ(transformation.sycset[r], 0);
  const std::string report = internal_report(record_not_set_message);
  for (bool reverse : {false, true}) {
    expect_ends_with_output(
        [r, reverse] {
          float q[3] = {1, 2, 3};
          if (reverse)
            reverseops(q, &r, 1);
          else
            applyops(q, &r, 1);
        },
        report);
  }
  maksyc("NEW", other, identity_op, 0.0f, 0.0f);
  applyops(p, &r, 1);
  EXPECT_EQ(p[0], -2.0f);
}

TEST_F(SymCode, NamesCopiesByOperatorAndCount) {
  SycName name;
  namesym(1, name, -1);
  EXPECT_EQ(name, "IDEN/A");
  std::int32_t head = 1;
  namesym(1, name, head);  // record 1 itself was made from operator 1
  EXPECT_EQ(name, "IDEN/B");
  for (int n = 0; n < 2; ++n) {
    getsyc(SycName("C" + std::to_string(n)), head);
    transformation.sycsgop[head] = 1;
  }
  namesym(1, name, head);
  EXPECT_EQ(name, "IDEN/D");
  namesym(1, name, transformation.sycnext[head]);
  EXPECT_EQ(name, "IDEN/C");

  ccrystal.oplabel[1] = "2Z";
  ccrystal.oplabel[2] = "31";
  ccrystal.oplabel[3] = "ABCD";
  const std::pair<std::int32_t, std::string_view> more[] = {{2, "2Z/A"}, {3, "31/A"}, {4, "ABCD/A"}};
  for (const auto& [op, want] : more) {
    namesym(op, name, -1);
    EXPECT_EQ(name, want);
  }
}

// Codes made through namesym and maksyc, as the copies are made.
std::vector<SycName> make_codes(std::int32_t op, int count, std::int32_t& head) {
  std::vector<SycName> names;
  for (int n = 0; n < count; ++n) {
    SycName name;
    namesym(op, name, head);
    SymOp c = identity_op;
    c.t(1) = static_cast<float>(n + 1);
    maksyc(name, head, c, 0.0f, 0.0f);
    transformation.sycsgop[getsyc(name, head)] = op;
    names.push_back(name);
  }
  return names;
}

TEST_F(SymCode, NamesStayDistinctAndPrintable) {
  // Two operators with blank labels, and one operator used 300 times: the
  // plain names repeat or stop being printable; no copy may overwrite
  // another.
  crystal.nops = 3;
  ccrystal.oplabel[1] = "";
  ccrystal.oplabel[2] = "";
  std::int32_t head = 1;
  const auto blank2 = make_codes(2, 3, head);
  const auto blank3 = make_codes(3, 3, head);
  const auto iden = make_codes(1, 300, head);
  EXPECT_EQ(blank2[0], "/A");
  EXPECT_EQ(blank2[2], "/C");
  EXPECT_EQ(blank3[0], "/AA");  // "/A" is op 2's
  EXPECT_EQ(blank3[1], "/AB");
  EXPECT_EQ(blank3[2], "/AC");  // "/C" is op 2's too
  // Record 1 counts as made from operator 1, so the first copy is IDEN/B,
  // and the letters are the plain ones while printable: up to "~".
  EXPECT_EQ(iden[0], "IDEN/B");
  EXPECT_EQ(iden[60], SycName(std::string("IDEN/") + static_cast<char>('B' + 60)));
  EXPECT_EQ(iden[61], "IDEN/AA");
  EXPECT_EQ(iden[62], "IDEN/AB");

  std::set<std::string> seen;
  for (std::int32_t r : walk(head)) {
    const std::string n = ctransformation.sycname[r].str();
    EXPECT_TRUE(seen.insert(n).second) << n;
    for (char ch : n) EXPECT_TRUE(ch >= ' ' && ch < 127) << n;
  }
  EXPECT_EQ(walk(head).size(), 307u);
  // Every copy kept its own operator: translations 1..300 for operator 1.
  std::set<float> shifts;
  for (std::int32_t r : walk(head))
    if (transformation.sycsgop[r] == 1 && r != 1) shifts.insert(transformation.sycop[r].t(1));
  EXPECT_EQ(shifts.size(), 300u);
}

TEST_F(SymCode, RefusesAnOperatorPositionOutsideTheTable) {
  for (std::int32_t op : {0, OPMAX + 1}) {
    expect_ends_with_output(
        [op] {
          SycName name;
          namesym(op, name, 1);
        },
        internal_report(bad_operator_position_message));
  }
}

}  // namespace
}  // namespace zan::sym
