/*
 * Runs the list writer in child processes and checks what it leaves behind: its tally of
 * unwritable values on standard error, then the exact text of one list on standard output.
 */
#include "hartab/coefficient_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "library/base/output.hpp"
#include "tests/support/child.hpp"

namespace {

using zan::hartab::CoefficientLists;

TEST(CoefficientLists, CountsBadValuesAndRemembersTheFirst) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<std::vector<double>> lists;  // list 0, 1, ...
    // Lists count from 0 but coefficients from 1, and both stay -1 when nothing is bad: {1, nan,
    // 1e7, inf} as list 0 gives 3, 0, 2.
    std::int64_t bad, first_list, first_coefficient;
  } cases[] = {
      {"all good", {{1, -2.5}, {0.5}}, 0, -1, -1},
      {"several in the first list", {{1, nan, 1e7, inf}, {2}}, 3, 0, 2},
      {"first in a later list", {{1, 2}, {3, 4, -1e7}, {nan}}, 2, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = zan::test::run_in_child([&] {
      CoefficientLists lists;
      for (std::size_t k = 0; k < c.lists.size(); ++k)
        lists.write(c.lists[k].data(), static_cast<std::int64_t>(c.lists[k].size()),
                    static_cast<std::int64_t>(k));
      zan::out().end_line();
      // The tally lives in the child's memory, so it reaches the parent only as text.
      zan::err_line(std::to_string(lists.bad_values()) + " " + std::to_string(lists.first_bad_list()) + " " +
                    std::to_string(lists.first_bad_coefficient()));
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::to_string(c.bad) + " " + std::to_string(c.first_list) + " " +
                         std::to_string(c.first_coefficient) + "\n");
  }
  auto r = zan::test::run_in_child([&] {
    CoefficientLists lists;
    const double v[] = {1, nan, 1e7};
    lists.write(v, 3, 0);
  });
  // With eight decimals 1e7 takes 17 characters, too wide for the 15-character field, so asterisks
  // fill it.
  EXPECT_EQ(r.out, "{     1.00000000,            NaN,***************}");
}

}  // namespace
