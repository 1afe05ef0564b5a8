// Links between records of the model, and the assumptions that give a
// residue a residue type from its atoms.
//
// Residue links go from one sequence entry of a chain type to another and
// are named by a residue type.  The links leaving an entry form a list from
// the entry's `rsglnk` through `lnknext`, in creation order; the first is
// the one the sequence steps follow to the next entry.  Chain-to-chain
// links join two residues of the model; those of a chain form a list from
// the chain's `chschl` through `chlnext`, newest first.  Links accumulate
// until the next start-up; `clrrsg` empties the entries but keeps them.
#pragma once

#include <cstdint>

#include "library/general/model/registry.hpp"

namespace zan::model {

inline constexpr std::int32_t LNKMAX = 24000;
inline constexpr std::int32_t CHLMAX = 256;

struct Links {
  std::int32_t nlnk = 0;
  Records<std::int32_t, LNKMAX> lnkgrp;   // residue type naming the link
  Records<std::int32_t, LNKMAX> lnkrsg;   // target entry
  Records<std::int32_t, LNKMAX> lnknext;  // next link leaving the same entry, -1 for the last
  std::int32_t nchl = 0;
  Records<std::int32_t, CHLMAX> chlgrp;   // residue type naming the link
  Records<std::int32_t, CHLMAX> chlrss1;  // first residue: the link is in its chain's list
  Records<std::int32_t, CHLMAX> chlrss2;  // second residue
  Records<std::int32_t, CHLMAX> chlnext;  // next link of the same chain, -1 for the last
};
extern Links links;

// An assumption: a residue whose atoms are exactly these names is of this
// residue type.  The library creates only "O" -> "HOH" (at start-up) and
// checks no capacity; the programs add the others.
inline constexpr std::int32_t ASSMAX = 100;       // assumptions
inline constexpr std::int32_t ASSNAMEMAX = 1000;  // atom names of all assumptions

struct Assumptions {
  std::int32_t nass = 0;                   // number of assumptions
  std::int32_t nassname = 0;               // number of atom names stored in `assname`
  Records<std::int32_t, ASSMAX> asscount;  // number of atom names of the assumption
  Records<std::int32_t, ASSMAX> assname1;  // its first name in `assname`; the rest follow it
  Records<std::int32_t, ASSMAX> assgrp;    // the residue type it gives
};
extern Assumptions assumptions;

struct CAssumptions {
  Records<AtomName, ASSNAMEMAX> assname;
};
extern CAssumptions cassumptions;

// The link from entry residue1 to entry residue2 of the chain type, named
// by residue type group, created (appended to residue1's list) when
// missing.  The entries and the residue type are created when missing, and
// the residue type's `grpuse` is raised on every call.
std::int32_t maklnk(const Name4& chaintype, const Name4& residue1, const Name4& residue2, const Name4& group);

// Records a link from residue1 of chain1 to residue2 of chain2 in chain1's
// list, unless the pair is already linked (the residue type is not
// compared then, nor looked up).  The residues and chain1 are created when
// missing.  The value returned is the second residue's index and means
// nothing else.
std::int32_t makclnk(const Name4& chain1, const Name4& residue1, const Name4& chain2, const Name4& residue2,
                     const Name4& group);

}  // namespace zan::model
