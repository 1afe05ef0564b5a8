// The unit cell and the four coordinate systems of the suite: blank
// (fractional), "G" (grid units), "C" (Cartesian, c along Z, X along a*) and
// "B" (Cartesian, a along X, Z along c*).  The cell and its derived matrices
// live in `crystal` (crystal.hpp); the conversions change only the caller's
// data.  Everything is 4-byte arithmetic, so results match to the bit
// wherever the same cell is used.
#pragma once

#include <cstdint>
#include <span>

#include "library/general/symmetry/crystal.hpp"

namespace zan::sym {

// Stores the cell and everything derived from it and marks it set.  A cell
// that cannot exist (length <= 0, angle outside (0, 180), an angle set with
// no volume, a value that is not a finite number) ends the run with a report.
void celmak(float a, float b, float c, float alpha, float beta, float gamma);

// (sin theta / lambda)^2 = 1/(4 d^2) of reflection (h, k, l).
float getrsl(std::int32_t h, std::int32_t k, std::int32_t l);

// Resets the resolution settings, which only the programs interpret.
void clrrsl();

// A point, converted in place.  Codes are blank, "B", "C" or "G" in either
// case; equal codes return at once, before any cell or grid is needed.
void fixcor(std::span<float, 3> xyz, char from, char to);

// A gradient (derivatives by the three coordinates), converted in place;
// gradients transform with the transposed matrices, and "B" has none.
void fixgrd(std::span<float, 3> g, char from, char to);

// The matrix of a linear map (by columns), converted in place by similarity;
// grid units count as fractional, since a map is the same in both.
void fixmat(std::span<float, 9> m, char from, char to);

// A curvature record (15 second derivatives by x, y, z, p4, p5, stored by
// diagonals), from fractional or grid units to "C" only; other targets
// leave it unchanged.
void fixcrv(std::span<float, 15> crv, char from, char to);

}  // namespace zan::sym
