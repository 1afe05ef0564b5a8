// The model registry: chains and their residues, chain types and their
// sequence entries, residue types, atom types and atoms, in fixed-capacity
// global tables shared by every program.  Numbers live in one table, names
// in its text companion.  Records are numbered from 1 in creation order and
// never renumbered; -1 means none, -9999.0f not set, ",,,," no name.
//
// Lookups are lookup-or-create: a missing record (and any missing parent)
// is created.  Existence tests create nothing, except that `rssexists`
// takes a residue its chain's sequence lists.  Failures end the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "library/base/fixed_text.hpp"
#include "library/base/records.hpp"

namespace zan::model {

using Name4 = FixedText<4>;     // chain, chain type, residue, entry, residue type, atom type
using AtomName = FixedText<6>;  // atom

inline constexpr std::int32_t ATMMAX = 260000;
inline constexpr std::int32_t RSSMAX = 40000;
inline constexpr std::int32_t RSGMAX = 40000;
inline constexpr std::int32_t GRPMAX = 24000;
inline constexpr std::int32_t CHSMAX = 96;
inline constexpr std::int32_t CHGMAX = 48;
inline constexpr std::int32_t TYPMAX = 150;

using zan::Records;

// The name that means no name given.
inline constexpr Name4 no_name(",,,,");
inline constexpr AtomName no_atom(",,,,");

// Bits of `atmflags`.
inline constexpr std::uint32_t ATM_DEFINED = 0x40000000u;     // given its values by makatm
inline constexpr std::uint32_t ATM_WRITEGRAD = 0x20000000u;   // write its gradient
inline constexpr std::uint32_t ATM_WRITECURV1 = 0x10000000u;  // write curvature values 1-5
inline constexpr std::uint32_t ATM_WRITECURV2 = 0x08000000u;  // write curvature values 6-10
inline constexpr std::uint32_t ATM_CREATED = 0x04000000u;     // set when the record is created

// Chains and residues.
struct Specific {
  std::int32_t nrss = 0;
  std::int32_t rsscur = -1;
  Records<std::int32_t, RSSMAX> rssnext;
  Records<std::int32_t, RSSMAX> rsschs;
  Records<std::int32_t, RSSMAX> rssatm1;
  Records<std::int32_t, RSSMAX> rssatmn;
  std::int32_t nchs = 0;
  std::int32_t chscur = -1;
  Records<std::int32_t, CHSMAX> chsrss1;
  Records<std::int32_t, CHSMAX> chsrssn;
  Records<std::int32_t, CHSMAX> chschg;
  Records<std::int32_t, CHSMAX> chschl;
};
extern Specific specific;

struct CSpecific {
  Records<Name4, RSSMAX> rssname;
  Records<Name4, CHSMAX> chsname;
};
extern CSpecific cspecific;

// Chain types and their residue sequence entries.
struct Generic {
  std::int32_t nrsg = 0;
  std::int32_t rsgcur = -1;
  Records<std::int32_t, RSGMAX> rsgnext;
  Records<std::int32_t, RSGMAX> rsggrp;
  Records<std::int32_t, RSGMAX> rsglnk;
  Records<std::int32_t, RSGMAX> rsgchg;
  Records<std::int32_t, RSGMAX> rsgspare;  // held for the programs; the library never uses it
  std::int32_t nchg = 0;
  std::int32_t chgcur = -1;
  Records<std::int32_t, CHGMAX> chgrsg1;
  Records<std::int32_t, CHGMAX> chgrsgn;
};
extern Generic generic;

struct CGeneric {
  Records<Name4, RSGMAX> rsgname;
  Records<Name4, CHGMAX> chgname;
};
extern CGeneric cgeneric;

// Residue types.
struct Groups {
  std::int32_t ngrp = 0;
  std::int32_t grpcur = -1;
  Records<std::int32_t, GRPMAX> grpuse;
  Records<std::int32_t, GRPMAX> grpaux1;  // -1 at creation, set by no library routine
  Records<std::int32_t, GRPMAX> grpaux2;  // likewise
};
extern Groups groups;

struct CGroups {
  Records<Name4, GRPMAX> grpname;
};
extern CGroups cgroups;

// Atom types.  The library only creates the values (unset) and clears them;
// the programs give them their meaning.
struct Types {
  std::int32_t ntyp = 0;
  std::int32_t typcur = -1;
  Records<std::array<float, 5>, TYPMAX> typvec1;
  Records<std::array<float, 5>, TYPMAX> typvec2;
  Records<float, TYPMAX> typval1;
  Records<float, TYPMAX> typval2;
};
extern Types types;

struct CTypes {
  Records<Name4, TYPMAX> typname;
};
extern CTypes ctypes;

// Atoms.  Coordinates are held in the system named by `atmsys`.
struct Atoms {
  std::int32_t natm = 0;
  Records<std::int32_t, ATMMAX> atmnext;
  Records<std::int32_t, ATMMAX> atmrss;
  Records<std::int32_t, ATMMAX> atmtyp;
  Records<std::uint32_t, ATMMAX> atmflags;
  Records<std::array<float, 3>, ATMMAX> atmxyz;
  Records<float, ATMMAX> atmocc;
  Records<float, ATMMAX> atmb;
  Records<std::array<float, 5>, ATMMAX> atmgrad;
  Records<std::array<float, 15>, ATMMAX> atmcurv;
};
extern Atoms atoms;

struct CAtoms {
  char atmsys = 'C';
  Records<AtomName, ATMMAX> atmname;
};
extern CAtoms catoms;

// ---- Lookup-or-create ----
// ",,,,", blank and "NULL" all name the default (blank-named) chain or
// chain type.  Names longer than their fields are cut, for comparing as for
// storing.
std::int32_t getchs(const Name4& name);
std::int32_t getchg(const Name4& name);
std::int32_t getrss(const Name4& chain, const Name4& residue);
std::int32_t getrsg(const Name4& chaintype, const Name4& residue);
std::int32_t getgrp(const Name4& name);
// getrss and getrsg with the parent given by record number, for callers
// that hold it: a chain or chain type renamed ",,,," cannot be reached by
// name, since ",,,," names the default.  `chscur` and `chgcur` stay.  A
// parent that is no record ends the run (checkrecord).
std::int32_t getrss_in(std::int32_t chs, const Name4& residue);
std::int32_t getrsg_in(std::int32_t chg, const Name4& residue);
// The first entry of chain type chg in list order with that name, -1 when
// there is none; creates nothing and moves no last-found field.
std::int32_t findrsg_in(std::int32_t chg, const Name4& residue);
// Leaves `typcur` alone: only `typexists` moves it.
std::int32_t gettyp(const Name4& name);
std::int32_t getatm(const Name4& chain, const Name4& residue, const AtomName& atom);

// ---- Existence tests ----
// A chain or chain type name of ",,,," is rewritten to blanks for the
// caller; "NULL" is not special here, so it is never found.
bool chsexists(Name4& name);
bool chgexists(Name4& name);
// Also true, after creating it at the end of the chain, for a residue that
// the chain's chain type lists.
bool rssexists(Name4& chain, const Name4& residue);
bool rsgexists(Name4& chaintype, const Name4& residue);
// Creates nothing and moves no last-found field.
bool atmexists(Name4& chain, const Name4& residue, const AtomName& atom);
bool grpexists(const Name4& name);
bool typexists(const Name4& name);

// ---- Atoms ----
// Defines an atom once: type, B value, occupancy and coordinates given in
// `system`, stored converted to the model's system.  A second definition
// warns and changes nothing; a negative B value ends the run.
void makatm(const Name4& chain, const Name4& residue, const AtomName& atom, const Name4& type, char system,
            std::span<const float, 3> xyz, float b, float occ);

// Copies "XYZ " (three values an atom), "B   " or "OCC " of n atoms as stored.
void getparam(const std::int32_t* atms, std::int32_t n, const Name4& kind, float* values);

// Whether atm is met following `atmnext` from head (-1: the empty list).
// A head that is no atom is an internal error.
bool inlist(std::int32_t head, std::int32_t atm);

// The box of the defined atoms as stored: lo and hi start at 7000.0 and
// -7000.0 and are lowered and raised componentwise, atoms in record order.
// False when no atom is defined (the start values are left).
bool definedbox(std::array<float, 3>& lo, std::array<float, 3>& hi);

// Converts every defined atom to system sys and makes it the model's
// system.  The code is checked (and upper-cased) before anything changes.
void setcor(char sys);

// ---- Clearing ----
void clratm();  // no atoms; residues keep their records with empty atom lists
void clrrsg();  // no entries; chain types keep their names with empty sequences
void clrtyp();  // every atom type's values back to not set

// ---- Writing names ----
// Every name of a record is written through these, so that the indexes of
// the long tables stay what a scan of the lists would find.  A record
// number that names no record is an internal error (checkrecord).
void setchsname(std::int32_t chs, const Name4& name);
void setchgname(std::int32_t chg, const Name4& name);
void setrssname(std::int32_t rss, const Name4& name);
void setrsgname(std::int32_t rsg, const Name4& name);
void setgrpname(std::int32_t grp, const Name4& name);
void settypname(std::int32_t typ, const Name4& name);
void setatmname(std::int32_t atm, const AtomName& name);

// ---- Record numbers ----
// The one check of a record number a caller gives, made before any table
// is read: internal error "Record number N out of range." unless
// 1 <= r <= count.
void checkrecord(std::int64_t r, std::int64_t count);
std::string record_range_message(std::int64_t record);

}  // namespace zan::model
