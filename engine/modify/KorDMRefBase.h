// KorDMRefBase: the reference relation of one object to modify of a global
// modeller. Each discretisation point (or, in defining-point mode, each
// defining point) keeps one reference-point info telling how it follows the
// references; every step evaluates the infos and refits the object's entity,
// or hands point pairs to the rigid fit of the object's rigid component.
// Relations are reference counted and shared between the modeller's data
// versions.
#pragma once

#include <cstddef>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMApprox.h"
#include "KorDMRigidMotion.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorInterval.h"

class KorAttrib;
class KorBrSurfaceCurve;
class KorCgEntity;
class KorDMObject;
class KorDMRef;
class KorDMRefBaseInfo;
class KorDiItemKey;
class KorScVertex;

class BLX_BASICS_API KorDMRefBase : public KorDMRCObj {
 public:
  KorDMRefBase(KorDMObject* object, KorDMRef* modeller);
  ~KorDMRefBase() override;
  KorDMRefBase(const KorDMRefBase&) = delete;
  KorDMRefBase& operator=(const KorDMRefBase&) = delete;

  // Builds one info per discretisation or defining point.
  void update_relation();
  // Activation for a run: with `force`, or when a recorded reference
  // modification touches one of the relation's references.
  bool init(bool force);
  // One evaluation step: refits the object (free-form objects and the single
  // coordinate-system case) or appends point pairs to the three lists.
  bool doit(KorArray<Kor3dPoint>* points, KorArray<Kor3dPoint>* targets, KorArray<double>* weights);
  bool apply_rigid_motion(const KorDMRigidMotion::Info& info);
  bool exit() { return true; }
  void draw();

  // ---- accessors
  KorDMObject* get_object() const { return object_; }
  KorDMObject* get_geometry() const { return geometry_; }
  bool is_active() const { return active_; }
  bool is_defining_points() const { return defining_points_; }
  bool is_difference_mode() const { return difference_mode_; }
  const KorScHashMap<KorDMObject*, int>& get_references() const { return references_; }
  bool has_reference(const KorDMObject* object) const;
  std::size_t n_infos() const { return infos_.size(); }
  const KorDMRefBaseInfo* get_info(std::size_t i) const { return i < infos_.size() ? infos_[i] : nullptr; }
  const KorArray<double>& get_weights() const { return weights_; }
  const KorArray<Kor3dPoint>& get_initial_points() const { return initial_points_; }
  const KorCgEntity* get_base_fit() const { return base_fit_; }
  // The evaluation flag of an info's reference (0 without reference).
  bool fast_flag(const KorDMRefBaseInfo* info) const;

  // Makes an entity follow the points P of geometry G's discretisation
  // (positions, or displacements in difference mode).
  bool approx_entity(KorCgEntity* entity, KorArray<Kor3dPoint>& points, KorDMObject* geometry);
  // The discretisation level whose samples determine every control point of
  // the geometry's entity (at least 2 n - 1 samples along a side of n control
  // points), so that the refit is never rank deficient.
  static int sample_level(KorDMObject* geometry);

 private:
  void clear_display();
  void delete_infos();
  // Fills the polygon of defining points from the object's entity; false
  // for an entity of an unsupported kind (reported).
  bool fill_defining_points(const KorCgEntity* entity);
  // A curve on a surface: the points are taken into the surface's parameter
  // space and the uv curve is fitted to them (repaired when it leaves the
  // surface's range).
  bool approx_surface_curve(KorBrSurfaceCurve* curve, KorArray<Kor3dPoint>& points, KorDMObject* geometry);
  // Rebuilds the object from its followed defining points.
  void rebuild_from_defining_points(const KorArray<Kor3dPoint>& points);

  KorDMObject* object_;
  KorDMRigidMotion rigid_motion_;
  KorDMRef* modeller_;
  KorDMObject* geometry_ = nullptr;
  bool defining_points_ = false;
  KorDMObject* polygon_object_ = nullptr;  // owned
  bool active_ = false;
  KorScHashMap<KorDMObject*, int> references_;
  KorArray<KorDMRefBaseInfo*> infos_;        // owned
  KorArray<KorScVertex*> vertex_positions_;  // mesh vertices moved in place
  KorInterval ellipse_interval_{1.0, 0.0};
  KorDMApprox approx_;
  bool difference_mode_ = false;
  KorCgEntity* base_fit_ = nullptr;  // owned
  KorArray<Kor3dPoint> initial_points_;
  KorArray<double> weights_;
  KorArray<KorAttrib*> attributes_;    // owned
  KorArray<KorDiItemKey*> item_keys_;  // owned
};

// Writes the points (u index outer, v index inner) into the control points of
// a Bezier or B-spline curve or surface, keeping the weights of a rational
// one, then notifies the entity's reactors (KorObjectModified). Fewer points
// than control points are reported and leave the entity unchanged (no
// notification); another entity kind is reported and left unchanged.
BLX_BASICS_API bool write_control_points(KorCgEntity* entity, const KorArray<Kor3dPoint>& points);
