#include "hartab/plot_contour.hpp"

#include <cstddef>

namespace zan::hartab::plot {

std::vector<Segment> contour_segments(const std::vector<double>& values, int nx, int ny, double level) {
  std::vector<Segment> out;
  auto at = [&](int x, int y) {
    return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(x)];
  };
  for (int y = 0; y + 1 < ny; ++y) {
    for (int x = 0; x + 1 < nx; ++x) {
      // Corners counter-clockwise from the first: (x,y) (x+1,y) (x+1,y+1) (x,y+1).
      const double v[4] = {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)};
      const double cx[4] = {0.0, 1.0, 1.0, 0.0}, cy[4] = {0.0, 0.0, 1.0, 1.0};
      int code = 0;
      for (int i = 0; i < 4; ++i)
        if (v[i] >= level) code |= 1 << i;
      if (code == 0 || code == 15) continue;
      // The crossing on edge i, from corner i to corner i + 1.
      auto cross = [&](int i, double& px, double& py) {
        const int j = (i + 1) % 4;
        const double t = (level - v[i]) / (v[j] - v[i]);
        px = x + cx[i] + t * (cx[j] - cx[i]);
        py = y + cy[i] + t * (cy[j] - cy[i]);
      };
      auto piece = [&](int e0, int e1) {
        Segment s{};
        cross(e0, s.x0, s.y0);
        cross(e1, s.x1, s.y1);
        out.push_back(s);
      };
      // Edges crossed: edge i joins corners i and i + 1.
      int edges[4], n = 0;
      for (int i = 0; i < 4; ++i)
        if (((code >> i) & 1) != ((code >> ((i + 1) % 4)) & 1)) edges[n++] = i;
      if (n == 2) {
        piece(edges[0], edges[1]);
        continue;
      }
      // A saddle: all four edges crossed.  When the centre is on the side of
      // corner 0, corner 0's region joins corner 2's and the pieces cut off
      // corners 1 and 3; otherwise they cut off corners 0 and 2.
      const bool centre_high = (v[0] + v[1] + v[2] + v[3]) / 4.0 >= level;
      const bool zero_high = (code & 1) != 0;
      if (centre_high == zero_high) {
        piece(0, 1);  // around corner 1
        piece(2, 3);  // around corner 3
      } else {
        piece(3, 0);  // around corner 0
        piece(1, 2);  // around corner 2
      }
    }
  }
  return out;
}

}  // namespace zan::hartab::plot
