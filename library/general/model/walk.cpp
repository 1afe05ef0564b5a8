#include "library/general/model/walk.hpp"

#include <array>
#include <string>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/corresp.hpp"
#include "library/general/model/links.hpp"
#include "library/general/model/names.hpp"

namespace zan::model {

namespace {

// ---- Chain-type walks ----

// One open walk of a chain type.  Marks: -1 a run start not yet visited,
// k >= 1 reached by run k and not yet visited, 0 visited.  They only ever
// move towards 0, so the next run start and the next unvisited entry lie
// at or after the positions kept here, in list order.
struct ChgWalk {
  bool open = false;
  std::int32_t chg = -1;
  std::int32_t cursor = -1;    // the entry the next call returns
  std::int32_t count = 0;      // entries numbered above this came later
  std::int32_t startpos = -1;  // no run start lies before it
  std::int32_t leftpos = -1;   // no unvisited entry lies before it
  Records<std::int32_t, RSGMAX> marks;

  // Entries of other chain types and entries added after opening count as
  // visited: they are never returned nor followed.
  std::int32_t mark(std::int32_t e) const {
    if (e < 1 || e > count || e > generic.nrsg || generic.rsgchg[e] != chg) return 0;
    return marks[e];
  }
};
constexpr std::int32_t CHGLEVELS = 3;
std::array<ChgWalk, CHGLEVELS> chgwalks;

ChgWalk& chgwalk(std::int32_t level) { return chgwalks[static_cast<std::size_t>(level - 1)]; }

// The run starts: the entries that no first link of the sequence leads
// to.  Runs are traced from each unmarked entry in list order, as a mark
// by mark classification would, but a path stops at the first entry that
// is marked already: beyond it everything was traced (and its links
// checked) before, and re-tracing could only turn positive marks into
// other positive marks.  So every entry is traced once, and a missing link
// target is met where the mark by mark tracing meets it first.
void classify(ChgWalk& w, std::int32_t head) {
  const Generic& g = generic;
  for (std::int32_t e = head; e != -1; e = g.rsgnext[e]) w.marks[e] = 0;
  std::int32_t run = 0;
  for (std::int32_t s = head; s != -1; s = g.rsgnext[s]) {
    if (w.marks[s] != 0) continue;
    ++run;
    w.marks[s] = -1;
    for (std::int32_t x = s;;) {
      const std::int32_t l = g.rsglnk[x];
      if (l == -1) break;
      const std::int32_t t = links.lnkrsg[l];
      if (t < 1 || t > g.nrsg)
        diag::internalerror("Linkage without target for residue " + shown(cgeneric.chgname[g.rsgchg[x]]) +
                            " " + shown(cgeneric.rsgname[x]) + " in WALK CHG.");
      if (g.rsgchg[t] != w.chg) break;  // only a table edited by hand links across chain types
      if (w.marks[t] != 0) {
        if (w.marks[t] == -1) w.marks[t] = run;  // reached: no longer a start
        break;
      }
      w.marks[t] = run;
      x = t;
    }
  }
}

// Where the walk goes on after a run: the first run start not yet visited,
// else (a cycle no start leads into) the first entry not yet visited.
std::int32_t next_start(ChgWalk& w) {
  const Generic& g = generic;
  while (w.startpos != -1 && w.mark(w.startpos) != -1) w.startpos = g.rsgnext[w.startpos];
  if (w.startpos != -1) return w.startpos;
  while (w.leftpos != -1 && w.mark(w.leftpos) == 0) w.leftpos = g.rsgnext[w.leftpos];
  return w.leftpos;
}

bool chg_step(std::int32_t level, std::int32_t& rsg, std::int32_t& term) {
  ChgWalk& w = chgwalk(level);
  rsg = w.cursor;
  term = 1;
  if (rsg == -1) {
    w.open = false;
    return false;
  }
  w.marks[rsg] = 0;
  if (const std::int32_t l = generic.rsglnk[rsg]; l != -1) {
    const std::int32_t t = links.lnkrsg[l];
    if (w.mark(t) != 0) {
      w.cursor = t;
      term = 0;
      return true;
    }
  }
  w.cursor = next_start(w);
  return true;
}

// ---- Residue walk ----

struct RssWalk {
  bool open = false;
  bool done = false;           // no chain is left
  std::int32_t chain = 0;      // the chain being walked
  std::int32_t chg = -1;       // its chain type when it was begun
  bool chgactive = false;      // still walking through the chain type
  std::int32_t chglevel = -1;  // the walkchg level of that walk
  std::int32_t next = -1;      // what the next call returns
  std::int32_t nextterm = 1;
  std::int32_t pos = -1;  // in the chain's list: no unvisited residue lies before it
  // A residue is visited when its stamp is the current chain's: beginning a
  // chain unvisits all its residues at once, those created later included.
  std::uint32_t stamp = 0;
  Records<std::uint32_t, RSSMAX> visited;
};
RssWalk rsswalk;

void begin_chain(RssWalk& w, std::int32_t c) {
  w.chain = c;
  if (c > specific.nchs) return;
  w.chg = specific.chschg[c];
  w.chglevel = -1;
  w.chgactive = w.chg != -1;
  w.pos = specific.chsrss1[c];
  if (++w.stamp == 0) {
    w.visited.v.fill(0);
    w.stamp = 1;
  }
}

void prepare_next(RssWalk& w) {
  while (w.chain <= specific.nchs) {
    if (w.chgactive) {
      std::int32_t e = -1;
      if (walkchg(w.chglevel, w.chg, e, w.nextterm)) {
        w.next = rsgrss(w.chain, e);
        return;
      }
      w.chgactive = false;
      w.pos = specific.chsrss1[w.chain];  // the walk may have filled an empty chain
    }
    while (w.pos != -1 && w.visited[w.pos] == w.stamp) w.pos = specific.rssnext[w.pos];
    if (w.pos != -1) {
      w.next = w.pos;
      w.nextterm = 1;
      return;
    }
    begin_chain(w, w.chain + 1);
  }
  w.done = true;
}

// ---- Range and pattern walks ----

struct RngWalk {
  bool open = false;
  std::int32_t rss = -1;
  std::int32_t atm = -1;
  std::int32_t steps = 0;  // along the sequence since the start
  std::int32_t bound = 0;  // entries of the chain type, as last counted
};
std::array<RngWalk, 2> rngwalks;

struct AtmWalk {
  bool open = false;
  bool entered = false;  // rss is the chain's first residue, not yet tested
  std::int32_t chs = 0;
  std::int32_t rss = -1;
  std::int32_t atm = -1;
};
std::array<AtmWalk, 2> atmwalks;

void check_walk_level(std::int32_t level) {
  if (level < 1) diag::internalerror("Illegal walk level " + std::to_string(level) + ".");
}

std::string range_head(const Name4& chain, const Name4& first, const Name4& last) {
  return "A residue range from " + shown(rsslabel(chain, first)) + " to " + shown(rsslabel(chain, last));
}

[[noreturn]] void dead_end(const Name4& chain, const Name4& first, const Name4& last, std::int32_t at) {
  diag::errmes(range_head(chain, first, last) + " has been entered but these two residues " +
               "are not connected.  When tracing the chain a dead end " + "was found at residue " +
               shown(rsslabel(at)) + ".  Please check that " +
               "the sequence file has been entered and, if so, that " +
               "all the residues have been linked together in the proper " +
               "fashion.  If these two residues are, properly, not linked " +
               "in the sequence file you should enter two seperate " + "residue ranges.");
}

std::int32_t sequence_length(std::int32_t chs) {
  std::int32_t n = 0;
  if (const std::int32_t t = specific.chschg[chs]; t >= 1)
    for (std::int32_t e = generic.chgrsg1[t]; e != -1; e = generic.rsgnext[e]) ++n;
  return n;
}

}  // namespace

bool walkchg(std::int32_t& level, std::int32_t chg, std::int32_t& rsg, std::int32_t& term) {
  if (level == -1) {
    if (chg == -1) diag::internalerror("WALK CHG called with CHG equal to nil.");
    checkrecord(chg, generic.nchg);
    std::int32_t free = 1;
    while (free <= CHGLEVELS && chgwalk(free).open) ++free;
    if (free > CHGLEVELS) diag::internalerror("Too many traversals of WALK CHG at once!");
    level = free;
    ChgWalk& w = chgwalk(level);
    w.open = true;
    w.chg = chg;
    w.count = generic.nrsg;
    const std::int32_t head = generic.chgrsg1[chg];
    classify(w, head);
    if (head == -1) {
      diag::warning("Chain " + shown(cgeneric.chgname[chg]) + " has no defined sequence.");
      w.open = false;
      rsg = -1;
      term = 1;
      return false;
    }
    w.cursor = head;
    w.startpos = head;
    w.leftpos = head;
    return chg_step(level, rsg, term);
  }
  if (level == 0) diag::internalerror("Level cannot be zero in WALK CHG.");
  if (level < -1 || level > CHGLEVELS) diag::internalerror("WALK CHG called with illegal Level.");
  if (!chgwalk(level).open) diag::internalerror("WALK CHG with initial Level <> -1");
  if (chgwalk(level).chg != chg) diag::internalerror("Walk of another chain type continued.");
  return chg_step(level, rsg, term);
}

bool walkbyrss(std::int32_t& level, std::int32_t& rss, std::int32_t& term) {
  RssWalk& w = rsswalk;
  if (level == -1) {
    if (w.open) diag::internalerror("Too many traversials of WALK BY RSS at once!");
    level = 1;
    w.open = true;
    w.done = false;
    w.next = -1;
    begin_chain(w, 1);
    prepare_next(w);
  } else if (level == 0) {
    diag::internalerror("Level cannot be zero in WALK BY RSS.");
  } else if (level != 1) {
    diag::internalerror("WALK BY RSS called with illegal Level.");
  } else if (!w.open) {
    diag::internalerror("WALK BY RSS with initial Level <> -1");
  }
  if (w.done) {
    rss = -1;
    term = 1;
    w.open = false;
    return false;
  }
  if (w.next == -1)
    diag::internalerror("In WALK BY RSS we have a NIL residue pointer but the chain pointer is legit.");
  rss = w.next;
  w.visited[rss] = w.stamp;
  term = w.nextterm;
  prepare_next(w);
  return true;
}

bool nxtrng(std::int32_t& count, std::int32_t level, const Name4& chain, const Name4& first,
            const Name4& last, std::int32_t& atom) {
  check_walk_level(level);
  if (level > 2) diag::internalerror("Too high a level in NXT RNG.");
  RngWalk& w = rngwalks[static_cast<std::size_t>(level - 1)];
  const auto give = [&](std::int32_t k) {
    atom = k;
    ++count;
    return true;
  };
  if (count == 0) {
    w.open = false;
    Name4 c = chain;
    if (!rssexists(c, first))
      diag::errmes(range_head(chain, first, last) + " has been entered but the first residue " +
                   "is not present in the model.");
    c = chain;
    if (!rssexists(c, last))
      diag::errmes(range_head(chain, first, last) + " has been entered but the last residue " +
                   "is not present in the model.");
    w.open = true;
    w.rss = getrss(chain, first);
    w.atm = specific.rssatm1[w.rss];
    w.steps = 0;
    w.bound = 0;
    if (w.atm != -1) return give(w.atm);
  } else {
    if (!w.open) {
      atom = -1;
      return false;
    }
    if (w.atm != -1) {
      w.atm = atoms.atmnext[w.atm];
      if (w.atm != -1) return give(w.atm);
    }
  }
  for (;;) {
    if (cspecific.rssname[w.rss] == last) {
      w.open = false;
      atom = -1;
      return false;
    }
    const std::int32_t nx = nextrss(w.rss);
    if (nx == -1) dead_end(chain, first, last, w.rss);
    // More steps than the sequence has entries go round a cycle.
    if (++w.steps > w.bound) {
      w.bound = sequence_length(specific.rsschs[w.rss]);
      if (w.steps > w.bound) dead_end(chain, first, last, w.rss);
    }
    w.rss = nx;
    w.atm = specific.rssatm1[nx];
    if (w.atm != -1) return give(w.atm);
  }
}

bool nxtatm(std::int32_t& count, std::int32_t level, std::string_view chainpat, std::string_view respat,
            std::string_view atompat, std::int32_t& atom) {
  check_walk_level(level);
  if (level > 2) diag::internalerror("Too many NXTATM levels");
  AtmWalk& w = atmwalks[static_cast<std::size_t>(level - 1)];
  if (count == 0) w = AtmWalk{true, false, 0, -1, -1};
  atom = -1;
  if (!w.open) return false;
  const Specific& s = specific;
  for (;;) {
    if (w.chs > s.nchs) {
      w.open = false;
      return false;
    }
    if (w.rss != -1 && !w.entered) {
      for (std::int32_t k = w.atm; k != -1; k = atoms.atmnext[k]) {
        if (namematch(catoms.atmname[k].view(), atompat)) {
          atom = k;
          w.atm = atoms.atmnext[k];
          ++count;
          return true;
        }
      }
      w.rss = s.rssnext[w.rss];
    }
    w.entered = false;
    while (w.rss != -1 && !namematch(cspecific.rssname[w.rss].view(), respat)) w.rss = s.rssnext[w.rss];
    if (w.rss != -1) {
      w.atm = s.rssatm1[w.rss];
      continue;
    }
    do ++w.chs;
    while (w.chs <= s.nchs && !namematch(cspecific.chsname[w.chs].view(), chainpat));
    if (w.chs <= s.nchs) {
      w.rss = s.chsrss1[w.chs];
      w.entered = true;
    }
  }
}

void closewalkers() {
  for (ChgWalk& w : chgwalks) w.open = false;
  rsswalk.open = false;
  for (RngWalk& w : rngwalks) w.open = false;
  for (AtmWalk& w : atmwalks) w.open = false;
}

}  // namespace zan::model
