#include "hartab/crossval.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

#include "library/base/parallel.hpp"
#include "library/math/inverse.hpp"

namespace zan::hartab {

void solve(double* matrix, const double* first, double* answer, std::int64_t n, int threads, double* work) {
  math::inverse_product(matrix, first, answer, n, threads, work);
  for (std::int64_t i = 0; i < n; ++i) answer[i] = -answer[i];
}

void leave_one_out(const Sample* samples, int hmax, const double* first, const double* second, FitRange range,
                   const FitPlan& plan, FitArrays* lanes, FormattedList* ring, const DeliverList& deliver,
                   bool full_fit, double* answers, const std::atomic<bool>* cancel) {
  const std::int64_t lead = full_fit ? 1 : 0;
  const std::int64_t count = range.count() + lead;
  if (count <= 0) return;
  const std::int64_t n =
      (2 * static_cast<std::int64_t>(hmax) + 1) * (2 * static_cast<std::int64_t>(hmax) + 1);
  const std::int64_t slots = std::max(plan.ring, 1);
  auto sample_of = [&](std::int64_t t) { return t < lead ? std::int64_t{0} : range.first + t - lead; };
  // Fit t into lane a; its coefficients.
  auto compute = [&](FitArrays& a, std::int64_t t) {
    if (t < lead) {
      std::copy(first, first + n, a.first);
      std::copy(second, second + n * n, a.second);
    } else {
      perturb_derivatives(samples[sample_of(t) - 1], hmax, first, second, a.first, a.second,
                          plan.fit_threads, a.basis, a.scaled);
    }
    double* answer = answers != nullptr ? answers + t * n : a.answer;
    solve(a.second, a.first, answer, n, plan.fit_threads, a.work);
    return static_cast<const double*>(answer);
  };
  const int side_by_side = static_cast<int>(std::clamp<std::int64_t>(plan.side_by_side, 1, count));
  if (side_by_side == 1) {
    // One lane: every fit in order, delivered as soon as it is formatted.
    for (std::int64_t t = 0; t < count; ++t) {
      if (cancel != nullptr && cancel->load()) return;
      format_list(compute(lanes[0], t), n, ring[0]);
      if (!deliver(sample_of(t), ring[0])) return;
    }
    return;
  }

  // Fits are numbered t = 0 .. count - 1: the full fit first when asked
  // for, then the samples from range.first.  Slot t % slots
  // holds fit t once its `filled` entry reads t + 1.
  std::atomic<std::int64_t> next{0};         // the next fit to take
  std::atomic<std::int64_t> written{0};      // fits delivered (or dropped after a stop)
  std::atomic<std::uint32_t> deliveries{0};  // bumped after each; what room waiters sleep on
  std::atomic<bool> writing{false};          // someone is delivering
  std::atomic<bool> stop{false};
  const std::unique_ptr<std::atomic<std::int64_t>[]> filled(new std::atomic<std::int64_t>[slots]);
  for (std::int64_t k = 0; k < slots; ++k) filled[k].store(0);

  // Delivers every list that is next in order, until none is or another
  // thread has taken over; a list filled while the last deliverer let go is
  // seen by the one of the two that comes second.
  auto deliver_ready = [&] {
    while (!writing.exchange(true)) {
      for (std::int64_t w = written.load(); w < count && filled[w % slots].load() == w + 1;
           w = written.load()) {
        if (!stop.load() && !deliver(sample_of(w), ring[w % slots])) stop.store(true);
        written.store(w + 1);
        deliveries.fetch_add(1);
        deliveries.notify_all();
      }
      writing.store(false);
      const std::int64_t w = written.load();
      if (w >= count || filled[w % slots].load() != w + 1) return;
    }
  };

  Team team(side_by_side);
  team.run([&](int lane) {
    FitArrays& a = lanes[lane];
    try {
      for (;;) {
        if (cancel != nullptr && cancel->load()) stop.store(true);
        if (stop.load()) break;
        const std::int64_t t = next.fetch_add(1);
        if (t >= count) break;
        const double* answer = compute(a, t);
        // Room in the ring: fit t - slots has been delivered (or the queue
        // stopped, and this list will never be written).
        for (std::uint32_t d = deliveries.load(); written.load() <= t - slots && !stop.load();
             d = deliveries.load())
          wait_while_equal(deliveries, d);
        if (stop.load()) break;
        format_list(answer, n, ring[t % slots]);
        filled[t % slots].store(t + 1);
        deliver_ready();
      }
    } catch (...) {
      // Its fit will never be filled: wake whoever waits for room behind it.
      stop.store(true);
      deliveries.fetch_add(1);
      deliveries.notify_all();
      throw;
    }
  });
  deliver_ready();
}

}  // namespace zan::hartab
