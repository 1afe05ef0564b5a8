// The program as its users run it: options, framing of the output, errors
// and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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
  // Without --ccv the start means nothing.
  EXPECT_EQ(run_hartab({"-s", "9"}, kSamples).err, "");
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
  EXPECT_EQ(bad.err.rfind("warning: OMP_NUM_THREADS=\"lots\" is not a positive integer; using ", 0), 0u)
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
  const std::string big = zan::test::million_samples();  // outgrows the limit while it is read
  auto r = run_hartab_limited(40000, {}, big);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("hartab: not enough memory", 0), 0u) << r.err;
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
