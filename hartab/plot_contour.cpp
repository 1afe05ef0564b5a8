#include "hartab/plot_contour.hpp"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace zan::hartab::plot {

namespace {

// A piece between two grid edges, each named by its number: 2 (y nx + x)
// for the edge from node (x, y) to (x + 1, y), one more for the edge from
// (x, y) to (x, y + 1).
struct Piece {
  std::int64_t e0, e1;
  Point p0, p1;
};

std::vector<Piece> pieces_of(const std::vector<double>& values, int nx, int ny, double level) {
  std::vector<Piece> out;
  auto at = [&](int x, int y) {
    return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(x)];
  };
  auto node = [&](int x, int y) { return static_cast<std::int64_t>(y) * nx + x; };
  // The crossing on an edge, always interpolated from its first node.
  auto across = [&](int x, int y) {
    const double t = (level - at(x, y)) / (at(x + 1, y) - at(x, y));
    return Point{x + t, static_cast<double>(y)};
  };
  auto down = [&](int x, int y) {
    const double t = (level - at(x, y)) / (at(x, y + 1) - at(x, y));
    return Point{static_cast<double>(x), y + t};
  };
  for (int y = 0; y + 1 < ny; ++y) {
    for (int x = 0; x + 1 < nx; ++x) {
      // Corners in turn: (x,y) (x+1,y) (x+1,y+1) (x,y+1); edge i joins
      // corner i to corner i + 1.
      const double v[4] = {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)};
      int code = 0;
      for (int i = 0; i < 4; ++i)
        if (v[i] >= level) code |= 1 << i;
      if (code == 0 || code == 15) continue;
      auto edge = [&](int i, std::int64_t& id) {
        switch (i) {
          case 0:
            id = 2 * node(x, y);
            return across(x, y);
          case 1:
            id = 2 * node(x + 1, y) + 1;
            return down(x + 1, y);
          case 2:
            id = 2 * node(x, y + 1);
            return across(x, y + 1);
          default:
            id = 2 * node(x, y) + 1;
            return down(x, y);
        }
      };
      auto piece = [&](int a, int b) {
        Piece p{};
        p.p0 = edge(a, p.e0);
        p.p1 = edge(b, p.e1);
        out.push_back(p);
      };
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
      if (centre_high == ((code & 1) != 0)) {
        piece(0, 1);
        piece(2, 3);
      } else {
        piece(3, 0);
        piece(1, 2);
      }
    }
  }
  return out;
}

}  // namespace

std::vector<Segment> contour_segments(const std::vector<double>& values, int nx, int ny, double level) {
  std::vector<Segment> out;
  for (const Piece& p : pieces_of(values, nx, ny, level)) out.push_back({p.p0.x, p.p0.y, p.p1.x, p.p1.y});
  return out;
}

std::vector<std::vector<Point>> contour_lines(const std::vector<double>& values, int nx, int ny,
                                              double level) {
  const std::vector<Piece> pieces = pieces_of(values, nx, ny, level);
  // Each edge is crossed by the pieces of at most two squares.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> by_edge;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    by_edge[pieces[i].e0].push_back(i);
    by_edge[pieces[i].e1].push_back(i);
  }
  std::vector<bool> used(pieces.size(), false);
  // The unused piece at the other side of `edge` from piece `from`, or -1.
  auto next = [&](std::int64_t edge, std::size_t from) -> std::ptrdiff_t {
    for (std::size_t j : by_edge[edge])
      if (j != from && !used[j]) return static_cast<std::ptrdiff_t>(j);
    return -1;
  };
  std::vector<std::vector<Point>> lines;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    // Forward from the piece's second end, then backward from its first.
    std::vector<Point> ahead{pieces[i].p0, pieces[i].p1};
    std::int64_t edge = pieces[i].e1;
    std::size_t at = i;
    for (std::ptrdiff_t j; (j = next(edge, at)) >= 0;) {
      const Piece& p = pieces[static_cast<std::size_t>(j)];
      used[static_cast<std::size_t>(j)] = true;
      const bool same = p.e0 == edge;
      ahead.push_back(same ? p.p1 : p.p0);
      edge = same ? p.e1 : p.e0;
      at = static_cast<std::size_t>(j);
    }
    std::vector<Point> behind;
    edge = pieces[i].e0;
    at = i;
    for (std::ptrdiff_t j; (j = next(edge, at)) >= 0;) {
      const Piece& p = pieces[static_cast<std::size_t>(j)];
      used[static_cast<std::size_t>(j)] = true;
      const bool same = p.e0 == edge;
      behind.push_back(same ? p.p1 : p.p0);
      edge = same ? p.e1 : p.e0;
      at = static_cast<std::size_t>(j);
    }
    std::vector<Point> line(behind.rbegin(), behind.rend());
    line.insert(line.end(), ahead.begin(), ahead.end());
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace zan::hartab::plot
