// hartab-plot: the fitted surface as a figure (PNG, SVG or PDF).  It fits
// as hartab does, or takes a table hartab wrote, and draws f over both
// angles in a colour scale with contour lines, the samples, a colour bar
// with round ticks and axes every 60 degrees.  Every option is checked
// before the samples are read.  Nothing goes to standard output unless the
// picture's name is "-" or names it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cla/cla.hpp"
#include "hartab/crossval.hpp"
#include "hartab/fourier.hpp"
#include "hartab/plan.hpp"
#include "hartab/plot_draw.hpp"
#include "hartab/plot_command.hpp"
#include "hartab/plot_layout.hpp"
#include "hartab/plot_options.hpp"
#include "hartab/plot_table.hpp"
#include "hartab/progress.hpp"
#include "hartab/tool.hpp"
#include "library/base/escape.hpp"
#include "library/base/output.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "zan/fourier_table.hpp"

namespace {

using namespace zan;
using namespace zan::hartab;
using namespace zan::hartab::plot;

constexpr std::string_view kProgram = "hartab-plot";

// The coefficients of the restrained fit, as hartab computes them.
std::vector<double> fit(const std::vector<Sample>& samples, std::int32_t hmax, float wt, std::int64_t n,
                        int threads) {
  const std::size_t nv = static_cast<std::size_t>(n), nm = nv * nv;
  double* first = obtain_array<double>(nv);
  double* second = obtain_array<double>(nm);
  std::vector<double> answer(nv);
  Progress progress;
  progress.begin("building the normal equations", 1);
  calc_derivatives(static_cast<std::int64_t>(samples.size()), samples.data(), hmax, wt, first, second,
                   threads);
  progress.end();
  progress.begin("solving", 1);
  solve(second, first, answer.data(), n, threads);
  progress.end();
  release_memory(second);
  release_memory(first);
  return answer;
}

// The failure of the picture's writer, named once: when the name was
// standard output itself, the exit's own report on it is dropped.
[[noreturn]] void refuse_write(const std::string& name, const char* stage, int error_number) {
  const std::string reason = std::strerror(error_number);
  if (out().failed()) out().reset();
  refuse("cannot write " + name + ": " + stage + ": " + reason);
}

int run_plot(int argc, char** argv) {
  start_program(kProgram);
  using namespace zan::cla;
  const PlotCommand command = read_plot_command(argc, argv);
  std::int32_t hmax = command.hmax;
  const float wt = command.wt;
  const PlotOptions& o = command.options;

  std::vector<double> c;
  std::vector<Sample> samples;
  if (!o.table.empty()) {
    if (cla_key_present("-h") || cla_key_present("-w")) {
      refuse("--table draws the table as it is: --hmax and --wt do not apply to it");
    }
    std::string text, error;
    if (!read_whole_file(o.table, text, error)) refuse("cannot read " + escape_text(o.table) + ": " + error);
    int order = 0;
    if (!parse_table(text, c, order, error)) refuse(escape_text(o.table) + ": " + error);
    hmax = order;
  } else {
    check_order(hmax);
    const std::int64_t n = coefficients_or_refuse(hmax);
    samples = read_samples_or_refuse();
    // The thread count that fits the memory is chosen before any worker
    // starts; the workers start before anything is obtained, and the check
    // counts those that did, as hartab's does.
    const auto avail = available_memory();
    const int wanted = threads_that_fit(
        default_thread_count(), [&](int t, int workers) { return full_fit_bytes(hmax, t, t, workers); },
        avail);
    const int threads = start_workers(wanted);
    check_memory_or_refuse("hmax " + std::to_string(hmax),
                           full_fit_bytes(hmax, threads, threads, started_workers()), avail);
    c = fit(samples, hmax, wt, n, threads);
  }
  const FourierTable f(c.data(), c.size(), hmax);

  // Through the one file writer: a file is replaced only once the whole
  // picture is written and closed, so a failure leaves the old file.
  std::string error;
  if (o.path == "-") {
    if (!draw_figure(o, f, samples, out(), error)) {
      if (!error.empty()) refuse(error);
      refuse_write("standard output", "write", out().error_number());
    }
    if (!out().flush()) refuse_write("standard output", "write", out().error_number());
    terminate_process(0);
  }
  const std::string name = escape_text(o.path);
  Output file(-1);
  if (!file.open_file(o.path)) refuse_write(name, "open", file.error_number());
  if (!draw_figure(o, f, samples, file, error)) {
    // The exit removes a temporary nobody committed.
    if (!error.empty()) refuse(error);
    refuse_write(name, "write", file.failed() ? file.error_number() : out().error_number());
  }
  if (!file.flush()) refuse_write(name, "write", file.error_number());
  if (!file.close()) refuse_write(name, "close", file.error_number());
  terminate_process(0);
}

}  // namespace

int main(int argc, char** argv) { return run_guarded(run_plot, argc, argv); }
