// FeatureModelingServices: the modelling-geometry services of the feature
// models on a pair of kernel entities (two spline faces or two edges on
// spline curves): Greville abscissae, difference vectors in local frames at
// the Greville points, the local frames themselves, and the B-spline
// structure of the second entity.
//
// Choices callers rely on:
// - Greville abscissae: computation 0 the first entity's, 1 the second's
//   (the mean of the degree inner knots of each control point); for a curve
//   the V array is emptied.
// - Transform identifiers (DetermineTransformID): 0 surface frames, 1 curve
//   frames; 7 stands for "not determined yet" and is refused by the frames.
// - Surface frame at (u, v): origin S(u, v), axes Su, N x Su, N (unit, N the
//   unit surface normal Su x Sv). Curve frame at t: origin C(t), axis 0 the
//   unit tangent, axes 1 and 2 carried from the previous frame by the double
//   reflection (rotation-minimising); without a previous frame axis 1 is the
//   unit vector orthogonal to the tangent that Kor3d_orthogonal_vector
//   gives.
// - ComputeDiffVectors: at each Greville parameter of the second entity (U
//   outer, V inner) the second's point minus the first's point at the
//   proportional parameter (same fractions of the two ranges), in the first's
//   frame there; curves carry their frames along the points in order.
// - GetNormalFlag: the first entity is a face reversed to its shell normal;
//   the local vectors are then negated, in both directions.
// - The boundary objects are kept for the callers' signature; the services
//   work on the whole entities.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorModellingExport.h"
#include "KorUVPar.h"

class KorCgEntity;
class KorCgCurve;
class KorCgSurface;

class KOR_MODELLING_API FeatureModelingServices {
 public:
  enum TransformID : int { SurfaceFrames = 0, CurveFrames = 1, Undetermined = 7 };

  FeatureModelingServices(const KorCgEntity* first, const KorCgEntity* second);

  void SetBoundaryObjects(const KorArray<KorCgEntity*>& boundaries, int mode);
  // False when the entities (those given) are not all spline faces or all
  // edges on spline curves.
  bool DetermineTransformID(int& id) const;
  bool CalculateGrevilleAbscissae(KorArray<double>& u, KorArray<double>& v, int computation,
                                  const KorCgEntity* entity) const;
  bool ComputeDiffVectors(const KorArray<double>& u, const KorArray<double>& v, int id,
                          KorArray<Kor3dVector>& vectors) const;
  bool GetNormalFlag() const;
  // The frame of a surface at uv (no previous frame used) or of a curve at t
  // (carried from `previous` when given).
  static bool GetFrame(const KorCgSurface* surface, const KorUVPar& uv, Kor3dCoordSys& frame,
                       const Kor3dCoordSys* previous, int id);
  static bool GetFrame(const KorCgCurve* curve, double t, Kor3dCoordSys& frame, const Kor3dCoordSys* previous, int id);
  bool FillOrdersBreaksAndMults(int& order_u, int& order_v, KorArray<double>& breaks_u, KorArray<double>& breaks_v,
                                KorArray<int>& mults_u, KorArray<int>& mults_v) const;

 private:
  const KorCgEntity* first_;
  const KorCgEntity* second_;
  KorArray<KorCgEntity*> boundaries_;
};
