// KorBtShellIntersectionOperator: intersection curves of two shells, seeded
// from both faces' grids, traced and refined onto both surfaces, fitted and
// chained into wires.
#include "KorBtShellIntersectionOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <Eigen/Dense>
#include <string>

#include "KelCgDist.h"
#include "KelCgFit.h"
#include "Kor3dResObj.h"
#include "KorBr.h"
#include "KorBtModelSupport.h"
#include "KorCgSplineCurve.h"
#include "KorObjectDependency.h"

namespace {
// Grid cells per direction of each face when seeds are sought.
constexpr int kSeedGrid = 12;
// Trace steps per face size, the first time; halved when the fit misses the
// precision.
constexpr int kStepsPerSize = 64;
// Counts the first trace too: a pair whose larger box diagonal is 64 is traced with steps 1, 0.5,
// 0.25 and 0.125 at most.
constexpr int kRetraces = 4;
// Newton steps of a refinement.
constexpr int kNewtonSteps = 25;
// Largest number of points of one traced curve.
constexpr int kMaxTracePoints = 20000;

// A point on both surfaces.
struct Both {
  // a belongs to the pair's face fa and b to fb. refine writes p from fa's surface, so p can
  // differ from the point at b by the residual that refine accepted.
  KorUVPar a, b;
  Kor3dPoint p;
};

// The two faces under test, in a fixed order that Both follows. With untrimmed set, the parameter
// boxes alone bound the intersection and the trimming loops are ignored.
struct FacePair {
  const KorBrFace* fa;
  const KorBrFace* fb;
  bool untrimmed;
  bool inside(const KorBrFace* f, const KorUVPar& uv) const {
    const KorCgSurface* s = f->geometry();
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    // The box test comes first and also holds for untrimmed faces, so param_in_face is asked just
    // for parameters inside the surface's range.
    if (uv.u() < lo.u() || uv.u() > hi.u() || uv.v() < lo.v() || uv.v() > hi.v()) return false;
    return untrimmed || f->param_in_face(uv);
  }
  bool inside(const Both& q) const { return inside(fa, q.a) && inside(fb, q.b); }
};

// Keeps Newton iterates where the surface is defined. An iterate that wants to leave the box
// sticks to its border, so a target beyond the border shows up as a refinement that does not
// converge.
KorUVPar clamp_uv(const KorCgSurface* s, const KorUVPar& uv) {
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  return KorUVPar(std::clamp(uv.u(), lo.u(), hi.u()), std::clamp(uv.v(), lo.v(), hi.v()));
}

// Newton on S_A(a) = S_B(b), with (S_A(a) - plane_point) . plane_normal = 0
// when a plane is given (four equations), else the least-norm step (three).
bool refine(const FacePair& pair, Both& q, double eps, const Kor3dPoint* plane_point = nullptr,
            const Kor3dVector* plane_normal = nullptr) {
  // q is both the start value and the result, and it is overwritten even when the answer is false.
  // Callers that still need the old point pass a copy, as trace does with next and m.
  const KorCgSurface* sa = pair.fa->geometry();
  const KorCgSurface* sb = pair.fb->geometry();
  for (int it = 0; it < kNewtonSteps; ++it) {
    Kor3dPoint pa, pb;
    Kor3dVector au, av, bu, bv;
    sa->evaluate(q.a, &pa, &au, &av);
    sb->evaluate(q.b, &pb, &bu, &bv);
    const Kor3dVector f = pa - pb;
    double plane = 0.0;
    // Between vectors, % is the dot product and * the cross product. The normal has unit length in
    // the calls here, so this value is a distance and can be compared with eps.
    if (plane_point) plane = (pa - *plane_point) % *plane_normal;
    q.p = pa;
    if (f.length() <= eps && std::fabs(plane) <= eps) return true;
    Eigen::Vector4d step;
    if (plane_point) {
      Eigen::Matrix4d j;
      // Columns are the derivatives of S_A(a) - S_B(b) by a.u, a.v, b.u and b.v, hence the minus
      // signs for B. The last row is the plane condition, which depends on a alone.
      j << au.x(), av.x(), -bu.x(), -bv.x(), au.y(), av.y(), -bu.y(), -bv.y(), au.z(), av.z(), -bu.z(), -bv.z(),
          au % *plane_normal, av % *plane_normal, 0.0, 0.0;
      const Eigen::Vector4d r(f.x(), f.y(), f.z(), plane);
      Eigen::FullPivLU<Eigen::Matrix4d> lu(j);
      // Singular when the surfaces' tangent planes coincide or when the plane contains the
      // direction of the intersection curve; no unique step exists then.
      if (!lu.isInvertible()) return false;
      step = lu.solve(r);
    } else {
      Eigen::Matrix<double, 3, 4> j;
      j << au.x(), av.x(), -bu.x(), -bv.x(), au.y(), av.y(), -bu.y(), -bv.y(), au.z(), av.z(), -bu.z(), -bv.z();
      const Eigen::Vector3d r(f.x(), f.y(), f.z());
      // Three equations for four unknowns leave a freedom along the curve. The step J^T (J J^T)^-1
      // r is the shortest solution, so a seed moves to a curve point near it instead of sliding
      // along. J J^T loses rank where the two normals are parallel.
      const Eigen::Matrix3d jjt = j * j.transpose();
      Eigen::FullPivLU<Eigen::Matrix3d> lu(jjt);
      if (!lu.isInvertible()) return false;
      step = j.transpose() * lu.solve(r);
    }
    if (!step.allFinite()) return false;
    q.a = clamp_uv(sa, KorUVPar(q.a.u() - step(0), q.a.v() - step(1)));
    q.b = clamp_uv(sb, KorUVPar(q.b.u() - step(2), q.b.v() - step(3)));
  }
  // The steps are used up. The last iterate has not been measured yet, so both points are
  // evaluated once more and a distance of up to ten times eps is still accepted.
  Kor3dPoint pa, pb;
  sa->evaluate(q.a, &pa, nullptr, nullptr);
  sb->evaluate(q.b, &pb, nullptr, nullptr);
  q.p = pa;
  return pa.distance(pb) <= eps * 10.0;
}

// The unit tangent N_A x N_B of the intersection at q (zero where tangent).
Kor3dVector tangent_at(const FacePair& pair, const Both& q) {
  Kor3dPoint p;
  Kor3dVector au, av, bu, bv;
  pair.fa->geometry()->evaluate(q.a, &p, &au, &av);
  pair.fb->geometry()->evaluate(q.b, &p, &bu, &bv);
  const Kor3dVector t = (au * av) * (bu * bv);
  const double l = t.length();
  // The result has length one or zero, which lets trace recognise a tangential contact by testing
  // for a length below 0.5.
  return l > 1e-14 ? t * (1.0 / l) : Kor3dVector(0, 0, 0);
}

// Seeds: grid segments of each face cut through the other surface.
void seeds(const FacePair& pair, double eps, std::vector<Both>& out) {
  // Both faces take a turn as the grid, because a curve that slips between the grid segments of
  // one face may still cross those of the other.
  for (int swap = 0; swap < 2; ++swap) {
    const KorBrFace* grid = swap ? pair.fb : pair.fa;
    const KorBrFace* other = swap ? pair.fa : pair.fb;
    const KorCgSurface* gs = grid->geometry();
    const KorUVPar lo = gs->uv_min(), hi = gs->uv_max();
    auto uv_at = [&](int i, int j) {
      return KorUVPar(lo.u() + (hi.u() - lo.u()) * i / kSeedGrid, lo.v() + (hi.v() - lo.v()) * j / kSeedGrid);
    };
    for (int j = 0; j <= kSeedGrid; ++j)
      for (int i = 0; i <= kSeedGrid; ++i)
        for (int dir = 0; dir < 2; ++dir) {
          // Each node owns the segments to its next neighbour in u and in v, so no segment is
          // visited twice; nodes on the upper borders have no such neighbour.
          const int i2 = dir == 0 ? i + 1 : i, j2 = dir == 0 ? j : j + 1;
          if (i2 > kSeedGrid || j2 > kSeedGrid) continue;
          const KorUVPar u1 = uv_at(i, j), u2 = uv_at(i2, j2);
          const Kor3dPoint p1 = gs->position(u1), p2 = gs->position(u2);
          // Segments shrunk to a point, as at a surface's pole, give no direction for a line.
          if (p1.distance(p2) <= eps) continue;
          KorArray<KelCgLineSrfHit> hits;
          const KorInterval segment(0.0, 1.0);
          if (KelCgSrfIntersectLine(other->geometry(), Kor3dLine(p1, p2 - p1), eps, hits, &segment).failed()) continue;
          for (const KelCgLineSrfHit& h : hits) {
            // The hit lies on the straight chord, not on the curved surface. Its fraction h.s is
            // carried over to the uv segment as a first guess: s = 0.25 between u 2 and 4 gives u
            // = 2.5. refine then moves the guess onto both surfaces.
            const KorUVPar on_grid(u1.u() + (u2.u() - u1.u()) * h.s, u1.v() + (u2.v() - u1.v()) * h.s);
            Both q;
            // The grid face is fb in the second turn, so the two parameters change places to keep
            // a on fa and b on fb.
            q.a = swap ? h.uv : on_grid;
            q.b = swap ? on_grid : h.uv;
            if (refine(pair, q, eps) && pair.inside(q)) out.push_back(q);
          }
        }
  }
}

// Traces the curve through the seed in both directions with the step; the
// points in curve order. `closed` when the trace came back to its start.
void trace(const FacePair& pair, const Both& seed, double step, double eps, std::vector<Both>& points, bool& closed) {
  closed = false;
  std::vector<Both> half[2];
  // Side 0 follows the tangent and side 1 runs against it. A loop closed by side 0 already covers
  // the whole curve, so side 1 is skipped.
  for (int side = 0; side < 2 && !closed; ++side) {
    Both q = seed;
    Kor3dVector t = tangent_at(pair, q) * (side == 0 ? 1.0 : -1.0);
    for (int n = 0; n < kMaxTracePoints; ++n) {
      if (t.length() < 0.5) break;  // tangential contact
      // Predictor and corrector: go one step along the tangent, then refine within the plane
      // through that point across the tangent. The plane stops the correction from sliding back
      // along the curve.
      const Kor3dPoint predicted = q.p + t * step;
      Both next = q;
      if (!refine(pair, next, eps, &predicted, &t) || !pair.inside(next)) {
        // Leaving a face (or its parameter box, where the refinement stops
        // converging): land on the boundary by bisecting the step.
        double lo = 0.0, hi = step;
        Both last_inside = q;
        // lo is a step length known to land inside and hi one that failed. Thirty halvings narrow
        // the bracket to about a billionth of the step.
        for (int b = 0; b < 30; ++b) {
          const double mid = 0.5 * (lo + hi);
          const Kor3dPoint pm = q.p + t * mid;
          Both m = q;
          if (refine(pair, m, eps, &pm, &t) && pair.inside(m)) {
            lo = mid;
            last_inside = m;
          } else {
            hi = mid;
          }
        }
        // A border point closer than eps to the last one would add a chord of almost no length, so
        // it is left out.
        if (lo > eps) half[side].push_back(last_inside);
        break;
      }
      // Back at the seed: a closed curve.
      if (n > 2 && side == 0 && next.p.distance(seed.p) < 0.75 * step) {
        closed = true;
        break;
      }
      const Kor3dVector nt = tangent_at(pair, next);
      // The sign of N_A x N_B may flip along the way. Keeping the new tangent within 90 degrees of
      // the old one prevents the trace from turning back.
      t = nt % t >= 0.0 ? nt : nt * -1.0;
      half[side].push_back(next);
      q = next;
    }
  }
  points.clear();
  // Side 1 was collected walking away from the seed, so it is read backwards to make one run: far
  // end of side 1, seed, far end of side 0.
  for (auto it = half[1].rbegin(); it != half[1].rend(); ++it) points.push_back(*it);
  points.push_back(seed);
  for (const Both& q : half[0]) points.push_back(q);
  if (closed) points.push_back(seed);
}
}  // namespace

// The precision goes to the base class and is also kept here. inactive_region later becomes
// FacePair::untrimmed, and fix_gap selects the distance for joining curves into wires.
KorBtShellIntersectionOperator::KorBtShellIntersectionOperator(
    const KorBrShell* first, const KorBrShell* second, KorObjectDependency* recorder, double precision, bool fix_gap,
    bool inactive_region, double model_resolution, double bend_angle, double max_gap, KorGt::OperatorMode mode,
    KorCg::TransitionQuality continuity, double tolerance, double smoothing)
    : KorBtOperator(model_resolution, bend_angle, max_gap, mode, tolerance, -1, smoothing, continuity, precision),
      first_(first),
      second_(second),
      precision_(precision),
      fix_gap_(fix_gap),
      inactive_(inactive_region) {
  set_dependency_recorder(recorder);
}

KorBtShellIntersectionOperator::~KorBtShellIntersectionOperator() {
  release_results();
}

// Drops the hold that perform_operation took on each wire. It also runs at the start of a new
// operation, so wires of an earlier run must be held by whoever still uses them.
void KorBtShellIntersectionOperator::release_results() {
  for (KorBrWire* w : wires_) korbt_detail::release(w);
  wires_.set_size(0);
  deviation_ = 0.0;
}

// Forgets the shells as well; perform_operation answers NoInput from then on.
void KorBtShellIntersectionOperator::clear() {
  release_results();
  first_ = second_ = nullptr;
}

KorResult KorBtShellIntersectionOperator::get_input_model(KorBrContainer* container) const {
  // The two arrays are matched by position, so an input and its name have to be appended together.
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(first_);
  names.append("Shell1");
  inputs.append(second_);
  names.append("Shell2");
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtShellIntersectionOperator::get_result_model(KorBrContainer* container) const {
  KorArray<KorCgEntity*> results;
  for (KorBrWire* w : wires_) results.append(w);
  return korbt_detail::add_results(results, container);
}

KorResult KorBtShellIntersectionOperator::perform_operation() {
  release_results();
  if (!first_ || !second_ || first_->n_faces() == 0 || second_->n_faces() == 0)
    return KorBtErr::make_result(2, KorBtErr::NoInput, "two shells are needed");
  if (!(precision_ > 0.0) || !std::isfinite(precision_))
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the intersection precision is not positive");
  // Points are refined at least a thousand times finer than the precision: 1e-3 gives an eps of
  // 1e-6 or less. The error of the points then hardly counts in the measured deviation of the fit.
  const double eps = std::min(precision_ * 1e-3, Kor3dResObj::same_point_tol());
  begin_recording();
  KorArray<KorCgCurve*> curves;
  KorResult result;
  for (std::size_t i = 0; i < first_->n_faces(); ++i)
    for (std::size_t j = 0; j < second_->n_faces(); ++j) {
      const FacePair pair{first_->face(i), second_->face(j), inactive_};
      // The functions above use both surfaces without testing them, so pairs lacking one must be
      // left out here.
      if (!pair.fa->geometry() || !pair.fb->geometry()) continue;
      Kor3dBBox ba = pair.fa->bbox(), bb = pair.fb->bbox();
      if (!ba.intersects(bb, get_max_gap())) continue;
      std::vector<Both> found;
      seeds(pair, eps, found);
      const double size = std::max(ba.diagonal().length(), bb.diagonal().length());
      // One curve usually crosses many grid segments and yields many seeds. The flags keep it from
      // being traced again from each of them.
      std::vector<char> used(found.size(), 0);
      for (std::size_t s = 0; s < found.size(); ++s) {
        if (used[s]) continue;
        KorCgCurve* best = nullptr;
        double best_deviation = 0.0;
        std::vector<Both> points;
        double step = size / kStepsPerSize;
        for (int round = 0; round < kRetraces; ++round, step *= 0.5) {
          bool closed = false;
          trace(pair, found[s], step, eps, points, closed);
          // The seed alone makes no curve. Leaving the loop keeps a curve that an earlier round
          // may have fitted.
          if (points.size() < 2) break;
          KorArray<Kor3dPoint> polygon;
          KorArray<double> params;
          double length = 0.0;
          for (std::size_t k = 0; k < points.size(); ++k) {
            if (k > 0) length += points[k].p.distance(points[k - 1].p);
            polygon.append(points[k].p);
            params.append(length);
          }
          if (!(length > eps)) break;
          // Chord lengths scaled to 0..1 become the fit's parameters: chords of 1 and 3 give 0,
          // 0.25 and 1. The same values locate the points on the curve when the deviation is
          // measured.
          for (double& p : params) p /= length;
          KorCgCurve* curve = nullptr;
          double poly_dev = 0.0, at = 0.0;
          // The fit gets half of the precision, leaving room for what the curve does between the
          // traced points.
          const KorResult fit =
              KorGt_approximate_polygon(polygon, 3, curve, precision_ * 0.5, poly_dev, at, nullptr, nullptr, &params);
          if (fit.failed() || !curve) break;
          // Measured: exact intersection points halfway between the traced
          // points against the fitted curve there.
          double deviation = 0.0;
          for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            Both m = points[k];
            const Kor3dPoint mid = (points[k].p + points[k + 1].p) * 0.5;
            const Kor3dVector chord = (points[k + 1].p - points[k].p).normalized();
            // The plane through the chord's middle, across the chord, selects the intersection
            // point to compare. Where none is found the interval is not measured.
            if (!refine(pair, m, eps, &mid, &chord)) continue;
            deviation = std::max(deviation, m.p.distance(curve->position(0.5 * (params[k] + params[k + 1]))));
          }
          for (std::size_t k = 0; k < points.size(); ++k)
            deviation = std::max(deviation, points[k].p.distance(curve->position(params[k])));
          // The curve of the previous round is still owned here and has to be freed before the new
          // one takes its place.
          delete best;
          best = curve;
          best_deviation = deviation;
          if (deviation <= precision_) break;
        }
        if (!best) continue;
        // A curve that misses the precision after its last round is still delivered, with a
        // warning.
        if (best_deviation > precision_)
          result.merge(
              KorBtErr::make_result(1, KorBtErr::GeometryFailed, "an intersection curve misses the precision"));
        deviation_ = std::max(deviation_, best_deviation);
        // Seeds on this curve are used.
        for (std::size_t o = s; o < found.size(); ++o)
          for (const Both& q : points)
            if (found[o].p.distance(q.p) <= 2.0 * step) {
              used[o] = 1;
              break;
            }
        curves.append(best);
      }
    }
  // Not a failure: the answer is a warning-level result and the wire list stays empty.
  if (curves.empty()) return KorBtErr::make_result(1, KorBtErr::NoError, "the shells do not meet");
  KorArray<KorBrWire*> wires;
  // Curves from neighbouring face pairs are computed separately, so their ends need not coincide
  // exactly. Without gap fixing, the larger of model resolution and precision bridges them; with
  // it, the maximum gap does.
  const double join = fix_gap_ ? get_max_gap() : std::max(get_model_resolution(), precision_);
  const KorResult chained = KorBr_CreateWires(curves, wires, join, 1);
  if (chained.failed()) {
    for (KorCgCurve* c : curves) delete c;
    return KorBtErr::make_result(2, KorBtErr::TopologyFailed, chained.message());
  }
  for (KorBrWire* w : wires) {
    // This hold is the counterpart of the release in release_results and must be taken for each
    // wire that enters wires_.
    korbt_detail::hold(w);
    wires_.append(w);
    record(first_, w, KorObjectDependency::Generation);
    record(second_, w, KorObjectDependency::Generation);
  }
  return result;
}
