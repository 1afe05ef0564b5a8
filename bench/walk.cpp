// Writing the coordinate file of a large model: one chain of residues with
// three atoms each, written to a file replaced on every call.  The time per
// atom must not grow with the size of the model.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "library/base/output.hpp"
#include "library/general/model/coordout.hpp"
#include "library/general/model/registry.hpp"
#include "tests/library/general/model/model_state.hpp"

namespace {

using namespace zan::model;

void build_punch_model(std::int32_t natm) {
  test::fresh_model();
  const AtomName names[3] = {"N", "CA", "C"};
  for (std::int32_t k = 0; k < natm; ++k) {
    const float xyz[3] = {static_cast<float>(k % 97) * 1.25f, -static_cast<float>(k % 89) * 0.5f,
                          static_cast<float>(k) * 0.001f};
    makatm("A", test::name_of(k / 3), names[k % 3], "C", 'C', xyz, 15.0f + static_cast<float>(k % 7),
           k % 50 == 0 ? 0.5f : 1.0f);
  }
}

void BM_Punch(benchmark::State& state) {
  const auto natm = static_cast<std::int32_t>(state.range(0));
  build_punch_model(natm);
  const std::string file = "/tmp/zan_bench_punch_" + std::to_string(::getpid()) + ".pdb";
  // The summary lines go to /dev/null, not among the figures.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  for (auto _ : state) {
    punch(file, "ATOMC");
    zan::out().flush();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(null);
  ::unlink(file.c_str());
  state.counters["per_atom"] = benchmark::Counter(
      static_cast<double>(natm), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Punch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
