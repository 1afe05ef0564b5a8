/*
 * Keeps two tables of residue links as singly linked lists threaded through record numbers, with
 * -1 ending a list. Both functions search the owner's list first and take a new record only when
 * no match is found.
 */
#include "library/general/model/links.hpp"

#include "library/general/diag/report.hpp"

namespace zan::model {

Links links;
Assumptions assumptions;
CAssumptions cassumptions;

std::int32_t maklnk(const Name4& chaintype, const Name4& residue1, const Name4& residue2,
                    const Name4& group) {
  const std::int32_t from = getrsg(chaintype, residue1);
  const std::int32_t to = getrsg(chaintype, residue2);
  const std::int32_t grp = getgrp(group);
  // Counted on every call, even when an existing link is returned below.
  ++groups.grpuse[grp];
  Links& l = links;
  std::int32_t last = -1;
  for (std::int32_t k = generic.rsglnk[from]; k != -1; k = l.lnknext[k]) {
    if (l.lnkrsg[k] == to && l.lnkgrp[k] == grp) return k;
    // Remembers the tail, so a new link is appended and list order stays creation order; -1 means
    // the list was empty.
    last = k;
  }
  if (l.nlnk >= LNKMAX) diag::allocationerror("LNKMAX", "residue links");
  const std::int32_t k = ++l.nlnk;
  l.lnkgrp[k] = grp;
  l.lnkrsg[k] = to;
  l.lnknext[k] = -1;
  if (last == -1)
    generic.rsglnk[from] = k;
  else
    l.lnknext[last] = k;
  return k;
}

// Returns the record of the second residue, not the link number.
std::int32_t makclnk(const Name4& chain1, const Name4& residue1, const Name4& chain2, const Name4& residue2,
                     const Name4& group) {
  const std::int32_t chs = getchs(chain1);
  const std::int32_t first = getrss(chain1, residue1);
  const std::int32_t second = getrss(chain2, residue2);
  Links& l = links;
  // The group is not compared: a repeated pair keeps its first group, and grpuse is not raised.
  for (std::int32_t k = specific.chschl[chs]; k != -1; k = l.chlnext[k])
    if (l.chlrss1[k] == first && l.chlrss2[k] == second) return second;
  if (l.nchl >= CHLMAX) diag::allocationerror("CHLMAX", "chain to chain links");
  // The residue type is looked up before the link is made, so that a name
  // it refuses leaves no half-made link behind.
  const std::int32_t grp = getgrp(group);
  ++groups.grpuse[grp];
  const std::int32_t k = ++l.nchl;
  // New links go to the front, so the old head must be saved before it is overwritten.
  l.chlnext[k] = specific.chschl[chs];
  specific.chschl[chs] = k;
  l.chlgrp[k] = grp;
  l.chlrss1[k] = first;
  l.chlrss2[k] = second;
  return second;
}

}  // namespace zan::model
