// KorXgMovingFrame: a frame moving along a spine (BLIXkorxg). The spine is the
// first curve given; the frame's axis 2 is the spine's unit tangent, axes 0
// and 1 span the plane normal to it (axis 1 = tangent x axis 0).
//
// Choices callers rely on:
// - With supports (faces, shells' faces or surfaces given as entities), axis
//   0 is the normal of the support nearest to the spine point (at its closest
//   point, oriented faces honoured), made normal to the tangent; where that
//   fails (no support within reach, a normal along the tangent) the
//   rotation-minimising frame below is used.
// - Without supports, axis 0 is rotation-minimising: it starts as the unit
//   vector Kor3d_orthogonal_vector gives for the start tangent and is carried
//   along the spine by double reflections at steps of `step` times the
//   parameter range (the last step ending at the asked parameter).
// - `reach`: a support gives the normal only within reach x spine length of
//   the spine point. `tolerance`: a spine shorter than it is refused. The
//   flag is accepted for the caller's signature; mode 1 is the only mode.
// - status: 0 built; 1 no spine curve; 2 a degenerate spine (shorter than
//   the tolerance, or a vanishing tangent); 3 another mode or a step outside
//   (0, 1].
// - The frame keeps the spine's pieces, not its edges' curves: the wire the
//   first curve was made from must outlive the frame.
// - get_param: the parameter of the spine point nearest to the point
//   (searched over the whole spine); false for a non-finite point.
#pragma once

#include <vector>

#include "KorAnalysisExport.h"
#include "KorArray.h"
#include "KorCgCurve.h"

class KorCgEntity;
class KorXgPiecewiseCurve;

class KOR_ANALYSIS_API KorXgMovingFrame : public KorCgCurveDefaultEval {
 public:
  KorXgMovingFrame(double step, double reach, double tolerance, const KorArray<KorXgPiecewiseCurve*>& curves,
                   const KorArray<KorCgEntity*>& supports, int& status, bool flag, int mode);
  ~KorXgMovingFrame() override;
  KorXgMovingFrame(const KorXgMovingFrame&) = delete;
  KorXgMovingFrame& operator=(const KorXgMovingFrame&) = delete;

  bool is_valid() const { return valid_; }
  bool get_param(const Kor3dPoint& point, double& t, bool flag) const;
  bool local_frame(double t, Kor3dCoordSys& frame, const Kor3dCoordSys* previous) const;

  double start_param() const override;
  double end_param() const override;
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* point, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr,
                Kor3dVector* d3 = nullptr) const override;

 private:
  bool support_normal(const Kor3dPoint& at, Kor3dVector& normal) const;
  Kor3dVector carried_normal(double t) const;

  KorXgPiecewiseCurve* spine_ = nullptr;  // a copy of the first curve's pieces
  std::vector<const KorCgEntity*> supports_;
  double step_ = 0.02, reach_ = 0.1, length_ = 0.0;
  bool valid_ = false;
};
