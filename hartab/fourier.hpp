// The Fourier series of hartab: the coefficient index map, the basis values
// and the normal equations with their leave-one-out downdate.
//
// The equations are the contract: every entry is the exact sequence of
// 4-byte terms and 8-byte sums the plain loops over (j, k) and samples give.
// The fast forms here compute each sample's basis once, vectorise across
// entries and split entries (never samples) over threads, so their bits are
// the plain loops' bits whatever the number of threads or instruction set
// (ZAN_SIMD = "avx2" or "generic" caps the latter, for tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zan::hartab {

// One row of the sample table `atable`: two angles in degrees and a value.
struct Sample {
  float a, b, v;
};

// Frequency h of coefficient j (1-based) in a series of order hmax.
int index2h(int hmax, int j);
// Frequency k of coefficient j.
int index2k(int hmax, int j);
// Whether coefficient j multiplies the cosine (j = 1 or even) or the sine.
bool is_real(int j);

// 2 cos x for the term of j, x the 4-byte phase of the first ndim angles.
float dkadh(int ndim, int hmax, int j, const float* angles);
// -2 sin x, same phase.
float dkbdh(int ndim, int hmax, int j, const float* angles);

// The index map in four components, for series over up to four angles;
// (-200, -200, -200, -200) marks a number past the last coefficient.
std::array<int, 4> index2hkl(int ndim, int hmax, int j);

// The gradient (n) and normal matrix (n x n, column-major) of the restrained
// fit to the samples, n = (2 hmax + 1)^2, with the restraint weight wt.
// `work`, when given, is its storage (calc_derivatives_work_bytes(hmax,
// threads) bytes, obtained before the caller's threads start); else it
// obtains its own.
void calc_derivatives(std::int64_t nsamples, const Sample* atable, int hmax, float wt, double* first,
                      double* second, int threads, float* work = nullptr);

// The equations without sample s: first/second as calc_derivatives left
// them, minus exactly what s contributed (the restraint stays).  `basis`
// (n floats) and `scaled` (n doubles), when given, are its storage for the
// sample's basis values, so that a caller can obtain them before its
// threads start; else it obtains its own.
void perturb_derivatives(const Sample& s, int hmax, const double* first, const double* second,
                         double* newfirst, double* newsecond, int threads, float* basis = nullptr,
                         double* scaled = nullptr);

// Bytes calc_derivatives obtains beyond first and second, for the memory
// check made before anything is written.
std::size_t calc_derivatives_work_bytes(int hmax, int threads);

}  // namespace zan::hartab
