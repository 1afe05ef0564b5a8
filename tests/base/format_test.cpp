#include "library/base/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FCase {
  double v;
  int w, d;
  const char* want;
};

TEST(FormatF, FixedFields) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const FCase cases[] = {
      {0.5, 15, 8, "     0.50000000"},
      {-0.5, 15, 8, "    -0.50000000"},
      {123.456, 15, 8, "   123.45600000"},
      {-0.0, 15, 8, "    -0.00000000"},           // negative zero keeps its sign
      {-1e-12, 15, 8, "    -0.00000000"},         // rounds to zero, keeps its sign
      {0.5, 3, 2, ".50"},                         // no room for the leading 0
      {-0.5, 4, 2, "-.50"},
      {0.5, 4, 2, "0.50"},
      {999999.99999999, 15, 8, "999999.99999999"},
      {1000000.0, 15, 8, "***************"},      // 7 integer digits
      {-99999.0, 15, 8, "-99999.00000000"},
      {-100000.0, 15, 8, "***************"},      // 6 digits and a sign
      {2.5, 5, 0, "   2."},                        // the point is always written
      {0.29, 10, 2, "      0.29"},
      {1.005, 6, 2, "  1.00"},                     // the binary value is below 1.005
      {0.125, 6, 2, "  0.12"},                     // exact ties go to even
      {nan, 15, 8, "            NaN"},
      {-nan, 15, 8, "            NaN"},
      {inf, 15, 8, "       Infinity"},
      {-inf, 15, 8, "      -Infinity"},
      {-inf, 8, 2, "********"},
      {nan, 2, 0, "**"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(zan::fmt_f(c.v, c.w, c.d), c.want);
  }
}

TEST(FormatF, NaNPayloadAndSignDoNotShow) {
  double a = std::nan("1"), b = -std::nan("12345");
  EXPECT_EQ(zan::fmt_f(a, 6, 2), zan::fmt_f(b, 6, 2));
}

struct ECase {
  double v;
  int w, d, scale;
  const char* want;
};

TEST(FormatE, ScientificFields) {
  const ECase cases[] = {
      {-12.34567, 15, 7, 1, " -1.2345670E+01"},
      {12.34567, 15, 7, 1, "  1.2345670E+01"},
      {0.0, 15, 7, 1, "  0.0000000E+00"},
      {-0.0, 15, 7, 1, " -0.0000000E+00"},
      {1.0, 8, 1, 1, " 1.0E+00"},
      {-1.0, 8, 1, 1, "-1.0E+00"},
      {9.96, 10, 2, 1, "  9.96E+00"},
      {9.996, 10, 2, 1, "  1.00E+01"},          // rounding carries into the exponent
      {1e-150, 15, 7, 1, "  1.0000000-150"},     // three exponent digits replace the E
      {2.5e200, 15, 7, 1, "  2.5000000+200"},
      {123.456, 12, 4, 0, "  0.1235E+03"},
      {-123.456, 11, 4, 0, "-0.1235E+03"},
      {-123.456, 10, 4, 0, "-.1235E+03"},       // the leading 0 goes when room is short
      {-123.456, 9, 4, 0, "*********"},
      {1e-5, 10, 2, 1, "  1.00E-05"},
      {1e99, 15, 7, 1, "  1.0000000E+99"},       // the last exponents of two digits
      {-1e-99, 15, 7, 1, " -1.0000000E-99"},
      {1e100, 15, 7, 1, "  1.0000000+100"},
      {1.5e98, 12, 4, 0, "  0.1500E+99"},
      {1.5e99, 12, 4, 0, "  0.1500+100"},
      {1.5e-100, 12, 4, 0, "  0.1500E-99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(zan::fmt_e(c.v, c.w, c.d, c.scale), c.want);
  }
}

TEST(FormatIA, IntegerAndTextFields) {
  EXPECT_EQ(zan::fmt_i(5, 3), "  5");
  EXPECT_EQ(zan::fmt_i(-12, 3), "-12");
  EXPECT_EQ(zan::fmt_i(1000, 3), "***");
  EXPECT_EQ(zan::fmt_i(-100, 3), "***");
  EXPECT_EQ(zan::fmt_a("HOH", 6), "   HOH");
  EXPECT_EQ(zan::fmt_a("ABCDEFG", 4), "ABCD");
  EXPECT_EQ(zan::fmt_a("", 2), "  ");
}

}  // namespace
