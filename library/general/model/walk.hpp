// Resumable walks over the model in sequence order.  Each walk is a routine
// the caller calls again and again, getting one item a call until it
// answers false; the walk keeps its place in state of its own, the caller
// only a level (walkchg, walkbyrss) or a counter (nxtrng, nxtatm).
//
// The end-of-run flag `term` that comes with an item is 0 when the next
// item is this one's link target, 1 when this item ends its run.
//
// Reports (internal errors unless said otherwise):
//   "Illegal walk level N."                  nxtrng or nxtatm below level 1
//   "Walk of another chain type continued."  walkchg continued with a
//                                            chain type it did not open
//   "Record number N out of range."          walkchg opened on a chain type
//                                            that does not exist
#pragma once

#include <cstdint>
#include <string_view>

#include "library/general/model/registry.hpp"

namespace zan::model {

// The entries of chain type chg's sequence, each once: runs along the
// first links, starting at the head of the list, then at each run start
// in list order, then (a cyclic chain has no start) at the first entry
// not yet returned.  Open with level -1; the level assigned (1 to 3)
// comes back in `level` and is passed back unchanged; the call that
// answers false (rsg -1, term 1) frees it.  Levels keep apart: nested
// walks, also of one chain type, do not disturb each other.  Entries added
// to the sequence after the walk was opened are not returned.  An empty
// sequence warns and answers false at once.
bool walkchg(std::int32_t& level, std::int32_t chg, std::int32_t& rsg, std::int32_t& term);

// Every residue of the model once, chain by chain in index order: first
// those of the chain's chain-type walk (residues the sequence lists but the
// chain lacks are created), then the chain's other residues in list order,
// each with term 1.  Open with level -1 (one level only); false (rss -1,
// term 1) at the end.  Residues created after their chain was begun are
// returned too.
bool walkbyrss(std::int32_t& level, std::int32_t& rss, std::int32_t& term);

// The atoms of the residues from `first` to `last` of one chain, stepping
// along the sequence.  Restarts when count is 0; every atom returned
// raises count by one; false (atom -1) after the last residue's atoms.
// Levels 1 and 2.  A range whose end the sequence never reaches ends the
// run with the dead-end report, also on a cyclic chain.
bool nxtrng(std::int32_t& count, std::int32_t level, const Name4& chain, const Name4& first,
            const Name4& last, std::int32_t& atom);

// Every atom, defined or not, whose chain, residue and atom names match
// the wildcard patterns (see namematch): chains in index order, residues
// and atoms in list order.  Restarts when count is 0; every atom returned
// raises count by one; false (atom -1) when none is left.  Levels 1 and 2.
bool nxtatm(std::int32_t& count, std::int32_t level, std::string_view chainpat, std::string_view respat,
            std::string_view atompat, std::int32_t& atom);

// Ends every open walk, as the library start-up must: the levels of
// walkchg and walkbyrss are free again, and a continuing nxtrng or nxtatm
// call answers false with atom -1 until restarted with count 0.
void closewalkers();

}  // namespace zan::model
