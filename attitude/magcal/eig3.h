// Eigenvectors of a general real 3x3 matrix in complex arithmetic: the complex
// QZ method (balancing by permutation, Hessenberg reduction, single-shift QZ
// iteration, back substitution) with the second matrix of the pencil fixed at
// the identity, so every step that would touch it is left out.
#pragma once

#include <array>

namespace magcal {

struct Complex {
    double re;
    double im;
};

// Column-major complex 3x3 matrix: element (i, j) at i + 3 j.
using ComplexMatrix3 = std::array<Complex, 9>;

// The three eigenvectors of the column-major real matrix a, as the columns of
// the result, each of unit Euclidean length (up to a factor of modulus 1), in
// the order of the diagonal of the triangular form. A non-finite entry, or an
// iteration that does not converge, gives NaN in every entry.
ComplexMatrix3 EigGeneral3(const std::array<double, 9>& a);

// Single-shift complex QZ iteration on rows and columns ilo..ihi (counted from
// 1) of the upper Hessenberg matrix h, left upper triangular; the right
// rotations are accumulated into z and the diagonal is written to alpha.
// Returns false when the iteration limit of 30 per active row is reached.
bool QzIterate3(ComplexMatrix3& h, ComplexMatrix3& z, int ilo, int ihi, std::array<Complex, 3>& alpha);

// Plane rotation [c s; -conj(s) c] (c real) with [c s; -conj(s) c] (f, g) = (r, 0).
struct Givens {
    double c;
    Complex s;
    Complex r;
};
Givens ComplexGivens(Complex f, Complex g);

// Principal square root.
Complex ComplexSqrt(Complex z);

// z / d for a real d, keeping a zero part exactly zero.
Complex ComplexDivReal(Complex z, double d);

}  // namespace magcal
