// How a run spends its threads and its memory.  This is the one place that
// decides how many threads work inside a fit and how many leave-one-out fits
// run side by side, and what the run then needs in memory; the numbers
// never depend on either.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace zan::hartab {

struct FitPlan {
  int build_threads = 1;    // the build of the full equations
  int solve_threads = 1;    // the solution of the full fit
  int side_by_side = 1;     // leave-one-out fits computed at a time
  int fit_threads = 1;      // threads inside each of them (downdate, elimination, substitution)
  int ring = 1;             // finished leave-one-out lists that may wait for the writer
  std::uint64_t bytes = 0;  // what the run needs, see run_bytes
};

// The size rule for a series of order hmax (n = (2 hmax + 1)^2
// coefficients), N samples and `fits` leave-one-out fits on
// `threads` threads (with `workers` workers started), shrunk until it needs
// no more than `available` bytes where that is known.  Small problems run
// whole fits side by side on one thread each; a fit gets more threads only
// where there are more threads than fits and its order makes them pay.
// `forced_team` > 0 gives every fit exactly that many threads (bounded by
// `threads`), so that tests split small fits too.  When even one fit at a
// time needs more than `available`, the plan's bytes say so.
FitPlan plan_fits(int hmax, std::int64_t N, std::int64_t fits, int threads, int workers,
                  std::optional<std::uint64_t> available, int forced_team = 0);

// Bytes a run of order hmax with the plan obtains: the full equations and
// answer, each side-by-side fit's gradient, matrix and answer, the
// build's and the inversions' own storage, the ring of finished lists and
// the stacks of `workers` workers; saturates at 2^64 - 1.  `fits` = 0 means
// the full fit alone.
std::uint64_t run_bytes(int hmax, std::int64_t fits, const FitPlan& plan, int workers);

// Bytes one fit of order hmax alone obtains (hartab-plot's): the gradient,
// the matrix and the answer, the build's storage on
// `build_threads` or the inversion's on `solve_threads` (whichever is
// larger), and the stacks of `workers` workers; saturates at 2^64 - 1.
// run_bytes with fits = 0 is this and the equations hartab keeps beside the
// matrix it inverts.
std::uint64_t full_fit_bytes(int hmax, int build_threads, int solve_threads, int workers);

// The threads to start for a run whose memory on `threads` threads with
// `workers` workers started is bytes(threads, workers): `wanted` when that
// fits `available` (or nothing is known), else the most that fit, down to
// one, so that a memory limit makes a run slower rather than refused.  One
// thread that does not fit is left to the memory check (tool.hpp).  Decided
// before any worker starts, counting the stacks of those that would.
int threads_that_fit(int wanted, const std::function<std::uint64_t(int threads, int workers)>& bytes,
                     std::optional<std::uint64_t> available);

// Threads that pay inside one fit of order n: the elimination's panels and
// row ranges must stay large against the cost of a barrier.
int fit_team_limit(std::int64_t n);

}  // namespace zan::hartab
