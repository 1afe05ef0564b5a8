// Inversion of a square 8-byte matrix by elimination without pivoting.
//
// The result is the contract: every entry of c comes from the same sequence
// of roundings as the plain algorithm (eliminate row by row, then one
// forward and one backward substitution per column of the identity, each
// sum accumulated from zero in its stated order and subtracted once).  The
// work is blocked, vectorised across rows or right-hand sides and split
// over threads without changing any entry's sequence, so a zero or
// vanishing pivot gives exactly the plain algorithm's infinities and
// non-numbers, and the bits never depend on the number of threads.  The
// environment variable ZAN_SIMD ("avx2", "generic") caps the instruction set
// used, so that every path can be tested on one machine; the bits are the
// same on all of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zan::math {

// c = a^-1 for the n x n column-major matrices a and c (no shared storage).
// a is overwritten: it ends holding the factors, the multipliers of L below
// the diagonal and U on and above it.  Uses a team of up to `threads` (how
// many help is the caller's choice); the first form lets the process's
// thread count decide (default_thread_count()).
void inverse(double* a, double* c, std::int64_t n);
void inverse(double* a, double* c, std::int64_t n, int threads);
// The same with `panel` pivots eliminated per pass over the matrix (the
// first form chooses by the order; every width gives the same bits).
void inverse(double* a, double* c, std::int64_t n, int threads, std::int64_t panel);

// x = g^T a^-1 for the vector g (x, g of length n, no shared storage), with
// the bits of inverse followed by matmul8(g, 1, n, c, n, n, x): each entry
// summed from 0 over k in increasing k.  The inverse itself is never
// stored, which saves its n x n storage and a pass over it.  a is
// overwritten as by inverse.
// `work`, when given, is its working storage (inverse_work_bytes(n,
// threads) bytes), so that a caller can obtain it before its threads start.
void inverse_product(double* a, const double* g, double* x, std::int64_t n, int threads,
                     double* work = nullptr);

// Bytes of working storage inverse (or inverse_product) obtains for order
// n with the given number of threads.
std::size_t inverse_work_bytes(std::int64_t n, int threads);

}  // namespace zan::math
