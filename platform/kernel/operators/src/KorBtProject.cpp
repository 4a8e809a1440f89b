// Projection of points and curves onto support surfaces.
#include "KorBtProject.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorFailureSwitch.h"
#include "KorSbQrtBSpline.h"

namespace {
// Projects vertices or a curve onto surfaces, faces and shells, either along a fixed direction or
// along the surface normal. Both operators run the same way: they check the armed failure, flatten
// the support containers into prepared_, then call Project for single points. The curve operator
// samples its input, groups neighbouring hits into runs and fits a spline to each run, refining it
// against projections it did not fit. Results collect in results_ and belong to the operator until
// they are fetched. The last function turns a line, straight edge or planar face into the plane
// that a direction container must hold. The failure switch is file-wide, so it reaches whichever
// operator takes it next.
KorFailureSwitch<int> g_project_failure;  // armed with a non-zero error

// The curve a container gives (a new curve owned by the caller).
KorCgCurve* FirstCurve(const KorBtContainer* container) {
  if (!container) return nullptr;
  for (KorCgEntity* member : *container) {
    if (auto* curve = dynamic_cast<KorCgCurve*>(member)) return curve->clone();
    const KorBrEdge* edge = dynamic_cast<KorBrEdge*>(member);
    // A wire counts only when it has exactly one edge; a longer wire leaves edge null and the
    // search moves on to the next member.
    if (auto* wire = dynamic_cast<KorBrWire*>(member); wire && wire->n_edges() == 1) edge = wire->edge(0);
    if (edge && edge->geometry()) {
      KorCgCurve* piece = nullptr;
      // The edge may use just part of its curve, so the copy is made over the edge's range and
      // then turned to run the way the edge does.
      if (KelCgCurveParamTrafo(edge->geometry(), edge->range().start(), edge->range().end(), piece).failed()) continue;
      if (edge->geometry_reversed_from_edge()) piece->reverse();
      return piece;
    }
  }
  return nullptr;
}

// The direction of a direction container: the normal of its first plane.
bool DirectionOf(const KorBtContainer* container, Kor3dVector& direction) {
  if (!container) return false;
  for (KorCgEntity* member : *container)
    if (auto* plane = dynamic_cast<KorCgPlane*>(member)) {
      // The product of two vectors is the cross product here. Parallel axes give a zero vector,
      // which normalize() reports as false. Later planes in the container are not looked at.
      direction = plane->u_axis() * plane->v_axis();
      return direction.normalize();
    }
  return false;
}

// A cubic spline through the points at the parameters, with `segments` uniform segments.
std::unique_ptr<KorCgSplineCurve> Fit(const std::vector<double>& params, const std::vector<Kor3dPoint>& points,
                                      int segments) {
  KorApCurveData data;
  for (std::size_t i = 0; i < points.size(); ++i) data.add_point(params[i], points[i]);
  // A degree needs at least one more point than its value: two points give a straight piece of
  // degree 1, three give degree 2, four or more give the cubic.
  const int degree = std::min<int>(3, static_cast<int>(points.size()) - 1);
  KorSbQrtBSpline basis(degree, KorInterval(params.front(), params.back()), static_cast<std::size_t>(segments) + 1, 1);
  KorSbQrt1Spline spline(basis, 3);
  korap_keep_ends(spline, -1, -1, data);
  // The end points are constraints rather than mere samples, so that the fitted curve starts and
  // ends on the projected ends of its run.
  data.add_constraint(params.front(), points.front());
  data.add_constraint(params.back(), points.back());
  if (korap_fit_curve(spline, data).failed()) return nullptr;
  auto curve = std::make_unique<KorCgSplineCurve>();
  if (curve->set_spl1_map(new KorSbQrt1Spline(spline)).failed()) return nullptr;
  return curve;
}
}  // namespace

KorBtProjectBase::~KorBtProjectBase() {
  // Deletes just the results that were not fetched; get_result_objects empties the list when it
  // hands them over.
  for (KorCgEntity* e : results_) delete e;
}

void KorBtProjectBase::set_next_failure(int error) {
  if (error != 0)
    g_project_failure.arm(error);
  else
    g_project_failure.disarm();
}

// Returns true when a failure was armed, with its number already in error_; the caller must then
// return a failure without doing any work.
bool KorBtProjectBase::TakeFailureSwitch() {
  const std::optional<int> injected = g_project_failure.take();
  if (!injected) return false;
  error_ = *injected;
  return true;
}

void KorBtProjectBase::get_result_objects(KorArray<KorCgEntity*>& objects) {
  for (KorCgEntity* e : results_) objects.append(e);
  // Ownership passes to the caller here. Without the clear the destructor would delete the same
  // objects again.
  results_.clear();
}

void KorBtProjectBase::get_temporary_objects(KorArray<KorCgEntity*>&) {}

// Rebuilds prepared_ as pairs of surface and face. The pointers are borrowed, so the support
// containers must outlive the operation. A bare surface gets a null face, which tells Project that
// there is no trimming to test. Returns false when no usable support remains or the direction is
// invalid.
bool KorBtProjectBase::PrepareSupports() {
  prepared_.clear();
  for (KorBtContainer* container : supports_) {
    if (!container) continue;
    for (KorCgEntity* member : *container) {
      if (auto* surface = dynamic_cast<KorCgSurface*>(member)) {
        prepared_.push_back({surface, nullptr});
      } else if (auto* face = dynamic_cast<KorBrFace*>(member)) {
        if (face->geometry()) prepared_.push_back({face->geometry(), face});
      } else if (auto* shell = dynamic_cast<KorBrShell*>(member)) {
        for (std::size_t k = 0; k < shell->n_faces(); ++k)
          if (shell->face(k) && shell->face(k)->geometry())
            prepared_.push_back({shell->face(k)->geometry(), shell->face(k)});
      }
    }
  }
  if (direction_type_ == 1) {
    along_ = vector_;
    // A direction container takes precedence over vector_. If it holds no plane the preparation
    // fails instead of falling back to the vector.
    if (direction_ && !DirectionOf(direction_, along_)) return false;
    // A zero vector fails in normalize(). The sum tests all three components at once, since one
    // infinite or NaN component makes the whole sum non-finite.
    if (!along_.normalize() || !std::isfinite(along_.x() + along_.y() + along_.z())) return false;
  }
  return !prepared_.empty();
}

// Keeps the nearest hit over all prepared supports; on equal distances the first one found stays.
// A support whose search fails is skipped. The hit may be filled in even when false is returned,
// so callers must test the result before using it.
bool KorBtProjectBase::Project(const Kor3dPoint& p, Hit& hit) const {
  bool found = false;
  for (const Support& s : prepared_) {
    if (direction_type_ == 1) {
      KorArray<KelCgLineSrfHit> hits;
      if (KelCgSrfIntersectLine(s.surface, Kor3dLine(p, along_), 0.0, hits).failed()) continue;
      for (const KelCgLineSrfHit& h : hits) {
        // Hits outside the face's trimmed area are dropped, unless basic_ asks for the whole
        // underlying surface. The same rule holds for the normal projection below.
        if (s.face && !basic_ && !s.face->param_in_face(h.uv)) continue;
        // Distance alone decides between hits; no test is made of which side of the point they lie
        // on.
        const double d = h.point.distance(p);
        if (!found || d < hit.distance) {
          hit = {h.point, d};
          found = true;
        }
      }
    } else {
      KorUVPar uv;
      double d = 0.0;
      Kor3dPoint foot;
      if (KelCgSrfDistPt(s.surface, p, 0.0, uv, d, &foot).failed()) continue;
      if (s.face && !basic_ && !s.face->param_in_face(uv)) continue;
      // Only a foot along the normal counts: a foot on the surface's border is no projection.
      Kor3dVector n;
      // For a unit normal the cross product's length is the sideways part of the offset. At d = 10
      // it may be 1e-5 plus the point tolerance. A point already on the surface skips the test,
      // because its tiny offset has no dependable direction, and so does a foot where no normal
      // exists.
      if (d > Kor3dResObj::same_point_tol() && s.surface->normal(uv, n) &&
          ((p - foot) * n).length() > 1e-6 * d + Kor3dResObj::same_point_tol())
        continue;
      if (!found || d < hit.distance) {
        hit = {foot, d};
        found = true;
      }
    }
  }
  // A limit of zero or less means no limit. Testing the nearest hit is enough, as the others are
  // at least as far away.
  if (found && max_distance_ > 0.0 && hit.distance > max_distance_) return false;
  return found;
}

KorBtProjectPoint::KorBtProjectPoint() = default;
KorBtProjectPoint::~KorBtProjectPoint() = default;

KorResult KorBtProjectPoint::perform_operation() {
  error_ = 0;
  if (TakeFailureSwitch()) return KorResult::failure("project point: failure asked for");
  if (!PrepareSupports()) {
    error_ = 1;
    return KorResult::failure("project point: no support or no direction");
  }
  int projected = 0;
  for (KorBtContainer* container : points_) {
    if (!container) continue;
    for (KorCgEntity* member : *container) {
      auto* vertex = dynamic_cast<KorBrVertex*>(member);
      // Members that are not vertices, and vertices that miss the supports, are passed over
      // without an error. The results can therefore be fewer than the inputs and cannot be matched
      // to them by index.
      if (!vertex) continue;
      Hit hit;
      if (!Project(vertex->geometry(), hit)) continue;
      results_.push_back(new KorBrVertex(hit.point));
      ++projected;
    }
  }
  if (projected == 0) {
    // Error 100 means that the input was usable but nothing projected, while error 1 stands for
    // missing supports or direction.
    error_ = 100;
    return KorResult::failure("project point: no point projects onto the supports");
  }
  return KorResult::success();
}

KorBtProjectCurve::KorBtProjectCurve() = default;
KorBtProjectCurve::~KorBtProjectCurve() = default;

double KorBtProjectCurve::get_deviation(KorArray<double>& values, KorArray<Kor3dPoint>& positions) const {
  values = values_;
  positions = positions_;
  return max_deviation_;
}

void KorBtProjectCurve::get_begin_end_positions(KorArray<Kor3dPoint>& begin, KorArray<Kor3dPoint>& end) const {
  begin = begins_;
  end = ends_;
}

KorResult KorBtProjectCurve::perform_operation() {
  error_ = 0;
  // Real deviations are never negative, so -1 marks that nothing was measured and the first
  // measured value replaces it.
  max_deviation_ = -1.0;
  values_.clear();
  positions_.clear();
  begins_.clear();
  ends_.clear();
  if (TakeFailureSwitch()) return KorResult::failure("project curve: failure asked for");
  std::unique_ptr<KorCgCurve> curve(FirstCurve(curve_));
  if (!curve || !curve->is_valid()) {
    error_ = 1;
    return KorResult::failure("project curve: no curve");
  }
  if (!PrepareSupports()) {
    error_ = 1;
    return KorResult::failure("project curve: no support or no direction");
  }
  const double tolerance = options_.effective_tolerance();
  int pieces = 1;
  if (auto* cp = dynamic_cast<const KorCgControlPointCurve*>(curve.get()))
    pieces = static_cast<int>(cp->basis().n_segments());
  // At least 64 intervals, or 16 per spline segment if that is more: up to 4 segments give 65
  // samples, 10 segments give 161.
  const int n = std::max(64, 16 * pieces) + 1;
  const double t0 = curve->start_param(), t1 = curve->end_param();
  std::vector<double> ts(n);
  std::vector<bool> ok(n);
  std::vector<Kor3dPoint> hits(n);
  for (int i = 0; i < n; ++i) {
    ts[i] = t0 + (t1 - t0) * i / (n - 1);
    Hit h;
    // A miss leaves a gap in ok, and gaps split the projection into separate runs. The point
    // stored for a miss is not used.
    ok[i] = Project(curve->position(ts[i]), h);
    hits[i] = h.point;
  }
  // Runs of hits.
  std::vector<std::unique_ptr<KorCgCurve>> made;
  for (int i = 0; i < n;) {
    if (!ok[i]) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 < n && ok[j + 1]) ++j;
    // A run of one sample has no interval to fit a curve over and is dropped.
    if (j > i) {
      std::vector<double> params(ts.begin() + i, ts.begin() + j + 1);
      std::vector<Kor3dPoint> points(hits.begin() + i, hits.begin() + j + 1);
      // Exact projections halfway between the samples.
      std::vector<Kor3dPoint> mids;
      for (int k = i; k < j; ++k) {
        Hit h;
        // If the midpoint itself misses the supports, the sample before it stands in, so that mids
        // keeps one entry per interval and matches params by index.
        mids.push_back(Project(curve->position(0.5 * (ts[k] + ts[k + 1])), h) ? h.point : points[k - i]);
      }
      std::unique_ptr<KorCgSplineCurve> fitted;
      std::vector<double> deviations;
      // Starts with one segment per 8 intervals and doubles. A run of 20 intervals tries 2, 4, 8,
      // 16 and then 20, because the clamp stops it at one segment per interval. That last fit is
      // kept even above the tolerance; the recorded deviations show how far off it is.
      for (int segments = std::max(1, (j - i) / 8);; segments *= 2) {
        segments = std::min(segments, j - i);
        fitted = Fit(params, points, segments);
        if (!fitted) break;
        deviations.clear();
        double worst = 0.0;
        for (std::size_t k = 0; k < mids.size(); ++k) {
          double t = 0.0, d = 0.0;
          // The search starts at the middle of the sample interval, near the expected foot, which
          // helps where the curve passes close to itself.
          KelCgCrvDistPt(fitted.get(), mids[k], 0.0, t, d, 0.5 * (params[k] + params[k + 1]));
          deviations.push_back(d);
          worst = std::max(worst, d);
        }
        if (worst <= tolerance || segments >= j - i) break;
      }
      if (fitted) {
        for (std::size_t k = 0; k < deviations.size(); ++k) {
          // values_ and positions_ grow together, so entry k of one belongs to entry k of the
          // other, across all runs.
          values_.append(deviations[k]);
          positions_.append(mids[k]);
          max_deviation_ = std::max(max_deviation_, deviations[k]);
        }
        KorCgCurve* piece = fitted.release();
        // Tangential extrapolation of the ends the supports cut short.
        if (extrapolate_ && ((extrapolate_start_ != 0 && i > 0) || (extrapolate_end_ != 0 && j < n - 1))) {
          KorCgCurve* extended = nullptr;
          const double span = piece->end_param() - piece->start_param();
          // The piece keeps the input's parameters, so a comes out as t0 and b as t1. With an
          // input over 0 to 10 and a run from 2 to 8, a is 2 - (2 - 0) = 0 and b is 8 + (10 - 8) =
          // 10.
          const double a =
              (extrapolate_start_ != 0 && i > 0) ? piece->start_param() - (ts[i] - t0) : piece->start_param();
          const double b =
              (extrapolate_end_ != 0 && j < n - 1) ? piece->end_param() + (t1 - ts[j]) : piece->end_param();
          if (span > 0.0 && KelCgCurveParamTrafo(piece, a, b, extended).ok() && extended) {
            delete piece;
            piece = extended;
          }
        }
        // Taken after the extrapolation, so the reported ends are those of the final piece, one
        // pair per run.
        begins_.append(piece->start_position());
        ends_.append(piece->end_position());
        made.emplace_back(piece);
      }
    }
    i = j + 1;
  }
  if (made.empty()) {
    error_ = 100;
    max_deviation_ = -1.0;
    return KorResult::failure("project curve: nothing projects onto the supports");
  }
  KorArray<KorCgCurve*> all;
  for (auto& c : made) all.append(c.get());
  auto wire_up = [&](const KorArray<KorCgCurve*>& curves) {
    KorArray<KorBrWire*> wires;
    if (KorBr_CreateWires(curves, wires, Kor3dResObj::same_point_tol(), 1).failed()) return false;
    for (KorBrWire* w : wires) results_.push_back(w);
    return true;
  };
  bool wired = true;
  if (merge_) {
    wired = wire_up(all);
  } else {
    // Each piece is wired by its own call, so that pieces are not joined even where their ends
    // meet.
    for (KorCgCurve* c : all) {
      KorArray<KorCgCurve*> one;
      one.append(c);
      if (!wire_up(one)) {
        wired = false;
        break;
      }
    }
  }
  if (!wired) return KorResult::failure("project curve: no wire");
  // Without the release the unique_ptrs would delete curves that the wires now own.
  for (auto& c : made) c.release();  // taken over by the wires
  return KorResult::success();
}

// Replaces the container's first member by a plane whose normal is the wanted direction, which is
// the form DirectionOf reads. Unsuitable input is refused before the container is touched.
KorResult KorBt_insert_plane_direction_in_container(KorBtContainer* container, KorBtContainer* temporary) {
  if (!container || container->empty()) return KorResult::failure("direction: no element");
  KorCgEntity* member = container->member(0);
  Kor3dVector normal;
  Kor3dPoint base;
  if (auto* plane = dynamic_cast<KorCgPlane*>(member)) {
    (void)plane;
    return KorResult::success();  // already a plane
  }
  const KorBrFace* face = dynamic_cast<KorBrFace*>(member);
  if (auto* shell = dynamic_cast<KorBrShell*>(member); shell && shell->n_faces() == 1) face = shell->face(0);
  const KorBrEdge* edge = dynamic_cast<KorBrEdge*>(member);
  if (auto* wire = dynamic_cast<KorBrWire*>(member); wire && wire->n_edges() == 1) edge = wire->edge(0);
  const KorCgCurve* line = dynamic_cast<KorCgLine*>(member);
  if (!line && edge) line = edge->geometry();
  if (face) {
    auto* plane = dynamic_cast<const KorCgPlane*>(face->geometry());
    if (!plane) return KorResult::failure("direction: the face is not planar");
    normal = plane->u_axis() * plane->v_axis();
    // A face with orientation 1 runs against its surface, so the direction follows the face and
    // not the plane beneath it.
    if (face->orientation() == 1) normal = -normal;
    base = plane->basepoint();
  } else if (line) {
    normal = line->end_position() - line->start_position();
    const Kor3dVector mid = line->position(0.5 * (line->start_param() + line->end_param())) - line->start_position();
    // Dividing by the chord length shows the meaning: the midpoint may lie off the chord by 1e-9
    // of its length, or 1e-7 for a chord of 100. A closed edge has a zero chord, passes here and
    // is refused by normalize() below.
    if ((normal * mid).length() > 1e-9 * normal.length() * normal.length())
      return KorResult::failure("direction: the edge is not straight");
    base = line->start_position();
  } else {
    return KorResult::failure("direction: no line, straight edge, planar face or plane");
  }
  if (!normal.normalize()) return KorResult::failure("direction: no direction");
  // Two axes normal to the direction, in order so that u x v is the direction.
  Kor3dVector u = std::fabs(normal.x()) < 0.9 ? Kor3dVector(1, 0, 0) * normal : Kor3dVector(0, 1, 0) * normal;
  // The helper axis is Y when the normal lies close to X, which keeps the product well away from
  // zero. For normal (0,0,1), u is (0,-1,0) and v is (1,0,0), and u x v gives the normal back.
  u.normalize();
  const Kor3dVector v = normal * u;
  auto* plane = new KorCgPlane(base, u, v);
  // This extra reference keeps the old member alive while it is in neither container, so that it
  // can be put back if the plane is refused.
  member->add_ref();
  container->remove_member(member);
  if (container->add_member(plane).failed()) {
    delete plane;
    container->add_member(member);
    member->remove_ref();
    return KorResult::failure("direction: the container refused the plane");
  }
  if (temporary) temporary->add_member(member);
  member->remove_ref();
  // With no temporary container and no other holder the old member is deleted here, so callers
  // must not keep using a pointer to it.
  if (member->n_refs() == 0) delete member;
  return KorResult::success();
}
