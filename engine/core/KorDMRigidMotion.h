// KorDMRigidMotion: moves one modelling object as a rigid body. init takes a
// snapshot of the numbers that define the object's entity (control
// coefficients, polygon points, mesh vertex positions); apply writes a
// rotated and translated copy of that snapshot back, each time from the same
// snapshot. compute_info finds the weighted least-squares rigid motion that
// carries points onto targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"

class KorCgEntity;
class KorDMObject;

class BLX_BASICS_API KorDMRigidMotion {
 public:
  // A point p moves to M (p + t); M is stored row by row.
  struct BLX_BASICS_API Info {
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double translation[3] = {0, 0, 0};
    Kor3dPoint move(const Kor3dPoint& p) const;
  };

  explicit KorDMRigidMotion(KorDMObject* object) : object_(object) {}
  ~KorDMRigidMotion();
  KorDMRigidMotion(const KorDMRigidMotion&) = default;
  KorDMRigidMotion& operator=(const KorDMRigidMotion&) = default;

  // Takes the snapshot of the entity of the first (false) or second (true)
  // slot of the object's geometry (a face gives its surface); false when the
  // entity is of no supported kind (reported unless it is a coordinate system).
  bool init(bool second_slot);
  // Writes the moved snapshot into the entity picked the same way. Refused,
  // reported, entity untouched: an entity of another kind or size than the
  // snapshot, an empty snapshot of anything but a coordinate system, a
  // motion that is not finite.
  bool apply(const Info& info, bool second_slot);
  // The same for a given entity (a coordinate system needs no snapshot).
  bool apply_to(KorCgEntity* entity, const Info& info) { return apply_ent(entity, info); }
  std::size_t snapshot_size() const { return snapshot_.size(); }

  // Points, targets and weights of different lengths are reported and
  // refused (false, identity motion). True when the solver's status is 0.
  static bool compute_info(bool no_rotation, const KorArray<Kor3dPoint>& points, const KorArray<Kor3dPoint>& targets,
                           const KorArray<double>& weights, Info& info);

 private:
  KorCgEntity* entity(bool second_slot) const;
  bool init_ent(KorCgEntity* entity);
  bool apply_ent(KorCgEntity* entity, const Info& info);

  KorDMObject* object_;
  KorArray<double> snapshot_;
  // What the snapshot was taken of: entity kind and coefficient count.
  int snapshot_kind_ = 0;
  std::uint64_t snapshot_coefficients_ = 0;
  bool snapshot_rational_ = false;
  std::uint64_t v_index_ = 0, u_index_ = 0, coordinate_index_ = 0;
  std::uint64_t u_count_ = 0, v_count_ = 0;
  Kor3dPoint shifted_point_, polygon_point_;
  KorCgEntity* bezier_curve_ = nullptr;
  KorCgEntity* bezier_surface_ = nullptr;
  KorCgEntity* spline_curve_ = nullptr;
  KorCgEntity* spline_surface_ = nullptr;
};
