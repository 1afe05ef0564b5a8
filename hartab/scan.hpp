// Choosing the order and the weight of a fit: leave-one-out residuals in
// closed form from one factorisation per pair, instead of one refit per
// sample.  With psi_i the basis values of sample i (psi_i1 = 1) and
// M = Psi^T Psi + W (half of the fit's normal matrix, W the restraint's
// diagonal), the fit leaves e_i = v_i - psi_i^T c, and the refit without
// sample i would leave e_i / (1 - h_i) at sample i, h_i = psi_i^T M^-1 psi_i.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hartab/fourier.hpp"

namespace zan::hartab {

// hartab-scan's options as read: the orders and the weights listed, with
// each weight's text as given.
struct ScanOptions {
  std::vector<std::int32_t> orders;
  std::vector<float> weights;
  std::vector<std::string> wtexts;
};

// Declares hartab-scan's options (--hmax and --wt as lists), reads and
// checks them; a bad command line ends the process as the program does.
ScanOptions read_scan_options(int argc, char** argv);

// The orders of a list such as "1-12" or "0,2,4-6"; false with `error`
// naming the item when one is empty, no whole number, negative, a range
// that runs backwards, repeated, or too large to be stored at all.
bool parse_hmax_list(std::string_view text, std::vector<std::int32_t>& orders, std::string& error);

// The weights of a list such as "0.01,0.1,1,10" (4-byte values), with each
// item's text as given; false with `error` naming an item that is empty, no
// number, 0 or less, or repeated (by value).
bool parse_wt_list(std::string_view text, std::vector<float>& weights, std::vector<std::string>& texts,
                   std::string& error);

// The normal equations of order hmax without restraint (calc_derivatives
// with weight 0); every weight's equations are these plus its diagonal.
void scan_equations(std::int64_t nsamples, const Sample* atable, int hmax, double* first, double* second0,
                    int threads, float* work = nullptr);

// The fit's residuals e_i and the closed-form leave-one-out residuals of
// weight wt (> 0) from the equations of scan_equations.  `work` holds
// n x n doubles (n = (2 hmax + 1)^2).  False when the restrained matrix is
// not positive definite to working precision (then nothing is written).
// `scratch`, when given, holds (2 threads + 1) n doubles obtained
// beforehand (the coefficients and each thread's two vectors); else it
// obtains its own.
bool loo_residuals(std::int64_t nsamples, const Sample* atable, int hmax, float wt, const double* first,
                   const double* second0, double* work, double* fit, double* loo, int threads,
                   double* scratch = nullptr);

// Bytes scan_equations and loo_residuals need for order hmax, their arrays
// and the stacks of `workers` workers included, for the memory check.
std::uint64_t scan_bytes(std::int64_t nsamples, int hmax, int threads, int workers);

struct LooSummary {
  double rms_fit = 0.0;
  double rms_loo = 0.0;
  double max_abs_loo = 0.0;
};

// Root mean squares of both residuals and the largest leave-one-out one,
// summed in sample order.
LooSummary summarize(std::int64_t nsamples, const double* fit, const double* loo);

}  // namespace zan::hartab
