// KorGtShellApproximateGeometryOperator: per face a non-rational B-spline on
// the same parametrisation, checked at the shared edges and vertices before
// the shell takes it.
#include "KorGtShellApproximateGeometryOperator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KorBr.h"
#include "KorBrOperations.h"
#include "KorBtOperator.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGtSurfaceOffsetOperator.h"
#include "KorSbQrtBSpline.h"

namespace {
// Samples per direction of the old-to-new measurement, and along a shared
// edge for the gap check.
constexpr int kCheckSamples = 41;
constexpr int kEdgeSamples = 17;

// Whether the surface is already what the options ask for.
bool meets_options(const KorCgSurface* s, const KorGtApproximationOptions& options) {
  const auto* spline = dynamic_cast<const KorCgSplineSurface*>(s);
  if (!spline || spline->is_rational()) return false;
  int order[2], segments[2];
  if (!KorGtOperatorResultQualitiesServices::surface_orders_and_segments(s, order, segments)) return false;
  for (int dir = 0; dir < 2; ++dir) {
    int min_order = -1, max_order = -1, min_segments = -1, max_segments = -1;
    options.get_approximation_order(2, dir, min_order, max_order);
    options.get_segmentation_range(2, dir, min_segments, max_segments);
    if (min_order > 0 && order[dir] < min_order) return false;
    if (max_order > 0 && order[dir] > max_order) return false;
    if (min_segments > 0 && segments[dir] < min_segments) return false;
    if (max_segments > 0 && segments[dir] > max_segments) return false;
  }
  return true;
}

// The plane as the bilinear B-spline of its uv range (exact: the plane is
// affine in uv), raised to the smallest orders the options ask for.
KorCgSplineSurface* plane_as_spline(const KorCgPlane* plane, const KorGtApproximationOptions& options) {
  const KorUVPar lo = plane->uv_min(), hi = plane->uv_max();
  const KorSbQrtBSpline bu(1, {lo.u(), hi.u()}, {2, 2});
  const KorSbQrtBSpline bv(1, {lo.v(), hi.v()}, {2, 2});
  KorArray<Kor3dPoint> net;
  net.append(plane->position(lo));
  net.append(plane->position(KorUVPar(hi.u(), lo.v())));
  net.append(plane->position(KorUVPar(lo.u(), hi.v())));
  net.append(plane->position(hi));
  auto* spline = new KorCgSplineSurface(bu, bv, net, nullptr, true);
  int min_order = -1, max_order = -1;
  options.get_approximation_order(2, 0, min_order, max_order);
  if (min_order > 2) spline->change_degree_u(min_order - 1);
  options.get_approximation_order(2, 1, min_order, max_order);
  if (min_order > 2) spline->change_degree_v(min_order - 1);
  return spline;
}

Kor3dPoint use_point(const KorBrDirEdge* d, const KorCgSurface* s, double f) {
  return s->position(d->surface_curve(0)->uv(d->interval().param(f)));
}
}  // namespace

KorGtShellApproximateGeometryOperator::KorGtShellApproximateGeometryOperator(KorBrShell* shell, double edge_tolerance,
                                                                             double vertex_tolerance,
                                                                             double model_resolution, double bend_angle,
                                                                             double tolerance,
                                                                             KorCg::TransitionQuality continuity)
    : KorGtOperator(model_resolution, bend_angle, 0.05, KorGt::SHAPE_BIASED, tolerance, -1, 0.0, continuity, 0.05),
      shell_(shell),
      edge_tolerance_(edge_tolerance),
      vertex_tolerance_(vertex_tolerance) {}

KorGtShellApproximateGeometryOperator::~KorGtShellApproximateGeometryOperator() = default;

void KorGtShellApproximateGeometryOperator::clear() {
  shell_ = nullptr;
  deviation_ = 0.0;
  point_ = position_ = Kor3dPoint();
  qualities_ = KorGtOperatorResultQualities();
}

double KorGtShellApproximateGeometryOperator::get_maximum_deviation_per_shell(Kor3dPoint& point,
                                                                              Kor3dPoint& position) const {
  point = point_;
  position = position_;
  return deviation_;
}

KorResult KorGtShellApproximateGeometryOperator::perform_operation() {
  if (!shell_ || shell_->n_faces() == 0) return KorBtErr::make_result(2, KorBtErr::NoInput, "no shell to approximate");
  const KorGtApproximationOptions options(approximation_options());
  const std::size_t n = shell_->n_faces();
  // The new surfaces (null: the face keeps its own).
  std::vector<std::unique_ptr<KorCgSurface>> made(n);
  KorResult result;
  double deviation = 0.0;
  Kor3dPoint point, position;
  for (std::size_t i = 0; i < n; ++i) {
    const KorCgSurface* s = shell_->face(i)->geometry();
    if (!s) return KorBtErr::make_result(2, KorBtErr::InvalidInput, "face " + std::to_string(i) + " has no surface");
    if (meets_options(s, options)) continue;
    if (const auto* plane = dynamic_cast<const KorCgPlane*>(s)) {
      made[i].reset(plane_as_spline(plane, options));
    } else {
      KorGtSurfaceOffsetOperator fit;
      fit.set_approximation_options(options);
      fit.set_surface(s);
      fit.set_offset_distance(0.0);
      const KorResult r = fit.perform_operation();
      if (r.failed())
        return KorBtErr::make_result(2, KorBtErr::GeometryFailed,
                                     "face " + std::to_string(i) + ": " + r.message().c_str());
      if (r.is_warning())
        result.merge(KorBtErr::make_result(1, KorBtErr::GeometryFailed,
                                           "face " + std::to_string(i) + ": " + r.message().c_str()));
      KorCgEntity* entity = nullptr;
      fit.get_offset_surface(entity);
      made[i].reset(dynamic_cast<KorCgSurface*>(entity));
      if (!made[i]) {
        delete entity;
        return KorBtErr::make_result(2, KorBtErr::GeometryFailed, "face " + std::to_string(i) + ": no surface");
      }
    }
    // Old against new at the same parameter.
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    for (int iu = 0; iu < kCheckSamples; ++iu)
      for (int iv = 0; iv < kCheckSamples; ++iv) {
        const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * iu / (kCheckSamples - 1.0),
                          lo.v() + (hi.v() - lo.v()) * iv / (kCheckSamples - 1.0));
        const Kor3dPoint a = s->position(uv), b = made[i]->position(uv);
        if (a.distance(b) > deviation) {
          deviation = a.distance(b);
          point = a;
          position = b;
        }
      }
  }
  auto surface_of = [&](const KorBrFace* face) -> const KorCgSurface* {
    for (std::size_t i = 0; i < n; ++i)
      if (shell_->face(i) == face) return made[i] ? made[i].get() : face->geometry();
    return face ? face->geometry() : nullptr;
  };
  // Shared edges and vertices must still meet.
  KorArray<KorBrEdge*> edges;
  shell_->get_edges(edges);
  for (KorBrEdge* e : edges) {
    if (e->n_diredges() < 2) continue;
    const KorBrDirEdge* d0 = e->diredge(0);
    const KorBrDirEdge* d1 = e->diredge(1);
    const KorCgSurface* s0 = surface_of(d0->face());
    const KorCgSurface* s1 = surface_of(d1->face());
    if (!s0 || !s1 || !d0->surface_curve(0) || !d1->surface_curve(0)) continue;
    const bool along = use_point(d0, s0, 0.0).distance(use_point(d1, s1, 0.0)) <=
                       use_point(d0, s0, 0.0).distance(use_point(d1, s1, 1.0));
    double gap = 0.0, end_gap = 0.0;
    for (int k = 0; k < kEdgeSamples; ++k) {
      const double f = k / (kEdgeSamples - 1.0);
      const Kor3dPoint p = use_point(d0, s0, f);
      // Nearest of a dense polyline of the other use around the matching place.
      double best = 1e300;
      const double g = along ? f : 1.0 - f;
      for (int m = -8; m <= 8; ++m) {
        const double t = std::clamp(g + m / (8.0 * (kEdgeSamples - 1)), 0.0, 1.0);
        best = std::min(best, p.distance(use_point(d1, s1, t)));
      }
      gap = std::max(gap, best);
      if (k == 0 || k == kEdgeSamples - 1) end_gap = std::max(end_gap, best);
    }
    if (gap > edge_tolerance_ || end_gap > vertex_tolerance_)
      return KorBtErr::make_result(2, KorBtErr::GeometryFailed,
                                   "a shared edge would part by " + std::to_string(gap) + " (allowed " +
                                       std::to_string(edge_tolerance_) + ", at vertices " +
                                       std::to_string(vertex_tolerance_) + ")");
  }
  // The shell takes the new surfaces.
  for (std::size_t i = 0; i < n; ++i) {
    if (!made[i]) continue;
    const KorResult g = KorBr_replace_geometry(shell_->face(i), made[i].release(), true);
    if (g.failed())
      return KorBtErr::make_result(2, KorBtErr::TopologyFailed,
                                   "face " + std::to_string(i) + ": " + g.message().c_str());
  }
  deviation_ = deviation;
  point_ = point;
  position_ = position;
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(qualities_, shell_,
                                                                                           deviation_, -1.0);
  return result;
}
