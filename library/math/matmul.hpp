// Matrix products with a dimension check, and transposition, in 4-byte and
// 8-byte twins.  Column-major storage, each matrix's leading dimension its
// number of rows.  C must not share storage with A or B.
#pragma once

namespace zan::math {

// C (m x q) = A (m x n) * B (p x q); n != p is an internal error.  Each
// entry is summed from 0 over k in increasing order, in the routine's own
// precision.
void matmul(const float* A, int m, int n, const float* B, int p, int q, float* C);
void matmul8(const double* A, int m, int n, const double* B, int p, int q, double* C);

// B (n x m) = A (m x n) transposed.
void transpose(const float* A, float* B, int m, int n);
void transpose8(const double* A, double* B, int m, int n);

}  // namespace zan::math
