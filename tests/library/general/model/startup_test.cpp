/*
 * Checks that initgeneral brings the model's global tables to one known condition, whatever they
 * held before. Each test starts up, in most cases fills the tables with use_everything, starts up
 * again and looks at what is left. Single fields are compared directly, while state() packs the
 * tables into one byte string so that two whole conditions can be compared at once. The tables are
 * globals that outlive a test, so no test may count on finding them untouched, and atom types in
 * particular stay from one start-up to the next.
 */
#include "library/general/model/startup.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <type_traits>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/options.hpp"
#include "library/general/model/grid.hpp"
#include "library/general/model/links.hpp"
#include "library/general/model/params.hpp"
#include "library/general/model/registry.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/symcode.hpp"

namespace zan::model {
namespace {

Name4 test_name(int i) { return Name4("X" + std::to_string(i)); }
// Declared here because the first test calls it ahead of its definition; the default argument
// belongs to this declaration and must not be repeated there.
void use_everything(int more = 0);

// ---- What the start-up leaves ----

TEST(Startup, LeavesTheBuiltInRecords) {
  initgeneral("first");
  // Leaves extra records of many kinds behind, so that the checks below show them removed and not
  // merely absent.
  use_everything(3);
  initgeneral("TESTPROG");
  EXPECT_EQ(diag::cgeneral.progname.view(), "TESTPROG            ");

  // Parameter kinds, every field as defined.
  struct Kind {
    const char *name, *cls;
    float lim1, lim2, third;
  };
  // Row k - 1 describes parameter record k, as records count from 1. The limits are expected in
  // both parlim and parlim2, and the third number in both parval and parval2.
  const Kind kinds[] = {
      {"OCC", "SCALAR", 0.0f, 1.0f, 0.3f},
      {"B", "SCALAR", 1.0f, 100.0f, 5.0f},
      {"XYZ", "VECTOR", -9999.0f, -9999.0f, 1.0f},
  };
  // Stops the test on a wrong count, before the loop relies on records 1 to 3. The TLS kind added
  // by use_everything must be gone.
  ASSERT_EQ(parameters.npar, 3);
  for (std::int32_t k = 1; k <= 3; ++k) {
    const Kind& want = kinds[k - 1];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(getpar(want.name), k);
    EXPECT_EQ(cparameters.parclass[k], want.cls);
    EXPECT_EQ(cparameters.parkind[k], "ATOMIC");
    EXPECT_EQ(parameters.parlim[k], (std::array<float, 2>{want.lim1, want.lim2}));
    EXPECT_EQ(parameters.parlim2[k], (std::array<float, 2>{want.lim1, want.lim2}));
    EXPECT_EQ(parameters.parval[k], want.third);
    EXPECT_EQ(parameters.parval2[k], want.third);
    EXPECT_EQ(parameters.parint1[k], 0);
    EXPECT_EQ(parameters.parint2[k], 0);
    EXPECT_EQ(parameters.parflt1[k], -9999.0f);
    EXPECT_EQ(parameters.parflt2[k], -9999.0f);
  }
  EXPECT_EQ(getpar("ANGLE"), -1);
  EXPECT_FALSE(parexists("ANGLE"));

  // The water assumption, residue type 1.
  EXPECT_EQ(assumptions.nass, 1);
  EXPECT_EQ(assumptions.nassname, 1);
  EXPECT_EQ(assumptions.asscount[1], 1);
  EXPECT_EQ(assumptions.assname1[1], 1);
  EXPECT_EQ(cassumptions.assname[1].view(), "O     ");
  EXPECT_EQ(assumptions.assgrp[1], 1);
  EXPECT_EQ(groups.ngrp, 1);
  EXPECT_EQ(cgroups.grpname[1], "HOH");
  EXPECT_EQ(groups.grpuse[1], 0);

  // The default chain type and chain, the chain of that type.
  EXPECT_EQ(generic.nchg, 1);
  // The counts are checked before the lookups, because getchs adds a chain it does not find.
  EXPECT_EQ(specific.nchs, 1);
  EXPECT_EQ(getchg(",,,,"), 1);
  EXPECT_EQ(getchs(",,,,"), 1);
  EXPECT_TRUE(cgeneric.chgname[1].blank());
  EXPECT_TRUE(cspecific.chsname[1].blank());
  EXPECT_EQ(specific.chschg[1], 1);
  EXPECT_EQ(specific.chschl[1], -1);
  EXPECT_EQ(generic.chgrsg1[1], -1);

  // Nothing else.
  EXPECT_EQ(specific.nrss, 0);
  EXPECT_EQ(generic.nrsg, 0);
  EXPECT_EQ(atoms.natm, 0);
  EXPECT_EQ(links.nlnk, 0);
  EXPECT_EQ(links.nchl, 0);
  EXPECT_EQ(diag::options.count, 0);
  EXPECT_EQ(catoms.atmsys, 'C');
  EXPECT_EQ(spacial.nbfree, -1);
  EXPECT_EQ(sym::transformation.sycfree, 2);
}

// The stored name is 20 characters wide: "hartab" gets 14 blanks after it, and a 30-character name
// keeps its first 20, ending in "th".
TEST(Startup, ProgramNameIsCutOrBlankFilled) {
  const struct {
    std::string name, stored;
  } cases[] = {
      {"hartab", "hartab              "},
      {"", std::string(20, ' ')},
      {"exactly-twenty-chars", "exactly-twenty-chars"},
      {"a program name of thirty chars", "a program name of th"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    initgeneral(c.name);
    EXPECT_EQ(diag::cgeneral.progname.view(), c.stored);
  }
}

// ---- From any state to one state ----

template <class T>
void put(std::string& s, const T& v) {
  // Raw bytes are appended, which has a defined meaning only for trivially copyable types. The
  // comparison is therefore by bit pattern: 0.0f and -0.0f would count as different.
  static_assert(std::is_trivially_copyable_v<T>);
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Records 1 to n of a member.
template <class R>
void put_records(std::string& s, const R& member, std::int32_t n) {
  // Record 0 is passed over, and a count of 0 appends nothing.
  for (std::int32_t r = 1; r <= n; ++r) put(s, member[r]);
}

// Everything the start-up sets or keeps and a program can read: the small
// tables whole, the long ones up to their counts.
std::string state() {
  std::string s;
  // Contains the program name, so two states can only match if both start-ups were given the same
  // one.
  put(s, diag::cgeneral);
  put(s, diag::options.count);
  put(s, sym::crystal);
  put(s, sym::ccrystal);
  put(s, catoms.atmsys);
  put(s, atoms.natm);
  const Specific& sp = specific;
  put(s, sp.nrss);
  put(s, sp.rsscur);
  put(s, sp.nchs);
  put(s, sp.chscur);
  // Loops over addresses so that the long tables are not copied.
  for (const auto* m : {&sp.chsrss1, &sp.chsrssn, &sp.chschg, &sp.chschl}) put_records(s, *m, sp.nchs);
  put_records(s, cspecific.chsname, sp.nchs);
  const Generic& g = generic;
  put(s, g.nrsg);
  put(s, g.rsgcur);
  put(s, g.nchg);
  put(s, g.chgcur);
  put_records(s, g.chgrsg1, g.nchg);
  put_records(s, g.chgrsgn, g.nchg);
  put_records(s, cgeneric.chgname, g.nchg);
  put(s, groups.ngrp);
  put(s, groups.grpcur);
  for (const auto* m : {&groups.grpuse, &groups.grpaux1, &groups.grpaux2}) put_records(s, *m, groups.ngrp);
  put_records(s, cgroups.grpname, groups.ngrp);
  put(s, types.ntyp);
  put(s, types.typcur);
  put_records(s, types.typvec1, types.ntyp);
  put_records(s, types.typvec2, types.ntyp);
  put_records(s, types.typval1, types.ntyp);
  put_records(s, types.typval2, types.ntyp);
  put_records(s, ctypes.typname, types.ntyp);
  // Taken whole, beyond npar too, so a value left behind in an unused parameter record would also
  // make two states differ.
  put(s, parameters);
  put(s, cparameters);
  put(s, links.nlnk);
  put(s, links.nchl);
  put(s, assumptions);
  put_records(s, cassumptions.assname, assumptions.nassname);
  put(s, sym::transformation);
  put(s, sym::ctransformation);
  const Spacial& nb = spacial;
  put(s, nb.nbsize);
  put(s, nb.nbscale);
  put(s, nb.nbmin);
  put(s, nb.nbmax);
  put(s, nb.nbfree);
  put(s, nb.nbcells);
  put(s, nb.nbbytes);
  return s;
}

// A model that has been used: every kind of record, options, a cell, a
// grid, a space group and a second coordinate system; `more` adds records
// of every count but the atom types.
void use_everything(int more) {
  diag::setopt("DEBUG");
  diag::setopt("VERBOSE");
  for (int i = 0; i < more; ++i) {
    diag::setopt("OPT" + std::to_string(i));
    getatm("C", test_name(i), "CB");
    getrsg("DNA", test_name(i));
    getgrp(test_name(i));
    maklnk("PROT", test_name(i), "1", "PEPT");
    makclnk("A", test_name(i), "B", "7", "SS");
  }
  sym::celmak(10.0f, 11.0f, 12.0f, 90.0f, 95.0f, 90.0f);
  sym::crystal.gridset = 1;
  sym::crystal.grid = {40, 44, 48};
  sym::crystal.rslint1 = 3;
  sym::crystal.rslflt2 = 2.5f;
  sym::crystal.nops = 2;
  // Takes (x, y, z) to (-x, y + 1/2, -z). It is the second operator, after the identity in ops[0],
  // which agrees with nops = 2.
  sym::crystal.ops[1] = sym::make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0.0f, 0.5f, 0.0f);
  sym::crystal.ncen = 2;
  // Centring vectors are in twelfths of a cell edge, so this one is (1/2, 1/2, 0).
  sym::crystal.cen[1] = {6.0f, 6.0f, 0.0f};
  sym::ccrystal.latcode = "C";
  sym::ccrystal.oplabel[0] = "ONE";
  const float xyz[3] = {1.0f, 2.0f, 3.0f};
  // The order of these three atoms matters: types are numbered as they first appear, giving N = 1,
  // C = 2 and O = 3, which a later test expects.
  makatm("A", "1", "N", "N", ' ', xyz, 10.0f, 1.0f);
  makatm("A", "1", "CA", "C", ' ', xyz, 12.0f, 1.0f);
  makatm("B", "7", "O", "O", 'C', xyz, 20.0f, 0.5f);
  types.typval1[gettyp("C")] = 1.7f;
  std::int32_t codes = 1;
  sym::getsyc("X1", codes);
  sym::getsyc("X2", codes);
  // Comes after the atoms, since the grid is built from them; a test asserts that it is not empty
  // afterwards.
  generategrid(4.0f, 1);
  catoms.atmsys = 'B';
  maklnk("PROT", "1", "2", "PEPT");
  makclnk("A", "1", "B", "7", "SS");
  makpar("TLS", "TENSOR", "GROUPED", 0.0f, 1.0f, 2.0f);
  // Raises both counts above the 1 that start-up leaves, so that the reset can be seen.
  assumptions.nass = 2;
  assumptions.nassname = 3;
  cassumptions.assname[2] = "OW";
}

TEST(Startup, AnyStateGivesOneState) {
  initgeneral("hartab");
  // The first snapshot has to follow a use, because start-up keeps the atom types and the grid's
  // extent. A snapshot of a fresh process would lack them and could not equal the later ones.
  use_everything();
  initgeneral("hartab");
  const std::string once = state();
  initgeneral("hartab");
  EXPECT_EQ(state(), once);
  // The five extra rounds add no atom types and no atoms with coordinates, so what start-up keeps
  // is the same as before.
  use_everything(5);
  initgeneral("hartab");
  EXPECT_EQ(state(), once);
  // And what follows numbers its records from 1 again.
  EXPECT_EQ(getrss("A", "1"), 1);
  // Chain 1 is the blank default and group 1 is HOH, so the first new chain and group are number
  // 2, while residues, links and residue types begin at 1.
  EXPECT_EQ(getchs("A"), 2);
  EXPECT_EQ(getgrp("ALA"), 2);
  EXPECT_EQ(maklnk("PROT", "1", "2", "PEPT"), 1);
  EXPECT_EQ(getrsg("PROT", "1"), 1);
}

TEST(Startup, ResetsWhatItOwnsAndKeepsTheAtomTypes) {
  initgeneral("first");
  use_everything();
  const std::array<float, 6> cell = sym::crystal.cell;
  const std::int32_t ntyp = types.ntyp;
  ASSERT_EQ(ntyp, 3);
  const auto grid_size = spacial.nbsize;
  const auto grid_min = spacial.nbmin;
  // Without this, finding -1 after the second start-up would prove nothing.
  ASSERT_NE(spacial.nbfree, -1);
  initgeneral("second");

  // Crystal state: marked not given, settings back to unset, the group P1.
  EXPECT_EQ(sym::crystal.cellset, 0);
  EXPECT_EQ(sym::crystal.gridset, 0);
  EXPECT_EQ(sym::crystal.grid, (std::array<std::int32_t, 3>{-9999, -9999, -9999}));
  EXPECT_EQ(sym::crystal.rslint1, 0);
  EXPECT_EQ(sym::crystal.rslflt1, -9999.0f);
  EXPECT_EQ(sym::crystal.rslflt2, -9999.0f);
  EXPECT_EQ(sym::crystal.rslint2, 0);
  EXPECT_EQ(sym::crystal.rslflt3, -9999.0f);
  EXPECT_EQ(sym::crystal.nops, 1);
  EXPECT_EQ(sym::crystal.ops[0], sym::identity_op);
  EXPECT_EQ(sym::crystal.ncen, 1);
  EXPECT_EQ(sym::ccrystal.latcode, "P");
  EXPECT_EQ(sym::ccrystal.oplabel[0], "IDEN");
  EXPECT_EQ(catoms.atmsys, 'C');
  // The cell values themselves are only marked not given.
  EXPECT_EQ(sym::crystal.cell, cell);

  // No symmetry codes but the identity, record 1.
  EXPECT_EQ(sym::transformation.sycfree, 2);
  // Free records are chained through sycnext, so record 2 leads to 3 again although codes had been
  // taken.
  EXPECT_EQ(sym::transformation.sycnext[2], 3);
  EXPECT_FALSE(sym::sycexists("X1", 1));
  EXPECT_TRUE(sym::ctransformation.sycname[1].blank());
  EXPECT_EQ(sym::transformation.sycop[1], sym::identity_op);

  // The grid empty, with its extent, scale and box kept.
  EXPECT_EQ(spacial.nbfree, -1);
  // The inverse of the 4.0 passed to generategrid: 1 / 4.0 = 0.25.
  EXPECT_EQ(spacial.nbscale, 0.25f);
  EXPECT_EQ(spacial.nbsize, grid_size);
  EXPECT_EQ(spacial.nbmin, grid_min);
  std::int32_t atm = 0, syc = 0;
  float dist = 0.0f;
  // The low corner of the kept box, where the search must find nothing. The results start at 0, so
  // the -1, -1 and 10000 below must have been written by the call.
  const float at[3] = {grid_min[0], grid_min[1], grid_min[2]};
  nearestatomingrid(at, atm, syc, dist);
  EXPECT_EQ(atm, -1);
  EXPECT_EQ(syc, -1);
  EXPECT_EQ(dist, 10000.0f);

  // Options forgotten: asking makes a new, clear option 1.
  EXPECT_EQ(diag::options.count, 0);
  EXPECT_EQ(diag::optset("VERBOSE"), 0);
  // VERBOSE was set after DEBUG during use; getting number 1 now shows that numbering began
  // afresh.
  EXPECT_EQ(diag::getopt("VERBOSE"), 1);

  // The atom types keep their records and names, with values not set.
  EXPECT_EQ(types.ntyp, ntyp);
  EXPECT_EQ(ctypes.typname[1], "N");
  EXPECT_EQ(ctypes.typname[2], "C");
  EXPECT_EQ(ctypes.typname[3], "O");
  for (std::int32_t t = 1; t <= ntyp; ++t) {
    EXPECT_EQ(types.typval1[t], -9999.0f);
    EXPECT_EQ(types.typvec1[t][0], -9999.0f);
  }
  // The name is found under its old number, and the unchanged count below confirms that no second
  // record was made.
  EXPECT_EQ(gettyp("C"), 2);
  EXPECT_EQ(types.ntyp, ntyp);
}

}  // namespace
}  // namespace zan::model
