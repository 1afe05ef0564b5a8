/*
 * Checks the log of processor time per program stage, kept through timestamp. An ordinary label is
 * charged the time since time.mark, which then moves to now; INITIALIZE empties the log and REPORT
 * prints it if the VERBOSE option is set. The log and the mark are shared state, so the fixture
 * resets them before each test. To get known intervals without burning time, the tests move the
 * mark back or fill the log by hand.
 */
#include "library/general/diag/timing.hpp"

#include <gtest/gtest.h>

#include <string>

#include "library/base/output.hpp"
#include "library/general/diag/options.hpp"
#include "library/general/diag/unix_code.hpp"
#include "tests/support/child.hpp"

namespace zan::diag {
namespace {

// CPU time passing between two calls in a test: a few hundredths at most.
constexpr std::int32_t kSlack = 20;

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The options are emptied as well, because REPORT adds VERBOSE to their table.
    options.count = 0;
    timestamp("INITIALIZE");
  }
};

TEST_F(TimingTest, InitializeEmptiesTheLogAndMarksNow) {
  timestamp("A");
  timestamp("INITIALIZE   ");
  EXPECT_EQ(labcnt.count, 0);
  const std::int32_t now = itime(0);
  EXPECT_LE(time.mark, now);
  EXPECT_GE(time.mark, now - kSlack);
}

TEST_F(TimingTest, StageIsChargedTheTimeSinceTheLastMark) {
  // Times are in hundredths of a second, so the next stage appears to have used at least 10 s.
  time.mark -= 1000;
  timestamp("LOAD");
  ASSERT_EQ(labcnt.count, 1);
  EXPECT_EQ(labtbl.label[0].trimmed(), "LOAD");
  EXPECT_GE(labtim.total[0], 1000);
  EXPECT_LE(labtim.total[0], 1000 + kSlack);
  EXPECT_LE(time.mark, itime(0));
  EXPECT_GE(time.mark, itime(0) - kSlack);

  // Another stage, then the first again: both intervals go to its total.
  time.mark -= 50;
  timestamp("FIT");
  time.mark -= 300;
  timestamp("LOAD   ");
  ASSERT_EQ(labcnt.count, 2);
  EXPECT_GE(labtim.total[0], 1300);
  // LOAD has now been charged twice, 1000 + 300, and each interval may bring its own slack.
  EXPECT_LE(labtim.total[0], 1300 + 2 * kSlack);
  EXPECT_GE(labtim.total[1], 50);
  EXPECT_LE(labtim.total[1], 50 + kSlack);
}

TEST_F(TimingTest, LongLabelsAreMatchedByTheirFirst50Characters) {
  const std::string head(50, 'L');
  // Twice as many calls as there are slots: if the tails counted, the log would overflow and end
  // the process.
  for (int i = 0; i < 2 * LABMAX; ++i) timestamp(head + "-tail" + std::to_string(i));
  timestamp(head);
  EXPECT_EQ(labcnt.count, 1);
  EXPECT_EQ(labtbl.label[0].view(), head);
}

// Looking up VERBOSE creates it, clear, hence the one option. The report itself is not charged as
// a stage and does not move the mark.
TEST_F(TimingTest, ReportAsksForVerboseAndChangesNothing) {
  timestamp("A");
  const std::int32_t total = labtim.total[0];
  const std::int32_t mark = time.mark;
  timestamp("REPORT");
  EXPECT_EQ(options.count, 1);
  EXPECT_EQ(coptions.name[0].trimmed(), "VERBOSE");
  EXPECT_EQ(labcnt.count, 1);
  EXPECT_EQ(labtim.total[0], total);
  EXPECT_EQ(time.mark, mark);
}

TEST_F(TimingTest, ReportWritesTotalsOnlyWhenVerbose) {
  // Written straight into the log so that the printed totals are exact: 29 becomes 0.29 sec and
  // 123456 becomes 1234.56.
  auto filled = [] {
    labcnt.count = 3;
    labtbl.label[0] = "Reading input";
    labtim.total[0] = 29;
    labtbl.label[1].assign(std::string(50, 'x'));
    labtim.total[1] = 123456;
    labtbl.label[2] = "idle";
    labtim.total[2] = 0;
  };
  auto quiet = test::run_in_child([&] {
    filled();
    timestamp("REPORT");
  });
  EXPECT_EQ(quiet.out, "");

  // With no stages logged, even the heading is left out.
  auto empty = test::run_in_child([] {
    setopt("VERBOSE");
    timestamp("REPORT");
  });
  EXPECT_EQ(empty.out, "");

  auto verbose = test::run_in_child([&] {
    filled();
    setopt("VERBOSE");
    out().put("open");
    timestamp("REPORT");
    timestamp("REPORT");
  });
  // Labels print at their full 50 characters: 13 + 37 for "Reading input", 4 + 46 for "idle".
  const std::string pad37(37, ' '), xs(50, 'x'), pad46(46, ' ');
  const std::string report = "\n Program timing information:\n      0.29 sec to Reading input" + pad37 +
                             "\n   1234.56 sec to " + xs + "\n      0.00 sec to idle" + pad46 + "\n";
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.out, "open" + report + report);
}

TEST_F(TimingTest, FortyFirstLabelEndsWithCapacityReport) {
  auto r = test::run_in_child([] {
    for (int i = 1; i <= LABMAX; ++i) timestamp("stage " + std::to_string(i));
    // A label already in the log needs no new slot, so this still works when the log is full.
    timestamp("stage 1");
    // Every slot, the last included, took its label.
    out().line("all " + std::to_string(labcnt.count) + " taken");
    timestamp("stage 41");
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "all 40 taken\n\n\n You have exceeded the array bounds for the data type\n timing labels.  You must increase "
            "the \n parameter LABMAX and recompile the affected programs.\n");
}

}  // namespace
}  // namespace zan::diag
