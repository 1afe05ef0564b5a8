// The program as its users run it: options, framing of the output, errors
// and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/base/output.hpp"
#include "tests/hartab/big_input.hpp"
#include "tests/support/child.hpp"

namespace {

using zan::test::run_hartab;

const std::string kSamples = "10 20 1\n30 -40 2\n-50 60 3\n";

TEST(Hartab, NoOptionsFitsTheMean) {
  auto r = run_hartab({}, kSamples);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{     2.00000000}\n");
  EXPECT_EQ(r.err, "");
}

TEST(Hartab, OptionFormsGiveTheSameFit) {
  auto base = run_hartab({"--hmax", "1"}, kSamples);
  ASSERT_EQ(base.status, 0);
  EXPECT_EQ(base.out.size(), 1 + 9 * 15 + 8 + 1 + 1u);
  for (auto args : std::vector<std::vector<std::string>>{
           {"--hmax=1"}, {"-w", "1.0", "-h", "1"}, {"-w=1", "-h=1"}, {"--hmax", "1", "-h", "4"}}) {
    auto r = run_hartab(args, kSamples);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, base.out);
  }
  // A different weight changes the fit; no weight gives the plain least squares.
  EXPECT_NE(run_hartab({"--hmax", "1", "--wt", "0"}, kSamples).out, base.out);
}

TEST(Hartab, CrossValidationFraming) {
  auto r = run_hartab({"--hmax", "1", "--ccv"}, kSamples);
  ASSERT_EQ(r.status, 0);
  const std::size_t list = 1 + 9 * 15 + 8 + 1;
  // {  1, <full>,\n{<without 1>, \n<without 2>, \n<without 3>}}\n
  ASSERT_EQ(r.out.size(), 6 + list + 2 + 1 + list + 3 + list + 3 + list + 3);
  EXPECT_EQ(r.out.substr(0, 6), "{  1, ");
  std::size_t p = 6 + list;
  EXPECT_EQ(r.out.substr(p, 3), ",\n{");
  p += 3 + list;
  EXPECT_EQ(r.out.substr(p, 3), ", \n");
  p += 3 + list;
  EXPECT_EQ(r.out.substr(p, 3), ", \n");
  p += 3 + list;
  EXPECT_EQ(r.out.substr(p), "}}\n");
  // The full fit is the same list as without --ccv.
  auto plain = run_hartab({"--hmax", "1"}, kSamples);
  EXPECT_EQ(r.out.substr(6, list), plain.out.substr(0, list));
  // Resuming at sample 3 writes the last list only.
  auto resumed = run_hartab({"--hmax", "1", "--ccv", "--start", "3"}, kSamples);
  EXPECT_EQ(resumed.out, r.out.substr(0, 6 + list + 3) + r.out.substr(6 + list + 3 + 2 * (list + 3)));
  EXPECT_EQ(resumed.err, "");
}

TEST(Hartab, StartBeyondTheSamples) {
  auto r = run_hartab({"--ccv", "-s", "4"}, kSamples);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{  0, {     2.00000000},\n{}}\n");
  EXPECT_EQ(r.err, "hartab: warning: --start 4 is beyond the last sample (3): no sample is left out\n");
  // Without --ccv the start means nothing: the plain fit, once said so.
  auto plain = run_hartab({"-s", "9"}, kSamples);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, run_hartab({}, kSamples).out);
  EXPECT_EQ(plain.err, "hartab: warning: --start is ignored without --ccv\n");
}

TEST(Hartab, UsageRequests) {
  for (auto first : {"-h", "--help", "-?", "/?", "--usage"}) {
    SCOPED_TRACE(first);
    auto r = run_hartab({first, "5"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(" General usage:\n   hartab [--key] [value]", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" -h                   --hmax:    maximal Fourier coefficient index  {0}\n"),
              std::string::npos);
    EXPECT_NE(r.out.find(" -c                    --ccv:    complete cross-validate the result\n"),
              std::string::npos);
    EXPECT_NE(
        r.out.find(" -n                  --count:    number of examples to leave out from start  {all}\n"),
        std::string::npos);
  }
  // Not first: an ordinary argument.
  auto r = run_hartab({"-w", "2", "-h", "0"}, kSamples);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 1), "{");
}

TEST(Hartab, RefusalsBeforeAnyOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;  // the start of standard error
  } cases[] = {
      {{"--hmax", "-1"}, kSamples, 1, "hartab: hmax must be 0 or more, not -1\n"},
      {{"--ccv", "--start", "0"}, kSamples, 1, "hartab: start must be 1 or more with --ccv, not 0\n"},
      {{"--count", "2"}, kSamples, 1, "hartab: count needs --ccv\n"},
      {{"--ccv", "-n", "0"}, kSamples, 1, "hartab: count must be 1 or more with --ccv, not 0\n"},
      {{"--ccv", "--count=-3"}, kSamples, 1, "hartab: count must be 1 or more with --ccv, not -3\n"},
      {{}, "1 2 3\n4 x 6\n", 1, "hartab: read error on line 2: \"x\" is not a number\n"},
      {{}, "1,,3\n", 1, "hartab: read error on line 1: empty item between commas\n"},
      {{}, "", 1, "hartab: no complete sample (three numbers) in the input\n"},
      {{}, "1 2\n", 1, "hartab: no complete sample (three numbers) in the input\n"},
      {{"--hmx", "20"}, kSamples, 6, "hartab: unexpected argument \"--hmx\" (see hartab --help)\n"},
      {{"-c", "3"}, kSamples, 6, "hartab: unexpected argument \"3\" (see hartab --help)\n"},
      {{"-w", "2", "--help"}, kSamples, 6, "hartab: unexpected argument \"--help\" (see hartab --help)\n"},
      {{"--hmax", "2.5"}, kSamples, 6, "hartab: --hmax \"2.5\" is not a whole number\n Input value not correct type: 2.5" + std::string(77, ' ') + "\n"},
      {{"-w", "1e39"}, kSamples, 6, "hartab: --wt \"1e39\" is not a 4-byte float in range\n Input value not correct type: 1e39" + std::string(76, ' ') + "\n"},
      {{"--hmax"}, kSamples, 6, "hartab: --hmax has no value\n Input value not correct type: " + std::string(80, ' ') + "\n"},
      {{"--hmax", "100000"}, kSamples, 1, "hartab: hmax 100000 is too large"},
      {{"--hmax", "200"}, kSamples, 1, "hartab: hmax 200 needs "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? c.input : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    auto r = run_hartab(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
}

TEST(Hartab, UnwritableValuesAreWrittenAndReported) {
  // One sample with --ccv: the leave-one-out fit has no sample at all.
  auto r = run_hartab({"--ccv"}, "1 2 3\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "{  0, {     3.00000000},\n{{            NaN}}}\n");
  EXPECT_EQ(r.err,
            "hartab: 1 written values are not finite or do not fit their 15-character field; the first "
            "is coefficient 1 of the fit without sample 1\n");
  // Too wide for the field.
  auto wide = run_hartab({}, "0 0 1e7\n");
  EXPECT_EQ(wide.status, 3);
  EXPECT_EQ(wide.out, "{***************}\n");
  EXPECT_NE(wide.err.find("coefficient 1 of the full fit"), std::string::npos);
}

TEST(Hartab, ThreadCountDoesNotChangeTheOutput) {
  std::string input;
  for (int i = 0; i < 37; ++i) {
    input += std::to_string((i * 73) % 360 - 180) + " " + std::to_string((i * 151) % 360 - 180) + " " +
             std::to_string(0.1 * (i % 11)) + "\n";
  }
  auto one = run_hartab({"--hmax", "2", "--ccv"}, input, {"OMP_NUM_THREADS=1"});
  ASSERT_EQ(one.status, 0);
  for (auto t : {"2", "5", "1000"}) {
    auto many = run_hartab({"--hmax", "2", "--ccv"}, input, {std::string("OMP_NUM_THREADS=") + t});
    EXPECT_EQ(many.status, 0);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, "");
  }
  // A bad count: one warning before anything is written, then all CPUs.
  auto bad = run_hartab({"--hmax", "2", "--ccv"}, input, {"OMP_NUM_THREADS=lots"});
  EXPECT_EQ(bad.status, 0);
  EXPECT_EQ(bad.out, one.out);
  EXPECT_EQ(bad.err.rfind("hartab: warning: OMP_NUM_THREADS=\"lots\" is not a positive integer; using ", 0),
            0u)
      << bad.err;
  EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1);
}

// The program under an address-space limit (ulimit -v), in one thread.
zan::test::ChildResult run_hartab_limited(std::uint64_t kbytes, const std::vector<std::string>& args,
                                          std::string_view input) {
  return zan::test::run_program_limited(ZAN_HARTAB_PATH, kbytes, args, input);
}

TEST(Hartab, MemoryLimitsEndWithAMessageBeforeAnyOutput) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const std::string big = zan::test::samples_beyond_40mb();  // outgrows the limit while it is read
  auto r = run_hartab_limited(40000, {}, big);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("hartab: not enough memory to read the input: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" samples read, up to line "), std::string::npos) << r.err;
  // An item that never ends (digits without end) is named as the cause.
  auto endless = run_hartab_limited(40000, {}, "1 2 " + std::string(60'000'000, '1'));
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.err.rfind(
                "hartab: not enough memory to read the input: 0 samples read, up to line 1 (an item of ", 0),
            0u)
      << endless.err;
  // The arrays of order 22 (two of 32.8 MB) do not fit under 60 MB: the
  // memory check says so, from the limit, before anything is obtained.
  auto m = run_hartab_limited(60000, {"--hmax", "22"}, kSamples);
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.out, "");
  EXPECT_EQ(m.err.rfind("hartab: hmax 22 needs ", 0), 0u) << m.err;
}

zan::test::ChildResult progress_on_terminal(const std::vector<std::string>& args, std::string_view input) {
  return zan::test::run_program_on_terminal(ZAN_HARTAB_PATH, args, input);
}

TEST(Hartab, ProgressCountsEveryLeftOutSample) {
  const auto r = progress_on_terminal({"--hmax", "1", "--ccv"}, kSamples);
  if (r.status == 90) GTEST_SKIP() << "no pseudo-terminal";
  const std::string all = r.out;
  EXPECT_NE(all.find("hartab: leave-one-out fit 3 of 3"), std::string::npos) << all;
  const std::string resumed = progress_on_terminal({"--hmax", "1", "--ccv", "--start", "2"}, kSamples).out;
  EXPECT_NE(resumed.find("hartab: leave-one-out fit 2 of 2"), std::string::npos) << resumed;
  EXPECT_NE(resumed.find("hartab: leave-one-out fit done in "), std::string::npos) << resumed;
}

TEST(Hartab, FailedStandardOutputIsNotSuccess) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // The program itself, with standard output on a full device.
  auto r = zan::test::run_in_child([] {
    zan::test::stdout_to_full_device();
    int in = open(zan::test::source_path("examples/torsion_map.dat").c_str(), O_RDONLY);
    dup2(in, 0);
    close(in);
    zan::test::exec_program(ZAN_HARTAB_PATH, {});
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hartab: standard output could not be written: No space left on device\n");
}

}  // namespace

namespace {

const std::string kOverflowing = "0 0 3e38\n10 20 3e38\n";  // a fit whose values are not finite

// Runs hartab in a child with SIGPIPE and SIGXFSZ at their defaults (the
// test helpers ignore SIGPIPE, and a program inherits that), after
// `prepare` has set up the child's streams and limits.
zan::test::ChildResult run_with_default_signals(const std::function<void()>& prepare,
                                                const std::vector<std::string>& args,
                                                std::string_view input) {
  return zan::test::run_in_child(
      [&] {
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        prepare();
        zan::test::exec_program(ZAN_HARTAB_PATH, args);
      },
      input);
}

TEST(Hartab, ALostOutputIsAFailureWhateverItHeld) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Values a table cannot hold alone end with 3 ...
  auto unwritable = run_hartab({"--hmax", "1"}, kOverflowing);
  ASSERT_EQ(unwritable.status, 3) << unwritable.err;
  // ... but when the output itself was lost, that is the failure: 1.
  for (const auto& args : {std::vector<std::string>{"--hmax", "1"}, {"--hmax", "1", "--ccv"}}) {
    SCOPED_TRACE(args.size());
    auto r = run_with_default_signals(zan::test::stdout_to_full_device, args, kOverflowing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hartab: standard output could not be written: No space left on device\n");
  }
}

TEST(Hartab, ClosedPipeAndFileSizeLimitAreFailedWrites) {
  // A reader that went away: the write fails and is reported (status 1),
  // the program is not killed by SIGPIPE (141).
  auto pipe = run_with_default_signals(zan::test::stdout_to_closed_pipe, {"--hmax", "2"}, kSamples);
  EXPECT_FALSE(pipe.signaled);
  EXPECT_EQ(pipe.status, 1);
  EXPECT_EQ(pipe.err, "hartab: standard output could not be written: Broken pipe\n");
  // A file-size limit (ulimit -f) below the output's size: not SIGXFSZ
  // (153), but the same report, for the plain fit and for --ccv on one
  // thread and as a part (both written from the main thread).
  char dir[] = "/tmp/hartab_fsize_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/out";
  for (const auto& args : {std::vector<std::string>{"--hmax", "2"},
                           {"--hmax", "2", "--ccv"},
                           {"--hmax", "2", "--ccv", "--start", "2", "--count", "1"}}) {
    SCOPED_TRACE(args.size());
    auto r = run_with_default_signals(
        [&] {
          setenv("OMP_NUM_THREADS", "1", 1);
          int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          dup2(fd, 1);
          close(fd);
          rlimit rl{100, 100};
          setrlimit(RLIMIT_FSIZE, &rl);
        },
        args, kSamples);
    EXPECT_FALSE(r.signaled);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hartab: standard output could not be written: File too large\n");
  }
  unlink(file.c_str());
  rmdir(dir);
}

TEST(Hartab, NegativeWeightIsRefusedBeforeAnyOutput) {
  for (const char* wt : {"-300", "-1e-45", "-0.5"}) {
    SCOPED_TRACE(wt);
    auto r = run_hartab({"--hmax", "2", "--wt", wt}, kSamples);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              std::string("hartab: wt must be 0 or more, not ") + (wt[1] == '1' ? "-1e-45" : wt) + "\n");
  }
  // Zero of either sign is the unrestrained fit.
  auto zero = run_hartab({"--hmax", "1", "--wt", "0"}, kSamples);
  EXPECT_EQ(zero.status, 0);
  auto minus_zero = run_hartab({"--hmax", "1", "--wt", "-0"}, kSamples);
  EXPECT_EQ(minus_zero.status, 0);
  EXPECT_EQ(minus_zero.out, zero.out);
  EXPECT_EQ(minus_zero.err, "");
}

TEST(Hartab, BinaryInputEndsAtItsFirstByte) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  // An endless input of zero bytes: the first is no number, so the read
  // ends on line 1 at once instead of filling the memory (the limit and the
  // alarm only end a regression quickly).
  auto r = zan::test::run_in_child([] {
    int zero = open("/dev/zero", O_RDONLY);
    dup2(zero, 0);
    close(zero);
    rlimit rl{std::uint64_t{2'000'000} * 1024, std::uint64_t{2'000'000} * 1024};
    setrlimit(RLIMIT_AS, &rl);
    alarm(60);
    zan::test::exec_program(ZAN_HARTAB_PATH, {});
  });
  EXPECT_EQ(r.status, 1);
  std::string shown;
  for (int i = 0; i < 40; ++i) shown += "\\x00";
  EXPECT_EQ(r.err, "hartab: read error on line 1: \"" + shown + "\xe2\x80\xa6\" is not a number\n");
}

TEST(Hartab, NonBlockingInputIsWaitedFor) {
  // The parent set O_NONBLOCK on the pipe and writes only later.
  auto r = zan::test::run_in_child([] {
    int p[2];
    if (pipe(p) != 0) _exit(98);
    if (fork() == 0) {
      close(p[0]);
      usleep(200'000);
      const std::string first = "10 20 1\n30 -4", rest = "0 2\n-50 60 3\n";
      if (write(p[1], first.data(), first.size()) < 0) _exit(1);
      usleep(100'000);
      if (write(p[1], rest.data(), rest.size()) < 0) _exit(1);
      _exit(0);
    }
    close(p[1]);
    fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
    dup2(p[0], 0);
    close(p[0]);
    zan::test::exec_program(ZAN_HARTAB_PATH, {});
  });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{     2.00000000}\n");
  EXPECT_EQ(r.err, "");
}

TEST(Hartab, MessagesStateTrueFigures) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      // A size beyond 2^64 bytes is no figure to print.
      {{"--hmax", "19483"},
       kSamples,
       "hartab: hmax 19483 needs more memory than any machine has (2^64 bytes or more)\n"},
      // A number of the right form, out of the 4-byte range.
      {{}, "1 2 1e39\n", "hartab: read error on line 1: \"1e39\" is outside the 4-byte float range\n"},
      {{},
       "1 2 3\n4 5 -4e38\n",
       "hartab: read error on line 2: \"-4e38\" is outside the 4-byte float range\n"},
      // The caller's text is shown, never obeyed by a terminal.
      {{"--hmax", "1", "\x1b[2J"},
       kSamples,
       "hartab: unexpected argument \"\\x1b[2J\" (see hartab --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = run_hartab(c.args, c.input);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Hartab, StartWithoutCcvWarnsOnce) {
  auto r = run_hartab({"--hmax", "1", "-s", "2"}, kSamples);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, run_hartab({"--hmax", "1"}, kSamples).out);
  EXPECT_EQ(r.err, "hartab: warning: --start is ignored without --ccv\n");
  // With --ccv it is the start, and says nothing.
  EXPECT_EQ(run_hartab({"--hmax", "1", "--ccv", "-s", "2"}, kSamples).err, "");
}

// The smallest address-space limit (in KiB, to `step`) under which `args`
// run on one thread, between lo (fails) and hi (runs).
std::uint64_t smallest_limit(const std::vector<std::string>& args, std::string_view input, std::uint64_t lo,
                             std::uint64_t hi, std::uint64_t step) {
  while (hi - lo > step) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (run_hartab_limited(mid, args, input).status == 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

TEST(Hartab, MemoryForOneThreadRunsOnFewer) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const std::vector<std::string> args = {"--hmax", "10", "--ccv", "--count", "4"};
  std::string input;
  for (int i = 0; i < 60; ++i) {
    input += std::to_string((i * 73) % 360 - 180) + " " + std::to_string((i * 151) % 360 - 180) + " " +
             std::to_string(0.1 * (i % 11)) + "\n";
  }
  const auto one = run_hartab(args, input, {"OMP_NUM_THREADS=1"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(run_hartab_limited(8000, args, input).status, 1);
  const std::uint64_t limit = smallest_limit(args, input, 8000, 400000, 64);
  // All the threads the machine has, under the limit one thread needs:
  // the run takes fewer (here one), with the same output.
  auto many = zan::test::run_in_child(
      [&] {
        rlimit rl{limit * 1024, limit * 1024};
        setrlimit(RLIMIT_AS, &rl);
        setenv("OMP_NUM_THREADS", "64", 1);
        zan::test::exec_program(ZAN_HARTAB_PATH, args);
      },
      input);
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(many.out, one.out);
  // Below it even one thread does not fit: refused, with the figures.
  auto below = run_hartab_limited(limit - 1024, args, input);
  EXPECT_EQ(below.status, 1);
  EXPECT_EQ(below.err.rfind("hartab: ", 0), 0u) << below.err;
}

}  // namespace
