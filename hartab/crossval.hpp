// The fits of hartab: one solution of the normal equations, and the
// leave-one-out fits as a queue.  Each of the fits side by side takes the
// next left-out sample when it has finished its last one; finished lists
// wait in a small ring, and whichever thread finds the next list in sample
// order ready writes it (one at a time), so lists leave as soon as they can
// and always in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "hartab/coefficient_list.hpp"
#include "hartab/fourier.hpp"
#include "hartab/plan.hpp"

namespace zan::hartab {

// answer = -(first^T matrix^-1), the coefficients of one fit, with the
// literal inversion's and product's bits (the inverse itself is not
// stored); matrix is overwritten.
// `work` as for math::inverse_product.
void solve(double* matrix, const double* first, double* answer, std::int64_t n, int threads,
           double* work = nullptr);

// The working arrays of one fit in progress (n, n x n, n).  The last three
// are optional storage obtained beforehand (the downdate's basis values, n
// floats and n doubles, and the inversion's math::inverse_work_bytes for
// plan.fit_threads); without them each fit obtains its own.
struct FitArrays {
  double* first = nullptr;
  double* second = nullptr;
  double* answer = nullptr;
  float* basis = nullptr;
  double* scaled = nullptr;
  double* work = nullptr;
};

// The samples left out in turn, first to last (1-based, inclusive).
struct FitRange {
  std::int64_t first = 1;
  std::int64_t last = 0;
  std::int64_t count() const { return last >= first ? last - first + 1 : 0; }
};

// Called with each left-out sample's list in sample order, one call at a
// time; false stops the queue: no further fit is started.
using DeliverList = std::function<bool(std::int64_t sample, const FormattedList& list)>;

// The leave-one-out fits of `range` from the full equations (first,
// second) of the samples: plan.side_by_side fits at a time in `lanes` (that
// many), plan.fit_threads threads inside each, finished lists held in
// `ring` (plan.ring of them, their text storage reused).  With `full_fit`
// the full fit is the queue's first, delivered as sample 0, so that it is
// solved beside the first left-out fits rather than before them (the plan
// then counts it among the fits).  With `answers` (count x n, count the
// fits including the full one) fit t's coefficients are kept there.  A
// fit that throws stops the queue; the others finish theirs and the
// exception reaches the caller.  Once `cancel` (when given) reads true, no
// further fit starts, whether or not its lists were delivered.
void leave_one_out(const Sample* samples, int hmax, const double* first, const double* second, FitRange range,
                   const FitPlan& plan, FitArrays* lanes, FormattedList* ring, const DeliverList& deliver,
                   bool full_fit = false, double* answers = nullptr,
                   const std::atomic<bool>* cancel = nullptr);

}  // namespace zan::hartab
