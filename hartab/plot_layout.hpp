// Where hartab-plot puts things in its picture, in device units (pixels
// for PNG, points for SVG and PDF; origin top left): the square map of f, a
// from -180 at its left to 180 at its right and b from 180 at its top to
// -180 at its bottom; the colour bar at its right, its maximum at the top.
// Margins, fonts and lines are given in points and scaled to the device.
#pragma once

#include <cmath>

namespace zan::hartab::plot {

// An angle brought into -180..180 (the series is periodic).  fmod is exact,
// so even an angle of 1e300 lands where its remainder says.
inline double wrapped(double x) {
  double r = std::fmod(x, 360.0);
  if (r >= 180.0) r -= 360.0;
  if (r < -180.0) r += 360.0;
  return r;
}

// Sizes in points.
inline constexpr double kTickFont = 9.0, kLabelFont = 11.0, kTitleFont = 13.0;
inline constexpr double kMarginLeft = 62.0, kMarginBottom = 46.0, kMarginTop = 14.0, kTitleRoom = 22.0;
inline constexpr double kBarGap = 16.0, kBarWidth = 14.0, kBarRight = 84.0;

struct Layout {
  double scale = 1.0;  // device units per point
  double width = 0.0, height = 0.0;
  double map_left = 0.0, map_top = 0.0, map_side = 0.0;
  double bar_left = 0.0, bar_width = 0.0;

  // The device position of angle a across the map and of b down it.
  double x_of(double a) const { return map_left + (wrapped(a) + 180.0) / 360.0 * map_side; }
  double y_of(double b) const { return map_top + (180.0 - wrapped(b)) / 360.0 * map_side; }
  // The pixel column and row of an angle on a pixel map (180 is -180
  // again: the first column, the last row).
  int column(double a) const {
    const int x = static_cast<int>((wrapped(a) + 180.0) / 360.0 * map_side);
    return static_cast<int>(map_left) + (x < static_cast<int>(map_side) ? x : static_cast<int>(map_side) - 1);
  }
  int row(double b) const {
    const int y = static_cast<int>((180.0 - wrapped(b)) / 360.0 * map_side);
    return static_cast<int>(map_top) + (y < static_cast<int>(map_side) ? y : static_cast<int>(map_side) - 1);
  }
};

// The layout of a picture `width` by `height` device units at `scale`
// units a point, with room for a title when `title` is set; `whole` puts
// the map and the bar on whole units (pixels, or points, where a PDF shown
// at 72 dpi puts its pixels).  A map side under 32 units is no
// picture: map_side is 0 then.
inline Layout make_layout(int width, int height, double scale, bool title, bool whole) {
  Layout l;
  l.scale = scale;
  l.width = width;
  l.height = height;
  const double top = (kMarginTop + (title ? kTitleRoom : 0.0)) * scale;
  const double left = kMarginLeft * scale, bottom = kMarginBottom * scale;
  const double right = (kBarGap + kBarWidth + kBarRight) * scale;
  double side = std::fmin(width - left - right, height - top - bottom);
  if (whole) side = std::floor(side);
  if (!(side >= 32.0)) return l;
  double x0 = (width - (left + side + right)) / 2.0 + left;
  double y0 = (height - (top + side + bottom)) / 2.0 + top;
  double bar_left = x0 + side + kBarGap * scale, bar_width = kBarWidth * scale;
  if (whole) {
    x0 = std::round(x0);
    y0 = std::round(y0);
    bar_left = std::round(bar_left);
    bar_width = std::round(bar_width);
  }
  l.map_left = x0;
  l.map_top = y0;
  l.map_side = side;
  l.bar_left = bar_left;
  l.bar_width = bar_width;
  return l;
}

}  // namespace zan::hartab::plot
