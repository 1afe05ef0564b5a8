// The correspondence between a chain's residues and the sequence entries of
// its chain type: a residue and an entry correspond when the entry belongs
// to the residue's chain type and bears the residue's name.  Both mappings
// create what is missing (a residue, an entry, a chain's chain type); they
// move `rsgcur` and `rsscur`.
//
// Reports (internal errors unless said otherwise):
//   "Record number N out of range."  an index argument that names no
//                                    record (-1 aside, where allowed)
//   "Chain has no chain type."       maybesynthesizersg for such a chain
#pragma once

#include <cstdint>

#include "library/general/model/registry.hpp"

namespace zan::model {

// The entry of residue rss.  A chain without chain type is given the chain
// type named like the chain; a residue the sequence lacks gets an entry at
// its end, typed by an assumption when one holds.
std::int32_t rssrsg(std::int32_t rss);

// The residue of chain chs bearing entry rsg's name, created at the end of
// the chain when missing; -1 when either argument is -1.
std::int32_t rsgrss(std::int32_t chs, std::int32_t rsg);

// The residue after rss along its chain's sequence (its entry's first
// link), created in the chain when missing; -1 at the end of a run or on a
// link to itself.  A residue whose entry has no residue type ends the run
// with the report that the sequence file is missing.
std::int32_t nextrss(std::int32_t rss);

// The entry of residue rss after giving it the residue type of the most
// recent assumption its atoms satisfy; -1 when none does.  The chain must
// have a chain type, and the entry no residue type yet.
std::int32_t maybesynthesizersg(std::int32_t rss);

// Whether the residue's atoms are exactly the n listed names: an atom
// named "BASE.X" belongs to alternate set X and counts as BASE, the
// largest alternate set counts once, and each listed name needs a defined
// atom of that base name.
bool rssconsistsofatoms(std::int32_t rss, const AtomName* names, std::int32_t n);

}  // namespace zan::model
