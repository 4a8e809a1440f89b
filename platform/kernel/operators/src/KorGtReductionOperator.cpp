// The reduction operator: knot removal and degree lowering within a measured
// maximum deviation (see KorGtReductionOperator.h).
#include "KorGtReductionOperator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "KorBrFace.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtFairing.h"

namespace {
using korgt_fair::curve_deviation;
using korgt_fair::surface_deviation;

// Parameters of `steps` steps per non-empty span of the basis, ends included.
std::vector<double> span_grid(const KorSbQrtBSpline& b, int steps) {
  std::vector<double> t;
  for (std::size_t s = 0; s + 1 < b.n_bp(); ++s) {
    const double a = b.bp_val(s), e = b.bp_val(s + 1);
    if (!(e > a)) continue;
    for (int k = 0; k < steps; ++k) t.push_back(a + (e - a) * k / steps);
  }
  t.push_back(b.end_param());
  return t;
}

double sampled_distance(const KorSbQrt1Spline& a, const KorSbQrt1Spline& b, const std::vector<double>& ts) {
  double m = 0.0, x[3], y[3];
  for (double t : ts) {
    a.evaluate(t, 0, x);
    b.evaluate(t, 0, y);
    m = std::max(
        m, std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2])));
  }
  return m;
}

// Distances of reduced surfaces from the original on the grid us x vs: the
// original's grid is evaluated once, and the squared distance of the surface
// last accepted is kept per grid point, so that a candidate that differs
// from it only between two parameters of one direction (a knot removal moves
// only the coefficients whose support holds the knot) is evaluated on the
// grid lines between them alone.
class SurfaceMeter {
 public:
  SurfaceMeter(const KorSbQrt2Spline& original, const std::vector<double>& us, const std::vector<double>& vs)
      : us_(us), vs_(vs), reference_(us.size() * vs.size() * 3), d2_(us.size() * vs.size(), 0.0) {
    if (original.evaluate_grid(us.data(), us.size(), vs.data(), vs.size(), reference_.data()).failed())
      reference_.assign(reference_.size(), NAN);
    line_max_[0].assign(us.size(), 0.0);
    line_max_[1].assign(vs.size(), 0.0);
  }

  // The largest distance of the candidate from the original over the whole grid.
  double measure(const KorSbQrt2Spline& candidate) { return measure_lines(candidate, KorDirU, -HUGE_VAL, HUGE_VAL); }
  // The same for a candidate equal to the surface last accepted outside
  // [lo, hi] in direction dir.
  double measure_lines(const KorSbQrt2Spline& candidate, KorSurfaceParDir dir, double lo, double hi) {
    const std::vector<double>& along = dir == KorDirU ? us_ : vs_;
    const std::vector<double>& across = dir == KorDirU ? vs_ : us_;
    // The parameters are sorted: the lines inside [lo, hi] are one run.
    first_ = std::lower_bound(along.begin(), along.end(), lo) - along.begin();
    last_ = std::upper_bound(along.begin(), along.end(), hi) - along.begin();
    if (last_ < first_) last_ = first_;
    dir_ = dir;
    const std::size_t lines = last_ - first_;
    trial_.resize(lines * across.size());
    double m2 = 0.0;
    if (lines > 0) {
      points_.resize(trial_.size() * 3);
      const double* ts = along.data() + first_;
      // The grid basis across the lines is the same for every candidate of
      // one direction (only the other direction's knots are removed): kept.
      const KorSbQrtBSpline& across_basis = candidate.qrt_bspline(1 - dir);
      if (!(across_key_ == across_basis) || across_dir_ != dir) {
        if (across_.init(across_basis, across.data(), across.size()).failed()) return HUGE_VAL;
        across_key_ = across_basis;
        across_dir_ = dir;
      }
      if (lines_.init(candidate.qrt_bspline(dir), ts, lines).failed()) return HUGE_VAL;
      const KorResult r = dir == KorDirU ? candidate.evaluate_grid(lines_, across_, points_.data())
                                         : candidate.evaluate_grid(across_, lines_, points_.data());
      if (r.failed()) return HUGE_VAL;
      // Row by row of the evaluated points (the grid's u runs fastest): a
      // row of `width` points that starts at grid point g0.
      const std::size_t width = dir == KorDirU ? lines : us_.size();
      for (std::size_t row = 0, m = 0; row < trial_.size() / width; ++row) {
        const std::size_t g0 = dir == KorDirU ? first_ + row * us_.size() : (first_ + row) * us_.size();
        const double* a = reference_.data() + 3 * g0;
        for (std::size_t x = 0; x < width; ++x, ++m, a += 3) {
          const double* b = points_.data() + 3 * m;
          const double d =
              (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
          trial_[m] = d;
          if (!(d <= m2)) m2 = d;  // NaN propagates as a miss
        }
      }
    }
    // Kept distances off the evaluated lines: the largest of each line.
    refresh_line_max(dir);
    const std::vector<double>& line_max = line_max_[dir];
    for (std::size_t i = 0; i < along.size(); ++i)
      if ((i < first_ || i >= last_) && line_max[i] > m2) m2 = line_max[i];
    return std::isfinite(m2) ? std::sqrt(m2) : HUGE_VAL;
  }
  // The candidate last measured becomes the accepted surface.
  void accept() {
    const std::size_t lines = last_ - first_;
    for (std::size_t m = 0; m < trial_.size(); ++m) d2_[grid_index(m, lines)] = trial_[m];
    // The largest distance per line of the measured direction, on the lines
    // that changed; every line across them changed.
    std::vector<double>& line_max = line_max_[dir_];
    for (std::size_t i = first_; i < last_; ++i) line_max[i] = 0.0;
    for (std::size_t m = 0; m < trial_.size(); ++m) {
      const std::size_t line = first_ + (dir_ == KorDirU ? m % lines : m / us_.size());
      line_max[line] = std::max(line_max[line], trial_[m]);
    }
    stale_[1 - dir_] = true;
  }

 private:
  std::size_t grid_index(std::size_t m, std::size_t lines) const {
    if (dir_ == KorDirU) return first_ + m % lines + (m / lines) * us_.size();
    return m + first_ * us_.size();
  }
  void refresh_line_max(KorSurfaceParDir dir) {
    if (!stale_[dir]) return;
    stale_[dir] = false;
    std::vector<double>& line_max = line_max_[dir];
    std::fill(line_max.begin(), line_max.end(), 0.0);
    const std::size_t nu = us_.size();
    for (std::size_t g = 0; g < d2_.size(); ++g) {
      const std::size_t line = dir == KorDirU ? g % nu : g / nu;
      line_max[line] = std::max(line_max[line], d2_[g]);
    }
  }

  const std::vector<double>& us_;
  const std::vector<double>& vs_;
  std::vector<double> reference_;
  std::vector<double> d2_;
  // The largest kept squared distance per line of constant u (0) and v (1).
  std::vector<double> line_max_[2];
  bool stale_[2] = {false, false};
  KorSurfaceParDir dir_ = KorDirU;
  std::size_t first_ = 0, last_ = 0;
  std::vector<double> trial_, points_;
  KorSbGridBasis across_, lines_;
  KorSbQrtBSpline across_key_;
  int across_dir_ = -1;
};

// The parameter interval outside which removing one multiplicity of the
// inner breakpoint of value t leaves the spline as it is: the supports of
// the coefficients that move lie within degree breakpoints either side.
void removal_reach(const KorSbQrtBSpline& b, double t, double& lo, double& hi) {
  lo = b.start_param();
  hi = b.end_param();
  for (std::size_t i = 1; i + 1 < b.n_bp(); ++i) {
    if (b.bp_val(i) != t) continue;
    // On a clamped basis only spans within degree breakpoints of t carry a
    // basis function whose support holds t; a periodic one keeps a margin.
    const std::size_t reach = static_cast<std::size_t>(b.degree()) + (b.is_periodic() ? 1 : 0);
    lo = b.bp_val(i > reach ? i - reach : 0);
    hi = b.bp_val(std::min(b.n_bp() - 1, i + reach));
    return;
  }
}

double vector_angle(const double* a, const double* b) {
  const Kor3dVector x(a[0], a[1], a[2]), y(b[0], b[1], b[2]);
  if (x.length() <= 0.0 || y.length() <= 0.0) return 0.0;
  return x.angle(y);
}

// Whether the curve turns by at least `angle` at t.
bool curve_bends(const KorSbQrt1Spline& s, double t, double angle) {
  if (!(angle > 0.0)) return false;
  double l[3], r[3];
  s.evaluate(t, 1, l, KorEvalFromLeft);
  s.evaluate(t, 1, r, KorEvalFromRight);
  return vector_angle(l, r) >= angle;
}

// Whether the surface's normal turns by at least `angle` across the
// breakpoint line t of direction dir.
bool surface_bends(const KorSbQrt2Spline& s, int dir, double t, double angle) {
  if (!(angle > 0.0)) return false;
  const KorSbQrtBSpline& other = dir == KorDirU ? s.qrt_bspline_v() : s.qrt_bspline_u();
  for (double w : span_grid(other, 4)) {
    double l[9], r[9], nl[3], nr[3];
    const double u = dir == KorDirU ? t : w, v = dir == KorDirU ? w : t;
    s.evaluate_derivs(u, v, 1, l, dir == KorDirU ? KorEvalFromLeft : KorEvalFromRight,
                      dir == KorDirU ? KorEvalFromRight : KorEvalFromLeft);
    s.evaluate_derivs(u, v, 1, r);
    const Kor3dVector a = Kor3dVector(l[3], l[4], l[5]) * Kor3dVector(l[6], l[7], l[8]);
    const Kor3dVector b = Kor3dVector(r[3], r[4], r[5]) * Kor3dVector(r[6], r[7], r[8]);
    for (int k = 0; k < 3; ++k) nl[k] = a[k], nr[k] = b[k];
    if (vector_angle(nl, nr) >= angle) return true;
  }
  return false;
}

// Inner breakpoint index of value t, or -1.
long inner_bp(const KorSbQrtBSpline& b, double t) {
  for (std::size_t i = 1; i + 1 < b.n_bp(); ++i)
    if (b.bp_val(i) == t) return static_cast<long>(i);
  return -1;
}

// The values of one spline at the probes of local_deviation, span by span,
// kept while a sweep of candidates moves along it (each candidate's spans
// overlap the previous one's); spans behind the sweep are let go.
struct ProbeCache {
  const KorSbQrt1Spline* spline = nullptr;
  std::vector<std::vector<double>> spans;
};

// The largest distance between a spline and the same with one multiplicity
// of its breakpoint t removed: sampled (24 steps per span, the span ends from
// both sides) over the spans within the removal's reach, beyond which the
// two agree. `cache` (optional) holds values of `before`.
double local_deviation(const KorSbQrt1Spline& before, const KorSbQrt1Spline& after, double t,
                       ProbeCache* cache = nullptr) {
  double lo = 0.0, hi = 0.0;
  removal_reach(before.qrt_bspline(), t, lo, hi);
  const KorSbQrtBSpline& b = before.qrt_bspline();
  const int dim = before.dim(), per = 24;
  if (cache && (cache->spline != &before || cache->spans.size() + 1 != b.n_bp())) {
    cache->spline = &before;
    cache->spans.assign(b.n_bp() > 0 ? b.n_bp() - 1 : 0, std::vector<double>());
  }
  std::vector<double> x(dim), y(dim);
  double best = 0.0;
  auto probe = [&](double s, KorEvalLimit limit, const double* known) {
    if (!known) before.evaluate(s, 0, x.data(), limit);
    after.evaluate(s, 0, y.data(), limit);
    const double* a = known ? known : x.data();
    double d = 0.0;
    for (int c = 0; c < dim; ++c) d += (a[c] - y[c]) * (a[c] - y[c]);
    best = std::max(best, std::sqrt(d));
  };
  bool first = true;
  for (std::size_t s = 0; s + 1 < b.n_bp(); ++s) {
    const double a = b.bp_val(s), e = b.bp_val(s + 1);
    if (!(e > a) || e < lo || a > hi) continue;
    if (!cache) {
      probe(a, KorEvalFromRight, nullptr);
      for (int k = 1; k < per; ++k) probe(a + (e - a) * k / per, KorEvalFromRight, nullptr);
      probe(e, KorEvalFromLeft, nullptr);
      continue;
    }
    if (first) {
      for (std::size_t r = 0; r < s; ++r) std::vector<double>().swap(cache->spans[r]);
      first = false;
    }
    std::vector<double>& known = cache->spans[s];
    if (known.empty()) {
      known.resize(static_cast<std::size_t>(per + 1) * dim);
      before.evaluate(a, 0, known.data(), KorEvalFromRight);
      for (int k = 1; k < per; ++k) before.evaluate(a + (e - a) * k / per, 0, known.data() + k * dim, KorEvalFromRight);
      before.evaluate(e, 0, known.data() + per * dim, KorEvalFromLeft);
    }
    probe(a, KorEvalFromRight, known.data());
    for (int k = 1; k < per; ++k) probe(a + (e - a) * k / per, KorEvalFromRight, known.data() + k * dim);
    probe(e, KorEvalFromLeft, known.data() + per * dim);
  }
  return best;
}

// Knot removal on a one-parameter spline (a curve, or a surface seen along
// one direction): `accept(trial, before, t)` measures a candidate (`before`
// with one multiplicity of the breakpoint t removed) against the original.
template <class Accept>
void remove_knots(KorSbQrt1Spline& current, const std::vector<double>& protect, const Accept& accept) {
  for (int pass = 0; pass < 4; ++pass) {
    // Rank the candidates by the deviation of their removal alone.
    std::vector<std::pair<double, double>> ranked;  // (cost, value)
    const KorSbQrtBSpline& b = current.qrt_bspline();
    ProbeCache cache;
    for (std::size_t i = 1; i + 1 < b.n_bp(); ++i) {
      const double t = b.bp_val(i);
      if (std::find(protect.begin(), protect.end(), t) != protect.end()) continue;
      KorSbQrt1Spline trial = current;
      if (trial.reduce_mult(i, b.bp_mult(i) - 1).failed()) continue;
      ranked.emplace_back(local_deviation(current, trial, t, &cache), t);
    }
    std::sort(ranked.begin(), ranked.end());
    bool kept = false;
    for (const auto& [cost, t] : ranked) {
      (void)cost;
      for (;;) {
        const long i = inner_bp(current.qrt_bspline(), t);
        if (i < 0) break;
        KorSbQrt1Spline trial = current;
        if (trial.reduce_mult(static_cast<std::size_t>(i), current.qrt_bspline().bp_mult(i) - 1).failed()) break;
        if (!accept(trial, current, t)) break;
        current = std::move(trial);
        kept = true;
      }
    }
    if (!kept) break;
  }
}
}  // namespace

KorGtReductionOperator::KorGtReductionOperator(const KorCgEntity* entity, int method, double max_deviation,
                                               double bend_angle, bool preserve_segments)
    : entity_(entity),
      method_(method),
      max_deviation_(max_deviation),
      bend_angle_(bend_angle),
      preserve_(preserve_segments) {}

KorGtReductionOperator::~KorGtReductionOperator() {
  delete result_;
}

void KorGtReductionOperator::clear() {
  delete result_;
  result_ = nullptr;
}

KorResult KorGtReductionOperator::perform_operation() {
  clear();
  if (method_ != kKnotRemovalAndDegreeLowering) return KorResult::failure("reduction: method not provided");
  if (!std::isfinite(max_deviation_) || max_deviation_ < 0.0)
    return KorResult::failure("reduction: invalid maximum deviation");
  if (!std::isfinite(bend_angle_) || bend_angle_ < 0.0) return KorResult::failure("reduction: invalid bend angle");
  const KorCgEntity* entity = entity_;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) entity = face->geometry();
  const double max = max_deviation_;

  if (const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(entity)) {
    if (!curve->is_valid()) return KorResult::failure("reduction: invalid curve");
    if (curve->is_rational()) return KorResult::failure("reduction: rational geometry is not reduced");
    const KorSbQrt1Spline& original = curve->spl1_map();
    const std::vector<double> ts = span_grid(original.qrt_bspline(), 4 * (original.degree() + 1));
    std::vector<double> protect;
    for (std::size_t i = 1; i + 1 < original.n_bp(); ++i)
      if (curve_bends(original, original.bp_val(i), bend_angle_)) protect.push_back(original.bp_val(i));
    // The grid decides during the reduction; the finer measure of
    // get_deviation checks the result, and the bound tightens when the
    // distance peaked between the grid points.
    double bound = max;
    for (int attempt = 0; attempt < 6; ++attempt) {
      KorSbQrt1Spline current = original;
      if (!preserve_) {
        remove_knots(current, protect, [&](const KorSbQrt1Spline& trial, const KorSbQrt1Spline&, double) {
          return sampled_distance(original, trial, ts) <= bound;
        });
      }
      auto result = std::make_unique<KorCgSplineCurve>();
      if (result->set_spl1_map(new KorSbQrt1Spline(current)).failed())
        return KorResult::failure("reduction: no result curve");
      while (result->degree() > 1) {
        std::unique_ptr<KorCgSplineCurve> lower(result->clone());
        if (lower->change_degree(lower->degree() - 1).failed()) break;
        if (sampled_distance(original, lower->spl1_map(), ts) > bound) break;
        result = std::move(lower);
      }
      delete result_;
      result_ = result.release();
      Kor3dPoint p, q;
      double measured = 0.0;
      get_deviation(curve, p, q, measured);
      if (measured <= max || bound <= 0.0) return KorResult::success();
      bound *= 0.9 * max / measured;
    }
    // The original itself is within any maximum.
    auto* same = new KorCgSplineCurve();
    same->set_spl1_map(new KorSbQrt1Spline(original));
    delete result_;
    result_ = same;
    return KorResult::warning("reduction: nothing could be removed within the maximum deviation");
  }

  if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    if (!surface->is_valid()) return KorResult::failure("reduction: invalid surface");
    if (surface->is_rational()) return KorResult::failure("reduction: rational geometry is not reduced");
    const KorSbQrt2Spline& original = surface->spl2_map();
    const std::vector<double> us = span_grid(original.qrt_bspline_u(), 4);
    const std::vector<double> vs = span_grid(original.qrt_bspline_v(), 4);
    std::vector<double> protect[2];
    for (KorSurfaceParDir dir : {KorDirU, KorDirV}) {
      const KorSbQrtBSpline& b = original.qrt_bspline(dir);
      for (std::size_t i = 1; i + 1 < b.n_bp(); ++i)
        if (surface_bends(original, dir, b.bp_val(i), bend_angle_)) protect[dir].push_back(b.bp_val(i));
    }
    double bound = max;
    for (int attempt = 0; attempt < 6; ++attempt) {
      KorSbQrt2Spline current = original;
      SurfaceMeter meter(original, us, vs);
      if (!preserve_) {
        for (KorSurfaceParDir dir : {KorDirU, KorDirV}) {
          KorSbQrt1Spline along = current.as_curve(dir);
          KorSbQrt2Spline candidate = current;
          remove_knots(along, protect[dir], [&](const KorSbQrt1Spline& trial, const KorSbQrt1Spline& before, double t) {
            if (candidate.from_curve(dir, trial).failed()) return false;
            double lo = 0.0, hi = 0.0;
            removal_reach(before.qrt_bspline(), t, lo, hi);
            if (meter.measure_lines(candidate, dir, lo, hi) > bound) return false;
            meter.accept();
            return true;
          });
          if (current.from_curve(dir, along).failed()) return KorResult::failure("reduction: no result surface");
        }
      }
      auto result = std::make_unique<KorCgSplineSurface>();
      if (result->set_spl2_map(new KorSbQrt2Spline(current)).failed())
        return KorResult::failure("reduction: no result surface");
      for (int dir = 0; dir < 2; ++dir)
        for (;;) {
          const int degree = dir == 0 ? result->degree_u() : result->degree_v();
          if (degree <= 1) break;
          std::unique_ptr<KorCgSplineSurface> lower(result->clone());
          if ((dir == 0 ? lower->change_degree_u(degree - 1) : lower->change_degree_v(degree - 1)).failed()) break;
          if (meter.measure(lower->spl2_map()) > bound) break;
          result = std::move(lower);
        }
      delete result_;
      result_ = result.release();
      Kor3dPoint p, q;
      double measured = 0.0;
      get_deviation(surface, p, q, measured);
      if (measured <= max || bound <= 0.0) return KorResult::success();
      bound *= 0.9 * max / measured;
    }
    auto* same = new KorCgSplineSurface();
    same->set_spl2_map(new KorSbQrt2Spline(original));
    delete result_;
    result_ = same;
    return KorResult::warning("reduction: nothing could be removed within the maximum deviation");
  }
  return KorResult::failure("reduction: no curve or surface with control points to reduce");
}

KorResult KorGtReductionOperator::get_result_model(KorCgEntity*& result) const {
  result = result_ ? result_->clone() : nullptr;
  return result ? KorResult::success() : KorResult::failure("reduction: no result");
}

KorResult KorGtReductionOperator::get_deviation(const KorCgEntity* entity, Kor3dPoint& point, Kor3dPoint& position,
                                                double& value) const {
  if (!result_) return KorResult::failure("reduction: no result");
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) entity = face->geometry();
  double pa[3], pb[3];
  if (const auto* rc = dynamic_cast<const KorCgControlPointCurve*>(result_)) {
    const auto* ec = dynamic_cast<const KorCgCurve*>(entity);
    if (!ec) return KorResult::failure("reduction: the entity is not a curve");
    int segments = 1, v = 0;
    get_number_of_segments(ec, segments, v);
    double t = 0.0;
    value = curve_deviation([ec](double s, double* o) { std::copy_n(ec->position(s).data(), 3, o); },
                            [rc](double s, double* o) { std::copy_n(rc->point_at(s).data(), 3, o); }, ec->start_param(),
                            ec->end_param(), 4 * (rc->degree() + 1) * std::max(segments, 1), t, pa, pb);
  } else {
    const auto* rs = static_cast<const KorCgControlPointSurface*>(result_);
    const auto* es = dynamic_cast<const KorCgSurface*>(entity);
    if (!es) return KorResult::failure("reduction: the entity is not a surface");
    int su = 1, sv = 1;
    get_number_of_segments(es, su, sv);
    const KorUVPar lo = es->uv_min(), hi = es->uv_max();
    double u = 0.0, v = 0.0;
    const auto* ecp = dynamic_cast<const KorCgControlPointSurface*>(es);
    if (ecp && ecp->is_valid() && !ecp->is_rational() && rs->is_valid() && !rs->is_rational())
      value = korgt_fair::spline_deviation(ecp->spl2_map(), rs->spl2_map(), lo.u(), hi.u(), lo.v(), hi.v(),
                                           4 * (rs->degree_u() + 1) * std::max(su, 1),
                                           4 * (rs->degree_v() + 1) * std::max(sv, 1), u, v, pa, pb);
    else
      value = surface_deviation(
          [es](double s, double t, double* o) { std::copy_n(es->position(KorUVPar(s, t)).data(), 3, o); },
          [rs](double s, double t, double* o) { std::copy_n(rs->point_at(s, t).data(), 3, o); }, lo.u(), hi.u(), lo.v(),
          hi.v(), 4 * (rs->degree_u() + 1) * std::max(su, 1), 4 * (rs->degree_v() + 1) * std::max(sv, 1), u, v, pa, pb);
  }
  point = Kor3dPoint(pa[0], pa[1], pa[2]);
  position = Kor3dPoint(pb[0], pb[1], pb[2]);
  return KorResult::success();
}

namespace {
int nonempty_spans(const KorSbQrtBSpline& b) {
  int n = 0;
  for (std::size_t s = 0; s + 1 < b.n_bp(); ++s)
    if (b.bp_val(s + 1) > b.bp_val(s)) ++n;
  return n;
}
}  // namespace

KorResult KorGtReductionOperator::get_number_of_segments(const KorCgEntity* entity, int& u, int& v) {
  u = v = 0;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) entity = face->geometry();
  if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(entity)) {
    if (!c->is_valid()) return KorResult::failure("reduction: invalid curve");
    u = nonempty_spans(c->basis());
    v = 1;
    return KorResult::success();
  }
  if (const auto* s = dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    if (!s->is_valid()) return KorResult::failure("reduction: invalid surface");
    u = nonempty_spans(s->basis_u());
    v = nonempty_spans(s->basis_v());
    return KorResult::success();
  }
  return KorResult::failure("reduction: no control-point geometry");
}

KorResult KorGtReductionOperator::get_number_of_controlpoints(const KorCgEntity* entity, int& u, int& v) {
  u = v = 0;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) entity = face->geometry();
  if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(entity)) {
    u = static_cast<int>(c->n_control_points());
    v = 1;
    return KorResult::success();
  }
  if (const auto* s = dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    u = static_cast<int>(s->n_control_points_u());
    v = static_cast<int>(s->n_control_points_v());
    return KorResult::success();
  }
  return KorResult::failure("reduction: no control-point geometry");
}
