// Piecewise spline functions (BLIXkorxb): KorXbPiecewiseQrt2Spline, surface
// spline functions joined one after the other, and KorXbPiecewiseQrt1Spline,
// an isoline of one; their sort and the sampling parameters of an isoline.
//
// Choices callers rely on:
// - Parameter directions: 0 is u, 1 is v. Pieces are appended with the
//   constant-parameter kind 1 (KorConstV): they follow each other in v, each
//   covering its own v range; u ranges may differ. Other kinds are refused.
// - isoline(1, t): the line in u of the piece whose v range holds t (the
//   later piece at a joint; t is clamped to the whole v range).
// - Spline functions of dimension 4 are homogeneous (w x, w y, w z, w):
//   evaluate divides by w.
// - korxb_piecewise_sort_surfaces orders the list by the start of direction
//   1, then of direction 0 (stable); false for a null entry or an empty list.
// - korxb_piecewise_approx_param (mode 1, the only mode): per span of the
//   basis degree + 2 evenly spaced parameters, each breakpoint once.
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorAnalysisExport.h"
#include "KorArray.h"
#include "KorResult.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"

class KOR_ANALYSIS_API KorXbPiecewiseQrt1Spline {
 public:
  bool empty() const { return !spline_.is_valid(); }
  const KorSbQrtBSpline& bspline() const { return spline_.qrt_bspline(); }
  const KorSbQrt1Spline& spline() const { return spline_; }
  void set(KorSbQrt1Spline spline) { spline_ = std::move(spline); }
  bool evaluate(double t, KorEvalLimit limit, Kor3dPoint* xyz, Kor3dVector* d1, Kor3dVector* d2, Kor3dVector* d3) const;

 private:
  KorSbQrt1Spline spline_;
};

class KOR_ANALYSIS_API KorXbPiecewiseQrt2Spline {
 public:
  KorXbPiecewiseQrt2Spline() = default;
  ~KorXbPiecewiseQrt2Spline();
  KorXbPiecewiseQrt2Spline(const KorXbPiecewiseQrt2Spline&) = delete;
  KorXbPiecewiseQrt2Spline& operator=(const KorXbPiecewiseQrt2Spline&) = delete;

  // Takes the spline (the handle is cleared); false (the handle kept) for
  // another kind, a null or invalid spline.
  bool append(KorSurfaceParConst kind, KorSbQrt2Spline*& spline);
  std::size_t n_pieces() const { return pieces_.size(); }
  double start_param(int direction) const;
  double end_param(int direction) const;
  KorResult isoline(KorSurfaceParConst kind, double t, KorXbPiecewiseQrt1Spline& out) const;

 private:
  std::vector<KorSbQrt2Spline*> pieces_;  // owned
};

KOR_ANALYSIS_API bool korxb_piecewise_sort_surfaces(std::vector<KorXbPiecewiseQrt2Spline*>& surfaces);
KOR_ANALYSIS_API bool korxb_piecewise_approx_param(const KorSbQrtBSpline& bspline, KorArray<double>& params, int mode);
