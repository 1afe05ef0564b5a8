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
#include "tests/library/general/model/model_state.hpp"

namespace {

using namespace zan::model;

using test::fresh_model;
using test::name_of;

struct Query {
  Name4 residue;
  AtomName atom;  // blank: look the residue up
};

const AtomName atom_names[3] = {"N", "CA", "C"};

// Residue i holds 2 atoms when i is even, 3 when odd.
std::vector<Query> build(std::int32_t natm) {
  fresh_model();
  std::vector<Query> all;
  std::int32_t made = 0;
  for (std::int32_t r = 0; made < natm; ++r) {
    const Name4 res = name_of(r);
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
