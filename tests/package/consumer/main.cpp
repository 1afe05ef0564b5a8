// A little of every installed library, through its installed headers.
#include <array>
#include <string>

#include "cla/cla.hpp"
#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"
#include "library/general/model/names.hpp"
#include "library/general/symmetry/symop.hpp"
#include "library/math/inverse.hpp"
#include "zan/fourier_table.hpp"

int main(int argc, char** argv) {
  zan::cla::cla_set_command_line(argc, argv);
  zan::cla::cla_init();
  double a[4] = {4.0, 0.0, 0.0, 2.0}, c[4];
  // The inverse of diag(4, 2) is diag(0.25, 0.5); c[0] and c[3] are the diagonal in either storage
  // order.
  zan::math::inverse(a, c, 2);
  std::string s = "inverse";
  zan::put_f(s, c[0], 7, 4);
  zan::put_f(s, c[3], 7, 4);
  zan::out().line(s);
  s = "det";
  zan::put_f(s, zan::sym::detop(zan::sym::identity_op), 5, 2);
  zan::out().line(s);
  zan::out().line(zan::model::namematch("CA", "C?") ? "match T" : "match F");
  // A table has (2H+1)^2 coefficients, so a single one means H = 0.
  const zan::FourierTable t(std::array<double, 1>{1.5});
  s = "table";
  zan::put_f(s, t(10.0, 20.0), 7, 4);
  zan::put_f(s, t.with_gradient(10.0, 20.0).df_da, 7, 4);
  zan::out().line(s);
  // The status is 0 whatever was computed; the results show only in the printed lines.
  zan::terminate_process(0);
}
