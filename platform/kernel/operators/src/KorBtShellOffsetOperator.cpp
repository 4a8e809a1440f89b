// KorBtShellOffsetOperator: face offsets by the surface-offset core on a copy
// of the shell, shared edges and vertices rebuilt on the offset surfaces.
#include "KorBtShellOffsetOperator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "KelCgFit.h"
#include "KorBr.h"
#include "KorBrFactory.h"
#include "KorBrOperations.h"
#include "KorBrUtils.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"
#include "KorBtSideRows.h"
#include "KorCgJets.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGtResultCheck.h"
#include "KorGtSurfaceOffsetOperator.h"
#include "KorObjectDependency.h"
#include "KorSb.h"
#include "KorSbQrt2Spline.h"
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

// The gap as above, with the point of `a` where it is largest.
double edge_gap_at(const KorBrDirEdge* a, const KorBrDirEdge* b, Kor3dPoint& where) {
  if (!a->surface_curve(0) || !b->surface_curve(0)) return 0.0;
  std::vector<Kor3dPoint> poly;
  for (int k = 0; k < kDenseSamples; ++k) poly.push_back(diredge_point(b, k / (kDenseSamples - 1.0)));
  double gap = -1.0;
  for (int k = 0; k < kGapSamples; ++k) {
    const Kor3dPoint p = diredge_point(a, k / (kGapSamples - 1.0));
    const double d = point_polyline_distance(p, poly);
    if (d > gap) {
      gap = d;
      where = p;
    }
  }
  return std::max(gap, 0.0);
}

// Samples per direction of the fold analysis, and along an edge for the
// normal angles of its two faces (bend analysis and kind-2 edge deviations).
constexpr int kAnalysisSamples = 9;
constexpr int kEdgeAngleSamples = 9;

// The uv of a directed edge at fraction s of its interval.
KorUVPar diredge_uv(const KorBrDirEdge* d, double s) {
  return d->surface_curve(0)->uv(d->interval().param(s));
}

// The face normal along the shell normal at uv (the surface normal, turned
// for a reversed face); false where there is none.
bool shell_normal(const KorBrFace* face, const KorUVPar& uv, Kor3dVector& n) {
  if (!face || !face->geometry() || !face->geometry()->normal(uv, n)) return false;
  if (face->reversed_to_shell_normal()) n = n * -1.0;
  return true;
}

double angle_between(const Kor3dVector& a, const Kor3dVector& b) {
  const double c = std::clamp((a % b) / std::max(1e-300, std::sqrt((a % a) * (b % b))), -1.0, 1.0);
  return std::acos(c);
}

// The largest normal curvature of the surface at uv towards side `sign`
// (+1 the kernel normal's side): positive where the surface bends round a
// centre on that side. False where the surface is singular.
bool curvature_towards(const KorCgSurface* s, const KorUVPar& uv, double sign, double& k) {
  KorCgSurfaceJet jet;
  s->evaluate_jet(uv, jet, 2);
  const Kor3dVector su = jet.partial(1, 0), sv = jet.partial(0, 1);
  Kor3dVector n = su * sv;
  const double len = std::sqrt(n % n);
  if (!(len > 1e-12)) return false;
  n = n * (1.0 / len);
  const double E = su % su, F = su % sv, G = sv % sv;
  const double L = jet.partial(2, 0) % n, M = jet.partial(1, 1) % n, N = jet.partial(0, 2) % n;
  const double det = E * G - F * F;
  if (!(det > 1e-24)) return false;
  const double K = (L * N - M * M) / det;
  const double H = (E * N - 2.0 * F * M + G * L) / (2.0 * det);
  const double root = std::sqrt(std::max(0.0, H * H - K));
  k = sign > 0 ? H + root : -(H - root);
  return std::isfinite(k);
}

// ---- joining offsets along whole shared sides (algorithms 4 and 5)

// Side of a spline surface a directed edge runs along: 0 u = min, 1 u = max,
// 2 v = min, 3 v = max; -1 when it is no whole side.
int whole_side(const KorBrDirEdge* d, const KorCgSurface* s) {
  if (!d->surface_curve(0)) return -1;
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  const double tu = 1e-7 * (hi.u() - lo.u()), tv = 1e-7 * (hi.v() - lo.v());
  const KorUVPar a = diredge_uv(d, 0.0), m = diredge_uv(d, 0.5), b = diredge_uv(d, 1.0);
  auto on_u = [&](double u) {
    return std::fabs(a.u() - u) <= tu && std::fabs(m.u() - u) <= tu && std::fabs(b.u() - u) <= tu;
  };
  auto on_v = [&](double v) {
    return std::fabs(a.v() - v) <= tv && std::fabs(m.v() - v) <= tv && std::fabs(b.v() - v) <= tv;
  };
  auto spans = [](double x, double y, double l, double h, double t) {
    return std::fabs(std::min(x, y) - l) <= t && std::fabs(std::max(x, y) - h) <= t;
  };
  if (on_u(lo.u()) && spans(a.v(), b.v(), lo.v(), hi.v(), tv)) return 0;
  if (on_u(hi.u()) && spans(a.v(), b.v(), lo.v(), hi.v(), tv)) return 1;
  if (on_v(lo.v()) && spans(a.u(), b.u(), lo.u(), hi.u(), tu)) return 2;
  if (on_v(hi.v()) && spans(a.u(), b.u(), lo.u(), hi.u(), tu)) return 3;
  return -1;
}

// The largest parameter-matched distance of the surface from the exact
// offset of `base` by `d` (grid of kJoinCheck per direction).
constexpr int kJoinCheck = 65;
// Passes of the row averaging (corners shared by several seams converge).
constexpr int kJoinPasses = 48;
struct Measured {
  double value = 0.0;
  Kor3dPoint exact, result;
};
Measured offset_distance_error(const KorCgSurface* result, const KorCgSurface* base, double d) {
  const KorUVPar lo = result->uv_min(), hi = result->uv_max();
  std::vector<double> us(kJoinCheck), vs(kJoinCheck);
  for (int i = 0; i < kJoinCheck; ++i) {
    us[static_cast<std::size_t>(i)] = lo.u() + (hi.u() - lo.u()) * i / (kJoinCheck - 1.0);
    vs[static_cast<std::size_t>(i)] = lo.v() + (hi.v() - lo.v()) * i / (kJoinCheck - 1.0);
  }
  Measured worst;
  auto measure = [&](const Kor3dPoint& p, const Kor3dVector& n, const Kor3dPoint& at) {
    const Kor3dPoint exact = p + n * d;
    if (at.distance(exact) > worst.value) worst = {at.distance(exact), exact, at};
  };
  // Spline surfaces on both sides: the grid at once (positions and first partials of the base, positions
  // of the result); the normal from the partials, as the surface gives it, or the surface's own where
  // they are parallel.
  const auto* sb = dynamic_cast<const KorCgSplineSurface*>(base);
  const auto* sr = dynamic_cast<const KorCgSplineSurface*>(result);
  if (sb && sr) {
    const std::size_t n = us.size() * vs.size();
    std::vector<double> p(3 * n), pu(3 * n), pv(3 * n), r(3 * n);
    const KorSbGridBasis bu(sb->basis_u(), us.data(), us.size(), 1), bv(sb->basis_v(), vs.data(), vs.size(), 1);
    const KorSbGridBasis ru(sr->basis_u(), us.data(), us.size(), 0), rv(sr->basis_v(), vs.data(), vs.size(), 0);
    if (sb->evaluate_grid(bu, bv, p.data(), pu.data(), pv.data()).ok() && sr->evaluate_grid(ru, rv, r.data()).ok()) {
      for (std::size_t iv = 0; iv < vs.size(); ++iv)
        for (std::size_t iu = 0; iu < us.size(); ++iu) {
          const std::size_t k = 3 * (iv * us.size() + iu);
          const KorUVPar uv(us[iu], vs[iv]);
          const Kor3dVector c = Kor3dVector(pu[k], pu[k + 1], pu[k + 2]) * Kor3dVector(pv[k], pv[k + 1], pv[k + 2]);
          Kor3dVector normal;
          if (c.length() > 0.0)
            normal = c / c.length();
          else if (!base->normal(uv, normal))
            continue;
          measure(Kor3dPoint(p[k], p[k + 1], p[k + 2]), normal, Kor3dPoint(r[k], r[k + 1], r[k + 2]));
        }
      return worst;
    }
    worst = Measured();
  }
  for (double u : us)
    for (double v : vs) {
      const KorUVPar uv(u, v);
      Kor3dVector n;
      if (!base->normal(uv, n)) continue;
      measure(base->position(uv), n, result->position(uv));
    }
  return worst;
}

// Joins the offset surfaces (index = face index of the shell) along the
// shell's shared edges that are whole sides of two spline offsets on the
// same basis: the two boundary rows become their mean; with `tangent` the
// next rows are turned onto one line through the boundary point, their
// lengths kept in one ratio along the side, so that the cross derivatives
// are parallel (common tangent planes). Answers per face the measured
// deviation after the join (0 where the face did not change).
std::vector<Measured> join_offsets(KorBrShell* shell, std::vector<std::unique_ptr<KorCgSurface>>& made,
                                   const std::vector<double>& distances, bool tangent) {
  std::vector<Measured> measured(made.size());
  std::vector<bool> changed(made.size(), false);
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  auto index_of = [&](const KorBrFace* f) -> int {
    for (std::size_t i = 0; i < shell->n_faces(); ++i)
      if (shell->face(i) == f) return static_cast<int>(i);
    return -1;
  };
  std::vector<korbt_detail::SideJoin> pairs;
  for (KorBrEdge* e : edges) {
    if (e->n_diredges() != 2) continue;
    const int fa = index_of(e->diredge(0)->face()), fb = index_of(e->diredge(1)->face());
    if (fa < 0 || fb < 0 || fa == fb || static_cast<std::size_t>(std::max(fa, fb)) >= made.size()) continue;
    auto* sa = dynamic_cast<KorCgSplineSurface*>(made[static_cast<std::size_t>(fa)].get());
    auto* sb = dynamic_cast<KorCgSplineSurface*>(made[static_cast<std::size_t>(fb)].get());
    if (!sa || !sb || sa->is_rational() || sb->is_rational()) continue;
    const int side_a = whole_side(e->diredge(0), sa), side_b = whole_side(e->diredge(1), sb);
    if (side_a < 0 || side_b < 0) continue;
    korbt_detail::SideRows a{sa, side_a}, b{sb, side_b};
    const std::size_t n = a.count();
    if (n < 2 || b.count() != n) continue;
    const bool reversed = a.at(0, 0).distance(b.at(0, 0)) + a.at(n - 1, 0).distance(b.at(n - 1, 0)) >
                          a.at(0, 0).distance(b.at(n - 1, 0)) + a.at(n - 1, 0).distance(b.at(0, 0));
    if (!korbt_detail::same_side_basis(a.along(), b.along(), reversed)) continue;
    pairs.push_back({a, b, reversed});
    changed[static_cast<std::size_t>(fa)] = changed[static_cast<std::size_t>(fb)] = true;
  }
  korbt_detail::join_side_rows(pairs, tangent, kJoinPasses);
  for (std::size_t i = 0; i < made.size() && i < shell->n_faces(); ++i)
    if (changed[i] && shell->face(i)->geometry())
      measured[i] = offset_distance_error(made[i].get(), shell->face(i)->geometry(), distances[i]);
  return measured;
}

// The fraction of d1's interval at the place of d0's fraction f: the two
// uses run along or against each other; the guess is refined to the nearest
// point by a golden-section search nearby.
double matching_fraction(const KorBrDirEdge* d0, double f, const KorBrDirEdge* d1) {
  const Kor3dPoint a0 = diredge_point(d0, 0.0), b0 = diredge_point(d1, 0.0), b1 = diredge_point(d1, 1.0);
  const bool along = a0.distance(b0) <= a0.distance(b1);
  const Kor3dPoint p = diredge_point(d0, f);
  double lo = std::max(0.0, (along ? f : 1.0 - f) - 0.1), hi = std::min(1.0, (along ? f : 1.0 - f) + 0.1);
  // Each step keeps one of the two inner points (at the golden ratio) and measures one new point.
  const double r = 0.5 * (std::sqrt(5.0) - 1.0);
  double x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
  double f1 = diredge_point(d1, x1).distance(p), f2 = diredge_point(d1, x2).distance(p);
  for (int it = 0; it < 40; ++it) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - r * (hi - lo);
      f1 = diredge_point(d1, x1).distance(p);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + r * (hi - lo);
      f2 = diredge_point(d1, x2).distance(p);
    }
  }
  return 0.5 * (lo + hi);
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
  done_ = false;
  dev_exact_.clear();
  dev_result_.clear();
  dev_values_.clear();
  gap_points_.clear();
  gaps_.clear();
  angle_points_.clear();
  angles_.clear();
  qualities_ = KorGtOperatorResultQualities();
}

void KorBtShellOffsetOperator::clear() {
  release_result();
  shell_ = nullptr;
  n_problem_shells_ = 0;
  bend_contours_[0] = bend_contours_[1] = bend_contours_[2] = 0;
}

bool KorBtShellOffsetOperator::offset_along_normal(const KorBrFace* face) const {
  return face->reversed_to_shell_normal() == flip_;
}

KorResult KorBtShellOffsetOperator::perform_operation_step(int step) {
  if (step != 3)
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "operation step " + std::to_string(step) + " is not known");
  n_problem_shells_ = 0;
  bend_contours_[0] = bend_contours_[1] = bend_contours_[2] = 0;
  if (!shell_ || shell_->n_faces() == 0) return KorBtErr::make_result(2, KorBtErr::NoInput, "no shell to analyse");
  if (!std::isfinite(distance_))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the offset distance is not finite");
  const double limit = get_transition_flat_limit_angle_tolerance();
  if (!std::isfinite(limit))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the flat-limit angle is not finite");
  // Folding faces: a radius of curvature on the offset side not above |d|.
  const double reach = std::fabs(distance_);
  for (std::size_t i = 0; i < shell_->n_faces() && n_problem_shells_ == 0 && reach > 0.0; ++i) {
    const KorBrFace* face = shell_->face(i);
    const KorCgSurface* s = face ? face->geometry() : nullptr;
    if (!s) return KorBtErr::make_result(2, KorBtErr::InvalidInput, "face " + std::to_string(i) + " has no surface");
    const double side = (offset_along_normal(face) ? 1.0 : -1.0) * (distance_ < 0.0 ? -1.0 : 1.0);
    const KorUVPar a = s->uv_min(), b = s->uv_max();
    for (int iu = 0; iu < kAnalysisSamples && n_problem_shells_ == 0; ++iu)
      for (int iv = 0; iv < kAnalysisSamples; ++iv) {
        const KorUVPar uv(a.u() + (b.u() - a.u()) * iu / (kAnalysisSamples - 1.0),
                          a.v() + (b.v() - a.v()) * iv / (kAnalysisSamples - 1.0));
        double k = 0.0;
        if (curvature_towards(s, uv, side, k) && k * reach >= 1.0) {
          n_problem_shells_ = 1;
          break;
        }
      }
  }
  // Bend edges, classified along their length, then chained at vertices
  // with the others of their kind.
  KorArray<KorBrEdge*> edges;
  shell_->get_edges(edges);
  std::vector<KorBrEdge*> bent[3];
  for (KorBrEdge* e : edges) {
    if (e->n_diredges() < 2) continue;
    const KorBrDirEdge* d0 = e->diredge(0);
    const KorBrDirEdge* d1 = e->diredge(1);
    if (!d0->surface_curve(0) || !d1->surface_curve(0)) continue;
    bool convex = false, concave = false;
    for (int k = 0; k < kEdgeAngleSamples; ++k) {
      const double f = (k + 0.5) / kEdgeAngleSamples;
      const KorUVPar uv0 = diredge_uv(d0, f);
      const Kor3dPoint p0 = diredge_point(d0, f);
      // The same place on the other face.
      const double g = matching_fraction(d0, f, d1);
      const KorUVPar uv1 = diredge_uv(d1, g);
      Kor3dVector n0, n1;
      if (!shell_normal(d0->face(), uv0, n0) || !shell_normal(d1->face(), uv1, n1)) continue;
      if (angle_between(n0, n1) <= limit) continue;
      // A point of face 1 a little inside (towards the middle of its uv
      // range): below face 0's tangent plane at a convex edge.
      const KorCgSurface* s1 = d1->face()->geometry();
      const KorUVPar c((s1->uv_min().u() + s1->uv_max().u()) / 2, (s1->uv_min().v() + s1->uv_max().v()) / 2);
      const KorUVPar in(uv1.u() + 0.05 * (c.u() - uv1.u()), uv1.v() + 0.05 * (c.v() - uv1.v()));
      // Seen from the offset side: a flipped shell turns convex into concave.
      if (((s1->position(in) - p0) % n0 < 0.0) != flip_)
        convex = true;
      else
        concave = true;
    }
    if (convex || concave) bent[convex && concave ? 2 : (convex ? 0 : 1)].push_back(e);
  }
  for (int kind = 0; kind < 3; ++kind) {
    // Union of edges sharing a vertex.
    std::vector<int> parent(bent[kind].size());
    for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
    auto root = [&](int i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    for (std::size_t i = 0; i < parent.size(); ++i)
      for (std::size_t j = i + 1; j < parent.size(); ++j) {
        const KorBrEdge* a = bent[kind][i];
        const KorBrEdge* b = bent[kind][j];
        if (a->start_vertex() == b->start_vertex() || a->start_vertex() == b->end_vertex() ||
            a->end_vertex() == b->start_vertex() || a->end_vertex() == b->end_vertex())
          parent[root(static_cast<int>(i))] = root(static_cast<int>(j));
      }
    for (std::size_t i = 0; i < parent.size(); ++i)
      if (root(static_cast<int>(i)) == static_cast<int>(i)) ++bend_contours_[kind];
  }
  return KorResult();
}

KorResult KorBtShellOffsetOperator::get_offset_entities(KorArray<KorBrShell*>& shells) {
  shells.clear();
  if (!result_) return KorResult();
  // The caller takes the operator's reference over.
  result_->remove_ref();
  shells.append(result_);
  result_ = nullptr;
  return KorResult();
}

KorResult KorBtShellOffsetOperator::get_deviations(KorArray<Kor3dPoint>& exact, KorArray<Kor3dPoint>& result,
                                                   KorArray<double>& values) const {
  if (!done_) return KorBtErr::make_result(2, KorBtErr::NoOperator, "no offset has been made");
  exact = dev_exact_;
  result = dev_result_;
  values = dev_values_;
  return KorResult();
}

KorResult KorBtShellOffsetOperator::get_edge_deviations(KorArray<Kor3dPoint>& gap_points, KorArray<double>& gaps,
                                                        KorArray<Kor3dPoint>& angle_points,
                                                        KorArray<double>& angles) const {
  if (!done_) return KorBtErr::make_result(2, KorBtErr::NoOperator, "no offset has been made");
  gap_points = gap_points_;
  gaps = gaps_;
  angle_points = angle_points_;
  angles = angles_;
  return KorResult();
}

KorResult KorBtShellOffsetOperator::perform_operation() {
  release_result();
  if (!shell_ || shell_->n_faces() == 0) return KorBtErr::make_result(2, KorBtErr::NoInput, "no shell to offset");
  if (!std::isfinite(distance_))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the offset distance is not finite");
  if (algorithm_ != 0 && algorithm_ != 4 && algorithm_ != 5)
    return KorBtErr::make_result(2, KorBtErr::BadSetting,
                                 "offset algorithm " + std::to_string(algorithm_) + " is not known");
  begin_recording();
  KorBtCopyFactory copier;
  KorBrShell* copy = copier.make_copy(shell_);
  if (!copy) return KorBtErr::make_result(2, KorBtErr::InvalidInput, "the shell cannot be copied");
  korbt_detail::hold(copy);
  // A closed shell's offset must still enclose its volume the right way
  // round: each face alone cannot show offsets of opposite faces that passed
  // each other (a cube offset inward by more than half its width).
  const bool closed = copy->evaluate_shape() == KorBrShell::Closed;
  const double source_volume = closed ? copy->enclosed_volume() : 0.0;

  KorResult result;
  // The offset core raises every result to at least cubic degree itself.
  const KorGtApproximationOptions options(approximation_options());
  std::vector<std::unique_ptr<KorCgSurface>> made;
  std::vector<double> signed_distance;
  for (std::size_t i = 0; i < copy->n_faces(); ++i) {
    KorBrFace* face = copy->face(i);
    KorGtSurfaceOffsetOperator op;
    op.set_approximation_options(options);
    op.set_surface(static_cast<const KorBrFace*>(face));
    op.set_offset_distance(distance_);
    // Along the shell normal: the surface normal, turned for a reversed face.
    op.set_offset_direction(offset_along_normal(face));
    op.set_result_as_untrimmed_surface(untrimmed_);
    if (approximation_type_ == 0) {
      // The orders of the face's surface raised by the increase.
      int order[2] = {0, 0}, segments[2] = {0, 0};
      if (face->geometry() &&
          KorGtOperatorResultQualitiesServices::surface_orders_and_segments(face->geometry(), order, segments))
        for (int dir = 0; dir < 2; ++dir) {
          const int wanted = std::clamp(order[dir] + order_increase_[dir], 2, KorSb::max_degree() + 1);
          op.set_approximation_order(2, dir, wanted, wanted);
        }
    }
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
    made.emplace_back(static_cast<KorCgSurface*>(surface));
    signed_distance.push_back(offset_along_normal(face) ? distance_ : -distance_);
    Kor3dPoint p, q;
    double dev = 0.0;
    op.get_deviation(p, q, dev);
    deviation_ = std::max(deviation_, dev);
    dev_exact_.append(p);
    dev_result_.append(q);
    dev_values_.append(dev);
  }
  // Algorithms 4 and 5: offsets sharing a whole side meet on one curve (5:
  // with common tangent planes there); the changed faces are measured again.
  if (algorithm_ == 4 || algorithm_ == 5) {
    const std::vector<Measured> joined = join_offsets(copy, made, signed_distance, algorithm_ == 5);
    for (std::size_t i = 0; i < joined.size() && i < dev_values_.size(); ++i)
      if (joined[i].value > dev_values_[i]) {
        dev_values_[i] = joined[i].value;
        dev_exact_[i] = joined[i].exact;
        dev_result_[i] = joined[i].result;
        deviation_ = std::max(deviation_, joined[i].value);
      }
  }
  for (std::size_t i = 0; i < copy->n_faces(); ++i) {
    KorBrFace* face = copy->face(i);
    KorResult g = KorBr_replace_geometry(face, made[i].release(), true);
    if (g.failed()) {
      korbt_detail::release(copy);
      return KorBtErr::make_result(2, KorBtErr::TopologyFailed,
                                   "face " + std::to_string(i) + ": " + g.message().c_str());
    }
    record(shell_->face(i), face, KorObjectDependency::Generation);
  }
  if (closed) {
    const KorGtResultCheckReport verdict = korgt_check_enclosed_volume(source_volume, copy->enclosed_volume());
    if (!verdict.sound()) {
      korbt_detail::release(copy);
      return KorBtErr::make_result(2, KorBtErr::ResultRefused, verdict.result("shell offset").message().c_str());
    }
  }
  // Each shared edge follows the face that moved last; measure how far the
  // two faces' offsets of each shared edge part.
  KorArray<KorBrEdge*> edges;
  copy->get_edges(edges);
  int parted = 0;
  const double tol_for_edges = std::max(effective_tolerance(), get_model_resolution());
  for (KorBrEdge* e : edges) {
    if (e->n_diredges() < 2) continue;
    Kor3dPoint at0, at1;
    const double gap0 = edge_gap_at(e->diredge(0), e->diredge(1), at0);
    const double gap1 = edge_gap_at(e->diredge(1), e->diredge(0), at1);
    const double gap = std::max(gap0, gap1);
    max_gap_found_ = std::max(max_gap_found_, gap);
    gaps_.append(gap);
    gap_points_.append(gap0 >= gap1 ? at0 : at1);
    // The largest angle between the two offsets' normals along the edge.
    double worst = 0.0;
    Kor3dPoint worst_at = e->diredge(0)->surface_curve(0) ? diredge_point(e->diredge(0), 0.5) : Kor3dPoint();
    const KorBrDirEdge* d0 = e->diredge(0);
    const KorBrDirEdge* d1 = e->diredge(1);
    if (d0->surface_curve(0) && d1->surface_curve(0))
      for (int k = 0; k < kEdgeAngleSamples; ++k) {
        const double f = k / (kEdgeAngleSamples - 1.0);
        const Kor3dPoint p0 = diredge_point(d0, f);
        const double g = matching_fraction(d0, f, d1);
        Kor3dVector n0, n1;
        if (!shell_normal(d0->face(), diredge_uv(d0, f), n0) || !shell_normal(d1->face(), diredge_uv(d1, g), n1))
          continue;
        const double a = angle_between(n0, n1);
        if (a > worst) worst = a, worst_at = p0;
      }
    angles_.append(worst);
    angle_points_.append(worst_at);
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
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(qualities_, copy, deviation_,
                                                                                           -1.0);
  done_ = true;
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
  return korbt_detail::copy_input(shell_, "Shell", container);
}

KorResult KorBtShellOffsetOperator::get_result_model(KorBrContainer* container) const {
  return korbt_detail::add_result(result_, container);
}
