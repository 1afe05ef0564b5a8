/*
 * Fills the machine-constant table by halving in each precision; the members stay 0 until
 * `initmath` has run.
 */
#include "library/math/mathconst.hpp"

namespace zan::math {

Math math;

namespace {

// volatile keeps each step in its own precision.
template <class T>
T smallest_by_halving() {
  T last = 1;
  volatile T a = 1;
  while (a > T(0)) {
    last = a;
    a = a / T(2);
  }
  return last;
}

template <class T>
T epsilon_by_halving() {
  volatile T e = 1;
  volatile T sum = T(1) + e;
  while (sum != T(1)) {
    e = e / T(2);
    sum = T(1) + e;
  }
  // The loop stops one halving too far, so the doubled value is the last that still changed 1.
  return e + e;
}

}  // namespace

void initmath() {
  math.tiny4 = smallest_by_halving<float>();
  math.tiny8 = smallest_by_halving<double>();
  math.eps4 = epsilon_by_halving<float>();
  math.eps8 = epsilon_by_halving<double>();
}

}  // namespace zan::math
