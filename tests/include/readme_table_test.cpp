// The README's ways of compiling tables in, on tables the built hartab
// wrote from the shipped example: the deduced std::array (its order from
// its size), the trap of a size written by hand, and the C arrays a --ccv
// output compiles into.
#include <gtest/gtest.h>

#include <array>

#include "zan/fourier_table.hpp"

namespace {

const std::array kOrder2 =
#include "order2.inc"
    ;
const std::array kOrder4 =
#include "order4.inc"
    ;
// A size written by hand compiles with a table of a lower order.
const std::array<double, 81> kOrder2AsFour =
#include "order2.inc"
    ;

struct CrossValidation {
  int hmax;
  double full[9];
  double left_out[1296][9];
};
const CrossValidation kCcv =
#include "ccv1.inc"
    ;

TEST(ReadmeTable, DeducedSizeGivesTheOrder) {
  static_assert(kOrder2.size() == 25 && kOrder4.size() == 81);
  const zan::FourierTable two(kOrder2), four(kOrder4);
  EXPECT_EQ(two.hmax(), 2);
  EXPECT_EQ(four.hmax(), 4);
  EXPECT_NEAR(two(-60.0, -45.0), 1.60, 0.005);
  // The trap: zeros for the missing coefficients, read as order 4.
  const zan::FourierTable wrong(kOrder2AsFour);
  EXPECT_EQ(wrong.hmax(), 4);
  EXPECT_NEAR(wrong(-60.0, -45.0), 3.35, 0.005);
}

TEST(ReadmeTable, CrossValidationCompilesIntoCArrays) {
  EXPECT_EQ(kCcv.hmax, 1);
  // Exactly one list per sample: the last is no zero fill.
  int nonzero = 0;
  for (double v : kCcv.left_out[1295]) nonzero += v != 0.0;
  EXPECT_EQ(nonzero, 9);
  const zan::FourierTable full(kCcv.full, 9, kCcv.hmax);
  EXPECT_EQ(full.hmax(), 1);
}

}  // namespace
