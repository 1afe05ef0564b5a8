// Evaluates a table with the header itself, for the Python module's tests:
// reads H, the (2H+1)^2 coefficients, a count and that many angle pairs
// from standard input (numbers as hexadecimal floats or decimals) and
// writes, a line a point, f, df/da and df/db of with_gradient and f of
// operator(), as hexadecimal floats.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zan/fourier_table.hpp"

namespace {

bool next(double& x) {
  char buf[128];
  if (std::scanf("%127s", buf) != 1) return false;
  x = std::strtod(buf, nullptr);
  return true;
}

}  // namespace

int main() {
  double h = 0, count = 0;
  if (!next(h)) return 1;
  const std::size_t side = 2 * static_cast<std::size_t>(h) + 1;
  std::vector<double> c(side * side);
  for (double& x : c)
    if (!next(x)) return 1;
  const zan::FourierTable table(c.data(), c.size(), static_cast<int>(h));
  if (!next(count)) return 1;
  for (long i = 0; i < static_cast<long>(count); ++i) {
    double a = 0, b = 0;
    if (!next(a) || !next(b)) return 1;
    const auto g = table.with_gradient(a, b);
    std::printf("%a %a %a %a\n", g.f, g.df_da, g.df_db, table(a, b));
  }
  return 0;
}
