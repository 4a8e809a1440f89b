// The library's shared pseudo-random sequence and the tolerant comparison of
// doubles. The four random functions advance one process-wide state by one
// step per call; the sequence depends only on the number and order of the
// calls made since the library was loaded (state 0 at load, no seeding).
// Nothing here is locked: callers on several threads must serialise.
#pragma once

#include "BLIXutlExport.h"

// u * (b - a) + a with u in [0, 32768/32769] of the next step.
BLIX_UTL_API double random_value(double a, double b);
// u * n truncated towards zero: 0..n-1 for n >= 1.
BLIX_UTL_API int random_switch(int n);
// a..b-1 for b > a (the upper bound is exclusive); a when b <= a + 1.
BLIX_UTL_API int random_integer(int a, int b);
// True when the next step's u * 2000, truncated, is odd.
BLIX_UTL_API bool coin();

// Number of leading decimal digits on which a and b agree (0..14).
BLIX_UTL_API int precision(double a, double b);
// Absolute test when either value is within 1e-20 of zero; otherwise the
// absolute or the relative difference within tolerance. Only a difference
// greater than the tolerance rejects, so NaN is never rejected.
BLIX_UTL_API bool same_value(double a, double b, double tolerance);
// same_value pairwise for i = 0..n-1; true for n <= 0.
BLIX_UTL_API bool same_values(int n, const double* x, const double* y, double tolerance);
