// KorDMMove: the deformation strategy of one modelled object during an
// interactive move, and the offset move along the normals (KorDMMoveOffset).
//
// The move function makes one strategy per moved object when a drag starts
// and calls modify at every drag step; each step rebuilds the object's
// geometry from the state the strategy saved at the start, so steps never
// accumulate.
//
// Symmetry layout (object property of type 3): a curve or polygon is
// symmetric in itself (mirror_dir 0, control point i mirrors n - 1 - i) when
// its chord lies strictly within 45 degrees of the plane's normal, and lies in
// the plane otherwise (mirror_dir 1, a chord at exactly 45 degrees included);
// a surface (a face's surface) mirrors across u (mirror_dir 0) when its unit
// u derivative at the middle of its range is more closely aligned with the
// normal than its unit v derivative, else across v (ties included). The
// strategy keeps its own copy of the property, so a property replaced during
// the drag leaves no dangling pointer.
//
// Drag-step reports go to the kernel assertion hook under the source
// "kordmmove"; a step that is refused leaves the geometry as it was.
#pragma once

#include <cstdint>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMUndoRedo.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgEntity;
class KorCgSurface;
class KorDMApprox;
class KorDMDiscretization;
class KorDMFastOps;
class KorDMObject;
class KorDMPar;
class KorDMPropertySymmetric;

class BLX_BASICS_API KorDMMove : public KorDMRCObj {
 public:
  ~KorDMMove() override;
  KorDMMove(const KorDMMove&) = delete;
  KorDMMove& operator=(const KorDMMove&) = delete;

  // One drag step: the drag vector, the move type's scalar (offset length,
  // rotation angle), the move function's ratios, the mother face's search
  // structure of a surface curve (else null) and the pick line.
  virtual void modify(const Kor3dVector& displacement, double value, const KorArray<double>& ratios, KorDMFastOps* ops,
                      Kor3dLine* pick_line) = 0;

  KorDMObject* get_object() const { return object; }
  const KorDMPar* get_par() const { return par; }
  const KorDMPropertySymmetric* get_symmetry() const { return symmetry; }
  std::int64_t get_mirror_dir() const { return mirror_dir; }
  bool get_picked_lower_half() const { return picked_lower_half; }
  const KorUVPar& get_mid_par() const { return mid_par; }
  std::uint64_t get_last_index() const { return last_index; }

  // The entity a strategy deforms: the object's working entity, the surface
  // of a face. Null without object or entity.
  static KorCgEntity* working_entity(const KorDMObject* object);
  // The discretization level the steps sample at: 1, or higher where the
  // entity has more control points than half the samples of level 1 along
  // a direction, so that the refit stays determined (two samples a control
  // point at least).
  static int sample_level(const KorCgEntity* entity);

 protected:
  // Takes the parameter over (the caller's pointer becomes null) and derives
  // mid_par and the symmetry layout (kordmmove 132 without object).
  KorDMMove(KorDMObject* object, KorDMPar*& par);

  // Whether the parameter lies on the object's working entity: a curve
  // parameter in the range, a polygon point that exists, a uv in the
  // surface's range (each within the entity's parameter tolerance); false
  // without parameter or for a parameter of another kind.
  bool par_in_range() const;
  // Surface-curve placement of the steps that move sample points in space:
  // each point becomes (u, v, 1) of its closest point on the mother face
  // (through `ops`; without it on the curve's own surface). A point whose
  // search fails keeps `fallback` (its uv at the start of the drag),
  // reported at `at_failed`.
  void place_on_face(const KorCgCurve& snapshot, KorDMFastOps* ops, const KorDMDiscretization& disc,
                     KorArray<Kor3dPoint>& points, int at_failed) const;
  // Refits the entity to the points at the discretization's parameters: a
  // curve (a surface curve through its lift into uv), a surface; reports
  // at_curve, at_surface or at_other. True when fitted.
  bool refit(KorCgEntity* entity, const KorDMDiscretization& disc, const KorArray<Kor3dPoint>& points,
             KorDMApprox*& approx, int at_curve, int at_surface, int at_other) const;
  // A surface curve that left its face's uv range gets `before` back (report
  // at_restore when that fails); `before` is deleted in every case.
  void restore_if_outside(KorCgEntity* entity, KorCgCurve*& before, int at_restore) const;

  KorDMObject* object = nullptr;               // not owned
  KorDMPar* par = nullptr;                     // owned
  KorDMPropertySymmetric* symmetry = nullptr;  // owned copy of the object's property
  std::int64_t mirror_dir = 0;
  bool picked_lower_half = true;
  KorUVPar mid_par;
  std::uint64_t last_index = 0;
};

class BLX_BASICS_API KorDMMoveOffset : public KorDMMove {
 public:
  // Base constructor, then a snapshot of the working entity (kordmmove 265
  // without parameter or object).
  KorDMMoveOffset(KorDMObject* object, KorDMPar*& par);
  ~KorDMMoveOffset() override;

  // Every discretization point moves `value` along its start normal; the
  // object is refitted. The first step fixes the start points and normals.
  void modify(const Kor3dVector& displacement, double value, const KorArray<double>& ratios, KorDMFastOps* ops,
              Kor3dLine* pick_line) override;

  const KorArray<Kor3dVector>* get_start_normals() const { return start_normals; }
  const KorDMApprox* get_approx() const { return approx; }

 private:
  KorCgEntity* snapshot = nullptr;               // owned
  KorArray<Kor3dPoint>* start_points = nullptr;  // owned
  // Unit directions, or zero where the entity has none (the point stays).
  KorArray<Kor3dVector>* start_normals = nullptr;  // owned
  KorDMApprox* approx = nullptr;                   // owned
};
