/*
 * Maps residues to the sequence entries of their chain's type and back, by equal names. rssrsg
 * tries the cursor rsgcur, then a search, then the assumptions, and creates an entry last; rsgrss
 * tries the residue after rsscur before it turns to getrss_in. nextrss joins the two: from residue
 * to entry, along the entry's link, and back to a residue. The cursors are shared state that
 * shortens the lookup when calls follow the sequence.
 */
#include "library/general/model/corresp.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/links.hpp"
#include "library/general/model/names.hpp"

namespace zan::model {

std::int32_t rssrsg(std::int32_t rss) {
  if (rss == -1) diag::internalerror("RSSRSG called with a NIL pointer as its argument!");
  checkrecord(rss, specific.nrss);
  const std::int32_t c = specific.rsschs[rss];
  if (c < 1 || c > specific.nchs) diag::internalerror("Chain not found in RSSRSG!");
  const Name4& name = cspecific.rssname[rss];
  Generic& g = generic;

  // Walking along a sequence, the entry is the last one found or the next.
  if (const std::int32_t cur = g.rsgcur; cur >= 1 && cur <= g.nrsg && g.rsgchg[cur] == specific.chschg[c]) {
    if (cgeneric.rsgname[cur] == name) return cur;
    if (const std::int32_t nx = g.rsgnext[cur]; nx != -1 && cgeneric.rsgname[nx] == name) {
      g.rsgcur = nx;
      return nx;
    }
  }

  // The type must be settled here: the search below needs it, and maybesynthesizersg ends the run
  // for a chain without one.
  if (specific.chschg[c] == -1) specific.chschg[c] = getchg(cspecific.chsname[c]);
  const std::int32_t t = specific.chschg[c];
  if (const std::int32_t e = findrsg_in(t, name); e != -1) {
    g.rsgcur = e;
    return e;
  }
  // Reached only when the search found nothing, so an entry that was found is not typed by an
  // assumption here.
  if (const std::int32_t e = maybesynthesizersg(rss); e != -1) {
    g.rsgcur = e;
    return e;
  }
  return getrsg_in(t, name);
}

std::int32_t rsgrss(std::int32_t chs, std::int32_t rsg) {
  if (chs == -1 || rsg == -1) return -1;
  checkrecord(chs, specific.nchs);
  checkrecord(rsg, generic.nrsg);
  const Name4& name = cgeneric.rsgname[rsg];
  Specific& s = specific;
  // Only the successor of the cursor is tried, which is the residue a walk along the chain asks
  // for; anything else goes to getrss_in.
  if (const std::int32_t cur = s.rsscur; cur >= 1 && cur <= s.nrss && s.rsschs[cur] == chs) {
    if (const std::int32_t nx = s.rssnext[cur]; nx != -1 && cspecific.rssname[nx] == name) {
      s.rsscur = nx;
      return nx;
    }
  }
  return getrss_in(chs, name);
}

std::int32_t nextrss(std::int32_t rss) {
  const std::int32_t e = rssrsg(rss);
  const Generic& g = generic;
  if (g.rsggrp[e] == -1) {
    const std::int32_t c = specific.rsschs[rss];
    diag::errmes("The entry in the sequence file for residue " + shown(rsslabel(rss)) +
                 " cannot be found.  Either you have neglected to INCLUDE " +
                 " the sequence file or there is no CHAIN statement for chain " +
                 shown(cspecific.chsname[c]));
  }
  const std::int32_t l = g.rsglnk[e];
  if (l == -1) return -1;
  const std::int32_t t = links.lnkrsg[l];
  if (t < 1 || t > g.nrsg)
    diag::internalerror("Linkage without target for residue " + shown(cgeneric.chgname[g.rsgchg[e]]) + " " +
                        shown(cgeneric.rsgname[e]) + " in NEXT RSS.");
  const std::int32_t r = rsgrss(specific.rsschs[rss], t);
  // A link back to the same residue would keep a caller that loops until -1 going forever.
  return r == rss ? -1 : r;
}

std::int32_t maybesynthesizersg(std::int32_t rss) {
  checkrecord(rss, specific.nrss);
  const std::int32_t c = specific.rsschs[rss];
  if (c < 1 || c > specific.nchs || specific.chschg[c] == -1) diag::internalerror("Chain has no chain type.");
  const Assumptions& a = assumptions;
  // The most recent assumption wins.
  for (std::int32_t i = a.nass; i >= 1; --i) {
    // The names of assumption i lie together, asscount[i] of them from assname1[i] on. The test
    // comes before getrsg_in, so no entry is made for an assumption that fails.
    if (!rssconsistsofatoms(rss, &cassumptions.assname[a.assname1[i]], a.asscount[i])) continue;
    const std::int32_t e = getrsg_in(specific.chschg[c], cspecific.rssname[rss]);
    if (const std::int32_t grp = generic.rsggrp[e]; grp != -1)
      diag::internalerror("The routine MAYBE SYNTHESIS RSG has been called for residue " +
                          shown(rsslabel(rss)) + " but that residue already has " +
                          "been defined to be of type " + shown(cgroups.grpname[grp]) + ".");
    generic.rsggrp[e] = a.assgrp[i];
    return e;
  }
  return -1;
}

namespace {

// The name up to its first "." (or the whole name), blank-filled.
AtomName base_name(const AtomName& name) {
  // CA.A becomes CA with blanks up to the full width, so it compares equal to a listed CA.
  AtomName b = name;
  if (const auto p = name.view().find('.'); p != std::string_view::npos)
    for (std::size_t k = p; k < AtomName::width; ++k) b[k] = ' ';
  return b;
}

}  // namespace

bool rssconsistsofatoms(std::int32_t rss, const AtomName* names, std::int32_t n) {
  checkrecord(rss, specific.nrss);
  const Atoms& a = atoms;
  // One counter per byte value: the alternate-set letters each have their
  // own, and so does any other byte that follows a "."; a "." in the last
  // position, with nothing after it, counts in the blank set.
  std::array<std::int32_t, 256> sets{};
  std::int32_t plain = 0;
  for (std::int32_t k = specific.rssatm1[rss]; k != -1; k = a.atmnext[k]) {
    const std::string_view nm = catoms.atmname[k].view();
    const auto p = nm.find('.');
    if (p == std::string_view::npos)
      ++plain;
    else
      ++sets[p + 1 < nm.size() ? static_cast<unsigned char>(nm[p + 1]) : static_cast<unsigned char>(' ')];
  }
  // Atoms N, CA.A, CA.B and CB.A give plain 1, set A 2 and set B 1, so the residue fits a list of
  // 1 + 2 = 3 names.
  const std::int32_t largest = *std::max_element(sets.begin(), sets.end());
  // Undefined atoms count here but satisfy no name below. A residue without atoms matches an empty
  // list.
  if (plain + largest != n) return false;
  for (std::int32_t j = 0; j < n; ++j) {
    bool found = false;
    for (std::int32_t k = specific.rssatm1[rss]; k != -1 && !found; k = a.atmnext[k])
      found = (a.atmflags[k] & ATM_DEFINED) != 0 && base_name(catoms.atmname[k]) == names[j];
    if (!found) return false;
  }
  return true;
}

}  // namespace zan::model
