// checkgroup followed by getsgname on the 48-operator cubic groups, the call
// programs make for every structure they read.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/group.hpp"
#include "library/general/symmetry/sgname.hpp"
#include "library/general/symmetry/symtext.hpp"

namespace {

using zan::sym::Centring;
using zan::sym::make_op;
using zan::sym::SymOp;

struct Group {
  std::vector<SymOp> reps;
  std::vector<Centring> cen;
};

// The group generated with its centrings, reduced to one operator per
// rotation (the identity first).
Group build(const std::vector<SymOp>& gens, const std::vector<Centring>& cen) {
  std::vector<SymOp> all(200);
  std::int32_t n = 1;
  all[0] = zan::sym::identity_op;
  std::vector<SymOp> adds = gens;
  for (const Centring& c : cen)
    adds.push_back(make_op(1, 0, 0, 0, 1, 0, 0, 0, 1, c[0] / 12.0f, c[1] / 12.0f, c[2] / 12.0f));
  // addop closes under the new operator only, so products still missing
  // are added until there are none.
  for (const SymOp& g : adds) zan::sym::addop(n, all.data(), g);
  for (bool grew = true; grew;) {
    grew = false;
    SymOp p;
    for (std::int32_t a = 1; a <= n && !grew; ++a)
      for (std::int32_t b = 1; b <= n && !grew; ++b) {
        zan::sym::multop(zan::sym::opat(all.data(), a), zan::sym::opat(all.data(), b), p);
        if (!zan::sym::isinop(n, all.data(), p)) {
          zan::sym::addop(n, all.data(), p);
          grew = true;
        }
      }
  }
  Group g{{}, cen};
  for (std::int32_t p = 1; p <= n; ++p) {
    const SymOp& op = zan::sym::opat(all.data(), p);
    if (zan::sym::findop(static_cast<std::int32_t>(g.reps.size()), g.reps.data(), op) == -1)
      g.reps.push_back(op);
  }
  return g;
}

void load(const Group& g) {
  zan::sym::clrspc();
  auto& c = zan::sym::crystal;
  c.nops = static_cast<std::int32_t>(g.reps.size());
  for (std::size_t i = 0; i < g.reps.size(); ++i) c.ops[i] = g.reps[i];
  c.ncen = static_cast<std::int32_t>(g.cen.size());
  for (std::size_t k = 0; k < g.cen.size(); ++k) c.cen[k] = g.cen[k];
}

void run(benchmark::State& state, const Group& g, const char* want) {
  zan::FixedText<11> name;
  load(g);
  zan::sym::getsgname(name);
  if (g.reps.size() != 48 || name.trimmed() != want) {
    state.SkipWithError(("unexpected group: " + name.str()).c_str());
    return;
  }
  // A program meets a new list each time: alternate between the list and
  // the same group with its operators in reverse order, so that no check
  // is answered by the one before it.
  Group reversed = g;
  std::reverse(reversed.reps.begin() + 1, reversed.reps.end());
  auto& c = zan::sym::crystal;
  bool flip = false;
  for (auto _ : state) {
    state.PauseTiming();
    load(flip ? reversed : g);
    flip = !flip;
    state.ResumeTiming();
    zan::sym::checkgroup(c.nops, c.ops.data(), c.ncen, c.cen.data());
    zan::sym::getsgname(name);
    benchmark::DoNotOptimize(name);
  }
}

const std::vector<Centring> F = {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}};
const std::vector<Centring> I = {{0, 0, 0}, {6, 6, 6}};
const SymOp three = make_op(0, 0, 1, 1, 0, 0, 0, 1, 0);

void BM_Fm3m(benchmark::State& state) {
  static const Group g =
      build({three, make_op(0, -1, 0, 1, 0, 0, 0, 0, 1), make_op(-1, 0, 0, 0, -1, 0, 0, 0, -1)}, F);
  run(state, g, "F 4 3 2");
}
void BM_Fd3m(benchmark::State& state) {
  static const Group g = build({three, make_op(0, -1, 0, 1, 0, 0, 0, 0, 1, 0.25f, 0.25f, 0.25f),
                                make_op(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0.25f, 0.25f, 0.25f)},
                               F);
  run(state, g, "F 41 3 2");
}
void BM_Ia3d(benchmark::State& state) {
  static const Group g = build({three, make_op(0, -1, 0, 1, 0, 0, 0, 0, 1, 0.25f, 0.75f, 0.25f),
                                make_op(-1, 0, 0, 0, -1, 0, 0, 0, -1)},
                               I);
  run(state, g, "I 41 3 2");
}

BENCHMARK(BM_Fm3m)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fd3m)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ia3d)->Unit(benchmark::kMicrosecond);

}  // namespace
