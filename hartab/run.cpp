#include "hartab/run.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "cla/cla.hpp"
#include "hartab/coefficient_list.hpp"
#include "hartab/crossval.hpp"
#include "hartab/fourier.hpp"
#include "hartab/memory.hpp"
#include "hartab/part_marker.hpp"
#include "hartab/plan.hpp"
#include "hartab/progress.hpp"
#include "hartab/tool.hpp"
#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"

namespace zan::hartab {

namespace {

// Exit statuses of the tool (the registry adds 5 and 6).
constexpr int kRefused = 1;     // nothing written: bad option, input or memory
constexpr int kUnwritable = 3;  // written, but holding values a table cannot

using Options = HartabOptions;

Options read_options(int argc, char** argv) {
  using namespace zan::cla;
  cla_set_command_line(argc, argv);
  cla_init();
  declare_order_and_weight();
  cla_register("-c", "--ccv", "complete cross-validate the result", cla_kind_flag, ".false.");
  cla_register("-s", "--start", "example to start with (useful for restarts", cla_kind_integer, "1");
  cla_register("-n", "--count", "number of examples to leave out from start", cla_kind_integer, "all");
  declare_version();
  cla_validate("hartab");
  answer_version("hartab");
  Options o;
  check_option_value<std::int32_t>("-h");
  cla_get_int_i4("-h", o.hmax);
  check_option_value<float>("-w");
  cla_get_float_r4("-w", o.wt);
  check_option_value<std::int32_t>("-s");
  cla_get_int_i4("-s", o.start);
  cla_get_flag("-c", o.ccv);
  refuse_stray_arguments("hartab");
  check_order(o.hmax);
  check_weight(o.wt);
  if (o.ccv && o.start < 1) {
    refuse("start must be 1 or more with --ccv, not " + std::to_string(o.start));
  }
  // Its default "all" is no number: read only a count that is given.
  if (cla_key_present("-n")) {
    if (!o.ccv) refuse("count needs --ccv");
    check_option_value<std::int32_t>("-n");
    cla_get_int_i4("-n", o.count);
    if (o.count < 1) refuse("count must be 1 or more with --ccv, not " + std::to_string(o.count));
  }
  // A start without --ccv has nothing to start: most likely a forgotten
  // --ccv, so the plain fit runs but says so.
  if (!o.ccv && cla_key_present("-s"))
    err_line(message_prefix() + "warning: --start is ignored without --ccv");
  return o;
}

}  // namespace

HartabOptions check_options(int argc, char** argv) {
  set_program_name("hartab");
  return read_options(argc, argv);
}

int run(int argc, char** argv) {
  start_program("hartab");
  const Options opt = read_options(argc, argv);

  const std::int64_t n = coefficients_or_refuse(opt.hmax);
  std::vector<Sample> samples = read_samples_or_refuse();
  const std::int64_t N = static_cast<std::int64_t>(samples.size());
  if (opt.ccv && opt.start > N) {
    // Most likely a resumed run given the wrong start: say so, but the
    // (empty) output is still what was asked for.
    err_line("hartab: warning: --start " + std::to_string(opt.start) + " is beyond the last sample (" +
             std::to_string(N) + "): no sample is left out");
  }
  // The leave-one-out fits: from --start to the last sample, or to the
  // end of --count samples when that comes first.
  const std::int64_t last =
      opt.count > 0 ? std::min<std::int64_t>(N, std::int64_t{opt.start} + opt.count - 1) : N;
  const FitRange range{opt.start, opt.ccv ? last : opt.start - 1};

  // What the machine can give, before any worker's stack is taken from it:
  // the plan counts the stacks.  A limit that does not fit every thread
  // runs on as many as fit.  The workers start before anything is written,
  // and the plan counts only those that did.
  const auto avail = available_memory();
  // With --ccv the full fit is one more fit of the queue.
  const std::int64_t fits = range.count() + (opt.ccv ? 1 : 0);
  const int wanted = threads_that_fit(
      default_thread_count(),
      [&](int t, int workers) { return plan_fits(opt.hmax, N, fits, t, workers, avail).bytes; }, avail);
  const int threads = start_workers(wanted);
  const FitPlan plan = plan_fits(opt.hmax, N, fits, threads, started_workers(), avail);
  check_memory_or_refuse("hmax " + std::to_string(opt.hmax) + (opt.ccv ? " with --ccv" : ""), plan.bytes,
                         avail);

  // Everything is obtained before the first character is written.
  const std::size_t nv = static_cast<std::size_t>(n);
  const std::size_t nm = nv * nv;
  double* first = obtain_array<double>(nv);
  double* second = obtain_array<double>(nm);
  double* answer = obtain_array<double>(nv);
  std::vector<FitArrays> lanes(static_cast<std::size_t>(plan.side_by_side));
  for (FitArrays& f : lanes) {
    f.second = obtain_array<double>(nm);
    if (opt.ccv) {
      f.first = obtain_array<double>(nv);
      f.answer = obtain_array<double>(nv);
    }
  }
  std::vector<FormattedList> ring(static_cast<std::size_t>(opt.ccv ? plan.ring : 0));
  for (FormattedList& l : ring) l.text.reserve(nv * 16 + 2);
  double* temp = lanes[0].second;

  Progress progress;
  CoefficientLists lists;
  Output& o = out();
  // A part of a split run says what it holds, for hartab-join to check.
  if (opt.count > 0) {
    o.line(part_marker_line(run_part_marker(opt.start, opt.count, samples, opt.hmax, opt.wt)));
  }
  if (opt.ccv) {
    std::string head = "{";
    put_i(head, opt.hmax, 3);
    head += ", ";
    o.put(head);
  }

  progress.begin("building the normal equations", 1);
  calc_derivatives(N, samples.data(), opt.hmax, opt.wt, first, second, plan.build_threads);
  progress.end();

  if (!opt.ccv) {
    std::copy(second, second + nm, temp);
    progress.begin("solving", 1);
    solve(temp, first, answer, n, plan.solve_threads);
    progress.end();
    lists.write(answer, n, 0);
    o.end_line();
  } else {
    // The full fit is the queue's first, solved beside the first left-out
    // fits and written before them.
    progress.begin("leave-one-out fit", range.count());
    leave_one_out(
        samples.data(), opt.hmax, first, second, range, plan, lanes.data(), ring.data(),
        [&](std::int64_t i, const FormattedList& list) {
          lists.write(list, i);
          if (i == 0) {
            o.put(",");
            o.end_line();
            o.put("{");
          } else {
            if (i != range.last) {
              o.put(", ");
              o.end_line();
            }
            progress.step(i - range.first + 1);
          }
          // Nobody will read the rest: stop instead of computing it (the
          // exit reports the failed output).
          return !o.failed();
        },
        true);
    if (o.failed()) terminate_process(kRefused);
    progress.end();
    o.put("}}");
    o.end_line();
  }
  for (auto& f : lanes) {
    release_memory(f.first);
    release_memory(f.second);
    release_memory(f.answer);
  }
  release_memory(second);
  release_memory(first);
  release_memory(answer);

  // A lost output is the failure to report, whatever it held.
  if (!o.flush()) terminate_process(kRefused);
  if (lists.bad_values() > 0) {
    std::string where = lists.first_bad_list() == 0
                            ? std::string("the full fit")
                            : "the fit without sample " + std::to_string(lists.first_bad_list());
    o.flush();
    err_line("hartab: " + std::to_string(lists.bad_values()) +
             " written values are not finite or do not fit their 15-character field; the first is "
             "coefficient " +
             std::to_string(lists.first_bad_coefficient()) + " of " + where);
    terminate_process(kUnwritable);
  }
  terminate_process(0);
}

}  // namespace zan::hartab
