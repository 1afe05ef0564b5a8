// The neighbour grid beside brute force over every image, for models of
// 10,000 and 100,000 atoms at one density (0.08 atoms per cubic Angstrom,
// uniform over a cube at the origin) in P1 and C2 cells around them, with
// the codes of generatesyc and a 4 Angstrom edge.  The argument is the atom
// count; BM_GridQuery and BM_BruteQuery at the same count answer the same
// queries.  Counters: codes in the list, entries built, bytes held.
#include "library/general/model/grid.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "library/general/model/registry.hpp"
#include "library/general/model/symcopies.hpp"
#include "library/general/symmetry/symcode.hpp"
#include "tests/library/general/model/copies_model.hpp"

namespace {

using namespace zan;
using namespace zan::model;

constexpr float edge = 4.0f;
constexpr double density = 0.08;

enum Which { P1 = 0, C2 = 1 };

struct Setup {
  int which = -1;
  std::int64_t atoms = -1;
  std::int32_t head = -1;
  std::int32_t codes = 0;
  std::vector<std::array<float, 3>> points;
};
Setup current;

// The model of n atoms in the group, built once for consecutive runs.
const Setup& prepare(int which, std::int64_t n) {
  if (current.which == which && current.atoms == n) return current;
  const float side = static_cast<float>(std::cbrt(static_cast<double>(n) / density));
  const auto& groups = test::groups_for_tests();
  const test::Group& g = groups[which == P1 ? 0 : 2];
  // The model's cube is one asymmetric unit: the whole cell in P1, a
  // quarter of it in C2.
  if (which == P1)
    test::fresh_crystal(g, side, side, side, 90, 90, 90);
  else
    test::fresh_crystal(g, 2 * side, 2 * side, side, 90, 95, 90);
  std::mt19937 gen(42);
  std::uniform_real_distribution<float> u(-side / 2, side / 2);
  for (std::int32_t i = 0; i < n; ++i) test::add_atom(i, {u(gen), u(gen), u(gen)});
  resetgrid();  // so that the bytes counted are this model's alone
  current = Setup{};
  current.which = which;
  current.atoms = n;
  generatesyc(current.head);
  for (std::int32_t r = current.head; r != -1; r = sym::transformation.sycnext[r]) ++current.codes;
  for (int i = 0; i < 1024; ++i) current.points.push_back({u(gen), u(gen), u(gen)});
  generategrid(edge, current.head);
  return current;
}

void counters(benchmark::State& state, const Setup& s) {
  state.counters["codes"] = s.codes;
  state.counters["entries"] = spacial.nbbuilt;
  state.counters["bytes"] = static_cast<double>(spacial.nbbytes);
}

template <Which W>
void BM_GridBuild(benchmark::State& state) {
  const Setup& s = prepare(W, state.range(0));
  for (auto _ : state) {
    generategrid(edge, s.head);
    benchmark::DoNotOptimize(spacial.nbfree);
  }
  counters(state, s);
}

template <Which W>
void BM_GridQuery(benchmark::State& state) {
  const Setup& s = prepare(W, state.range(0));
  generategrid(edge, s.head);
  std::size_t i = 0;
  for (auto _ : state) {
    std::int32_t atm, syc;
    float dist;
    nearestatomingrid(s.points[i++ & 1023], atm, syc, dist);
    benchmark::DoNotOptimize(dist);
  }
  counters(state, s);
}

// Every image under every code, the same distance and the same rule.
template <Which W>
void BM_BruteQuery(benchmark::State& state) {
  const Setup& s = prepare(W, state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = s.points[i++ & 1023];
    float best = 10000.0f;
    std::int32_t atm = -1;
    for (std::int32_t r = s.head; r != -1; r = sym::transformation.sycnext[r]) {
      const sym::SymOp& op = sym::transformation.sycop[r];
      for (std::int32_t m = 1; m <= atoms.natm; ++m) {
        if ((atoms.atmflags[m] & ATM_DEFINED) == 0) continue;
        float y[3];
        sym::applyop(op, atoms.atmxyz[m].data(), y);
        const float dx = y[0] - p[0], dy = y[1] - p[1], dz = y[2] - p[2];
        const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
        if (d < best && d > 1.0e-7f) {
          best = d;
          atm = m;
        }
      }
    }
    benchmark::DoNotOptimize(best);
    benchmark::DoNotOptimize(atm);
  }
  counters(state, s);
}

BENCHMARK_TEMPLATE(BM_GridBuild, P1)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GridQuery, P1)->Arg(10000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_BruteQuery, P1)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_GridBuild, C2)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GridQuery, C2)->Arg(10000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_BruteQuery, C2)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
