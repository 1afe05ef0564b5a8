// hartab-plot's pieces in process: the options' texts, the colour bar's
// ticks, contour lines, the table reader and the picture's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "hartab/plot_contour.hpp"
#include "hartab/plot_draw.hpp"
#include "hartab/plot_layout.hpp"
#include "hartab/plot_options.hpp"
#include "hartab/plot_table.hpp"

namespace {

using namespace zan::hartab::plot;

TEST(PlotOptions, LabelsMustBeUtf8OnOneLine) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Being well-formed UTF-8 is not enough: tab, line end, 0x7f and U+0085 are refused as control
  // characters. U+10FFFF is f4 8f bf bf, so f4 90 80 80 is the first code above the range. An
  // empty label is allowed.
  const Case cases[] = {
      {"", true},
      {"\xcf\x86 / \xc2\xb0", true},               // φ / °
      {"E / kcal mol\xe2\x81\xbb\xc2\xb9", true},  // ⁻¹
      {"\xf0\x9f\x99\x82", true},                  // U+1F642
      {"\xff", false},
      {"a\x80", false},             // a continuation byte alone
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong, three bytes
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe2\x82", false},          // cut inside a character
      {"\xcf", false},
      {"a\tb", false},
      {"a\nb", false},
      {"\x7f", false},
      {"\xc2\x85", false},  // a C1 control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(valid_label(c.text), c.valid);
  }
}

TEST(PlotOptions, FormatsByExtensionInAnyCase) {
  EXPECT_EQ(format_of_name("map.png"), Format::png);
  EXPECT_EQ(format_of_name("dir.x/MAP.PNG"), Format::png);
  EXPECT_EQ(format_of_name("a.Svg"), Format::svg);
  EXPECT_EQ(format_of_name("a.b.pdf"), Format::pdf);
  // Only the last extension of the last path component counts: map.png.gz ends in gz, and the dot
  // in dir.png/map belongs to a directory. A bare .png has no name before its dot and gives no
  // format.
  for (const char* name : {"map.jpg", "map", "/dev/stdout", "map.png.gz", "dir.png/map", ".png", "map."}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(format_of_name(name).has_value());
  }
  EXPECT_EQ(format_of_choice("pdf"), Format::pdf);
  EXPECT_FALSE(format_of_choice("PDF").has_value());
}

TEST(PlotOptions, SizesDpiContoursAndLevelsAreReadWhole) {
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(parse_size("800,600", w, h, error));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_TRUE(parse_size(" 16 , 10000", w, h, error));
  for (const char* bad :
       {"800", "800,600,1", "800x600", "800,600junk", "15,600", "800,10001", "8e2,600", ",600", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_size(bad, w, h, error));
  }
  // error holds the message of the last failed call, here for the empty text that ends the list
  // above; another last entry would change the expected words.
  EXPECT_EQ(error, "size must be W,H, two whole numbers of 16 to 10000, not \"\"");
  double dpi = 0.0;
  EXPECT_TRUE(parse_dpi("300", dpi, error));
  EXPECT_EQ(dpi, 300.0);
  EXPECT_TRUE(parse_dpi("72.5", dpi, error));
  for (const char* bad : {"96 junk", "96,100", "9", "2401", "abc", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_dpi(bad, dpi, error));
  }
  int n = -1;
  EXPECT_TRUE(parse_contours("0", n, error));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(parse_contours("5,6", n, error));
  EXPECT_FALSE(parse_contours("101", n, error));
  EXPECT_FALSE(parse_contours("-1", n, error));
  std::vector<double> levels;
  // The levels come back sorted and without repeats. An empty text is a valid empty list and
  // clears the levels read before, whereas an empty item between two commas is an error.
  EXPECT_TRUE(parse_levels("0.5, -1,2e1,0.5", levels, error));
  EXPECT_EQ(levels, (std::vector<double>{-1.0, 0.5, 20.0}));
  EXPECT_TRUE(parse_levels("", levels, error));
  EXPECT_TRUE(levels.empty());
  EXPECT_FALSE(parse_levels("1,,2", levels, error));
  EXPECT_EQ(error, "levels must be numbers joined by commas; \"\" is not a number");
  EXPECT_FALSE(parse_levels("1,x", levels, error));
  EXPECT_FALSE(parse_levels("1,nan", levels, error));
}

TEST(PlotOptions, EvenContourLevelsLieStrictlyInside) {
  PlotOptions o;
  o.contours = 3;
  // Three levels cut the range into four equal steps of (4 - 0) / 4 = 1, which gives 1, 2 and 3
  // and leaves out both ends.
  EXPECT_EQ(contour_levels(o, 0.0, 4.0), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_TRUE(contour_levels(o, 2.0, 2.0).empty());
  // Levels given one by one replace the even ones and are kept even outside the range: 7 is above
  // 4.
  o.levels = {7.0};
  EXPECT_EQ(contour_levels(o, 0.0, 4.0), (std::vector<double>{7.0}));
}

TEST(PlotOptions, BarTicksAreFiveToSevenRoundValuesInside) {
  struct Case {
    double lo, hi;
    std::vector<std::string> texts;
  };
  // The texts on one bar share their number of decimals: with a step of 0.5 the first reads 1.0,
  // not 1. Negative values carry the minus sign U+2212, not a hyphen. In 0.52 to 3.52 the
  // multiples of 0.5 run from 1.0 to 3.5, six ticks.
  const Case cases[] = {
      {0.52, 3.52, {"1.0", "1.5", "2.0", "2.5", "3.0", "3.5"}},
      {0.0, 1.0, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {-3.0, 3.0, {"\u22123", "\u22122", "\u22121", "0", "1", "2", "3"}},
      {-1.0, 1.0, {"\u22121.0", "\u22120.5", "0.0", "0.5", "1.0"}},
      {1e-7, 5e-7, {"1.0E-07", "2.0E-07", "3.0E-07", "4.0E-07", "5.0E-07"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
    std::vector<std::string> texts;
    for (const Tick& t : bar_ticks(c.lo, c.hi)) texts.push_back(t.text);
    EXPECT_EQ(texts, c.texts);
  }
  // Any range: 5 to 7 ticks inside it, evenly spaced by a round step.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::pow(10.0, 8.0 * u(rng));
    double lo = u(rng) * scale * 3.0, hi = u(rng) * scale * 3.0;
    if (lo > hi) std::swap(lo, hi);
    // Skips ranges that are very narrow for their distance from zero, where neighbouring ticks
    // would differ only far down in their digits.
    if (!(hi - lo > std::fabs(lo) * 1e-9 + 1e-300)) continue;
    const auto ticks = bar_ticks(lo, hi);
    SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
    ASSERT_GE(ticks.size(), 5u);
    ASSERT_LE(ticks.size(), 7u);
    const double step = ticks[1].value - ticks[0].value;
    // Brings the step into 1 to 10: 0.25 has the logarithm -0.602, its floor is -1, and m is 2.5.
    // The 1e-9 keeps a step of 1000 from giving m = 10 if its logarithm comes out just below 3.
    const double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    bool round = false;
    for (double r : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0})
      round = round || std::fabs(m - r) < 1e-6;
    EXPECT_TRUE(round) << step;
    EXPECT_GE(ticks.front().value, lo - std::fabs(step) * 1e-9);
    EXPECT_LE(ticks.back().value, hi + std::fabs(step) * 1e-9);
    for (std::size_t k = 1; k < ticks.size(); ++k)
      EXPECT_NEAR(ticks[k].value - ticks[k - 1].value, step, step * 1e-6);
  }
}

TEST(PlotOptions, AngleTicksCarryTheDegreeSign) {
  EXPECT_EQ(angle_text(-180), "\u2212180\u00b0");
  EXPECT_EQ(angle_text(0), "0\u00b0");
  EXPECT_EQ(angle_text(60), "60\u00b0");
}

TEST(PlotContour, PiecesLieOnTheLevel) {
  // f = x + 2 y on a 5 x 4 grid: the level 3.5 crosses at x + 2 y = 3.5.
  std::vector<double> v;
  // Row by row with x running fastest: the point (x, y) is element y * 5 + x.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) v.push_back(x + 2.0 * y);
  const auto pieces = contour_segments(v, 5, 4, 3.5);
  ASSERT_FALSE(pieces.empty());
  for (const Segment& s : pieces) {
    // f is linear, so interpolation along a cell's edge meets the level exactly but for rounding.
    EXPECT_NEAR(s.x0 + 2.0 * s.y0, 3.5, 1e-12);
    EXPECT_NEAR(s.x1 + 2.0 * s.y1, 3.5, 1e-12);
  }
  // Outside the range, and on a flat surface at the level: nothing.
  EXPECT_TRUE(contour_segments(v, 5, 4, 100.0).empty());
  EXPECT_TRUE(contour_segments(std::vector<double>(20, 1.0), 5, 4, 1.0).empty());
}

TEST(PlotContour, PiecesJoinIntoLines) {
  // A cone around (10, 10): its level 5 is one closed ring; f = x + 2 y
  // one open line across the grid.
  std::vector<double> cone, plane;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) {
      cone.push_back(std::hypot(x - 10.0, y - 10.0));
      plane.push_back(x + 2.0 * y);
    }
  auto lines = contour_lines(cone, 21, 21, 5.0);
  ASSERT_EQ(lines.size(), 1u);
  const auto& ring = lines[0];
  // Neighbouring pieces share an end, so n pieces in one line make n + 1 points. The closed ring
  // has as many, because its first point is repeated as its last.
  EXPECT_EQ(ring.size(), contour_segments(cone, 21, 21, 5.0).size() + 1);
  EXPECT_EQ(ring.front().x, ring.back().x);
  EXPECT_EQ(ring.front().y, ring.back().y);
  for (const Point& p : ring) EXPECT_NEAR(std::hypot(p.x - 10.0, p.y - 10.0), 5.0, 0.1);
  // 20.5 lies between the whole values on the grid. The line runs from (0, 10.25) to (20, 0.25),
  // so it ends on two sides of the grid and does not close.
  lines = contour_lines(plane, 21, 21, 20.5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), contour_segments(plane, 21, 21, 20.5).size() + 1);
  EXPECT_FALSE(lines[0].front().x == lines[0].back().x && lines[0].front().y == lines[0].back().y);
  // Two rings of a saddle-free surface with two wells.
  std::vector<double> wells;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 41; ++x)
      wells.push_back(std::min(std::hypot(x - 10.0, y - 10.0), std::hypot(x - 30.0, y - 10.0)));
  // The centres are 20 apart and values midway between them are at least 10, so at level 4 the
  // rings stay apart.
  EXPECT_EQ(contour_lines(wells, 41, 21, 4.0).size(), 2u);
}

TEST(PlotContour, SaddlesFollowTheCentre) {
  // Corners 0 and 2 high: the centre decides whether the high corners join.
  const std::vector<double> joined = {1.0, 0.0, 0.0, 1.0};  // (0,0)=1 (1,0)=0 / (0,1)=0 (1,1)=1; mean 0.5
  // The mean 0.5 is above 0.4, so the high corners join. The piece round (1, 0) runs from (0.6, 0)
  // to (1, 0.4), with its middle at (0.8, 0.2).
  auto pieces = contour_segments(joined, 2, 2, 0.4);
  ASSERT_EQ(pieces.size(), 2u);
  // The centre is high: the low corners (1,0) and (0,1) are cut off.
  for (const Segment& s : pieces) {
    const double mx = (s.x0 + s.x1) / 2.0, my = (s.y0 + s.y1) / 2.0;
    EXPECT_TRUE((mx > 0.5 && my < 0.5) || (mx < 0.5 && my > 0.5)) << mx << " " << my;
  }
  // Now the centre is below the level and the high corners are cut off: the piece round (0, 0)
  // runs from (0.4, 0) to (0, 0.4), middle (0.2, 0.2).
  pieces = contour_segments(joined, 2, 2, 0.6);
  ASSERT_EQ(pieces.size(), 2u);
  for (const Segment& s : pieces) {
    const double mx = (s.x0 + s.x1) / 2.0, my = (s.y0 + s.y1) / 2.0;
    EXPECT_TRUE((mx < 0.5 && my < 0.5) || (mx > 0.5 && my > 0.5)) << mx << " " << my;
  }
}

TEST(PlotTable, ReadsAPlainTableAndACrossValidationsFullFit) {
  std::vector<double> c;
  int hmax = -1;
  std::string error;
  ASSERT_TRUE(parse_table("{     2.67058327}", c, hmax, error)) << error;
  EXPECT_EQ(hmax, 0);
  EXPECT_EQ(c, (std::vector<double>{2.67058327}));
  const std::string nine = "{1,2,3,4,5,6,7,8,-9.5}";
  ASSERT_TRUE(parse_table("/* hartab part: x */\n" + nine + "\n", c, hmax, error)) << error;
  EXPECT_EQ(hmax, 1);
  EXPECT_EQ(c.back(), -9.5);
  // Of a cross-validation's output just the full fit is taken. The order written before it is 2,
  // yet hmax is 1, because it follows from the nine values, (2 * 1 + 1)^2. The x in a later list
  // does no harm, as the lists are not read as numbers.
  ASSERT_TRUE(parse_table("{  2, " + nine + ",\n{{0,0,0,0,0,0,0,0,0}, \n{x}}}", c, hmax, error)) << error;
  EXPECT_EQ(hmax, 1);
  EXPECT_EQ(c.front(), 1.0);
  struct Bad {
    const char* text;
    const char* error;
  };
  // 4 is a square, but of an even number, so it is refused like 2. Messages count values from 1
  // and quote them without the blanks around them.
  const Bad bad[] = {
      {"", "the table does not begin with \"{\""},
      {"{1,2}", "the table holds 2 values, which is no (2 hmax + 1)^2"},
      {"{1,2,3,4}", "the table holds 4 values, which is no (2 hmax + 1)^2"},
      {"{1, NaN,3}", "value 2 of the table, \"NaN\", is not a number"},
      {"{1,2,3", "the table ends inside its list"},
      {"{1} {2}", "the table has text after its list"},
      {"{{1}}", "the table does not begin with a list of numbers"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    EXPECT_FALSE(parse_table(b.text, c, hmax, error));
    EXPECT_EQ(error, b.error);
  }
}

TEST(PlotLayout, AnyFiniteAngleLandsOnTheMap) {
  const Layout l = make_layout(720, 540, 96.0 / 72.0, false, true);
  ASSERT_GT(l.map_side, 300.0);
  EXPECT_EQ(l.map_side, std::floor(l.map_side));
  // The remainder decides, however large the angle (no cast out of range).
  const double huge = std::ldexp(360.0, 80);  // a whole number of turns
  EXPECT_EQ(l.column(huge), l.column(0.0));
  EXPECT_EQ(l.row(-huge), l.row(0.0));
  EXPECT_EQ(l.column(45.5 + 360.0 * 1e6), l.column(45.5));
  EXPECT_EQ(l.row(-45.5 - 360.0 * 1e6), l.row(-45.5));
  // 180 is the same angle as -180, where both axes begin: the left-most column, and for rows the
  // bottom one, at map_top + map_side - 1.
  EXPECT_EQ(l.column(180.0), static_cast<int>(l.map_left));
  EXPECT_EQ(l.row(180.0), static_cast<int>(l.map_top + l.map_side) - 1);
  for (double a : {1e26, -1e26, 3.4e38, -3.4e38, 1e300, -1e300}) {
    SCOPED_TRACE(a);
    EXPECT_GE(l.column(a), l.map_left);
    EXPECT_LT(l.column(a), l.map_left + l.map_side);
    EXPECT_GE(l.row(a), l.map_top);
    EXPECT_LT(l.row(a), l.map_top + l.map_side);
    // x_of gives a position, which may fall on the right edge itself; a column is a pixel and may
    // not.
    EXPECT_GE(l.x_of(a), l.map_left);
    EXPECT_LE(l.x_of(a), l.map_left + l.map_side);
  }
  // Too small for a map.
  EXPECT_EQ(make_layout(100, 100, 1.0, true, false).map_side, 0.0);
}

TEST(PlotDraw, ScalesRunFromDarkToLight) {
  for (Scale s : {Scale::viridis, Scale::cividis}) {
    const Rgb lo = scale_colour(s, 0.0), hi = scale_colour(s, 1.0);
    // The sum of the channels stands in for brightness. Both scales meet this check, so the exact
    // channel values after the loop are what tie each name to its own colours.
    EXPECT_LT(lo.r + lo.g + lo.b, hi.r + hi.g + hi.b);
    const Rgb nan = scale_colour(s, std::nan(""));
    EXPECT_EQ(nan.g, lo.g);
  }
  EXPECT_EQ(scale_colour(Scale::viridis, 1.0).r, 0xfd);
  EXPECT_EQ(scale_colour(Scale::cividis, 0.0).b, 0x4d);
}

}  // namespace
