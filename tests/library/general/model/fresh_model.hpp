// What the library start-up leaves in the registry and the crystal state,
// for tests written before the start-up itself exists: empty tables, the
// model held in "C", and the default chain type and chain as record 1.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/registry.hpp"
#include "library/general/symmetry/cell.hpp"
#include "tests/support/child.hpp"

namespace zan::model::test {

inline void fresh_model() {
  sym::crystal.cellset = 0;
  sym::crystal.gridset = 0;
  sym::crystal.grid = {-9999, -9999, -9999};
  sym::clrrsl();
  catoms.atmsys = 'C';
  // Counts are reset directly, as the start-up does.
  groups.ngrp = 0;
  groups.grpcur = -1;
  specific.nchs = 0;
  specific.chscur = -1;
  generic.nchg = 0;
  generic.chgcur = -1;
  specific.nrss = 0;
  specific.rsscur = -1;
  clratm();
  clrtyp();
  clrrsg();
  // The start-up keeps the atom types; the tests start each from none.
  types.ntyp = 0;
  types.typcur = -1;
  getchg(",,,,");
  getchs(",,,,");
  specific.chschg[1] = 1;
}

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
inline void expect_internal(const std::function<void()>& call, const std::string& msg) {
  SCOPED_TRACE(msg);
  expect_ends_like(call, [msg] { diag::internalerror(msg); });
}
inline void expect_errmes(const std::function<void()>& call, const std::string& msg) {
  SCOPED_TRACE(msg);
  expect_ends_like(call, [msg] { diag::errmes(msg); });
}

}  // namespace zan::model::test
