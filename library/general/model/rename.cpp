/*
 * Edits names and type links in the registry tables in place; record numbers stay put, so links
 * between records survive a rename. A single record is found by an existence test, which leaves it
 * in a last-found field, or by a scan of one chain type's own list, and its number is kept locally
 * because the next lookup may move that field. The two atom routines instead take their records
 * from the `nxtatm` walk. Clashes are refused before the record concerned is renamed, but a
 * refusal ends the run without undoing edits made earlier in the same call.
 */
#include "library/general/model/rename.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "library/base/fixed_text.hpp"
#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/corresp.hpp"
#include "library/general/model/names.hpp"
#include "library/general/model/walk.hpp"

namespace zan::model {

namespace {

const Name4 every("*");

// One report line; after_empty gives the empty line a leading "/" asks for
// (which, as in every report, first ends a line the caller left open).
void report(bool after_empty, const std::string& text) {
  Output& o = out();
  if (after_empty)
    o.end_line();
  else
    o.finish_line();
  o.line(text);
}

// Text pieces joined with 4-character name fields, trailing blanks kept.
std::string line4(std::string_view a, const Name4& x, std::string_view b) {
  return std::string(a) + shown(x) + std::string(b);
}

// An entry named by its chain type and residue name, "A|12".
std::string entry_label(std::int32_t rsg) {
  return shown(rsslabel(cgeneric.chgname[generic.rsgchg[rsg]], cgeneric.rsgname[rsg]));
}

// The first entry of the chain type's own sequence with the name, found as
// `rsgexists` finds it (it becomes the last-found entry), but in the given
// record rather than in whichever chain type answers to its name.
std::int32_t entry_in(std::int32_t chg, const Name4& residue) {
  const std::int32_t e = findrsg_in(chg, residue);
  // A miss leaves `rsgcur` where it was.
  if (e != -1) generic.rsgcur = e;
  return e;
}

// Scans the residue list of the given record, so a chain that no name reaches is covered and
// nothing is created; `rssexists` works by name and may add a residue that the chain type lists.
bool chain_has_residue(std::int32_t chs, const Name4& residue) {
  for (std::int32_t r = specific.chsrss1[chs]; r != -1; r = specific.rssnext[r])
    if (cspecific.rssname[r] == residue) return true;
  return false;
}

// The blank name stands in for ",,,," and "NULL"; the caller sees it.
void blank_if_none(Name4& n) {
  // Later code tests `blank()` and compares the two names directly, so both spellings must become
  // one value first: renaming ",,,," to "NULL" turns into blank to blank, which `renamechg` and
  // `renamechs` treat as no change.
  if (n == no_name || n == "NULL") n = Name4();
}

// The record a name test just found: the tests leave it as last found.
std::int32_t found_chg(Name4 name) {
  // The name comes by value because `chgexists` rewrites ",,,," to blanks in its argument, and
  // that must not reach the caller.
  if (!chgexists(name)) return -1;
  return generic.chgcur;
}
std::int32_t found_chs(Name4 name) {
  if (!chsexists(name)) return -1;
  return specific.chscur;
}

// ---- Texts of the refusals ----

[[noreturn]] void chg_missing(const Name4& old, const Name4& newname) {
  // Called after `blank_if_none`, so a default asked for as ",,,," is shown as blanks.
  diag::errmes("You have attempted to RENAME the chain type " + shown(old) + " to " + shown(newname) +
               ".  However there is no chain type with" + " this name.");
}
[[noreturn]] void chg_taken(const Name4& old, const Name4& newname) {
  diag::errmes("You have attempted to RENAME the chain type" + shown(old) + " to " + shown(newname) +
               ".  However there already is a chain type" + " with this name.");
}
[[noreturn]] void chs_missing(const Name4& old, const Name4& newname) {
  diag::errmes("You have attempted to RENAME the chain " + shown(old) + " to " + shown(newname) +
               ".  However there is no chain with this" + " name.");
}
[[noreturn]] void chs_taken(const Name4& old, const Name4& newname) {
  diag::errmes("You have attempted to RENAME the chain " + shown(old) + " to " + shown(newname) +
               ".  However there already is a chain with" + " this name.");
}

}  // namespace

// Works on record g throughout: only the name changes, so the sequence and the chains that point
// to g go with it. The default chain alone is relinked by hand, since after a rename from or to
// blank it must have the type that is now blank-named.
void renamechg(Name4& old, Name4& newname) {
  blank_if_none(old);
  blank_if_none(newname);
  const std::int32_t g = found_chg(old);
  if (g == -1) chg_missing(old, newname);
  // Has to precede the clash test, which could otherwise find the record itself under the new name
  // and refuse.
  if (old == newname) return;
  // Only an unused default may give up its blank name.
  if (const std::int32_t t = found_chg(newname); t != -1 && !(newname.blank() && generic.chgrsg1[t] == -1))
    chg_taken(old, newname);

  if (old.blank()) {
    report(true, line4(" The default chain type has been renamed ", newname, "."));
    setchgname(g, newname);
    // The old default must lose its blank name first, or `getchg` would find it again and create
    // nothing. If record 1 becomes "A", this lookup adds a new blank-named record, and chains
    // other than the default stay on record 1.
    const std::int32_t fresh = getchg(Name4());
    specific.chschg[getchs(Name4())] = fresh;
  } else if (!newname.blank()) {
    report(true, line4(" The chain type ", old, "") + line4(" has been renamed ", newname, "."));
    setchgname(g, newname);
  } else {
    report(true, line4(" The chain type ", cgeneric.chgname[g], " has been renamed as the default."));
    // The clash test lets d through only with an empty sequence. It gives up the blank name before
    // g takes it, so that two records never share that name.
    if (const std::int32_t d = found_chg(Name4()); d != -1) setchgname(d, no_name);
    setchgname(g, Name4());
    specific.chschg[getchs(Name4())] = g;
  }
}

void renamechs(Name4& old, Name4& newname) {
  blank_if_none(old);
  blank_if_none(newname);
  const std::int32_t c = found_chs(old);
  if (c == -1) chs_missing(old, newname);
  if (old == newname) return;
  // A blank-named chain that holds residues blocks the rename; an empty one is let through and set
  // aside below.
  if (const std::int32_t d = found_chs(newname); d != -1 && !(newname.blank() && specific.chsrss1[d] == -1))
    chs_taken(old, newname);

  if (old.blank()) {
    report(true, line4(" The default chain has been renamed ", newname, "."));
    setchsname(c, newname);
    // Creates a chain only because c has just lost the blank name. Chain c keeps its residues and
    // its type; the fresh chain gets whichever type is now the default.
    const std::int32_t fresh = getchs(Name4());
    specific.chschg[fresh] = getchg(Name4());
  } else if (!newname.blank()) {
    report(true, line4(" The chain ", old, "") + line4(" has been renamed ", newname, "."));
    setchsname(c, newname);
  } else {
    report(true, line4(" The chain ", cspecific.chsname[c], " has been renamed as the default."));
    if (const std::int32_t d = found_chs(Name4()); d != -1) {
      // Without a type the displaced chain is passed over by `renamersg`, which picks chains by
      // their type.
      specific.chschg[d] = -1;
      setchsname(d, no_name);
    }
    // Chain c keeps its own type, even when that is not the default one.
    setchsname(c, Name4());
  }
}

void changechg(const Name4& chain, const Name4& oldtype, const Name4& newtype) {
  // Both limits are record numbers; a named chain makes them equal, so one loop serves a single
  // chain and "*".
  std::int32_t first = 1, last = specific.nchs;
  if (!(chain == every)) {
    first = last = found_chs(chain);
    if (first == -1)
      diag::errmes("You have attempted to CHANGE the type of chain" + shown(chain) + " to " + shown(newtype) +
                   ".  However chain " + shown(chain) + " does not exist.");
  }
  for (std::int32_t c = first; c <= last; ++c) {
    const std::int32_t t = specific.chschg[c];
    // A chain without a type matches only "*", and -1 is ruled out before it can index `chgname`.
    // The old name is compared as given, so ",,,," does not select the blank-named default here.
    if (!(oldtype == every) && !(t != -1 && cgeneric.chgname[t] == oldtype)) continue;
    if (cspecific.chsname[c].blank())
      report(true, line4("The type of the default chain changed to ", newtype, ""));
    else
      report(true, line4(" Chain type of ", cspecific.chsname[c], "") + line4(" changed to ", newtype, ""));
    // The new type is looked up only for a chain that matches, so a call that matches nothing
    // creates no record.
    specific.chschg[c] = getchg(newtype);
  }
}

void renamegrp(const Name4& old, const Name4& newname) {
  if (!grpexists(old)) return;
  // Kept at once, as the test of the new name may move `grpcur`. That test also refuses a rename
  // to the same name, since it finds the type itself.
  const std::int32_t g = groups.grpcur;
  if (grpexists(newname))
    diag::errmes("You have attempted to RENAME the residue type " + shown(old) + " to " + shown(newname) +
                 ".  However there already is a" + " residue type with that name.");
  report(true, line4(" Residue type ", old, "") + line4(" renamed ", newname, "."));
  setgrpname(g, newname);
}

void changegrp(const Name4& chaintype, const Name4& residue, const Name4& oldtype, const Name4& newtype) {
  std::int32_t first = 1, last = generic.nchg;
  const bool by_name = !(chaintype == every);
  if (by_name) {
    first = last = found_chg(chaintype);
    if (first == -1)
      diag::errmes("You have attempted to CHANGE the residue type of a residue in chain " + shown(chaintype) +
                   ".  However there is no chain with that name.");
  }
  // Checks and edits one entry. When all residues are selected, the check can fail after earlier
  // entries have been changed. An entry without a residue type passes only under "*".
  auto edit = [&](std::int32_t e) {
    const std::int32_t g = generic.rsggrp[e];
    if (!(oldtype == every) && !(g != -1 && cgroups.grpname[g] == oldtype)) {
      diag::errmes("You have attempted to change the residue type of residue " + entry_label(e) + " to " +
                   shown(newtype) + " from " + shown(oldtype) + ".  " +
                   "Unfortunatly this residue is not of this type.  Please check " + "the situation.");
    }
    const std::string s = " Residue type of " + entry_label(e);
    report(true, line4(s + " changed to ", newtype, ""));
    generic.rsggrp[e] = getgrp(newtype);
  };
  for (std::int32_t t = first; t <= last; ++t) {
    if (residue == every) {
      for (std::int32_t e = generic.chgrsg1[t]; e != -1; e = generic.rsgnext[e]) edit(e);
    } else if (const std::int32_t e = entry_in(t, residue); e != -1) {
      edit(e);
    } else if (by_name) {
      // A missing residue is an error only when the chain type was given by name; under "*" a
      // chain type that lacks it is skipped.
      diag::internalerror("Residue " + shown(rsslabel(cgeneric.chgname[t], residue)) + " does not exist.");
    }
  }
}

void renamersg(const Name4& chaintype, const Name4& residue, const Name4& newname) {
  std::int32_t first = 1, last = generic.nchg;
  if (!(chaintype == every)) {
    // `chgexists` may rewrite the name to blanks, so it gets a copy, and the refusal below shows
    // that copy.
    Name4 given = chaintype;
    const std::int32_t t = chgexists(given) ? generic.chgcur : -1;
    if (t == -1 || entry_in(t, residue) == -1) {
      const std::string label = shown(rsslabel(given, residue));
      diag::errmes("You have attempted to RENAME the residue " + label + " to " + shown(newname) +
                   ".  This cannot be done because" + " residue " + label + " does not exist.");
    }
    first = last = t;
  }
  for (std::int32_t t = first; t <= last; ++t) {
    const std::int32_t e = entry_in(t, residue);
    // Happens only under "*", since a named chain type was checked above.
    if (e == -1) continue;
    // A second entry or residue of the name would leave one unreachable.
    bool taken = entry_in(t, newname) != -1;
    // The entry list alone does not settle it: a chain can hold a residue that its chain type does
    // not list.
    for (std::int32_t c = 1; c <= specific.nchs && !taken; ++c)
      taken = specific.chschg[c] == t && chain_has_residue(c, newname);
    if (taken)
      diag::errmes("You have attempted to RENAME residue " + entry_label(e) + " to " + shown(newname) +
                   ".  However a residue with this name" + " already exists.");
    // Chains of other types keep their residues of the old name.
    for (std::int32_t c = 1; c <= specific.nchs; ++c)
      if (specific.chschg[c] == t) setrssname(rsgrss(c, e), newname);
    // The label reads the entry's name, so it is built before `setrsgname`; later it would show
    // the new name on both sides of the report.
    const std::string s = " Residue " + entry_label(e);
    report(true, line4(s + " renamed to ", newname, ""));
    setrsgname(e, newname);
  }
}

void renametyp(const Name4& old, const Name4& newname) {
  if (!typexists(old)) return;
  // Kept before the second test, which may move `typcur`.
  const std::int32_t t = types.typcur;
  if (typexists(newname))
    diag::errmes("You have attempted to RENAME atom type " + shown(old) + " to " + shown(newname) +
                 ".  However there is already" + " an atom type with that name.");
  report(true, line4(" Atom type ", old, "") + line4(" renamed ", newname, "."));
  settypname(t, newname);
}

void changetyp(std::string_view chainpat, std::string_view respat, std::string_view atompat,
               const Name4& oldtype, const Name4& newtype) {
  std::int32_t count = 0, atm = -1, edits = 0;
  while (nxtatm(count, 1, chainpat, respat, atompat, atm)) {
    const std::int32_t t = atoms.atmtyp[atm];
    // An atom without a type is changed only under "*".
    if (!(oldtype == every) && !(t != -1 && ctypes.typname[t] == oldtype)) continue;
    // The spacer line waits for the first match, so a call that changes nothing prints nothing.
    if (edits == 0) report(false, " ");
    const std::string s = " Atom type of " + shown(atmlabel(atm));
    report(false, line4(s + " changed to ", newtype, ""));
    atoms.atmtyp[atm] = gettyp(newtype);
    ++edits;
  }
  // A single edit is told by its own line; the total appears from 2 up.
  if (edits >= 2) {
    std::string s = " ";
    put_i(s, edits, 6);
    report(true, s + " atom types changed.");
  }
}

void renameatm(std::string_view chainpat, std::string_view respat, std::string_view atompat,
               const AtomName& newname) {
  // The lookups below append atoms that the walk would reach later: an
  // undefined atom of the new name, which the renamed atom then shadows.
  const std::int32_t known = atoms.natm;
  std::int32_t count = 0, atm = -1, visited = 0;
  while (nxtatm(count, 1, chainpat, respat, atompat, atm)) {
    // With 500 atoms at the start, an atom created by `getatm` below gets number 501 and is
    // skipped here; otherwise it would be counted and reported as renamed.
    if (atm > known) continue;
    if (visited == 0) report(false, " ");
    ++visited;
    const std::int32_t r = atoms.atmrss[atm];
    const std::int32_t other = getatm(cspecific.chsname[specific.rsschs[r]], cspecific.rssname[r], newname);
    // Finding an atom proves nothing, since the lookup may just have created it; only a defined
    // one is a clash. Renaming a defined atom to its own name is refused too.
    if ((atoms.atmflags[other] & ATM_DEFINED) != 0) {
      FixedText<24> full;
      nameatm(SymTag(), atm, full);
      const std::string s = "You have attempted to rename atom " + shown(full) + " as " + shown(newname);
      diag::errmes(s + ".  However there already is an atom" + " with that name.");
    }
    report(false, " Atom " + shown(atmlabel(atm)) + " renamed to " + shown(newname));
    setatmname(atm, newname);
  }
  if (visited >= 2) {
    std::string s = " ";
    put_i(s, visited, 6);
    report(true, s + " atoms renamed.");
  }
}

}  // namespace zan::model
