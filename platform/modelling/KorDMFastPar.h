// KorDMFastCurvePar and KorDMFastSurfacePar: a parameter found once on an
// entity (the entity it is bound to) that then evaluates on another entity of
// the same kind at the same parameter value, without searching again. The
// reference relations of the global modeller bind them to a reference's first
// entity slot and evaluate them on its second.
//
// The flag `position_only` says what the parameter is asked for: the position
// alone (true), or also the unit normal and the first partials of a surface
// (false; evaluate_frame). Either way evaluation is exact on the entity given.
#pragma once

#include "KorDMGeometry.h"
#include "KorModellingExport.h"

class KOR_MODELLING_API KorDMFastCurvePar : public KorDMCurvePar {
 public:
  // The entity is not owned; it only names where the parameter was found.
  KorDMFastCurvePar(double t, const KorCgEntity* bound_entity, bool position_only = true)
      : KorDMCurvePar(t), bound_(bound_entity), position_only_(position_only) {}
  KorDMFastCurvePar* clone() const override { return new KorDMFastCurvePar(*this); }
  const KorCgEntity* get_bound_entity() const { return bound_; }
  bool is_position_only() const { return position_only_; }
  // Position and first derivative on a curve at the parameter (false, outputs
  // untouched, for another entity or a non-finite parameter).
  bool evaluate_tangent(const KorCgEntity& entity, Kor3dPoint& point, Kor3dVector& tangent) const;

 private:
  const KorCgEntity* bound_;
  bool position_only_;
};

class KOR_MODELLING_API KorDMFastSurfacePar : public KorDMSurfacePar {
 public:
  KorDMFastSurfacePar(const KorUVPar& uv, const KorCgEntity* bound_entity, bool position_only = true)
      : KorDMSurfacePar(uv), bound_(bound_entity), position_only_(position_only) {}
  KorDMFastSurfacePar* clone() const override { return new KorDMFastSurfacePar(*this); }
  const KorCgEntity* get_bound_entity() const { return bound_; }
  bool is_position_only() const { return position_only_; }
  // Position, unit normal and first partials of a surface or face at the
  // parameter. False, outputs untouched, for another entity, a parameter
  // made for positions only (reported, kordmfastpar 41), or where the normal
  // vanishes (then the position and partials are written).
  bool evaluate_frame(const KorCgEntity& entity, Kor3dPoint& point, Kor3dVector& normal, Kor3dVector& du,
                      Kor3dVector& dv) const;

 private:
  const KorCgEntity* bound_;
  bool position_only_;
};
