// Kernel spline module (KorSb): kernel-wide spline constants and enumerations,
// the free functions on spline bases (discontinuities and the sample
// parameters used to approximate on a basis) and the Gauss-Legendre rules that
// integrate over their polynomial pieces.
#pragma once

#include "KorArray.h"
#include "KorGeometryExport.h"
#include "KorSbBasisFuns.h"

class KorSbBSpline;

namespace KorSb {
// The highest polynomial degree the kernel supports (25: order 26).
KOR_GEOMETRY_API int max_degree();

// How an approximation removes segments when it reduces a spline.
enum RemoveSegmentStrategy { SegmentLengthRanked = 0, UniformlyDistributedSegments = 1 };
}  // namespace KorSb

// Transition quality at a breakpoint of a basis of degree p with multiplicity m:
// the basis is C^(p-m) there. A breakpoint is a discontinuity of quality q when it
// does not reach q: q 0 (DC) none inside, q 1 (C0) m > p, q 2/3 (G1/C1) m >= p,
// q 4/5 (G2/C2) m >= p-1, q 6/7 (G3/C3) m >= p-2, q 8 or more (C_inf, Max)
// every breakpoint. The ends always count: the count includes the first and the
// last breakpoint, so index 0 is the start and index n-1 the end parameter.
KOR_GEOMETRY_API size_t korsb_n_discont(const KorSbBSpline& basis, int quality);
// Parameter of discontinuity k (0 <= k < korsb_n_discont); the end parameter for
// an index beyond the count.
KOR_GEOMETRY_API double korsb_discont_param(const KorSbBSpline& basis, size_t k, int quality);
// Continuity order (p - m) at breakpoint i; a large number for a smooth point.
KOR_GEOMETRY_API int korsb_bp_continuity(const KorSbBSpline& basis, size_t i);

// Sample parameters for an approximation on the basis: every breakpoint once and
// density * (degree + 2) - 1 equally spaced parameters inside every segment, in
// ascending order (density below 1 counts as 1). A basis without a segment gives
// an empty array.
KOR_GEOMETRY_API void korsb_approx_param(const KorSbBSpline& basis, KorArray<double>& params, int density);

// Nodes on [-1, 1] and weights of the n-point Gauss-Legendre rule (n below 1
// counts as 1), exact for polynomials of degree 2n - 1. Each rule is computed
// once and kept for the life of the process; the pointers stay valid that long.
// The cache is not guarded: the kernel runs on one thread.
KOR_GEOMETRY_API void korsb_gauss_legendre(int n, const double*& nodes, const double*& weights);
