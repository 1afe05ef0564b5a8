// Where hartab-plot puts things in its picture (pixels, origin top left):
// the map of f, one pixel a degree, a from -180 at its left to 180 at its
// right and b from 180 at its top to -180 at its bottom; the colour bar at
// its right, its maximum at the top.
#pragma once

#include <cmath>

namespace zan::hartab::plot {

constexpr int kWidth = 660;
constexpr int kHeight = 470;
constexpr int kMapLeft = 90;
constexpr int kMapTop = 30;
constexpr int kMapSide = 360;
constexpr int kBarLeft = kMapLeft + kMapSide + 30;
constexpr int kBarWidth = 20;

// An angle brought into -180..180 (the series is periodic).  fmod is exact,
// so even an angle of 1e300 lands where its remainder says.
inline double wrapped(double x) {
  double r = std::fmod(x, 360.0);
  if (r >= 180.0) r -= 360.0;
  if (r < -180.0) r += 360.0;
  return r;
}

// The pixel column of angle a and the pixel row of angle b, for any finite
// angle (180 is -180 again: the first column, the last row).
inline int map_column(double a) {
  const int x = static_cast<int>(wrapped(a) + 180.0);
  return kMapLeft + (x < kMapSide ? x : kMapSide - 1);
}
inline int map_row(double b) {
  const int y = static_cast<int>(180.0 - wrapped(b));
  return kMapTop + (y < kMapSide ? y : kMapSide - 1);
}

}  // namespace zan::hartab::plot
