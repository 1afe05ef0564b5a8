// Damped (Levenberg-Marquardt) least squares over a caller's model, solved
// through a singular-value pseudo-inverse, and the weighted straight-line
// fit.  Both reach `invert`, so `initmath` must have been called.
#pragma once

namespace zan::math {

// Most parameters `lsqlm` refines; its work matrices are held inside it.
inline constexpr int Nmax = 16;

// The caller's model, evaluated at x (n values): nobs = number of
// observations, sum = sum of squared residuals.  With mode 1, dmat (n x n,
// leading dimension n) and vec arrive zeroed and receive the normal matrix
// and right-hand side, so that the step solves dmat * shift = vec; with
// mode 0 only sum matters and dmat, vec are scratch.
using LsqModel = void (*)(int n, const double* x, int& nobs, double& sum, double* dmat, double* vec,
                          int mode);

// Refines p (n <= Nmax 4-byte values) until the shifts are small; sigma
// receives the estimated deviations and shift the last proposed shift.
// While the program option "DEBUG" is set, every cycle writes its tables.
// A trial is accepted when its sum is not above the current one (a NaN sum
// is a rejection); a rejection raises the damping from the smallest
// singular value in use (the last one an SVD gave that was positive and
// finite, else 1).  When the damping or the shift stops being finite the
// fit stops with a warning and keeps the last accepted parameters, so it
// cannot loop for ever.  An SVD that does not converge falls back, with a
// warning, to inverting a copy of the damped matrix.  With nobs <= 1 the
// deviations are +infinity, with a warning.  n > Nmax is an internal error.
void lsqlm(int n, float* p, float* sigma, double* shift, LsqModel model);

// coef(1) = intercept a, coef(2) = slope b minimising
// sum w_i (y_i - a - b x_i)^2 over the n points.  All abscissae equal (a
// singular system) ends the process through `invert`'s report.
void lsqline(const float* x, const float* y, const float* w, int n, float* coef);

}  // namespace zan::math
