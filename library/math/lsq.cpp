/*
 * Fits parameters to a caller's model by damped least squares, and straight lines by weighted
 * normal equations. Each cycle of the general fit damps the model's matrix, inverts it through
 * singular values or, if that fails, by elimination, and tries the resulting shift. A step that
 * does not raise the sum is accepted and the matrix rebuilt; any other is undone and retried with
 * more damping. Parameters and their sigmas come from the last accepted point and the last inverse
 * formed.
 */
#include "library/math/lsq.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "library/base/format.hpp"
#include "library/base/matrix.hpp"
#include "library/base/output.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/options.hpp"
#include "library/general/diag/report.hpp"
#include "library/math/invert.hpp"
#include "library/math/matmul.hpp"
#include "library/math/svd.hpp"

namespace zan::math {

namespace {

using Mat = std::array<double, Nmax * Nmax>;
using Vec = std::array<double, Nmax>;

// The thresholds are the 4-byte constants of the fit, widened.
const double kDiscard = static_cast<double>(1.0e-18f);
const double kRelative = static_cast<double>(0.001f);
const double kAbsolute = static_cast<double>(1.0e-6f);

// Width of the blank line that opens the tables of the first cycle.
constexpr std::size_t kBlankLine = 80;

// --- Messages -------------------------------------------------------------

std::string too_many_message(int n) {
  return "LSQ LM asked to fit more parameters than it is configured for.  Edit zan/library/math "
         "and change Nmax to at least " +
         fmt_i(n, 4) + ".";
}

std::string svd_failed_message(int ierr) {
  return "The scaling of Fc to Fo failed at the svd step.  The error code from svd indicates "
         "that parameter number " +
         fmt_i(ierr, 3) + " " + " failed " + "to converge in 30 cycles.  I will try a simple inversion.";
}

std::string not_finite_message(std::string_view what) {
  std::string s = "The scaling of Fc to Fo stopped because the ";
  s += what;
  s += " is no longer finite.  The last accepted scale factors are kept.";
  return s;
}

std::string few_observations_message() {
  return "The scaling of Fc to Fo had fewer than 2 observations, too few to estimate the "
         "standard deviations of the scale factors; they are set to infinity.";
}

// --- Debug tables ---------------------------------------------------------

bool debugging() { return diag::optset("DEBUG") == 1; }

void put_values_e(std::string& s, const double* v, int count, int w, int d) {
  for (int i = 0; i < count; ++i) put_e(s, v[i], w, d, 1);
}

// A blank, then the values ten to a line.
void put_wrapped(const double* v, int count) {
  // Breaking before a value rather than after it avoids an empty last line: 10 values fill one
  // line, 12 give lines of 10 and 2. Only the first line has the leading blank.
  std::string s = " ";
  for (int i = 0; i < count; ++i) {
    if (i > 0 && i % 10 == 0) {
      out().line(s);
      s.clear();
    }
    put_e(s, v[i], 10, 2, 1);
  }
  out().line(s);
}

// k advances only on accepted steps, so a rejected step prints the same cycle number again with a
// larger lambda.
void debug_head(int k, double lambda, int n, const Vec& x, double sum) {
  Output& o = out();
  if (k == 1) o.line(std::string(kBlankLine, ' '));
  std::string s = " At cycle ";
  put_i(s, k, 4);
  s += " (";
  put_e(s, lambda, 8, 1, 1);
  s += ")";
  for (int i = 0; i < n; ++i) put_f(s, x[static_cast<std::size_t>(i)], 10, 5);
  o.line(s);
  s = " Sum: ";
  put_e(s, sum, 15, 7, 1);
  o.line(s);
}

// Called once lambda is on the diagonal, so the damped matrix is what gets printed.
void debug_dmat(int n, const Mat& dmat) {
  Output& o = out();
  MatView<const double> a(dmat.data(), n);
  o.end_line();
  o.line(" DMAT (after normalization):");
  for (int i = 1; i <= n; ++i) {
    std::string s = " ";
    for (int j = 1; j <= n; ++j) put_e(s, a(i, j), 15, 7, 1);
    o.line(s);
  }
}

void debug_svd(int n, const Vec& w, const Mat& v) {
  Output& o = out();
  o.end_line();
  o.line(std::string(7, ' ') + "sv" + std::string(35, ' ') + "v");
  for (int i = 1; i <= n; ++i) {
    std::string s = " ";
    put_e(s, w[static_cast<std::size_t>(i - 1)], 15, 7, 1);
    s += "   ";
    // v is stored by columns, so each printed line pairs a singular value with its own column of
    // v.
    put_values_e(s, &v[static_cast<std::size_t>((i - 1) * n)], n, 15, 7);
    o.line(s);
  }
  o.line(" ");
}

void debug_dump(int i) {
  std::string s = " Dumping vector ";
  put_i(s, i, 2);
  out().line(s);
}

void debug_solve(int n, const Mat& imat, const Vec& vec) {
  Output& o = out();
  MatView<const double> a(imat.data(), n);
  o.end_line();
  o.line(" Pseudoinverse (IMat): ");
  Vec row{};
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) row[static_cast<std::size_t>(j - 1)] = a(i, j);
    put_wrapped(row.data(), n);
  }
  o.end_line();
  o.line(" Derivative (VEC): ");
  put_wrapped(vec.data(), n);
}

void debug_shift(int n, const double* shift) {
  Output& o = out();
  o.end_line();
  std::string s = " Proposed Shift (Shift): ";
  put_values_e(s, shift, n, 10, 2);
  o.line(s);
  o.end_line();
}

void debug_rejected(double sum, double trial) {
  Output& o = out();
  std::string s = "Increasing Lamda.  Sum went from ";
  put_e(s, sum, 15, 7, 1);
  s += " to ";
  put_e(s, trial, 15, 7, 1);
  o.line(s);
  o.end_line();
  s = " The difference is ";
  put_e(s, trial - sum, 15, 7, 1);
  o.line(s);
}

void debug_cycles(int k) {
  Output& o = out();
  o.end_line();
  std::string s = " ";
  put_i(s, k, 4);
  s += " cycles required to determine scale factors.";
  o.line(s);
}

// --- The fit --------------------------------------------------------------

bool all_finite(int n, const double* v) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Either test suffices, but it must hold for every parameter. With x = 2 a shift of 0.001 passes
// the relative test (0.0005); with x = 1e-5 a shift of 5e-7 fails it (0.05) but passes the
// absolute one. x already includes the shift.
bool converged(int n, const Vec& x, const double* shift) {
  bool relative = true;
  bool absolute = true;
  for (int j = 0; j < n; ++j) {
    const double xj = x[static_cast<std::size_t>(j)];
    // A parameter at exactly zero is left out of the relative test, which avoids dividing by zero.
    if (xj != 0.0 && std::fabs(shift[j] / xj) > kRelative) relative = false;
    if (std::fabs(shift[j]) > kAbsolute) absolute = false;
  }
  return relative || absolute;
}

void add_to_diagonal(int n, Mat& a, double value) {
  MatView<double> m(a.data(), n);
  for (int i = 1; i <= n; ++i) m(i, i) = m(i, i) + value;
}

}  // namespace

// p supplies the starting values and receives the result; the work between is in double. `shift`
// is the caller's storage and ends holding the last step computed, whether or not it was accepted.
void lsqlm(int n, float* p, float* sigma, double* shift, LsqModel model) {
  if (n > Nmax) diag::internalerror(too_many_message(n));
  const auto un = static_cast<std::size_t>(std::max(n, 0));

  // Sized for Nmax but packed with leading dimension n, so the active block is the first n * n
  // values. The zero fill gives the first model call the same cleared dmat and vec as the later
  // ones.
  Mat dmat{}, u{}, v{}, ut{}, recip{}, vd{}, imat{}, scratch{};
  Vec x{}, trial_x{}, vec{}, w{}, rv1{}, scratch_vec{};

  for (std::size_t i = 0; i < un; ++i) x[i] = static_cast<double>(p[i]);
  int nobs = 0;
  double sum = 0.0;
  model(n, x.data(), nobs, sum, dmat.data(), vec.data(), 1);
  double lambda = 0.0;
  int k = 1;
  // The smallest singular value in use that the damping grows from: the
  // last positive, finite one an SVD gave, 1 before any.
  double wmin_used = 1.0;

  for (bool done = false; !done;) {
    const bool debug = debugging();
    if (debug) debug_head(k, lambda, n, x, sum);

    add_to_diagonal(n, dmat, lambda);
    if (debug) debug_dmat(n, dmat);

    int ierr = 0;
    svd(n, n, n, dmat.data(), w.data(), 1, u.data(), 1, v.data(), ierr, rv1.data());
    if (debug) debug_svd(n, w, v);

    if (ierr != 0) {
      diag::warning(svd_failed_message(ierr));
      // `invert` overwrites its input; a rejected step still needs dmat.
      scratch = dmat;
      // A singular matrix ends in an internal error here. This branch leaves wmin_used at its
      // earlier value.
      invert(scratch.data(), imat.data(), n, n);
    } else {
      double wmax = -99999.0;
      for (std::size_t i = 0; i < un; ++i) wmax = std::max(wmax, w[i]);
      double wmin = wmax;
      // Only values above lambda count, since damping alone lifts a null direction to about
      // lambda. With lambda 0.1 and values 5, 0.3 and 0.1, wmin is 0.3; if none qualifies it stays
      // at wmax.
      for (std::size_t i = 0; i < un; ++i)
        if (w[i] > lambda && w[i] < wmin) wmin = w[i];
      if (wmin > 0.0 && std::isfinite(wmin)) wmin_used = wmin;

      recip.fill(0.0);
      MatView<double> r(recip.data(), n);
      for (int i = 1; i <= n; ++i) {
        const double wi = w[static_cast<std::size_t>(i - 1)];
        // A direction whose singular value is negligible beside the largest keeps a zero
        // reciprocal, so it adds nothing to the shift instead of blowing it up.
        if (wi > kDiscard * wmax) {
          r(i, i) = 1.0 / wi;
        } else if (debug) {
          debug_dump(i);
        }
      }
      transpose8(u.data(), ut.data(), n, n);
      // Forms V diag(1/w) U^T, the pseudoinverse of the damped matrix.
      matmul8(v.data(), n, n, recip.data(), n, n, vd.data());
      matmul8(vd.data(), n, n, ut.data(), n, n, imat.data());
    }

    if (debug) debug_solve(n, imat, vec);
    MatView<const double> im(imat.data(), n);
    for (int i = 1; i <= n; ++i) {
      double s = 0.0;
      for (int j = 1; j <= n; ++j) s = s + im(i, j) * vec[static_cast<std::size_t>(j - 1)];
      shift[i - 1] = s;
    }
    if (debug) debug_shift(n, shift);
    // Tested before x is touched, so leaving the loop keeps the last accepted parameters.
    if (!all_finite(n, shift)) {
      diag::warning(not_finite_message("shift"));
      break;
    }

    for (std::size_t i = 0; i < un; ++i) trial_x[i] = x[i] + shift[i];
    int trial_nobs = 0;
    double trial_sum = 0.0;
    // Only trial_sum is used from this call. The scratch arguments keep dmat and vec intact in
    // case the step is rejected.
    model(n, trial_x.data(), trial_nobs, trial_sum, scratch.data(), scratch_vec.data(), 0);

    // Written as a negation so that a NaN sum counts as a rejection; an equal sum is accepted.
    if (!(trial_sum <= sum)) {
      // Takes the old damping off again, because the next pass adds the new lambda to the same
      // dmat.
      add_to_diagonal(n, dmat, -lambda);
      if (debug) debug_rejected(sum, trial_sum);
      // The floor gets lambda away from zero, where multiplying by 10 would repeat the same step
      // for ever. For wmin_used = 250, t is 2 and the floor 10; for 0.05, t is -1 and the floor
      // 0.01. Repeated rejections end when lambda overflows to infinity.
      const int t = static_cast<int>(std::trunc(std::log10(wmin_used)));
      lambda = std::max(10.0 * lambda, std::pow(10.0, t - 1));
      if (!std::isfinite(lambda)) {
        diag::warning(not_finite_message("damping factor"));
        break;
      }
    } else {
      x = trial_x;
      // Cleared so that no contribution from the previous point remains when the model fills them
      // again.
      dmat.fill(0.0);
      vec.fill(0.0);
      model(n, x.data(), nobs, sum, dmat.data(), vec.data(), 1);
      lambda = lambda / 10.0;
      k = k + 1;
      done = converged(n, x, shift);
    }
  }

  if (k > 5 && debugging()) debug_cycles(k);

  // This inverse belongs to the last damped matrix solved, formed before the final shift was
  // applied.
  MatView<const double> im(imat.data(), n);
  // One observation would make the divisor below zero.
  if (nobs <= 1) {
    diag::warning(few_observations_message());
    for (std::size_t j = 0; j < un; ++j) sigma[j] = std::numeric_limits<float>::infinity();
  } else {
    // The product is taken in double, so it cannot overflow an int. The variance is then rounded
    // to float before use, and fabs keeps a negative diagonal from giving a NaN sigma.
    const double divisor = static_cast<double>(n) * (static_cast<double>(nobs) - 1.0);
    const auto s2 = static_cast<float>(sum / divisor);
    for (int j = 1; j <= n; ++j)
      sigma[j - 1] = static_cast<float>(std::sqrt(std::fabs(im(j, j)) * static_cast<double>(s2)));
  }
  for (std::size_t j = 0; j < un; ++j) p[j] = static_cast<float>(x[j]);
}

// Fits y = coef[0] + coef[1] * x. For points (0, 1) and (1, 3) with unit weights the sums are s =
// 2, sx = 1, sxx = 1, sy = 4, sxy = 3, giving coefficients 1 and 2. Without two distinct x of
// nonzero weight the matrix is singular, which `invert` reports as an internal error.
void lsqline(const float* x, const float* y, const float* w, int n, float* coef) {
  double s = 0.0, sx = 0.0, sxx = 0.0, sy = 0.0, sxy = 0.0;
  for (int i = 0; i < n; ++i) {
    s = s + static_cast<double>(w[i]);
    // The products are formed in float and widened only for the sum, so their grouping affects the
    // last bits.
    sx = sx + static_cast<double>(x[i] * w[i]);
    sxx = sxx + static_cast<double>((x[i] * x[i]) * w[i]);
    sy = sy + static_cast<double>(y[i] * w[i]);
    sxy = sxy + static_cast<double>((x[i] * w[i]) * y[i]);
  }
  double a[4] = {s, sx, sx, sxx};
  double inv[4] = {};
  invert(a, inv, 2, 2);
  const double rhs[2] = {sy, sxy};
  for (int i = 0; i < 2; ++i) {
    float c = 0.0f;
    // inv is stored by columns, hence j * 2 + i; the running sum is rounded to float after each
    // term.
    for (int j = 0; j < 2; ++j) c = static_cast<float>(static_cast<double>(c) + inv[j * 2 + i] * rhs[j]);
    coef[i] = c;
  }
}

}  // namespace zan::math
