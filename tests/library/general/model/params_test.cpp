/*
 * Checks the table of parameter kinds: what makpar stores, how getpar and parexists find it again,
 * and how the run ends on a duplicate name or a full table. Each test starts from the start-up
 * state, which already holds three kinds, OCC and B among them, so the first one added is record
 * 4.
 */
#include "library/general/model/params.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "library/base/output.hpp"
#include "tests/library/general/model/fresh_model.hpp"

namespace zan::model {
namespace {

using test::expect_internal;
using ParamsTest = test::FreshModel;

// The two limits and the value are all different, so swapped arguments would show. Both limits and
// the value are each stored twice, and the remaining fields get fixed fillers.
TEST_F(ParamsTest, DefinitionFillsEveryField) {
  makpar("TLS", "TENSOR", "GROUPED", -2.5f, 7.0f, 0.125f);
  const std::int32_t k = getpar("TLS");
  // This has to be an ASSERT: getpar gives -1 for an unknown name, and k indexes the arrays below.
  ASSERT_EQ(k, 4);
  EXPECT_EQ(parameters.npar, 4);
  EXPECT_EQ(cparameters.parname[k].view(), "TLS     ");
  EXPECT_EQ(cparameters.parclass[k].view(), "TENSOR  ");
  EXPECT_EQ(cparameters.parkind[k].view(), "GROUPED ");
  EXPECT_EQ(parameters.parint1[k], 0);
  EXPECT_EQ(parameters.parlim[k], (std::array<float, 2>{-2.5f, 7.0f}));
  EXPECT_EQ(parameters.parlim2[k], (std::array<float, 2>{-2.5f, 7.0f}));
  EXPECT_EQ(parameters.parint2[k], 0);
  EXPECT_EQ(parameters.parflt1[k], -9999.0f);
  EXPECT_EQ(parameters.parval[k], 0.125f);
  EXPECT_EQ(parameters.parval2[k], 0.125f);
  EXPECT_EQ(parameters.parflt2[k], -9999.0f);
  EXPECT_TRUE(parexists("TLS"));
  EXPECT_FALSE(parexists("TL"));
  EXPECT_EQ(getpar("tls"), -1);  // names are case-sensitive
}

// A name is cut to its 8 characters for comparing as for storing, so a
// second long name with the same first 8 is the same kind, never a kind
// that no lookup can reach.
TEST_F(ParamsTest, LongNamesAreCutForComparingToo) {
  makpar("ANISOTROPIC", "TENSOR-OF-RANK-2", "ATOMIC", 0.0f, 1.0f, 2.0f);
  EXPECT_EQ(cparameters.parname[4].view(), "ANISOTRO");
  EXPECT_EQ(cparameters.parclass[4].view(), "TENSOR-O");
  EXPECT_EQ(getpar("ANISOTROPIC"), 4);
  // "ANISOTROPY" was not defined itself; it finds record 4 because its first eight characters,
  // "ANISOTRO", are the stored name. For the same reason, defining it is refused.
  EXPECT_EQ(getpar("ANISOTROPY"), 4);
  EXPECT_EQ(getpar("ANISOTRO"), 4);
  expect_internal([] { makpar("ANISOTROPY", "SCALAR", "ATOMIC", 0.0f, 1.0f, 2.0f); },
                  "Attempt to define parameter type ANISOTRO when that type has already been defined.");
}

TEST_F(ParamsTest, SecondDefinitionIsAnInternalError) {
  expect_internal([] { makpar("OCC", "SCALAR", "ATOMIC", 0.0f, 1.0f, 0.3f); },
                  "Attempt to define parameter type OCC      when that type has already been defined.");
  // Compared blank-filled: "B" and "B       " are one name.
  expect_internal([] { makpar("B       ", "VECTOR", "OTHER", 0.0f, 0.0f, 0.0f); },
                  "Attempt to define parameter type B        when that type has already been defined.");
}

TEST_F(ParamsTest, EleventhKindIsTheCapacityReport) {
  // The duplicate is found before the full table.
  const auto full = [](const char* name) {
    // Starts at 4 because three kinds exist already, and ends with P10 as the tenth. The names P10
    // and P11 used below depend on PARMAX being 10 and must move with it.
    for (int i = 4; i <= PARMAX; ++i)
      makpar(ParName("P" + std::to_string(i)), "SCALAR", "ATOMIC", 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(parameters.npar, PARMAX);
    // Marks in the output that the filling got through, so an earlier end of the run cannot pass
    // for the expected one.
    out().line("full");
    makpar(name, "SCALAR", "ATOMIC", 0.0f, 0.0f, 0.0f);
  };
  test::expect_ends_like([&] { full("P11"); },
                         [] {
                           out().line("full");
                           diag::allocationerror("parmax", "number of parameter kinds");
                         });
  // P10 is the last kind the loop defined, so the duplicate and the full table apply together, and
  // the duplicate must be the one reported.
  test::expect_ends_like([&] { full("P10"); },
                         [] {
                           out().line("full");
                           diag::internalerror(
                               "Attempt to define parameter type P10      when that type has already been "
                               "defined.");
                         });
}

}  // namespace
}  // namespace zan::model
