// A sequence of registry steps from the bytes: lookups-or-creates,
// existence tests, the rename and retype routines and the name writers,
// with names from a small pool (so that they meet) or from the bytes.
// After each step every indexed lookup equals a scan of the lists.  A
// report that ends the process (a refused edit, a full table, a missing
// residue name) ends the input; its status is 1.
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "library/general/model/rename.hpp"
#include "library/general/model/startup.hpp"
#include "tests/library/general/model/index_check.hpp"

namespace {

using zan::fuzz::check;
using namespace zan::model;

const char* const pool[] = {"", ",,,,", "NULL", "*", "A", "B", "1", "2", "HOH", "ALA", "A?", "*1"};

std::string name_from(zan::fuzz::Bytes& in) {
  const std::uint8_t b = in.byte();
  if (b < 0xc0) return pool[b % std::size(pool)];
  std::string s;
  for (int k = b % 7; k > 0; --k) s += static_cast<char>(in.byte());
  return s;
}

// A record number 1..n (n > 0).
std::int32_t record(zan::fuzz::Bytes& in, std::int32_t n) { return 1 + in.byte() % n; }

void step(zan::fuzz::Bytes& in, std::vector<Name4>& gone) {
  Name4 a(name_from(in)), b(name_from(in));
  const Name4 c(name_from(in));
  switch (in.byte() % 24) {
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
  }
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  initgeneral("fuzz");
  zan::fuzz::Bytes in(data, size);
  std::vector<Name4> gone;
  for (int n = 0; n < 200 && in.left() > 0; ++n) {
    try {
      step(in, gone);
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
