// The sequence walks and the residue-entry correspondence over one chain of
// n residues whose chain type lists them all: as one run of links in list
// order, as that run with the sequence in reverse list order (the run's
// head is last there, while the chain holds its residues in run order, so
// that neither last-found field helps), and unlinked (every entry a run of
// its own).  The time per item
// must not grow with n.  The link table holds LNKMAX links, so a linked
// chain has at most LNKMAX + 1 residues: the large linked chains have that
// many, the large unlinked one the full RSSMAX.
#include "library/general/model/walk.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "library/general/model/corresp.hpp"
#include "library/general/model/links.hpp"
#include "library/general/model/registry.hpp"
#include "tests/library/general/model/model_state.hpp"

namespace walkbench {

using namespace zan::model;

enum Layout : std::int64_t { run = 0, reversed = 1, unlinked = 2 };

const char* layout_name(std::int64_t layout) {
  return layout == run ? "run" : layout == reversed ? "reversed" : "unlinked";
}

// Chain "A" of chain type "A" with typed entries and residues 0 .. n-1,
// each residue holding one atom.  The default chain is left without chain
// type, so that its empty sequence is not walked (and warned about).
void build_chain(std::int32_t n, std::int64_t layout) {
  test::fresh_model();
  specific.chschg[1] = -1;
  const std::int32_t chs = getchs("A");
  const std::int32_t chg = getchg("A");
  specific.chschg[chs] = chg;
  const std::int32_t grp = getgrp("ALA");
  for (std::int32_t k = 0; k < n; ++k)
    generic.rsggrp[getrsg_in(chg, test::name_of(layout == reversed ? n - 1 - k : k))] = grp;
  for (std::int32_t k = 0; k < n; ++k) getatm("A", test::name_of(k), "CA");
  if (layout != unlinked)
    for (std::int32_t i = 0; i + 1 < n; ++i) maklnk("A", test::name_of(i), test::name_of(i + 1), "ALA");
}

void per_item(benchmark::State& state, std::int64_t items) {
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(items),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WalkChg(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  build_chain(n, state.range(1));
  const std::int32_t chg = getchg("A");
  std::int64_t items = 0;
  for (auto _ : state) {
    std::int32_t level = -1, rsg = 0, term = 0;
    items = 0;
    while (walkchg(level, chg, rsg, term)) ++items;
    benchmark::DoNotOptimize(items);
  }
  if (items != n) state.SkipWithError("the walk lost entries");
  state.SetLabel(layout_name(state.range(1)));
  per_item(state, items);
}

void BM_WalkByRss(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  build_chain(n, state.range(1));
  std::int64_t items = 0;
  for (auto _ : state) {
    std::int32_t level = -1, rss = 0, term = 0;
    items = 0;
    while (walkbyrss(level, rss, term)) ++items;
    benchmark::DoNotOptimize(items);
  }
  if (items != n || specific.nrss != n) state.SkipWithError("the walk lost or made residues");
  state.SetLabel(layout_name(state.range(1)));
  per_item(state, items);
}

// Every residue of the chain in list order.
void BM_RssRsg(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  build_chain(n, state.range(1));
  const std::int32_t head = specific.chsrss1[getchs("A")];
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (std::int32_t r = head; r != -1; r = specific.rssnext[r]) sum += rssrsg(r);
    benchmark::DoNotOptimize(sum);
  }
  if (generic.nrsg != n) state.SkipWithError("an entry was made");
  state.SetLabel(layout_name(state.range(1)));
  per_item(state, n);
}

// The atoms of the whole run, first residue to last.
void BM_NxtRng(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  build_chain(n, run);
  const Name4 first = test::name_of(0), last = test::name_of(n - 1);
  std::int32_t count = 0;
  for (auto _ : state) {
    std::int32_t atom = 0;
    count = 0;
    while (nxtrng(count, 1, "A", first, last, atom)) {
    }
    benchmark::DoNotOptimize(count);
  }
  if (count != n) state.SkipWithError("the range lost atoms");
  per_item(state, n);
}

// Along the run with nextrss from its first residue.
void BM_NextRss(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  build_chain(n, run);
  const std::int32_t head = specific.chsrss1[getchs("A")];
  std::int64_t steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (std::int32_t r = head; r != -1; r = nextrss(r)) ++steps;
    benchmark::DoNotOptimize(steps);
  }
  if (steps != n) state.SkipWithError("the run was cut");
  per_item(state, n);
}

constexpr std::int64_t longest_run = LNKMAX + 1;

void layouts(benchmark::internal::Benchmark* b) {
  for (std::int64_t layout : {run, reversed, unlinked}) {
    b->Args({1000, layout});
    b->Args({layout == unlinked ? RSSMAX : longest_run, layout});
  }
}

BENCHMARK(BM_WalkChg)->Apply(layouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkByRss)->Apply(layouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RssRsg)->Apply(layouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NxtRng)->Arg(1000)->Arg(longest_run)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextRss)->Arg(1000)->Arg(longest_run)->Unit(benchmark::kMicrosecond);

}  // namespace walkbench
