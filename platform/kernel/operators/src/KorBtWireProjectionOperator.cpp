// KorBtWireProjectionOperator: wires projected onto a shell, normally or along
// a direction, fitted as surface curves on the faces hit.
#include "KorBtWireProjectionOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KelCgDist.h"
#include "Kor3dResObj.h"
#include "KorBr.h"
#include "KorBtModelSupport.h"
#include "KorCgSplineCurve.h"
#include "KorObjectDependency.h"

namespace {
// Samples per edge of the wire to project.
constexpr int kSamplesPerEdge = 48;
// Halvings of the uv fit tolerance before a piece is given up on.
constexpr int kFitRounds = 10;

struct Projected {
  bool hit = false;
  const KorBrFace* face = nullptr;
  KorUVPar uv;
  Kor3dPoint point;
  double distance = 0.0;
};

// The projection of p onto the faces: the closest point inside a face's
// loops (normal), or the nearest hit of the line through p along the
// direction inside a face (directional).
Projected project_point(const KorArray<const KorBrFace*>& faces, const Kor3dPoint& p, bool normal,
                        const Kor3dVector& direction, double eps) {
  Projected best;
  for (const KorBrFace* f : faces) {
    const KorCgSurface* s = f->geometry();
    if (!s) continue;
    if (normal) {
      KorUVPar uv;
      double d = 0.0;
      Kor3dPoint foot;
      if (KelCgSrfDistPt(s, p, eps, uv, d, &foot).failed() || !f->param_in_face(uv)) continue;
      if (!best.hit || d < best.distance) best = Projected{true, f, uv, foot, d};
    } else {
      KorArray<KelCgLineSrfHit> hits;
      if (KelCgSrfIntersectLine(s, Kor3dLine(p, direction), eps, hits).failed()) continue;
      for (const KelCgLineSrfHit& h : hits) {
        if (!f->param_in_face(h.uv)) continue;
        const double d = p.distance(h.point);
        if (!best.hit || d < best.distance) best = Projected{true, f, h.uv, h.point, d};
      }
    }
  }
  return best;
}

// One run of samples projected onto one face.
struct Piece {
  const KorBrFace* face = nullptr;
  const KorBrEdge* edge = nullptr;
  KorArray<double> t;  // wire edge parameters
  KorArray<KorUVPar> uv;
  bool breaks_before = false;  // the run before it ended with dropped samples
};

// Samples per edge: doubled from the first count until every piece meets the
// precision or the last count is reached.
constexpr int kSampleCounts[] = {kSamplesPerEdge, 2 * kSamplesPerEdge, 4 * kSamplesPerEdge, 8 * kSamplesPerEdge};
// The surface curve of one piece: its uv samples fitted by a cubic spline
// (the wire's parameters kept), the uv tolerance halved until the distance
// of the exact projections halfway between the samples (and of the samples)
// from the curve on the surface meets the precision. `deviation` receives
// that measured distance. Null when no fit could be made.
KorBrSplSurfaceCurve* fit_piece(const Piece& piece, const KorArray<const KorBrFace*>& faces, bool normal,
                                const Kor3dVector& direction, double eps, double precision, double& deviation) {
  const KorCgSurface* surface = piece.face->geometry();
  const KorCgCurve* source = piece.edge->geometry();
  const double t0 = piece.t[0], t1 = piece.t[piece.t.size() - 1];
  KorArray<double> params;
  KorArray<Kor3dPoint> uv_points;
  double speed = 0.0;
  for (std::size_t i = 0; i < piece.t.size(); ++i) {
    params.append((piece.t[i] - t0) / (t1 - t0));
    uv_points.append(Kor3dPoint(piece.uv[i].u(), piece.uv[i].v(), 0.0));
    Kor3dPoint p;
    Kor3dVector su, sv;
    surface->evaluate(piece.uv[i], &p, &su, &sv);
    speed = std::max({speed, su.length(), sv.length()});
  }
  // The exact projections halfway between the samples, once.
  KorArray<Kor3dPoint> middles;
  KorArray<bool> has_middle;
  for (std::size_t i = 0; i + 1 < piece.t.size(); ++i) {
    const Projected q =
        project_point(faces, source->position(0.5 * (piece.t[i] + piece.t[i + 1])), normal, direction, eps);
    middles.append(q.point);
    has_middle.append(q.hit);
  }
  const double uv_tolerance = precision / std::max(speed, 1e-12);
  auto measure = [&](const KorCgSplineCurve& spline) {
    double measured = 0.0;
    for (std::size_t i = 0; i + 1 < piece.t.size(); ++i) {
      if (!has_middle[i]) continue;
      const Kor3dPoint on = spline.position(0.5 * (params[i] + params[i + 1]));
      measured = std::max(measured, surface->position(KorUVPar(on.x(), on.y())).distance(middles[i]));
    }
    for (std::size_t i = 0; i < piece.t.size(); ++i) {
      const Kor3dPoint on = spline.position(params[i]);
      measured =
          std::max(measured, surface->position(KorUVPar(on.x(), on.y())).distance(surface->position(piece.uv[i])));
    }
    return measured;
  };
  KorCgSplineCurve* best =
      korbt_detail::fit_uv_spline(uv_points, params, uv_tolerance, precision, kFitRounds, measure, deviation);
  if (!best) return nullptr;
  auto* curve = new KorBrSplSurfaceCurve(surface, *best);
  delete best;
  return curve;
}
}  // namespace

KorBtWireProjectionOperator::KorBtWireProjectionOperator(
    const KorBrWire* wire, const KorBrShell* shell, const KorBtContainer* support, ProjectionMode mode,
    ProjectionType type, Kor3dDirection direction, KorObjectDependency* recorder, double model_resolution,
    double bend_angle, double max_gap, KorGt::OperatorMode op_mode, KorCg::TransitionQuality continuity,
    double tolerance, double smoothing, bool /*surface_curves*/, double /*junction_tolerance*/, double precision,
    int min_degree, int max_degree, bool far_test, bool /*keep_orientation*/, bool /*close*/,
    KorCg::TransitionQuality /*start_continuity*/, KorCg::TransitionQuality /*end_continuity*/,
    int /*max_segmentation*/, int /*density*/, ParametrizationType /*parametrization*/)
    : KorBtOperator(model_resolution, bend_angle, max_gap, op_mode, tolerance, -1, smoothing, continuity, precision),
      wire_(wire),
      shell_(shell),
      support_(support),
      mode_(mode),
      type_(type),
      direction_(direction),
      far_test_(far_test),
      precision_(precision),
      min_degree_(min_degree),
      max_degree_(max_degree) {
  set_dependency_recorder(recorder);
}

KorBtWireProjectionOperator::~KorBtWireProjectionOperator() {
  release_results();
}

void KorBtWireProjectionOperator::release_results() {
  for (KorBrWire* w : wires_) korbt_detail::release(w);
  wires_.set_size(0);
  deviation_ = 0.0;
  dropped_ = 0;
}

void KorBtWireProjectionOperator::clear() {
  release_results();
  wire_ = nullptr;
  shell_ = nullptr;
}

KorResult KorBtWireProjectionOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(wire_);
  names.append("ProjectionWire");
  inputs.append(shell_);
  names.append("TargetShell");
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtWireProjectionOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  for (KorBrWire* w : wires_) results.append(w);
  return korbt_detail::add_results(results, container);
}

KorResult KorBtWireProjectionOperator::perform_operation() {
  release_results();
  if (!wire_ || wire_->n_edges() == 0) return KorBtErr::make_result(2, KorBtErr::NoInput, "no wire to project");
  if (!shell_ || shell_->n_faces() == 0) return KorBtErr::make_result(2, KorBtErr::NoInput, "no shell to project onto");
  if (!(precision_ > 0.0) || !std::isfinite(precision_))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the projection precision is not positive");
  if (far_test_ && !(far_distance_ > 0.0))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the far distance is not positive");
  const bool normal = mode_ != OperatorSettingsMode || type_ == NormalProjection;
  const Kor3dVector direction = direction_.vector();
  const double eps = std::min(precision_ * 0.01, Kor3dResObj::same_point_tol());
  KorArray<const KorBrFace*> faces;
  for (std::size_t i = 0; i < shell_->n_faces(); ++i) faces.append(shell_->face(i));

  // The fitted pieces of one sampling density; a denser one replaces them
  // when a piece misses the precision.
  struct Fitted {
    KorBrSplSurfaceCurve* curve = nullptr;
    bool breaks_before = false;
  };
  KorArray<Fitted> fitted;
  auto drop_fitted = [&fitted]() {
    for (Fitted& f : fitted) delete f.curve;
    fitted.set_size(0);
  };
  KorResult result;
  for (int samples : kSampleCounts) {
    drop_fitted();
    deviation_ = 0.0;
    dropped_ = 0;
    result = KorResult();
    // Runs of samples on one face, edge by edge.
    KorArray<Piece> pieces;
    bool broken = true;
    for (std::size_t k = 0; k < wire_->n_edges(); ++k) {
      const KorBrEdge* e = wire_->edge(k);
      const KorCgCurve* c = e->geometry();
      if (!c) continue;
      Piece* current = nullptr;
      for (int i = 0; i <= samples; ++i) {
        const double t = e->range().param(i / static_cast<double>(samples));
        const Projected q = project_point(faces, c->position(t), normal, direction, eps);
        if (!q.hit || (far_test_ && q.distance > far_distance_)) {
          if (q.hit) ++dropped_;
          current = nullptr;
          broken = true;
          continue;
        }
        if (!current || current->face != q.face) {
          pieces.append(Piece());
          current = &pieces[pieces.size() - 1];
          current->face = q.face;
          current->edge = e;
          current->breaks_before = broken;
          broken = false;
        }
        current->t.append(t);
        current->uv.append(q.uv);
      }
    }
    bool met = true;
    for (const Piece& piece : pieces) {
      if (piece.t.size() < 2) continue;
      double deviation = 0.0;
      KorBrSplSurfaceCurve* curve = fit_piece(piece, faces, normal, direction, eps, precision_, deviation);
      if (!curve) {
        result.merge(KorBtErr::make_result(1, KorBtErr::GeometryFailed, "a projected piece could not be fitted"));
        continue;
      }
      if (deviation > precision_) met = false;
      deviation_ = std::max(deviation_, deviation);
      fitted.append(Fitted{curve, piece.breaks_before});
    }
    if (met) break;
  }
  if (deviation_ > precision_)
    result.merge(KorBtErr::make_result(1, KorBtErr::GeometryFailed, "a projected piece misses the precision"));

  begin_recording();
  KorArray<KorBrEdge*> chain;
  auto close_chain = [&]() {
    if (chain.empty()) return;
    KorBrWire* w = new KorBrWire(chain, get_model_resolution());
    korbt_detail::hold(w);
    wires_.append(w);
    record(wire_, w, KorObjectDependency::Generation);
    chain.set_size(0);
  };
  KorBrVertex* last_vertex = nullptr;
  for (Fitted& f : fitted) {
    KorBrSplSurfaceCurve* curve = f.curve;
    f.curve = nullptr;
    const Kor3dPoint a = curve->start_position(), b = curve->end_position();
    if (f.breaks_before || !last_vertex || last_vertex->geometry().distance(a) > get_max_gap()) {
      close_chain();
      last_vertex = new KorBrVertex(a, get_model_resolution());
    }
    KorBrVertex* end = new KorBrVertex(b, get_model_resolution());
    chain.append(new KorBrEdge(curve, curve->range(), false, last_vertex, end, precision_));
    last_vertex = end;
  }
  fitted.set_size(0);
  close_chain();
  if (wires_.empty()) return KorBtErr::make_result(2, KorBtErr::GeometryFailed, "nothing of the wire projects");
  return result;
}
