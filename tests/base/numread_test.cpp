/*
 * Checks parse_number, which must accept the whole item or give no value, and read_first_number,
 * which takes the first item of a longer text and reports a status. The cases cover grammar,
 * rounding and range, with results compared exactly. The tests share no state but the process
 * locale, which the last one changes and sets to "C" at its end.
 */
#include "library/base/numread.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

using zan::parse_number;
using zan::read_first_number;
using zan::ReadStatus;

TEST(NumberReader, FloatGrammar) {
  struct Case {
    const char* item;
    bool ok;
    double want;
  } cases[] = {
      {"1", true, 1},        {"-2.5", true, -2.5},  {"+.5", true, 0.5},     {"5.", true, 5},
      {"1e3", true, 1000},   {"1D3", true, 1000},   {"1d-2", true, 0.01},   {"2.5E+1", true, 25},
      {".", false, 0},       {"e3", false, 0},      {"1e", false, 0},       {"1e+", false, 0},
      {"5abc", false, 0},    {"inf", false, 0},     {"nan", false, 0},      {"0x10", false, 0},
      {"1.5.2", false, 0},   {"", false, 0},        {"+", false, 0},        {"1 2", false, 0},
      {"1e400", false, 0},   {"-1e400", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    auto v = parse_number<double>(c.item);
    // Must be fatal: after a mere EXPECT, an item wrongly refused would lead to reading an empty
    // optional.
    ASSERT_EQ(v.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*v, c.want);
    }
  }
}

TEST(NumberReader, FloatIsRoundedOnceToItsOwnType) {
  // Nearer to the float above than the double rounding through 8 bytes gives.
  const char* text = "1.00000005960464477539062500000001";
  // The text lies just above 1 + 2^-24, halfway between 1 and the next float, 1 + 2^-23. Rounding
  // to double first lands on the halfway point, and the second rounding then goes to the even
  // neighbour, 1.
  auto f = parse_number<float>(text);
  ASSERT_TRUE(f);
  EXPECT_EQ(*f, std::nextafter(1.0f, 2.0f));
  EXPECT_NE(*f, static_cast<float>(std::strtod(text, nullptr)));
  // Finite range is that of the wanted type.
  EXPECT_FALSE(parse_number<float>("1e39"));
  EXPECT_TRUE(parse_number<double>("1e39"));
  // Underflow rounds to a subnormal or to zero, keeping the sign.
  auto sub = parse_number<float>("1e-40");
  ASSERT_TRUE(sub);
  EXPECT_GT(*sub, 0.0f);
  // 1e-40 is below the smallest normal float, about 1.2e-38, but above the smallest subnormal,
  // about 1.4e-45.
  EXPECT_LT(*sub, std::numeric_limits<float>::min());
  auto zero = parse_number<float>("-1e-60");
  ASSERT_TRUE(zero);
  EXPECT_EQ(*zero, 0.0f);
  // Negative zero compares equal to zero, so only signbit can show that the sign was kept.
  EXPECT_TRUE(std::signbit(*zero));
  auto dzero = parse_number<double>("1e-99999");
  ASSERT_TRUE(dzero);
  EXPECT_EQ(*dzero, 0.0);
}

TEST(NumberReader, OutOfRangeIsJudgedByTheDecimalExponent) {
  // Beyond even the widest type: the position of the first non-zero digit
  // and the written exponent together say whether the value is huge or tiny.
  const std::string zeros(5000, '0');
  // With 5000 zeros, the second item is -10^(5000-4990) = -1e10, and the fourth has its 1 in
  // decimal place 5001, so e5000 brings it to 0.1.
  struct Case {
    std::string item;
    std::optional<double> want;  // the same for float and double
  } cases[] = {
      {"1" + zeros + "e-1", std::nullopt},  // about 1e4999
      {"-1" + zeros + "e-4990", -1e10},
      {"0." + zeros + "1e1", 0.0},  // about 1e-4999
      {"0." + zeros + "1e5000", 0.1},
      {"1e-99999999999999999999999", 0.0},
      {"1e+99999999999999999999999", std::nullopt},
      {"0" + zeros + ".0001e-400", 0.0},
  };
  for (const auto& c : cases) {
    // Shows only the ends of items that can exceed 5000 characters. An item shorter than 8 would
    // make the subtraction wrap and substr throw.
    SCOPED_TRACE(c.item.substr(0, 20) + "..." + c.item.substr(c.item.size() - 8));
    auto f = parse_number<float>(c.item);
    auto d = parse_number<double>(c.item);
    ASSERT_EQ(f.has_value(), c.want.has_value());
    ASSERT_EQ(d.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_EQ(*f, static_cast<float>(*c.want));
      EXPECT_EQ(*d, *c.want);
    }
  }
}

TEST(NumberReader, IntegersHaveNoPointAndStayInRange) {
  EXPECT_EQ(parse_number<std::int32_t>("-17"), -17);
  EXPECT_EQ(parse_number<std::int32_t>("+2147483647"), 2147483647);
  EXPECT_FALSE(parse_number<std::int32_t>("2147483648"));
  EXPECT_EQ(parse_number<std::int64_t>("2147483648"), 2147483648LL);
  EXPECT_FALSE(parse_number<std::int32_t>("3.5"));
  EXPECT_FALSE(parse_number<std::int32_t>("1e3"));
  EXPECT_FALSE(parse_number<std::int32_t>("-"));
}

// Blanks before the item are passed over; a blank, comma or slash ends it. A separator met before
// any item gives empty, while nothing but blanks gives blank.
TEST(NumberReader, FirstItemOfAValue) {
  auto r = read_first_number<std::int32_t>("  5 junk");
  EXPECT_EQ(r.status, ReadStatus::value);
  EXPECT_EQ(r.value, 5);
  EXPECT_EQ(read_first_number<std::int32_t>("7,8").value, 7);
  EXPECT_EQ(read_first_number<std::int32_t>("7/").value, 7);
  EXPECT_EQ(read_first_number<std::int32_t>(",5").status, ReadStatus::empty);
  EXPECT_EQ(read_first_number<std::int32_t>("  /5").status, ReadStatus::empty);
  EXPECT_EQ(read_first_number<std::int32_t>("    ").status, ReadStatus::blank);
  EXPECT_EQ(read_first_number<std::int32_t>("").status, ReadStatus::blank);
  EXPECT_EQ(read_first_number<std::int32_t>("5abc").status, ReadStatus::bad);
  EXPECT_EQ(read_first_number<float>("-.5e1 x").value, -5.0f);
}

TEST(NumberReader, DoesNotDependOnTheLocale) {
  // A locale with a decimal comma, where the machine has one.
  const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"};
  for (const char* n : names) {
    // A null result means the locale is not installed and the current one stays, so the loop stops
    // at the first that can be set.
    if (std::setlocale(LC_NUMERIC, n)) break;
  }
  EXPECT_EQ(parse_number<double>("2.5"), 2.5);
  EXPECT_EQ(parse_number<float>("0.25"), 0.25f);
  // The locale belongs to the whole process, so leaving it changed would reach later tests.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
