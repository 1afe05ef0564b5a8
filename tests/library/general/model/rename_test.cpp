#include "library/general/model/rename.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "library/base/output.hpp"
#include "library/general/model/names.hpp"
#include "library/general/model/walk.hpp"
#include "tests/library/general/model/fresh_model.hpp"
#include "tests/library/general/model/index_check.hpp"

namespace zan::model {
namespace {

using test::expect_ends_like;
using test::expect_errmes;
using test::expect_internal;

// What f writes to standard output, run in this process so that the model
// it leaves can be examined.
std::string said(const std::function<void()>& f) {
  out().flush();
  std::fflush(nullptr);
  std::FILE* tmp = std::tmpfile();
  const int saved = dup(1);
  dup2(fileno(tmp), 1);
  f();
  out().flush();
  dup2(saved, 1);
  close(saved);
  std::string text;
  std::rewind(tmp);
  for (int c; (c = std::fgetc(tmp)) != EOF;) text += static_cast<char>(c);
  std::fclose(tmp);
  return text;
}

// A process-ending call must write `before` (the reports of the edits it
// made first) and then exactly the errmes report of msg.
void expect_errmes_after(const std::function<void()>& call, const std::string& before,
                         const std::string& msg) {
  SCOPED_TRACE(msg);
  expect_ends_like(call, [&] {
    out().put(before);
    diag::errmes(msg);
  });
}

// ---- The name indexes against a scan of the lists ----

void expect_indexes_agree(const std::vector<Name4>& gone = {}) {
  EXPECT_EQ(test::index_disagreement(gone), "");
}

// A residue or atom label as reports show it, blank-filled to its width.
std::string L(const std::string& s, std::size_t width = 9) { return s + std::string(width - s.size(), ' '); }

class RenameTest : public test::FreshModel {};

// ---- Chain types and chains ----

TEST_F(RenameTest, ChainTypeRenamesMoveTheDefault) {
  getrsg("", "1");
  // The default away: a fresh default becomes the default chain's type.
  Name4 old(",,,,"), neu("A");
  EXPECT_EQ(said([&] { renamechg(old, neu); }), "\n The default chain type has been renamed A   .\n");
  EXPECT_TRUE(old.blank());
  EXPECT_EQ(cgeneric.chgname[1], "A");
  EXPECT_EQ(generic.nchg, 2);
  EXPECT_TRUE(cgeneric.chgname[2].blank());
  EXPECT_EQ(specific.chschg[1], 2);
  EXPECT_EQ(generic.chgrsg1[1], 1);  // the sequence stays with its chain type

  old = "A", neu = "B";
  EXPECT_EQ(said([&] { renamechg(old, neu); }), "\n The chain type A    has been renamed B   .\n");
  EXPECT_EQ(cgeneric.chgname[1], "B");

  // To blank while the default's sequence is empty: the former default is
  // left unreachable, and the default chain takes the new default.
  old = "B", neu = "NULL";
  EXPECT_EQ(said([&] { renamechg(old, neu); }), "\n The chain type B    has been renamed as the default.\n");
  EXPECT_TRUE(neu.blank());
  EXPECT_TRUE(cgeneric.chgname[1].blank());
  EXPECT_EQ(cgeneric.chgname[2], ",,,,");
  EXPECT_EQ(specific.chschg[1], 1);
  EXPECT_EQ(getchg(",,,,"), 1);

  old = "", neu = ",,,,";
  EXPECT_EQ(said([&] { renamechg(old, neu); }), "");
  EXPECT_EQ(generic.nchg, 2);
  expect_indexes_agree({"1"});
}

TEST_F(RenameTest, ChainTypeRenameRefusals) {
  getchg("A");
  getchg("B");
  expect_errmes(
      [] {
        Name4 o("Q"), n(",,,,");
        renamechg(o, n);
      },
      "You have attempted to RENAME the chain type Q    to     .  However there is no chain type with this "
      "name.");
  expect_errmes(
      [] {
        Name4 o("A"), n("B");
        renamechg(o, n);
      },
      "You have attempted to RENAME the chain typeA    to B   .  However there already is a chain type with "
      "this name.");
  // A missing chain type is refused even when the new name is the old one.
  expect_errmes(
      [] {
        Name4 o("Q"), n("Q");
        renamechg(o, n);
      },
      "You have attempted to RENAME the chain type Q    to Q   .  However there is no chain type with this "
      "name.");
  getrsg("", "1");  // the default is in use: it keeps its name
  expect_errmes(
      [] {
        Name4 o("A"), n("");
        renamechg(o, n);
      },
      "You have attempted to RENAME the chain typeA    to     .  However there already is a chain type with "
      "this name.");
}

TEST_F(RenameTest, ChainRenamesMoveTheDefault) {
  getrss("", "1");
  Name4 old(",,,,"), neu("A");
  EXPECT_EQ(said([&] { renamechs(old, neu); }), "\n The default chain has been renamed A   .\n");
  EXPECT_TRUE(old.blank());
  EXPECT_EQ(cspecific.chsname[1], "A");
  EXPECT_EQ(specific.chsrss1[1], 1);  // its residues stay with it
  EXPECT_EQ(specific.nchs, 2);
  EXPECT_TRUE(cspecific.chsname[2].blank());
  EXPECT_EQ(specific.chsrss1[2], -1);
  EXPECT_EQ(specific.chschg[2], 1);
  expect_indexes_agree();

  old = "A", neu = "A";
  EXPECT_EQ(said([&] { renamechs(old, neu); }), "");

  old = "A", neu = "B";
  EXPECT_EQ(said([&] { renamechs(old, neu); }), "\n The chain A    has been renamed B   .\n");
  EXPECT_EQ(getrss("B", "1"), 1);

  old = "B", neu = "NULL";
  EXPECT_EQ(said([&] { renamechs(old, neu); }), "\n The chain B    has been renamed as the default.\n");
  EXPECT_TRUE(neu.blank());
  EXPECT_TRUE(cspecific.chsname[1].blank());
  EXPECT_EQ(cspecific.chsname[2], ",,,,");
  EXPECT_EQ(specific.chschg[2], -1);
  EXPECT_EQ(getrss("", "1"), 1);
  expect_indexes_agree();
}

TEST_F(RenameTest, ChainRenameRefusals) {
  getrss("", "1");
  getchs("A");
  expect_errmes(
      [] {
        Name4 o("Q"), n("R");
        renamechs(o, n);
      },
      "You have attempted to RENAME the chain Q    to R   .  However there is no chain with this name.");
  expect_errmes(
      [] {
        Name4 o("Q"), n("Q");
        renamechs(o, n);
      },
      "You have attempted to RENAME the chain Q    to Q   .  However there is no chain with this name.");
  // The default holds residues, so it cannot give up its name.
  expect_errmes(
      [] {
        Name4 o("A"), n("NULL");
        renamechs(o, n);
      },
      "You have attempted to RENAME the chain A    to     .  However there already is a chain with this "
      "name.");
  getchs("B");
  expect_errmes(
      [] {
        Name4 o("A"), n("B");
        renamechs(o, n);
      },
      "You have attempted to RENAME the chain A    to B   .  However there already is a chain with this "
      "name.");
}

// Names come from the caller: control bytes in them are escaped in the
// reports and the refusals alike.
TEST_F(RenameTest, ControlBytesInNamesAreEscaped) {
  getchs("A\x1b");
  Name4 old("A\x1b"), neu("B\x7f");
  EXPECT_EQ(said([&] { renamechs(old, neu); }), "\n The chain A\\x1b   has been renamed B\\x7f  .\n");
  expect_errmes(
      [] {
        Name4 o("Q\x07"), n("R");
        renamechs(o, n);
      },
      "You have attempted to RENAME the chain Q\\x07   to R   .  However there is no chain with this name.");
}

TEST_F(RenameTest, ChainTypeChanges) {
  getchs("A");
  getchs("B");
  specific.chschg[2] = getchg("X");
  // Every chain, any type; the default's line has no leading blank.
  EXPECT_EQ(said([] { changechg("*", "*", "P"); }),
            "\nThe type of the default chain changed to P   \n"
            "\n Chain type of A    changed to P   \n"
            "\n Chain type of B    changed to P   \n");
  const std::int32_t p = getchg("P");
  EXPECT_EQ(specific.chschg[1], p);
  EXPECT_EQ(specific.chschg[2], p);
  EXPECT_EQ(specific.chschg[3], p);

  specific.chschg[2] = getchg("X");
  specific.chschg[3] = -1;  // without chain type: matched by "*" only
  EXPECT_EQ(said([] { changechg("*", "X", "Q"); }), "\n Chain type of A    changed to Q   \n");
  EXPECT_EQ(specific.chschg[2], getchg("Q"));
  EXPECT_EQ(specific.chschg[3], -1);
  EXPECT_EQ(said([] { changechg("B", "P", "Q"); }), "");
  EXPECT_EQ(said([] { changechg("B", "*", "Q"); }), "\n Chain type of B    changed to Q   \n");
  EXPECT_EQ(said([] { changechg(",,,,", "P", "R"); }), "\nThe type of the default chain changed to R   \n");

  expect_errmes(
      [] { changechg("Z", "*", "Q"); },
      "You have attempted to CHANGE the type of chainZ    to Q   .  However chain Z    does not exist.");
}

// ---- Residue types and atom types ----

TEST_F(RenameTest, TypeRenames) {
  const std::int32_t hoh = getgrp("HOH");
  getgrp("ALA");
  generic.rsggrp[getrsg("", "1")] = hoh;
  EXPECT_EQ(said([] { renamegrp("XXX", "YYY"); }), "");
  EXPECT_EQ(groups.ngrp, 2);
  EXPECT_EQ(said([] { renamegrp("HOH", "WAT"); }), "\n Residue type HOH  renamed WAT .\n");
  EXPECT_EQ(cgroups.grpname[hoh], "WAT");
  EXPECT_EQ(getgrp("WAT"), hoh);
  EXPECT_EQ(generic.rsggrp[1], hoh);
  expect_indexes_agree({"HOH"});
  expect_errmes(
      [] { renamegrp("WAT", "WAT"); },
      "You have attempted to RENAME the residue type WAT  to WAT .  However there already is a residue "
      "type with that name.");
  expect_errmes(
      [] { renamegrp("WAT", "ALA"); },
      "You have attempted to RENAME the residue type WAT  to ALA .  However there already is a residue "
      "type with that name.");

  const std::int32_t c = gettyp("C");
  gettyp("N");
  EXPECT_EQ(said([] { renametyp("S", "SE"); }), "");
  EXPECT_EQ(types.ntyp, 2);
  EXPECT_EQ(said([] { renametyp("C", "CA"); }), "\n Atom type C    renamed CA  .\n");
  EXPECT_EQ(ctypes.typname[c], "CA");
  EXPECT_EQ(gettyp("CA"), c);
  EXPECT_EQ(types.ntyp, 2);
  expect_errmes(
      [] { renametyp("CA", "N"); },
      "You have attempted to RENAME atom type CA   to N   .  However there is already an atom type with "
      "that name.");
  expect_errmes(
      [] { renametyp("N", "N"); },
      "You have attempted to RENAME atom type N    to N   .  However there is already an atom type with "
      "that name.");
}

// Chain type T with entries 1 (ALA), 2 (HOH), 3 (untyped); chain type U
// with entry 1 (HOH).
struct Sequences {
  std::int32_t t, u, ala, hoh;
  Sequences() {
    ala = getgrp("ALA");
    hoh = getgrp("HOH");
    generic.rsggrp[getrsg("T", "1")] = ala;
    generic.rsggrp[getrsg("T", "2")] = hoh;
    getrsg("T", "3");
    generic.rsggrp[getrsg("U", "1")] = hoh;
    t = getchg("T");
    u = getchg("U");
  }
};

TEST_F(RenameTest, ResidueTypeChanges) {
  Sequences s;
  EXPECT_EQ(said([] { changegrp("T", "*", "*", "GLY"); }), "\n Residue type of " + L("T|1") +
                                                               " changed to GLY \n"
                                                               "\n Residue type of " +
                                                               L("T|2") +
                                                               " changed to GLY \n"
                                                               "\n Residue type of " +
                                                               L("T|3") + " changed to GLY \n");
  const std::int32_t gly = getgrp("GLY");
  for (std::int32_t e = 1; e <= 3; ++e) EXPECT_EQ(generic.rsggrp[e], gly);
  EXPECT_EQ(generic.rsggrp[4], s.hoh);

  // Under "*" a chain type without the entry is passed over.
  getrsg("V", "9");
  EXPECT_EQ(said([] { changegrp("*", "1", "*", "SER"); }), "\n Residue type of " + L("T|1") +
                                                               " changed to SER \n"
                                                               "\n Residue type of " +
                                                               L("U|1") + " changed to SER \n");
  EXPECT_EQ(said([] { changegrp("U", "1", "SER", "HOH"); }),
            "\n Residue type of " + L("U|1") + " changed to HOH \n");
  EXPECT_EQ(generic.rsggrp[4], s.hoh);
  expect_indexes_agree();

  // Stops at the first entry of another type, after the edits before it.
  generic.rsggrp[1] = gly;
  expect_errmes_after([] { changegrp("*", "*", "GLY", "ALA"); },
                      "\n Residue type of " + L("T|1") +
                          " changed to ALA \n"
                          "\n Residue type of " +
                          L("T|2") +
                          " changed to ALA \n"
                          "\n Residue type of " +
                          L("T|3") + " changed to ALA \n",
                      "You have attempted to change the residue type of residue " + L("U|1") +
                          " to ALA  from GLY .  "
                          "Unfortunatly this residue is not of this type.  Please check the situation.");
  generic.rsggrp[3] = -1;  // untyped: matched by "*" only
  expect_errmes([] { changegrp("T", "3", "GLY", "ALA"); },
                "You have attempted to change the residue type of residue " + L("T|3") +
                    " to ALA  from GLY .  "
                    "Unfortunatly this residue is not of this type.  Please check the situation.");
  expect_errmes(
      [] { changegrp("W", "*", "*", "ALA"); },
      "You have attempted to CHANGE the residue type of a residue in chain W   .  However there is no "
      "chain with that name.");
  expect_internal([] { changegrp("T", "7", "*", "ALA"); }, "Residue " + L("T|7") + " does not exist.");
  expect_internal([] { changegrp(",,,,", "7", "*", "ALA"); }, "Residue " + L("7") + " does not exist.");
}

TEST_F(RenameTest, ResidueTypeChangeReachesAChainTypeLeftWithoutName) {
  // A chain type named ",,,," beside the default, both with entry 1: each is
  // edited once, in its own right.
  Sequences s;
  setchgname(s.t, ",,,,");
  generic.rsggrp[getrsg("", "1")] = s.ala;
  generic.rsggrp[4] = s.ala;
  EXPECT_EQ(said([] { changegrp("*", "1", "ALA", "GLY"); }), "\n Residue type of " + L("1") +
                                                                 " changed to GLY \n"
                                                                 "\n Residue type of " +
                                                                 L("1") +
                                                                 " changed to GLY \n"
                                                                 "\n Residue type of " +
                                                                 L("U|1") + " changed to GLY \n");
  const std::int32_t gly = getgrp("GLY");
  for (std::int32_t e : {1, 4, 5}) EXPECT_EQ(generic.rsggrp[e], gly);
}

// ---- Residues ----

// Chain types P and Q with entries 5 and 6; chains A and B of type P, C and
// D of type Q, all holding 5 and 6 except D, which lacks 5.
struct TwoTypes {
  std::int32_t p, q;
  TwoTypes() {
    for (const char* t : {"P", "Q"})
      for (const char* r : {"5", "6"}) getrsg(t, r);
    p = getchg("P");
    q = getchg("Q");
    for (const char* c : {"A", "B", "C", "D"}) specific.chschg[getchs(c)] = c[0] <= 'B' ? p : q;
    for (const char* c : {"A", "B", "C"}) getrss(c, "5");
    for (const char* c : {"A", "B", "C", "D"}) getrss(c, "6");
  }
};

TEST_F(RenameTest, ResidueRenamesFollowTheEntryIntoEveryChainOfItsType) {
  TwoTypes m;
  const std::int32_t d = getchs("D");
  const std::int32_t before = specific.nrss;
  EXPECT_EQ(said([] { renamersg("*", "5", "7"); }), "\n Residue " + L("P|5") + " renamed to 7   \n" +
                                                        "\n Residue " + L("Q|5") + " renamed to 7   \n");
  for (const char* c : {"A", "B", "C", "D"}) {
    SCOPED_TRACE(c);
    Name4 chain(c);
    EXPECT_FALSE(rssexists(chain, "5"));
    EXPECT_EQ(cspecific.rssname[specific.chsrss1[getchs(c)]], c[0] == 'D' ? "6" : "7");
  }
  // D lacked the residue: it was made at the chain's end under the new name.
  EXPECT_EQ(specific.nrss, before + 1);
  EXPECT_EQ(specific.chsrssn[d], before + 1);
  EXPECT_EQ(cspecific.rssname[before + 1], "7");
  EXPECT_EQ(cgeneric.rsgname[1], "7");
  EXPECT_EQ(cgeneric.rsgname[3], "7");
  expect_indexes_agree({"5"});

  EXPECT_EQ(said([] { renamersg("Q", "6", "8"); }), "\n Residue " + L("Q|6") + " renamed to 8   \n");
  Name4 b("B");
  EXPECT_TRUE(rssexists(b, "6"));
  expect_indexes_agree({"5", "6"});
}

// A chain type named ",,,," beside the default, both with entry 1 and a
// chain each: under "*" each entry and its chain's residue are renamed in
// their own right, not the default's twice.
TEST_F(RenameTest, ResidueRenameReachesAChainTypeLeftWithoutName) {
  const std::int32_t e0 = getrsg("", "1");
  const std::int32_t r0 = getrss("", "1");
  const std::int32_t t = getchg("T");
  const std::int32_t e1 = getrsg("T", "1");
  const std::int32_t b = getchs("B");
  specific.chschg[b] = t;
  const std::int32_t r1 = getrss("B", "1");
  setchgname(t, ",,,,");
  EXPECT_EQ(said([] { renamersg("*", "1", "7"); }),
            "\n Residue " + L("1") + " renamed to 7   \n" + "\n Residue " + L("1") + " renamed to 7   \n");
  for (std::int32_t e : {e0, e1}) EXPECT_EQ(cgeneric.rsgname[e], "7");
  for (std::int32_t r : {r0, r1}) EXPECT_EQ(cspecific.rssname[r], "7");
  EXPECT_EQ(specific.nrss, 2);
}

TEST_F(RenameTest, ResidueRenameRefusals) {
  TwoTypes m;
  getrss("A", "9");  // a residue the sequence does not list
  struct Case {
    const char *type, *res, *neu;
    std::string msg;
  };
  const Case cases[] = {
      {"P", "8", "4",
       "You have attempted to RENAME the residue " + L("P|8") +
           " to 4   .  This cannot be done because residue " + L("P|8") + " does not exist."},
      {"Z", "5", "4",
       "You have attempted to RENAME the residue " + L("Z|5") +
           " to 4   .  This cannot be done because residue " + L("Z|5") + " does not exist."},
      {"P", "5", "6",
       "You have attempted to RENAME residue " + L("P|5") +
           " to 6   .  However a residue with this name already "
           "exists."},
      {"P", "5", "5",
       "You have attempted to RENAME residue " + L("P|5") +
           " to 5   .  However a residue with this name already "
           "exists."},
      // Only a chain holds the name: two residues of one name would be left.
      {"P", "5", "9",
       "You have attempted to RENAME residue " + L("P|5") +
           " to 9   .  However a residue with this name already "
           "exists."},
  };
  for (const Case& c : cases) expect_errmes([&] { renamersg(c.type, c.res, c.neu); }, c.msg);
  // Under "*" the chain types before the refused one are edited first.
  getrsg("Q", "4");
  expect_errmes_after([] { renamersg("*", "5", "4"); }, "\n Residue " + L("P|5") + " renamed to 4   \n",
                      "You have attempted to RENAME residue " + L("Q|5") +
                          " to 4   .  However a residue with this name already exists.");
}

// Long runs of valid renames on a model with shared names: after each one,
// every indexed lookup must still find what a scan of the lists finds.
TEST_F(RenameTest, RandomRenamesKeepTheIndexesRight) {
  std::mt19937 rng(6301);
  auto pick = [&](std::int32_t n) { return static_cast<std::int32_t>(rng() % static_cast<unsigned>(n)); };
  for (const char* t : {"P", "Q", "R"})
    for (int k = 0; k < 12; ++k) getrsg(t, test::name_of(pick(30)));
  for (const char* c : {"A", "B", "C", "D", "E"}) {
    const std::int32_t chs = getchs(c), t = 2 + pick(3);
    specific.chschg[chs] = t;
    for (std::int32_t e = generic.chgrsg1[t]; e != -1; e = generic.rsgnext[e])
      if (pick(3) != 0) getrss(c, cgeneric.rsgname[e]);
    getrss(c, test::name_of(30 + pick(5)));  // one the sequence does not list
  }
  for (int k = 0; k < 10; ++k) getgrp(test::name_of(pick(30)));

  std::vector<Name4> gone;
  std::int32_t fresh = 100;
  auto some_name = [&] { return pick(2) == 0 ? test::name_of(pick(36)) : test::name_of(fresh++); };
  auto in_list = [](std::int32_t head, const auto& next, const auto& name, const Name4& n) {
    for (std::int32_t r = head; r != -1; r = next[r])
      if (name[r] == n) return true;
    return false;
  };
  // Neither chain type t nor a chain of it holds the name.
  auto free_in = [&](std::int32_t t, const Name4& n) {
    if (in_list(generic.chgrsg1[t], generic.rsgnext, cgeneric.rsgname, n)) return false;
    for (std::int32_t c = 1; c <= specific.nchs; ++c)
      if (specific.chschg[c] == t && in_list(specific.chsrss1[c], specific.rssnext, cspecific.rssname, n))
        return false;
    return true;
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const Name4 neu = some_name();
    switch (pick(4)) {
      case 0: {  // an entry of one chain type, or of every one that has it
        const std::int32_t t = 2 + pick(3);
        std::int32_t e = generic.chgrsg1[t];
        for (std::int32_t k = pick(12); k > 0 && e != -1 && generic.rsgnext[e] != -1; --k)
          e = generic.rsgnext[e];
        if (e == -1) break;
        const Name4 old = cgeneric.rsgname[e];
        const bool all = pick(2) == 0;
        bool valid = true;
        for (std::int32_t u = 1; u <= generic.nchg; ++u)
          if ((all || u == t) && in_list(generic.chgrsg1[u], generic.rsgnext, cgeneric.rsgname, old))
            valid = valid && free_in(u, neu);
        if (!valid) break;
        said([&] { renamersg(all ? Name4("*") : cgeneric.chgname[t], old, neu); });
        gone.push_back(old);
        break;
      }
      case 1: {
        const Name4 old = cgroups.grpname[1 + pick(groups.ngrp)];
        if (grpexists(neu)) break;
        said([&] { renamegrp(old, neu); });
        gone.push_back(old);
        break;
      }
      case 2: {
        Name4 old = cspecific.chsname[2 + pick(5)], n = neu;
        if (chsexists(n)) break;
        said([&] { renamechs(old, n); });
        break;
      }
      case 3: {
        Name4 old = cgeneric.chgname[2 + pick(3)], n = neu;
        if (chgexists(n)) break;
        said([&] { renamechg(old, n); });
        break;
      }
    }
    expect_indexes_agree(gone);
  }
}

// ---- Atoms ----

// An atom label as reports show it: the end of the right-aligned composed
// name, less the last two characters of the atom name's field.
std::string AL(const std::string& residue, const std::string& atom) {
  const std::string text = residue + ":" + (atom + "    ").substr(0, 4);
  return std::string(14 - text.size(), ' ') + text;
}

void define(const char* chain, const char* res, const char* atom, const char* type) {
  makatm(chain, res, atom, type, 'C', std::array<float, 3>{1.0f, 2.0f, 3.0f}, 10.0f, 1.0f);
}

TEST_F(RenameTest, AtomTypeChanges) {
  define("A", "1", "N", "N");
  define("A", "1", "CA", "C");
  define("A", "1", "C", "C");
  define("A", "2", "N", "N");
  define("A", "2", "CA", "C");
  const std::int32_t loose = getatm("A", "2", "CB");  // undefined, without type
  EXPECT_EQ(said([] { changetyp("*", "*", "CA", "*", "CT"); }),
            " \n Atom type of " + AL("A|1", "CA") + " changed to CT  \n" + " Atom type of " +
                AL("A|2", "CA") + " changed to CT  \n" + "\n      2 atom types changed.\n");
  const std::int32_t ct = gettyp("CT");
  EXPECT_EQ(atoms.atmtyp[2], ct);
  EXPECT_EQ(atoms.atmtyp[5], ct);
  // One edit: the blank line and its report, no count.
  EXPECT_EQ(said([] { changetyp("A", "1", "*", "C", "CX"); }),
            " \n Atom type of " + AL("A|1", "C") + " changed to CX  \n");
  EXPECT_EQ(atoms.atmtyp[3], gettyp("CX"));
  // An atom without type answers only to "*".
  EXPECT_EQ(said([] { changetyp("*", "2", "C?", "C", "CY"); }), "");
  EXPECT_EQ(said([] { changetyp("*", "2", "C?", "*", "CY"); }),
            " \n Atom type of " + AL("A|2", "CA") + " changed to CY  \n" + " Atom type of " +
                AL("A|2", "CB") + " changed to CY  \n" + "\n      2 atom types changed.\n");
  EXPECT_EQ(atoms.atmtyp[loose], gettyp("CY"));
}

TEST_F(RenameTest, AtomRenames) {
  define("A", "1", "N", "N");
  define("A", "1", "CA", "C");
  define("A", "1", "C", "C");
  // The lookup of the new name leaves an undefined CB behind the renamed one.
  EXPECT_EQ(said([] { renameatm("A", "1", "CA", "CB"); }),
            " \n Atom " + AL("A|1", "CA") + " renamed to CB    \n");
  EXPECT_EQ(catoms.atmname[2], "CB");
  EXPECT_NE(atoms.atmflags[2] & ATM_DEFINED, 0u);
  EXPECT_EQ(atoms.natm, 4);
  EXPECT_EQ(catoms.atmname[4], "CB");
  EXPECT_EQ(atoms.atmflags[4], ATM_CREATED);
  EXPECT_EQ(getatm("A", "1", "CB"), 2);
  EXPECT_EQ(said([] { renameatm("B", "*", "*", "X"); }), "");

  // Every water's O*: the undefined OW each lookup appends would match too,
  // but is not visited.
  for (const char* r : {"1", "2", "3"}) {
    define("W", r, "OH2", "O");
    define("W", r, "H1", "H");
  }
  EXPECT_EQ(said([] { renameatm("W", "*", "O*", "OW"); }),
            " \n Atom " + AL("W|1", "OH2") + " renamed to OW    \n" + " Atom " + AL("W|2", "OH2") +
                " renamed to OW    \n" + " Atom " + AL("W|3", "OH2") + " renamed to OW    \n" +
                "\n      3 atoms renamed.\n");
  EXPECT_EQ(atoms.natm, 13);
  for (std::int32_t a : {5, 7, 9, 11, 12, 13}) EXPECT_EQ(catoms.atmname[a], "OW");

  expect_errmes_after([] { renameatm("A", "1", "N", "CB"); }, " \n",
                      "You have attempted to rename atom " + std::string(14, ' ') +
                          "A|1:N      as CB    .  However "
                          "there already is an atom with "
                          "that name.");
}

// Both edits walk the atoms at level 1: a walk the caller has open there
// is over afterwards (its next call answers false), one at level 2 goes on.
TEST_F(RenameTest, AtomEditsWalkAtLevelOne) {
  define("A", "1", "N", "N");
  define("A", "1", "CA", "C");
  define("A", "1", "C", "C");
  const std::function<void()> edits[] = {[] { changetyp("*", "*", "CA", "*", "CT"); },
                                         [] { renameatm("*", "*", "C", "CX"); }};
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    SCOPED_TRACE(i);
    std::int32_t one = 0, two = 0, atm = -1, other = -1;
    ASSERT_TRUE(nxtatm(one, 1, "*", "*", "*", atm));
    ASSERT_TRUE(nxtatm(two, 2, "*", "*", "*", other));
    EXPECT_EQ(atm, 1);
    said(edits[i]);
    EXPECT_FALSE(nxtatm(one, 1, "*", "*", "*", atm));
    EXPECT_EQ(atm, -1);
    EXPECT_TRUE(nxtatm(two, 2, "*", "*", "*", other));
    EXPECT_EQ(other, 2);
  }
  EXPECT_EQ(atoms.atmtyp[2], gettyp("CT"));
  EXPECT_EQ(catoms.atmname[3], "CX");
}

}  // namespace
}  // namespace zan::model
