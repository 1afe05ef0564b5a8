#include "hartab/run.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cla/cla.hpp"
#include "hartab/coefficient_list.hpp"
#include "hartab/fourier.hpp"
#include "hartab/input.hpp"
#include "hartab/memory.hpp"
#include "hartab/progress.hpp"
#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "library/math/inverse.hpp"
#include "library/math/matmul.hpp"

namespace zan::hartab {

namespace {

// Exit statuses of the tool (the registry adds 5 and 6).
constexpr int kRefused = 1;     // nothing written: bad option, input or memory
constexpr int kUnwritable = 3;  // written, but holding values a table cannot

[[noreturn]] void refuse(const std::string& message, int status = kRefused) {
  err_line("hartab: " + message);
  terminate_process(status);
}

std::string megabytes(std::uint64_t bytes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

struct Options {
  std::int32_t hmax = 0;
  float wt = 1.0f;
  std::int32_t start = 1;
  bool ccv = false;
};

Options read_options(int argc, char** argv) {
  using namespace zan::cla;
  cla_set_command_line(argc, argv);
  cla_init();
  cla_register("-h", "--hmax", "maximal Fourier coefficient index", cla_kind_integer, "0");
  cla_register("-w", "--wt", "weight for Maximum Entropy restraint", cla_kind_float, "1.0");
  cla_register("-c", "--ccv", "complete cross-validate the result", cla_kind_flag, ".false.");
  cla_register("-s", "--start", "example to start with (useful for restarts", cla_kind_integer, "1");
  cla_validate("hartab");
  Options o;
  cla_get_int_i4("-h", o.hmax);
  cla_get_float_r4("-w", o.wt);
  cla_get_int_i4("-s", o.start);
  cla_get_flag("-c", o.ccv);
  // The tool takes no positional argument: a stray one is a misspelt key or
  // a misplaced value, and ignoring it would fit with the wrong options.
  auto stray = cla_free_arguments();
  if (!stray.empty()) {
    refuse("unexpected argument \"" + stray.front() + "\" (see hartab --help)", 6);
  }
  if (o.hmax < 0) refuse("hmax must be 0 or more, not " + std::to_string(o.hmax));
  if (o.ccv && o.start < 1) {
    refuse("start must be 1 or more with --ccv, not " + std::to_string(o.start));
  }
  return o;
}

std::vector<Sample> read_input() {
  std::string text;
  std::vector<Sample> samples;
  ReadError error;
  bool ok = false;
  // Both the text and the samples grow with the input: a limit on the
  // process's memory shows here first.
  try {
    if (!read_all(STDIN_FILENO, text)) {
      refuse(std::string("cannot read standard input: ") + std::strerror(errno));
    }
  } catch (const std::bad_alloc&) {
    refuse("not enough memory to read the input (" + std::to_string(text.size()) + " bytes read)");
  }
  try {
    ok = read_samples(text, samples, error);
  } catch (const std::bad_alloc&) {
    refuse("not enough memory for " + std::to_string(samples.size()) + " samples and more");
  }
  if (!ok) refuse(read_error_message(error));
  if (samples.empty()) refuse("no complete sample (three numbers) in the input");
  return samples;
}

// The working arrays of one leave-one-out fit.
struct FitArrays {
  double* first = nullptr;   // newfirst
  double* second = nullptr;  // newsecond
  double* inverted = nullptr;
  double* answer = nullptr;
};

// answer = -(first^T inverted), the coefficients of one fit.
void solve(double* matrix, double* inverted, const double* first, double* answer, std::int64_t n,
           int threads) {
  math::inverse(matrix, inverted, n, threads);
  int ni = static_cast<int>(n);
  math::matmul8(first, 1, ni, inverted, ni, ni, answer);
  for (std::int64_t i = 0; i < n; ++i) answer[i] = -answer[i];
}

}  // namespace

void check_options(int argc, char** argv) { (void)read_options(argc, argv); }

int run(int argc, char** argv) {
  set_program_name("hartab");
  // A closed pipe is a write error to report, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  const Options opt = read_options(argc, argv);
  const int threads = default_thread_count();

  const std::uint64_t side = 2 * static_cast<std::uint64_t>(opt.hmax) + 1;
  auto n_checked = checked_mul(side, side);
  auto nn_checked = n_checked ? checked_mul(*n_checked, *n_checked) : std::nullopt;
  if (!nn_checked || *n_checked > 0x7fffffffu || !checked_mul(*nn_checked, sizeof(double))) {
    refuse("hmax " + std::to_string(opt.hmax) + " is too large: its normal matrix cannot be stored");
  }
  const std::int64_t n = static_cast<std::int64_t>(*n_checked);
  const std::uint64_t vec_bytes = static_cast<std::uint64_t>(n) * sizeof(double);
  const std::uint64_t mat_bytes = *nn_checked * sizeof(double);

  std::vector<Sample> samples = read_input();
  const std::int64_t N = static_cast<std::int64_t>(samples.size());
  if (opt.ccv && opt.start > N) {
    // Most likely a resumed run given the wrong start: say so, but the
    // (empty) output is still what was asked for.
    err_line("hartab: warning: --start " + std::to_string(opt.start) + " is beyond the last sample (" +
             std::to_string(N) + "): no sample is left out");
  }

  // What the run needs: first, second and answer throughout, and for each
  // fit running at a time its own gradient, matrix, inverse and answer,
  // plus the build's and the inversions' own storage.  The full fit uses
  // the first worker's matrix (as temp) and inverse.
  auto sum = [](std::initializer_list<std::uint64_t> xs) {
    std::optional<std::uint64_t> s = 0;
    for (auto x : xs) s = s ? checked_add(*s, x) : std::nullopt;
    return s.value_or(~std::uint64_t{0});
  };
  auto times = [](std::uint64_t a, std::uint64_t b) { return checked_mul(a, b).value_or(~std::uint64_t{0}); };
  const std::uint64_t inv_work = math::inverse_work_bytes(n);
  const std::uint64_t kept = sum({2 * vec_bytes, mat_bytes});
  const std::uint64_t per_worker = sum({2 * vec_bytes, times(2, mat_bytes), inv_work});
  const std::uint64_t build_work = calc_derivatives_work_bytes(opt.hmax, threads);
  const std::int64_t loo_fits = opt.ccv ? std::max<std::int64_t>(0, N - opt.start + 1) : 0;
  int workers = static_cast<int>(std::clamp<std::int64_t>(loo_fits, 1, threads));
  auto need_for = [&](int w) {
    return sum({kept, std::max(build_work, times(static_cast<std::uint64_t>(w), per_worker))});
  };
  if (auto avail = available_memory()) {
    while (workers > 1 && need_for(workers) > *avail) --workers;
    if (need_for(workers) > *avail) {
      refuse("hmax " + std::to_string(opt.hmax) + (opt.ccv ? " with --ccv" : "") + " needs " +
             megabytes(need_for(workers)) + " of memory, but only " + megabytes(*avail) +
             " are available");
    }
  }

  // Everything is obtained before the first character is written.
  const std::size_t nv = static_cast<std::size_t>(n);
  const std::size_t nm = static_cast<std::size_t>(*nn_checked);
  double* first = obtain_array<double>(nv);
  double* second = obtain_array<double>(nm);
  double* answer = obtain_array<double>(nv);
  std::vector<FitArrays> fits(static_cast<std::size_t>(workers));
  for (std::size_t w = 0; w < fits.size(); ++w) {
    FitArrays& f = fits[w];
    f.second = obtain_array<double>(nm);
    f.inverted = obtain_array<double>(nm);
    if (opt.ccv) {
      f.first = obtain_array<double>(nv);
      f.answer = obtain_array<double>(nv);
    }
  }
  double* temp = fits[0].second;
  double* inverted = fits[0].inverted;

  Progress progress;
  CoefficientLists lists;
  Output& o = out();
  if (opt.ccv) {
    std::string head = "{";
    put_i(head, opt.hmax, 3);
    head += ", ";
    o.put(head);
  }

  progress.begin("building the normal equations", 1);
  calc_derivatives(N, samples.data(), opt.hmax, opt.wt, first, second, threads);
  progress.end();
  std::copy(second, second + nm, temp);
  progress.begin("solving", 1);
  solve(temp, inverted, first, answer, n, threads);
  progress.end();
  lists.write(answer, n, 0);

  if (!opt.ccv) {
    o.end_line();
  } else {
    o.put(",");
    o.end_line();
    o.put("{");
    const int inner = std::max(1, threads / std::max(workers, 1));
    progress.begin("leave-one-out fit", loo_fits);
    // Fits run side by side in batches and are written in sample order.
    for (std::int64_t i0 = opt.start; i0 <= N; i0 += workers) {
      const std::int64_t batch = std::min<std::int64_t>(workers, N - i0 + 1);
      parallel_for(static_cast<int>(batch), batch, [&](std::int64_t b, std::int64_t e, int) {
        for (std::int64_t t = b; t < e; ++t) {
          FitArrays& f = fits[static_cast<std::size_t>(t)];
          const Sample& s = samples[static_cast<std::size_t>(i0 + t - 1)];
          perturb_derivatives(s, opt.hmax, first, second, f.first, f.second, inner);
          solve(f.second, f.inverted, f.first, f.answer, n, inner);
        }
      });
      for (std::int64_t t = 0; t < batch; ++t) {
        const std::int64_t i = i0 + t;
        lists.write(fits[static_cast<std::size_t>(t)].answer, n, i);
        if (i != N) {
          o.put(", ");
          o.end_line();
        }
      }
      progress.step(i0 + batch - opt.start);
      // Nobody will read the rest: stop instead of computing it (the exit
      // reports the failed output).
      if (o.failed()) terminate_process(kRefused);
    }
    progress.end();
    o.put("}}");
    o.end_line();
  }
  for (auto& f : fits) {
    release_memory(f.first);
    release_memory(f.second);
    release_memory(f.inverted);
    release_memory(f.answer);
  }
  release_memory(second);
  release_memory(first);
  release_memory(answer);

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
