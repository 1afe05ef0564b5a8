// hartab-scan: the closed-form leave-one-out residuals against exact refits,
// its lists, and the program's table and refusals.
#include "hartab/scan.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hartab/fourier.hpp"
#include "library/math/inverse.hpp"
#include "library/math/matmul.hpp"
#include "tests/hartab/big_input.hpp"
#include "tests/support/child.hpp"

namespace {

using namespace zan::hartab;

// A smooth surface with noise (a fixed pseudo-random sequence).
std::vector<Sample> noisy_samples(int count) {
  std::vector<Sample> s;
  // The fixed seed makes every call return the same samples, so a failure can be repeated.
  unsigned state = 2024u;
  for (int i = 0; i < count; ++i) {
    // The unsigned product wraps instead of overflowing, which is defined behaviour; a signed
    // state would not be.
    state = state * 1664525u + 1013904223u;
    // The lowest nine bits are dropped, because the low bits of such a generator repeat after
    // short periods. The result runs from -0.5 to 0.499, so after the factor 0.2 below the noise
    // moves a value by 0.1 at most.
    const float noise = static_cast<float>((state >> 9) % 1000) / 1000.0f - 0.5f;
    // 97 and 61 share no factor with 360, so neither angle repeats within 360 samples. Sample 0
    // lies at (-180, -167) and sample 1 at (-83, -106), which spreads even a small set over the
    // whole plane.
    const float a = static_cast<float>((i * 97) % 360 - 180),
                b = static_cast<float>((i * 61 + 13) % 360 - 180);
    const float v = std::cos(a * 0.0174533f) + 0.5f * std::sin(2.0f * b * 0.0174533f) + 0.2f * noise;
    s.push_back({a, b, v});
  }
  return s;
}

TEST(HartabScan, ClosedFormMatchesExactRefits) {
  // Both orders have fewer coefficients than samples (25 against 90, 81 against 200), so the fit
  // leaves real residuals to compare even under a small weight.
  struct Case {
    int hmax, count;
    float wt;
  } cases[] = {{2, 90, 0.1f}, {2, 90, 10.0f}, {4, 200, 0.01f}, {4, 200, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("hmax " + std::to_string(c.hmax) + " wt " + std::to_string(c.wt));
    const std::vector<Sample> s = noisy_samples(c.count);
    // An order has (2 * hmax + 1) squared coefficients: 25 for hmax 2 and 81 for hmax 4. The
    // matrices below hold n * n numbers.
    const std::int64_t N = c.count, n = (2 * c.hmax + 1) * (2 * c.hmax + 1);
    const std::size_t nv = static_cast<std::size_t>(n);
    std::vector<double> first(nv), second0(nv * nv), work(nv * nv), fit(s.size()), loo(s.size());
    // These equations are built without the weight, which enters only in loo_residuals.
    scan_equations(N, s.data(), c.hmax, first.data(), second0.data(), 2);
    // An assertion rather than an expectation, since everything below compares against the fit and
    // loo filled here.
    ASSERT_TRUE(loo_residuals(N, s.data(), c.hmax, c.wt, first.data(), second0.data(), work.data(),
                              fit.data(), loo.data(), 2));

    // The exact refits, as hartab --ccv makes them.
    std::vector<double> f(nv), sec(nv * nv), nf(nv), ns(nv * nv), inv(nv * nv), answer(nv);
    // f and sec describe the fit to all samples, weight included. They must stay unchanged,
    // because each refit below derives its own system from them.
    calc_derivatives(N, s.data(), c.hmax, c.wt, f.data(), sec.data(), 1);
    // Observed value minus the prediction of the given coefficients.
    auto residual = [&](const std::vector<double>& coef, const Sample& smp) {
      const float angles[2] = {smp.a, smp.b};
      double pred = coef[0];
      // Terms are numbered from 1 while the vector starts at 0, so term 2 is coef[1]. Term 1 is
      // the constant, already taken as the starting value of pred.
      for (int j = 2; j <= n; ++j) {
        pred += coef[static_cast<std::size_t>(j - 1)] *
                static_cast<double>(is_real(j) ? dkadh(2, c.hmax, j, angles) : dkbdh(2, c.hmax, j, angles));
      }
      return static_cast<double>(smp.v) - pred;
    };
    // Leaves its result in the shared `answer`, which the next call overwrites, so a residual has
    // to be taken before solving again.
    auto solve = [&](std::vector<double>& m, const std::vector<double>& g) {
      zan::math::inverse(m.data(), inv.data(), n, 1);
      zan::math::matmul8(g.data(), 1, static_cast<int>(n), inv.data(), static_cast<int>(n),
                         static_cast<int>(n), answer.data());
      // A quadratic with gradient g and second derivatives m, both taken at zero coefficients, has
      // its minimum at minus the inverse of m times g; the product above lacks that sign.
      for (auto& x : answer) x = -x;
    };
    // solve gets a copy, so sec is still intact for the refits whatever the inversion does to its
    // input.
    std::vector<double> m = sec;
    solve(m, f);
    // `answer` still holds the fit to all samples here, which is what fit[] must reproduce.
    for (std::int64_t i = 0; i < N; ++i) {
      const Sample& smp = s[static_cast<std::size_t>(i)];
      EXPECT_NEAR(fit[static_cast<std::size_t>(i)], residual(answer, smp), 1e-9);
    }
    // Relative to the residuals' size: a residual near zero is a difference
    // of two predictions, which neither computation has to better.
    std::vector<double> exact(s.size());
    double sum = 0.0;
    for (std::int64_t i = 0; i < N; ++i) {
      const Sample& smp = s[static_cast<std::size_t>(i)];
      // nf and ns are written anew for each sample from the untouched f and sec, so no error
      // builds up from one refit to the next.
      perturb_derivatives(smp, c.hmax, f.data(), sec.data(), nf.data(), ns.data(), 1);
      solve(ns, nf);
      // The sample is predicted by coefficients that were fitted without it.
      exact[static_cast<std::size_t>(i)] = residual(answer, smp);
      sum += exact[static_cast<std::size_t>(i)] * exact[static_cast<std::size_t>(i)];
    }
    const double rms = std::sqrt(sum / static_cast<double>(N));
    double worst = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // With an rms of 0.05, an exact residual of 0.0001 is judged against 0.05, and one of 0.2
      // against itself.
      worst = std::max(worst, std::fabs(loo[i] - exact[i]) / std::max(std::fabs(exact[i]), rms));
    }
    EXPECT_LT(worst, 1e-6);
  }
}

TEST(HartabScan, Lists) {
  struct Case {
    std::string text;
    std::vector<std::int32_t> orders;  // empty: refused with `error`
    std::string error;
  } hcases[] = {
      {"1-12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, ""},
      {"0, 3 ,5-6", {0, 3, 5, 6}, ""},
      {"4", {4}, ""},
      {"", {}, "hmax list \"\" has an empty item"},
      {"1,,2", {}, "hmax list \"1,,2\" has an empty item"},
      {"-1", {}, "hmax must be 0 or more, not -1"},
      {"2--1", {}, "hmax must be 0 or more, not -1"},
      {"x", {}, "hmax list item \"x\" is no whole number or range"},
      {"1.5", {}, "hmax list item \"1.5\" is no whole number or range"},
      {"5-3", {}, "hmax range \"5-3\" runs backwards"},
      {"1-4,3", {}, "hmax 3 is listed twice"},
      {"3-5,9,1-4", {}, "hmax 3 is listed twice"},
      {"0-100000", {}, "hmax 100000 is too large: its normal matrix cannot be stored"},
  };
  // The messages also fix the order of the checks: "2--1" is refused for its negative end, not for
  // running backwards, and "0-100000" names the end of the range, not the first order that is too
  // large.
  for (const auto& c : hcases) {
    SCOPED_TRACE(c.text);
    std::vector<std::int32_t> orders;
    std::string error;
    // The expected return value follows from the table: a case with no orders is a refusal.
    EXPECT_EQ(parse_hmax_list(c.text, orders, error), !c.orders.empty());
    if (!c.orders.empty())
      EXPECT_EQ(orders, c.orders);
    else
      EXPECT_EQ(error, c.error);
  }
  {
    // The widest range that can be stored, in one pass (a search of the
    // list for each order took seconds here), and a repeat after it.
    std::vector<std::int32_t> orders;
    std::string error;
    // Order 19483 has 38967 squared = 1518427089 coefficients, and a square matrix of 8-byte
    // numbers of that size stays just below 2^64 bytes. Order 19484 goes beyond it.
    ASSERT_TRUE(parse_hmax_list("0-19483", orders, error));
    EXPECT_EQ(orders.size(), 19484u);
    EXPECT_EQ(orders.back(), 19483);
    EXPECT_FALSE(parse_hmax_list("0-19483,19483", orders, error));
    EXPECT_EQ(error, "hmax 19483 is listed twice");
    EXPECT_FALSE(parse_hmax_list("0-19484", orders, error));
    EXPECT_EQ(error, "hmax 19484 is too large: its normal matrix cannot be stored");
  }
  struct WCase {
    std::string text;
    std::vector<float> weights;
    std::string error;
  } wcases[] = {
      {"0.01,0.1,1,10", {0.01f, 0.1f, 1.0f, 10.0f}, ""},
      {"2.5e-3", {2.5e-3f}, ""},
      {"0", {}, "wt must be more than 0, not 0"},
      {"1,-2", {}, "wt must be more than 0, not -2"},
      {"abc", {}, "wt list item \"abc\" is not a number"},
      {"1e39", {}, "wt list item \"1e39\" is not a number"},
      {"0.1,1e-1", {}, "wt 1e-1 is listed twice (as 0.1)"},
      {"1,", {}, "wt list \"1,\" has an empty item"},
  };
  // Repeats are found by value, not by spelling: 0.1 and 1e-1 are the same weight, and the message
  // quotes both. 1e39 is refused because it exceeds the largest float, about 3.4e38.
  for (const auto& c : wcases) {
    SCOPED_TRACE(c.text);
    std::vector<float> weights;
    std::vector<std::string> texts;
    std::string error;
    EXPECT_EQ(parse_wt_list(c.text, weights, texts, error), !c.weights.empty());
    if (!c.weights.empty())
      EXPECT_EQ(weights, c.weights);
    else
      EXPECT_EQ(error, c.error);
  }
}

zan::test::ChildResult scan(const std::vector<std::string>& args, const std::string& input) {
  return zan::test::run_program(ZAN_HARTAB_SCAN_PATH, args, input);
}

TEST(HartabScan, ProgramTable) {
  std::string input;
  for (const Sample& s : noisy_samples(150)) {
    // std::to_string writes six decimals, so the program sees slightly rounded samples. The checks
    // below therefore concern order and relations, not exact figures.
    input += std::to_string(s.a) + " " + std::to_string(s.b) + " " + std::to_string(s.v) + "\n";
  }
  auto r = scan({"--hmax", "0-2", "-w=0.01,1,100"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines;
  // Only text ended by a newline counts as a line; an unfinished last line would be missing from
  // the count below.
  for (std::size_t b = 0, e; (e = r.out.find('\n', b)) != std::string::npos; b = e + 1) {
    lines.push_back(r.out.substr(b, e - b));
  }
  // The header, three orders times three weights, and the line naming the best row.
  ASSERT_EQ(lines.size(), 1 + 9 + 1u);
  EXPECT_EQ(lines[0], "# hmax          wt         rms_fit         rms_loo     max_abs_loo");
  // Rows in list order; the best is the smallest rms_loo.
  double best = 1e300;
  std::string best_line;
  for (int i = 0; i < 9; ++i) {
    int h = -1;
    // %31s below writes at most 31 characters and the closing null, which just fits.
    char wt[32];
    double fit = 0, loo = 0, worst = 0;
    ASSERT_EQ(std::sscanf(lines[static_cast<std::size_t>(1 + i)].c_str(), "%d %31s %lf %lf %lf", &h, wt, &fit,
                          &loo, &worst),
              5);
    // The weight changes fastest: row 4 is order 1 with the second weight.
    EXPECT_EQ(h, i / 3);
    const char* const listed[] = {"0.01", "1", "100"};
    // Compared as text, since the table repeats each weight as it was typed.
    EXPECT_STREQ(wt, listed[i % 3]);
    // Leaving a sample out of the fit cannot make its own residual smaller, and a root mean square
    // cannot exceed the largest absolute value.
    EXPECT_LE(fit, loo);
    EXPECT_LE(loo, worst);
    // The strict comparison keeps the earlier row on a tie, the same choice the program has to
    // make.
    if (loo < best) {
      best = loo;
      best_line = "# best hmax " + std::to_string(h) + " wt " + wt;
    }
  }
  EXPECT_EQ(lines.back(), best_line);
}

TEST(HartabScan, RefusalsBeforeAnyOutput) {
  const std::string samples = "10 20 1\n30 -40 2\n-50 60 3\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    // 1 for what the program itself refuses, 6 for an argument that the command line does not
    // accept.
    int status;
    std::string err;
  } cases[] = {
      {{"--hmax", "1,,3"}, samples, 1, "hartab-scan: hmax list \"1,,3\" has an empty item\n"},
      {{"--hmax", "-1"}, samples, 1, "hartab-scan: hmax must be 0 or more, not -1\n"},
      {{"--hmax", "100000"},
       samples,
       1,
       "hartab-scan: hmax 100000 is too large: its normal matrix cannot be stored\n"},
      {{"--hmax", "300"}, samples, 1, "hartab-scan: hmax 300 needs "},
      {{"--wt", "1,0"}, samples, 1, "hartab-scan: wt must be more than 0, not 0\n"},
      {{"--wt", "x"}, samples, 1, "hartab-scan: wt list item \"x\" is not a number\n"},
      {{"--hmax", "2,2"}, samples, 1, "hartab-scan: hmax 2 is listed twice\n"},
      {{"--wt", std::string(39, '1') + "," + std::string(40, '2')},
       samples,
       1,
       "hartab-scan: wt list is 80 characters or more; give at most 79\n"},
      {{}, "1 x 3\n", 1, "hartab-scan: read error on line 1: \"x\" is not a number\n"},
      // The read is hartab's: the item echoed escaped and cut at 40 bytes.
      {{},
       "1 \x01\xff" + std::string(50, '9') + " 3\n",
       1,
       "hartab-scan: read error on line 1: \"\\x01\\xff" + std::string(38, '9') +
           "\xe2\x80\xa6\" is not a number\n"},
      {{"--hmax", "1", "2"}, samples, 6, "hartab-scan: unexpected argument \"2\" (see hartab-scan --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? c.input : c.args.back());
    auto r = scan(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    // Only the beginning is compared, so that the case for hmax 300 can stop before the figures in
    // its message.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
  // 79 characters are taken.
  auto r = scan({"--wt", "2," + std::string(76, '0') + "1"}, samples);
  // The list is 2 + 76 + 1 = 79 characters long, and its second item is a plain 1, so it is no
  // repeat of the 2. The refused list above has 39 + 1 + 40 = 80.
  EXPECT_EQ(r.status, 0) << r.err;
  // A byte-order mark before the first sample is no item.
  auto marked = scan({}, "\xef\xbb\xbf" + samples);
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.out, scan({}, samples).out);
}

TEST(HartabScan, ProgressAndBaseMessagesCarryItsName) {
  const std::string samples = "10 20 1\n30 -40 2\n-50 60 3\n";
  const auto t = zan::test::run_program_on_terminal(ZAN_HARTAB_SCAN_PATH, {"--hmax", "0-1"}, samples);
  if (t.status == 90) GTEST_SKIP() << "no pseudo-terminal";
  EXPECT_NE(t.out.find("hartab-scan: scanning hmax and wt 2 of 2"), std::string::npos) << t.out;
  // "hartab:" does not occur within "hartab-scan:", so a match would be a message under the other
  // program's name.
  EXPECT_EQ(t.out.find("hartab:"), std::string::npos) << t.out;
  // A return instead of a skip, because the progress half of the test has already run.
  if (access("/dev/full", W_OK) != 0) return;
  auto r = zan::test::run_in_child(
      [] {
        // The redirection comes first, since exec replaces this code and the program inherits the
        // open descriptor.
        zan::test::stdout_to_full_device();
        zan::test::exec_program(ZAN_HARTAB_SCAN_PATH, {});
      },
      samples);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hartab-scan: standard output could not be written: No space left on device\n");
}

TEST(HartabScan, MemoryLimitsEndWithAMessageBeforeAnyOutput) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves a huge range of addresses for its shadow memory at startup.
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  const std::string big = zan::test::samples_beyond_40mb();  // outgrows the limit while it is read
  auto r = zan::test::run_program_limited(ZAN_HARTAB_SCAN_PATH, 40000, {}, big);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.out, "");
  // Searching backwards from position 0 can match only there, so this tests for a prefix.
  EXPECT_EQ(r.err.rfind("hartab-scan: not enough memory", 0), 0u) << r.err;
  // Two matrices of order 20 (22.6 MB each) do not fit under 40 MB.
  auto m = zan::test::run_program_limited(ZAN_HARTAB_SCAN_PATH, 40000, {"--hmax", "20"}, "10 20 1\n");
  // Order 20 has 41 squared = 1681 coefficients, and 1681 * 1681 * 8 bytes is the 22.6 MB above;
  // two of them take 45.2 MB.
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.out, "");
  EXPECT_EQ(m.err.rfind("hartab-scan: hmax 20 needs ", 0), 0u) << m.err;
}

}  // namespace

namespace {

TEST(HartabScan, BestRowIsTheFirstSmallestFiniteOne) {
  const std::string samples = "10 20 1\n30 -40 2\n-50 60 3\n";
  // hmax 0 has no restrained term: every weight gives the same row, and
  // the first listed is the choice.
  auto equal = scan({"--hmax", "0", "--wt", "2,1,0.5"}, samples);
  ASSERT_EQ(equal.status, 0) << equal.err;
  // The last '#' begins the closing line; the header has the only other kind.
  EXPECT_EQ(equal.out.substr(equal.out.rfind('#')), "# best hmax 0 wt 2\n");
  // Order 2 with a vanishing weight and three samples has no positive
  // definite matrix: its row holds NaN, which is never the best.
  auto nan_first = scan({"--hmax", "2,0", "--wt", "1e-30"}, samples);
  ASSERT_EQ(nan_first.status, 0) << nan_first.err;
  EXPECT_NE(nan_first.out.find("     2       1e-30             NaN             NaN             NaN\n"),
            std::string::npos)
      << nan_first.out;
  // Order 2 is listed first on purpose: NaN compares false with everything, so a search that
  // simply started from the first row would never leave it.
  EXPECT_EQ(nan_first.out.substr(nan_first.out.rfind('#')), "# best hmax 0 wt 1e-30\n");
  // No finite row at all: the table is written, but holds no answer (3).
  auto none = scan({"--hmax", "2", "--wt", "1e-30"}, samples);
  // A status of its own tells a table without an answer apart from a failed run, and standard
  // error stays empty.
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.out.substr(none.out.rfind('#')), "# best none (no finite rms_loo)\n");
  EXPECT_EQ(none.err, "");
}

TEST(HartabScan, FileSizeLimitIsAFailedWrite) {
  char dir[] = "/tmp/hartab_scan_fsize_XXXXXX";
  // mkdtemp writes the final name into dir itself, which is why dir is an array and not a pointer
  // to a literal.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/out";
  auto r = zan::test::run_in_child(
      [&] {
        // An ignored signal stays ignored across exec, which would hide whether the program copes
        // with it. With the default action restored, an unhandled SIGXFSZ ends the process and
        // r.signaled shows it.
        signal(SIGXFSZ, SIG_DFL);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
        // The limit of 40 bytes is shorter than the table's header line, so not even that can be
        // written in full.
        rlimit rl{40, 40};
        setrlimit(RLIMIT_FSIZE, &rl);
        zan::test::exec_program(ZAN_HARTAB_SCAN_PATH, {"--hmax", "0-2"});
      },
      "10 20 1\n30 -40 2\n-50 60 3\n");
  EXPECT_FALSE(r.signaled);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hartab-scan: standard output could not be written: File too large\n");
  unlink(file.c_str());
  rmdir(dir);
}

TEST(HartabScan, SaturatedSizeIsNoFigure) {
  auto r = scan({"--hmax", "19483"}, "10 20 1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hartab-scan: hmax 19483 needs more memory than any machine has (2^64 bytes or more)\n");
  // One matrix of this order already comes close to 2^64 bytes, so the total does not fit 64 bits.
  // It must stay at the largest value, since a wrapped sum could look small enough to allocate.
  EXPECT_EQ(scan_bytes(1, 19483, 4, 3), ~std::uint64_t{0});
}

}  // namespace
