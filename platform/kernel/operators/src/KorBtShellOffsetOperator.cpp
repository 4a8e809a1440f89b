// KorBtShellOffsetOperator: face offsets by the surface-offset core on a copy
// of the shell, shared edges and vertices rebuilt on the offset surfaces.
#include "KorBtShellOffsetOperator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "KorBr.h"
#include "KorBrOperations.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"
#include "KorGtSurfaceOffsetOperator.h"
#include "KorObjectDependency.h"

namespace {
// Samples per directed edge when the gap between the two faces' offset curves
// of a shared edge is measured; the other side is followed on a polyline of
// kDenseSamples points.
constexpr int kGapSamples = 17;
constexpr int kDenseSamples = 129;

Kor3dPoint diredge_point(const KorBrDirEdge* d, double s) {
  const KorBrSurfaceCurve* c = d->surface_curve(0);
  const double t = d->interval().param(s);
  return c->position(t);
}

double point_polyline_distance(const Kor3dPoint& p, const std::vector<Kor3dPoint>& poly) {
  double best = 1e300;
  for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
    const Kor3dVector ab = poly[i + 1] - poly[i];
    const double l2 = ab % ab;
    double s = l2 > 0.0 ? ((p - poly[i]) % ab) / l2 : 0.0;
    s = std::clamp(s, 0.0, 1.0);
    best = std::min(best, p.distance(poly[i] + ab * s));
  }
  return best;
}

// The largest distance of one use's offset curve from the other's.
double edge_gap(const KorBrDirEdge* a, const KorBrDirEdge* b) {
  if (!a->surface_curve(0) || !b->surface_curve(0)) return 0.0;
  std::vector<Kor3dPoint> poly;
  for (int k = 0; k < kDenseSamples; ++k) poly.push_back(diredge_point(b, k / (kDenseSamples - 1.0)));
  double gap = 0.0;
  for (int k = 0; k < kGapSamples; ++k)
    gap = std::max(gap, point_polyline_distance(diredge_point(a, k / (kGapSamples - 1.0)), poly));
  return gap;
}
}  // namespace

KorBtShellOffsetOperator::KorBtShellOffsetOperator(KorBrShell* shell, bool side_surface_flag,
                                                   KorObjectDependency* recorder, double offset_distance,
                                                   int min_degree, bool untrimmed_result, double model_resolution,
                                                   double bend_angle, double max_gap, KorGt::OperatorMode mode,
                                                   KorCg::TransitionQuality continuity, double tolerance,
                                                   double face_trim_precision, int offset_algorithm, int behaviour)
    : KorBtOperator(model_resolution, bend_angle, max_gap, mode, tolerance, -1, 0.0, continuity, face_trim_precision),
      shell_(shell),
      distance_(offset_distance),
      side_surfaces_(side_surface_flag),
      min_degree_(min_degree),
      untrimmed_(untrimmed_result),
      trim_precision_(face_trim_precision),
      algorithm_(offset_algorithm) {
  set_dependency_recorder(recorder);
  set_operation_behaviour(behaviour);
}

KorBtShellOffsetOperator::~KorBtShellOffsetOperator() {
  release_result();
}

void KorBtShellOffsetOperator::release_result() {
  korbt_detail::release(result_);
  result_ = nullptr;
  deviation_ = 0.0;
  max_gap_found_ = 0.0;
}

void KorBtShellOffsetOperator::clear() {
  release_result();
  shell_ = nullptr;
}

KorResult KorBtShellOffsetOperator::perform_operation() {
  release_result();
  if (!shell_ || shell_->n_faces() == 0) return KorBtErr::make_result(2, KorBtErr::NoInput, "no shell to offset");
  if (!std::isfinite(distance_))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the offset distance is not finite");
  if (algorithm_ != 0)
    return KorBtErr::make_result(2, KorBtErr::BadSetting,
                                 "offset algorithm " + std::to_string(algorithm_) + " is not known");
  begin_recording();
  KorBtCopyFactory copier;
  KorBrShell* copy = copier.make_copy(shell_);
  if (!copy) return KorBtErr::make_result(2, KorBtErr::InvalidInput, "the shell cannot be copied");
  korbt_detail::hold(copy);

  KorResult result;
  // The offset core raises every result to at least cubic degree itself.
  const KorGtApproximationOptions options(approximation_options());
  for (std::size_t i = 0; i < copy->n_faces(); ++i) {
    KorBrFace* face = copy->face(i);
    KorGtSurfaceOffsetOperator op;
    op.set_approximation_options(options);
    op.set_surface(static_cast<const KorBrFace*>(face));
    op.set_offset_distance(distance_);
    // Along the shell normal: the surface normal, turned for a reversed face.
    op.set_offset_direction(!face->reversed_to_shell_normal());
    op.set_result_as_untrimmed_surface(untrimmed_);
    KorResult r = op.perform_operation();
    if (r.failed()) {
      korbt_detail::release(copy);
      const int number =
          op.get_result_defect() != KorGt::RESULT_SOUND ? KorBtErr::ResultRefused : KorBtErr::GeometryFailed;
      return KorBtErr::make_result(2, number, "face " + std::to_string(i) + ": " + r.message().c_str());
    }
    if (r.is_warning())
      result.merge(
          KorBtErr::make_result(1, KorBtErr::GeometryFailed, "face " + std::to_string(i) + ": " + r.message().c_str()));
    KorCgEntity* surface = nullptr;
    op.get_offset_surface(surface);
    Kor3dPoint p, q;
    double dev = 0.0;
    op.get_deviation(p, q, dev);
    deviation_ = std::max(deviation_, dev);
    KorResult g = KorBr_replace_geometry(face, static_cast<KorCgSurface*>(surface), true);
    if (g.failed()) {
      korbt_detail::release(copy);
      return KorBtErr::make_result(2, KorBtErr::TopologyFailed,
                                   "face " + std::to_string(i) + ": " + g.message().c_str());
    }
    record(shell_->face(i), face, KorObjectDependency::Generation);
  }
  // Each shared edge follows the face that moved last; measure how far the
  // two faces' offsets of each shared edge part.
  KorArray<KorBrEdge*> edges;
  copy->get_edges(edges);
  int parted = 0;
  for (KorBrEdge* e : edges) {
    if (e->n_diredges() < 2) continue;
    const double gap = std::max(edge_gap(e->diredge(0), e->diredge(1)), edge_gap(e->diredge(1), e->diredge(0)));
    max_gap_found_ = std::max(max_gap_found_, gap);
    if (gap > get_max_gap()) ++parted;
  }
  if (parted > 0) {
    char text[160];
    std::snprintf(text, sizeof text, "%d shared edges part by up to %.6g (maximum gap %.6g)", parted, max_gap_found_,
                  get_max_gap());
    result.merge(KorBtErr::make_result(1, KorBtErr::TopologyFailed, text));
  }
  if (side_surfaces_) result.merge(KorBtErr::make_result(1, KorBtErr::NotSupported, "side surfaces are not made"));
  record(shell_, copy, KorObjectDependency::Generation);
  result_ = copy;
  return result;
}

KorResult KorBtShellOffsetOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(shell_);
  names.append("Shell");
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtShellOffsetOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  results.append(result_);
  return korbt_detail::add_results(results, container);
}
