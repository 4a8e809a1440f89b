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
#include "KorGtCellFit.h"

namespace {
// Samples per direction of the old-to-new measurement, and along a shared
// edge for the gap check.
constexpr int kCheckSamples = 41;
constexpr int kEdgeSamples = 17;

// Point at fraction f of the edge use, taken through its parameter curve onto s. Passing a new
// surface with the old curve works only because the fit keeps the face's parametrisation.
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

// Drops the shell and the last run's measurements but keeps both tolerances. Until a shell is set
// again, perform_operation() fails with NoInput.
void KorGtShellApproximateGeometryOperator::clear() {
  shell_ = nullptr;
  deviation_ = 0.0;
  point_ = position_ = Kor3dPoint();
  qualities_ = KorGtOperatorResultQualities();
}

// The values come from the last run that completed; a failing run returns before it stores its
// own.
double KorGtShellApproximateGeometryOperator::get_maximum_deviation_per_shell(Kor3dPoint& point,
                                                                              Kor3dPoint& position) const {
  point = point_;
  position = position_;
  return deviation_;
}

// Runs in three stages: fit every face, check the shared edges on the fitted surfaces, then hand
// them to the shell. The order matters, because a failure in the first two stages returns with the
// shell's geometry still unreplaced and the fits freed by their unique_ptrs.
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
    // Such a face keeps its surface and adds nothing to the deviation.
    if (korgt_detail::surface_meets_options(s, options)) continue;
    const KorResult r = korgt_detail::approximate_surface(s, options, made[i]);
    if (r.failed())
      return KorBtErr::make_result(2, KorBtErr::GeometryFailed,
                                   "face " + std::to_string(i) + ": " + r.message().c_str());
    // A warning does not stop the run; it is merged into the result returned at the end.
    if (r.is_warning())
      result.merge(
          KorBtErr::make_result(1, KorBtErr::GeometryFailed, "face " + std::to_string(i) + ": " + r.message().c_str()));
    // Old against new at the same parameter.
    Kor3dPoint a, b;
    const double d = korgt_detail::measured_distance(
        s, made[i].get(), korgt_detail::measurement_samples(made[i].get(), kCheckSamples), {}, a, b);
    // Strictly greater, so the first of equal deviations keeps its points. If no face is refitted,
    // the deviation stays 0 and both points stay at their defaults.
    if (d > deviation) {
      deviation = d;
      point = a;
      position = b;
    }
  }
  // Gives the surface a face would have after the replacement, so edges can be checked before
  // anything changes. A face that keeps its own surface, or is not in this shell, gives its
  // current geometry; a null face gives null.
  auto surface_of = [&](const KorBrFace* face) -> const KorCgSurface* {
    for (std::size_t i = 0; i < n; ++i)
      if (shell_->face(i) == face) return made[i] ? made[i].get() : face->geometry();
    return face ? face->geometry() : nullptr;
  };
  // Shared edges and vertices must still meet.
  KorArray<KorBrEdge*> edges;
  shell_->get_edges(edges);
  for (KorBrEdge* e : edges) {
    // An edge with a single use has no neighbour to part from.
    if (e->n_diredges() < 2) continue;
    const KorBrDirEdge* d0 = e->diredge(0);
    const KorBrDirEdge* d1 = e->diredge(1);
    const KorCgSurface* s0 = surface_of(d0->face());
    const KorCgSurface* s1 = surface_of(d1->face());
    if (!s0 || !s1 || !d0->surface_curve(0) || !d1->surface_curve(0)) continue;
    // The two uses may run in opposite directions along the edge. Whichever end of d1 lies nearer
    // to the start of d0 decides how fractions are matched.
    const bool along = use_point(d0, s0, 0.0).distance(use_point(d1, s1, 0.0)) <=
                       use_point(d0, s0, 0.0).distance(use_point(d1, s1, 1.0));
    double gap = 0.0, end_gap = 0.0;
    for (int k = 0; k < kEdgeSamples; ++k) {
      const double f = k / (kEdgeSamples - 1.0);
      const Kor3dPoint p = use_point(d0, s0, f);
      // Nearest of a dense polyline of the other use around the matching place.
      double best = 1e300;
      const double g = along ? f : 1.0 - f;
      // The two parameter curves may run at different speeds, so equal fractions need not be the
      // same place. The 17 probes are 1/128 apart and reach one sample step (1/16) to each side:
      // for f = 0.25 and opposite directions, g is 0.75 and t runs from 0.6875 to 0.8125. The
      // clamp keeps probes at the ends on the edge.
      for (int m = -8; m <= 8; ++m) {
        const double t = std::clamp(g + m / (8.0 * (kEdgeSamples - 1)), 0.0, 1.0);
        best = std::min(best, p.distance(use_point(d1, s1, t)));
      }
      gap = std::max(gap, best);
      // The end samples count in both maxima, so the ends have to meet the edge tolerance as well
      // as the vertex tolerance.
      if (k == 0 || k == kEdgeSamples - 1) end_gap = std::max(end_gap, best);
    }
    // A gap equal to its tolerance still passes. One failing edge rejects the whole shell,
    // including faces that fitted well.
    if (gap > edge_tolerance_ || end_gap > vertex_tolerance_)
      return KorBtErr::make_result(2, KorBtErr::GeometryFailed,
                                   "a shared edge would part by " + std::to_string(gap) + " (allowed " +
                                       std::to_string(edge_tolerance_) + ", at vertices " +
                                       std::to_string(vertex_tolerance_) + ")");
  }
  // The shell takes the new surfaces.
  for (std::size_t i = 0; i < n; ++i) {
    if (!made[i]) continue;
    // release() gives up ownership to the call and leaves made[i] null. The shell changes from
    // here on, so any new check that can reject the fits belongs before this loop.
    const KorResult g = KorBr_replace_geometry(shell_->face(i), made[i].release(), true);
    if (g.failed())
      return KorBtErr::make_result(2, KorBtErr::TopologyFailed,
                                   "face " + std::to_string(i) + ": " + g.message().c_str());
  }
  // Stored only after every replacement has succeeded, so the getter never reports a rejected fit.
  deviation_ = deviation;
  point_ = point;
  position_ = position;
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(qualities_, shell_,
                                                                                           deviation_, -1.0);
  return result;
}
