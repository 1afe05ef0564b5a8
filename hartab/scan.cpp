/*
 * Reads the lists of orders and weights to be tried, and computes for one pair the residuals of
 * the fit and of leaving each sample out. For each order scan_equations runs first and fills
 * `first` and `second0`; loo_residuals can then be called once per weight, since it changes only
 * its own copy of the matrix. summarize condenses the two residual arrays that a successful
 * loo_residuals has filled. scan_bytes tells beforehand how much memory these steps take, so it
 * must follow any change to their arrays.
 */
#include "hartab/scan.hpp"

#include <algorithm>
#include <cmath>

#include "cla/cla.hpp"
#include "hartab/tool.hpp"
#include "library/base/fixed_text.hpp"
#include "library/base/numread.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "library/math/cholesky.hpp"

namespace zan::hartab {

namespace {

// Items of a comma list, empty ones included.
std::vector<std::string_view> items(std::string_view text) {
  // Empty items are kept so that the parsers can refuse them: "1,,2" gives three items, "1," gives
  // two, and an empty text gives one empty item.
  std::vector<std::string_view> v;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = text.find(',', b);
    std::string_view item = text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    v.push_back(item);
    if (e == std::string_view::npos) return v;
    b = e + 1;
  }
}

// The basis values of one sample as the fit has them: 1 for the constant,
// then dkadh and dkbdh of each pair.
void basis(const Sample& s, int hmax, std::int64_t n, double* psi) {
  // `psi` must have room for n values. The coefficient index j counts from 1 as the index
  // functions expect it, while the array counts from 0, hence psi[j - 1].
  const float angles[2] = {s.a, s.b};
  psi[0] = 1.0;
  for (std::int64_t j = 2; j <= n; ++j) {
    const int jj = static_cast<int>(j);
    psi[j - 1] = static_cast<double>(is_real(jj) ? dkadh(2, hmax, jj, angles) : dkbdh(2, hmax, jj, angles));
  }
}

// A list as the registry holds it; one of 80 characters may have been cut.
std::string list_value(std::string_view key, std::string_view name) {
  FixedText<80> value;
  cla::cla_get_char(key, value);
  std::string text(value.trimmed());
  // A value that fills the buffer looks the same whether or not it was cut, so exactly 80
  // characters are refused too.
  if (text.size() >= 80) {
    refuse(std::string(name) + " list is 80 characters or more; give at most 79");
  }
  return text;
}

}  // namespace

ScanOptions read_scan_options(int argc, char** argv) {
  constexpr std::string_view program = "hartab-scan";
  using namespace zan::cla;
  cla_set_command_line(argc, argv);
  cla_init();
  // Both options are registered as text, because a range or list is no single number; the list
  // parsers below check the content instead.
  cla_register("-h", "--hmax", "maximal Fourier coefficient indices, a range or list", cla_kind_character,
               "0");
  cla_register("-w", "--wt", "weights for Maximum Entropy restraint, a list", cla_kind_character, "1.0");
  declare_version();
  cla_validate(program);
  answer_version(program);
  refuse_stray_arguments(program);
  ScanOptions o;
  std::string error;
  if (!parse_hmax_list(list_value("-h", "hmax"), o.orders, error)) refuse(error);
  if (!parse_wt_list(list_value("-w", "wt"), o.weights, o.wtexts, error)) refuse(error);
  return o;
}

bool parse_hmax_list(std::string_view text, std::vector<std::int32_t>& orders, std::string& error) {
  orders.clear();
  std::vector<bool> listed;
  const std::string_view name = "hmax";
  for (std::string_view item : items(text)) {
    if (item.empty()) {
      error = std::string(name) + " list \"" + std::string(text) + "\" has an empty item";
      return false;
    }
    // "a-b" is a range; a leading "-" is the sign of a single order.
    const std::size_t dash = item.find('-', 1);
    // Without a dash the whole item is the lower end and the upper end repeats it, so "7" becomes
    // the range 7 to 7. "2--5" splits into 2 and -5, which the sign test below refuses.
    const std::string_view lo_text = item.substr(0, dash);
    const std::string_view hi_text = dash == std::string_view::npos ? lo_text : item.substr(dash + 1);
    const auto lo = parse_number<std::int32_t>(lo_text), hi = parse_number<std::int32_t>(hi_text);
    if (!lo || !hi) {
      error = std::string(name) + " list item \"" + std::string(item) + "\" is no whole number or range";
      return false;
    }
    for (std::int32_t h : {*lo, *hi}) {
      if (h < 0) {
        error = "hmax must be 0 or more, not " + std::to_string(h);
        return false;
      }
    }
    // Both ends must pass this before the marks are resized and the range is walked, so
    // "0-2000000000" is refused without taking memory for it.
    for (std::int32_t h : {*lo, *hi}) {
      if (!storable_order(h)) {
        error = too_large_message(h);
        return false;
      }
    }
    if (*hi < *lo) {
      error = "hmax range \"" + std::string(item) + "\" runs backwards";
      return false;
    }
    // Marks instead of a search of the list: "0-19000" would cost 10^8
    // comparisons.  Every stored order is small (below 20000).
    if (listed.size() <= static_cast<std::size_t>(*hi)) listed.resize(static_cast<std::size_t>(*hi) + 1);
    // Overlaps are caught here as well as plain repeats: "1-3,2" fails at 2. `orders` then still
    // holds 1, 2 and 3, so its content means nothing after a false return.
    for (std::int64_t h = *lo; h <= *hi; ++h) {
      if (listed[static_cast<std::size_t>(h)]) {
        error = "hmax " + std::to_string(h) + " is listed twice";
        return false;
      }
      listed[static_cast<std::size_t>(h)] = true;
      orders.push_back(static_cast<std::int32_t>(h));
    }
  }
  return true;
}

bool parse_wt_list(std::string_view text, std::vector<float>& weights, std::vector<std::string>& texts,
                   std::string& error) {
  weights.clear();
  texts.clear();
  for (std::string_view item : items(text)) {
    if (item.empty()) {
      error = "wt list \"" + std::string(text) + "\" has an empty item";
      return false;
    }
    const auto w = parse_number<float>(item);
    if (!w) {
      error = "wt list item \"" + std::string(item) + "\" is not a number";
      return false;
    }
    // The negated test also turns away a NaN, which would pass a plain "<= 0" check.
    if (!(*w > 0.0f)) {
      error = "wt must be more than 0, not " + std::string(item);
      return false;
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
      // The 4-byte values are compared, not the texts, so "1" and "1.0" count as the same weight.
      // Both vectors grow together, which lets texts[i] name the earlier item.
      if (weights[i] == *w) {
        error = "wt " + std::string(item) + " is listed twice (as " + texts[i] + ")";
        return false;
      }
    }
    weights.push_back(*w);
    texts.emplace_back(item);
  }
  return true;
}

void scan_equations(std::int64_t nsamples, const Sample* atable, int hmax, double* first, double* second0,
                    int threads, float* work) {
  calc_derivatives(nsamples, atable, hmax, 0.0f, first, second0, threads, work);
}

bool loo_residuals(std::int64_t nsamples, const Sample* atable, int hmax, float wt, const double* first,
                   const double* second0, double* work, double* fit, double* loo, int threads,
                   double* scratch) {
  const std::int64_t n =
      (2 * static_cast<std::int64_t>(hmax) + 1) * (2 * static_cast<std::int64_t>(hmax) + 1);
  // M = second / 2, second carrying the restraint as calc_derivatives adds it.
  for (std::int64_t c = 0; c < n; ++c) {
    // Only the entries with r >= c are filled, one triangle of the symmetric matrix. Copying keeps
    // `second0` unchanged for the next weight.
    for (std::int64_t r = c; r < n; ++r) work[c * n + r] = second0[c * n + r];
  }
  for (std::int64_t j = 2; j <= n; ++j) {
    const int jj = static_cast<int>(j);
    const int h = index2h(hmax, jj), k = index2k(hmax, jj);
    // The loop starts at 2, so the constant term is not restrained. For h = 3, k = 4 and wt = 0.5
    // this adds (0.5 + 0.5) x 5 = 5, which the halving below turns into 2.5.
    const float restraint = (wt + wt) * std::sqrt(static_cast<float>(h * h + k * k));
    work[(j - 1) * n + (j - 1)] += static_cast<double>(restraint);
  }
  for (std::int64_t c = 0; c < n; ++c) {
    for (std::int64_t r = c; r < n; ++r) work[c * n + r] /= 2.0;
  }
  // This return comes before `fit` and `loo` are touched, so after false they still hold whatever
  // an earlier pair left there.
  if (!math::cholesky(work, n)) return false;
  // c = M^-1 Psi^T v, Psi^T v = -first / 2.
  const std::size_t un = static_cast<std::size_t>(n);
  double* coef = scratch != nullptr ? scratch : obtain_array<double>(un);
  for (std::int64_t j = 0; j < n; ++j) coef[j] = -first[j] / 2.0;
  math::cholesky_solve(work, n, coef);

  // The threads share `work` and `coef` for reading, and each writes only the residuals of its own
  // samples, so no locking is needed.
  parallel_for(threads, nsamples, [&](std::int64_t b, std::int64_t e, int part) {
    // The coefficients take the first n values of `scratch`, then each part has 2n of its own.
    // With n = 9, part 1 starts at 9 + 18 = 27: psi at 27 to 35, z at 36 to 44.
    double* const mine = scratch != nullptr ? scratch + un + 2 * un * static_cast<std::size_t>(part) : nullptr;
    double* psi = mine != nullptr ? mine : obtain_array<double>(un);
    double* z = mine != nullptr ? mine + un : obtain_array<double>(un);
    for (std::int64_t i = b; i < e; ++i) {
      const Sample& s = atable[i];
      basis(s, hmax, n, psi);
      double pred = 0.0;
      for (std::int64_t j = 0; j < n; ++j) pred += psi[j] * coef[j];
      std::copy(psi, psi + n, z);
      // With M = L L^T, solving L z = psi gives z^T z = psi^T M^-1 psi, so half a solve is enough
      // for the leverage.
      math::cholesky_forward(work, n, z);
      double lev = 0.0;
      for (std::int64_t j = 0; j < n; ++j) lev += z[j] * z[j];
      fit[i] = static_cast<double>(s.v) - pred;
      // A residual of 0.2 at leverage 0.75 becomes 0.2 / 0.25 = 0.8. A single sample at order 0
      // has leverage 1 and residual 0, and the quotient 0 / 0 is NaN: nothing is left to fit once
      // it is taken out.
      loo[i] = fit[i] / (1.0 - lev);
    }
    // Only vectors obtained here are released; those inside `scratch` belong to the caller.
    if (mine == nullptr) {
      release_memory(z);
      release_memory(psi);
    }
  });
  if (scratch == nullptr) release_memory(coef);
  return true;
}

std::uint64_t scan_bytes(std::int64_t nsamples, int hmax, int threads, int workers) {
  // Saturates at 2^64 - 1, which the memory check refuses as such.
  constexpr std::uint64_t kSaturated = ~std::uint64_t{0};
  auto add = [](std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? kSaturated : r;
  };
  auto mul = [](std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? kSaturated : r;
  };
  // Widened before doubling, so the arithmetic is 64-bit from the start.
  const std::uint64_t side = 2 * static_cast<std::uint64_t>(hmax) + 1;
  const std::uint64_t n = mul(side, side);
  const std::uint64_t t = static_cast<std::uint64_t>(std::max(threads, 1));
  // first, second0, work, the coefficients, each thread's psi and z, and
  // both residuals of every sample.
  const std::uint64_t values = add(add(add(mul(2, mul(n, n)), mul(2, n)), mul(mul(2, t), n)),
                                   mul(2, static_cast<std::uint64_t>(nsamples)));
  // For hmax 1, 2 threads and 100 samples, n is 9 and the values are 162 + 18 + 36 + 200 = 416, or
  // 3328 bytes, before the building work and the stacks are added.
  return add(add(mul(8, values), calc_derivatives_work_bytes(hmax, threads)),
             mul(static_cast<std::uint64_t>(workers), kWorkerStackBytes));
}

LooSummary summarize(std::int64_t nsamples, const double* fit, const double* loo) {
  LooSummary s;
  double sf = 0.0, sl = 0.0;
  for (std::int64_t i = 0; i < nsamples; ++i) {
    sf += fit[i] * fit[i];
    sl += loo[i] * loo[i];
    const double a = std::fabs(loo[i]);
    // A NaN fails every ordering comparison, so it needs its own test to be noticed; once stored
    // it stays, because no later value compares greater.
    if (a > s.max_abs_loo || std::isnan(a)) s.max_abs_loo = a;
  }
  // Residuals 3 and -4 give sqrt(25 / 2), about 3.54. With no samples this is 0 / 0, so both means
  // come out as NaN.
  s.rms_fit = std::sqrt(sf / static_cast<double>(nsamples));
  s.rms_loo = std::sqrt(sl / static_cast<double>(nsamples));
  return s;
}

}  // namespace zan::hartab
