// Vectors of n-space held in KorArray<double> (the dimension is the size):
// lengths, distances, products, sums, linear combinations, coordinate
// vectors, the common tolerance md_epsilon and two Gram-Schmidt steps on raw
// vector storage (vector j starts ld doubles after vector j - 1). Invalid
// input gives the empty array.
#pragma once

#include "BLIXutlExport.h"
#include "KorArray.h"

// The tolerance of the whole n-dimensional test geometry: 1e-14.
BLIX_UTL_API double md_epsilon();
BLIX_UTL_API double md_length(const KorArray<double>& x);
// Sizes that differ report a soft assertion; the distance is taken over the
// components both arrays have.
BLIX_UTL_API double md_distance(const KorArray<double>& x, const KorArray<double>& y);
// Scales x to unit length; false when its length was 0.
BLIX_UTL_API bool md_normalize(KorArray<double>& x);
// Sizes that differ report a soft assertion; the product runs over the
// components both arrays have.
BLIX_UTL_API double md_scalar_product(const KorArray<double>& x, const KorArray<double>& y);
// Coordinate axis e_i of n-space; empty unless 0 <= i < n.
BLIX_UTL_API KorArray<double> md_axis(int n, int i);
// n zeros (empty for n <= 0).
BLIX_UTL_API KorArray<double> md_origin(int n);
BLIX_UTL_API KorArray<double> md_ortho_vector(const KorArray<double>& x);
BLIX_UTL_API KorArray<double> md_sum(const KorArray<double>& x, const KorArray<double>& y);
BLIX_UTL_API KorArray<double> md_difference(const KorArray<double>& x, const KorArray<double>& y);
// Exterior product as its n(n-1)/2 components, from index m-1 down with an
// alternating sign: the cross product for n = 3, x0*y1 - x1*y0 for n = 2.
BLIX_UTL_API KorArray<double> md_vector_product(const KorArray<double>& x, const KorArray<double>& y);
BLIX_UTL_API KorArray<double> md_lincomb(double a, const KorArray<double>& x);
BLIX_UTL_API KorArray<double> md_lincomb(double a, const KorArray<double>& x, double b, const KorArray<double>& y);
BLIX_UTL_API KorArray<double> md_lincomb(double a, const KorArray<double>& x, double b, const KorArray<double>& y,
                                         double c, const KorArray<double>& z);

// One classical Gram-Schmidt step of v against k orthonormal vectors (taken
// as such, not checked): out = v minus its projections, normalised. False
// with out all zeros when the remainder is shorter than eps.
BLIX_UTL_API bool GramSchmidt(int n, int k, double eps, int ld, const double* basis, const double* v, double* out);
// A unit vector orthogonal to k orthonormal vectors, started from the
// coordinate axis least represented in their span (the first one with the
// smallest weight below 1, else e_0).
BLIX_UTL_API bool GramSchmidt(int n, int k, int ld, const double* basis, double* out);
