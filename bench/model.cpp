// Lookups in a large model: a single chain holding every residue (the worst
// case for a scan of the chain's list), 2.5 atoms a residue, built by
// lookup-or-create and then searched in random order, so that the
// last-found fields never help.  The time per lookup must not grow with the
// size of the model.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "library/general/model/registry.hpp"

namespace {

using namespace zan::model;

// The registry as the library start-up leaves it.
void reset_model() {
  catoms.atmsys = 'C';
  groups.ngrp = 0;
  groups.grpcur = -1;
  specific.nchs = 0;
  specific.chscur = -1;
  generic.nchg = 0;
  generic.chgcur = -1;
  specific.nrss = 0;
  specific.rsscur = -1;
  clratm();
  clrrsg();
  getchg(",,,,");
  getchs(",,,,");
  specific.chschg[1] = 1;
}

Name4 residue_name(std::int32_t i) {
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char s[4];
  for (int k = 3; k >= 0; --k) {
    s[k] = digits[i % 36];
    i /= 36;
  }
  return Name4(std::string_view(s, 4));
}

struct Query {
  Name4 residue;
  AtomName atom;  // blank: look the residue up
};

const AtomName atom_names[3] = {"N", "CA", "C"};

// Residue i holds 2 atoms when i is even, 3 when odd.
std::vector<Query> build(std::int32_t natm) {
  reset_model();
  std::vector<Query> all;
  std::int32_t made = 0;
  for (std::int32_t r = 0; made < natm; ++r) {
    const Name4 res = residue_name(r);
    all.push_back({res, AtomName()});
    for (int k = 0; k < 2 + (r % 2) && made < natm; ++k, ++made) {
      getatm("A", res, atom_names[k]);
      all.push_back({res, atom_names[k]});
    }
  }
  return all;
}

void BM_BuildModel(benchmark::State& state) {
  const auto natm = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(build(natm).size());
  state.counters["per_atom"] = benchmark::Counter(
      static_cast<double>(natm), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LookupModel(benchmark::State& state) {
  const auto natm = static_cast<std::int32_t>(state.range(0));
  std::vector<Query> queries = build(natm);
  std::shuffle(queries.begin(), queries.end(), std::mt19937(12345));
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (const Query& q : queries)
      sum += q.atom.blank() ? getrss("A", q.residue) : getatm("A", q.residue, q.atom);
    benchmark::DoNotOptimize(sum);
  }
  if (atoms.natm != natm) state.SkipWithError("a lookup created an atom");
  state.counters["residues"] = static_cast<double>(specific.nrss);
  state.counters["per_lookup"] =
      benchmark::Counter(static_cast<double>(queries.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BuildModel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupModel)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
