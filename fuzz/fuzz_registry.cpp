// A sequence of registry steps from the bytes: lookups-or-creates,
// existence tests, the rename and retype routines, the name writers,
// links, atoms, assumptions, the residue-entry correspondence and the
// sequence walkers (whole walks, or a few steps of a walk left open for
// later steps to meet), with names from a small pool (so that they meet)
// or from the bytes.  After each step every indexed lookup equals a scan
// of the lists, and every item a walk returns is a record.  A report that
// ends the process (a refused edit, a full table, a missing residue name,
// a walk misused) ends the input; its status is 1.
#include <array>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "library/general/model/corresp.hpp"
#include "library/general/model/links.hpp"
#include "library/general/model/rename.hpp"
#include "library/general/model/startup.hpp"
#include "library/general/model/walk.hpp"
#include "tests/library/general/model/index_check.hpp"

namespace {

using zan::fuzz::check;
using namespace zan::model;

const char* const pool[] = {"", ",,,,", "NULL", "*", "A", "B", "1", "2", "HOH", "ALA", "A?", "*1",
                            "3", "O", "O.A", "O.B", "CA", "N", "C", "CA.A"};

std::string name_from(zan::fuzz::Bytes& in) {
  const std::uint8_t b = in.byte();
  if (b < 0xc0) return pool[b % std::size(pool)];
  std::string s;
  for (int k = b % 7; k > 0; --k) s += static_cast<char>(in.byte());
  return s;
}

// A record number 1..n (n > 0).
std::int32_t record(zan::fuzz::Bytes& in, std::int32_t n) { return 1 + in.byte() % n; }
// A record number 1..n, or -1 (also when there is none).
std::int32_t record_or_none(zan::fuzz::Bytes& in, std::int32_t n) {
  const std::uint8_t b = in.byte();
  return n > 0 && b % 8 != 0 ? 1 + b % n : -1;
}

// The walks an input has open, as the caller of each holds them.
struct Walks {
  std::array<std::int32_t, 4> level{-1, -1, -1, -1};  // walkchg levels as handed back
  std::array<std::int32_t, 4> chg{};                  // and the chain type each was opened on
  std::int32_t rsslevel = -1;                         // walkbyrss
  std::array<std::int32_t, 4> count{};                // nxtrng levels 1, 2, then nxtatm's
};

// Every item a walk hands out must be a record of its table (or -1 at the
// end), with an end-of-run flag of 0 or 1.
void check_item(bool more, std::int32_t item, std::int32_t count, std::int32_t term) {
  check(more ? item >= 1 && item <= count : item == -1, "a walk's item is a record");
  check(term == 0 || term == 1, "a walk's end-of-run flag");
}

// n steps of walk k of chain type chg (0: until it ends); a walk that ends
// frees its level.
void walk_chg(Walks& w, std::size_t k, std::int32_t chg, int n) {
  for (int i = 0; n == 0 || i < n; ++i) {
    std::int32_t rsg = -2, term = -2;
    const bool more = walkchg(w.level[k], chg, rsg, term);
    check_item(more, rsg, generic.nrsg, term);
    if (!more) {
      w.level[k] = -1;
      return;
    }
    check(i < RSGMAX, "a chain-type walk ends");
  }
}

void step(zan::fuzz::Bytes& in, std::vector<Name4>& gone, Walks& w) {
  Name4 a(name_from(in)), b(name_from(in));
  const Name4 c(name_from(in));
  const int op = in.byte() % 40;
  switch (op) {
    case 0:
      getchs(a);
      break;
    case 1:
      getchg(a);
      break;
    case 2:
      getrss(a, b);
      break;
    case 3:
      getrsg(a, b);
      break;
    case 4:
      getgrp(a);
      break;
    case 5:
      gettyp(a);
      break;
    case 6:
      getatm(a, b, AtomName(c.view()));
      break;
    case 7:
      chsexists(a);
      break;
    case 8:
      rssexists(a, b);
      break;
    case 9:
      rsgexists(a, b);
      break;
    case 10:
      grpexists(a);
      break;
    case 11:
      atmexists(a, b, AtomName(c.view()));
      break;
    case 12:
      gone.push_back(a);
      renamechs(a, b);
      break;
    case 13:
      gone.push_back(a);
      renamechg(a, b);
      break;
    case 14:
      gone.push_back(a);
      renamegrp(a, b);
      break;
    case 15:
      gone.push_back(b);
      renamersg(a, b, c);
      break;
    case 16:
      changechg(a, b, c);
      break;
    case 17:
      changegrp(a, b, c, Name4(name_from(in)));
      break;
    case 18:
      renametyp(a, b);
      break;
    case 19:
      renameatm(a.view(), b.view(), "*", AtomName(c.view()));
      break;
    case 20:
      getrss_in(record(in, specific.nchs), b);
      break;
    case 21:
      getrsg_in(record(in, generic.nchg), b);
      break;
    case 22:
      if (specific.nrss > 0) {
        const std::int32_t r = record(in, specific.nrss);
        gone.push_back(cspecific.rssname[r]);
        setrssname(r, a);
      }
      break;
    case 23:
      if (generic.nrsg > 0) {
        const std::int32_t e = record(in, generic.nrsg);
        gone.push_back(cgeneric.rsgname[e]);
        setrsgname(e, a);
      }
      if (groups.ngrp > 0) {
        const std::int32_t g = record(in, groups.ngrp);
        gone.push_back(cgroups.grpname[g]);
        setgrpname(g, b);
      }
      break;
    case 24:
      maklnk(a, b, c, Name4(name_from(in)));
      break;
    case 25: {
      // Coordinates in sixteenths of an Angstrom; B and occupancy fixed.
      std::array<float, 3> xyz{};
      for (float& v : xyz) v = static_cast<float>(static_cast<std::int8_t>(in.byte())) / 16.0f;
      makatm(a, b, AtomName(c.view()), "C", 'C', xyz, 10.0f, 1.0f);
      break;
    }
    case 26: {
      // A walk of a chain type: k picks one of the caller's walks (opened
      // here when free), n its steps (0: to the end); a walk continued with
      // another chain type is refused.
      const std::uint8_t k = in.byte();
      const std::size_t slot = k % w.level.size();
      if (w.level[slot] == -1) w.chg[slot] = record_or_none(in, generic.nchg);
      const std::int32_t chg = (k & 0x80) != 0 ? record_or_none(in, generic.nchg) : w.chg[slot];
      walk_chg(w, slot, chg, (k >> 2) % 8);
      break;
    }
    case 27: {
      const int n = in.byte() % 8;
      for (int i = 0; n == 0 || i < n; ++i) {
        std::int32_t rss = -2, term = -2;
        const bool more = walkbyrss(w.rsslevel, rss, term);
        check_item(more, rss, specific.nrss, term);
        if (!more) {
          w.rsslevel = -1;
          break;
        }
        check(i < 4 * RSSMAX, "the residue walk ends");
      }
      break;
    }
    case 28:
    case 29: {
      // A range (chain a, residues b to c) or a pattern walk (a, b, c), at
      // level 1 or 2 (0 or 3 now and then: refused), from the start or on.
      const std::uint8_t k = in.byte();
      const std::int32_t level = (k & 0x40) != 0 ? static_cast<std::int32_t>(k % 4) : 1 + k % 2;
      std::int32_t& count = w.count[static_cast<std::size_t>(2 * (op - 28) + (level == 2))];
      if ((k & 0x80) != 0) count = 0;
      const int n = (k >> 2) % 8;
      for (int i = 0; n == 0 || i < n; ++i) {
        std::int32_t atm = -2;
        const bool more = op == 28 ? nxtrng(count, level, a, b, c, atm)
                                   : nxtatm(count, level, a.view(), b.view(), c.view(), atm);
        check_item(more, atm, atoms.natm, 1);
        if (!more) break;
        check(i < 4 * ATMMAX, "an atom walk ends");
      }
      break;
    }
    case 30:
      if (specific.nrss > 0) {
        const std::int32_t e = rssrsg(record(in, specific.nrss));
        check_item(true, e, generic.nrsg, 1);
      }
      break;
    case 31: {
      const std::int32_t chs = record_or_none(in, specific.nchs);
      const std::int32_t rsg = record_or_none(in, generic.nrsg);
      const std::int32_t r = rsgrss(chs, rsg);
      check(chs == -1 || rsg == -1 ? r == -1 : specific.rsschs[r] == chs, "rsgrss gives a residue of the chain");
      break;
    }
    case 32:
      if (specific.nrss > 0) {
        const std::int32_t r = record(in, specific.nrss);
        const std::int32_t n = nextrss(r);
        check(n == -1 || specific.rsschs[n] == specific.rsschs[r], "nextrss stays in the chain");
      }
      break;
    case 33:
      if (specific.nrss > 0) maybesynthesizersg(record(in, specific.nrss));
      break;
    case 34: {
      // An assumption of one to three names, as the programs add them.
      Assumptions& as = assumptions;
      const std::int32_t n = 1 + in.byte() % 3;
      if (as.nass >= ASSMAX || as.nassname + n > ASSNAMEMAX) break;
      const std::int32_t i = ++as.nass;
      as.assname1[i] = as.nassname + 1;
      as.asscount[i] = n;
      const AtomName names[3] = {AtomName(a.view()), AtomName(b.view()), AtomName(c.view())};
      for (std::int32_t j = 0; j < n; ++j) cassumptions.assname[++as.nassname] = names[j];
      as.assgrp[i] = getgrp(Name4(name_from(in)));
      break;
    }
    case 35:
      if (specific.nrss > 0) {
        const AtomName names[3] = {AtomName(a.view()), AtomName(b.view()), AtomName(c.view())};
        rssconsistsofatoms(record(in, specific.nrss), names, in.byte() % 4);
      }
      break;
    case 36:
      makclnk(a, b, c, Name4(name_from(in)), Name4(name_from(in)));
      break;
    case 37:
      // A residue's entry by record number, also out of range.
      rssrsg(static_cast<std::int32_t>(in.byte()) - 2);
      break;
    case 38:
      // The caller keeps its levels and counters: continuing them now is
      // refused or answers false.
      closewalkers();
      break;
    case 39:
      // The caller's level handed back wrongly: refused.
      if (w.level[0] != -1) {
        static constexpr std::int32_t wrong[] = {0, -2, 4};
        std::int32_t bad = wrong[in.byte() % 3], rsg, term;
        walkchg(bad, w.chg[0], rsg, term);
      }
      break;
  }
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  initgeneral("fuzz");
  zan::fuzz::Bytes in(data, size);
  std::vector<Name4> gone;
  Walks walks;
  for (int n = 0; n < 200 && in.left() > 0; ++n) {
    try {
      step(in, gone, walks);
    } catch (const zan::fuzz::ProcessEnded& e) {
      check(e.status == 1, "status of a registry report");
      return 0;
    }
    const std::string wrong = test::index_disagreement(gone);
    if (!wrong.empty()) check(false, "an index differs from the lists: " + wrong);
  }
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(registry, one_input)
