/*
 * Checks the text written for operators, the lattice codes read into centring translations, and
 * the reset of the current group. Expected lines are compared with their padding, so blanks and
 * column positions count. Calls that print or end the run go through a child process, which lets
 * the test compare the output and carry on afterwards.
 */
#include "library/general/symmetry/symtext.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/general/symmetry/crystal.hpp"
#include "tests/library/general/symmetry/sym_testing.hpp"

namespace zan::sym {
namespace {

using testing::child_out;
using testing::parse_op;

TEST(Op2a, TextForms) {
  struct Case {
    SymOp op;
    const char* text;
  };
  // A translation is rounded to twelfths, and a count with no accepted fraction prints as ***. So
  // 0.4 * 12 = 4.8 becomes 5 and gives ***, as does 1.0 with its 12 twelfths, while 0.3 * 12 = 3.6
  // becomes 4 and gives 1/3.
  const Case cases[] = {
      {identity_op, " X,  Y,  Z"},
      {parse_op("-x,y+1/2,-z"), " -X,  Y + 1/2,  -Z"},
      {parse_op("-y,x-y,z+1/3"), " -Y,  X-Y,  Z + 1/3"},
      {parse_op("y+z,2x,-2y+1/6"), " Y+Z,  2X,  -2Y + 1/6"},
      {parse_op("x-y+z+3/4,-x+y-z+5/6,x+2/3"), " X-Y+Z + 3/4,  -X+Y-Z + 5/6,  X + 2/3"},
      {parse_op("x,1/2,z"), " X,   + 1/2,  Z"},
      {parse_op("x,y,-z-1/2"), " X,  Y,  -Z - 1/2"},
      {make_op(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.4f, 1.0f, 0), " X + ***,  Y + ***,  Z"},
      {make_op(1, 0, 0, 0, 1, 0, 0, 0, 1, 1.0f / 12.0f, 5.0f / 12.0f, 0.25f), " X + ***,  Y + ***,  Z + 1/4"},
      // rounding to twelfths: 0.04 -> 0, 0.3 -> 4 (1/3), -0.79 -> -9
      {make_op(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.04f, 0.3f, -0.79f), " X,  Y + 1/3,  Z - 3/4"},
      // a coefficient of 10 or more is written in full
      {make_op(12, 0, 0, 0, 1, 0, 0, 0, 1), " 12X,  Y,  Z"},
      // huge and infinite values saturate; their magnitude is still written
      {make_op(-1e30f, 0, 0, 0, 1, 0, 0, 0, -HUGE_VALF, -HUGE_VALF), " -9223372036854775808X - ***,  Y,  -9223372036854775808Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string want = c.text;
    // The text has a fixed width of 60, so the expected string needs the same trailing blanks.
    want.resize(60, ' ');
    EXPECT_EQ(op2a(c.op).view(), want);
  }
}

std::string pad(std::string s, std::size_t w) {
  s.resize(w, ' ');
  return s;
}

TEST(Listops, NumberedLinesWithEquationsInColumns2_20_38) {
  const std::vector<SymOp> ops = testing::ops_of({"x,y,z", "-y+1/2,x+1/2,z+3/4", "x-y+z,-x+y-z,2z"});
  std::string want;
  want += "     Position  1:  " + pad(" X' = X,           Y' = Y,           Z' = Z", 60) + "\n";
  want += "     Position  2:  " + pad(" X' = -Y + 1/2,    Y' = X + 1/2,     Z' = Z + 3/4", 60) + "\n";
  want += "     Position  3:  " + pad(" X' = X-Y+Z,       Y' = -X+Y-Z,      Z' = 2Z", 60) + "\n";
  // The number of operators bounds the listing, and a count of zero prints nothing at all.
  EXPECT_EQ(child_out([&] { listops(3, ops.data()); }), want);
  EXPECT_EQ(child_out([&] { listops(0, ops.data()); }), "");
}

TEST(Listops, LongEquationIsCutWhereTheNextStarts) {
  const SymOp op = parse_op("-2x-y-z+1/2,y,z");
  // The first equation has columns 2 to 19, which is 18 characters. "X' = -2X-Y-Z + 1/2" fills
  // them exactly, so its comma in column 20 is replaced by the next equation.
  EXPECT_EQ(child_out([&] { listops(1, &op); }),
            "     Position  1:  " + pad(" X' = -2X-Y-Z + 1/2Y' = Y,           Z' = Z", 60) + "\n");
}

TEST(Listops, IllegalTranslationListsEverythingThenEnds) {
  const std::vector<SymOp> ops = {make_op(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.4f, 0, 0), identity_op};
  // The second, legal operator is still listed, because the report comes after the whole list and
  // not at the first bad line.
  const std::string want = "     Position  1:  " + pad(" X' = X + ***,     Y' = Y,           Z' = Z", 60) +
                           "\n" +
                           "     Position  2:  " + pad(" X' = X,           Y' = Y,           Z' = Z", 60) +
                           "\n" + testing::internal_report("Illegal symmetry operator in list.");
  testing::expect_ends_with_output([&] { listops(2, ops.data()); }, want);
  // An illegal fraction cut off by the next equation is still caught.
  const SymOp hidden = make_op(-2, -2, -2, 0, 1, 0, 0, 0, 1, 5.0f / 12.0f, 0, 0);
  // This equation needs 20 characters in 18 columns, so only one of the three asterisks is left on
  // the line. The illegal translation must therefore be noticed apart from the printed text.
  const test::ChildResult r = test::run_in_child([&] { listops(1, &hidden); });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Illegal symmetry operator in list."), std::string::npos);
}

TEST(InterpretLattice, CentringTranslationsOfEveryCode) {
  struct Case {
    const char* code;
    std::vector<Centring> cen;
  };
  // Translations are whole twelfths: {4, 8, 8} is 1/3, 2/3, 2/3. The zero translation comes first
  // and is included in the count, and trailing blanks in a code do not matter.
  const Case cases[] = {
      {"P", {{0, 0, 0}}},
      {"A   ", {{0, 0, 0}, {0, 6, 6}}},
      {"B", {{0, 0, 0}, {6, 0, 6}}},
      {"C", {{0, 0, 0}, {6, 6, 0}}},
      {"I", {{0, 0, 0}, {6, 6, 6}}},
      {"R", {{0, 0, 0}, {4, 8, 8}, {8, 4, 4}}},
      {"F", {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::array<Centring, OPMAX> cen;
    for (auto& t : cen) t = {9, 9, 9};  // the first is rewritten as well
    std::int32_t ncen = -1;
    interpretlattice(c.code, ncen, cen.data());
    ASSERT_EQ(ncen, static_cast<std::int32_t>(c.cen.size()));
    for (std::size_t k = 0; k < c.cen.size(); ++k) EXPECT_EQ(cen[k], c.cen[k]) << k;
    // The entry after the last translation must keep its filler, which shows that nothing is
    // written past the count.
    EXPECT_EQ(cen[c.cen.size()], (Centring{9, 9, 9}));
  }
}

TEST(InterpretLattice, UnknownCodeEndsWithTheCodeInTheMessage) {
  // Case and position matter, and the whole code is compared: a leading blank or a second letter
  // makes it unknown.
  for (const char* code : {"Q", "p", "H", " P", "PP"}) {
    SCOPED_TRACE(code);
    const FixedText<4> c(code);
    const std::string msg = illegal_lattice_message(c);
    // Four characters of code and 56 of text make 60. The code keeps its padding, which for these
    // codes separates it from "is".
    EXPECT_EQ(msg.size(), 60u);
    EXPECT_EQ(msg, std::string(c.view()) + "is an illegal lattice code in routine INTERPRET LATTICE.");
    testing::expect_ends_with_output(
        [&] {
          std::int32_t n = 0;
          Centring cen[4];
          interpretlattice(c, n, cen);
        },
        testing::internal_report(msg));
  }
}

TEST(Clrspc, ResetsTheCurrentGroupAndLeavesOtherSlots) {
  // Two slots are filled with values unlike the defaults, so the test can tell what is reset from
  // what is kept. After the reset the counts are 1 and the second slots still hold old data, so
  // readers must stay within nops and ncen.
  crystal.nops = 5;
  crystal.ops[0] = parse_op("-x,-y,-z");
  crystal.ops[1] = parse_op("-x,y,-z");
  crystal.ncen = 2;
  crystal.cen[0] = {6, 6, 6};
  crystal.cen[1] = {6, 6, 6};
  ccrystal.latcode = "I";
  ccrystal.latclass = "MONB";
  ccrystal.ptgroup = "C2hB";
  ccrystal.oplabel[0] = "XXXX";
  ccrystal.oplabel[1] = "TWOB";
  clrspc();
  EXPECT_EQ(crystal.nops, 1);
  EXPECT_EQ(crystal.ops[0], identity_op);
  EXPECT_EQ(crystal.ncen, 1);
  EXPECT_EQ(crystal.cen[0], (Centring{0, 0, 0}));
  EXPECT_EQ(ccrystal.latcode.view(), "P   ");
  EXPECT_EQ(ccrystal.latclass.view(), ",,,,");
  EXPECT_EQ(ccrystal.ptgroup.view(), ",,,,");
  EXPECT_EQ(ccrystal.oplabel[0].view(), "IDEN");
  EXPECT_EQ(crystal.ops[1], parse_op("-x,y,-z"));
  EXPECT_EQ(crystal.cen[1], (Centring{6, 6, 6}));
  EXPECT_EQ(ccrystal.oplabel[1].view(), "TWOB");
}

}  // namespace
}  // namespace zan::sym
