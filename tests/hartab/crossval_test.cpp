#include "hartab/crossval.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "library/base/parallel.hpp"
#include "library/math/inverse.hpp"
#include "tests/hartab/literal_reference.hpp"

namespace zan::hartab {
namespace {

// The storage of `count` lanes of fits with n coefficients: each lane's
// gradient, normal matrix and answer.
struct LaneStorage {
  std::vector<std::vector<double>> store;
  std::vector<FitArrays> lanes;
  LaneStorage(std::size_t count, std::size_t nv) : store(3 * count), lanes(count) {
    for (std::size_t l = 0; l < count; ++l) {
      for (std::size_t k = 0; k < 3; ++k) store[3 * l + k].resize(k == 1 ? nv * nv : nv);
      lanes[l] = {store[3 * l].data(), store[3 * l + 1].data(), store[3 * l + 2].data()};
    }
  }
};

std::vector<Sample> make_samples(std::int64_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f), value(-5.0f, 5.0f);
  std::vector<Sample> s;
  for (std::int64_t i = 0; i < count; ++i) s.push_back({angle(rng), angle(rng), value(rng)});
  s[3] = s[1];  // a repeated sample
  return s;
}

// A whole run in process: the full fit's list, then the left-out samples'
// lists with their numbers, as the plan splits the work.  The full fit is
// solved on its own, or `queued` as the queue's first fit (as hartab does).
struct RunResult {
  std::string text;
  std::vector<std::int64_t> order;
};

RunResult run_plan(const std::vector<Sample>& samples, int hmax, FitRange range, const FitPlan& plan,
                   std::int64_t stop_after = -1, bool slow_writer = false, bool queued = false) {
  const std::int64_t n = (2 * hmax + 1) * (2 * hmax + 1);
  const std::size_t nv = static_cast<std::size_t>(n), nm = nv * nv;
  std::vector<double> first(nv), second(nm), temp(nm), answer(nv);
  calc_derivatives(static_cast<std::int64_t>(samples.size()), samples.data(), hmax, 0.5f, first.data(),
                   second.data(), plan.build_threads);
  RunResult r;
  if (!queued) {
    temp = second;
    solve(temp.data(), first.data(), answer.data(), n, plan.solve_threads);
    FormattedList full;
    format_list(answer.data(), n, full);
    r.text = full.text;
  }
  LaneStorage lane_store(static_cast<std::size_t>(plan.side_by_side), nv);
  std::vector<FormattedList> ring(static_cast<std::size_t>(plan.ring));
  leave_one_out(
      samples.data(), hmax, first.data(), second.data(), range, plan, lane_store.lanes.data(), ring.data(),
      [&](std::int64_t i, const FormattedList& list) {
        if (slow_writer && i % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (i == 0) {
          // The full fit, before everything else.
          EXPECT_TRUE(queued && r.text.empty() && r.order.empty());
          r.text = list.text;
          return stop_after != 0;
        }
        r.order.push_back(i);
        r.text += "|" + list.text;
        return static_cast<std::int64_t>(r.order.size()) != stop_after;
      },
      queued);
  return r;
}

std::vector<std::int64_t> numbers(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> v;
  for (std::int64_t i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// Every split of the threads (inside fits, fits side by side, both) on
// every instruction set gives the one-thread bytes, the full fit solved in
// the queue beside the others included.
TEST(CrossValidation, ByteIdenticalOnEveryThreadCountAndSplit) {
  ASSERT_EQ(start_workers(7), 7);  // the count in effect, whatever the machine
  for (int hmax : {1, 5, 10}) {
    const auto samples = make_samples(hmax == 10 ? 30 : 60, static_cast<unsigned>(hmax));
    const FitRange range{hmax == 10 ? 20 : 5, static_cast<std::int64_t>(samples.size())};
    const std::int64_t N = static_cast<std::int64_t>(samples.size());
    const RunResult one =
        run_plan(samples, hmax, range, plan_fits(hmax, N, range.count(), 1, 0, std::nullopt, 1));
    ASSERT_EQ(one.order, numbers(range.first, range.last));
    for (const char* cap : test::literal::simd_caps)
      for (int threads : {2, 3, 7})
        for (int team : {1, 2, threads}) {
          if (team > threads) continue;
          SCOPED_TRACE(testing::Message() << "hmax " << hmax << " threads " << threads << " team " << team
                                          << " simd cap '" << cap << "'");
          test::literal::SimdCap simd(cap);
          const FitPlan plan = plan_fits(hmax, N, range.count() + 1, threads, 6, std::nullopt, team);
          ASSERT_EQ(plan.fit_threads, team);
          ASSERT_EQ(plan.side_by_side, threads / team);
          const RunResult r = run_plan(samples, hmax, range, plan, -1, false, true);
          EXPECT_EQ(r.order, one.order);
          EXPECT_TRUE(r.text == one.text);
        }
  }
}

TEST(CrossValidation, OrderedThroughATinyRingAndASlowWriter) {
  ASSERT_EQ(start_workers(7), 7);
  const auto samples = make_samples(40, 9);
  const FitRange range{2, 40};
  FitPlan plan = plan_fits(2, 40, range.count(), 1, 0, std::nullopt, 1);
  const RunResult want = run_plan(samples, 2, range, plan);
  for (int ring : {1, 2, 7}) {
    SCOPED_TRACE(ring);
    FitPlan p = plan_fits(2, 40, range.count(), 6, 6, std::nullopt, 1);
    ASSERT_EQ(p.side_by_side, 6);
    p.ring = ring;
    const RunResult r = run_plan(samples, 2, range, p, -1, true);
    EXPECT_EQ(r.order, numbers(2, 40));
    EXPECT_TRUE(r.text == want.text);
  }
}

TEST(CrossValidation, StopsWhenTheWriterSaysSo) {
  ASSERT_EQ(start_workers(4), 4);
  const auto samples = make_samples(50, 3);
  FitPlan p = plan_fits(1, 50, 50, 4, 3, std::nullopt, 1);
  const RunResult r = run_plan(samples, 1, {1, 50}, p, 3);
  EXPECT_EQ(r.order, numbers(1, 3));
  // One lane, without the queue, stops the same way.
  const RunResult alone_lane = run_plan(samples, 1, {1, 50}, plan_fits(1, 50, 50, 1, 0, std::nullopt), 3);
  EXPECT_EQ(alone_lane.order, numbers(1, 3));
  // An empty range writes nothing, or only the full fit when it is queued;
  // a stop at the full fit starts no other.
  const RunResult none = run_plan(samples, 1, {51, 50}, p);
  EXPECT_TRUE(none.order.empty());
  EXPECT_TRUE(none.text.size() > 2);
  const RunResult alone = run_plan(samples, 1, {51, 50}, p, -1, false, true);
  EXPECT_TRUE(alone.order.empty());
  EXPECT_TRUE(alone.text == none.text);
  const RunResult stopped = run_plan(samples, 1, {1, 50}, p, 0, false, true);
  EXPECT_TRUE(stopped.order.empty());
  EXPECT_TRUE(stopped.text == none.text);
}


// Storage obtained beforehand and the kept coefficients change no bit: the
// lists are those of a run that obtains its own, and each kept fit formats
// to its list.
TEST(CrossValidation, StorageGivenBeforehandAndKeptAnswers) {
  ASSERT_EQ(start_workers(4), 4);
  const auto samples = make_samples(30, 5);
  const int hmax = 3;
  const std::int64_t n = 49, N = 30;
  const FitRange range{1, N};
  const FitPlan plan = plan_fits(hmax, N, range.count() + 1, 4, 3, std::nullopt, 2);
  const RunResult want = run_plan(samples, hmax, range, plan, -1, false, true);
  const std::size_t nv = n, nm = nv * nv;
  std::vector<double> first(nv), second(nm);
  std::vector<float> build(calc_derivatives_work_bytes(hmax, plan.build_threads) / sizeof(float));
  calc_derivatives(N, samples.data(), hmax, 0.5f, first.data(), second.data(), plan.build_threads, build.data());
  std::vector<std::vector<double>> d(static_cast<std::size_t>(plan.side_by_side) * 4);
  std::vector<std::vector<float>> basis(static_cast<std::size_t>(plan.side_by_side));
  std::vector<FitArrays> lanes(static_cast<std::size_t>(plan.side_by_side));
  for (std::size_t l = 0; l < lanes.size(); ++l) {
    d[4 * l].resize(nv);
    d[4 * l + 1].resize(nm);
    d[4 * l + 2].resize(nv);
    d[4 * l + 3].resize(math::inverse_work_bytes(n, plan.fit_threads) / sizeof(double));
    basis[l].resize(nv);
    lanes[l].first = d[4 * l].data();
    lanes[l].second = d[4 * l + 1].data();
    lanes[l].scaled = d[4 * l + 2].data();
    lanes[l].work = d[4 * l + 3].data();
    lanes[l].basis = basis[l].data();
  }
  std::vector<FormattedList> ring(static_cast<std::size_t>(plan.ring));
  std::vector<double> answers(static_cast<std::size_t>(N + 1) * nv);
  std::string text;
  leave_one_out(
      samples.data(), hmax, first.data(), second.data(), range, plan, lanes.data(), ring.data(),
      [&](std::int64_t i, const FormattedList& list) {
        text += (i == 0 ? "" : "|") + list.text;
        return true;
      },
      true, answers.data());
  EXPECT_TRUE(text == want.text);
  std::string kept;
  for (std::int64_t t = 0; t <= N; ++t) {
    FormattedList l;
    format_list(answers.data() + t * n, n, l);
    kept += (t == 0 ? "" : "|") + l.text;
  }
  EXPECT_TRUE(kept == want.text);
}

// A fit or a delivery that throws stops the queue: the lanes waiting for
// room behind it give up, and the exception reaches the caller.
TEST(CrossValidation, AThrowStopsTheQueueWithoutAWaitingLane) {
  ASSERT_EQ(start_workers(5), 5);
  const auto samples = make_samples(60, 4);
  FitPlan p = plan_fits(1, 60, 60, 5, 4, std::nullopt, 1);
  ASSERT_EQ(p.side_by_side, 5);
  p.ring = 1;
  for (int at : {0, 2, 7}) {
    SCOPED_TRACE(at);
    const std::size_t nv = 9, nm = 81;
    std::vector<double> first(nv), second(nm);
    calc_derivatives(60, samples.data(), 1, 0.5f, first.data(), second.data(), 1);
    LaneStorage lane_store(5, nv);
    std::vector<FormattedList> ring(1);
    int delivered = 0;
    EXPECT_THROW(leave_one_out(samples.data(), 1, first.data(), second.data(), {1, 60}, p, lane_store.lanes.data(),
                               ring.data(),
                               [&](std::int64_t, const FormattedList&) {
                                 if (delivered++ == at) throw std::runtime_error("stop");
                                 return true;
                               }),
                 std::runtime_error);
    EXPECT_EQ(delivered, at + 1);
  }
}

// A cancel flag stops the queue at once: each lane finishes the fit it has
// and starts no other, though every list so far was delivered.
TEST(CrossValidation, ACancelStartsNoFurtherFit) {
  ASSERT_EQ(start_workers(5), 5);
  const auto samples = make_samples(60, 6);
  for (int lanes_wanted : {1, 5})
    for (bool at_start : {true, false}) {
      SCOPED_TRACE(testing::Message() << lanes_wanted << " lanes, cancelled at start " << at_start);
      const FitPlan p = plan_fits(1, 60, 61, lanes_wanted, 4, std::nullopt, 1);
      ASSERT_EQ(p.side_by_side, lanes_wanted);
      const std::size_t nv = 9, nm = 81;
      std::vector<double> first(nv), second(nm);
      calc_derivatives(60, samples.data(), 1, 0.5f, first.data(), second.data(), 1);
      LaneStorage lane_store(5, nv);
      std::vector<FormattedList> ring(static_cast<std::size_t>(p.ring));
      std::vector<double> answers(61 * nv, -1.0);
      auto computed = [&] {
        int c = 0;
        for (std::size_t t = 0; t < 61; ++t) c += answers[t * nv] != -1.0;
        return c;
      };
      std::atomic<bool> cancel{at_start};
      int when_cancelled = -1;
      leave_one_out(
          samples.data(), 1, first.data(), second.data(), {1, 60}, p, lane_store.lanes.data(), ring.data(),
          [&](std::int64_t, const FormattedList&) {
            if (!cancel.exchange(true)) {
              // The fits in progress end long before this.
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
              when_cancelled = computed();
            }
            return true;
          },
          true, answers.data(), &cancel);
      EXPECT_EQ(computed(), at_start ? 0 : when_cancelled);
      if (!at_start) {
        EXPECT_LT(when_cancelled, 61);
      }
    }
}
}  // namespace
}  // namespace zan::hartab
