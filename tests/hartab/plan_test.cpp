#include "hartab/plan.hpp"

#include <gtest/gtest.h>

#include "library/base/parallel.hpp"

namespace zan::hartab {
namespace {

TEST(SizeRule, ThreadsGoWhereTheyPay) {
  struct Case {
    int hmax;
    std::int64_t N, fits;
    int threads;
    FitPlan want;  // bytes not compared
  } cases[] = {
      // Many small fits: side by side, one thread each; the build of 9
      // coefficients is not worth a barrier, nor more than 3 of its
      // microsecond fits beside each other.
      {1, 1000, 1000, 8, {1, 1, 3, 1}},
      {2, 1000, 1000, 8, {1, 1, 8, 1}},
      {5, 500, 500, 15, {15, 2, 15, 1}},
      // Fewer fits than threads: the rest split each fit where n allows.
      {10, 2000, 2, 8, {8, 8, 2, 4}},
      {1, 50, 2, 8, {1, 1, 2, 1}},
      // The plain fit alone.
      {10, 2000, 0, 8, {8, 8, 1, 8}},
      {33, 100000, 0, 2, {2, 2, 1, 2}},
      {0, 5, 5, 1, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hmax " << c.hmax << " fits " << c.fits << " threads " << c.threads);
    const FitPlan p = plan_fits(c.hmax, c.N, c.fits, c.threads, c.threads - 1, std::nullopt);
    EXPECT_EQ(p.build_threads, c.want.build_threads);
    EXPECT_EQ(p.solve_threads, c.want.solve_threads);
    EXPECT_EQ(p.side_by_side, c.want.side_by_side);
    EXPECT_EQ(p.fit_threads, c.want.fit_threads);
    EXPECT_LE(p.side_by_side * p.fit_threads, c.threads);
    EXPECT_GE(p.ring, p.side_by_side);
    EXPECT_EQ(p.bytes, run_bytes(c.hmax, c.fits, p, c.threads - 1));
  }
}

TEST(SizeRule, ForcedTeamSplitsEveryFit) {
  const FitPlan p = plan_fits(1, 100, 100, 7, 6, std::nullopt, 3);
  EXPECT_EQ(p.build_threads, 3);
  EXPECT_EQ(p.solve_threads, 3);
  EXPECT_EQ(p.fit_threads, 3);
  EXPECT_EQ(p.side_by_side, 2);
  const FitPlan one = plan_fits(1, 100, 100, 2, 1, std::nullopt, 7);
  EXPECT_EQ(one.fit_threads, 2);
  EXPECT_EQ(one.side_by_side, 1);
}

TEST(SizeRule, MemoryBoundsTheFitsSideBySide) {
  const int hmax = 10, threads = 8;
  const FitPlan free_run = plan_fits(hmax, 2000, 2000, threads, 7, std::nullopt);
  ASSERT_EQ(free_run.side_by_side, 8);
  // Room for about three fits: fewer side by side, each with the threads set free.
  FitPlan one = free_run;
  one.side_by_side = 1;
  const std::uint64_t lane = (run_bytes(hmax, 2000, free_run, 7) - run_bytes(hmax, 2000, one, 7)) / 7;
  const std::uint64_t avail = run_bytes(hmax, 2000, one, 7) + 2 * lane + lane / 2;
  const FitPlan tight = plan_fits(hmax, 2000, 2000, threads, 7, avail);
  EXPECT_EQ(tight.side_by_side, 3);
  EXPECT_EQ(tight.fit_threads, 2);
  EXPECT_LE(tight.bytes, avail);
  // Not even one fit: the plan says what it would need.
  const FitPlan none = plan_fits(hmax, 2000, 2000, threads, 7, std::uint64_t{1000});
  EXPECT_EQ(none.side_by_side, 1);
  EXPECT_GT(none.bytes, 1000u);
}

TEST(SizeRule, ExactlyTheAvailableBytesKeepThePlan) {
  const FitPlan free_run = plan_fits(10, 2000, 2000, 8, 7, std::nullopt);
  ASSERT_EQ(free_run.side_by_side, 8);
  // A run that needs all there is runs as planned; one byte less, not.
  EXPECT_EQ(plan_fits(10, 2000, 2000, 8, 7, free_run.bytes).side_by_side, 8);
  EXPECT_EQ(plan_fits(10, 2000, 2000, 8, 7, free_run.bytes - 1).side_by_side, 7);
  // The threads chosen before the workers start: as many as fit, the
  // stacks of their workers counted.
  auto need = [](int t, int workers) { return plan_fits(10, 2000, 2000, t, workers, std::nullopt).bytes; };
  const std::uint64_t one = need(1, 0), two = need(2, 1);
  ASSERT_LT(one, two);
  EXPECT_EQ(threads_that_fit(8, need, one), 1);
  EXPECT_EQ(threads_that_fit(8, need, two - 1), 1);
  EXPECT_EQ(threads_that_fit(8, need, two), 2);
  EXPECT_EQ(threads_that_fit(8, need, free_run.bytes), 8);
}

TEST(SizeRule, MemoryCountsEveryPartAndSaturates) {
  FitPlan p;
  const std::uint64_t n = 9, vec = 8 * n, mat = 8 * n * n;
  const std::uint64_t base = run_bytes(1, 0, p, 0);
  EXPECT_GE(base, 2 * vec + 2 * mat);
  EXPECT_EQ(run_bytes(1, 0, p, 5) - base, 5 * kWorkerStackBytes);
  p.side_by_side = 2;
  p.ring = 8;
  EXPECT_GE(run_bytes(1, 10, p, 0) - base, 2 * (2 * vec + mat) + 8 * (16 * n + 2) - mat);
  EXPECT_EQ(run_bytes(1 << 20, 1, p, 0), ~std::uint64_t{0});
}

}  // namespace
}  // namespace zan::hartab
