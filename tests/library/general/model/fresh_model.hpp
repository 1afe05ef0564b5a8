// The test fixture over the start-up state, and the comparison of
// process-ending calls with the report they must produce.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "tests/library/general/model/model_state.hpp"
#include "tests/library/general/symmetry/sym_testing.hpp"
#include "tests/support/child.hpp"

namespace zan::model::test {

class FreshModel : public ::testing::Test {
 protected:
  void SetUp() override { fresh_model(); }
};

// A process-ending call must produce exactly what the named report produces,
// byte for byte, with its status.
inline void expect_ends_like(const std::function<void()>& call, const std::function<void()>& report) {
  const auto got = zan::test::run_in_child(call);
  const auto want = zan::test::run_in_child(report);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(got.err, want.err);
}
// A refusal that must leave state() as it was (see the symmetry tests).
using sym::testing::expect_ends_unchanged;

inline void expect_internal(const std::function<void()>& call, const std::string& msg) {
  SCOPED_TRACE(msg);
  expect_ends_like(call, [msg] { diag::internalerror(msg); });
}
inline void expect_errmes(const std::function<void()>& call, const std::string& msg) {
  SCOPED_TRACE(msg);
  expect_ends_like(call, [msg] { diag::errmes(msg); });
}

}  // namespace zan::model::test
