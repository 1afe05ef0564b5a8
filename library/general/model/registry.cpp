/*
 * Holds the model's chains, residues and atoms, the chain types with their sequence entries, and
 * the residue and atom types, and finds or creates their records by name. Records are numbered
 * from 1, and head, tail and next fields tie them into lists in creation order, with -1 for none.
 * Several lookups try the last-found record first, then an index or a scan; the get functions
 * append a record on a miss. getatm calls getrss, which calls getchs, so naming an atom can create
 * its residue and chain too. Renaming an indexed record must go through its set function, which
 * keeps the index in step.
 */
#include "library/general/model/registry.hpp"

#include <string>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/index.hpp"
#include "library/general/model/names.hpp"
#include "library/general/symmetry/cell.hpp"

namespace zan::model {

// The numbers and the texts of a table sit in separate structs under the same record number.
Specific specific;
CSpecific cspecific;
Generic generic;
CGeneric cgeneric;
Groups groups;
CGroups cgroups;
Types types;
CTypes ctypes;
Atoms atoms;
CAtoms catoms;

namespace {

// Fills values that have not been given yet. Whether an atom is defined is told by its ATM_DEFINED
// flag, not by this number.
constexpr float unset = -9999.0f;

// ---- Indexes of the long tables ----
// Each is rebuilt from its table whenever the table's count no longer
// matches what the index has seen: the library start-up resets the counts
// directly, and the index must then forget everything.
NameIndex<RSSMAX> rss_idx;  // key: chain, residue name
NameIndex<RSGMAX> rsg_idx;  // key: chain type, entry name
NameIndex<GRPMAX> grp_idx;  // key: 0, residue type name

// Fetch the index through this function, not through rss_idx directly, as only here is it compared
// with the table. The creating code raises the count and adds to the index together, so a rebuild
// is not needed after each new residue.
NameIndex<RSSMAX>& rss_index() {
  if (rss_idx.indexed() != specific.nrss) {
    rss_idx.clear();
    for (std::int32_t r = 1; r <= specific.nrss; ++r)
      rss_idx.add(specific.rsschs[r], cspecific.rssname[r], r);
  }
  return rss_idx;
}

NameIndex<RSGMAX>& rsg_index() {
  if (rsg_idx.indexed() != generic.nrsg) {
    rsg_idx.clear();
    for (std::int32_t e = 1; e <= generic.nrsg; ++e) rsg_idx.add(generic.rsgchg[e], cgeneric.rsgname[e], e);
  }
  return rsg_idx;
}

// Residue types have no parent record, so 0 stands in the parent's place in the key.
NameIndex<GRPMAX>& grp_index() {
  if (grp_idx.indexed() != groups.ngrp) {
    grp_idx.clear();
    for (std::int32_t g = 1; g <= groups.ngrp; ++g) grp_idx.add(0, cgroups.grpname[g], g);
  }
  return grp_idx;
}

// ---- Shared steps ----

Name4 default_key(const Name4& name) {
  // ",,,,", a blank name and "NULL" all mean the one default record, which is stored under the
  // blank name.
  if (name == no_name || name.blank() || name == "NULL") return Name4();
  return name;
}

// The last-found record, then records 1 to count in order; a hit found by
// the scan becomes the last-found record.  -1 when none bears the name.
template <class NameOf>
std::int32_t scan(std::int32_t& cur, std::int32_t count, NameOf name, const Name4& key) {
  // The range test is needed because a reset of the count can leave cur pointing past the end, and
  // the name is compared again because a rename may have changed it. If two records bear the same
  // name, the last-found one is returned, even when it is not the first.
  if (cur >= 1 && cur <= count && name(cur) == key) return cur;
  for (std::int32_t r = 1; r <= count; ++r) {
    if (name(r) == key) {
      cur = r;
      return r;
    }
  }
  return -1;
}

// Takes the key as it stands; folding the default names is left to the caller. chscur is passed by
// reference, so a hit is remembered.
std::int32_t find_chs(const Name4& key) {
  return scan(
      specific.chscur, specific.nchs, [](std::int32_t c) { return cspecific.chsname[c]; }, key);
}
std::int32_t find_chg(const Name4& key) {
  return scan(
      generic.chgcur, generic.nchg, [](std::int32_t t) { return cgeneric.chgname[t]; }, key);
}

// The test for 1 comes first because a residue may have no chain, and its chain number must not be
// used as an index then.
bool chain_named(std::int32_t chs, const Name4& name) { return chs >= 1 && cspecific.chsname[chs] == name; }
bool chaintype_named(std::int32_t chg, const Name4& name) {
  return chg >= 1 && cgeneric.chgname[chg] == name;
}

}  // namespace

// ---- Lookup-or-create ----

std::int32_t getchs(const Name4& name) {
  const Name4 key = default_key(name);
  Specific& s = specific;
  if (std::int32_t c = find_chs(key); c != -1) return c;
  // The capacity is tested before the count is raised, so the new number is at most CHSMAX.
  if (s.nchs >= CHSMAX) diag::allocationerror("CHSMAX", "chains");
  const std::int32_t c = ++s.nchs;
  cspecific.chsname[c] = key;
  // A new chain has no residues, no chain type and no links.
  s.chsrss1[c] = -1;
  s.chsrssn[c] = -1;
  s.chschg[c] = -1;
  s.chschl[c] = -1;
  s.chscur = c;
  return c;
}

// Works as getchs does, for chain types; the new type starts with an empty sequence.
std::int32_t getchg(const Name4& name) {
  const Name4 key = default_key(name);
  Generic& g = generic;
  if (std::int32_t t = find_chg(key); t != -1) return t;
  if (g.nchg >= CHGMAX) diag::allocationerror("CHGMAX", "chain types");
  const std::int32_t t = ++g.nchg;
  cgeneric.chgname[t] = key;
  g.chgrsg1[t] = -1;
  g.chgrsgn[t] = -1;
  g.chgcur = t;
  return t;
}

namespace {

// The residue of chain c with that name, created at the chain's tail.
std::int32_t rss_in_chain(std::int32_t c, const Name4& residue) {
  Specific& s = specific;
  auto& idx = rss_index();
  // The key holds the chain's number, so residues of the same name in different chains stay apart.
  if (std::int32_t r = idx.first(c, residue); r != -1) {
    s.rsscur = r;
    return r;
  }
  if (s.nrss >= RSSMAX) diag::allocationerror("RSSMAX", "residues");
  const std::int32_t r = ++s.nrss;
  cspecific.rssname[r] = residue;
  s.rsschs[r] = c;
  s.rssnext[r] = -1;
  s.rssatm1[r] = -1;
  s.rssatmn[r] = -1;
  // Must go with the raised count above; otherwise the next rss_index call would see a mismatch
  // and rebuild the whole index.
  idx.add(c, residue, r);
  // The old tail is linked before the tail field moves. With 3 and 7 in the chain, new residue 9
  // gives rssnext[7] = 9 and then chsrssn = 9.
  if (s.chsrss1[c] == -1)
    s.chsrss1[c] = r;
  else
    s.rssnext[s.chsrssn[c]] = r;
  s.chsrssn[c] = r;
  s.rsscur = r;
  return r;
}

// The entry of chain type t with that name, created at the sequence's tail.
std::int32_t rsg_in_chaintype(std::int32_t t, const Name4& residue) {
  Generic& g = generic;
  auto& idx = rsg_index();
  if (std::int32_t e = idx.first(t, residue); e != -1) {
    g.rsgcur = e;
    return e;
  }
  if (g.nrsg >= RSGMAX) diag::allocationerror("RSGMAX", "residue sequence entries");
  const std::int32_t e = ++g.nrsg;
  cgeneric.rsgname[e] = residue;
  g.rsgchg[e] = t;
  g.rsgnext[e] = -1;
  // The entry has neither a residue type nor links until other code sets them.
  g.rsggrp[e] = -1;
  g.rsglnk[e] = -1;
  idx.add(t, residue, e);
  if (g.chgrsg1[t] == -1)
    g.chgrsg1[t] = e;
  else
    g.rsgnext[g.chgrsgn[t]] = e;
  g.chgrsgn[t] = e;
  g.rsgcur = e;
  return e;
}

}  // namespace

// Only ",,,," is refused as a residue name; a blank one is a name like others.
std::int32_t getrss(const Name4& chain, const Name4& residue) {
  if (residue == no_name) diag::internalerror("Residue name not specified.");
  const Specific& s = specific;
  // The chain name is compared as given, before any folding of default names. A mismatch here only
  // leads to the full lookup below.
  if (s.rsscur >= 1 && s.rsscur <= s.nrss && cspecific.rssname[s.rsscur] == residue &&
      chain_named(s.rsschs[s.rsscur], chain))
    return s.rsscur;
  return rss_in_chain(getchs(chain), residue);
}

// Takes the chain by number, so it also reaches a chain whose own name getchs would fold into the
// default one.
std::int32_t getrss_in(std::int32_t chs, const Name4& residue) {
  checkrecord(chs, specific.nchs);
  if (residue == no_name) diag::internalerror("Residue name not specified.");
  const Specific& s = specific;
  if (s.rsscur >= 1 && s.rsscur <= s.nrss && cspecific.rssname[s.rsscur] == residue &&
      s.rsschs[s.rsscur] == chs)
    return s.rsscur;
  return rss_in_chain(chs, residue);
}

std::int32_t getrsg(const Name4& chaintype, const Name4& residue) {
  if (residue == no_name) diag::internalerror("Residue name not specified.");
  const Generic& g = generic;
  if (g.rsgcur >= 1 && g.rsgcur <= g.nrsg && cgeneric.rsgname[g.rsgcur] == residue &&
      chaintype_named(g.rsgchg[g.rsgcur], chaintype))
    return g.rsgcur;
  return rsg_in_chaintype(getchg(chaintype), residue);
}

// Here too the parent is compared by number and its name plays no part.
std::int32_t getrsg_in(std::int32_t chg, const Name4& residue) {
  checkrecord(chg, generic.nchg);
  if (residue == no_name) diag::internalerror("Residue name not specified.");
  const Generic& g = generic;
  if (g.rsgcur >= 1 && g.rsgcur <= g.nrsg && cgeneric.rsgname[g.rsgcur] == residue &&
      g.rsgchg[g.rsgcur] == chg)
    return g.rsgcur;
  return rsg_in_chaintype(chg, residue);
}

// Creates nothing and leaves rsgcur alone; -1 when the chain type has no such entry.
std::int32_t findrsg_in(std::int32_t chg, const Name4& residue) { return rsg_index().first(chg, residue); }

std::int32_t getgrp(const Name4& name) {
  if (name == no_name) diag::internalerror("Group name not specified.");
  Groups& g = groups;
  if (g.grpcur >= 1 && g.grpcur <= g.ngrp && cgroups.grpname[g.grpcur] == name) return g.grpcur;
  auto& idx = grp_index();
  if (std::int32_t r = idx.first(0, name); r != -1) {
    g.grpcur = r;
    return r;
  }
  if (g.ngrp >= GRPMAX) diag::allocationerror("GRPMAX", "residue types and links");
  const std::int32_t r = ++g.ngrp;
  cgroups.grpname[r] = name;
  // Creation does not count as a use; the count is left for callers to raise.
  g.grpuse[r] = 0;
  g.grpaux1[r] = -1;
  g.grpaux2[r] = -1;
  idx.add(0, name, r);
  g.grpcur = r;
  return r;
}

std::int32_t gettyp(const Name4& name) {
  Types& t = types;
  // Scans from record 1 without using typcur, so the first type of that name is returned.
  for (std::int32_t r = 1; r <= t.ntyp; ++r)
    if (ctypes.typname[r] == name) return r;
  if (t.ntyp >= TYPMAX) diag::allocationerror("TYPMAX", "atom types");
  const std::int32_t r = ++t.ntyp;
  ctypes.typname[r] = name;
  t.typvec1[r].fill(unset);
  t.typvec2[r].fill(unset);
  t.typval1[r] = unset;
  t.typval2[r] = unset;
  return r;
}

std::int32_t getatm(const Name4& chain, const Name4& residue, const AtomName& atom) {
  const std::int32_t r = getrss(chain, residue);
  Specific& s = specific;
  Atoms& a = atoms;
  // Atoms have no index, so the residue's own list is walked; its length sets the cost of each
  // lookup.
  for (std::int32_t k = s.rssatm1[r]; k != -1; k = a.atmnext[k])
    if (catoms.atmname[k] == atom) return k;
  if (a.natm >= ATMMAX) diag::allocationerror("ATMMAX", "atoms");
  const std::int32_t k = ++a.natm;
  catoms.atmname[k] = atom;
  a.atmrss[k] = r;
  a.atmnext[k] = -1;
  a.atmtyp[k] = -1;
  // The atom now has a number and a place in its residue's list but no data; makatm adds
  // ATM_DEFINED once the values are in.
  a.atmflags[k] = ATM_CREATED;
  a.atmxyz[k].fill(unset);
  a.atmocc[k] = unset;
  a.atmb[k] = unset;
  if (s.rssatm1[r] == -1)
    s.rssatm1[r] = k;
  else
    a.atmnext[s.rssatmn[r]] = k;
  s.rssatmn[r] = k;
  return k;
}

// ---- Existence tests ----

bool chsexists(Name4& name) {
  // The caller's variable is changed as well: after the call, ",,,," has become the blank default
  // name.
  if (name == no_name) name = Name4();
  return find_chs(name) != -1;
}

bool chgexists(Name4& name) {
  if (name == no_name) name = Name4();
  return find_chg(name) != -1;
}

bool grpexists(const Name4& name) {
  Groups& g = groups;
  if (g.grpcur >= 1 && g.grpcur <= g.ngrp && cgroups.grpname[g.grpcur] == name) return true;
  if (std::int32_t r = grp_index().first(0, name); r != -1) {
    // Remembering the hit lets a getgrp call for the same name return at once.
    g.grpcur = r;
    return true;
  }
  return false;
}

bool typexists(const Name4& name) {
  return scan(
             types.typcur, types.ntyp, [](std::int32_t t) { return ctypes.typname[t]; }, name) != -1;
}

bool rsgexists(Name4& chaintype, const Name4& residue) {
  if (chaintype == no_name) chaintype = Name4();
  Generic& g = generic;
  if (g.rsgcur >= 1 && g.rsgcur <= g.nrsg && cgeneric.rsgname[g.rsgcur] == residue &&
      chaintype_named(g.rsgchg[g.rsgcur], chaintype))
    return true;
  const std::int32_t t = find_chg(chaintype);
  // An unknown chain type ends the test here, and no chain type is created for it.
  if (t == -1) return false;
  if (std::int32_t e = rsg_index().first(t, residue); e != -1) {
    g.rsgcur = e;
    return true;
  }
  return false;
}

bool rssexists(Name4& chain, const Name4& residue) {
  if (chain == no_name) chain = Name4();
  Specific& s = specific;
  // This shortcut leaves rsgcur as it was; the longer path below sets it when the sequence lists
  // the residue.
  if (s.rsscur >= 1 && s.rsscur <= s.nrss && cspecific.rssname[s.rsscur] == residue &&
      chain_named(s.rsschs[s.rsscur], chain))
    return true;
  const std::int32_t c = find_chs(chain);
  if (c == -1) return false;
  bool found = false;
  if (std::int32_t r = rss_index().first(c, residue); r != -1) {
    s.rsscur = r;
    found = true;
  }
  // A residue the chain's sequence lists exists, even before it is mentioned.
  // The chain type and the chain are taken by record: by name, a chain type
  // left as ",,,," would be taken for the default one.
  if (const std::int32_t t = s.chschg[c]; t >= 1) {
    if (const std::int32_t e = findrsg_in(t, residue); e != -1) {
      generic.rsgcur = e;
      // getrss_in creates the residue if the chain lacks it, so this test can add a record and can
      // meet the RSSMAX limit.
      s.rsscur = getrss_in(c, residue);
      return true;
    }
  }
  return found;
}

bool atmexists(Name4& chain, const Name4& residue, const AtomName& atom) {
  if (chain == no_name) chain = Name4();
  // Searches for the chain itself instead of calling find_chs, so the last-found chain stays as it
  // was. A residue that only the sequence lists gives false, and is not created.
  std::int32_t c = -1;
  for (std::int32_t k = 1; k <= specific.nchs && c == -1; ++k)
    if (cspecific.chsname[k] == chain) c = k;
  if (c == -1) return false;
  const std::int32_t r = rss_index().first(c, residue);
  if (r == -1) return false;
  for (std::int32_t k = specific.rssatm1[r]; k != -1; k = atoms.atmnext[k])
    if (catoms.atmname[k] == atom) return true;
  return false;
}

// ---- Atoms ----

void makatm(const Name4& chain, const Name4& residue, const AtomName& atom, const Name4& type, char system,
            std::span<const float, 3> xyz, float b, float occ) {
  // The atom is created before its values are checked, so the messages below have a record to
  // name.
  const std::int32_t k = getatm(chain, residue, atom);
  if (b < 0.0f)
    diag::errmes(std::string(" The B value for atom ") + shown(atmlabel(k)) +
                 " is negative.  This value is meaningless and must be" +
                 " corrected before ZAN can proceed.");
  Atoms& a = atoms;
  // The first definition stands: a second one gives a warning and its values are dropped.
  if ((a.atmflags[k] & ATM_DEFINED) != 0) {
    diag::warning("Atom " + shown(atmlabel(k)) + " is defined (at least) twice.");
    return;
  }
  a.atmtyp[k] = gettyp(type);
  a.atmflags[k] |= ATM_DEFINED;
  a.atmxyz[k] = {xyz[0], xyz[1], xyz[2]};
  a.atmb[k] = b;
  a.atmocc[k] = occ;
  // Converts from the caller's system to the one the table is kept in. setcor relies on all
  // defined atoms sharing that system.
  sym::fixcor(a.atmxyz[k], system, catoms.atmsys);
}

// values needs room for 3 * n numbers for "XYZ" and n for the others; atom i fills 3 * i to 3 * i
// + 2, so the second atom gets values[3] to values[5]. The atom numbers are not checked here, and
// an atom created but not defined gives -9999.0.
void getparam(const std::int32_t* atms, std::int32_t n, const Name4& kind, float* values) {
  const Atoms& a = atoms;
  if (kind == "XYZ") {
    for (std::int32_t i = 0; i < n; ++i)
      for (int j = 0; j < 3; ++j) values[3 * i + j] = a.atmxyz[atms[i]][static_cast<std::size_t>(j)];
  } else if (kind == "B") {
    for (std::int32_t i = 0; i < n; ++i) values[i] = a.atmb[atms[i]];
  } else if (kind == "OCC") {
    for (std::int32_t i = 0; i < n; ++i) values[i] = a.atmocc[atms[i]];
  } else {
    diag::internalerror("Illegal parameter type(" + shown(kind) + ").");
  }
}

// A head of -1 is an empty list and gives false; other heads are checked before the walk uses them
// as an index.
bool inlist(std::int32_t head, std::int32_t atm) {
  if (head != -1) checkrecord(head, atoms.natm);
  for (std::int32_t k = head; k != -1; k = atoms.atmnext[k])
    if (k == atm) return true;
  return false;
}

// The bounds start crossed, so the first defined atom sets both: a single atom at x = 12.5 gives
// 12.5 for lo and hi. This holds for coordinates between -7000 and 7000. With no defined atom the
// crossed bounds are left in place and the result is false.
bool definedbox(std::array<float, 3>& lo, std::array<float, 3>& hi) {
  lo = {7000.0f, 7000.0f, 7000.0f};
  hi = {-7000.0f, -7000.0f, -7000.0f};
  bool any = false;
  const Atoms& a = atoms;
  for (std::int32_t m = 1; m <= a.natm; ++m) {
    if ((a.atmflags[m] & ATM_DEFINED) == 0) continue;
    any = true;
    for (std::size_t c = 0; c < 3; ++c) {
      const float v = a.atmxyz[m][c];
      if (v < lo[c]) lo[c] = v;
      if (v > hi[c]) hi[c] = v;
    }
  }
  return any;
}

void setcor(char sys) {
  // Checked exactly as a point conversion checks it, before anything moves.
  float probe[3] = {0.0f, 0.0f, 0.0f};
  sym::fixcor(probe, sys, sys);
  // Folded to upper case so that 'f' and 'F' count as the same system in the comparison below.
  if (sys >= 'a' && sys <= 'z') sys = static_cast<char>(sys - 'a' + 'A');
  if (sys == catoms.atmsys) return;
  Atoms& a = atoms;
  // Undefined atoms are skipped, since converting their -9999.0 marks would turn them into numbers
  // that look like coordinates.
  for (std::int32_t k = 1; k <= a.natm; ++k)
    if ((a.atmflags[k] & ATM_DEFINED) != 0) sym::fixcor(a.atmxyz[k], catoms.atmsys, sys);
  // Set after the loop, which still reads the old system as its source.
  catoms.atmsys = sys;
}

// ---- Clearing ----

void clratm() {
  // Residues and chains stay, but their atom lists must be emptied: the numbers start again from
  // 1, and an old head would soon name a new, unrelated atom.
  atoms.natm = 0;
  for (std::int32_t r = 1; r <= specific.nrss; ++r) {
    specific.rssatm1[r] = -1;
    specific.rssatmn[r] = -1;
  }
}

void clrrsg() {
  generic.nrsg = 0;
  generic.rsgcur = -1;
  // Runs over the whole capacity, so records beyond the current count are reset too. The chain
  // types keep their names and numbers.
  for (std::int32_t t = 1; t <= CHGMAX; ++t) {
    generic.chgrsg1[t] = -1;
    generic.chgrsgn[t] = -1;
  }
  rsg_idx.clear();
}

// Names and count stay, so the type numbers held by atoms remain valid.
void clrtyp() {
  Types& t = types;
  for (std::int32_t r = 1; r <= t.ntyp; ++r) {
    t.typvec1[r].fill(unset);
    t.typvec2[r].fill(unset);
    t.typval1[r] = unset;
    t.typval2[r] = unset;
  }
}

// ---- Writing names ----

void setchsname(std::int32_t chs, const Name4& name) {
  // No index has to follow: residues are keyed by their chain's number, not its name, and the scan
  // for chains compares the stored name each time.
  checkrecord(chs, specific.nchs);
  cspecific.chsname[chs] = name;
}
void setchgname(std::int32_t chg, const Name4& name) {
  checkrecord(chg, generic.nchg);
  cgeneric.chgname[chg] = name;
}
void settypname(std::int32_t typ, const Name4& name) {
  checkrecord(typ, types.ntyp);
  ctypes.typname[typ] = name;
}
void setatmname(std::int32_t atm, const AtomName& name) {
  checkrecord(atm, atoms.natm);
  catoms.atmname[atm] = name;
}

void setrssname(std::int32_t rss, const Name4& name) {
  checkrecord(rss, specific.nrss);
  // The index is fetched while the old name is still stored, because a rebuild reads the table and
  // the removal looks under the old name. Only then is the name written and the record entered
  // again.
  auto& idx = rss_index();
  idx.remove(specific.rsschs[rss], cspecific.rssname[rss], rss);
  cspecific.rssname[rss] = name;
  idx.insert(specific.rsschs[rss], name, rss);
}

void setrsgname(std::int32_t rsg, const Name4& name) {
  checkrecord(rsg, generic.nrsg);
  // The same order as in setrssname: remove under the old name, write, insert under the new one.
  auto& idx = rsg_index();
  idx.remove(generic.rsgchg[rsg], cgeneric.rsgname[rsg], rsg);
  cgeneric.rsgname[rsg] = name;
  idx.insert(generic.rsgchg[rsg], name, rsg);
}

void setgrpname(std::int32_t grp, const Name4& name) {
  checkrecord(grp, groups.ngrp);
  auto& idx = grp_index();
  idx.remove(0, cgroups.grpname[grp], grp);
  cgroups.grpname[grp] = name;
  idx.insert(0, name, grp);
}

// ---- Record numbers ----

std::string record_range_message(std::int64_t record) {
  return "Record number " + std::to_string(record) + " out of range.";
}

// Refuses 0, negative numbers and, with a count of 0, everything. As -1 is refused too, callers
// that allow "none" must test for it first, as inlist does.
void checkrecord(std::int64_t r, std::int64_t count) {
  if (r < 1 || r > count) diag::internalerror(record_range_message(r));
}

}  // namespace zan::model
