#include "hartab/scan.hpp"

#include <algorithm>
#include <cmath>

#include "hartab/tool.hpp"
#include "library/base/numread.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "library/math/cholesky.hpp"

namespace zan::hartab {

namespace {

// Items of a comma list, empty ones included.
std::vector<std::string_view> items(std::string_view text) {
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
  const float angles[2] = {s.a, s.b};
  psi[0] = 1.0;
  for (std::int64_t j = 2; j <= n; ++j) {
    const int jj = static_cast<int>(j);
    psi[j - 1] = static_cast<double>(is_real(jj) ? dkadh(2, hmax, jj, angles) : dkbdh(2, hmax, jj, angles));
  }
}

}  // namespace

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
    if (!(*w > 0.0f)) {
      error = "wt must be more than 0, not " + std::string(item);
      return false;
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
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
    for (std::int64_t r = c; r < n; ++r) work[c * n + r] = second0[c * n + r];
  }
  for (std::int64_t j = 2; j <= n; ++j) {
    const int jj = static_cast<int>(j);
    const int h = index2h(hmax, jj), k = index2k(hmax, jj);
    const float restraint = (wt + wt) * std::sqrt(static_cast<float>(h * h + k * k));
    work[(j - 1) * n + (j - 1)] += static_cast<double>(restraint);
  }
  for (std::int64_t c = 0; c < n; ++c) {
    for (std::int64_t r = c; r < n; ++r) work[c * n + r] /= 2.0;
  }
  if (!math::cholesky(work, n)) return false;
  // c = M^-1 Psi^T v, Psi^T v = -first / 2.
  const std::size_t un = static_cast<std::size_t>(n);
  double* coef = scratch != nullptr ? scratch : obtain_array<double>(un);
  for (std::int64_t j = 0; j < n; ++j) coef[j] = -first[j] / 2.0;
  math::cholesky_solve(work, n, coef);

  parallel_for(threads, nsamples, [&](std::int64_t b, std::int64_t e, int part) {
    double* const mine = scratch != nullptr ? scratch + un + 2 * un * static_cast<std::size_t>(part) : nullptr;
    double* psi = mine != nullptr ? mine : obtain_array<double>(un);
    double* z = mine != nullptr ? mine + un : obtain_array<double>(un);
    for (std::int64_t i = b; i < e; ++i) {
      const Sample& s = atable[i];
      basis(s, hmax, n, psi);
      double pred = 0.0;
      for (std::int64_t j = 0; j < n; ++j) pred += psi[j] * coef[j];
      std::copy(psi, psi + n, z);
      math::cholesky_forward(work, n, z);
      double lev = 0.0;
      for (std::int64_t j = 0; j < n; ++j) lev += z[j] * z[j];
      fit[i] = static_cast<double>(s.v) - pred;
      loo[i] = fit[i] / (1.0 - lev);
    }
    if (mine == nullptr) {
      release_memory(z);
      release_memory(psi);
    }
  });
  if (scratch == nullptr) release_memory(coef);
  return true;
}

std::uint64_t scan_bytes(std::int64_t nsamples, int hmax, int threads, int workers) {
  const std::uint64_t n =
      (2 * static_cast<std::uint64_t>(hmax) + 1) * (2 * static_cast<std::uint64_t>(hmax) + 1);
  const std::uint64_t t = static_cast<std::uint64_t>(std::max(threads, 1));
  // first, second0, work, the coefficients, each thread's psi and z, and
  // both residuals of every sample.
  return 8 * (2 * n * n + 2 * n + 2 * t * n + 2 * static_cast<std::uint64_t>(nsamples)) +
         calc_derivatives_work_bytes(hmax, threads) + static_cast<std::uint64_t>(workers) * kWorkerStackBytes;
}

LooSummary summarize(std::int64_t nsamples, const double* fit, const double* loo) {
  LooSummary s;
  double sf = 0.0, sl = 0.0;
  for (std::int64_t i = 0; i < nsamples; ++i) {
    sf += fit[i] * fit[i];
    sl += loo[i] * loo[i];
    const double a = std::fabs(loo[i]);
    if (a > s.max_abs_loo || std::isnan(a)) s.max_abs_loo = a;
  }
  s.rms_fit = std::sqrt(sf / static_cast<double>(nsamples));
  s.rms_loo = std::sqrt(sl / static_cast<double>(nsamples));
  return s;
}

}  // namespace zan::hartab
