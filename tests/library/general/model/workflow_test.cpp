// A program's whole use of the model, start to end: build a small model
// with a linked sequence, walk it, rename and retype parts of it, walk it
// again and write the coordinate file.  The standard output and the file
// must equal their golden files byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "library/base/output.hpp"
#include "library/general/model/coordout.hpp"
#include "library/general/model/corresp.hpp"
#include "library/general/model/links.hpp"
#include "library/general/model/names.hpp"
#include "library/general/model/registry.hpp"
#include "library/general/model/rename.hpp"
#include "library/general/model/startup.hpp"
#include "library/general/model/walk.hpp"
#include "tests/support/child.hpp"
#include "tests/support/files.hpp"

namespace zan::model {
namespace {

void expect_golden(const std::string& golden, const std::string& got) {
  zan::test::expect_golden("tests/library/general/model/golden/", golden, got);
}

void atom(const char* chain, const char* res, const char* name, const char* type, float x, float y, float z,
          float b) {
  makatm(chain, res, name, type, 'C', std::array<float, 3>{x, y, z}, b, 1.0f);
}

// Chain type P: entries 1 -> 2 -> 3 (ALA, GLY, SER).  Chain A of type P
// holds 1 and 3 but not 2, and X9, which the sequence does not list;
// chain W, without chain type, holds two waters.
void build() {
  initgeneral("workflow");
  maklnk("P", "1", "2", "PEPT");
  maklnk("P", "2", "3", "PEPT");
  const char* types[] = {"ALA", "GLY", "SER"};
  for (int i = 0; i < 3; ++i) generic.rsggrp[getrsg("P", Name4(std::to_string(i + 1)))] = getgrp(types[i]);
  specific.chschg[getchs("A")] = getchg("P");
  atom("A", "1", "N", "N", 1.0f, 2.0f, 3.0f, 10.0f);
  atom("A", "1", "CA", "C", 2.5f, 2.0f, 3.0f, 11.0f);
  atom("A", "1", "C", "C", 3.0f, 3.25f, 3.0f, 12.0f);
  atom("A", "1", "O", "O", 3.0f, 4.5f, 3.0f, 13.0f);
  atom("A", "X9", "ZN", "ZN", -4.0f, 0.0f, 0.5f, 30.0f);
  atom("A", "3", "N", "N", 7.0f, 2.0f, 3.0f, 14.0f);
  atom("A", "3", "CA", "C", 8.5f, 2.0f, 3.0f, 15.0f);
  atom("A", "3", "CB", "C", 8.5f, 0.5f, 3.0f, 16.0f);
  atom("A", "3", "C", "C", 9.0f, 3.25f, 3.0f, 17.0f);
  atom("A", "3", "O", "O", 9.0f, 4.5f, 3.0f, 18.0f);
  atom("W", "1", "O", "O", 20.0f, 0.0f, 0.0f, 25.0f);
  atom("W", "2", "O", "O", 0.0f, 20.0f, 0.0f, 26.0f);
}

// Every residue in sequence order, one line each with its end-of-run flag.
void walk_residues() {
  std::int32_t level = -1, rss = -1, term = 1;
  while (walkbyrss(level, rss, term))
    out().line(" residue " + std::string(rsslabel(rss).view()) + " term " + std::to_string(term));
}

void walk() {
  walk_residues();
  // The range steps over residue 2, which the residue walk created.
  std::int32_t count = 0, atm = -1;
  while (nxtrng(count, 1, "A", "1", "3", atm)) out().line(" range " + std::string(atmlabel(atm).view()));
  out().line(" atoms in range " + std::to_string(count));
  // A water's entry is made from the assumption O -> HOH.
  for (const char* w : {"1", "2"}) {
    const std::int32_t e = rssrsg(getrss("W", w));
    out().line(" water " + std::string(w) + " is " + std::string(cgroups.grpname[generic.rsggrp[e]].view()));
  }
}

void edit() {
  Name4 a("A"), h("H"), p("P"), prot("PROT");
  renamechs(a, h);
  renamechg(p, prot);
  renamersg("PROT", "3", "3A");
  renamegrp("SER", "THR");
  changegrp("PROT", "2", "GLY", "ALA");
  changechg("W", "*", "WAT");
  renametyp("C", "CT");
  changetyp("H", "*", "C?", "CT", "CX");
  renameatm("W", "*", "O", "OW");
  renameatm("H", "3A", "O", "OXT");
}

TEST(Workflow, BuildWalkRenameRetypePunch) {
  const std::string dir = zan::test::make_temp_folder("zan_workflow");
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "model.atm";
  const auto r = zan::test::run_in_child([&] {
    build();
    walk();
    edit();
    walk_residues();
    punch(file, "ATOMC");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  expect_golden("workflow_report.txt", r.out);
  expect_golden("workflow_atomc.txt", zan::test::file_bytes(file));
  unlink(file.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace zan::model
