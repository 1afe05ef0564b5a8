/*
 * Checks how the default thread count is chosen and how the worker pool runs loops and teams.
 * Cases that change the environment, the CPU affinity or the address space limit do so in a child
 * process, which answers through its exit status and output, so the test process keeps its own
 * settings. The other cases run in the test process and share one pool, so a case may find workers
 * that an earlier one started.
 */
#include "library/base/parallel.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "library/base/output.hpp"
#include "library/base/process.hpp"
#include "tests/support/child.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. That query has its own
// nested #if because a preprocessor without __has_feature could not parse it.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The thread count a child with OMP_NUM_THREADS = value (none when null)
// sees twice, on standard output, and what it wrote on standard error.
zan::test::ChildResult count_in_child(const char* value, int cpus_allowed = 0,
                                      const char* program = nullptr) {
  return zan::test::run_in_child([=] {
    if (program != nullptr) zan::set_program_name(program);
    if (value != nullptr) {
      setenv("OMP_NUM_THREADS", value, 1);
    } else {
      unsetenv("OMP_NUM_THREADS");
    }
    // Zero keeps the inherited mask; n limits the child to CPUs 0 to n-1. Status 7 marks a mask
    // the kernel refused.
    if (cpus_allowed > 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int c = 0; c < cpus_allowed; ++c) CPU_SET(c, &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) zan::terminate_process(7);
    }
    // Two calls in one process: the counts must agree, and a bad value must be warned about once,
    // not twice.
    const int a = zan::default_thread_count(), b = zan::default_thread_count();
    zan::out().put(std::to_string(a) + " " + std::to_string(b));
  });
}

TEST(ThreadCount, EnvironmentCappedAtTheUsableCpus) {
  const int cpus = zan::usable_cpus();
  ASSERT_GE(cpus, 1);
  const std::string all = std::to_string(cpus);
  // Blanks around a number are accepted, and a list counts by its first entry. 99999999999 exceeds
  // a 32-bit int and must still be capped, not refused. The 1000 case assumes at most 1000 usable
  // CPUs.
  struct Case {
    const char* value;
    int want;
  } cases[] = {
      {nullptr, cpus}, {"1", 1}, {" 1 ", 1}, {"1,4", 1}, {"1000", cpus}, {"99999999999", cpus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    auto r = count_in_child(c.value);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::to_string(c.want) + " " + std::to_string(c.want));
    EXPECT_EQ(r.err, "");
  }
  // The affinity mask bounds the default too.
  auto one = count_in_child(nullptr, 1);
  EXPECT_EQ(one.out, "1 1");
  auto capped = count_in_child("8", 1);
  EXPECT_EQ(capped.out, "1 1");
}

TEST(ThreadCount, BadValueWarnsOnceAndUsesTheDefault) {
  const std::string all = std::to_string(zan::usable_cpus());
  const std::string unit = all == "1" ? " thread" : " threads";
  // The whole value is refused: 2.5 and 4x begin with a digit, yet must not count as 2 or 4.
  for (const char* value : {"0", "-3", "2.5", "four", "", "4x"}) {
    SCOPED_TRACE(value);
    auto r = count_in_child(value);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, all + " " + all);
    EXPECT_EQ(r.err, "warning: OMP_NUM_THREADS=\"" + std::string(value) +
                         "\" is not a positive integer; using " + all + unit + "\n");
  }
  // Under the program's name, and a value from the environment is shown,
  // not obeyed: an escape sequence cannot reach the terminal.
  auto named = count_in_child("\x1b[2J\r7", 0, "hartab");
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "hartab: warning: OMP_NUM_THREADS=\"\\x1b[2J\\r7\" is not a positive integer; using " +
                           all + unit + "\n");
}

TEST(Pool, WorkersAreStartedOnceAndReused) {
  // More threads than most test machines have: explicit counts are honoured.
  ASSERT_EQ(zan::start_workers(7), 7);
  const int workers = zan::started_workers();
  // The caller is one of the seven, so six workers suffice; an earlier test may have started more.
  EXPECT_GE(workers, 6);
  for (int round = 0; round < 200; ++round) {
    std::vector<int> hits(1000, 0);
    zan::parallel_for(7, 1000, [&](std::int64_t b, std::int64_t e, int) {
      // No lock is needed while the ranges are disjoint. A gap leaves a 0 and an overlap can leave
      // a 2, so the comparison with all ones catches both.
      for (std::int64_t i = b; i < e; ++i) ++hits[static_cast<std::size_t>(i)];
    });
    ASSERT_EQ(hits, std::vector<int>(1000, 1));
  }
  EXPECT_EQ(zan::started_workers(), workers);
}

TEST(Pool, TeamsNestAndPhasesSeparate) {
  // Two outer members leading three each occupy six threads, leaders included, so seven are enough
  // to fill both inner teams.
  ASSERT_EQ(zan::start_workers(7), 7);
  // Two outer members each lead a team of three; every phase sees all of
  // its team's writes of the phase before, also when a member is late
  // enough for the others to fall asleep.
  std::vector<int> ok(2, 0);
  zan::Team outer(2);
  ASSERT_EQ(outer.size(), 2);
  outer.run([&](int o) {
    zan::Team inner(3);
    // The arrays follow the size actually granted, so a smaller team stays in bounds and fails at
    // the size check below.
    const int size = inner.size();
    std::vector<int> cell(static_cast<std::size_t>(size), 0);
    std::vector<int> good(static_cast<std::size_t>(size), 1);
    inner.run([&](int m) {
      for (int phase = 1; phase <= 20; ++phase) {
        if (m == 1 && phase % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cell[static_cast<std::size_t>(m)] = phase;
        // No member may read cell before all have stored this phase.
        inner.arrive_and_wait();
        for (int x : cell)
          if (x != phase) good[static_cast<std::size_t>(m)] = 0;
        // Without this second wait a fast member could store phase + 1 while another still
        // compares.
        inner.arrive_and_wait();
      }
    });
    int all = size == 3 ? 1 : 0;
    for (int g : good) all &= g;
    ok[static_cast<std::size_t>(o)] = all;
  });
  EXPECT_EQ(ok, (std::vector<int>{1, 1}));
}

TEST(Pool, RunTeamGivesEveryMemberTheTeam) {
  ASSERT_EQ(zan::start_workers(4), 4);
  std::vector<int> seen(4, 0);
  zan::run_team(4, [&](int w, zan::Team& team) {
    seen[static_cast<std::size_t>(w)] = team.size();
    team.arrive_and_wait();
  });
  EXPECT_EQ(seen, (std::vector<int>{4, 4, 4, 4}));
}

TEST(Pool, ExceptionOfAMemberReachesTheCaller) {
  // Three items on three threads are expected to give parts starting at 0, 1 and 2, so one part
  // throws.
  EXPECT_THROW(zan::parallel_for(3, 3,
                                 [](std::int64_t b, std::int64_t, int) {
                                   if (b == 2) throw std::runtime_error("part 2");
                                 }),
               std::runtime_error);
}

TEST(Pool, ThreadsThatCannotStartMeanFewerThreads) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
  auto r = zan::test::run_in_child([] {
    // Room for about two more worker stacks, then no more address space.
    rlimit lim{};
    getrlimit(RLIMIT_AS, &lim);
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    // The first statm field is the current address space in pages. Two and a half stacks on top
    // let a few workers start and make a later one fail; only the soft limit changes.
    lim.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                   5 * zan::kWorkerStackBytes / 2;
    if (setrlimit(RLIMIT_AS, &lim) != 0) zan::terminate_process(7);
    const int got = zan::start_workers(64);
    std::int64_t sum = 0;
    std::vector<std::int64_t> part(64, 0);
    // Still asks for 64 threads. However the items are shared out, the slots must add up to 0 + 1
    // + ... + 63 = 63 * 64 / 2 = 2016.
    zan::parallel_for(64, 64, [&](std::int64_t b, std::int64_t e, int t) {
      for (std::int64_t i = b; i < e; ++i) part[static_cast<std::size_t>(t)] += i;
    });
    for (auto p : part) sum += p;
    zan::out().put(std::to_string(got < 64) + " " + std::to_string(got >= 1) + " " + std::to_string(sum));
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 1 2016");
}

}  // namespace
