// The evaluator against the series hartab fits: a known series sampled on a
// grid, fitted without restraint, evaluated again between the grid points.
#include "zan/fourier_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "hartab/fourier.hpp"
#include "tests/support/child.hpp"

namespace {

constexpr double kRadian = 3.14159265358979323846 / 180.0;

// Coefficients of order H, falling with frequency so that every term counts
// but none overwhelms the 4-byte sample values.
std::vector<double> known_series(int H) {
  const int n = (2 * H + 1) * (2 * H + 1);
  std::vector<double> c(static_cast<std::size_t>(n));
  unsigned state = 12345u + static_cast<unsigned>(H);
  for (int j = 1; j <= n; ++j) {
    state = state * 1103515245u + 12345u;
    const double u = static_cast<double>((state >> 8) % 20001) / 10000.0 - 1.0;  // -1..1
    const int h = zan::hartab::index2h(H, j), k = zan::hartab::index2k(H, j);
    c[static_cast<std::size_t>(j - 1)] = j == 1 ? 0.7 : 0.2 * u / (1.0 + h * h + k * k);
  }
  return c;
}

// The series by its definition, one library call per term, with hartab's
// own numbering of the terms.
double direct(const std::vector<double>& c, int H, double a, double b) {
  double f = c[0];
  for (int j = 2; j <= static_cast<int>(c.size()); ++j) {
    const double x = (zan::hartab::index2h(H, j) * a + zan::hartab::index2k(H, j) * b) * kRadian;
    f += zan::hartab::is_real(j) ? 2.0 * c[static_cast<std::size_t>(j - 1)] * std::cos(x)
                                 : -2.0 * c[static_cast<std::size_t>(j - 1)] * std::sin(x);
  }
  return f;
}

// hartab's table of the series sampled every 5 degrees (5,184 samples, at
// least 4 per coefficient up to H = 12).
std::vector<double> fitted_table(const std::vector<double>& c, int H) {
  std::string input;
  char line[96];
  for (int a = -180; a < 180; a += 5) {
    for (int b = -180; b < 180; b += 5) {
      std::snprintf(line, sizeof line, "%d %d %.9g\n", a, b, direct(c, H, a, b));
      input += line;
    }
  }
  auto r = zan::test::run_hartab({"--hmax", std::to_string(H), "--wt", "0"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<double> table;
  const char* p = r.out.c_str();
  while (*p == '{' || *p == ',' || *p == ' ') {
    if (*p == '{' || *p == ',' || *p == ' ') ++p;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) break;
    table.push_back(v);
    p = end;
  }
  return table;
}

TEST(FourierTable, ReproducesTheFittedSeries) {
  for (int H : {0, 1, 4, 12}) {
    SCOPED_TRACE("H = " + std::to_string(H));
    const std::vector<double> c = known_series(H);
    const std::vector<double> table = fitted_table(c, H);
    ASSERT_EQ(table.size(), c.size());
    const zan::FourierTable t(table.data(), table.size(), H);
    EXPECT_EQ(t.hmax(), H);
    for (int i = 0; i < 400; ++i) {
      const double a = -180.0 + 0.9137 * i, b = 179.0 - 0.8731 * i * 1.37;
      ASSERT_NEAR(t(a, b), direct(c, H, a, b), 1e-5) << a << " " << b;
    }
  }
}

TEST(FourierTable, DerivativesAndBatchAgreeWithTheValues) {
  const int H = 10;
  const std::vector<double> c = known_series(H);
  const zan::FourierTable t(c.data(), c.size(), H);
  const double step = 1e-4;
  std::vector<double> as, bs;
  for (int i = 0; i < 50; ++i) {
    const double a = -175.0 + 7.3 * i, b = 160.0 - 6.1 * i;
    as.push_back(a);
    bs.push_back(b);
    const zan::FourierTable::Gradient g = t.with_gradient(a, b);
    EXPECT_NEAR(g.f, direct(c, H, a, b), 1e-12);
    EXPECT_NEAR(g.df_da, (t(a + step, b) - t(a - step, b)) / (2 * step), 1e-7);
    EXPECT_NEAR(g.df_db, (t(a, b + step) - t(a, b - step)) / (2 * step), 1e-7);
  }
  std::vector<double> out(as.size());
  t.evaluate(as.size(), as.data(), bs.data(), out.data());
  for (std::size_t i = 0; i < as.size(); ++i) EXPECT_EQ(out[i], t(as[i], bs[i]));
}

// The direct sum's derivatives per degree.
std::pair<double, double> direct_gradient(const std::vector<double>& c, int H, double a, double b) {
  double da = 0.0, db = 0.0;
  for (int j = 2; j <= static_cast<int>(c.size()); ++j) {
    const int h = zan::hartab::index2h(H, j), k = zan::hartab::index2k(H, j);
    const double x = (h * a + k * b) * kRadian;
    const double d = zan::hartab::is_real(j) ? -2.0 * c[static_cast<std::size_t>(j - 1)] * std::sin(x)
                                             : -2.0 * c[static_cast<std::size_t>(j - 1)] * std::cos(x);
    da += d * h * kRadian;
    db += d * k * kRadian;
  }
  return {da, db};
}

TEST(FourierTable, OrdersOnBothSidesOfTheStackScratch) {
  // Up to order 64 the multiples of the angles live on the stack, above it
  // on the heap: both against the series term by term.
  for (int H : {64, 65}) {
    SCOPED_TRACE("H = " + std::to_string(H));
    const std::vector<double> c = known_series(H);
    const zan::FourierTable t(c.data(), c.size(), H);
    for (int i = 0; i < 40; ++i) {
      const double a = -179.5 + 8.97 * i, b = 178.25 - 9.11 * i;
      ASSERT_NEAR(t(a, b), direct(c, H, a, b), 1e-11) << a << " " << b;
      const auto g = t.with_gradient(a, b);
      const auto [da, db] = direct_gradient(c, H, a, b);
      ASSERT_NEAR(g.df_da, da, 1e-11) << a << " " << b;
      ASSERT_NEAR(g.df_db, db, 1e-11) << a << " " << b;
    }
  }
}

TEST(FourierTable, SizesAreChecked) {
  // A compiled-in table takes its order from its size.
  const std::array<double, 9> nine{0.5, 0.1, -0.2, 0.3, 0.0, 0.05, 0.01, -0.02, 0.04};
  const zan::FourierTable from_array(nine);
  const zan::FourierTable from_pointer(nine.data(), nine.size(), 1);
  EXPECT_EQ(from_array.hmax(), 1);
  EXPECT_EQ(from_array(12.0, -34.0), from_pointer(12.0, -34.0));
  EXPECT_EQ(zan::FourierTable(std::array<double, 1>{2.5})(1.0, 2.0), 2.5);
  try {
    zan::FourierTable bad(nine.data(), nine.size(), 2);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "zan::FourierTable: order 2 needs 25 coefficients, not 9");
  }
  EXPECT_THROW(zan::FourierTable(nine.data(), nine.size(), -1), std::invalid_argument);
}

}  // namespace
