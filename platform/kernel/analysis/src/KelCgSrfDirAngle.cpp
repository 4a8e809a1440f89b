// KelCgSrfDirAngle: tracing of the curves where the normal makes a given
// angle with a direction, on surfaces and faces (predictor-corrector on the
// zero set of N . d - cos(angle)) and on meshes (edge cuts joined into
// polygons).
#include "KelCgSrfDirAngle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgJets.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

constexpr double kRootTolerance = 1e-12;  // |f| of a traced point
constexpr int kMaxBranchSteps = 200000;
constexpr std::size_t kMaxCurves = 100000;

double nan() {
  return std::numeric_limits<double>::quiet_NaN();
}

// f = N . d - c on a surface evaluator, with its uv gradient.
struct Field {
  const KorCgSurfaceEval* surface;
  Kor3dVector d;
  double c;

  // False where the normal degenerates (Su x Sv vanishing against the partials).
  bool eval(const KorUVPar& uv, double& f, double* fu, double* fv, Kor3dPoint* p = nullptr, Kor3dVector* su = nullptr,
            Kor3dVector* sv = nullptr) const {
    KorCgSurfaceJet jet;
    surface->evaluate_jet(uv, jet, fu ? 2 : 1);
    const Kor3dVector n = jet.du() * jet.dv();
    const double len = n.length();
    const double scale = jet.du().sq_length() + jet.dv().sq_length();
    if (!(len > 1e-12 * scale) || !std::isfinite(len)) return false;
    const Kor3dVector unit = n / len;
    f = unit % d - c;
    if (fu && fv) {
      const Kor3dVector nu = jet.duu() * jet.dv() + jet.du() * jet.duv();
      const Kor3dVector nv = jet.duv() * jet.dv() + jet.du() * jet.dvv();
      const Kor3dVector Nu = (nu - unit * (unit % nu)) / len;
      const Kor3dVector Nv = (nv - unit * (unit % nv)) / len;
      *fu = Nu % d;
      *fv = Nv % d;
    }
    if (p) *p = jet.position();
    if (su) *su = jet.du();
    if (sv) *sv = jet.dv();
    return std::isfinite(f);
  }

  // Newton steps along the gradient onto f = 0. False when they do not reach
  // |f| below the root tolerance.
  bool correct(KorUVPar& uv) const {
    for (int k = 0; k < 16; ++k) {
      double f, fu, fv;
      if (!eval(uv, f, &fu, &fv)) return false;
      if (std::fabs(f) < kRootTolerance) return true;
      const double g2 = fu * fu + fv * fv;
      if (!(g2 > 0.0) || !std::isfinite(g2)) return false;
      uv = KorUVPar(uv.u() - f * fu / g2, uv.v() - f * fv / g2);
    }
    double f;
    return eval(uv, f, nullptr, nullptr) && std::fabs(f) < 1e3 * kRootTolerance;
  }
};

// Where curves may run: the uv box, and for a face its inside.
struct Domain {
  const KorBrFace* face = nullptr;
  KorUVPar lo, hi;
  double slack_u = 0.0, slack_v = 0.0;

  bool inside(const KorUVPar& uv) const {
    if (!(uv.u() >= lo.u() - slack_u && uv.u() <= hi.u() + slack_u && uv.v() >= lo.v() - slack_v &&
          uv.v() <= hi.v() + slack_v))
      return false;
    return !face || face->param_in_face(uv);
  }
};

struct TracePoint {
  KorUVPar uv;
  Kor3dPoint p;
};

struct Tracer {
  Field field;
  Domain domain;
  double length_tol;
  double angle_tol;
  double cell_u, cell_v;  // grid steps in uv: the longest uv step allowed
  double diagonal;        // of the surface's box in space

  // Point and unit space tangent (oriented by `sense`) at a point of the set.
  bool frame(const KorUVPar& uv, int sense, Kor3dPoint& p, Kor3dVector& tangent, double& tu, double& tv) const {
    double f, fu, fv;
    Kor3dVector su, sv;
    if (!field.eval(uv, f, &fu, &fv, &p, &su, &sv)) return false;
    const double g = std::sqrt(fu * fu + fv * fv);
    if (!(g > 1e-14) || !std::isfinite(g)) return false;
    tu = -fv / g * sense;
    tv = fu / g * sense;
    tangent = su * tu + sv * tv;
    return tangent.normalize();
  }

  // Closest approach of point x to segment [a, b] in space, and the segment parameter.
  static double segment_distance(const Kor3dPoint& x, const Kor3dPoint& a, const Kor3dPoint& b, double* s = nullptr) {
    const Kor3dVector ab = b - a;
    const double q = ab.sq_length();
    double t = q > 0.0 ? ((x - a) % ab) / q : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    if (s) *s = t;
    return x.distance(a + ab * t);
  }

  // The last point inside the domain on the way from `in` (inside) towards
  // `out` (outside), each candidate corrected onto the set.
  bool boundary_point(const KorUVPar& in, const KorUVPar& out, KorUVPar& found) const {
    double lo = 0.0, hi = 1.0;
    bool any = false;
    for (int k = 0; k < 48; ++k) {
      const double s = 0.5 * (lo + hi);
      KorUVPar x(in.u() + s * (out.u() - in.u()), in.v() + s * (out.v() - in.v()));
      if (field.correct(x) && domain.inside(x)) {
        lo = s;
        found = x;
        any = true;
      } else {
        hi = s;
      }
    }
    return any;
  }

  // Traces one branch from the seed in direction `sense`; appends the points
  // after the seed. True when the branch came back to the seed (closed).
  bool branch(const TracePoint& seed, int sense, std::vector<TracePoint>& points) const {
    KorUVPar uv = seed.uv;
    Kor3dPoint p;
    Kor3dVector tangent;
    double tu, tv;
    if (!frame(uv, sense, p, tangent, tu, tv)) return false;
    double h = std::max(std::sqrt(8.0 * length_tol * diagonal) * 0.25, 1e-6 * diagonal);
    const double h_min = 1e-9 * std::max(diagonal, 1.0);
    double travelled = 0.0;
    for (int step = 0; step < kMaxBranchSteps; ++step) {
      Kor3dVector su, sv;
      double f0;
      if (!field.eval(uv, f0, nullptr, nullptr, nullptr, &su, &sv)) return false;
      const double speed = (su * tu + sv * tv).length();
      if (!(speed > 0.0)) return false;
      bool accepted = false;
      KorUVPar q;
      Kor3dPoint pq;
      Kor3dVector tq;
      double qu = 0.0, qv = 0.0;
      bool easy = false;
      while (!accepted) {
        if (h < h_min) return false;
        double huv = h / speed;
        huv = std::min(huv, std::min(std::fabs(tu) > 0.0 ? cell_u / std::fabs(tu) : huv,
                                     std::fabs(tv) > 0.0 ? cell_v / std::fabs(tv) : huv));
        const KorUVPar pred(uv.u() + huv * tu, uv.v() + huv * tv);
        q = pred;
        if (!field.correct(q) || std::hypot(q.u() - pred.u(), q.v() - pred.v()) > huv ||
            !frame(q, sense, pq, tq, qu, qv)) {
          // No point of the set near the step's end: outside the domain this
          // ends the branch at the boundary, inside the step is too long.
          if (!domain.inside(pred)) {
            KorUVPar end;
            if (boundary_point(uv, pred, end) && (end.u() != uv.u() || end.v() != uv.v()))
              points.push_back({end, field.surface->position(end)});
            return false;
          }
          h *= 0.5;
          continue;
        }
        KorUVPar mid((uv.u() + q.u()) * 0.5, (uv.v() + q.v()) * 0.5);
        KorUVPar mid_on = mid;
        if (!field.correct(mid_on)) {
          h *= 0.5;
          continue;
        }
        const Kor3dPoint on = field.surface->position(mid_on);
        const double chord = on.distance(Kor3dPoint::interpolate(p, pq, 0.5));
        const double lifted = on.distance(field.surface->position(mid));
        const double dev = std::max(chord, lifted);
        const double turn = tangent.angle(tq);
        if (dev > length_tol || turn > angle_tol || (tu * qu + tv * qv) < 0.0) {
          h *= 0.5;
          continue;
        }
        accepted = true;
        easy = dev < 0.25 * length_tol && turn < 0.5 * angle_tol;
      }
      // Back at the seed: the curve is closed.
      const double span = p.distance(pq);
      double s = 0.0;
      if (step >= 2 && travelled > 2.0 * span &&
          segment_distance(seed.p, p, pq, &s) <= 4.0 * length_tol + 1e-12 * diagonal && s > 0.0) {
        return true;
      }
      if (!domain.inside(q)) {
        KorUVPar end;
        if (boundary_point(uv, q, end) && (end.u() != uv.u() || end.v() != uv.v()))
          points.push_back({end, field.surface->position(end)});
        return false;
      }
      points.push_back({q, pq});
      travelled += span;
      uv = q;
      p = pq;
      tangent = tq;
      tu = qu;
      tv = qv;
      if (easy) h *= 1.5;
    }
    return false;
  }

  // Whether the point lies on one of the curves traced so far.
  bool covered(const Kor3dPoint& x, const std::vector<std::vector<TracePoint>>& curves) const {
    const double tol = 4.0 * length_tol + 1e-12 * diagonal;
    for (const auto& curve : curves)
      for (std::size_t i = 0; i + 1 < curve.size(); ++i)
        if (segment_distance(x, curve[i].p, curve[i + 1].p) <= tol) return true;
    for (const auto& curve : curves)
      if (curve.size() == 1 && curve[0].p.distance(x) <= tol) return true;
    return false;
  }
};

// Steps of the sampling grid along one basis: four per polynomial span, at
// least 24, at most 256.
int grid_steps(const KorCgSurfaceEval* eval, bool along_u) {
  int spans = 1;
  if (const auto* cps = dynamic_cast<const KorCgControlPointSurface*>(eval)) {
    const KorSbQrtBSpline& b = along_u ? cps->basis_u() : cps->basis_v();
    spans = std::max<int>(1, static_cast<int>(b.n_bp()) - 1);
  } else if (const auto* face = dynamic_cast<const KorBrFace*>(eval)) {
    return grid_steps(face->geometry(), along_u);
  }
  return std::clamp(4 * spans, 24, 256);
}

// A root of f on the uv segment [a, b] whose ends have opposite signs.
bool segment_root(const Field& field, const KorUVPar& a, double fa, const KorUVPar& b, double fb, KorUVPar& root) {
  double s0 = 0.0, s1 = 1.0, f0 = fa, f1 = fb;
  int side = 0;
  for (int k = 0; k < 80; ++k) {
    double s = (s0 * f1 - s1 * f0) / (f1 - f0);
    if (!(s > s0 && s < s1)) s = 0.5 * (s0 + s1);
    const KorUVPar x(a.u() + s * (b.u() - a.u()), a.v() + s * (b.v() - a.v()));
    double f;
    if (!field.eval(x, f, nullptr, nullptr)) return false;
    root = x;
    if (std::fabs(f) < kRootTolerance || s1 - s0 < 1e-15) break;
    if ((f < 0.0) == (f0 < 0.0)) {
      s0 = s;
      f0 = f;
      if (side == -1) f1 *= 0.5;  // Illinois
      side = -1;
    } else {
      s1 = s;
      f1 = f;
      if (side == 1) f0 *= 0.5;
      side = 1;
    }
  }
  return field.correct(root);
}

// The traced curves of a surface or face, each as its points.
KorResult trace_surface(const KorCgSurfaceEval* eval, const KorBrFace* face, const Kor3dVector& d, double c,
                        double angle_tol, double length_tol, int mode, std::vector<std::vector<TracePoint>>& curves) {
  Domain domain;
  domain.face = face;
  if (face) {
    KorInterval ur, vr;
    KorResult r = face->get_uv_ranges(ur, vr);
    if (r.failed()) return r;
    domain.lo = KorUVPar(ur.start(), vr.start());
    domain.hi = KorUVPar(ur.end(), vr.end());
  } else {
    domain.lo = eval->uv_min();
    domain.hi = eval->uv_max();
  }
  const double du = domain.hi.u() - domain.lo.u(), dv = domain.hi.v() - domain.lo.v();
  if (!(du > 0.0) || !(dv > 0.0) || !std::isfinite(du) || !std::isfinite(dv))
    return KorResult::failure("KelCgSrfDirAngle: empty parameter box");
  domain.slack_u = 1e-12 * du;
  domain.slack_v = 1e-12 * dv;

  const int nu = grid_steps(eval, true), nv = grid_steps(eval, false);
  Tracer tracer{Field{eval, d, c}, domain, length_tol, angle_tol, du / nu, dv / nv, 0.0};

  // Values on the grid (NaN where the normal degenerates) and the box's size.
  std::vector<double> values((nu + 1) * (nv + 1), nan());
  std::vector<KorUVPar> nodes((nu + 1) * (nv + 1));
  Kor3dBBox box;
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      const KorUVPar uv(domain.lo.u() + du * i / nu, domain.lo.v() + dv * j / nv);
      nodes[i + j * (nu + 1)] = uv;
      double f;
      Kor3dPoint p;
      if (tracer.field.eval(uv, f, nullptr, nullptr, &p)) values[i + j * (nu + 1)] = f;
      box.add(eval->position(uv));
    }
  tracer.diagonal = std::max(box.diagonal().length(), 1e-9);

  // Seeds: grid lines inside the box row by row (u edges, then v edges per
  // row), then the four box sides.
  std::vector<KorUVPar> seeds;
  auto try_edge = [&](int a, int b) {
    const double fa = values[a], fb = values[b];
    if (std::isnan(fa) || std::isnan(fb) || ((fa < 0.0) == (fb < 0.0))) return;
    KorUVPar root;
    if (segment_root(tracer.field, nodes[a], fa, nodes[b], fb, root) && domain.inside(root)) seeds.push_back(root);
  };
  auto at = [&](int i, int j) { return i + j * (nu + 1); };
  if (mode & 1) {
    for (int j = 1; j < nv; ++j)
      for (int i = 0; i < nu; ++i) try_edge(at(i, j), at(i + 1, j));
    for (int i = 1; i < nu; ++i)
      for (int j = 0; j < nv; ++j) try_edge(at(i, j), at(i, j + 1));
  }
  if (mode & 2) {
    for (int i = 0; i < nu; ++i) try_edge(at(i, 0), at(i + 1, 0));
    for (int j = 0; j < nv; ++j) try_edge(at(nu, j), at(nu, j + 1));
    for (int i = 0; i < nu; ++i) try_edge(at(i, nv), at(i + 1, nv));
    for (int j = 0; j < nv; ++j) try_edge(at(0, j), at(0, j + 1));
  }

  for (const KorUVPar& uv : seeds) {
    const TracePoint seed{uv, eval->position(uv)};
    if (tracer.covered(seed.p, curves)) continue;
    if (curves.size() >= kMaxCurves) return KorResult::failure("KelCgSrfDirAngle: too many curves");
    std::vector<TracePoint> forward;
    const bool closed = tracer.branch(seed, 1, forward);
    std::vector<TracePoint> curve;
    if (closed) {
      curve.push_back(seed);
      curve.insert(curve.end(), forward.begin(), forward.end());
      curve.push_back(seed);
    } else {
      std::vector<TracePoint> backward;
      tracer.branch(seed, -1, backward);
      curve.assign(backward.rbegin(), backward.rend());
      curve.push_back(seed);
      curve.insert(curve.end(), forward.begin(), forward.end());
    }
    if (curve.size() >= 2) curves.push_back(std::move(curve));
  }
  return KorResult();
}

// ---- meshes

Kor3dVector face_normal(const KorScFace* face) {
  // Normal of the face's cycle, its length the face's area.
  return face->area_vector();
}

Kor3dVector vertex_normal(const KorScVertex* vertex) {
  if (vertex->has_normal()) return vertex->normal().vector();
  Kor3dVector n;
  KorScVertexAdjFaceIterator faces(vertex);
  for (faces.reset(); !faces.done(); faces.next()) n += face_normal(faces.current_item());
  n.normalize();
  return n;
}

// A mesh may hold several vertices at one point: one per parameter along a
// side of the surface that collapses to a pole, or the two sides of a seam.
// A curve through such a point arrives there in pieces that share no mesh
// edge: polygons whose ends meet there (within `tolerance`) are joined, an
// open polygon whose own ends meet is closed.
void join_coincident_ends(double tolerance, std::vector<std::vector<Kor3dPoint>>& polygons) {
  auto closed = [](const std::vector<Kor3dPoint>& p) { return p.size() > 2 && p.front().geom_equal(p.back(), 0.0); };
  auto meet = [&](const Kor3dPoint& a, const Kor3dPoint& b) { return a.distance(b) <= tolerance; };
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < polygons.size() && !joined; ++i) {
      if (closed(polygons[i])) continue;
      for (std::size_t j = i + 1; j < polygons.size() && !joined; ++j) {
        std::vector<Kor3dPoint>& a = polygons[i];
        std::vector<Kor3dPoint>& b = polygons[j];
        if (closed(b)) continue;
        // Run a on into b: turn either around so that a's back meets b's front.
        if (meet(a.back(), b.front())) {
        } else if (meet(a.back(), b.back())) {
          std::reverse(b.begin(), b.end());
        } else if (meet(a.front(), b.front())) {
          std::reverse(a.begin(), a.end());
        } else if (meet(a.front(), b.back())) {
          std::reverse(a.begin(), a.end());
          std::reverse(b.begin(), b.end());
        } else {
          continue;
        }
        a.insert(a.end(), b.begin() + 1, b.end());
        polygons.erase(polygons.begin() + static_cast<long>(j));
        joined = true;
      }
    }
  }
  for (std::vector<Kor3dPoint>& p : polygons)
    if (p.size() > 2 && !closed(p) && meet(p.front(), p.back())) p.back() = p.front();
}

KorResult trace_mesh(const KorScMesh* mesh, const Kor3dVector& d, double c, std::vector<std::vector<Kor3dPoint>>& out) {
  std::unordered_map<const KorScVertex*, double> f;
  Kor3dBBox box;
  KorScMeshVertexIterator vertices(mesh);
  for (vertices.reset(); !vertices.done(); vertices.next()) {
    const KorScVertex* v = vertices.current_item();
    box.add(v->point());
    const Kor3dVector n = vertex_normal(v);
    f[v] = n.sq_length() > 0.0 ? n % d - c : nan();
  }
  auto cut = [&](const KorScEdge* e, Kor3dPoint& p) {
    const double fa = f[e->start_vertex()], fb = f[e->end_vertex()];
    if (std::isnan(fa) || std::isnan(fb) || ((fa < 0.0) == (fb < 0.0))) return false;
    const double s = fa / (fa - fb);
    p = Kor3dPoint::interpolate(e->start_vertex()->point(), e->end_vertex()->point(), s);
    return true;
  };
  // Pieces per face, linked through their cut edges.
  struct Piece {
    const KorScEdge* a;
    const KorScEdge* b;
    bool used = false;
  };
  std::vector<Piece> pieces;
  std::unordered_map<const KorScEdge*, std::vector<std::size_t>> at_edge;
  std::unordered_map<const KorScEdge*, Kor3dPoint> cut_point;
  KorScMeshFaceIterator faces(mesh);
  for (faces.reset(); !faces.done(); faces.next()) {
    const KorScFace* face = faces.current_item();
    std::vector<const KorScEdge*> cuts;
    for (std::size_t i = 0; i < face->n_edges(); ++i) {
      const KorScEdge* e = face->edge(i);
      Kor3dPoint p;
      if (e && cut(e, p)) {
        cuts.push_back(e);
        cut_point[e] = p;
      }
    }
    for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
      at_edge[cuts[i]].push_back(pieces.size());
      at_edge[cuts[i + 1]].push_back(pieces.size());
      pieces.push_back({cuts[i], cuts[i + 1]});
    }
  }
  auto next_piece = [&](const KorScEdge* e) -> long {
    for (std::size_t k : at_edge[e])
      if (!pieces[k].used) return static_cast<long>(k);
    return -1;
  };
  for (std::size_t start = 0; start < pieces.size(); ++start) {
    if (pieces[start].used) continue;
    if (out.size() >= kMaxCurves) return KorResult::failure("KelCgSrfDirAngle: too many curves");
    pieces[start].used = true;
    std::vector<const KorScEdge*> chain{pieces[start].a, pieces[start].b};
    // Forward from b, then backward from a.
    for (int side = 0; side < 2; ++side) {
      for (;;) {
        const KorScEdge* end = side == 0 ? chain.back() : chain.front();
        const long k = next_piece(end);
        if (k < 0) break;
        pieces[k].used = true;
        const KorScEdge* other = pieces[k].a == end ? pieces[k].b : pieces[k].a;
        if (side == 0)
          chain.push_back(other);
        else
          chain.insert(chain.begin(), other);
        if (other == (side == 0 ? chain.front() : chain.back())) break;  // closed
      }
      if (chain.size() > 2 && chain.front() == chain.back()) break;
    }
    std::vector<Kor3dPoint> polygon;
    for (const KorScEdge* e : chain) polygon.push_back(cut_point[e]);
    // Cuts at a vertex make zero-length pieces: drop repeated points.
    std::vector<Kor3dPoint> clean;
    for (const Kor3dPoint& p : polygon)
      if (clean.empty() || !clean.back().geom_equal(p, 0.0)) clean.push_back(p);
    if (clean.size() >= 2) out.push_back(std::move(clean));
  }
  join_coincident_ends(box.is_empty() ? 0.0 : 1e-9 * box.diagonal().length(), out);
  return KorResult();
}

}  // namespace

KorResult KelCgSrfDirAngle(const KorObject* entity, const Kor3dDirection& direction, double angle,
                           double angle_tolerance, double length_tolerance, KorArray<KorCgCurve*>* space_curves,
                           KorArray<KorBrSurfaceCurve*>* surface_curves, KorScMesh* mesh,
                           KorArray<KorCgPolygon*>* polylines, int mode) {
  if (!entity) return KorResult::failure("KelCgSrfDirAngle: no entity");
  if (direction.is_null()) return KorResult::failure("KelCgSrfDirAngle: null direction");
  if (!std::isfinite(angle)) return KorResult::failure("KelCgSrfDirAngle: the angle is not finite");
  if (!(length_tolerance > 0.0) || !std::isfinite(length_tolerance))
    return KorResult::failure("KelCgSrfDirAngle: the length tolerance must be above 0");
  if (!(angle_tolerance > 0.0) || !std::isfinite(angle_tolerance))
    return KorResult::failure("KelCgSrfDirAngle: the angle tolerance must be above 0");
  if (mesh || polylines) return KorResult::failure("KelCgSrfDirAngle: no result mesh or polylines are made");
  if (mode < 1 || mode > 3) return KorResult::failure("KelCgSrfDirAngle: unknown seeding mode");
  const Kor3dVector d = direction.vector();
  const double c = std::cos(angle);

  if (const auto* scmesh = dynamic_cast<const KorScMesh*>(entity)) {
    std::vector<std::vector<Kor3dPoint>> polygons;
    KorResult r = trace_mesh(scmesh, d, c, polygons);
    if (r.failed()) return r;
    if (space_curves)
      for (const auto& points : polygons) {
        KorArray<Kor3dPoint> pts;
        for (const Kor3dPoint& p : points) pts.append(p);
        space_curves->append(new KorCgPolygon(pts));
      }
    return KorResult();
  }

  const KorBrFace* face = dynamic_cast<const KorBrFace*>(entity);
  const KorCgSurface* surface = face ? face->geometry() : dynamic_cast<const KorCgSurface*>(entity);
  if (!surface) return KorResult::failure("KelCgSrfDirAngle: neither a surface, a face nor a mesh, or no surface");
  if (!surface->is_valid()) return KorResult::failure("KelCgSrfDirAngle: the surface is not valid");

  std::vector<std::vector<TracePoint>> curves;
  KorResult r = trace_surface(surface, face, d, c, angle_tolerance, length_tolerance, mode, curves);
  if (r.failed()) return r;
  for (const auto& curve : curves) {
    if (space_curves) {
      KorArray<Kor3dPoint> pts;
      for (const TracePoint& t : curve) pts.append(t.p);
      space_curves->append(new KorCgPolygon(pts));
    }
    if (surface_curves) {
      const std::size_t n = curve.size();
      KorArray<double> bps;
      KorArray<int> mults;
      KorArray<KorUVPar> uvs;
      for (std::size_t i = 0; i < n; ++i) {
        bps.append(static_cast<double>(i));
        mults.append(i == 0 || i + 1 == n ? 2 : 1);
        uvs.append(curve[i].uv);
      }
      const KorSbQrtBSpline basis(1, bps, mults);
      surface_curves->append(new KorBrSplSurfaceCurve(surface, basis, uvs));
    }
  }
  return KorResult();
}
