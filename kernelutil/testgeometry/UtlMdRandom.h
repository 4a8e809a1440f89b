// Random test geometry of n-space and random spline data, all drawn from the
// shared sequence of UtlRandom.h: the order of the draws of every function is
// part of its behaviour (the same calls after loading give the same data).
// RndPlgGen generates a polygon in cylindrical (r, phi, h) coordinates from a
// start to an end point within step and value bounds.
#pragma once

#include "BLIXutlExport.h"
#include "KorArray.h"
#include "KorLaDblMat.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrtBSpline.h"
#include "UtlMdOnFrame.h"
#include "UtlMdSubSpace.h"

// n values, each random_value(a, b), in order.
BLIX_UTL_API KorArray<double> random_point(int n, double a, double b);
// Every element of the list becomes random_point(n, a, b), in order.
BLIX_UTL_API void random_point(int n, KorArray<KorArray<double>>& list, double a, double b);
// A random direction (uniform over the cube) with length |length|; for
// n <= 0 a soft assertion and the empty array.
BLIX_UTL_API KorArray<double> random_vector(int n, double length);
// A random unit vector orthogonal to the frame (zeros when it is complete).
BLIX_UTL_API KorArray<double> random_normal(const MdOrthoFrame& F);
BLIX_UTL_API KorArray<double> random_normal(const MdAffSubSpace& S);
// F = MdOrthoFrame(b, M) with the leading a x a block of M drawn (a random
// complete frame for a = b); nothing unless 0 <= a <= b.
BLIX_UTL_API void random_ortho_frame(MdOrthoFrame& F, int a, int b);
// m random axes after the existing ones (the empty frame when k + m > n).
BLIX_UTL_API void add_random_axes(MdOrthoFrame& F, int m);
BLIX_UTL_API void random_affine_map(MdAffineMap& g, int n);
BLIX_UTL_API void random_rigid_motion(MdAffineMap& g, int n);
// A random k-dimensional subspace inside the first m axes of n-space;
// nothing unless 0 <= k <= m <= n.
BLIX_UTL_API void random_subspace(MdAffSubSpace& S, int k, int m, int n);
// A random clamped basis with nbp breakpoints (uniform: 0..nbp-1) and inner
// multiplicities mult_min..mult_max. Bad arguments report soft assertions and
// leave a basis the kernel refuses.
BLIX_UTL_API void random_bspline(KorSbQrtBSpline& B, int degree, int nbp, int mult_min, int mult_max, bool uniform);
// The n (r, phi, h) columns of RPhiH as n points of d-space (cylindrical
// coordinates for d = 3). Bad arguments report a soft assertion and leave
// out unchanged.
BLIX_UTL_API void random_polygon(KorArray<double>& out, int d, int n, const KorLaDblMat& RPhiH);
// A random control polygon of the given length whose centroid lies at the
// distance |distance| from the origin.
BLIX_UTL_API void random_qrt1spline(KorSbQrt1Spline& S, double distance, double length);

class BLIX_UTL_API RndPlgGen {
 public:
  // n points from start to end (3 values each: r, phi, h). n < 2, or a start
  // or end of another size, report a soft assertion; such a generator is
  // complete at once and next_point changes nothing. With n >= 2 its first
  // and last columns still hold start and end (missing components 0, values
  // beyond the third ignored) and the columns between stay 0.
  RndPlgGen(int n, const KorArray<double>& start, const KorArray<double>& end, double spread_r, double spread_phi,
            double spread_h);
  RndPlgGen(const RndPlgGen&) = default;
  RndPlgGen& operator=(const RndPlgGen&) = default;
  ~RndPlgGen() = default;

  bool is_complete() const;
  // Places the next point; a, b and c in [0, 1] choose the steps in r, phi
  // and h between their bounds.
  void next_point(double a, double b, double c);
  const KorLaDblMat& RPhiHMat() const { return H_; }

 private:
  struct Bounds {
    double step_min = 0, step_max = 0, value_min = 0, value_max = 0;
  };
  double next_value(int row, double a, const Bounds& b) const;

  int count_ = 0;
  bool complete_at_once_ = false;  // misused: no points are placed
  [[maybe_unused]] double spread_r_ = 0, spread_phi_ = 0, spread_h_ = 0;
  Bounds r_, phi_, h_;
  KorLaDblMat H_;
};
