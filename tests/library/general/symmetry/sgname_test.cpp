/*
 * Checks the space-group name that getsgname builds from the operators and centrings held in the
 * global crystal record. Each case is loaded into that record before getsgname runs, and the
 * fixed-width result is compared with a blank-padded symbol. Where getsgname also prints, or ends
 * with an error, the call goes through helpers that capture its output. The closing test looks at
 * what the call leaves behind: the class texts in ccrystal and a normalised translation in
 * crystal.
 */
#include "library/general/symmetry/sgname.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/base/output.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/group.hpp"
#include "library/general/symmetry/symtext.hpp"
#include "tests/library/general/symmetry/sym_testing.hpp"

namespace zan::sym {
namespace {

using testing::child_out;
using testing::expect_ends_with_output;
using testing::generate;
using testing::internal_report;
using testing::ops_of;

// Centring shifts are in twelfths of a cell, so 6 is 1/2, 4 is 1/3 and 8 is 2/3. The zero shift
// must come first, as the failure cases below show.
const std::vector<Centring> P = {{0, 0, 0}};
const std::vector<Centring> C = {{0, 0, 0}, {6, 6, 0}};
const std::vector<Centring> I = {{0, 0, 0}, {6, 6, 6}};
// With these shifts a three-fold along c is named H; the letter R in the cases below belongs to a
// three-fold along the body diagonal with the single centring P.
const std::vector<Centring> R = {{0, 0, 0}, {4, 8, 8}, {8, 4, 4}};
const std::vector<Centring> F = {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}};

void load(const std::vector<SymOp>& ops, const std::vector<Centring>& cen) {
  // The size is checked before anything is written, so a list that is too long leaves crystal as
  // it was.
  ASSERT_LE(ops.size(), static_cast<std::size_t>(OPMAX));
  // One global record serves case after case, so this call has to come before the new counts and
  // entries are stored.
  clrspc();
  crystal.nops = static_cast<std::int32_t>(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) crystal.ops[i] = ops[i];
  crystal.ncen = static_cast<std::int32_t>(cen.size());
  for (std::size_t k = 0; k < cen.size(); ++k) crystal.cen[k] = cen[k];
}

// The returned text keeps its trailing blanks and is 11 characters long, so callers compare it
// with pad11 of the symbol.
std::string name_of(const std::vector<SymOp>& ops, const std::vector<Centring>& cen) {
  load(ops, cen);
  FixedText<11> name;
  getsgname(name);
  return name.str();
}

// The name, as a child writes it after whatever getsgname printed.
std::string printed_name(const std::vector<SymOp>& ops, const std::vector<Centring>& cen) {
  return child_out([&] { out().line(name_of(ops, cen)); });
}

std::string pad11(std::string s) {
  // A longer string would be cut here, so wanted symbols must fit in 11 characters; the longest
  // used, such as P 21 21 21, has 10.
  s.resize(11, ' ');
  return s;
}

// The symbol follows the rotations: adding an inversion to the identity still gives P 1, and to a
// 63 axis still P 63. With a mirror and no two-fold the axis gets m, and the glide x,-y,z+1/2
// reads the same as a plain mirror.
TEST(Getsgname, SymbolsOfRotationAndScrewAxes) {
  struct Case {
    const char* want;
    std::vector<SymOp> ops;
    std::vector<Centring> cen;
  };
  const SymOp mirror_b = testing::parse_op("x,-y,z");
  // The shift along the axis picks the screw: a four-fold with z+1/4 is 41, a six-fold with z+5/6
  // is 65 and one with z+1/3, or 2/6, is 62. The last two rows bracket the tolerance: 0.5005 along
  // b still counts as a half and gives 21, while 0.502 does not and gives 2.
  const Case cases[] = {
      {"P 1", {identity_op}, P},
      {"P 1", generate({"-x,-y,-z"}), P},
      {"P 1 21 1", ops_of({"x,y,z", "-x,y+1/2,-z"}), P},
      {"C 1 2 1", ops_of({"x,y,z", "-x,y,-z"}), C},
      {"P 21 1 1", generate({"x+1/2,-y,-z"}), P},
      {"P 1 1 21", generate({"-x,-y,z+1/2", "-x,-y,-z"}), P},
      {"P 1 m 1", {identity_op, mirror_b}, P},
      {"P 1 m 1", ops_of({"x,y,z", "x,-y,z+1/2"}), P},
      {"P m 1 1", generate({"-x,y,z"}), P},
      {"C 1 1 m", generate({"x,y,-z"}), C},
      {"P 21 21 21", generate({"-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2"}), P},
      {"P 2 2 21", generate({"-x,-y,z+1/2", "-x,y,-z+1/2"}), P},
      {"C 2 2 21", generate({"-x,-y,z+1/2", "-x,y,-z+1/2"}), C},
      {"P 41", generate({"-y,x,z+1/4"}), P},
      {"P 42", generate({"-y,x,z+1/2", "-x,-y,-z"}), P},
      {"I 41", generate({"-y,x+1/2,z+1/4"}), I},
      {"P 31", generate({"-y,x-y,z+1/3"}), P},
      {"P 32", generate({"-y,x-y,z+2/3"}), P},
      {"H 3", generate({"-y,x-y,z"}), R},
      {"R 3", generate({"z,x,y"}), P},
      {"R 3 2", generate({"z,x,y", "-y,-x,-z"}), P},
      {"P 3 1 2", generate({"-y,x-y,z", "x,x-y,-z"}), P},
      {"P 31 1 2", generate({"-y,x-y,z+1/3", "x,x-y,-z+2/3"}), P},
      {"P 32 2 1", generate({"-y,x-y,z+2/3", "y,x,-z"}), P},
      {"P 3 2 1", generate({"-y,x-y,z", "y,x,-z", "-x,-y,-z"}), P},
      {"H 3 2", generate({"-y,x-y,z", "y,x,-z"}), R},
      {"P 65", generate({"x-y,x,z+5/6"}), P},
      {"P 63", generate({"x-y,x,z+1/2", "-x,-y,-z"}), P},
      {"P 62 2 2", generate({"x-y,x,z+1/3", "y,x,-z+2/3"}), P},
      {"P 2 3", generate({"z,x,y", "-x,-y,z"}), P},
      {"P 21 3", generate({"z,x,y", "-x+1/2,-y,z+1/2"}), P},
      {"F 2 3", generate({"z,x,y", "-x,-y,z", "-x,-y,-z"}), F},
      {"F 4 3 2", generate({"z,x,y", "-y,x,z"}), F},
      {"P 43 3 2", generate({"z,x,y", "-y+3/4,x+1/4,z+3/4"}), P},
      {"I 41 3 2", generate({"z,x,y", "-y+1/4,x+3/4,z+1/4"}), I},
      {"P 1 21 1", {identity_op, make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0.5005f, 0)}, P},
      {"P 1 2 1", {identity_op, make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0.502f, 0)}, P},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(name_of(c.ops, c.cen), pad11(c.want));
  }
}

// I 2 2 2 and I 21 21 21, I 2 3 and I 21 3 carry both a rotation and a
// screw along every axis: only where the rotation axes meet tells them
// apart, whichever translates the list holds.
TEST(Getsgname, ICentredClassesByWhetherTheRotationAxesMeet) {
  struct Case {
    const char* want;
    std::vector<SymOp> ops;
  };
  // Rows one and two are the same group, since adding the centring (6,6,6) to -x,-y,z gives
  // -x+1/2,-y+1/2,z+1/2. Rows three and four are likewise one group. There the rotation axes along
  // c lie at x = 0 or 1/2 and those along b at x = 1/4 or 3/4, so they cannot meet.
  const Case cases[] = {
      {"I 2 2 2", generate({"-x,-y,z", "-x,y,-z"})},
      {"I 2 2 2", ops_of({"x,y,z", "-x+1/2,-y+1/2,z+1/2", "-x,y,-z", "x+1/2,-y+1/2,-z+1/2"})},
      {"I 21 21 21", ops_of({"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,-y+1/2,-z"})},
      {"I 21 21 21", ops_of({"x,y,z", "-x,-y+1/2,z", "-x+1/2,y,-z", "x+1/2,-y+1/2,-z"})},
      {"I 2 3", generate({"z,x,y", "-x,-y,z", "-x,y,-z"})},
      {"I 21 3", generate({"z,x,y", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2"})},
      {"I 21 3", generate({"z,x,y", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "-x,-y,-z"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(name_of(c.ops, I), pad11(c.want));
  }
  // A translate of the three-fold does not make H 3 a screw.
  EXPECT_EQ(name_of(ops_of({"x,y,z", "-y+2/3,x-y+1/3,z+1/3", "-x+y,-x,z"}), R), pad11("H 3"));
}

TEST(Getsgname, D4hPrintsTheReferenceFourFoldFirst) {
  // The expected listing comes from listops itself; the check of its first 19 characters keeps an
  // empty capture from passing as a match.
  const std::string four = child_out([] { listops(1, &c4hop); });
  EXPECT_EQ(four.substr(0, 19), "     Position  1:  ");
  struct Case {
    const char* want;
    std::vector<SymOp> ops;
    std::vector<Centring> cen;
  };
  // In the first row z+3/4 on the four-fold gives 43, and x+1/2 on the two-fold along a gives 21.
  const Case cases[] = {
      {"P 43 21 2", generate({"-y+1/2,x+1/2,z+3/4", "x+1/2,-y+1/2,-z+3/4"}), P},
      {"P 4 2 2", generate({"-y,x,z", "x,-y,-z"}), P},
      {"P 42 21 2", generate({"-y+1/2,x+1/2,z+1/2", "x+1/2,-y+1/2,-z"}), P},
      {"I 41 2 2", generate({"-y,x+1/2,z+1/4", "x,-y+1/2,-z+1/4"}), I},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(printed_name(c.ops, c.cen), four + pad11(c.want) + "\n");
  }
  // -4 2 m has no four-fold rotation.
  const std::vector<SymOp> p42m = generate({"y,-x,-z", "x,-y,-z"});
  // The listing is expected ahead of the error, so it must be printed before the missing four-fold
  // is reported.
  expect_ends_with_output([&] { name_of(p42m, P); }, four + internal_report(required_fourfold_message));
}

TEST(Getsgname, FailuresEndThroughTheInternalErrorReport) {
  struct Case {
    const char* what;
    std::vector<SymOp> ops;
    std::vector<Centring> cen;
    std::string message;
  };
  // The value 3e9 does not fit a 32-bit integer, yet it must get the same message as any unknown
  // centring. In the mm2 row only the two-fold along c exists, the other operators being mirrors.
  // In the last row 0.253 * 12 = 3.036 rounds to 3, but 0.253 is too far from 1/4 to be taken for
  // a screw.
  const Case cases[] = {
      {"second centring unknown",
       {identity_op},
       {{0, 0, 0}, {6, 0, 0}},
       std::string(second_centring_message)},
      {"second centring beyond every integer",
       {identity_op},
       {{0, 0, 0}, {0, 3e9f, 6}},
       std::string(second_centring_message)},
      {"first centring not zero", {identity_op}, {{6, 6, 6}, {0, 0, 0}}, std::string(first_centring_message)},
      {"five centrings",
       {identity_op},
       {{0, 0, 0}, {6, 6, 6}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}},
       "This number of centering operators,       5  , is not legal in GetSGName."},
      {"mm2 lacks two of the two-folds", generate({"-x,-y,z", "x,-y,z"}), P, std::string(required_message)},
      {"-4 lacks the four-fold", generate({"y,-x,-z"}), P, std::string(required_message)},
      {"four-fold translation matches no fraction",
       // 0.253 is 3 twelfths, so the group passes the closure check.
       {identity_op, make_op(0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.253f),
        make_op(-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0.506f),
        make_op(0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0.759f)},
       P,
       "Unrecognized screw translation for class C4h  in GetSGName."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_ends_with_output([&] { name_of(c.ops, c.cen); }, internal_report(c.message));
  }
  // The length pins the number field: the count is right-aligned in eight characters, which makes
  // 73 in all.
  EXPECT_EQ(centring_count_message(5).size(), 73u);
  // The message is built directly because none of the cases above leads to it.
  EXPECT_EQ(unknown_class_message("ABCD"), "Unrecognized space group class ABCD in Get SG Name.");
}

TEST(Getsgname, ClassifiesTheCurrentGroup) {
  load(generate({"-y,x,z+1/4"}), P);
  // The search matches the rotation and not the translation, so it finds the operator despite its
  // z+1/4; the position it returns is the one opat takes.
  const std::int32_t four = findop(crystal.nops, crystal.ops.data(), c4hop);
  // Adding a whole cell to -0.75 gives 0.25, so the group is still the same and the name must
  // remain P 41.
  opat(crystal.ops.data(), four).t(3) = -0.75f;  // normalised in place by the check
  FixedText<11> name;
  getsgname(name);
  EXPECT_EQ(name.view(), "P 41       ");
  // No classification is called here beforehand, so these texts must come from getsgname itself.
  // The class reads C4h even though the list holds rotations about c and no inversion.
  EXPECT_EQ(ccrystal.latclass.view(), "TETR");
  EXPECT_EQ(ccrystal.ptgroup.view(), "C4h ");
  EXPECT_EQ(opat(crystal.ops.data(), four).t(3), 0.25f);
}

}  // namespace
}  // namespace zan::sym
