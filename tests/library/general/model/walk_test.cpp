/*
 * Checks the four walks over the model, walkchg over a chain type's entries, walkbyrss over
 * residues, nxtrng over a residue range and nxtatm over name patterns, against fixed cases and
 * slow reference procedures. Tests build a model in the global tables generic, specific, atoms and
 * links, then step a walk until it answers false. The first two walks start with level -1 and get
 * a level number back; the other two take the level from the caller and start when count is 0.
 * Open walks are global state as well, so random rounds call fresh_model before building, and a
 * started walk holds its level until it ends or the model is started anew.
 */
#include "library/general/model/walk.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/base/process.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/links.hpp"
#include "library/general/model/names.hpp"
#include "library/general/model/startup.hpp"
#include "tests/library/general/model/fresh_model.hpp"

namespace zan::model {
namespace {

using test::expect_errmes;
using test::expect_internal;
using test::name_of;
using WalkTest = test::FreshModel;

using Item = std::pair<std::int32_t, std::int32_t>;  // entry or residue, end-of-run flag

std::vector<std::int32_t> sequence_of(std::int32_t chg) {
  std::vector<std::int32_t> v;
  // Follows the entry list from its head to the -1 that ends it, so a chain type without entries
  // gives an empty vector. This is list order, which the links do not influence.
  for (std::int32_t e = generic.chgrsg1[chg]; e != -1; e = generic.rsgnext[e]) v.push_back(e);
  return v;
}

// The target of the entry's first link, or -1 when it has none. Later links are not looked at,
// which is what lets the tests add second links that must leave the order unchanged.
std::int32_t first_target(std::int32_t e) {
  const std::int32_t l = generic.rsglnk[e];
  return l == -1 ? -1 : links.lnkrsg[l];
}

// The chain-type walk done the plain, slow way, mark by mark: the
// classification re-traces runs and overwrites marks, and every search for
// the next start runs from the head of the list.  The one difference is the
// mended end: with no run start left, the first unvisited entry.
std::vector<Item> literal_walk(std::int32_t chg) {
  const std::vector<std::int32_t> seq = sequence_of(chg);
  std::map<std::int32_t, std::int32_t> mark;
  // In the first phase 0 means not yet classified, -1 a run start and k > 0 reached by trace
  // number k. In the second phase 0 means already returned, so the two phases must not be mixed.
  for (std::int32_t e : seq) mark[e] = 0;
  for (std::int32_t k = 1;; ++k) {
    auto s = std::find_if(seq.begin(), seq.end(), [&](std::int32_t e) { return mark[e] == 0; });
    if (s == seq.end()) break;
    // The first unclassified entry is taken for a run start. A later trace can overwrite this -1:
    // with list B, A, C and links A to B to C, B starts as -1 but trace 2 from A turns it into 2,
    // leaving A as the one run start.
    mark[*s] = -1;
    for (std::int32_t x = *s; first_target(x) != -1;) {
      const std::int32_t t = first_target(x);
      // Stops when this same trace comes round to an entry it has marked. For A to B to A, B gets
      // 1, then A's own -1 becomes 1, then B is met again; the cycle ends up with no run start at
      // all.
      if (mark[t] == k) break;
      mark[t] = k;
      x = t;
    }
  }
  std::vector<Item> out;
  if (seq.empty()) return out;
  // The walk begins at the head of the list even when the head lies inside a run, as B does in the
  // list B, A, C.
  for (std::int32_t rsg = seq.front(); rsg != -1;) {
    mark[rsg] = 0;
    std::int32_t next = -1, term = 1;
    // The run goes on only into an entry not yet returned. A link back into a cycle, to the entry
    // itself or into a run already walked therefore ends the run, and the flag becomes 1.
    if (const std::int32_t t = first_target(rsg); t != -1 && mark[t] != 0) {
      next = t;
      term = 0;
    } else {
      // Both searches are guarded by next == -1, so the first match in list order wins and the
      // second search has an effect only when no run start is left. That second search is what
      // reaches cycles, whose entries all carry positive marks.
      for (std::int32_t e : seq)
        if (next == -1 && mark[e] == -1) next = e;
      for (std::int32_t e : seq)
        if (next == -1 && mark[e] != 0) next = e;
    }
    out.push_back({rsg, term});
    rsg = next;
  }
  return out;
}

std::vector<Item> walk_all(std::int32_t chg) {
  std::vector<Item> got;
  std::int32_t level = -1, rsg = 0, term = 0;
  while (walkchg(level, chg, rsg, term)) got.push_back({rsg, term});
  // The call that answers false must also reset its outputs, to no entry and an ended run.
  // Checking it here covers each walk that goes through this helper.
  EXPECT_EQ(rsg, -1);
  EXPECT_EQ(term, 1);
  return got;
}

// Chain type "T" with entries created in list order `names` and first links
// given as pairs of names.
std::int32_t sequence(const std::vector<Name4>& names, const std::vector<std::pair<Name4, Name4>>& linked) {
  // The get calls find or create, so calling this again for the same chain type adds to it.
  // Entries are made before the links so that list order follows names; maklnk would otherwise
  // create missing entries in link order.
  const std::int32_t chg = getchg("T");
  for (const Name4& n : names) getrsg("T", n);
  for (const auto& [a, b] : linked) maklnk("T", a, b, "LNK");
  return chg;
}

std::vector<std::pair<std::string, std::int32_t>> named(const std::vector<Item>& items) {
  std::vector<std::pair<std::string, std::int32_t>> v;
  for (const auto& [e, t] : items) v.push_back({std::string(cgeneric.rsgname[e].trimmed()), t});
  return v;
}

// Compares both walkchg and literal_walk with hand-written orders, so the reference procedure used
// by the random tests is itself pinned down here.
TEST_F(WalkTest, ChainTypeWalkCases) {
  using Named = std::vector<std::pair<std::string, std::int32_t>>;
  struct Case {
    const char* what;
    std::vector<Name4> order;
    std::vector<std::pair<Name4, Name4>> linked;
    Named want;
  };
  // For "branch into a run" the list is C, A, B, D and both C and A link to B. The walk goes C, B,
  // D, and then A stands alone with flag 1, because its target B has already been returned. In
  // "later links count" A's first link leads to C, so B does not follow A and comes last.
  const Case cases[] = {
      {"single entry", {"A"}, {}, {{"A", 1}}},
      {"one run", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}}, {{"A", 0}, {"B", 0}, {"C", 1}}},
      {"head inside the run", {"B", "A", "C"}, {{"A", "B"}, {"B", "C"}}, {{"B", 0}, {"C", 1}, {"A", 1}}},
      {"two runs", {"A", "B", "C", "D"}, {{"A", "B"}, {"C", "D"}}, {{"A", 0}, {"B", 1}, {"C", 0}, {"D", 1}}},
      {"later links count", {"A", "B", "C"}, {{"A", "C"}, {"A", "B"}}, {{"A", 0}, {"C", 1}, {"B", 1}}},
      {"cycle at the head", {"A", "B"}, {{"A", "B"}, {"B", "A"}}, {{"A", 0}, {"B", 1}}},
      // No run start leads into the cycle: still returned, once.
      {"cycle no start reaches",
       {"X", "A", "B", "C"},
       {{"A", "B"}, {"B", "C"}, {"C", "A"}},
       {{"X", 1}, {"A", 0}, {"B", 0}, {"C", 1}}},
      {"self link", {"A", "B"}, {{"B", "B"}}, {{"A", 1}, {"B", 1}}},
      {"branch into a run",
       {"C", "A", "B", "D"},
       {{"A", "B"}, {"B", "D"}, {"C", "B"}},
       {{"C", 0}, {"B", 0}, {"D", 1}, {"A", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::fresh_model();
    const std::int32_t chg = sequence(c.order, c.linked);
    EXPECT_EQ(named(walk_all(chg)), c.want);
    EXPECT_EQ(named(literal_walk(chg)), c.want);
  }
  // Each walk that answered false freed its level.
  std::int32_t level = -1, rsg = 0, term = 0;
  // Getting level 1 again, not 2, shows that the last finished walk gave its level back.
  ASSERT_TRUE(walkchg(level, getchg("T"), rsg, term));
  EXPECT_EQ(level, 1);
}

// Random link graphs: several chain types, entries created in random order,
// first links anywhere in the chain type (cycles, self links, branches),
// second links that must not matter.  Walks of one chain type and of others
// are opened together and stepped in random turns; each must give the
// literal order and return every entry once.
TEST_F(WalkTest, WalksAgreeWithTheLiteralProcedureOnRandomGraphs) {
  // A fixed seed makes a failing round repeatable with the same standard library. Another library
  // may shuffle the names differently, since std::shuffle does not prescribe how it uses the
  // generator.
  std::mt19937 rng(20261231);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    test::fresh_model();
    const int ntypes = 1 + static_cast<int>(rng() % 3);
    std::vector<std::int32_t> chgs;
    for (int t = 0; t < ntypes; ++t) {
      const Name4 tname = name_of(100 + t);
      chgs.push_back(getchg(tname));
      const int n = 1 + static_cast<int>(rng() % 12);
      std::vector<Name4> names;
      for (int i = 0; i < n; ++i) names.push_back(name_of(i));
      std::shuffle(names.begin(), names.end(), rng);
      for (const Name4& nm : names) getrsg(tname, nm);
      const int density = static_cast<int>(rng() % 4);  // from none to most entries linked
      for (int i = 0; i < n; ++i) {
        // Density 0 skips every entry and density 3 links about three in four. The target is drawn
        // from all n names, so self links, cycles and branches arise without special handling.
        if (static_cast<int>(rng() % 4) >= density) continue;
        maklnk(tname, name_of(i), name_of(static_cast<std::int32_t>(rng() % n)), "LNK");
        if (rng() % 4 == 0) maklnk(tname, name_of(i), name_of(static_cast<std::int32_t>(rng() % n)), "LNK2");
      }
    }
    // Three walks: two of the first chain type, one of a random one.
    const std::int32_t of[3] = {chgs[0], chgs[0], chgs[rng() % chgs.size()]};
    std::vector<Item> want[3], got[3];
    std::int32_t level[3] = {-1, -1, -1};
    bool done[3] = {false, false, false};
    for (int w = 0; w < 3; ++w) {
      want[w] = literal_walk(of[w]);
      std::vector<std::int32_t> seen;
      for (const auto& [e, t] : want[w]) seen.push_back(e);
      std::sort(seen.begin(), seen.end());
      std::vector<std::int32_t> all = sequence_of(of[w]);
      std::sort(all.begin(), all.end());
      // Checks the reference first: its order must be a permutation of the entry list, with
      // nothing lost or repeated. Otherwise a mistake shared by both procedures could pass
      // unnoticed.
      ASSERT_EQ(seen, all);
    }
    while (!(done[0] && done[1] && done[2])) {
      const int w = static_cast<int>(rng() % 3);
      // A finished walk must not be stepped again. Its level is free by then, and a continuing
      // call on a free level is refused as an internal error.
      if (done[w]) continue;
      std::int32_t rsg = 0, term = 0;
      if (walkchg(level[w], of[w], rsg, term))
        got[w].push_back({rsg, term});
      else
        done[w] = true;
    }
    for (int w = 0; w < 3; ++w) EXPECT_EQ(got[w], want[w]) << "walk " << w;
  }
}

TEST_F(WalkTest, EntriesAddedDuringAWalkAreNotReturned) {
  // A walk left open over an earlier model leaves run-start marks on the
  // records that the entries added below take.
  std::int32_t level = -1, rsg = 0, term = 0;
  // All four entries are unlinked, so each is a run start. The walk is deliberately left
  // unfinished, which keeps its level open until the model is started anew.
  ASSERT_TRUE(walkchg(level, sequence({"P", "Q", "R", "S"}, {}), rsg, term));
  test::fresh_model();
  const std::int32_t chg = sequence({"A", "B"}, {});
  // The old level belongs to a walk that the new start closed, so the variable must go back to -1
  // to open another.
  level = -1;
  ASSERT_TRUE(walkchg(level, chg, rsg, term));
  EXPECT_EQ(cgeneric.rsgname[rsg], "A");
  maklnk("T", "A", "N", "LNK");  // A's first link now leads to a new entry
  getrsg("T", "M");
  // B must come next with flag 1. If new entries were taken into account, A's new link would lead
  // to N, or the stale marks would make N and M look like run starts after B.
  ASSERT_TRUE(walkchg(level, chg, rsg, term));
  EXPECT_EQ(cgeneric.rsgname[rsg], "B");
  EXPECT_EQ(term, 1);
  EXPECT_FALSE(walkchg(level, chg, rsg, term));
}

TEST_F(WalkTest, EmptySequenceWarns) {
  const std::int32_t chg = getchg("T");
  // Runs in a child process so that its output can be captured. The comparison child prints the
  // same warnings through diag, so the test does not depend on how a warning is framed.
  const auto got = zan::test::run_in_child([chg] {
    std::int32_t level = -1, rsg = 0, term = 0;
    const bool r = walkchg(level, chg, rsg, term);
    std::int32_t again = -1;
    walkchg(again, chg, rsg, term);
    // Even a walk that answers false at once stores the level it took. The second call getting 1
    // as well shows that the first one released it. The exit code 3 turns any mismatch into a
    // failed status check.
    if (r || rsg != -1 || term != 1 || again != 1) terminate_process(3);
  });
  const auto want = zan::test::run_in_child([] {
    diag::warning("Chain T    has no defined sequence.");
    diag::warning("Chain T    has no defined sequence.");
  });
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, want.out);
}

TEST_F(WalkTest, ChainTypeWalkRefusals) {
  const std::int32_t chg = sequence({"A", "B"}, {{"A", "B"}});
  const std::int32_t other = sequence({}, {});
  getrsg(name_of(7), "X");
  const std::int32_t chg2 = getchg(name_of(7));
  struct Case {
    // Just the length of this list is used, to open that many walks; the numbers written in it are
    // the levels those walks receive.
    std::vector<std::int32_t> opened;  // walks opened first, of chg
    std::int32_t level, of;
    std::string text;
  };
  // Levels run from 1 to 3, so with three walks open another start fails and level 4 is illegal
  // even then. Level 2 with one walk open is in range but free, which gives a different message.
  // The last case continues level 1 with a chain type other than the one it was opened for.
  const Case cases[] = {
      {{}, -1, -1, "WALK CHG called with CHG equal to nil."},
      {{}, -1, 9, "Record number 9 out of range."},
      {{}, -1, 0, "Record number 0 out of range."},
      {{1, 2, 3}, -1, chg, "Too many traversals of WALK CHG at once!"},
      {{}, 0, chg, "Level cannot be zero in WALK CHG."},
      {{1, 2, 3}, 4, chg, "WALK CHG called with illegal Level."},
      {{}, -2, chg, "WALK CHG called with illegal Level."},
      {{1}, 2, chg, "WALK CHG with initial Level <> -1"},
      {{1}, 1, chg2, "Walk of another chain type continued."},
  };
  (void)other;
  for (const Case& c : cases) {
    expect_internal(
        [&c, chg] {
          for (std::size_t i = 0; i < c.opened.size(); ++i) {
            std::int32_t level = -1, rsg = 0, term = 0;
            walkchg(level, chg, rsg, term);
          }
          std::int32_t level = c.level, rsg = 0, term = 0;
          walkchg(level, c.of, rsg, term);
        },
        c.text);
  }
  // Leaves A with a link record whose target is nil, which walkchg refuses instead of treating A
  // as unlinked. It has to come after the table, because those cases open walks over this same
  // chain type.
  links.lnkrsg[generic.rsglnk[getrsg("T", "A")]] = -1;
  expect_internal(
      [chg] {
        std::int32_t level = -1, rsg = 0, term = 0;
        walkchg(level, chg, rsg, term);
      },
      "Linkage without target for residue T    A    in WALK CHG.");
}

// ---- Residue walk ----

std::vector<std::pair<std::string, std::int32_t>> walk_residues() {
  // Writes each residue as chain|residue, since residue names repeat between chains. Running it
  // changes the model: sequence entries that have no residue yet get one on the way.
  std::vector<std::pair<std::string, std::int32_t>> got;
  std::int32_t level = -1, rss = 0, term = 0;
  while (walkbyrss(level, rss, term)) {
    const std::string chain(cspecific.chsname[specific.rsschs[rss]].trimmed());
    got.push_back({chain + "|" + std::string(cspecific.rssname[rss].trimmed()), term});
  }
  EXPECT_EQ(rss, -1);
  EXPECT_EQ(term, 1);
  return got;
}

TEST_F(WalkTest, ResidueWalkFillsTheChainFromItsSequence) {
  const std::int32_t chs = getchs("A");
  specific.chschg[chs] = getchg("A");
  maklnk("A", "A1", "A2", "LNK");
  maklnk("A", "A2", "A3", "LNK");
  getrss("A", "A1");
  getrss("A", "X9");
  specific.chschg[1] = -1;  // the default chain: no sequence, so no warning
  using Got = std::vector<std::pair<std::string, std::int32_t>>;
  // A1 exists, A2 and A3 are created from the sequence, and X9 follows because the sequence does
  // not list it, as a run of its own. Two residues made above and two made by the walk give the
  // count of 4 below.
  EXPECT_EQ(walk_residues(), (Got{{"A|A1", 0}, {"A|A2", 0}, {"A|A3", 1}, {"A|X9", 1}}));
  Name4 a("A");
  EXPECT_TRUE(rssexists(a, "A2"));
  EXPECT_EQ(specific.nrss, 4);
}

TEST_F(WalkTest, ResidueWalkRightAfterStartUp) {
  // Here the default chain keeps the chain type it has after start-up. That type has no entries,
  // so the warning appears with a blank name, and the walk ends without a residue. Other tests set
  // chschg[1] to -1 to avoid this.
  const auto got = zan::test::run_in_child([] {
    std::int32_t level = -1, rss = 0, term = 0;
    if (walkbyrss(level, rss, term) || rss != -1 || term != 1) terminate_process(3);
  });
  const auto want = zan::test::run_in_child([] { diag::warning("Chain      has no defined sequence."); });
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, want.out);
}

// Random models: chains with and without chain types, residues the
// sequence lists and residues it does not, in random order.
TEST_F(WalkTest, ResidueWalkAgreesWithBruteForce) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    test::fresh_model();
    specific.chschg[1] = -1;
    const int nchains = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < nchains; ++c) {
      const Name4 cname = name_of(200 + c);
      const std::int32_t chs = getchs(cname);
      if (rng() % 3 != 0) {
        // Two names for up to four chains make sharing likely. A shared chain type gathers entries
        // and links from several chains, while the first link of an entry stays the one that
        // counts.
        const Name4 tname = name_of(300 + static_cast<std::int32_t>(rng() % 2));  // chain types shared
        specific.chschg[chs] = getchg(tname);
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) {
          // Linking also creates both entries, so either branch leaves entry i in the sequence.
          // Entries use numbers up to 7 and residues up to 9, which leaves some residues outside
          // the sequence.
          if (rng() % 2 == 0)
            maklnk(tname, name_of(i), name_of(static_cast<std::int32_t>(rng() % n)), "LNK");
          else
            getrsg(tname, name_of(i));
        }
      }
      const int nres = static_cast<int>(rng() % 6);
      for (int i = 0; i < nres; ++i) getrss(cname, name_of(static_cast<std::int32_t>(rng() % 10)));
    }
    // Expected: per chain, the chain-type walk's entries as residues (new
    // ones at the chain's end), then the chain's other residues in list order.
    std::vector<std::pair<std::string, std::int32_t>> want;
    // The expectation has to be finished before walk_residues runs, because that walk adds
    // residues to the lists read here. With residues 5 and 9 and a sequence 5 to 6, the result is
    // 5 with flag 0, 6 with flag 1, then 9 with flag 1.
    for (std::int32_t c = 1; c <= specific.nchs; ++c) {
      std::vector<std::string> list;
      for (std::int32_t r = specific.chsrss1[c]; r != -1; r = specific.rssnext[r])
        list.push_back(std::string(cspecific.rssname[r].trimmed()));
      std::set<std::string> returned;
      const std::string chain(cspecific.chsname[c].trimmed());
      if (specific.chschg[c] != -1) {
        for (const auto& [e, t] : literal_walk(specific.chschg[c])) {
          const std::string n(cgeneric.rsgname[e].trimmed());
          if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
          returned.insert(n);
          want.push_back({chain + "|" + n, t});
        }
      }
      for (const std::string& n : list)
        if (!returned.count(n)) want.push_back({chain + "|" + n, 1});
    }
    EXPECT_EQ(walk_residues(), want);
  }
}

// The walk must finish the sequence it began, so A|2 still comes after the chain type is switched.
// The chain's remaining residues are looked up as the walk proceeds, so A|9 and B|2 are returned
// although they were added midway.
TEST_F(WalkTest, ResidueWalkSeesChangesMadeOnTheWay) {
  // A walk before leaves its marks on the residue records reused below.
  specific.chschg[1] = -1;
  for (std::int32_t i = 1; i <= 10; ++i) getrss("A", name_of(i));
  walk_residues();
  test::fresh_model();
  specific.chschg[1] = -1;
  const std::int32_t a = getchs("A");
  const std::int32_t b = getchs("B");
  const std::int32_t ta = getchg("A");
  specific.chschg[a] = ta;
  maklnk("A", "1", "2", "LNK");
  getrss("B", "1");
  std::int32_t level = -1, rss = 0, term = 0;
  std::vector<std::string> got;
  while (walkbyrss(level, rss, term)) {
    got.push_back(std::string(cspecific.chsname[specific.rsschs[rss]].trimmed()) + "|" +
                  std::string(cspecific.rssname[rss].trimmed()));
    if (got.size() == 1) {
      // Mid-walk the chain is given another chain type (as renaming a
      // chain type to blank can do) and a residue of its own.
      specific.chschg[a] = getchg("Z");
      getrss("A", "9");
    }
    if (got.size() == 3) getrss("B", "2");  // A|9 returned, B|1 prepared
  }
  EXPECT_EQ(got, (std::vector<std::string>{"A|1", "A|2", "A|9", "B|1", "B|2"}));
  (void)b;
}

// Once the last chain is done the walk is over, even when a chain is made
// before the call that answers false: no residue comes back a second time.
TEST_F(WalkTest, ResidueWalkStaysOverWhenAChainFollowsItsEnd) {
  specific.chschg[1] = -1;
  // This is the last residue of the last chain, so the walk is already at its end when the next
  // line returns it, although the caller learns that only from the following call.
  const std::int32_t a1 = getrss("A", "1");
  std::int32_t level = -1, rss = 0, term = 0;
  ASSERT_TRUE(walkbyrss(level, rss, term));
  EXPECT_EQ(rss, a1);
  getrss("B", "1");
  EXPECT_FALSE(walkbyrss(level, rss, term));
  EXPECT_EQ(rss, -1);
  EXPECT_EQ(term, 1);
  // A new walk needs -1 again, since the variable is not a fresh level just because the walk
  // ended.
  level = -1;
  ASSERT_TRUE(walkbyrss(level, rss, term));  // the level was freed
  EXPECT_EQ(rss, a1);
}

TEST_F(WalkTest, ResidueWalkRefusals) {
  struct Case {
    bool opened;
    std::int32_t level;
    std::string text;
  };
  // There is a single level for residue walks. One open walk therefore makes the next start fail,
  // level 2 is out of range, and level 1 is in range but refused when nothing is open.
  const Case cases[] = {
      {true, -1, "Too many traversials of WALK BY RSS at once!"},
      {false, 0, "Level cannot be zero in WALK BY RSS."},
      {true, 2, "WALK BY RSS called with illegal Level."},
      {false, -2, "WALK BY RSS called with illegal Level."},
      {false, 1, "WALK BY RSS with initial Level <> -1"},
  };
  specific.chschg[1] = -1;
  getrss("A", "1");
  getrss("A", "2");
  for (const Case& c : cases) {
    expect_internal(
        [&c] {
          std::int32_t rss = 0, term = 0;
          if (c.opened) {
            std::int32_t level = -1;
            walkbyrss(level, rss, term);
          }
          std::int32_t level = c.level;
          walkbyrss(level, rss, term);
        },
        c.text);
  }
}

// ---- Range walk ----

// Chain A of chain type A with typed entries `names`, linked in that order,
// each residue holding atoms N and C unless it is in `absent`.
void range_model(const std::vector<Name4>& names, const std::set<std::string>& absent) {
  specific.chschg[getchs("A")] = getchg("A");
  // Writing the bound as i + 1 < size keeps an empty list from wrapping around, as size() - 1
  // would on an unsigned value. Links come first, and they create the entries in the order of
  // names.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) maklnk("A", names[i], names[i + 1], "LNK");
  for (const Name4& n : names) {
    generic.rsggrp[getrsg("A", n)] = getgrp("ALA");
    // Skipping getatm leaves the residue itself unmade, not just empty, because getatm is what
    // creates it here. Its entry and its group exist all the same.
    if (absent.count(std::string(n.trimmed()))) continue;
    getatm("A", n, "N");
    getatm("A", n, "C");
  }
}

std::vector<std::string> range_atoms(std::int32_t level, const Name4& first, const Name4& last) {
  std::vector<std::string> got;
  // A count of 0 starts the walk, and nxtrng raises it by one per atom. On the final false it
  // stays at the number of atoms returned, which the check below relies on.
  std::int32_t count = 0, atom = 0;
  while (nxtrng(count, level, "A", first, last, atom))
    got.push_back(std::string(cspecific.rssname[atoms.atmrss[atom]].trimmed()) + ":" +
                  std::string(catoms.atmname[atom].trimmed()));
  EXPECT_EQ(atom, -1);
  EXPECT_EQ(count, static_cast<std::int32_t>(got.size()));
  return got;
}

TEST_F(WalkTest, RangeWalkCases) {
  using V = std::vector<std::string>;
  range_model({"A1", "A2", "A3"}, {"A2"});
  EXPECT_EQ(range_atoms(1, "A1", "A1"), (V{"A1:N", "A1:C"}));
  EXPECT_EQ(range_atoms(2, "A3", "A3"), (V{"A3:N", "A3:C"}));
  test::fresh_model();
  range_model({"A1", "A2", "A3"}, {"A2"});
  Name4 a("A");
  EXPECT_FALSE(atmexists(a, "A2", "N"));
  const std::int32_t before = specific.nrss;
  // The range must pass through A2 to get from A1 to A3, so the missing residue is created but
  // contributes no atoms.
  EXPECT_EQ(range_atoms(1, "A1", "A3"), (V{"A1:N", "A1:C", "A3:N", "A3:C"}));
  EXPECT_EQ(specific.nrss, before + 1);  // A2 made on the way, without atoms
  EXPECT_EQ(specific.rssatm1[getrss("A", "A2")], -1);
}

TEST_F(WalkTest, RangeWalksNestAndRestart) {
  range_model({"A1", "A2", "A3"}, {});
  std::int32_t c1 = 0, c2 = 0, a1 = 0, a2 = 0;
  std::vector<std::string> got;
  const auto name = [](std::int32_t atom) {
    return std::string(cspecific.rssname[atoms.atmrss[atom]].trimmed()) + ":" +
           std::string(catoms.atmname[atom].trimmed());
  };
  // The inner range restarts for every outer atom by setting c2 to 0. Because it runs on level 2,
  // the outer walk on level 1 keeps its place, and each outer atom is followed by both atoms of
  // A3.
  while (nxtrng(c1, 1, "A", "A1", "A2", a1)) {
    got.push_back(name(a1));
    c2 = 0;
    while (nxtrng(c2, 2, "A", "A3", "A3", a2)) got.push_back(name(a2));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"A1:N", "A3:N", "A3:C", "A1:C", "A3:N", "A3:C", "A2:N", "A3:N",
                                           "A3:C", "A2:C", "A3:N", "A3:C"}));
  // After the end the level answers false until restarted.
  EXPECT_FALSE(nxtrng(c1, 1, "A", "A1", "A2", a1));
  EXPECT_EQ(a1, -1);
  c1 = 0;
  EXPECT_TRUE(nxtrng(c1, 1, "A", "A1", "A2", a1));
  EXPECT_EQ(name(a1), "A1:N");
}

TEST_F(WalkTest, RangeWalkRefusals) {
  range_model({"A1", "A2", "A3"}, {});
  getrss("A", "B1");  // in the chain, not in the sequence: typed nowhere
  // C1 and C2 link only to each other, so a range from C1 to A1 can never arrive. The walk has to
  // notice the return to C1 and report C2 as the dead end.
  maklnk("A", "C1", "C2", "LNK");
  maklnk("A", "C2", "C1", "LNK");  // a cyclic stretch
  generic.rsggrp[getrsg("A", "C1")] = getgrp("ALA");
  generic.rsggrp[getrsg("A", "C2")] = getgrp("ALA");
  const auto walk = [](Name4 first, Name4 last, std::int32_t level = 1) {
    // Captures by value, because the names are parameters of the outer lambda and are gone by the
    // time the returned function runs.
    return [first, last, level] {
      alarm(20);  // a walk that never ends fails instead of hanging
      std::int32_t count = 0, atom = 0;
      while (nxtrng(count, level, "A", first, last, atom)) {
      }
    };
  };
  const std::string head = "A residue range from A|A1      to A|A3      has been entered but ";
  const std::string dead =
      std::string(" has been entered but these two residues are not connected.  When tracing ") +
      "the chain a dead end was found at residue ";
  const std::string tail =
      ".  Please check that the sequence file has been entered and, if so, that all the "
      "residues have been linked together in the proper fashion.  If these two residues are, "
      "properly, not linked in the sequence file you should enter two seperate residue ranges.";
  expect_errmes(walk("A1", "Q1"),
                "A residue range from A|A1      to A|Q1      has been entered but the last residue "
                "is not present in the model.");
  expect_errmes(walk("Q1", "A3"),
                "A residue range from A|Q1      to A|A3      has been entered but the first "
                "residue is not present in the model.");
  // Links are followed in one direction only. A3 has no link onward, so asking for A3 to A1 stops
  // at A3 itself even though both residues lie in the same run.
  expect_errmes(walk("A3", "A1"), "A residue range from A|A3      to A|A1     " + dead + "A|A3     " + tail);
  expect_errmes(walk("C1", "A1"), "A residue range from A|C1      to A|A1     " + dead + "A|C2     " + tail);
  expect_errmes(walk("B1", "A1"),
                "The entry in the sequence file for residue A|B1      cannot be found.  Either you have "
                "neglected to INCLUDE  the sequence file or there is no CHAIN statement for chain A   ");
  // Range walks have levels 1 and 2. Going above is reported by the walk's own message, while 0
  // and negative levels share another one that shows the number.
  expect_internal(walk("A1", "A3", 3), "Too high a level in NXT RNG.");
  expect_internal(walk("A1", "A3", 0), "Illegal walk level 0.");
  expect_internal(walk("A1", "A3", -1), "Illegal walk level -1.");
  (void)head;
}

// ---- Pattern walk ----

std::vector<std::int32_t> pattern_atoms(std::int32_t level, std::string_view c, std::string_view r,
                                        std::string_view a) {
  std::vector<std::int32_t> got;
  std::int32_t count = 0, atom = 0;
  while (nxtatm(count, level, c, r, a, atom)) got.push_back(atom);
  EXPECT_EQ(atom, -1);
  EXPECT_EQ(count, static_cast<std::int32_t>(got.size()));
  return got;
}

// Plain nested loops over chains, residues and atoms in list order, testing the name at each step.
// The order of the result matters as much as its content, since it is compared as a vector.
std::vector<std::int32_t> pattern_brute(std::string_view c, std::string_view r, std::string_view a) {
  std::vector<std::int32_t> v;
  for (std::int32_t ch = 1; ch <= specific.nchs; ++ch) {
    if (!namematch(cspecific.chsname[ch].view(), c)) continue;
    for (std::int32_t rs = specific.chsrss1[ch]; rs != -1; rs = specific.rssnext[rs]) {
      if (!namematch(cspecific.rssname[rs].view(), r)) continue;
      for (std::int32_t k = specific.rssatm1[rs]; k != -1; k = atoms.atmnext[k])
        if (namematch(catoms.atmname[k].view(), a)) v.push_back(k);
    }
  }
  return v;
}

TEST_F(WalkTest, PatternWalkAgreesWithBruteForce) {
  std::mt19937 rng(11);
  const char* chain_names[] = {"", "A", "B", "AB"};
  const char* res_names[] = {"1", "2", "12", "A1", "21"};
  const char* atom_names[] = {"CA", "C", "N", "CB", "O.A", "CA.B"};
  const char* patterns[] = {"*", "?", "C*", "*A", "1", "A?", "*1", "CA", "C?", "*.*", "??"};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    test::fresh_model();
    // The moduli are the lengths of the tables above and must change with them. Repeated draws
    // find the same atom again, so a model can hold fewer than 30. The order in which the three
    // arguments are evaluated is not fixed by the language, so the models can differ between
    // compilers, while the comparison holds for any model.
    for (int i = 0; i < 30; ++i) getatm(chain_names[rng() % 4], res_names[rng() % 5], atom_names[rng() % 6]);
    getrss("B", "99");  // a residue without atoms
    getchs("E");        // a chain without residues
    for (int p = 0; p < 10; ++p) {
      const char* c = patterns[rng() % 11];
      const char* r = patterns[rng() % 11];
      const char* a = patterns[rng() % 11];
      SCOPED_TRACE(std::string(c) + " " + r + " " + a);
      EXPECT_EQ(pattern_atoms(static_cast<std::int32_t>(1 + rng() % 2), c, r, a), pattern_brute(c, r, a));
    }
  }
}

TEST_F(WalkTest, PatternWalkCases) {
  const std::int32_t a1 = getatm("A", "1", "CA");
  const std::int32_t a2 = getatm("A", "1", "N");
  const std::int32_t b1 = getatm("B", "1", "CA");
  const std::int32_t a3 = getatm("A", "2", "CA");
  // b1 was made before a3 but comes after it: the walk goes chain by chain, not in order of
  // creation.
  EXPECT_EQ(pattern_atoms(1, "*", "*", "CA"), (std::vector<std::int32_t>{a1, a3, b1}));
  // Two levels nest; restarting one leaves the other where it was.
  std::int32_t c1 = 0, c2 = 0, x = 0, y = 0;
  std::vector<std::int32_t> got;
  while (nxtatm(c1, 1, "A", "*", "*", x)) {
    got.push_back(x);
    c2 = 0;
    while (nxtatm(c2, 2, "B", "*", "*", y)) got.push_back(y);
  }
  EXPECT_EQ(got, (std::vector<std::int32_t>{a1, b1, a2, b1, a3, b1}));
  expect_internal(
      [] {
        std::int32_t c = 0, a = 0;
        nxtatm(c, 3, "*", "*", "*", a);
      },
      "Too many NXTATM levels");
  expect_internal(
      [] {
        std::int32_t c = 0, a = 0;
        nxtatm(c, 0, "*", "*", "*", a);
      },
      "Illegal walk level 0.");
}

// The start-up closes every walk: levels are free, and continuing calls of
// the range and pattern walks answer false until restarted.
TEST_F(WalkTest, StartUpClosesEveryWalk) {
  range_model({"A1", "A2"}, {});
  specific.chschg[1] = -1;
  std::int32_t rlevel = -1, rss = 0, rsg = 0, term = 0;
  // The residue walk follows chain A's sequence through a chain-type walk and so takes one of the
  // three chain-type levels. That is why the two walks opened next get levels 2 and 3.
  ASSERT_TRUE(walkbyrss(rlevel, rss, term));  // holds walkchg level 1
  std::int32_t levels[2] = {-1, -1};
  for (std::int32_t& l : levels) ASSERT_TRUE(walkchg(l, getchg("A"), rsg, term));
  EXPECT_EQ(levels[1], 3);
  std::int32_t c1 = 0, c2 = 0, atom = 0;
  ASSERT_TRUE(nxtrng(c1, 1, "A", "A1", "A2", atom));
  ASSERT_TRUE(nxtatm(c2, 1, "*", "*", "*", atom));

  test::fresh_model();
  // The same names exist again in the new model, so a false answer below comes from the closed
  // walk and not from a residue that cannot be found.
  range_model({"A1", "A2"}, {});
  EXPECT_FALSE(nxtrng(c1, 1, "A", "A1", "A2", atom));
  EXPECT_EQ(atom, -1);
  // A continuing call on a closed walk leaves count alone. It stays nonzero, so repeating the call
  // does not start the walk by accident; the caller has to set it to 0.
  EXPECT_EQ(c1, 1);
  // Reset so that the -1 checked next is known to come from nxtatm and is not left over from the
  // range walk.
  atom = 0;
  EXPECT_FALSE(nxtatm(c2, 1, "*", "*", "*", atom));
  EXPECT_EQ(atom, -1);
  EXPECT_EQ(c2, 1);
  std::int32_t l = -1;
  ASSERT_TRUE(walkchg(l, getchg("A"), rsg, term));
  EXPECT_EQ(l, 1);
  specific.chschg[1] = -1;
  rlevel = -1;
  ASSERT_TRUE(walkbyrss(rlevel, rss, term));
  EXPECT_EQ(rlevel, 1);
}

}  // namespace
}  // namespace zan::model
