// KorBtShellOffsetOperator: face offsets by the surface-offset core on a copy
// of the shell, shared edges and vertices rebuilt on the offset surfaces.
#include "KorBtShellOffsetOperator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "KelCgFit.h"
#include "KorBr.h"
#include "KorBrFactory.h"
#include "KorBrOperations.h"
#include "KorBrUtils.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtSurfaceOffsetOperator.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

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
// Side faces: segments of the common cubic basis of both boundary curves,
// doubled from the first count up to the last until both fits meet the
// tolerance; samples per segment.
constexpr int kSideSegmentsFirst = 4;
constexpr int kSideSegmentsLast = 256;
constexpr int kSideSamplesPerSegment = 6;

// The point of the edge at fraction f from its start vertex.
Kor3dPoint edge_point(const KorBrEdge* e, double f) {
  return e->geometry()->position(e->start_param() + f * (e->end_param() - e->start_param()));
}

// The ruled face between an edge of the input and its offset: both curves
// fitted on one cubic basis (ends kept at the vertices), joined linearly.
// `deviation` receives the largest measured distance of the fits from the
// edges. Null when an edge has no curve.
KorBrFace* side_face(const KorBrEdge* inner, const KorBrEdge* outer, double tolerance, double& deviation) {
  if (!inner->geometry() || !outer->geometry()) return nullptr;
  const KorBrEdge* edges[2] = {inner, outer};
  for (int segments = kSideSegmentsFirst;; segments *= 2) {
    const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(segments + 1), 1);
    const std::size_t n = basis.n_coeff();
    KorArray<Kor3dPoint> net;
    double worst = 0.0;
    for (const KorBrEdge* e : edges) {
      KorArray<double> params;
      KorArray<Kor3dPoint> points;
      const int samples = segments * kSideSamplesPerSegment;
      for (int k = 0; k <= samples; ++k) {
        params.append(k / static_cast<double>(samples));
        points.append(edge_point(e, params[params.size() - 1]));
      }
      // Start from the chord, so that the kept ends are the vertices.
      KorArray<Kor3dPoint> start;
      for (std::size_t i = 0; i < n; ++i)
        start.append(points[0] + (points[points.size() - 1] - points[0]) * (i / (n - 1.0)));
      KorCgSplineCurve curve(basis, start, nullptr);
      KelCgCrvFit(&curve, params, points, nullptr, 0, 0);
      for (int k = 0; k < samples; ++k) {
        const double f = (k + 0.5) / samples;
        worst = std::max(worst, curve.position(f).distance(edge_point(e, f)));
      }
      for (std::size_t i = 0; i < n; ++i) net.append(curve.control_point(i));
    }
    if (worst <= tolerance || segments >= kSideSegmentsLast) {
      deviation = std::max(deviation, worst);
      const KorSbQrtBSpline across(1, {0.0, 1.0}, {2, 2});
      return new KorBrFace(new KorCgSplineSurface(basis, across, net, nullptr, true), true);
    }
  }
}
// Gives each use of a shared edge an edge of its own, on its face's offset:
// the two offsets part, so the edge becomes two free edges. They keep the
// edge's vertices, their tolerance covering the distance of their curve ends
// from them.
bool part_edge(KorBrEdge* edge, double tolerance) {
  KorArray<KorBrDirEdge*> uses;
  for (std::size_t i = 0; i < edge->n_diredges(); ++i) uses.append(edge->diredge(i));
  KorBrVertex* v0 = edge->start_vertex();
  KorBrVertex* v1 = edge->end_vertex();
  if (!v0 || !v1) return false;
  for (KorBrDirEdge* d : uses) {
    KorCgCurve* curve = nullptr;
    if (!d->surface_curve(0) ||
        KorBrUtils::KorBrSurfaceCurve_Get3dCurve(d->surface_curve(0), d->interval(), tolerance, curve).failed() ||
        !curve)
      return false;
    // The curve runs along the surface curve; its start is nearer one vertex.
    const Kor3dPoint a = curve->start_position(), b = curve->end_position();
    const bool along = a.distance(v0->geometry()) + b.distance(v1->geometry()) <=
                       a.distance(v1->geometry()) + b.distance(v0->geometry());
    KorBrVertex* start = along ? v0 : v1;
    KorBrVertex* end = along ? v1 : v0;
    const double reach = std::max(a.distance(start->geometry()), b.distance(end->geometry()));
    auto* own = new KorBrEdge(curve, curve->range(), false, start, end, std::max(edge->tolerance(), 1.01 * reach));
    d->set_reversed_from_edge(false);
    d->attach_edge(own);  // the last use lets go of the shared edge
  }
  return true;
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
  side_deviation_ = 0.0;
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
  const double tol_for_edges = std::max(effective_tolerance(), get_model_resolution());
  for (KorBrEdge* e : edges) {
    if (e->n_diredges() < 2) continue;
    const double gap = std::max(edge_gap(e->diredge(0), e->diredge(1)), edge_gap(e->diredge(1), e->diredge(0)));
    max_gap_found_ = std::max(max_gap_found_, gap);
    if (gap > get_max_gap()) {
      if (!part_edge(e, tol_for_edges)) {
        korbt_detail::release(copy);
        return KorBtErr::make_result(2, KorBtErr::TopologyFailed, "a parted edge could not be split");
      }
      ++parted;
    } else if (gap > e->tolerance())
      e->set_tolerance(gap);  // a tolerant edge between the two offsets
  }
  // Vertices shared by several faces sit on the offset of the face that
  // moved last: every edge becomes tolerant enough for the ends of its uses'
  // surface curves on the other offsets.
  copy->get_edges(edges);
  for (KorBrEdge* e : edges) {
    double reach = 0.0;
    for (std::size_t i = 0; i < e->n_diredges(); ++i) {
      const KorBrDirEdge* d = e->diredge(i);
      KorUVPar uv;
      Kor3dPoint p;
      for (bool at_end : {false, true}) {
        const bool ok = at_end ? d->get_end_point(uv, p) : d->get_start_point(uv, p);
        const KorBrVertex* v = at_end ? d->end_vertex() : d->start_vertex();
        if (ok && v) reach = std::max(reach, p.distance(v->geometry()));
      }
    }
    if (1.01 * reach > e->tolerance()) e->set_tolerance(1.01 * reach);
  }
  if (parted > 0) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%d shared edges part by up to %.6g (maximum gap %.6g): each left as two free edges", parted,
                  max_gap_found_, get_max_gap());
    result.merge(KorBtErr::make_result(1, KorBtErr::TopologyFailed, text));
  }
  if (side_surfaces_) {
    const KorResult sides = add_side_faces(copy);
    if (sides.failed()) {
      korbt_detail::release(copy);
      return sides;
    }
    result.merge(sides);
  }
  record(shell_, copy, KorObjectDependency::Generation);
  result_ = copy;
  return result;
}

KorResult KorBtShellOffsetOperator::add_side_faces(KorBrShell*& offset) {
  // Edges of the copy correspond to the input's in order.
  KorArray<KorBrEdge*> inner, outer;
  shell_->get_edges(inner);
  offset->get_edges(outer);
  if (inner.size() != outer.size())
    return KorBtErr::make_result(2, KorBtErr::TopologyFailed, "the offset shell lost edges");
  const double tol = std::max(effective_tolerance(), get_model_resolution());
  KorArray<KorBrFace*> sides;
  double deviation = 0.0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (shell_->n_uses(inner[i]) != 1) continue;
    if (KorBrFace* side = side_face(inner[i], outer[i], tol, deviation)) sides.append(side);
  }
  if (sides.empty()) return KorResult();
  // The offset faces (in order), then the side faces, are stitched into one
  // shell. The stitcher takes only faces nobody holds: the offset faces are
  // handed back by the offset shell first; what it leaves in the list goes.
  KorArray<KorCgEntity*> faces;
  while (offset->n_faces() > 0) {
    KorBrFace* f = offset->face(0);
    offset->remove_face(f);
    faces.append(f);
  }
  for (KorBrFace* f : sides) faces.append(f);
  KorBrShellFactory stitcher(faces);
  stitcher.stitch_controller().set_stitch_tolerance(tol);
  stitcher.stitch_controller().set_accept_invalid_faces(true);
  const KorResult r = stitcher.stitch();
  for (KorCgEntity* left : faces) delete left;
  KorResult result;
  if (r.failed() || stitcher.shells().empty()) {
    for (KorCgEntity* s : stitcher.shells()) delete s;
    return KorBtErr::make_result(2, KorBtErr::TopologyFailed, "side faces: " + std::string(r.message().c_str()));
  }
  if (stitcher.shells().size() > 1)
    result = KorBtErr::make_result(1, KorBtErr::TopologyFailed, "the side faces did not join the offset in one shell");
  auto* joined = KorBrShell::cast(stitcher.shells()[0]);
  for (std::size_t i = 1; i < stitcher.shells().size(); ++i) delete stitcher.shells()[i];
  korbt_detail::hold(joined);
  korbt_detail::release(offset);
  offset = joined;
  side_deviation_ = deviation;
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
