// The shared driver pieces of the three programs: the memory check at its
// boundary, the choice of threads under a limit, the weight's check.
#include "hartab/tool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hartab/plan.hpp"
#include "library/base/process.hpp"
#include "tests/support/child.hpp"

namespace {

using namespace zan::hartab;

TEST(MemoryCheck, ExactlyTheAvailableBytesFit) {
  // Returns: a run that needs all there is is accepted.
  check_memory_or_refuse("hmax 3", 123'456'789, 123'456'789);
  check_memory_or_refuse("hmax 3", 0, 0);
  check_memory_or_refuse("hmax 3", 5'000'000, std::nullopt);
  // One byte more is refused, with the figures.
  auto r = zan::test::run_in_child([] {
    zan::set_program_name("hartab");
    check_memory_or_refuse("hmax 3", 123'456'790, 123'456'789);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hartab: hmax 3 needs 123.5 MB of memory, but only 123.5 MB are available\n");
  // A saturated sum is no size, and no limit makes it fit.
  auto s = zan::test::run_in_child([] {
    zan::set_program_name("hartab");
    check_memory_or_refuse("hmax 19483", ~std::uint64_t{0}, std::nullopt);
  });
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.err, "hartab: hmax 19483 needs more memory than any machine has (2^64 bytes or more)\n");
}

TEST(MemoryCheck, ThreadsThatFit) {
  // 100 bytes of data and 10 a worker: t threads need 100 + 10 (t - 1).
  auto need = [](int, int workers) { return std::uint64_t{100} + 10 * static_cast<std::uint64_t>(workers); };
  struct Case {
    int wanted;
    std::optional<std::uint64_t> available;
    int want;
  } cases[] = {
      {8, std::nullopt, 8},  // nothing known: as asked
      {8, 170, 8},           // exactly fits
      {8, 169, 7},           // one worker's stack less
      {8, 105, 1},           // only the main thread
      {8, 99, 1},            // not even that: left to the check
      {1, 1000, 1},         {0, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(threads_that_fit(c.wanted, need, c.available), c.want);
  }
}

TEST(WeightCheck, NegativeWeightsAreRefused) {
  check_weight(0.0f);
  check_weight(-0.0f);
  check_weight(1e-45f);
  for (float wt : {-1.0f, -1e-45f, -3.0e38f}) {
    SCOPED_TRACE(wt);
    auto r = zan::test::run_in_child([wt] {
      zan::set_program_name("hartab-plot");
      check_weight(wt);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("hartab-plot: wt must be 0 or more, not -", 0), 0u) << r.err;
  }
}

}  // namespace
