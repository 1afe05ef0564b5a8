// Rotation matrices and a point-in-cylinder test, in 4-byte floats with
// angles in degrees.  Matrices are 3 x 3, nine floats by columns.  Every
// rotation here is the transpose of the usual active one: about z by a
// positive angle it is (cos, sin, 0; -sin, cos, 0; 0, 0, 1) row by row, so
// applied to a fixed point it gives its coordinates in axes turned by the
// angle.
#pragma once

#include <string_view>

namespace zan::math {

// Rotation about the coordinate axis named by the first character of axis:
// "X", "Y" or "Z" (upper case only); anything else is an internal error.
void getrotmat(std::string_view axis, float angle, float* m);

// Rotation about the unit vector u (three floats).  u is not normalised, so
// a vector of another length gives a matrix that is not a rotation.
void buildaxis(const float* u, float angle, float* m);

// R3 * (R2 * R1) from the axis rotations of a1, a2, a3 in the named
// convention, an 8-character field: "CROWTHER" (Z, Y, Z), "HUBER   " (Z, X,
// Y), "ROSSMANN" (Z, X, Z).  Shorter text is blank-filled; longer text, or
// any other name or letter case, is an internal error.
void buildeuler(float a1, float a2, float a3, std::string_view convention, float* m);

// True when p lies strictly inside the finite cylinder of radius r whose axis
// runs from a to b; points on either end plane are outside, and an axis
// shorter than 0.001 contains nothing.
bool insidecylinder(const float* a, const float* b, float r, const float* p);

}  // namespace zan::math
