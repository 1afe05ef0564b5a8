#include "library/general/model/startup.hpp"

#include "library/base/fixed_text.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/options.hpp"
#include "library/general/model/grid.hpp"
#include "library/general/model/links.hpp"
#include "library/general/model/params.hpp"
#include "library/general/model/registry.hpp"
#include "library/general/model/walk.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/symcode.hpp"
#include "library/general/symmetry/symtext.hpp"

namespace zan::model {

namespace {

void reset_crystal() {
  sym::Crystal& c = sym::crystal;
  c.cellset = 0;
  c.gridset = 0;
  c.grid = {-9999, -9999, -9999};
  sym::clrrsl();
}

// Counts to 0 and last-found fields to -1; the records themselves are left
// as they are, and the name indexes notice the new counts.
void reset_counts() {
  groups.ngrp = 0;
  groups.grpcur = -1;
  links.nlnk = 0;
  links.nchl = 0;
  specific.nchs = 0;
  specific.chscur = -1;
  generic.nchg = 0;
  generic.chgcur = -1;
  specific.nrss = 0;
  specific.rsscur = -1;
  assumptions.nass = 0;
  assumptions.nassname = 0;
}

void define_builtin_kinds() {
  parameters.npar = 0;
  makpar("OCC", "SCALAR", "ATOMIC", 0.0f, 1.0f, 0.3f);
  makpar("B", "SCALAR", "ATOMIC", 1.0f, 100.0f, 5.0f);
  makpar("XYZ", "VECTOR", "ATOMIC", -9999.0f, -9999.0f, 1.0f);
}

void make_default_chain() {
  const std::int32_t chg = getchg(no_name);
  const std::int32_t chs = getchs(no_name);
  specific.chschg[chs] = chg;
}

// A residue holding the single atom "O" is water.
void add_builtin_assumption() {
  Assumptions& a = assumptions;
  a.nassname = 1;
  cassumptions.assname[1] = "O";
  a.nass = 1;
  a.assgrp[1] = getgrp("HOH");
  a.asscount[1] = 1;
  a.assname1[1] = 1;
}

}  // namespace

// Resets first, in dependency order (the counts before the clears that loop
// over them), then the built-in records.
void initgeneral(std::string_view name) {
  // No walk may go on over the tables about to be emptied.
  closewalkers();
  diag::cgeneral.progname = FixedText<20>(name);
  diag::options.count = 0;
  reset_crystal();
  catoms.atmsys = 'C';
  reset_counts();
  resetgrid();
  clratm();
  clrtyp();
  clrrsg();
  sym::clrspc();
  sym::clrsyc();
  define_builtin_kinds();
  make_default_chain();
  add_builtin_assumption();
}

}  // namespace zan::model
