/*
 * Checks the table of named on/off options: finding, setting and clearing them, and what happens
 * when it is full. Asking for an unknown name adds it, clear, in the next slot, so the tests also
 * check how many slots were used. The table outlives a single test, so the fixture empties it by
 * setting the count to 0.
 */
#include "library/general/diag/options.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/child.hpp"

namespace zan::diag {
namespace {

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { options.count = 0; }
};

TEST_F(OptionsTest, NewNamesAreCreatedClearInOrder) {
  EXPECT_EQ(optset("VERBOSE"), 0);
  EXPECT_EQ(options.count, 1);
  EXPECT_EQ(coptions.name[0].view(), "VERBOSE ");
  // getopt numbers the slots from 1, while coptions.name is indexed from 0.
  EXPECT_EQ(getopt("DEBUG"), 2);
  EXPECT_EQ(getopt("VERBOSE"), 1);
  EXPECT_EQ(options.count, 2);
}

TEST_F(OptionsTest, NamesCompareBlankFilledAndCaseSensitive) {
  const std::int32_t k = getopt("DEBUG");
  EXPECT_EQ(getopt("DEBUG   "), k);
  EXPECT_NE(getopt("debug"), k);
  EXPECT_NE(getopt(" DEBUG"), k);
  // Three spellings took slots: "DEBUG", "debug" and " DEBUG". Trailing blanks made no new name, a
  // leading blank did.
  EXPECT_EQ(options.count, 3);
}

TEST_F(OptionsTest, SetAndClearActOnOneOptionOnly) {
  setopt("DIAGONAL");
  clearopt("DEBUG");
  EXPECT_EQ(optset("DIAGONAL"), 1);
  EXPECT_EQ(optset("DEBUG"), 0);
  setopt("DEBUG");
  EXPECT_EQ(optset("DEBUG"), 1);
  clearopt("DIAGONAL");
  EXPECT_EQ(optset("DIAGONAL"), 0);
  EXPECT_EQ(optset("DEBUG"), 1);
  EXPECT_EQ(options.count, 2);
}

TEST_F(OptionsTest, EmptyingTheTableForgetsStates) {
  setopt("DEBUG");
  options.count = 0;
  EXPECT_EQ(optset("OTHER"), 0);  // takes the old slot of DEBUG, clear
  EXPECT_EQ(optset("DEBUG"), 0);
}

TEST_F(OptionsTest, TwentyFirstOptionEndsWithCapacityReport) {
  auto r = test::run_in_child([] {
    for (int i = 1; i <= OPTMAX; ++i) setopt("OPT" + std::to_string(i));
    optset("OPT20");  // existing names still work at capacity
    optset("OPT21");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "\n\n You have exceeded the array bounds for the data type\n program options.  You must increase "
            "the \n parameter OPTMAX and recompile the affected programs.\n");
}

}  // namespace
}  // namespace zan::diag
