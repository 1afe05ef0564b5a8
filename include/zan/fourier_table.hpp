// Evaluating a coefficient table written by hartab: the two-dimensional real
// Fourier series f(a, b) of two angles in degrees.
//
// Self-contained (the standard library only, C++17): copy it beside the
// table, or take it from the installed package as zan::fourier_table.
//
// The table of order H holds (2H + 1)^2 coefficients c_1, c_2, ... in
// hartab's numbering.  c_1 is the constant (basis value 1); after it come
// pairs, c_j (j even) for 2 cos x and c_{j+1} for -2 sin x with
// x = 2 pi (h a + k b) / 360: first h = 0 with k = 1..H, then each
// h = 1..H with k = -H..H.  So
//   f(a, b) = c_1 + sum over pairs of 2 c_j cos x - 2 c_{j+1} sin x.
// Everything is evaluated in double; hartab fitted with 4-byte phases, and
// the table's 8 decimals bound the agreement with the fitted data anyway.
#ifndef ZAN_FOURIER_TABLE_HPP
#define ZAN_FOURIER_TABLE_HPP

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace zan {

class FourierTable {
 public:
  // f and its partial derivatives per degree of each angle.
  struct Gradient {
    double f;
    double df_da;
    double df_db;
  };

  // A table of `count` coefficients of order hmax; a count other than
  // (2 hmax + 1)^2 or a negative order throws std::invalid_argument.
  FourierTable(const double* coefficients, std::size_t count, int hmax) : hmax_(hmax) {
    if (hmax < 0)
      throw std::invalid_argument("zan::FourierTable: order " + std::to_string(hmax) + " is negative");
    if (hmax > 10000)
      throw std::invalid_argument("zan::FourierTable: order " + std::to_string(hmax) + " is too large");
    const std::size_t side = 2 * static_cast<std::size_t>(hmax) + 1;
    if (count != side * side) {
      throw std::invalid_argument("zan::FourierTable: order " + std::to_string(hmax) + " needs " +
                                  std::to_string(side * side) + " coefficients, not " +
                                  std::to_string(count));
    }
    if (count > 0 && coefficients == nullptr)
      throw std::invalid_argument("zan::FourierTable: no coefficients");
    setup(coefficients);
  }

  // A compiled-in table, its order taken from its size: a size that is no
  // odd square does not compile.
  template <std::size_t N>
  explicit FourierTable(const std::array<double, N>& coefficients) : hmax_(order_of<N>()) {
    static_assert(order_of<N>() >= 0, "a hartab table holds (2 hmax + 1)^2 coefficients");
    setup(coefficients.data());
  }

  int hmax() const { return hmax_; }

  // f at angles a and b in degrees.
  double operator()(double a, double b) const { return sums(a, b, false).f; }

  // f with its partial derivatives per degree.
  Gradient with_gradient(double a, double b) const {
    const Sums s = sums(a, b, true);
    return Gradient{s.f, s.da * kRadian, s.db * kRadian};
  }

  // out[i] = f(a[i], b[i]) for i < count.
  void evaluate(std::size_t count, const double* a, const double* b, double* out) const {
    for (std::size_t i = 0; i < count; ++i) out[i] = (*this)(a[i], b[i]);
  }

 private:
  static constexpr double kRadian = 3.14159265358979323846 / 180.0;

  template <std::size_t N>
  static constexpr int order_of() {
    for (std::size_t side = 1; side * side <= N; side += 2) {
      if (side * side == N) return static_cast<int>((side - 1) / 2);
    }
    return -1;
  }

  struct Sums {
    double f, da, db;
  };

  // The pairs stored row by row, h = 0 with k = 1..H, then h = 1..H with
  // k = -H..H, each as (2 c_cos, -2 c_sin): the weights of cos x and sin x.
  void setup(const double* c) {
    const std::size_t side = 2 * static_cast<std::size_t>(hmax_) + 1;
    const std::size_t n = side * side;
    constant_ = c[0];
    weights_.resize(n - 1);
    for (std::size_t j = 1; j + 1 < n; j += 2) {
      weights_[j - 1] = 2.0 * c[j];
      weights_[j] = -2.0 * c[j + 1];
    }
  }

  // cos and sin of m t for m = 0..H by angle addition from cos t and sin t:
  // two library calls instead of 2H, and an error that grows only as m ulp.
  static void multiples(double t, int hmax, double* c, double* s) {
    c[0] = 1.0;
    s[0] = 0.0;
    if (hmax == 0) return;
    const double c1 = std::cos(t), s1 = std::sin(t);
    c[1] = c1;
    s[1] = s1;
    for (int m = 2; m <= hmax; ++m) {
      c[m] = c[m - 1] * c1 - s[m - 1] * s1;
      s[m] = s[m - 1] * c1 + c[m - 1] * s1;
    }
  }

  // Row h contributes cos(h a) A + sin(h a) B with A = sum (wc ck + ws sk)
  // and B = sum (ws ck - wc sk) over its k (ck, sk of k b), since
  // cos(ha + kb) and sin(ha + kb) split that way; the derivatives use the
  // same sums, weighted by h or k.
  Sums sums(double a, double b, bool gradient) const {
    const int H = hmax_;
    Sums s{constant_, 0.0, 0.0};
    if (H == 0) return s;
    // Scratch on the stack for the usual orders, else on the heap.
    constexpr int kSmall = 64;
    double small[4 * (kSmall + 1)];
    std::vector<double> large;
    double* buf = small;
    if (H > kSmall) {
      large.resize(4 * (static_cast<std::size_t>(H) + 1));
      buf = large.data();
    }
    double* ca = buf;
    double* sa = ca + H + 1;
    double* cb = sa + H + 1;
    double* sb = cb + H + 1;
    multiples(a * kRadian, H, ca, sa);
    multiples(b * kRadian, H, cb, sb);

    const double* w = weights_.data();
    // h = 0, k = 1..H: cos(0) = 1, sin(0) = 0.
    for (int k = 1; k <= H; ++k, w += 2) {
      s.f += w[0] * cb[k] + w[1] * sb[k];
      if (gradient) s.db += k * (w[1] * cb[k] - w[0] * sb[k]);
    }
    for (int h = 1; h <= H; ++h) {
      double A = 0.0, B = 0.0, Ak = 0.0, Bk = 0.0;
      // k = -H..-1: cos(k b) = cos(|k| b), sin(k b) = -sin(|k| b).
      for (int m = H; m >= 1; --m, w += 2) {
        const double x = w[0] * cb[m] - w[1] * sb[m];
        const double y = w[1] * cb[m] + w[0] * sb[m];
        A += x;
        B += y;
        if (gradient) {
          Ak -= m * x;
          Bk -= m * y;
        }
      }
      for (int k = 0; k <= H; ++k, w += 2) {
        const double x = w[0] * cb[k] + w[1] * sb[k];
        const double y = w[1] * cb[k] - w[0] * sb[k];
        A += x;
        B += y;
        if (gradient) {
          Ak += k * x;
          Bk += k * y;
        }
      }
      s.f += ca[h] * A + sa[h] * B;
      if (gradient) {
        s.da += h * (ca[h] * B - sa[h] * A);
        s.db += ca[h] * Bk - sa[h] * Ak;
      }
    }
    return s;
  }

  int hmax_;
  double constant_ = 0.0;
  std::vector<double> weights_;
};

}  // namespace zan

#endif  // ZAN_FOURIER_TABLE_HPP
