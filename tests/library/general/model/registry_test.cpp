/*
 * Tests the name registry of the model: chains, chain types, residues, sequence entries, groups,
 * atom types and atoms live in global tables with records numbered from 1, and -1 stands for no
 * record. The lookups return a record's index and create it on a miss, parents first, while the
 * existence tests answer yes or no. The tests check the return values together with the list
 * heads, tails and last-found fields that lookups share. Calls that end the process are checked by
 * status and output, some through a child process. The closing test compares indexed lookups with
 * plain scans over a long random run.
 */
#include "library/general/model/registry.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "library/base/output.hpp"
#include "library/base/process.hpp"
#include "library/general/model/names.hpp"
#include "library/general/model/rename.hpp"
#include "library/general/symmetry/cell.hpp"
#include "tests/library/general/model/fresh_model.hpp"

namespace zan::model {
namespace {

using test::expect_errmes;
using test::expect_internal;
using test::fresh_model;
using test::FreshModel;
using test::name_of;

using RegistryTest = FreshModel;

TEST_F(RegistryTest, DefaultChainAnswersToEveryNameOfIt) {
  for (const char* n : {",,,,", "NULL", "", "    "}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(getchs(n), 1);
    EXPECT_EQ(getchg(n), 1);
  }
  // Eight lookups under four spellings leave one chain and one chain type, so each spelling
  // reached record 1.
  EXPECT_EQ(specific.nchs, 1);
  EXPECT_EQ(generic.nchg, 1);

  // The existence tests turn only ",,,," into the default's blank name. "NULL", which getchs takes
  // for the default, is compared as it stands here: it is not found and the caller's variable
  // keeps it.
  Name4 null("NULL"), none(",,,,");
  EXPECT_FALSE(chsexists(null));
  EXPECT_EQ(null, "NULL");
  EXPECT_TRUE(chsexists(none));
  EXPECT_TRUE(none.blank());
  Name4 tnull("NULL"), tnone(",,,,");
  EXPECT_FALSE(chgexists(tnull));
  EXPECT_TRUE(chgexists(tnone));
  EXPECT_TRUE(tnone.blank());
}

TEST_F(RegistryTest, LookupsCreateMissingParentsInOrder) {
  // The default chain holds record 1, so the missing chain B becomes record 2 before residue 7 is
  // made as residue 1 under it. A chain made this way has no chain type (-1) until someone sets
  // one.
  const std::int32_t r = getrss("B", "7");
  EXPECT_EQ(specific.nchs, 2);
  EXPECT_EQ(cspecific.chsname[2], "B");
  EXPECT_EQ(specific.chschg[2], -1);
  EXPECT_EQ(specific.chschl[2], -1);
  EXPECT_EQ(r, 1);
  // With a single member, the head and the tail of the chain's list are the same record.
  EXPECT_EQ(specific.chsrss1[2], 1);
  EXPECT_EQ(specific.chsrssn[2], 1);
  EXPECT_EQ(specific.rsschs[1], 2);
  EXPECT_EQ(specific.rssatm1[1], -1);

  // Each table counts on its own: chain C is record 3 and its residue record 2, yet the atom is
  // record 1.
  const std::int32_t a = getatm("C", "8", "CA");
  EXPECT_EQ(specific.nchs, 3);
  EXPECT_EQ(specific.nrss, 2);
  EXPECT_EQ(specific.rsschs[2], 3);
  EXPECT_EQ(a, 1);
  // A lookup only creates the atom. Until makatm defines it, it has no type and its numbers hold
  // the filler -9999.
  EXPECT_EQ(atoms.atmflags[a], ATM_CREATED);
  EXPECT_EQ(atoms.atmtyp[a], -1);
  EXPECT_EQ(atoms.atmxyz[a], (std::array<float, 3>{-9999.0f, -9999.0f, -9999.0f}));
  EXPECT_EQ(atoms.atmb[a], -9999.0f);
  EXPECT_EQ(atoms.atmocc[a], -9999.0f);
  EXPECT_EQ(atoms.atmrss[a], 2);

  // Members are appended at the tails of their lists.
  EXPECT_EQ(getatm("C", "8", "N"), 2);
  EXPECT_EQ(getatm("C", "8", "CA"), 1);
  EXPECT_EQ(specific.rssatm1[2], 1);
  EXPECT_EQ(atoms.atmnext[1], 2);
  EXPECT_EQ(specific.rssatmn[2], 2);
  EXPECT_EQ(getrss("C", "9"), 3);
  EXPECT_EQ(specific.rssnext[2], 3);
  // The subscript 3 is chain C and the value 3 is residue 9, the new tail behind residue 2.
  EXPECT_EQ(specific.chsrssn[3], 3);

  const std::int32_t e = getrsg("T", "5");
  EXPECT_EQ(generic.nchg, 2);
  EXPECT_EQ(e, 1);
  EXPECT_EQ(generic.rsgchg[1], 2);
  EXPECT_EQ(generic.rsggrp[1], -1);
  EXPECT_EQ(generic.rsglnk[1], -1);
  EXPECT_EQ(generic.chgrsg1[2], 1);
  EXPECT_EQ(generic.rsgcur, 1);

  EXPECT_EQ(getgrp("HOH"), 1);
  EXPECT_EQ(groups.grpuse[1], 0);
  EXPECT_EQ(groups.grpaux1[1], -1);
  // Short names are blank-filled, so a trailing blank makes no second group.
  EXPECT_EQ(getgrp("HOH "), 1);
}

TEST_F(RegistryTest, NamesAreComparedAsTheyAreStored) {
  const std::int32_t a = getatm("A", "12", "CA");
  EXPECT_EQ(catoms.atmname[a].view(), "CA    ");
  EXPECT_EQ(getatm("A   ", "12  ", "CA    "), a);
  // Longer names are cut to their fields, for finding as for storing.
  const std::int32_t b = getatm("A", "12345", "ABCDEFGH");
  EXPECT_EQ(cspecific.rssname[atoms.atmrss[b]], "1234");
  EXPECT_EQ(catoms.atmname[b], "ABCDEF");
  EXPECT_EQ(getatm("A", "1234", "ABCDEF"), b);
  // Both names differ from the stored ones only beyond the field widths, four characters for a
  // residue and six for an atom, so they find the same record.
  EXPECT_EQ(getatm("A", "12349", "ABCDEFXY"), b);
  EXPECT_EQ(getchs("LONGNAME"), getchs("LONG"));
  // Five atom lookups, two records: one per distinct stored name.
  EXPECT_EQ(atoms.natm, 2);
}

TEST_F(RegistryTest, ExistenceTestsCreateNothing) {
  getatm("A", "1", "N");
  Name4 a("A"), b("B");
  EXPECT_TRUE(rssexists(a, "1"));
  EXPECT_FALSE(rssexists(a, "2"));
  EXPECT_FALSE(rssexists(b, "1"));
  EXPECT_TRUE(atmexists(a, "1", "N"));
  EXPECT_FALSE(atmexists(a, "1", "CA"));
  EXPECT_FALSE(atmexists(a, "2", "N"));
  EXPECT_FALSE(atmexists(b, "1", "N"));
  Name4 t("T");
  EXPECT_FALSE(rsgexists(t, "1"));
  EXPECT_FALSE(grpexists("ALA"));
  EXPECT_FALSE(typexists("C"));
  // These counts are what the single getatm made, plus the start-up records. A failed test must
  // not leave a parent behind, such as chain B or chain type T.
  EXPECT_EQ(specific.nchs, 2);
  EXPECT_EQ(specific.nrss, 1);
  EXPECT_EQ(atoms.natm, 1);
  EXPECT_EQ(generic.nchg, 1);
  EXPECT_EQ(groups.ngrp, 1);  // "HOH", from the start-up
  EXPECT_EQ(types.ntyp, 0);

  // ",,,," comes back blank from every test that takes a chain or chain type.
  getatm(",,,,", "5", "O");
  getrsg(",,,,", "5");
  Name4 n1(",,,,"), n2(",,,,"), n3(",,,,");
  EXPECT_TRUE(atmexists(n1, "5", "O"));
  EXPECT_TRUE(rssexists(n2, "5"));
  EXPECT_TRUE(rsgexists(n3, "5"));
  EXPECT_TRUE(n1.blank() && n2.blank() && n3.blank());
}

// rssexists is the exception to the rule that a test creates nothing: a residue missing from the
// chain, but listed in the sequence of the chain's type, is made on the spot and reported as
// present. atmexists does not do this.
TEST_F(RegistryTest, ResidueListedBySequenceExistsOnceAsked) {
  const std::int32_t t = getchg("T");
  getrsg("T", "11");
  getrsg("T", "12");
  const std::int32_t c = getchs("A");
  // A chain made by lookup has no type, so it must be linked by hand before the sequence of T can
  // count for it.
  specific.chschg[c] = t;
  getrss("A", "11");

  Name4 a("A");
  // Entry 12 is in the sequence, yet the atom test answers false and leaves the residue count at
  // 1.
  EXPECT_FALSE(atmexists(a, "12", "CA"));
  EXPECT_EQ(specific.nrss, 1);
  EXPECT_TRUE(rssexists(a, "12"));
  // Residue 12 was appended at the tail of chain A and became the last-found residue, just as
  // getrss would have done.
  EXPECT_EQ(specific.nrss, 2);
  EXPECT_EQ(specific.chsrssn[c], 2);
  EXPECT_EQ(specific.rsscur, 2);
  EXPECT_FALSE(atmexists(a, "12", "CA"));
  EXPECT_EQ(atoms.natm, 0);
  // 13 is neither in the chain nor in the sequence, so nothing is made.
  EXPECT_FALSE(rssexists(a, "13"));
  EXPECT_EQ(specific.nrss, 2);

  // The same through the default chain type, record 1.
  getrsg(",,,,", "21");
  const std::int32_t b = getchs("B");
  specific.chschg[b] = 1;
  Name4 bn("B");
  EXPECT_TRUE(rssexists(bn, "21"));
  EXPECT_EQ(specific.nrss, 3);
  EXPECT_EQ(specific.rsschs[3], b);
}

// A chain whose chain type was left as ",,,," by renaming another to blank
// lists nothing: the default chain type's entries are not its own.
TEST_F(RegistryTest, ResidueListedOnlyByItsOwnChainTypesSequence) {
  Name4 old(""), neu("B");
  renamechs(old, neu);  // chain 1 is B, of chain type 1; a new default chain 2
  // Chain type A is made as record 2 and holds the only sequence entry. Record 1 stays empty,
  // which lets it give up the default name in the rename below.
  getrsg("A", "7");
  old = "A", neu = "";
  renamechg(old, neu);  // chain type 1 is ",,,,", A the default, chain 2's type
  ASSERT_EQ(specific.chschg[1], 1);
  ASSERT_EQ(cgeneric.chgname[1], ",,,,");

  Name4 b("B");
  // Chain B has type 1, whose stored name ",,,," would lead to the default, record 2, if it were
  // looked up by name. Residue 7 would then be found wrongly, so the search has to go by the
  // type's index.
  EXPECT_FALSE(rssexists(b, "7"));
  EXPECT_EQ(specific.nrss, 0);
  Name4 d("");
  // The default chain is record 2 and its type does list 7, so the residue is made there.
  EXPECT_TRUE(rssexists(d, "7"));
  EXPECT_EQ(specific.nrss, 1);
  EXPECT_EQ(specific.rsschs[1], 2);
  EXPECT_EQ(generic.rsgcur, 1);
}

TEST_F(RegistryTest, LastFoundFields) {
  gettyp("C");
  gettyp("N");
  // gettyp leaves the last-found atom type alone, both when it creates and when it finds. Only the
  // successful typexists below moves it, to 2, and the later gettyp("C") returns 1 without
  // changing that.
  EXPECT_EQ(types.typcur, -1);
  EXPECT_TRUE(typexists("N"));
  EXPECT_EQ(types.typcur, 2);
  EXPECT_EQ(gettyp("C"), 1);
  EXPECT_EQ(types.typcur, 2);
  EXPECT_EQ(types.typval1[1], -9999.0f);
  EXPECT_EQ(types.typvec2[2][4], -9999.0f);

  getrss("A", "1");
  getrss("A", "2");
  EXPECT_EQ(specific.rsscur, 2);
  EXPECT_EQ(getrss("A", "1"), 1);
  // Finding an existing residue moves the last-found field back, so it does not simply follow the
  // newest record.
  EXPECT_EQ(specific.rsscur, 1);
  EXPECT_EQ(groups.grpcur, 1);  // "HOH", made by the start-up
  getgrp("ALA");
  getgrp("GLY");
  EXPECT_TRUE(grpexists("ALA"));
  EXPECT_EQ(groups.grpcur, 2);
}

TEST_F(RegistryTest, ClearOperations) {
  getatm("A", "1", "N");
  getatm("A", "2", "CA");
  getrsg(",,,,", "1");
  getrsg("T", "2");
  const std::int32_t t = gettyp("C");
  types.typval2[t] = 1.5f;
  types.typvec1[t][2] = 0.5f;

  // Clearing the atoms keeps the residues but must reset both ends of their atom lists. A stale
  // head would point at a record that the next getatm reuses for another atom.
  clratm();
  EXPECT_EQ(atoms.natm, 0);
  EXPECT_EQ(specific.nrss, 2);
  EXPECT_EQ(specific.rssatm1[1], -1);
  EXPECT_EQ(specific.rssatmn[2], -1);
  EXPECT_EQ(getatm("A", "2", "CB"), 1);
  EXPECT_EQ(specific.rssatm1[2], 1);

  clrrsg();
  EXPECT_EQ(generic.nrsg, 0);
  EXPECT_EQ(generic.rsgcur, -1);
  EXPECT_EQ(generic.nchg, 2);
  EXPECT_EQ(generic.chgrsg1[2], -1);
  Name4 tt("T");
  // The name index has to forget the cleared entries as well, or T's old entry 2 would still be
  // found.
  EXPECT_FALSE(rsgexists(tt, "2"));
  EXPECT_EQ(getrsg("T", "2"), 1);

  // Unlike the other two, clrtyp keeps the records and their names and only puts the values back
  // to the filler.
  clrtyp();
  EXPECT_EQ(types.ntyp, 1);
  EXPECT_EQ(types.typval2[t], -9999.0f);
  EXPECT_EQ(types.typvec1[t][2], -9999.0f);
  EXPECT_EQ(ctypes.typname[t], "C");
}

TEST_F(RegistryTest, GetparamAndInlist) {
  const float p[3] = {1, 2, 3}, q[3] = {4, 5, 6};
  makatm("A", "1", "N", "N", 'C', p, 10.0f, 1.0f);
  makatm("A", "1", "CA", "C", 'C', q, 20.0f, 0.5f);
  getatm("A", "1", "C");
  // The order differs from the table's on purpose: values come out in list order, so atom 2's
  // coordinates 4, 5, 6 precede atom 1's 1, 2, 3.
  const std::int32_t list[3] = {2, 1, 3};
  float v[9];
  getparam(list, 2, "XYZ ", v);
  EXPECT_EQ((std::array<float, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}),
            (std::array<float, 6>{4, 5, 6, 1, 2, 3}));
  getparam(list, 3, "B", v);
  // Atom 3 was created but never defined, so its B value is the filler.
  EXPECT_EQ((std::array<float, 3>{v[0], v[1], v[2]}), (std::array<float, 3>{20, 10, -9999}));
  getparam(list, 2, "OCC", v);
  EXPECT_EQ((std::array<float, 2>{v[0], v[1]}), (std::array<float, 2>{0.5f, 1.0f}));
  // A marker value: with a count of 0 the output must be left untouched.
  v[0] = 42;
  getparam(list, 0, "XYZ", v);
  EXPECT_EQ(v[0], 42);
  expect_internal([&] { getparam(list, 1, "FOO", v); }, "Illegal parameter type(FOO ).");

  const std::int32_t head = specific.rssatm1[1];
  struct Case {
    std::int32_t head, atm;
    bool in;
  };
  // The atom list runs 1, 2, 3. inlist follows it from the given head, so starting at 2 it meets 3
  // but not 1, and a head of -1 is an empty list.
  const Case cases[] = {{head, 1, true}, {head, 3, true}, {2, 1, false}, {2, 3, true}, {-1, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(inlist(c.head, c.atm), c.in) << c.head << " " << c.atm;
}

TEST_F(RegistryTest, MakatmDefinesOnceAndConverts) {
  // The cell must be set before makatm, since converting coordinates between systems depends on
  // it.
  sym::celmak(10.0f, 12.0f, 14.0f, 80.0f, 100.0f, 95.0f);
  const float frac[3] = {0.25f, 0.5f, -0.125f};
  makatm("A", "12", "CA", "C", ' ', frac, 0.0f, 1.0f);
  const std::int32_t a = 1;
  EXPECT_EQ(atoms.atmflags[a], ATM_CREATED | ATM_DEFINED);
  EXPECT_EQ(atoms.atmtyp[a], gettyp("C"));
  // The expected value goes through the same fixcor call with the same input, so exact comparison
  // of floats is sound.
  std::array<float, 3> want = {frac[0], frac[1], frac[2]};
  sym::fixcor(want, ' ', 'C');
  EXPECT_EQ(atoms.atmxyz[a], want);
  EXPECT_EQ(atoms.atmb[a], 0.0f);

  // Lower-case system letters, and a B value that is not a number, pass.
  const float b_xyz[3] = {1.0f, 2.0f, 3.0f};
  makatm("A", "12", "N", "N", 'b', b_xyz, std::nanf(""), 1.0f);
  std::array<float, 3> wantb = {1.0f, 2.0f, 3.0f};
  sym::fixcor(wantb, 'B', 'C');
  EXPECT_EQ(atoms.atmxyz[2], wantb);

  // A second definition warns and keeps the first.
  const auto got = zan::test::run_in_child([&] {
    const float other[3] = {9, 9, 9};
    makatm("A", "12", "CA", "O", 'C', other, 5.0f, 0.5f);
    // Status 3 tells the parent that a field changed. The type count must stay 2 (C and N): the
    // rejected definition must not register its type O either.
    if (atoms.atmxyz[a] != want || atoms.atmb[a] != 0.0f || atoms.atmocc[a] != 1.0f ||
        atoms.atmtyp[a] != gettyp("C") || types.ntyp != 2)
      terminate_process(3);
  });
  // The expected text is printed by diag::warning itself, so the test does not depend on how
  // warnings are laid out.
  const auto warned =
      zan::test::run_in_child([] { diag::warning("Atom      A|12:CA   is defined (at least) twice."); });
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, warned.out);
}

TEST_F(RegistryTest, MakatmRefusesNegativeB) {
  const float xyz[3] = {0, 0, 0};
  // The limit lies at zero: 0.0 was accepted in the test above, and -0.01 ends the process.
  expect_errmes([&] { makatm("A", "12", "CA", "C", 'C', xyz, -0.01f, 1.0f); },
                " The B value for atom      A|12:CA   is negative.  This value is meaningless "
                "and must be corrected before ZAN can proceed.");
}

TEST_F(RegistryTest, SetcorConvertsDefinedAtomsOnly) {
  sym::celmak(10.0f, 12.0f, 14.0f, 90.0f, 100.0f, 90.0f);
  const float xyz[3] = {1.0f, 2.0f, 3.0f};
  makatm("A", "1", "CA", "C", 'C', xyz, 1.0f, 1.0f);
  // This atom has only filler coordinates. Converting them would turn -9999 into numbers that no
  // longer read as unset.
  const std::int32_t loose = getatm("A", "1", "CB");
  setcor('C');
  EXPECT_EQ(atoms.atmxyz[1], (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
  setcor('b');
  EXPECT_EQ(catoms.atmsys, 'B');
  std::array<float, 3> want = {1.0f, 2.0f, 3.0f};
  sym::fixcor(want, 'C', 'B');
  EXPECT_EQ(atoms.atmxyz[1], want);
  EXPECT_EQ(atoms.atmxyz[loose][0], -9999.0f);
  setcor(' ');
  EXPECT_EQ(catoms.atmsys, ' ');
  expect_internal([] { setcor('X'); }, "FIXCOR called with invalid arguments!");
  // An invalid code is refused before anything moves: the child reports the
  // state it ends in, from the terminate hook, after the report.
  setcor('B');
  // Static, so that the captureless lambdas below can use it.
  static const auto state = [] {
    const auto& xyz = atoms.atmxyz[1];
    return std::string("atmsys '") + catoms.atmsys + "' " + std::to_string(xyz[0]) + " " +
           std::to_string(xyz[1]) + " " + std::to_string(xyz[2]);
  };
  const std::string before = state();
  const auto r = zan::test::run_in_child([] {
    set_terminate_hook([](int status) {
      // The hook ends the child at once with the status it was given, after writing the state to
      // the error stream, where the parent reads it.
      err_line(state());
      ::_exit(status);
    });
    setcor('X');
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, before + "\n");
  // Makes sure the system really was 'B' when the invalid code was tried; otherwise the comparison
  // could hold for a state never set up.
  EXPECT_EQ(before.substr(0, 10), "atmsys 'B'");
}

// ",,,," names the default only for chains and chain types. A residue, sequence entry or group has
// no default, so the same spelling means that no name was given.
TEST_F(RegistryTest, UnnamedResiduesAndGroupsAreInternalErrors) {
  expect_internal([] { getrss("A", ",,,,"); }, "Residue name not specified.");
  expect_internal([] { getrsg("A", ",,,,"); }, "Residue name not specified.");
  expect_internal([] { getgrp(",,,,"); }, "Group name not specified.");
  expect_internal([] { getrss_in(1, ",,,,"); }, "Residue name not specified.");
  expect_internal([] { getrsg_in(1, ",,,,"); }, "Residue name not specified.");
}

// A chain and a chain type renamed ",,,," are out of reach by name (",,,,"
// names the default); by record number they are found, extended at their
// tails, and the last-found chain and chain type stay where they were.
TEST_F(RegistryTest, LookupsByParentIndexReachRecordsNoNameReaches) {
  const std::int32_t c = getchs("B");
  const std::int32_t t = getchg("B");
  const std::int32_t r1 = getrss("B", "1");
  const std::int32_t e1 = getrsg("B", "1");
  setchsname(c, ",,,,");
  setchgname(t, ",,,,");
  getchs("A");
  getchg("A");
  // Taken after A has been looked up, so that any move of these fields by the index lookups would
  // show.
  const std::int32_t chscur = specific.chscur, chgcur = generic.chgcur;

  EXPECT_EQ(getrss_in(c, "1"), r1);
  EXPECT_EQ(getrsg_in(t, "1"), e1);
  const std::int32_t r2 = getrss_in(c, "2");
  const std::int32_t e2 = getrsg_in(t, "2");
  EXPECT_EQ(specific.rsschs[r2], c);
  EXPECT_EQ(specific.rssnext[r1], r2);
  EXPECT_EQ(specific.chsrssn[c], r2);
  EXPECT_EQ(specific.rsscur, r2);
  EXPECT_EQ(generic.rsgchg[e2], t);
  EXPECT_EQ(generic.rsgnext[e1], e2);
  EXPECT_EQ(generic.chgrsgn[t], e2);
  EXPECT_EQ(generic.rsgcur, e2);
  EXPECT_EQ(generic.rsggrp[e2], -1);
  EXPECT_EQ(generic.rsglnk[e2], -1);
  EXPECT_EQ(specific.chscur, chscur);
  EXPECT_EQ(generic.chgcur, chgcur);

  // The last-found record answers only for its own parent.
  const std::int32_t d = getrss_in(1, "2");
  EXPECT_NE(d, r2);
  EXPECT_EQ(specific.rsschs[d], 1);
  EXPECT_EQ(getrss_in(c, "1"), r1);
  EXPECT_EQ(getrss_in(c, "2"), r2);
  const std::int32_t f = getrsg_in(1, "2");
  EXPECT_NE(f, e2);
  EXPECT_EQ(generic.rsgchg[f], 1);
  EXPECT_EQ(getrsg_in(t, "2"), e2);
}

// Each table filled to its capacity by lookups, then asked for one more.
TEST_F(RegistryTest, FullTablesEndWithTheCapacityReport) {
  struct Case {
    const char* cap;
    const char* desc;
    std::function<void(std::int32_t)> create;  // the i-th record, from 1
    // existing counts the records present at start-up: the default chain, the default chain type
    // and the group HOH. Filling starts one past it, so that i is the number of the record being
    // made.
    std::int32_t capacity, existing;
  };
  const Case cases[] = {
      {"CHSMAX", "chains", [](std::int32_t i) { getchs(name_of(i)); }, CHSMAX, 1},
      {"CHGMAX", "chain types", [](std::int32_t i) { getchg(name_of(i)); }, CHGMAX, 1},
      {"RSSMAX", "residues", [](std::int32_t i) { getrss("A", name_of(i)); }, RSSMAX, 0},
      {"RSGMAX", "residue sequence entries", [](std::int32_t i) { getrsg("T", name_of(i)); }, RSGMAX, 0},
      {"GRPMAX", "residue types and links", [](std::int32_t i) { getgrp(name_of(i)); }, GRPMAX, 1},
      {"TYPMAX", "atom types", [](std::int32_t i) { gettyp(name_of(i)); }, TYPMAX, 0},
      {"ATMMAX", "atoms", [](std::int32_t i) { getatm("A", name_of((i - 1) / 10), name_of(i).view()); },
       ATMMAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    const auto got = zan::test::run_in_child([&] {
      for (std::int32_t i = c.existing + 1; i <= c.capacity; ++i) c.create(i);
      // Marks that the table took its full capacity. Without this line, a report that came one
      // record too early would look the same.
      out().line("full");
      c.create(c.capacity + 1);
    });
    const auto want = zan::test::run_in_child([&] {
      out().line("full");
      diag::allocationerror(c.cap, c.desc);
    });
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, want.out);
  }
}

// ---- The indexes against the linear scans they stand for ----

// What the scans find, read without side effects: the record a lookup must
// return, or count + 1 where it must create one.
std::int32_t scan_chain(const Name4& name) {
  // The spellings of the default are reduced to the blank name it is stored under.
  const Name4 key = (name == ",,,," || name.blank() || name == "NULL") ? Name4() : name;
  const std::int32_t cur = specific.chscur;
  if (cur >= 1 && cur <= specific.nchs && cspecific.chsname[cur] == key) return cur;
  for (std::int32_t c = 1; c <= specific.nchs; ++c)
    if (cspecific.chsname[c] == key) return c;
  // A missing chain gives -1 and not count + 1, so that scan_rss knows there is no list to walk.
  return -1;
}

// The last-found residue is tried first because names may repeat within a chain. If records 3 and
// 7 are both "12" and 7 was found last, the answer is 7; otherwise the walk from the head meets
// whichever comes first in the list.
std::int32_t scan_rss(const Name4& chain, const Name4& res) {
  const std::int32_t cur = specific.rsscur;
  if (cur >= 1 && cur <= specific.nrss && cspecific.rssname[cur] == res &&
      cspecific.chsname[specific.rsschs[cur]] == chain)
    return cur;
  const std::int32_t c = scan_chain(chain);
  if (c != -1)
    for (std::int32_t r = specific.chsrss1[c]; r != -1; r = specific.rssnext[r])
      if (cspecific.rssname[r] == res) return r;
  return specific.nrss + 1;
}

std::int32_t scan_rsg(const Name4& type, const Name4& res) {
  const std::int32_t cur = generic.rsgcur;
  if (cur >= 1 && cur <= generic.nrsg && cgeneric.rsgname[cur] == res &&
      cgeneric.chgname[generic.rsgchg[cur]] == type)
    return cur;
  for (std::int32_t t = 1; t <= generic.nchg; ++t) {
    if (!(cgeneric.chgname[t] == type)) continue;
    for (std::int32_t e = generic.chgrsg1[t]; e != -1; e = generic.rsgnext[e])
      if (cgeneric.rsgname[e] == res) return e;
    // Only the first chain type of that name is searched.
    break;
  }
  return generic.nrsg + 1;
}

std::int32_t scan_grp(const Name4& name) {
  const std::int32_t cur = groups.grpcur;
  if (cur >= 1 && cur <= groups.ngrp && cgroups.grpname[cur] == name) return cur;
  for (std::int32_t g = 1; g <= groups.ngrp; ++g)
    if (cgroups.grpname[g] == name) return g;
  return groups.ngrp + 1;
}

TEST_F(RegistryTest, IndexedLookupsFindWhatTheScansFind) {
  // The fixed seed, with a plain remainder instead of a library distribution, gives the same steps
  // on each run.
  std::mt19937 rng(20240611);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* chains[] = {"A", "B", "C", "D"};
  const char* ctypes_[] = {"", "P", "Q"};
  // Only 40 names, so that lookups often hit and renames often produce duplicates.
  auto res = [&] { return name_of(pick(40)); };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int step = 0; step < 6000; ++step) {
      switch (pick(8)) {
        case 0:
        case 1: {
          const Name4 c = chains[pick(4)], r = res();
          // The scan has to run before the lookup, which moves the last-found field and may add
          // the record.
          const std::int32_t want = scan_rss(c, r);
          ASSERT_EQ(getrss(c, r), want);
          ASSERT_EQ(specific.rsscur, want);
          break;
        }
        case 2: {
          Name4 c = chains[pick(4)];
          const Name4 r = res();
          // The count is taken first because want is one past it when the residue is missing, so
          // want <= before means present.
          const std::int32_t before = specific.nrss;
          const std::int32_t want = scan_rss(c, r);
          ASSERT_EQ(rssexists(c, r), want <= before);
          break;
        }
        case 3:  // renaming makes duplicates within a chain
          // Records run from 1 to the count. The guard also keeps pick from dividing by zero on an
          // empty table.
          if (specific.nrss > 0) setrssname(1 + pick(specific.nrss), res());
          break;
        case 4: {
          const Name4 t = ctypes_[pick(3)], r = res();
          const std::int32_t want = scan_rsg(t, r);
          ASSERT_EQ(getrsg(t, r), want);
          break;
        }
        case 5:
          if (generic.nrsg > 0) setrsgname(1 + pick(generic.nrsg), res());
          break;
        case 6: {
          const Name4 g = res();
          const std::int32_t want = scan_grp(g);
          // grpexists adds nothing, so want still holds for the getgrp that follows, which makes
          // the group if it was missing.
          ASSERT_EQ(grpexists(g), want <= groups.ngrp);
          ASSERT_EQ(getgrp(g), want);
          break;
        }
        case 7:
          if (groups.ngrp > 0) setgrpname(1 + pick(groups.ngrp), res());
          break;
      }
    }
    // Start again the way the library start-up does, behind the indexes' back.
    fresh_model();
    // Numbering starts over. An index that still held names of the last round could return an old
    // record here.
    EXPECT_EQ(getrss("A", name_of(1)), 1);
    EXPECT_EQ(getrss("A", name_of(2)), 2);
    EXPECT_EQ(getgrp(name_of(1)), 2);  // after "HOH"
  }
}

}  // namespace
}  // namespace zan::model
