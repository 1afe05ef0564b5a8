// hartab-scan: the leave-one-out error of every pair of orders and weights
// listed, so that a fit's hmax and wt can be chosen before the long run.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hartab/plan.hpp"
#include "hartab/progress.hpp"
#include "hartab/scan.hpp"
#include "hartab/tool.hpp"
#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"

namespace {

using namespace zan;
using namespace zan::hartab;

constexpr std::string_view kProgram = "hartab-scan";

void put_row(std::string& s, std::int32_t hmax, const std::string& wt, const LooSummary& r) {
  s.clear();
  put_i(s, hmax, 6);
  s += ' ';
  if (wt.size() < 11) s.append(11 - wt.size(), ' ');
  s += wt;
  put_e(s, r.rms_fit, 16, 8, 1);
  put_e(s, r.rms_loo, 16, 8, 1);
  put_e(s, r.max_abs_loo, 16, 8, 1);
}

int run_scan(int argc, char** argv) {
  start_program(kProgram);
  const ScanOptions opt = read_scan_options(argc, argv);
  const std::vector<std::int32_t>& orders = opt.orders;
  const std::vector<float>& weights = opt.weights;
  const std::vector<std::string>& wtexts = opt.wtexts;

  const std::int32_t top = *std::max_element(orders.begin(), orders.end());
  const std::int64_t n = coefficients_or_refuse(top);
  const std::vector<Sample> samples = read_samples_or_refuse();
  const std::int64_t N = static_cast<std::int64_t>(samples.size());
  // As hartab: the threads that fit the memory, counted before their
  // stacks are taken; the workers start before anything is obtained, and
  // the check counts those that did.
  const auto avail = available_memory();
  const int wanted = threads_that_fit(
      default_thread_count(), [&](int t, int workers) { return scan_bytes(N, top, t, workers); }, avail);
  const int threads = start_workers(wanted);
  check_memory_or_refuse("hmax " + std::to_string(top), scan_bytes(N, top, threads, started_workers()),
                         avail);

  const std::size_t nv = static_cast<std::size_t>(n), nm = nv * nv, ns = static_cast<std::size_t>(N);
  double* first = obtain_array<double>(nv);
  double* second0 = obtain_array<double>(nm);
  double* work = obtain_array<double>(nm);
  double* fit = obtain_array<double>(ns);
  double* loo = obtain_array<double>(ns);

  Output& o = out();
  std::string s = "#";
  put_a(s, "hmax", 5);
  put_a(s, "wt", 12);
  put_a(s, "rms_fit", 16);
  put_a(s, "rms_loo", 16);
  put_a(s, "max_abs_loo", 16);
  o.line(s);

  Progress progress;
  const std::int64_t pairs = static_cast<std::int64_t>(orders.size() * weights.size());
  // A pair's cost grows with its order: the equations (N n^2) and the
  // factorisation (n^3); the estimate of the time left weighs pairs so.
  auto pair_cost = [N](std::int32_t h) {
    const double n = (2.0 * h + 1.0) * (2.0 * h + 1.0);
    return static_cast<double>(N) * n * n + n * n * n;
  };
  double cost_total = 0.0, cost_done = 0.0;
  for (std::int32_t h : orders) cost_total += pair_cost(h) * static_cast<double>(weights.size());
  progress.begin("scanning hmax and wt", pairs);
  std::int64_t done = 0;
  std::int32_t best_h = -1;
  std::size_t best_w = 0;
  double best = 0.0;
  for (std::int32_t h : orders) {
    scan_equations(N, samples.data(), h, first, second0, threads);
    for (std::size_t w = 0; w < weights.size(); ++w) {
      LooSummary r;
      if (loo_residuals(N, samples.data(), h, weights[w], first, second0, work, fit, loo, threads)) {
        r = summarize(N, fit, loo);
      } else {
        r.rms_fit = r.rms_loo = r.max_abs_loo = std::nan("");
      }
      put_row(s, h, wtexts[w], r);
      o.line(s);
      if (std::isfinite(r.rms_loo) && (best_h < 0 || r.rms_loo < best)) {
        best = r.rms_loo;
        best_h = h;
        best_w = w;
      }
      cost_done += pair_cost(h);
      progress.step(++done, cost_done, cost_total);
      if (o.failed()) terminate_process(1);
    }
  }
  progress.end();
  o.line(best_h < 0 ? std::string("# best none (no finite rms_loo)")
                    : "# best hmax " + std::to_string(best_h) + " wt " + wtexts[best_w]);
  release_memory(loo);
  release_memory(fit);
  release_memory(work);
  release_memory(second0);
  release_memory(first);
  // No pair to recommend is no answer: the table was written, but says
  // nothing usable (as hartab's 3 for values a table cannot hold).  A lost
  // output is the failure to report first.
  if (best_h < 0) {
    if (!o.flush()) terminate_process(1);
    terminate_process(3);
  }
  terminate_process(0);
}

}  // namespace

int main(int argc, char** argv) { return run_guarded(run_scan, argc, argv); }
