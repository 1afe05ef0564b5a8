/*
 * Lists the symmetry copies of the model that may lie near it. The box of the defined atoms is
 * reduced to a centre and radius, the centre is put through each operator, centring and cell
 * shift, and a copy is kept when its centre lands within reach of the original. The model is left
 * in system 'C'.
 */
#include "library/general/model/symcopies.hpp"

#include <array>
#include <cmath>

#include "library/general/diag/report.hpp"
#include "library/general/model/registry.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/symcode.hpp"

namespace zan::model {

void generatesyc(std::int32_t& head) {
  sym::Transformation& t = sym::transformation;
  // Entry 1 stands for the identity and is in place before the early returns, so the caller gets a
  // valid list even without atoms.
  head = 1;
  t.sycnext[1] = -1;
  if (atoms.natm == 0) return;
  setcor('C');

  std::array<float, 3> lo, hi;
  const bool any = definedbox(lo, hi);
  // No defined atom gives no box: the start values would make every copy
  // of the cells around the origin pass.  The identity alone.
  if (!any) return;

  float centre[3];
  for (int c = 0; c < 3; ++c) centre[c] = (lo[c] + hi[c]) / 2.0f;
  float radius = sym::distance(centre, lo.data());
  // The radius is half the box diagonal: 20 gives a reach of 31, while a single atom counts as 10
  // and gives 15.5.
  if (radius < 10.0f) radius = 10.0f;
  const float reach = 1.55f * radius;

  float f[3] = {centre[0], centre[1], centre[2]};
  sym::fixcor(f, 'C', ' ');
  if (std::fabs(f[0]) > 1.0f || std::fabs(f[1]) > 1.0f || std::fabs(f[2]) > 1.0f)
    diag::warning(far_from_origin_message);

  const sym::Crystal& x = sym::crystal;
  for (std::int32_t k = 1; k <= x.nops; ++k) {
    const sym::SymOp& op = sym::opat(x.ops.data(), k);
    float p[3];
    sym::applyop(op, f, p);
    for (std::int32_t j = 1; j <= x.ncen; ++j) {
      const sym::Centring& cen = x.cen[static_cast<std::size_t>(j - 1)];
      // Centrings are held in twelfths of a cell, so 6 means 0.5.
      const float e1 = cen[0] / 12.0f, e2 = cen[1] / 12.0f, e3 = cen[2] / 12.0f;
      for (int mx = -3; mx <= 3; ++mx) {
        const float dx = e1 + static_cast<float>(mx);
        for (int my = -3; my <= 3; ++my) {
          const float dy = e2 + static_cast<float>(my);
          for (int mz = -3; mz <= 3; ++mz) {
            const float dz = e3 + static_cast<float>(mz);
            float q[3] = {p[0] + dx, p[1] + dy, p[2] + dz};
            sym::fixcor(q, ' ', 'C');
            if (sym::distance(q, centre) > reach) continue;
            // The unshifted first operator is already entry 1.
            if (k == 1 && dx == 0.0f && dy == 0.0f && dz == 0.0f) continue;

            sym::SymOp c = op;
            c.t(1) += dx;
            c.t(2) += dy;
            c.t(3) += dz;
            sym::fixmat(std::span<float, 9>(c.e.data(), 9), ' ', 'C');
            sym::fixcor(std::span<float, 3>(c.e.data() + 9, 3), ' ', 'C');
            sym::SycName name;
            sym::namesym(k, name, head);
            sym::maksyc(name, head, c, 0.0f, 0.0f);
            t.sycsgop[sym::getsyc(name, head)] = k;
          }
        }
      }
    }
  }
}

}  // namespace zan::model
