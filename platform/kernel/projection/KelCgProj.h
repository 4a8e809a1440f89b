// Kernel projection onto reference geometry (KelCg/KelBr): projected points,
// projected strings and their lists, the projector onto a set of curves and
// polygons, the parallel projection direction and the projector of curves
// along that direction onto a set of surfaces and trimmed faces.
//
// Rules, written down once:
// - Tolerance kProjTolerance (1e-9, model units) on distances.
// - Result codes of the point projections: Normal (0) a true foot point (the
//   distance vector is perpendicular to the reference) or a true line hit;
//   Warning (1) an answer that is not one: a closest point clamped to an open
//   end of a curve or polygon, or the point of the set nearest to a line that
//   meets none of it; Error (2) nothing (no reference, bad input), and then
//   no projected point is handed out.
// - Non-finite points or directions and zero directions are refused (Error).
// - A polygon takes part only with two points or more; its parameter is the
//   point index plus the fraction of the segment (u of the projected point).
#pragma once

#include <cstddef>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorIterator.h"
#include "KorProjectionExport.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgEntity;
class KorCgSurface;
class KorBrFace;

inline constexpr double kProjTolerance = 1e-9;

// A point projected onto a reference: its position, its parameter on the
// reference (a curve's t as u), its distance from the point it came from
// (signed where the caller signs it), the parameter of its source (reference
// value) and the reference entity (not owned, may be null).
class KOR_PROJECTION_API KelCgProjPoint {
 public:
  KelCgProjPoint() = default;
  KelCgProjPoint(const Kor3dPoint& position, const KorUVPar& uv, double distance, double ref_value,
                 const KorCgEntity* reference)
      : position_(position), uv_(uv), distance_(distance), ref_value_(ref_value), reference_(reference) {}

  const Kor3dPoint& position() const { return position_; }
  void set_position(const Kor3dPoint& p) { position_ = p; }
  const KorUVPar& uv() const { return uv_; }
  void set_uv(const KorUVPar& uv) { uv_ = uv; }
  double distance() const { return distance_; }
  void set_distance(double d) { distance_ = d; }
  double ref_value() const { return ref_value_; }
  void set_ref_value(double v) { ref_value_ = v; }
  const KorCgEntity* reference() const { return reference_; }
  void set_reference(const KorCgEntity* e) { reference_ = e; }

 private:
  Kor3dPoint position_;
  KorUVPar uv_;
  double distance_ = 0.0;
  double ref_value_ = 0.0;
  const KorCgEntity* reference_ = nullptr;
};

// An ordered run of projected points (owned) with a reference entity of its
// own (not owned, may be null).
class KOR_PROJECTION_API KelCgProjString {
 public:
  explicit KelCgProjString(const KorCgEntity* reference = nullptr) : reference_(reference) {}
  ~KelCgProjString();
  KelCgProjString(const KelCgProjString&) = delete;
  KelCgProjString& operator=(const KelCgProjString&) = delete;

  // Takes the point over; null is ignored.
  void append(KelCgProjPoint* point);
  std::size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  // Null beyond the string.
  KelCgProjPoint* operator[](std::size_t i) const { return i < points_.size() ? points_[i] : nullptr; }
  KelCgProjPoint* first() const { return empty() ? nullptr : points_[0]; }
  KelCgProjPoint* last() const { return empty() ? nullptr : points_[points_.size() - 1]; }
  const KorCgEntity* reference() const { return reference_; }
  void set_reference(const KorCgEntity* e) { reference_ = e; }

 private:
  KorArray<KelCgProjPoint*> points_;
  const KorCgEntity* reference_;
};

// An ordered list of projected strings (owned).
class KOR_PROJECTION_API KelCgProjStringList {
 public:
  KelCgProjStringList() = default;
  ~KelCgProjStringList();
  KelCgProjStringList(const KelCgProjStringList&) = delete;
  KelCgProjStringList& operator=(const KelCgProjStringList&) = delete;

  // Takes the string over; null is ignored.
  void append(KelCgProjString* string);
  // Takes the first string off the list and hands it to the caller (null
  // for an empty list).
  KelCgProjString* shift();
  std::size_t size() const { return strings_.size(); }
  bool empty() const { return strings_.empty(); }
  KelCgProjString* operator[](std::size_t i) const { return i < strings_.size() ? strings_[i] : nullptr; }
  KelCgProjString* first() const { return empty() ? nullptr : strings_[0]; }
  KelCgProjString* last() const { return empty() ? nullptr : strings_[strings_.size() - 1]; }
  // Deletes every string.
  void clear();
  // Orders the strings by the reference value of their first points (stable:
  // strings whose first values lie within tol keep their order). Refused,
  // order unchanged: an empty string, a non-finite reference value, or a
  // negative or non-finite tol.
  KorResult sort_by_ref_values(double tol);

 private:
  KorArray<KelCgProjString*> strings_;
};

// The parallel projection: the direction along which points are projected
// onto surfaces. The default is (0, 0, 1).
class KOR_PROJECTION_API KelCgProjOntoSurfaceParall {
 public:
  KelCgProjOntoSurfaceParall() = default;
  // False, direction kept, for a zero or non-finite direction.
  bool set_direction(const Kor3dDirection& direction);
  const Kor3dDirection& get_direction() const { return direction_; }

 private:
  Kor3dDirection direction_;
};

// Projector onto a set of curves and polygons (the entities are not owned
// and must outlive it; other kinds and polygons of fewer than two points are
// left out).
class KOR_PROJECTION_API KelCgProjOntoCrvSet {
 public:
  explicit KelCgProjOntoCrvSet(KorIterator<KorCgEntity*>& entities);
  std::size_t n_curves() const { return curves_.size(); }

  // The closest point of the set to `point`; on equal distances the entity
  // given first. `projected` receives a new point (caller owns) unless the
  // result is an Error; its distance is |foot - point|, its reference value 0.
  // `eps` (null: kProjTolerance) is the accuracy of the search.
  KorResult project_point(const Kor3dPoint& point, KelCgProjPoint*& projected, const double* eps = nullptr) const;
  // The point of the set nearest to the infinite line through `point` along
  // `direction`: a true hit (Normal) when it lies on the line within the
  // tolerance, else the nearest point (Warning). Among points on the line the
  // one nearest to `point` wins.
  KorResult find_closest_point_to_line(const Kor3dPoint& point, const Kor3dDirection& direction,
                                       KelCgProjPoint*& projected) const;

 private:
  KorArray<const KorCgCurve*> curves_;
};

// Projector of curves along the parallel projection's direction onto a set
// of surfaces and trimmed faces (not owned; other kinds are left out).
class KOR_PROJECTION_API KelBrProjOntoSrfSet {
 public:
  // `reserved` is accepted and not consulted.
  KelBrProjOntoSrfSet(const KelCgProjOntoSurfaceParall& projection, KorIterator<KorCgEntity*>& entities, bool reserved);
  void set_projection(const KelCgProjOntoSurfaceParall& projection) { projection_ = projection; }
  std::size_t n_targets() const { return targets_.size(); }

  // Samples the curve at n parameters evenly over its range (both ends
  // included; n below 2 counts as 2) and projects each sample along the
  // direction (the infinite line; the hit nearest to the sample wins, then
  // the target given first; faces only inside their loops). Consecutive
  // samples that hit the same target form one string, whose reference is
  // that target's surface (a face's underlying surface); a miss or a change
  // of target starts a new string. Points carry the surface parameter, the
  // sample parameter as reference value (rising along each string and from
  // string to string) and |hit - sample| as distance. The strings are
  // appended to the list. Error for a null curve, a curve with a non-finite
  // range or a zero direction; Warning when no sample hits.
  KorResult project_curve_discrete(const KorCgCurve* curve, int n, KelCgProjStringList& list) const;

 private:
  struct Target {
    const KorCgSurface* surface;
    const KorBrFace* face;  // null for a plain surface
  };
  KelCgProjOntoSurfaceParall projection_;
  KorArray<Target> targets_;
};
