// Built as C++17 (see CMakeLists.txt): the evaluator compiles on its own.
#include "zan/fourier_table.hpp"

#include <array>

double fourier_table_cxx17_check(double a, double b) {
  const zan::FourierTable t(std::array<double, 9>{1.0, 0.5, 0.25, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  return t(a, b) + t.with_gradient(a, b).df_da;
}
