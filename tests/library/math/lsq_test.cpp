#include "library/math/lsq.hpp"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "library/base/matrix.hpp"
#include "library/general/diag/options.hpp"
#include "library/math/mathconst.hpp"
#include "tests/support/child.hpp"
#include "tests/support/files.hpp"

namespace {

using namespace zan::math;
using zan::MatView;

const double kEps4 = std::ldexp(1.0, -23);
constexpr float kInfF = std::numeric_limits<float>::infinity();

double uniform(std::mt19937& g) { return static_cast<double>(g()) / 4294967296.0 * 2.0 - 1.0; }

// ---------------------------------------------------------------------------
// Models.  The fit calls back a plain routine, so each model reads its data
// from a global problem.

// Observations y_i = f(t_i; x) + noise, with the Jacobian row of f.
struct Problem {
  std::vector<double> t, y;
  std::function<double(double, const double*)> f;
  std::function<void(double, const double*, double*)> grad;  // df/dx_j
};
Problem g_problem;

void problem_model(int n, const double* x, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  nobs = static_cast<int>(g_problem.t.size());
  sum = 0.0;
  std::vector<double> row(static_cast<std::size_t>(n));
  MatView<double> d(dmat, n);
  for (std::size_t i = 0; i < g_problem.t.size(); ++i) {
    const double r = g_problem.y[i] - g_problem.f(g_problem.t[i], x);
    sum += r * r;
    if (mode != 1) continue;
    g_problem.grad(g_problem.t[i], x, row.data());
    for (int j = 1; j <= n; ++j) {
      vec[j - 1] += row[static_cast<std::size_t>(j - 1)] * r;
      for (int k = 1; k <= n; ++k)
        d(j, k) += row[static_cast<std::size_t>(j - 1)] * row[static_cast<std::size_t>(k - 1)];
    }
  }
}

// A linear problem y = A x: observation i is row i of A (nobs x n).
struct Linear {
  int nobs = 0, n = 0;
  std::vector<double> a, y;
};

Problem linear_problem(const Linear& l) {
  Problem p;
  for (int i = 0; i < l.nobs; ++i) p.t.push_back(i);
  p.y = l.y;
  const auto a = l.a;
  const int nobs = l.nobs, n = l.n;
  p.f = [a, nobs, n](double t, const double* x) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += a[static_cast<std::size_t>(j * nobs + static_cast<int>(t))] * x[j];
    return s;
  };
  p.grad = [a, nobs, n](double t, const double*, double* g) {
    for (int j = 0; j < n; ++j) g[j] = a[static_cast<std::size_t>(j * nobs + static_cast<int>(t))];
  };
  return p;
}

struct LinearCase {
  std::string what;
  Linear l;
};

std::vector<LinearCase> linear_cases() {
  std::vector<LinearCase> cases;
  auto make = [](const std::string& what, int nobs, int n, unsigned seed, auto&& shape) {
    std::mt19937 g(seed);
    Linear l;
    l.nobs = nobs;
    l.n = n;
    l.a.resize(static_cast<std::size_t>(nobs * n));
    MatView<double> A(l.a.data(), nobs);
    for (int i = 1; i <= nobs; ++i)
      for (int j = 1; j <= n; ++j) A(i, j) = shape(i, j, uniform(g));
    for (int i = 0; i < nobs; ++i) l.y.push_back(3.0 * uniform(g));
    return LinearCase{what, l};
  };
  cases.push_back(make("random 4", 50, 4, 1, [](int, int, double u) { return u; }));
  cases.push_back(make("random 16", 200, 16, 2, [](int, int, double u) { return u; }));
  cases.push_back(make("one parameter", 9, 1, 3, [](int, int, double u) { return u + 2.0; }));
  cases.push_back(
      make("graded columns", 60, 5, 4, [](int, int j, double u) { return u * std::pow(10.0, -0.75 * j); }));
  cases.push_back(make("nearly collinear", 40, 3, 5,
                       [](int i, int j, double u) { return j < 3 ? std::sin(i * 0.1) + 1e-4 * u * j : u; }));
  // A parameter without influence: its singular value is exactly 0 and its
  // direction is dropped from the pseudo-inverse.
  cases.push_back(make("zero column", 30, 4, 6, [](int, int j, double u) { return j == 3 ? 0.0 : u; }));
  return cases;
}

std::vector<double> dgelsd(const Linear& l) {
  auto a = l.a;
  auto b = l.y;
  std::vector<double> s(static_cast<std::size_t>(l.n));
  int rank = 0;
  EXPECT_EQ(LAPACKE_dgelsd(LAPACK_COL_MAJOR, l.nobs, l.n, 1, a.data(), l.nobs, b.data(), l.nobs, s.data(),
                           1e-12, &rank),
            0);
  b.resize(static_cast<std::size_t>(l.n));
  return b;
}

class Lsq : public ::testing::Test {
 protected:
  void SetUp() override { initmath(); }
};

struct Fit {
  std::vector<float> p, sigma;
  std::vector<double> shift;
};

Fit fit(std::vector<float> start) {
  const int n = static_cast<int>(start.size());
  Fit f{start, std::vector<float>(start.size(), -1.0f), std::vector<double>(start.size(), -1.0)};
  lsqlm(n, f.p.data(), f.sigma.data(), f.shift.data(), problem_model);
  return f;
}

TEST_F(Lsq, LinearModelsAgreeWithLapack) {
  for (const auto& c : linear_cases()) {
    SCOPED_TRACE(c.what);
    g_problem = linear_problem(c.l);
    const auto ref = dgelsd(c.l);
    const Fit f = fit(std::vector<float>(static_cast<std::size_t>(c.l.n), 0.0f));
    double scale = 0.0;
    for (double v : ref) scale = std::max(scale, std::fabs(v));
    for (int j = 0; j < c.l.n; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      EXPECT_NEAR(f.p[uj], ref[uj], 4.0 * kEps4 * scale) << "parameter " << j + 1;
      EXPECT_TRUE(std::isfinite(f.sigma[uj]));
      EXPECT_GE(f.sigma[uj], 0.0f);
    }
  }
}

// A Gauss-Newton reference in 8 bytes, each step solved by dgelsd.
std::vector<double> gauss_newton(std::vector<double> x) {
  const int n = static_cast<int>(x.size());
  const int m = static_cast<int>(g_problem.t.size());
  for (int it = 0; it < 100; ++it) {
    std::vector<double> j(static_cast<std::size_t>(m * n)), r(static_cast<std::size_t>(m)),
        row(static_cast<std::size_t>(n));
    for (int i = 0; i < m; ++i) {
      const double t = g_problem.t[static_cast<std::size_t>(i)];
      r[static_cast<std::size_t>(i)] = g_problem.y[static_cast<std::size_t>(i)] - g_problem.f(t, x.data());
      g_problem.grad(t, x.data(), row.data());
      for (int k = 0; k < n; ++k) j[static_cast<std::size_t>(k * m + i)] = row[static_cast<std::size_t>(k)];
    }
    std::vector<double> s(static_cast<std::size_t>(n));
    int rank = 0;
    LAPACKE_dgelsd(LAPACK_COL_MAJOR, m, n, 1, j.data(), m, r.data(), m, s.data(), 1e-12, &rank);
    for (int k = 0; k < n; ++k) x[static_cast<std::size_t>(k)] += r[static_cast<std::size_t>(k)];
  }
  return x;
}

struct NonlinearCase {
  std::string what;
  std::vector<double> truth;
  std::vector<float> start;
  double noise;
  std::function<double(double, const double*)> f;
  std::function<void(double, const double*, double*)> grad;
};

TEST_F(Lsq, NonlinearModelsReachTheOptimum) {
  auto expo = [](double t, const double* x) { return x[0] * std::exp(-x[1] * t) + x[2]; };
  auto expo_grad = [](double t, const double* x, double* g) {
    g[0] = std::exp(-x[1] * t);
    g[1] = -x[0] * t * std::exp(-x[1] * t);
    g[2] = 1.0;
  };
  auto gauss = [](double t, const double* x) {
    const double u = (t - x[1]) / x[2];
    return x[0] * std::exp(-0.5 * u * u);
  };
  auto gauss_grad = [](double t, const double* x, double* g) {
    const double u = (t - x[1]) / x[2];
    const double e = std::exp(-0.5 * u * u);
    g[0] = e;
    g[1] = x[0] * e * u / x[2];
    g[2] = x[0] * e * u * u / x[2];
  };
  const std::vector<NonlinearCase> cases = {
      {"exponential, exact", {5.0, 0.7, 1.0}, {3.0f, 0.3f, 0.0f}, 0.0, expo, expo_grad},
      {"exponential, noisy", {5.0, 0.7, 1.0}, {3.0f, 0.3f, 0.0f}, 0.05, expo, expo_grad},
      {"Gaussian, exact", {2.0, 4.0, 1.5}, {1.0f, 3.0f, 1.0f}, 0.0, gauss, gauss_grad},
      {"Gaussian, noisy, far start", {2.0, 4.0, 1.5}, {1.0f, 5.5f, 3.0f}, 0.02, gauss, gauss_grad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 g(42);
    g_problem = Problem{};
    g_problem.f = c.f;
    g_problem.grad = c.grad;
    for (int i = 0; i < 80; ++i) {
      const double t = 0.1 * i;
      g_problem.t.push_back(t);
      g_problem.y.push_back(c.f(t, c.truth.data()) + c.noise * uniform(g));
    }
    const Fit f = fit(c.start);
    const auto ref = gauss_newton(c.truth);
    for (std::size_t j = 0; j < ref.size(); ++j) {
      // The fit stops once the relative shifts are below 0.001.
      EXPECT_NEAR(f.p[j], ref[j], 1e-3 * std::fabs(ref[j])) << "parameter " << j + 1;
      EXPECT_GT(f.sigma[j], 0.0f);
      EXPECT_LT(f.sigma[j], c.noise == 0.0 ? 1e-3f : 0.5f);
    }
  }
}

// ---------------------------------------------------------------------------
// Small hand-made models for the rules of the iteration.

int g_calls = 0;
double g_curvature = 1.0;

// One observation set whose mean is 3: the start is already the optimum, so
// the trial sum equals the current one and must be accepted.
void mean_model(int, const double* x, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  const double y[5] = {1, 2, 3, 4, 5};
  nobs = 5;
  sum = 0.0;
  for (double v : y) sum += (v - x[0]) * (v - x[0]);
  if (mode == 1) {
    dmat[0] = 5.0;
    for (double v : y) vec[0] += v - x[0];
  }
}

TEST_F(Lsq, EqualSumIsAcceptedAndDeviationsFollow) {
  float p = 3.0f, sigma = 0.0f;
  double shift = -1.0;
  lsqlm(1, &p, &sigma, &shift, mean_model);
  EXPECT_EQ(p, 3.0f);
  EXPECT_EQ(shift, 0.0);
  // s^2 = 10 / (1 * 4); sigma = sqrt(|1/5| * s^2).
  EXPECT_EQ(sigma, static_cast<float>(std::sqrt(0.2 * static_cast<double>(2.5f))));
}

// Two parameters already at their optimum with so many observations that
// n (nobs - 1) does not fit a 4-byte integer: s^2 = 1.2e10 / 3e9 = 4.
void many_observations_model(int, const double*, int& nobs, double& sum, double* dmat, double*, int mode) {
  nobs = 1'500'000'001;
  sum = 1.2e10;
  if (mode == 1) dmat[0] = dmat[3] = 1.0;
}

TEST_F(Lsq, DivisorOfTheDeviationsDoesNotOverflow) {
  float p[2] = {1.0f, -2.0f}, sigma[2] = {};
  double shift[2] = {};
  lsqlm(2, p, sigma, shift, many_observations_model);
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(p[1], -2.0f);
  EXPECT_EQ(sigma[0], 2.0f);
  EXPECT_EQ(sigma[1], 2.0f);
}

// sum = x^2 near 0 and large beyond |x| = 2; the normal matrix is the given
// curvature and the right-hand side overshoots twentyfold, so the first
// steps are rejected and the damping grows from the smallest singular value.
void overshoot_model(int, const double* x, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  nobs = 10;
  sum = std::fabs(x[0]) <= 2.0 ? x[0] * x[0] : 1e6;
  if (mode == 1) {
    dmat[0] = g_curvature;
    vec[0] = -20.0 * g_curvature * x[0];
  }
}

// The same shape with a zero normal matrix: no singular value is usable,
// and the first trial is made to look worse.
void flat_model(int, const double* x, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  nobs = 10;
  sum = 1.0 + x[0] * x[0];
  if (mode == 0 && g_calls++ == 0) sum = 2.0;
  if (mode == 1) {
    dmat[0] = 0.0;
    vec[0] = 0.0;
  }
}

// Lines of the debug output that open a cycle.
std::vector<std::string> cycle_heads(const std::string& out) {
  std::vector<std::string> heads;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(" At cycle ")) heads.push_back(line);
  return heads;
}

zan::test::ChildResult run_debug(const std::function<void()>& f) {
  return zan::test::run_in_child([&] {
    initmath();
    zan::diag::setopt("DEBUG");
    f();
  });
}

TEST_F(Lsq, DampingStartsFromTheSmallestSingularValue) {
  struct Case {
    double curvature;
    const char* second_head;
  } cases[] = {
      {0.05, " At cycle    1 ( 1.0E-02)   1.00000"},   // t = trunc(log10 0.05) = -1
      {500.0, " At cycle    1 ( 1.0E+01)   1.00000"},  // t = 2
      {1.0, " At cycle    1 ( 1.0E-01)   1.00000"},    // t = 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curvature);
    const auto r = run_debug([&] {
      g_curvature = c.curvature;
      float p = 1.0f, sigma = 0.0f;
      double shift = 0.0;
      lsqlm(1, &p, &sigma, &shift, overshoot_model);
    });
    ASSERT_EQ(r.status, 0);
    const auto heads = cycle_heads(r.out);
    ASSERT_GE(heads.size(), 2u);
    EXPECT_EQ(heads[0], " At cycle    1 ( 0.0E+00)   1.00000");
    EXPECT_EQ(heads[1], c.second_head);
  }
  // Fitted in-process: it ends near 0 with finite results.
  g_curvature = 0.05;
  float p = 1.0f, sigma = 0.0f;
  double shift = 0.0;
  lsqlm(1, &p, &sigma, &shift, overshoot_model);
  EXPECT_LT(std::fabs(p), 1e-5f);
  EXPECT_TRUE(std::isfinite(sigma));
}

// With no positive singular value the damping starts from 1, never from
// log10(0).
TEST_F(Lsq, NoUsableSingularValueStartsTheDampingFromOne) {
  const auto r = run_debug([] {
    g_calls = 0;
    float p = 0.0f, sigma = 0.0f;
    double shift = 0.0;
    lsqlm(1, &p, &sigma, &shift, flat_model);
  });
  ASSERT_EQ(r.status, 0);
  const auto heads = cycle_heads(r.out);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[1], " At cycle    1 ( 1.0E-01)   0.00000");
  EXPECT_NE(r.out.find("\n Dumping vector  1\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Stops and reports.

double g_bad_value = 0.0;

// Every trial is a NaN sum: rejected until the damping overflows.  The
// normal matrix is large and negative, so the damped matrix stays far from
// overflow in the SVD until the damping itself does.
void nan_trial_model(int, const double* x, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  nobs = 3;
  sum = mode == 0 ? std::numeric_limits<double>::quiet_NaN() : 1.0 + x[0] * x[0];
  if (mode == 1) {
    dmat[0] = -8e307;
    vec[0] = -2.0 * x[0];
  }
}

// The right-hand side is not finite, so the shift is not either.
void bad_vec_model(int, const double*, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  nobs = 3;
  sum = 1.0;
  if (mode == 1) {
    dmat[0] = 2.0;
    vec[0] = g_bad_value;
  }
}

// A single observation.
void one_observation_model(int, const double* x, int& nobs, double& sum, double* dmat, double* vec,
                           int mode) {
  nobs = 1;
  sum = (x[0] - 2.0) * (x[0] - 2.0);
  if (mode == 1) {
    dmat[0] = 1.0;
    vec[0] = 2.0 - x[0];
  }
}

// Not a number in the normal matrix: the SVD cannot converge.
void nan_matrix_model(int, const double*, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  nobs = 4;
  sum = 1.0;
  if (mode == 1) {
    dmat[0] = std::numeric_limits<double>::quiet_NaN();
    dmat[1] = dmat[2] = 0.5;
    dmat[3] = 1.0;
    vec[0] = vec[1] = 1.0;
  }
}

TEST_F(Lsq, NonFiniteDampingOrShiftStopsWithTheLastAcceptedValues) {
  struct Case {
    const char* what;
    LsqModel model;
    double bad;
    std::string warning;
  } cases[] = {
      {"damping", nan_trial_model, 0.0,
       "\n     WARNING:  The scaling of Fc to Fo stopped because the damping factor \n"
       "               is no longer finite.  The last accepted scale factors are \n"
       "               kept.\n \n"},
      {"shift +inf", bad_vec_model, std::numeric_limits<double>::infinity(),
       "\n     WARNING:  The scaling of Fc to Fo stopped because the shift is no \n"
       "               longer finite.  The last accepted scale factors are kept.\n \n"},
      {"shift NaN", bad_vec_model, std::numeric_limits<double>::quiet_NaN(),
       "\n     WARNING:  The scaling of Fc to Fo stopped because the shift is no \n"
       "               longer finite.  The last accepted scale factors are kept.\n \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = zan::test::run_in_child([&] {
      initmath();
      g_bad_value = c.bad;
      float p = 1.5f, sigma = 0.0f;
      double shift = 0.0;
      lsqlm(1, &p, &sigma, &shift, c.model);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.warning);
    g_bad_value = c.bad;
    float p = 1.5f, sigma = 0.0f;
    double shift = 0.0;
    lsqlm(1, &p, &sigma, &shift, c.model);
    EXPECT_EQ(p, 1.5f);
  }
}

TEST_F(Lsq, OneObservationGivesInfiniteDeviations) {
  const auto r = zan::test::run_in_child([] {
    initmath();
    float p[1] = {0.0f}, sigma[1] = {0.0f};
    double shift[1] = {0.0};
    lsqlm(1, p, sigma, shift, one_observation_model);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "\n     WARNING:  The scaling of Fc to Fo had fewer than 2 observations, too \n"
            "               few to estimate the standard deviations of the scale \n"
            "               factors; they are set to infinity.\n \n");
  float p = 0.0f, sigma = 0.0f;
  double shift = 0.0;
  lsqlm(1, &p, &sigma, &shift, one_observation_model);
  EXPECT_EQ(p, 2.0f);
  EXPECT_EQ(sigma, kInfF);
}

TEST_F(Lsq, FailedSvdFallsBackToInversion) {
  // The fallback inverts the damped matrix; here it is not invertible either,
  // so the run ends with the inversion's report after the warning.
  const auto r = zan::test::run_in_child([] {
    initmath();
    float p[2] = {1.0f, 1.0f}, sigma[2];
    double shift[2];
    lsqlm(2, p, sigma, shift, nan_matrix_model);
  });
  EXPECT_EQ(r.status, 1);
  // The parameter number fills a field of four characters (three digits
  // and a blank) and " failed " follows it: two blanks after the number.
  EXPECT_TRUE(
      r.out.starts_with("\n     WARNING:  The scaling of Fc to Fo failed at the svd step.  The error \n"
                        "               code from svd indicates that parameter number   2  failed to \n"
                        "               converge in 30 cycles.  I will try a simple inversion.\n \n"))
      << r.out;
  EXPECT_TRUE(r.out.ends_with("\n Message:  INVERT called with singular matrix\n")) << r.out;
}

TEST_F(Lsq, TooManyParametersIsAnInternalError) {
  const auto r = zan::test::run_in_child([] {
    initmath();
    std::vector<float> p(17), sigma(17);
    std::vector<double> shift(17);
    lsqlm(17, p.data(), sigma.data(), shift.data(), mean_model);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      r.out.ends_with("\n Message:  LSQ LM asked to fit more parameters than it is configured \n"
                      "           for.  Edit zan/library/math and change Nmax to at least   17.\n"))
      << r.out;
}

// ---------------------------------------------------------------------------
// Debug tables, byte for byte.

std::string read_golden(const std::string& name) {
  return zan::test::file_bytes(zan::test::source_path("tests/library/math/golden/" + name));
}

// x2 has no influence (its singular value is dumped); x1 enters through
// atan, whose full steps overshoot at first.
void atan_model(int, const double* x, int& nobs, double& sum, double* dmat, double* vec, int mode) {
  nobs = 4;
  const double r = std::atan(x[0]);
  const double j = 1.0 / (1.0 + x[0] * x[0]);
  sum = r * r;
  if (mode == 1) {
    dmat[0] = j * j;
    vec[0] = -j * r;
  }
}

TEST(LsqDebug, TablesOfTwoParameters) {
  const auto r = run_debug([] {
    float p[2] = {2.0f, 0.0f}, sigma[2];
    double shift[2];
    lsqlm(2, p, sigma, shift, atan_model);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, read_golden("lsqlm_debug_2.txt"));
}

// Twelve parameters of a linear model, started within 0.05 % of its
// solution: one cycle, whose relative shifts already end the fit.
TEST(LsqDebug, TablesOfTwelveParameters) {
  const auto r = run_debug([] {
    Linear l;
    l.nobs = 14;
    l.n = 12;
    std::vector<double> truth;
    for (int j = 1; j <= 12; ++j) truth.push_back((j - 6.5) / 4.0);
    for (int j = 1; j <= 12; ++j)
      for (int i = 1; i <= 14; ++i) l.a.push_back(i == j ? 2.0 : (i + j) % 5 == 0 ? 0.5 : 0.0);
    for (int i = 1; i <= 14; ++i) {
      double y = 0.0;
      for (int j = 1; j <= 12; ++j)
        y += l.a[static_cast<std::size_t>((j - 1) * 14 + i - 1)] * truth[static_cast<std::size_t>(j - 1)];
      l.y.push_back(y);
    }
    g_problem = linear_problem(l);
    std::vector<float> p, sigma(12);
    for (double t : truth) p.push_back(static_cast<float>(t * 1.0005));
    std::vector<double> shift(12);
    lsqlm(12, p.data(), sigma.data(), shift.data(), problem_model);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, read_golden("lsqlm_debug_12.txt"));
}

TEST(LsqDebug, NothingWithoutTheOption) {
  const auto r = zan::test::run_in_child([] {
    initmath();
    zan::diag::clearopt("DEBUG");
    float p[2] = {2.0f, 0.0f}, sigma[2];
    double shift[2];
    lsqlm(2, p, sigma, shift, atan_model);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// ---------------------------------------------------------------------------
// Straight line.

TEST_F(Lsq, LineFit) {
  struct Case {
    std::string what;
    std::vector<float> x, y, w;
  } cases[] = {
      {"exact line", {0, 1, 2, 3}, {1, 3, 5, 7}, {1, 1, 1, 1}},
      {"scatter, unit weights",
       {0.5f, 1.5f, 2.0f, 4.0f, 7.0f},
       {1.0f, 2.5f, 2.0f, 5.5f, 7.5f},
       {1, 1, 1, 1, 1}},
      {"weighted", {0, 1, 2, 3, 4}, {0.3f, 1.1f, 1.7f, 3.4f, 3.9f}, {1, 4, 0.5f, 2, 9}},
      {"two points", {-1, 3}, {2, -6}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.x.size());
    float coef[2] = {};
    lsqline(c.x.data(), c.y.data(), c.w.data(), n, coef);
    // Reference: weighted rows sqrt(w) (1, x) against sqrt(w) y by dgelsd.
    std::vector<double> a(static_cast<std::size_t>(2 * n)), b(static_cast<std::size_t>(n)), s(2);
    for (int i = 0; i < n; ++i) {
      const double rw = std::sqrt(static_cast<double>(c.w[static_cast<std::size_t>(i)]));
      a[static_cast<std::size_t>(i)] = rw;
      a[static_cast<std::size_t>(n + i)] = rw * c.x[static_cast<std::size_t>(i)];
      b[static_cast<std::size_t>(i)] = rw * c.y[static_cast<std::size_t>(i)];
    }
    int rank = 0;
    ASSERT_EQ(LAPACKE_dgelsd(LAPACK_COL_MAJOR, n, 2, 1, a.data(), n, b.data(), n, s.data(), -1.0, &rank), 0);
    EXPECT_NEAR(coef[0], b[0], 8 * kEps4 * (1 + std::fabs(b[0])));
    EXPECT_NEAR(coef[1], b[1], 8 * kEps4 * (1 + std::fabs(b[1])));
  }
}

TEST(LsqReports, LineThroughEqualAbscissaeIsSingular) {
  const auto r = zan::test::run_in_child([] {
    initmath();
    const float x[3] = {2, 2, 2}, y[3] = {1, 2, 3}, w[3] = {1, 1, 1};
    float coef[2];
    lsqline(x, y, w, 3, coef);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("\n Message:  INVERT called with singular matrix\n")) << r.out;
}

}  // namespace
