/*
 * Checks the report internalerror writes before it ends the process, the two plain ways to exit,
 * and the processor clock itime. Calls that end the process run inside run_in_child, which hands
 * back the exit status and the captured output. The expected report is put together from banner,
 * which gives the fixed text, and the message lines of the case at hand.
 */
#include "library/general/diag/internalerror.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include <string>

#include "library/base/output.hpp"
#include "library/general/diag/unix_code.hpp"
#include "tests/support/child.hpp"

namespace {

using zan::diag::internalerror;

// Ends with the Program line, so callers append the Message lines themselves. The name goes in as
// given: pass it at its full printed width of 20 characters.
std::string banner(std::string_view progname) {
  std::string s = "\n\n";
  const std::string stars = " ***************************************************\n";
  s += stars + stars + " ****** PROGRAM ERROR DETECTED IN ZAN PROGRAM ******\n" + stars + stars;
  s += "\n\n";
  s += "    A routine check of this program's data has dis-\n";
  s += " covered an inconsistancy.  This problem cannot be the\n";
  s += " result of your actions.  Please report this problem,\n";
  s += " supplying the control file, sequence file, log file,\n";
  s += " any special geometry definition files, and the follow-\n";
  s += std::string(" ing information to ") + ZAN_MAINTAINER_NAME + " (e-mail address \n";
  s += std::string(" ") + ZAN_MAINTAINER_EMAIL + ")\n";
  s += "\n\n";
  s += " Program:  " + std::string(progname) + "\n";
  return s;
}

// A name never set prints as 20 zero bytes, not blanks. The explicit length in std::string(20,
// '\0') keeps those bytes in the comparison.
TEST(InternalError, ReportWithUnsetProgramName) {
  auto r = zan::test::run_in_child([] { internalerror("Inconsistent dimensions in MATMUL8!"); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner(std::string(20, '\0')) + " Message:  Inconsistent dimensions in MATMUL8!\n");
  EXPECT_EQ(r.err, "");
}

TEST(InternalError, MessagesAreWrappedIntoPieces) {
  struct Case {
    std::string message;
    // All that follows the Program line, line ends included. Later pieces are indented by 11
    // blanks, the width of " Message:  ". A piece holds at most 61 characters, so 130 without a
    // blank give 61 + 61 + 8.
    std::string lines;
  } cases[] = {
      // the only blank among the first 61 is the 61st
      {std::string(60, 'a') + " b", " Message:  " + std::string(60, 'a') + " \n           b\n"},
      // leading blanks are not written
      {"   lead", " Message:  lead\n"},
      // a word longer than 60 characters is cut, not lost
      {std::string(130, 'x'), " Message:  " + std::string(61, 'x') + "\n           " + std::string(61, 'x') +
                                   "\n           " + std::string(8, 'x') + "\n"},
      // nothing to write
      {"    ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = zan::test::run_in_child([&] {
      zan::diag::cgeneral.progname = "hartab";
      internalerror(c.message);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner("hartab              ") + c.lines);
  }
}

// The banner opens with two line ends. After the 6 characters of an open line the first one closes
// it, so one empty line is left before the stars.
TEST(InternalError, FirstLineEndEndsAPendingLine) {
  auto r = zan::test::run_in_child([] {
    zan::out().put("{  1, ");
    internalerror("x");
  });
  EXPECT_EQ(r.out.substr(0, 8), "{  1, \n\n");
  EXPECT_EQ(r.out.substr(8, 4), " ***");
}

TEST(ProcessExits, StatusesAndNoLineEnd) {
  auto a = zan::test::run_in_child([] {
    zan::out().put("open");
    zan::diag::normalexit();
  });
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, "open");
  auto b = zan::test::run_in_child([] {
    zan::out().put("open");
    zan::diag::fatalerrorexit();
  });
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.out, "open");
}

TEST(ProcessExits, CpuTimeGrows) {
  // Burn 0.3 s of processor time, as the C library counts it; itime counts
  // the same in hundredths.
  const std::int32_t t0 = zan::diag::itime();
  const std::clock_t c0 = std::clock();
  // volatile keeps the compiler from dropping a loop whose result is not used.
  volatile double x = 0;
  while (std::clock() - c0 < CLOCKS_PER_SEC * 3 / 10) {
    for (int i = 0; i < 100000; ++i) x = x + 1e-9;
  }
  // Read again after the loop, which runs somewhat past its goal; 0.3 s comes to 30 hundredths.
  // The tolerance of 5 allows for rounding and for time between the paired clock readings.
  const double burnt = 100.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  const std::int32_t t1 = zan::diag::itime();
  EXPECT_GE(t0, 0);
  EXPECT_NEAR(t1 - t0, burnt, 5.0);
}

}  // namespace
