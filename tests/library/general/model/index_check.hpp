// The name indexes against a scan of the lists, for the tests and the
// registry's fuzzing harness (no test framework here).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "library/general/model/registry.hpp"

namespace zan::model::test {

// After any edit, every lookup that goes through an index must find what a
// scan of the lists finds: the first record of the name in its parent, or
// none.  Last-found fields are cleared first so that only the index answers.
// Names in `gone` (no longer in any list) are looked up as well.  Returns
// the first disagreement, or "" when there is none; creates nothing.
inline std::string index_disagreement(const std::vector<Name4>& gone = {}) {
  std::set<std::string> rss_names, rsg_names, grp_names;
  for (const Name4& n : gone) rss_names.insert(n.str()), rsg_names.insert(n.str()), grp_names.insert(n.str());
  for (std::int32_t r = 1; r <= specific.nrss; ++r) rss_names.insert(cspecific.rssname[r].str());
  for (std::int32_t e = 1; e <= generic.nrsg; ++e) rsg_names.insert(cgeneric.rsgname[e].str());
  for (std::int32_t g = 1; g <= groups.ngrp; ++g) grp_names.insert(cgroups.grpname[g].str());
  auto found = [](std::int32_t want, std::int32_t got) {
    return "finds " + std::to_string(got) + ", the lists " + std::to_string(want);
  };

  for (std::int32_t c = 1; c <= specific.nchs; ++c) {
    Name4 chain = cspecific.chsname[c];
    if (chain == ",,,,") continue;  // unreachable by name
    bool first = true;
    for (std::int32_t k = 1; k < c; ++k) first = first && !(cspecific.chsname[k] == chain);
    if (!first) continue;
    const std::int32_t t = specific.chschg[c];
    for (const std::string& ns : rss_names) {
      const Name4 n(ns);
      std::int32_t want = -1;
      for (std::int32_t r = specific.chsrss1[c]; r != -1 && want == -1; r = specific.rssnext[r]) {
        if (cspecific.rssname[r] == n) want = r;
      }
      bool listed = false;
      if (t >= 1)
        for (std::int32_t e = generic.chgrsg1[t]; e != -1; e = generic.rsgnext[e])
          listed = listed || cgeneric.rsgname[e] == n;
      if (listed) continue;  // rssexists would create it
      const std::string where = "chain '" + chain.str() + "' residue '" + ns + "': ";
      specific.rsscur = -1;
      const std::int32_t before = specific.nrss;
      const bool exists = rssexists(chain, n);
      if (exists != (want != -1)) return where + "rssexists " + found(want, exists ? specific.rsscur : -1);
      if (want != -1) {
        if (specific.rsscur != want) return where + "rssexists " + found(want, specific.rsscur);
        specific.rsscur = -1;
        // The lookup refuses ",,,," as no residue name; a record may still
        // carry it, written by a name writer.
        if (n == ",,,,") continue;
        if (const std::int32_t got = getrss(chain, n); got != want)
          return where + "getrss " + found(want, got);
      }
      if (specific.nrss != before) return where + "a residue was created";
    }
  }
  for (std::int32_t t = 1; t <= generic.nchg; ++t) {
    Name4 type = cgeneric.chgname[t];
    if (type == ",,,,") continue;
    bool first = true;
    for (std::int32_t k = 1; k < t; ++k) first = first && !(cgeneric.chgname[k] == type);
    if (!first) continue;
    for (const std::string& ns : rsg_names) {
      const Name4 n(ns);
      std::int32_t want = -1;
      for (std::int32_t e = generic.chgrsg1[t]; e != -1 && want == -1; e = generic.rsgnext[e]) {
        if (cgeneric.rsgname[e] == n) want = e;
      }
      const std::string where = "chain type '" + type.str() + "' entry '" + ns + "': ";
      generic.rsgcur = -1;
      const bool exists = rsgexists(type, n);
      if (exists != (want != -1) || (want != -1 && generic.rsgcur != want))
        return where + "rsgexists " + found(want, exists ? generic.rsgcur : -1);
    }
  }
  for (const std::string& ns : grp_names) {
    const Name4 n(ns);
    std::int32_t want = -1;
    for (std::int32_t g = 1; g <= groups.ngrp && want == -1; ++g) {
      if (cgroups.grpname[g] == n) want = g;
    }
    groups.grpcur = -1;
    const bool exists = grpexists(n);
    if (exists != (want != -1) || (want != -1 && groups.grpcur != want))
      return "residue type '" + ns + "': grpexists " + found(want, exists ? groups.grpcur : -1);
  }
  return "";
}

}  // namespace zan::model::test
