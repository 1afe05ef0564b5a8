// Where hartab-plot puts things in its picture (pixels, origin top left):
// the map of f, one pixel a degree, a from -180 at its left to 180 at its
// right and b from 180 at its top to -180 at its bottom; the colour bar at
// its right, its maximum at the top.
#pragma once

namespace zan::hartab::plot {

constexpr int kWidth = 660;
constexpr int kHeight = 470;
constexpr int kMapLeft = 90;
constexpr int kMapTop = 30;
constexpr int kMapSide = 360;
constexpr int kBarLeft = kMapLeft + kMapSide + 30;
constexpr int kBarWidth = 20;

// The pixel column of angle a and the pixel row of angle b, for angles in
// -180..180 (180 itself falls on the last column or row).
constexpr int map_column(double a) {
  const int x = static_cast<int>(a + 180.0);
  return kMapLeft + (x < kMapSide ? x : kMapSide - 1);
}
constexpr int map_row(double b) {
  const int y = static_cast<int>(180.0 - b);
  return kMapTop + (y < kMapSide ? y : kMapSide - 1);
}

}  // namespace zan::hartab::plot
