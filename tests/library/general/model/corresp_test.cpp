#include "library/general/model/corresp.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/general/model/links.hpp"
#include "library/general/model/names.hpp"
#include "tests/library/general/model/fresh_model.hpp"

namespace zan::model {
namespace {

using test::expect_errmes;
using test::expect_internal;
using CorrespTest = test::FreshModel;

void define(const Name4& chain, const Name4& residue, const AtomName& atom) {
  const float xyz[3] = {1.0f, 2.0f, 3.0f};
  makatm(chain, residue, atom, "O", 'C', xyz, 10.0f, 1.0f);
}

// The programs add assumptions by filling the table.
void assume(const std::vector<AtomName>& names, const Name4& group) {
  Assumptions& a = assumptions;
  const std::int32_t i = ++a.nass;
  a.assname1[i] = a.nassname + 1;
  a.asscount[i] = static_cast<std::int32_t>(names.size());
  for (const AtomName& n : names) cassumptions.assname[++a.nassname] = n;
  a.assgrp[i] = getgrp(group);
}

TEST_F(CorrespTest, WaterGetsItsChainTypeEntryAndResidueType) {
  define("B", "W1", "O");
  const std::int32_t rss = getrss("B", "W1");
  const std::int32_t chs = getchs("B");
  ASSERT_EQ(specific.chschg[chs], -1);

  const std::int32_t e = rssrsg(rss);
  const std::int32_t chg = specific.chschg[chs];
  ASSERT_NE(chg, -1);
  EXPECT_EQ(cgeneric.chgname[chg], "B");
  EXPECT_EQ(generic.rsgchg[e], chg);
  EXPECT_EQ(cgeneric.rsgname[e], "W1");
  EXPECT_EQ(generic.rsggrp[e], getgrp("HOH"));
  EXPECT_EQ(generic.rsgcur, e);
  EXPECT_EQ(rssrsg(rss), e);
  generic.rsgcur = -1;  // and without the last-found entry
  EXPECT_EQ(rssrsg(rss), e);
  EXPECT_EQ(generic.nrsg, 1);
}

TEST_F(CorrespTest, UntypedResidueHasNoNextResidue) {
  define("B", "W1", "O");
  define("B", "W1", "H");
  const std::int32_t rss = getrss("B", "W1");
  const std::int32_t e = rssrsg(rss);
  EXPECT_EQ(cgeneric.rsgname[e], "W1");
  EXPECT_EQ(generic.rsggrp[e], -1);
  expect_errmes([rss] { nextrss(rss); },
                "The entry in the sequence file for residue B|W1      cannot be found.  Either you have "
                "neglected to INCLUDE  the sequence file or there is no CHAIN statement for chain B   ");
}

// A sequence A1 -> A2 (-> A1 again when `cyclic`), typed, in chain type A
// of chain A, which holds only A1.
std::int32_t linked_pair(bool cyclic) {
  const std::int32_t chs = getchs("A");
  specific.chschg[chs] = getchg("A");
  maklnk("A", "A1", "A2", "ALA");
  if (cyclic) maklnk("A", "A2", "A1", "ALA");
  generic.rsggrp[getrsg("A", "A1")] = getgrp("ALA");
  generic.rsggrp[getrsg("A", "A2")] = getgrp("ALA");
  return getrss("A", "A1");
}

TEST_F(CorrespTest, NextResidueFollowsTheFirstLink) {
  const std::int32_t a1 = linked_pair(true);
  const std::int32_t a2 = nextrss(a1);
  EXPECT_EQ(cspecific.rssname[a2], "A2");
  EXPECT_EQ(specific.rsschs[a2], getchs("A"));
  EXPECT_EQ(specific.chsrssn[getchs("A")], a2);
  EXPECT_EQ(nextrss(a2), a1);
  EXPECT_EQ(specific.nrss, 2);
}

TEST_F(CorrespTest, NextResidueEndsARun) {
  const std::int32_t a1 = linked_pair(false);
  EXPECT_EQ(nextrss(nextrss(a1)), -1);
  // A link to itself ends the run too.
  maklnk("A", "B1", "B1", "ALA");
  generic.rsggrp[getrsg("A", "B1")] = getgrp("ALA");
  EXPECT_EQ(nextrss(getrss("A", "B1")), -1);
}

TEST_F(CorrespTest, LinkWithoutTarget) {
  const std::int32_t a1 = linked_pair(false);
  links.lnkrsg[generic.rsglnk[getrsg("A", "A1")]] = -1;
  expect_internal([a1] { nextrss(a1); }, "Linkage without target for residue A    A1   in NEXT RSS.");
}

// The last-found entry answers only for a residue of its own chain type:
// two chain types with an entry of the same name stay apart.
TEST_F(CorrespTest, LastFoundEntryAnswersForItsOwnChainTypeOnly) {
  const std::int32_t t = getchg("T"), u = getchg("U");
  const std::int32_t et = getrsg("T", "1"), et2 = getrsg("T", "2");
  const std::int32_t eu = getrsg("U", "1"), eu2 = getrsg("U", "2");
  specific.chschg[getchs("A")] = t;
  specific.chschg[getchs("B")] = u;
  const std::int32_t a1 = getrss("A", "1"), b1 = getrss("B", "1");
  const std::int32_t a2 = getrss("A", "2"), b2 = getrss("B", "2");
  ASSERT_EQ(generic.rsgcur, eu2);
  EXPECT_EQ(rssrsg(a1), et);
  EXPECT_EQ(generic.rsgcur, et);
  EXPECT_EQ(rssrsg(b1), eu);
  EXPECT_EQ(generic.rsgcur, eu);
  // Nor does its successor answer for another chain type.
  EXPECT_EQ(rssrsg(a2), et2);
  generic.rsgcur = et;
  EXPECT_EQ(rssrsg(b2), eu2);
  EXPECT_EQ(generic.rsgcur, eu2);
}

TEST_F(CorrespTest, EntryToResidue) {
  EXPECT_EQ(rsgrss(-1, 1), -1);
  EXPECT_EQ(rsgrss(1, -1), -1);
  const std::int32_t chs = getchs("A");
  const std::int32_t r1 = getrss("A", "1");
  const std::int32_t r2 = getrss("A", "2");
  const std::int32_t e1 = getrsg("A", "1");
  const std::int32_t e2 = getrsg("A", "2");
  const std::int32_t e3 = getrsg("A", "3");
  specific.rsscur = r1;
  EXPECT_EQ(rsgrss(chs, e2), r2);  // the successor of the last found
  EXPECT_EQ(specific.rsscur, r2);
  EXPECT_EQ(rsgrss(chs, e1), r1);
  const std::int32_t r3 = rsgrss(chs, e3);
  EXPECT_EQ(r3, 3);
  EXPECT_EQ(specific.rssnext[r2], r3);
  EXPECT_EQ(specific.rsscur, r3);
  // In another chain, the same entry maps to that chain's residue.
  const std::int32_t d = rsgrss(1, e1);
  EXPECT_EQ(specific.rsschs[d], 1);
  EXPECT_EQ(cspecific.rssname[d], "1");
}

// A chain and a chain type renamed ",,,," are reached by record number, not
// by name: the entry and residue stay in their own records.
TEST_F(CorrespTest, RecordsRenamedNoNameStayApart) {
  define("B", "W1", "O");
  const std::int32_t chs = getchs("B");
  const std::int32_t chg = getchg("B");
  specific.chschg[chs] = chg;
  setchsname(chs, ",,,,");
  setchgname(chg, ",,,,");
  const std::int32_t rss = specific.chsrss1[chs];
  const std::int32_t e = rssrsg(rss);
  EXPECT_EQ(generic.rsgchg[e], chg);
  EXPECT_EQ(generic.rsggrp[e], getgrp("HOH"));
  EXPECT_EQ(generic.chgrsg1[1], -1);

  define("C", "W2", "O");
  define("C", "W2", "H");  // no assumption holds: a plain entry
  const std::int32_t c2 = getchs("C");
  const std::int32_t t2 = getchg("C");
  specific.chschg[c2] = t2;
  setchgname(t2, ",,,,");
  const std::int32_t e2 = rssrsg(specific.chsrss1[c2]);
  EXPECT_EQ(generic.rsgchg[e2], t2);
  EXPECT_EQ(generic.chgrsg1[1], -1);

  const std::int32_t r = rsgrss(chs, getrsg_in(chg, "W9"));
  EXPECT_EQ(specific.rsschs[r], chs);
  EXPECT_EQ(specific.chsrss1[1], -1);
}

TEST_F(CorrespTest, MostRecentAssumptionWins) {
  assume({"O"}, "WAT");
  define("B", "W1", "O");
  const std::int32_t e = rssrsg(getrss("B", "W1"));
  EXPECT_EQ(cgroups.grpname[generic.rsggrp[e]], "WAT");

  assume({"N", "CA", "C"}, "GLY");
  define("B", "G1", "C");
  define("B", "G1", "N");
  define("B", "G1", "CA");
  const std::int32_t g = rssrsg(getrss("B", "G1"));
  EXPECT_EQ(cgroups.grpname[generic.rsggrp[g]], "GLY");
  EXPECT_EQ(maybesynthesizersg(getrss("B", "X1")), -1);  // no atoms
}

TEST_F(CorrespTest, SynthesisRefusals) {
  define("B", "W1", "O");
  const std::int32_t rss = getrss("B", "W1");
  expect_internal([rss] { maybesynthesizersg(rss); }, "Chain has no chain type.");
  rssrsg(rss);
  expect_internal([rss] { maybesynthesizersg(rss); },
                  "The routine MAYBE SYNTHESIS RSG has been called for residue B|W1      but that residue "
                  "already has been defined to be of type HOH .");
  expect_internal([] { maybesynthesizersg(2); }, "Record number 2 out of range.");
  expect_internal([] { rssrsg(-1); }, "RSSRSG called with a NIL pointer as its argument!");
  expect_internal([] { rssrsg(0); }, "Record number 0 out of range.");
  expect_internal([] { rsgrss(1, 7); }, "Record number 7 out of range.");
  expect_internal(
      [rss] {
        specific.rsschs[rss] = -1;
        rssrsg(rss);
      },
      "Chain not found in RSSRSG!");
}

TEST_F(CorrespTest, ConsistsOfAtoms) {
  struct Case {
    std::vector<AtomName> atoms;  // defined, in this order
    std::vector<AtomName> listed;
    bool want;
  };
  const Case cases[] = {
      {{"O"}, {"O"}, true},
      {{"O.A", "O.B"}, {"O"}, true},
      {{"O.A", "O.B", "C"}, {"O", "C"}, true},
      {{"O.A", "O.B", "C"}, {"O"}, false},
      {{"O", "H"}, {"O"}, false},
      {{"O"}, {"N"}, false},
      {{"O.A", "N.A"}, {"O", "N"}, true},  // one alternate set of two
      {{"O.A", "N.B"}, {"O"}, true},       // two sets of one, the largest counts once: N.B is not asked for
      {{"O.A", "N.B"}, {"O", "N"}, false},
      {{"O.a", "O.b"}, {"O"}, true},  // outside the alphabet: a set per byte
      {{"O.a", "N.a"}, {"O", "N"}, true},
      {{"OXYZ.", "OXYZ"}, {"OXYZ"}, false},  // "." last: the blank set, one of them
      {{"OXYZ.", "OXY.A"}, {"OXYZ"}, true},
      // "." in the sixth place, with no character after it: the blank set too.
      {{"OXYZW.", "OXY.A"}, {"OXYZW"}, true},
      {{"OXYZW.", "OXYZ.", "OXY.A"}, {"OXYZW", "OXYZ"}, true},
      {{"OXYZW.", "OXYZW"}, {"OXYZW"}, false},
      {{}, {}, true},
      {{"O"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.listed.size()) + " listed, atoms " +
                 (c.atoms.empty() ? std::string() : c.atoms.front().str()));
    test::fresh_model();
    const std::int32_t rss = getrss("A", "1");
    for (const AtomName& a : c.atoms) define("A", "1", a);
    EXPECT_EQ(rssconsistsofatoms(rss, c.listed.data(), static_cast<std::int32_t>(c.listed.size())), c.want);
  }
  // An atom that is created but not defined counts in the size, yet cannot
  // answer for a listed name.
  test::fresh_model();
  getatm("A", "1", "O");
  const AtomName o("O");
  EXPECT_FALSE(rssconsistsofatoms(getrss("A", "1"), &o, 1));
  define("A", "1", "O");
  EXPECT_TRUE(rssconsistsofatoms(getrss("A", "1"), &o, 1));
}

}  // namespace
}  // namespace zan::model
