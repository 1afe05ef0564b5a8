// Drawing hartab-plot's figure with and without a million samples: the
// samples' cost is the difference between the runs of one format.  Run with
// OMP_NUM_THREADS=1 for one core (the map's evaluation uses the pool).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "hartab/plot_draw.hpp"
#include "library/base/output.hpp"

namespace {

using namespace zan::hartab;
using namespace zan::hartab::plot;

std::vector<double> coefficients(int hmax) {
  const int n = (2 * hmax + 1) * (2 * hmax + 1);
  std::vector<double> c(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) c[static_cast<std::size_t>(j)] = 0.05 * std::sin(0.37 * j + 0.1);
  return c;
}

std::vector<Sample> samples(std::size_t count) {
  std::vector<Sample> s(count);
  for (std::size_t i = 0; i < count; ++i) {
    const float a = static_cast<float>(-180.0 + std::fmod(37.1 * static_cast<double>(i), 360.0));
    const float b = static_cast<float>(-180.0 + std::fmod(71.3 * static_cast<double>(i) + 11.0, 360.0));
    s[i] = {a, b, static_cast<float>(std::cos(a * 0.0174533))};
  }
  return s;
}

// range(0): format (0 png, 1 svg, 2 pdf); range(1): samples; range(2): 0 off, 1 dots, 2 sized.
void BM_Figure(benchmark::State& state) {
  const auto c = coefficients(4);
  const zan::FourierTable f(c.data(), c.size(), 4);
  const auto s = samples(static_cast<std::size_t>(state.range(1)));
  PlotOptions o;
  o.format = static_cast<Format>(state.range(0));
  o.dots = static_cast<Dots>(state.range(2));
  const int fd = ::open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    zan::Output sink(fd);
    std::string error;
    if (!draw_figure(o, f, s, sink, error)) state.SkipWithError(error.c_str());
    sink.flush();
  }
  ::close(fd);
}
BENCHMARK(BM_Figure)
    ->ArgsProduct({{0, 1, 2}, {0, 1000000}, {1}})
    ->Args({0, 1000000, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
