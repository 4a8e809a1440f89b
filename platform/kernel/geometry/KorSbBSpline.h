// KorSbBSpline: the kernel's abstract break-point interface of a B-spline basis
// (degree, breakpoint values with multiplicities, clamped or periodic ends).
// Implemented by KorSbQrtBSpline and by thin adapters over foreign knot data.
#pragma once

#include <cstddef>

#include "KorGeometryExport.h"

class KOR_GEOMETRY_API KorSbBSpline {
 public:
  virtual ~KorSbBSpline() = default;
  virtual int degree() const = 0;
  virtual size_t n_bp() const = 0;
  // Number of coefficients: the sum of the multiplicities of breakpoints 1 to
  // n_bp - 1 (the first breakpoint is not counted; 0 with fewer than two).
  virtual size_t n_coeff() const = 0;
  virtual double bp_val(size_t i) const = 0;
  virtual int bp_mult(size_t i) const = 0;
  virtual bool is_clamped() const = 0;
  virtual bool is_periodic() const = 0;
};
