// Residue links and chain-to-chain links in models of 1,000 and 40,000
// residues: one chain type of N entries and one chain of N residues (the
// worst case for a scan of a chain's list), links made between entries or
// residues picked at random, so that the last-found fields never help.
// The time per call must not grow with the size of the model: the entries,
// residues and residue types are found through the indexed lookups, and
// only the short list of links of one entry (or one chain) is walked.
#include "library/general/model/links.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "library/general/model/registry.hpp"
#include "tests/library/general/model/model_state.hpp"

namespace {

using namespace zan::model;

using test::fresh_model;
using test::name_of;

const Name4 chaintype("PROT");
const Name4 chain("A");
const Name4 group_names[4] = {"PEPT", "CIS", "SS", "LINK"};

// Residue links a model holds at most; the rest of LNKMAX is the room the
// creating benchmarks use.
constexpr std::int32_t held_links = 16000;
constexpr std::int32_t made_per_batch = 4000;

struct Pair {
  std::int32_t from, to, group;
};

// N entries and N residues, with their residue types, in random order of
// creation; then `pairs` random pairs of distinct entries (or residues).
std::vector<Pair> build(std::int32_t n, std::int32_t pairs, std::uint32_t seed) {
  fresh_model();
  std::vector<std::int32_t> order(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  std::mt19937 rng(seed);
  std::shuffle(order.begin(), order.end(), rng);
  for (std::int32_t i : order) {
    getrsg(chaintype, name_of(i));
    getrss(chain, name_of(i));
  }
  for (const Name4& g : group_names) getgrp(g);
  std::vector<Pair> all;
  std::uniform_int_distribution<std::int32_t> pick(0, n - 1);
  while (static_cast<std::int32_t>(all.size()) < pairs) {
    const std::int32_t a = pick(rng), b = pick(rng);
    if (a != b) all.push_back({a, b, static_cast<std::int32_t>(all.size() % 4)});
  }
  return all;
}

void per_call(benchmark::State& state, std::size_t calls) {
  state.counters["residues"] = static_cast<double>(specific.nrss);
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(calls),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Links that exist: the lookups, the raised use count and the walk.
void BM_MaklnkFound(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<Pair> pairs = build(n, std::min(n, held_links), 1);
  for (const Pair& p : pairs) maklnk(chaintype, name_of(p.from), name_of(p.to), group_names[p.group]);
  const std::int32_t made = links.nlnk;
  std::vector<Pair> queries = pairs;
  std::shuffle(queries.begin(), queries.end(), std::mt19937(2));
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (const Pair& q : queries)
      sum += maklnk(chaintype, name_of(q.from), name_of(q.to), group_names[q.group]);
    benchmark::DoNotOptimize(sum);
  }
  if (links.nlnk != made) state.SkipWithError("a lookup created a link");
  per_call(state, queries.size());
}

// New links, appended to the lists of random entries; the links are
// forgotten between batches, outside the timing.
void BM_MaklnkCreate(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<Pair> pairs = build(n, made_per_batch, 3);
  std::vector<std::int32_t> from(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) from[i] = getrsg(chaintype, name_of(pairs[i].from));
  for (auto _ : state) {
    state.PauseTiming();
    links.nlnk = 0;
    for (std::int32_t e : from) generic.rsglnk[e] = -1;
    state.ResumeTiming();
    for (const Pair& p : pairs) maklnk(chaintype, name_of(p.from), name_of(p.to), group_names[p.group]);
    benchmark::DoNotOptimize(links.nlnk);
  }
  per_call(state, pairs.size());
}

// Chain-to-chain links that exist: at most CHLMAX of them in one chain, so
// the walk of the chain's list is the same in every model.
void BM_MakclnkFound(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<Pair> pairs = build(n, CHLMAX, 4);
  for (const Pair& p : pairs) makclnk(chain, name_of(p.from), chain, name_of(p.to), group_names[p.group]);
  const std::int32_t made = links.nchl;
  std::vector<Pair> queries = pairs;
  std::shuffle(queries.begin(), queries.end(), std::mt19937(5));
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (const Pair& q : queries)
      sum += makclnk(chain, name_of(q.from), chain, name_of(q.to), group_names[q.group]);
    benchmark::DoNotOptimize(sum);
  }
  if (links.nchl != made) state.SkipWithError("a lookup created a link");
  state.counters["links"] = static_cast<double>(made);
  per_call(state, queries.size());
}

// A full table's worth of new chain-to-chain links, put at the front of
// the chain's list; forgotten between batches, outside the timing.
void BM_MakclnkCreate(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<Pair> pairs = build(n, CHLMAX, 6);
  const std::int32_t chs = getchs(chain);
  for (auto _ : state) {
    state.PauseTiming();
    links.nchl = 0;
    specific.chschl[chs] = -1;
    state.ResumeTiming();
    for (const Pair& p : pairs) makclnk(chain, name_of(p.from), chain, name_of(p.to), group_names[p.group]);
    benchmark::DoNotOptimize(links.nchl);
  }
  per_call(state, pairs.size());
}

BENCHMARK(BM_MaklnkFound)->Arg(1000)->Arg(40000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaklnkCreate)->Arg(1000)->Arg(40000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakclnkFound)->Arg(1000)->Arg(40000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakclnkCreate)->Arg(1000)->Arg(40000)->Unit(benchmark::kMicrosecond);

}  // namespace
