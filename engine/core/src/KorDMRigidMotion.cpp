// KorDMRigidMotion: snapshot of an entity's defining numbers and its rigid
// copies; the weighted best-fit motion through the numeric library.
#include "KorDMRigidMotion.h"

#include <cmath>

#include "BLXmath.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

constexpr const char* kRigidMotionSource = "kordmrigidmotion";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtRigidLengthsDiffer = 120;
constexpr int kAtRigidInitUnsupported = 210;
constexpr int kAtRigidApplyEmptySnapshot = 260;
constexpr int kAtRigidApplyUnsupported = 330;
constexpr int kAtRigidApplyMismatch = 335;
constexpr int kAtRigidApplyNotFinite = 340;

// Snapshot kinds, in the order the entity kinds are tested.
enum RigidKind : int {
  kRigidNone = 0,
  kRigidBezierCurve,
  kRigidBezierSurface,
  kRigidSplineCurve,
  kRigidSplineSurface,
  kRigidMesh,
  kRigidPolygon
};

// Both parts are checked before anything is moved, because one NaN or infinity would spread into
// every point.
bool rigid_finite_info(const KorDMRigidMotion::Info& info) {
  for (double v : info.matrix)
    if (!std::isfinite(v)) return false;
  for (double v : info.translation)
    if (!std::isfinite(v)) return false;
  return true;
}

int rigid_kind(const KorCgEntity* e) {
  // The Bezier kinds are tested before the control-point kinds because they are control-point
  // entities too, as the casts in init_ent show; in the other order they would be taken for
  // splines. A null entity fails every cast and gives kRigidNone.
  if (dynamic_cast<const KorCgBezierCurve*>(e)) return kRigidBezierCurve;
  if (dynamic_cast<const KorCgBezierSurface*>(e)) return kRigidBezierSurface;
  if (dynamic_cast<const KorCgControlPointCurve*>(e)) return kRigidSplineCurve;
  if (dynamic_cast<const KorCgControlPointSurface*>(e)) return kRigidSplineSurface;
  if (dynamic_cast<const KorScMesh*>(e)) return kRigidMesh;
  if (dynamic_cast<const KorCgPolygon*>(e)) return kRigidPolygon;
  return kRigidNone;
}

}  // namespace

Kor3dPoint KorDMRigidMotion::Info::move(const Kor3dPoint& p) const {
  // The translation is added before the matrix is applied. With translation (1, 0, 0) and a
  // quarter turn taking x to y, (1, 0, 0) goes to (2, 0, 0) and then (0, 2, 0); turning first
  // would give (1, 1, 0). The matrix is stored row by row.
  const double s[3] = {p.x() + translation[0], p.y() + translation[1], p.z() + translation[2]};
  double r[3];
  for (int j = 0; j < 3; ++j) r[j] = matrix[3 * j] * s[0] + matrix[3 * j + 1] * s[1] + matrix[3 * j + 2] * s[2];
  return Kor3dPoint(r[0], r[1], r[2]);
}

// The object and entity pointers are only borrowed, so they are cleared and not deleted.
KorDMRigidMotion::~KorDMRigidMotion() {
  snapshot_.clear();
  object_ = nullptr;
  bezier_curve_ = bezier_surface_ = spline_curve_ = spline_surface_ = nullptr;
}

KorCgEntity* KorDMRigidMotion::entity(bool second_slot) const {
  if (!object_) return nullptr;
  KorCgEntity* e = second_slot ? object_->get_stored_entity() : object_->get_working_entity();
  // A face stands for its geometry, so init and apply both work on the surface beneath it.
  if (KorBrFace* face = KorBrFace::cast(e)) return face->geometry();
  return e;
}

bool KorDMRigidMotion::init(bool second_slot) {
  return init_ent(entity(second_slot));
}

bool KorDMRigidMotion::apply(const Info& info, bool second_slot) {
  return apply_ent(entity(second_slot), info);
}

// Stores the numbers that apply_ent later reads back by position alone: x, y, z for each point,
// followed by the weight if the entity is rational. Any change to this layout or to the order of
// traversal must be made in both methods. A new call discards the previous snapshot.
bool KorDMRigidMotion::init_ent(KorCgEntity* e) {
  snapshot_.clear();
  snapshot_kind_ = rigid_kind(e);
  snapshot_coefficients_ = 0;
  snapshot_rational_ = false;
  auto push = [this](const Kor3dPoint& p) {
    snapshot_.append(p.x());
    snapshot_.append(p.y());
    snapshot_.append(p.z());
  };
  switch (snapshot_kind_) {
    case kRigidBezierCurve:
    case kRigidSplineCurve: {
      auto* c = static_cast<KorCgControlPointCurve*>(e);
      (snapshot_kind_ == kRigidBezierCurve ? bezier_curve_ : spline_curve_) = e;
      snapshot_rational_ = c->is_rational();
      for (std::size_t i = 0; i < c->n_control_points(); ++i) {
        push(c->control_point(i));
        if (snapshot_rational_) snapshot_.append(c->weight(i));
      }
      // Counts points, not stored numbers: a rational curve with 4 control points has 16 numbers
      // in the snapshot but a count of 4.
      snapshot_coefficients_ = c->n_control_points();
      return true;
    }
    case kRigidBezierSurface:
    case kRigidSplineSurface: {
      auto* s = static_cast<KorCgControlPointSurface*>(e);
      (snapshot_kind_ == kRigidBezierSurface ? bezier_surface_ : spline_surface_) = e;
      snapshot_rational_ = s->is_rational();
      u_count_ = s->n_control_points_u();
      v_count_ = s->n_control_points_v();
      // u runs fastest, and the loop in apply_ent must nest the same way.
      for (v_index_ = 0; v_index_ < v_count_; ++v_index_)
        for (u_index_ = 0; u_index_ < u_count_; ++u_index_) {
          push(s->control_point(u_index_, v_index_));
          if (snapshot_rational_) snapshot_.append(s->weight(u_index_, v_index_));
        }
      snapshot_coefficients_ = u_count_ * v_count_;
      return true;
    }
    case kRigidMesh: {
      for (KorScMeshVertexIterator it(static_cast<KorScMesh*>(e)); !it.done(); it.next()) {
        push(it.current_item()->point());
        ++snapshot_coefficients_;
      }
      return true;
    }
    case kRigidPolygon: {
      auto* polygon = static_cast<KorCgPolygon*>(e);
      for (std::size_t i = 0; i < polygon->n_points(); ++i) push(polygon->get_point(i));
      snapshot_coefficients_ = polygon->n_points();
      return true;
    }
    default:
      // A coordinate system needs no snapshot, because apply_ent moves it from its current state.
      // It returns false as unsupported kinds do, but without a report.
      if (!dynamic_cast<KorDMCoordSys*>(e)) qrt_soft_assertion(kRigidMotionSource, kAtRigidInitUnsupported);
      return false;
  }
}

// Except for coordinate systems, points are moved from the snapshot and not from where they are
// now. Repeated calls therefore replace each other's motion and do not add up. The checks come
// before the first write, so a rejected call leaves the entity unchanged.
bool KorDMRigidMotion::apply_ent(KorCgEntity* e, const Info& info) {
  auto* frame = dynamic_cast<KorDMCoordSys*>(e);
  if (snapshot_.empty() && !frame) {
    qrt_soft_assertion(kRigidMotionSource, kAtRigidApplyEmptySnapshot);
    return false;
  }
  if (!rigid_finite_info(info)) {
    qrt_soft_assertion(kRigidMotionSource, kAtRigidApplyNotFinite);
    return false;
  }
  if (frame) {
    // Moved from the frame itself: applying twice moves it twice.
    const Kor3dCoordSys& f = frame->get_coord_sys();
    // The origin and the three axis tips are moved as points. Taking differences cancels origin
    // and translation, which leaves the axes turned by the matrix alone.
    const Kor3dPoint p0 = info.move(f.origin());
    const Kor3dPoint p1 = info.move(f.origin() + f.x_axis());
    const Kor3dPoint p2 = info.move(f.origin() + f.y_axis());
    const Kor3dPoint p3 = info.move(f.origin() + f.z_axis());
    frame->set_coord_sys(Kor3dCoordSys(p0, p1 - p0, p2 - p0, p3 - p0));
    return true;
  }
  const int kind = rigid_kind(e);
  // The entity must be what the snapshot was taken of (kind, size, rationality).
  std::uint64_t count = 0;
  bool rational = false;
  if (kind == kRigidBezierCurve || kind == kRigidSplineCurve) {
    count = static_cast<KorCgControlPointCurve*>(e)->n_control_points();
    rational = static_cast<KorCgControlPointCurve*>(e)->is_rational();
  } else if (kind == kRigidBezierSurface || kind == kRigidSplineSurface) {
    count = static_cast<KorCgControlPointSurface*>(e)->n_control_points();
    rational = static_cast<KorCgControlPointSurface*>(e)->is_rational();
  } else if (kind == kRigidMesh) {
    count = static_cast<KorScMesh*>(e)->n_vertices();
  } else if (kind == kRigidPolygon) {
    count = static_cast<KorCgPolygon*>(e)->n_points();
  } else {
    qrt_soft_assertion(kRigidMotionSource, kAtRigidApplyUnsupported);
    return false;
  }
  // The cursor below reads the snapshot without bounds checks, so the layout has to match exactly.
  // Four points take 16 numbers if rational and 12 if not; confusing the two would run past the
  // end or shift every later point.
  if (kind != snapshot_kind_ || count != snapshot_coefficients_ || rational != snapshot_rational_) {
    qrt_soft_assertion(kRigidMotionSource, kAtRigidApplyMismatch);
    return false;
  }
  const double* read_cursor = snapshot_.data();
  auto next = [&read_cursor]() {
    const Kor3dPoint p(read_cursor[0], read_cursor[1], read_cursor[2]);
    read_cursor += 3;
    return p;
  };
  switch (kind) {
    case kRigidBezierCurve:
    case kRigidSplineCurve: {
      auto* c = static_cast<KorCgControlPointCurve*>(e);
      (kind == kRigidBezierCurve ? bezier_curve_ : spline_curve_) = e;
      for (coordinate_index_ = 0; coordinate_index_ < count; ++coordinate_index_) {
        const Kor3dPoint p = next();
        // The weight is consumed even though it is not written back, to keep the cursor on the
        // next point. A control point of weight zero stays where it is.
        const double w = rational ? *read_cursor++ : 1.0;
        if (w != 0.0) c->set_control_point(coordinate_index_, info.move(p));
      }
      return true;
    }
    case kRigidBezierSurface:
    case kRigidSplineSurface: {
      auto* s = static_cast<KorCgControlPointSurface*>(e);
      (kind == kRigidBezierSurface ? bezier_surface_ : spline_surface_) = e;
      u_count_ = s->n_control_points_u();
      v_count_ = s->n_control_points_v();
      for (v_index_ = 0; v_index_ < v_count_; ++v_index_)
        for (u_index_ = 0; u_index_ < u_count_; ++u_index_) {
          shifted_point_ = next();
          // As for curves, the weight must be read here in any case, or the following points would
          // be taken from shifted positions.
          const double w = rational ? *read_cursor++ : 1.0;
          if (w != 0.0) s->set_control_point(u_index_, v_index_, info.move(shifted_point_));
        }
      return true;
    }
    case kRigidMesh: {
      // The snapshot holds no vertex identities. Each vertex gets its own point back only if the
      // iterator visits the mesh in the same order as in init_ent; the check above compares just
      // the count.
      for (KorScMeshVertexIterator it(static_cast<KorScMesh*>(e)); !it.done(); it.next())
        it.current_item()->set_geometry(info.move(next()));
      return true;
    }
    // Only polygons get this far: unsupported kinds were turned away above and the others have
    // their own cases.
    default: {
      auto* polygon = static_cast<KorCgPolygon*>(e);
      for (std::size_t i = 0; i < count; ++i) {
        polygon_point_ = info.move(next());
        polygon->set_point(i, polygon_point_);
      }
      return true;
    }
  }
}

bool KorDMRigidMotion::compute_info(bool no_rotation, const KorArray<Kor3dPoint>& points,
                                    const KorArray<Kor3dPoint>& targets, const KorArray<double>& weights, Info& info) {
  // The result is reset first, so that a rejected call does not leave an earlier motion in info.
  info = Info();
  if (targets.size() != points.size() || weights.size() != points.size()) {
    qrt_soft_assertion(kRigidMotionSource, kAtRigidLengthsDiffer);
    return false;
  }
  const int n = static_cast<int>(targets.size());
  KorArray<double> a(3 * points.size(), 0.0), b(3 * targets.size(), 0.0);
  for (std::size_t k = 0; k < points.size(); ++k)
    for (int i = 0; i < 3; ++i) {
      // Coordinates are packed point after point: y of point 2 lands at index 3 * 2 + 1 = 7. The
      // library works on these copies, not on the caller's points and targets.
      a[3 * k + i] = points[k][i];
      b[3 * k + i] = targets[k][i];
    }
  // The library routine takes its arguments by address, so even these constants need named
  // variables.
  const int flag = no_rotation ? 1 : 0, weighted = 1, want_residual = 0;
  double residual = 0.0;
  int status = 0;
  lmmat_(&flag, &n, &weighted, weights.data(), a.data(), b.data(), info.matrix, info.translation, &want_residual,
         &residual, &status);
  // On a failed fit, whatever the routine wrote into the matrix and translation is dropped in
  // favour of the default motion.
  if (status != 0) info = Info();
  return status == 0;
}
