// Contour lines of a surface sampled on a regular grid, by marching
// squares: each grid square whose corners lie on both sides of the level
// gives one or two straight pieces, their ends placed on the square's edges
// by linear interpolation.  A saddle (opposite corners on the same side)
// is resolved by the mean of the four corners.  A crossing is computed once
// for its grid edge, so the pieces of neighbouring squares meet exactly and
// join into lines.
#pragma once

#include <vector>

namespace zan::hartab::plot {

// A place in grid units: x counts columns, y rows, from the first node.
struct Point {
  double x, y;
};

// A piece of a contour line.
struct Segment {
  double x0, y0, x1, y1;
};

// The pieces of the level line f = level through the nx by ny nodes
// values[y * nx + x] (row after row).  A node equal to the level counts as
// above it, so a flat surface at the level gives no line.
std::vector<Segment> contour_segments(const std::vector<double>& values, int nx, int ny, double level);

// The same pieces joined into lines; a closed line ends at its first point
// again.
std::vector<std::vector<Point>> contour_lines(const std::vector<double>& values, int nx, int ny,
                                              double level);

}  // namespace zan::hartab::plot
