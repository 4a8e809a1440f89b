// The surface step of adjust: the pass over the surface edges with its
// safety net, which holds back a pass that leaves a shared edge worse than
// it found it or folds a surface.
#include <functional>
#include <optional>

#include "KorDMGeometry.h"
#include "KorDMTopoDiffGeom.h"
#include "KorDMTopoSrfConnectInternal.h"
#include "KorDMTopoUtils.h"
#include "KorSbBasisFuns.h"

namespace {

// ---- the safety net of the surface pass: every shared edge next to a
// surface the pass may change is measured from the surfaces' own evaluation
// before and after the pass (at the record's samples), and every such
// surface's normals on a grid; a pass that leaves an
// edge worse than it found it, or folds a surface, is held back.

// The relative difference of the normal curvatures across an edge that still
// counts as continuous, and the slack of the comparison before/after in
// units of the targets.
constexpr double kGuardCurvature = 0.05;
constexpr double kGuardFactor = 1.05;
constexpr double kGuardSlack = 0.1;
// The grid of a surface's normals compared before and after the pass (16 x
// 16 steps: a fold next to a corner can lie between the points of a coarser
// one).
constexpr int kGuardGrid = 16;
// The corners' finer fold check takes 24 x 24 even steps and splits every
// knot span into 4 parts besides (see srf_fold_params).
constexpr int kCornerFoldGrid = 24;
constexpr int kCornerFoldSpanParts = 4;
// Before a pass claims its edges, those within more than this share of their
// levels are measured again at this many points per sample of their record.
constexpr double kGuardDenseFrom = 0.5;
constexpr std::size_t kGuardDenseSamples = 6;
// A pass that answers true reports the edges it leaves measured (with a
// search of their peaks) above this share of a level, not only those above
// the level: its measure (points along the record's parameters, closest
// points on the other side, each side's curvature across its own side) and
// one from closest points of another spacing still differ by a few hundredths
// of a figure near the levels.
constexpr double kGuardReportFrom = 0.9;
// Gauss-Newton rounds of the closing step over the drawn-in neighbours.
constexpr int kNetworkRounds = 5;
// The factor on the nets' smoothing of a solve tried again after it folded a
// surface.
constexpr double kFoldedStiffness = 1e3;
// The cosine of the largest turn of a drawn-in neighbour's normal against
// where the pass found it that the edges' rows may leave without the
// closing solve being tried too, and that the solve may not exceed to take
// their place (about 26 degrees).
constexpr double kRowsTurnTried = 0.9;
// A normal of a drawn-in neighbour whose length |Su x Sv| falls below this
// share of its length where the pass found the neighbour counts as folded.
// The closing solve can meet the edges' levels by pinching a neighbour at a
// point (|Su x Sv| down to a few hundredths there, at a point of a shared
// side or inside), and the guards took such a state: the normal there no
// longer follows the shape, and the readjustments of the next steps, from
// any part of them, turned the neighbour there by about a right angle or
// folded it, so that drags on generated stars stalled.
constexpr double kGuardPinch = 0.02;
// The same for a surface the caller changed: its length collapsed to a
// thousandth.
constexpr double kGuardCollapsed = 1e-3;
// Rounds of finer nets along the edges the corners' solve leaves off, or
// leaves so near their levels that the pass would report them (above
// kGuardReportFrom of a level): an edge left there reads beyond its levels
// by another measure, and a caller that holds the edges to a share of their
// levels (a drag's step guard) refuses it. (Next to a star's inner point a
// side's curvature came down round by round from three or four times its
// level and stood at 1.0 of it after the fourth: the guard, which asks 0.95,
// refused every part of a drag's step there, and the rounds that followed
// brought it under.)
constexpr int kFinerRounds = 6;
// The most control points the drawn-in neighbours may hold for a round of
// finer nets to run, and to stay: so many per neighbour (a net of 48 x 48),
// and so many in all. Each round inserts knots along the edges left off, and
// the solve carries them round a ring of neighbours to every net there; a
// drag keeps the nets of every step it accepts, so that the rounds of one
// step start from the last step's: on a generated 3 x 3 grid whose drag the
// falloff did not carry, the neighbours grew from 2,700 control points to
// 19,000 in a few steps, and to 50,000 later on (a solve then took seconds,
// and the drag some minutes a step), and the two neighbours of a half turn
// to 13,000.
// (A drag whose pass the bound stops leaves the edges it cannot close to
// the step guard, which cuts the step back.)
constexpr std::size_t kFinerMostPointsEach = 48 * 48;
constexpr std::size_t kFinerMostPoints = 12000;

// The figures of one edge in units of the targets (gap over the position
// tolerance, angle over the angle tolerance, curvature difference relative to
// the edge's largest curvature over kGuardCurvature).
struct GuardFigures {
  double gap = 0.0, angle = 0.0, curvature = 0.0;
  bool turned = false;  // the sides' normals more than a right angle off the required angle somewhere
  // Where along the edge (shares of it) the gap, angle and curvature
  // difference were largest, and the largest curvature and difference
  // themselves (for a search of the peaks that starts from these figures).
  double at_gap = 0.0, at_angle = 0.0, at_curvature = 0.0;
  double largest_curvature = 0.0, curvature_difference = 0.0;
  // The larger of the two sides' curvatures at every point measured (share
  // of the edge, curvature), ordered along the edge.
  std::vector<std::pair<double, double>> curvatures;
};

// The basis along a side (values and derivatives up to the second) at the
// parameters an edge is measured at, kept while the side's basis stays: the
// safety net measures every edge at the same parameters after every step of
// the pass.
struct GuardAlongBasis {
  bool made = false;
  KorSbQrtBSpline basis;
  std::vector<double> params;
  KorSbGridBasis grid;

  // The grid of `b` at `ts`, made unless it is there already.
  const GuardAlongBasis* at(const KorSbQrtBSpline& b, const std::vector<double>& ts) {
    if (made && params == ts && basis.equals(b)) return this;
    made = false;
    if (!grid.init(b, ts.data(), ts.size(), 2).ok()) return nullptr;
    made = true;
    basis = b;
    params = ts;
    return this;
  }
};

struct GuardEdge {
  KorScEdge* edge = nullptr;
  const KorDMSrfCont* record = nullptr;
  KorCgSurface* s1 = nullptr;
  KorCgSurface* s2 = nullptr;
  // A side joined to a symmetry plane (s2 null): the plane's origin and unit
  // normal, and whether the surface is the record's side 1.
  bool plane = false, surface_first = true;
  Kor3dPoint origin;
  Kor3dVector normal;
  GuardFigures before;
  // The sides' bases at the parameters of the measure (side 1's points and
  // side 2's first guesses), at the usual samples and densely: a cache of
  // guard_measure's.
  mutable GuardAlongBasis along[2][2];
};

// The grid bases of a net's normals at the parameters us x vs, kept while
// the net's bases and the parameters stay: the safety net measures the same
// surfaces on the same grids again after every step of the pass.
struct GuardParamBases {
  bool made = false;
  std::vector<double> us, vs;
  KorSbQrtBSpline basis_u, basis_v;
  KorSbGridBasis u, v;
  std::vector<double> du, dv;  // the grid's derivatives (storage kept)
};

struct GuardSurface {
  KorDMObject* object = nullptr;
  KorCgControlPointSurface* surface = nullptr;
  std::unique_ptr<KorCgControlPointSurface> copy;
  std::vector<Kor3dVector> normals;  // Su x Sv on the grid before the pass
  // The copy's Su x Sv on the corners' finer grid at fine_us x fine_vs (the
  // copy never changes: made again only where the grid's parameters do).
  std::vector<Kor3dVector> fine_normals;
  std::vector<double> fine_us, fine_vs;
  // A drawn-in neighbour as the pass found it, where that differs from its
  // working copy (the pass starts from the copy): a caller that adjusts
  // again and again after one preparation (a drag) leaves it as its last
  // accepted pass had it. Its Su x Sv on both grids, for the orientation
  // the fold checks hold the neighbour to.
  std::unique_ptr<KorCgControlPointSurface> found;
  std::vector<Kor3dVector> found_normals, found_fine_normals;
  // Whether the fold checks hold the neighbour to the orientation it had
  // where the pass found it rather than to its copy's: where a side it
  // shares with a changed surface starts the pass turned over (see
  // PassGuard::start).
  bool held_to_found = false;
  bool restored = false;
  // A neighbour the pass draws in (not one the caller changed).
  bool drawn_in = false;
  // The grid bases of the surface's normals on the safety net's grid and on
  // the corners' finer grid.
  GuardParamBases coarse, fine;
};

KorCgControlPointSurface* srf_pass_surface(KorDMObject* object) {
  KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  auto* s = dynamic_cast<KorCgControlPointSurface*>(entity);
  if (!s) return nullptr;
  if (typeid(*s) != typeid(KorCgSplineSurface) && typeid(*s) != typeid(KorCgBezierSurface)) return nullptr;
  return s;
}

// Point, unit normal, unit edge direction and normal curvature across the
// edge of side `side` (1 and 3 run along u) at uv.
struct GuardPoint {
  Kor3dPoint p;
  Kor3dVector n, t;
  double k = 0.0;
  bool ok = false;
};

GuardPoint guard_point(const KorCgSurfaceJet& j, KorDM::SrfEdgeInfo side) {
  GuardPoint g;
  const Kor3dVector su = j.du(), sv = j.dv();
  g.p = j.position();
  g.n = su * sv;
  g.t = (side == 1 || side == 3) ? su : sv;
  if (!g.n.normalize() || !g.t.normalize()) return g;
  const Kor3dVector c = g.n * g.t;
  const double e = su % su, f = su % sv, h = sv % sv, det = e * h - f * f;
  if (!(det > 0.0)) return g;
  const double cu = c % su, cv = c % sv;
  const double a = (h * cu - f * cv) / det, b = (e * cv - f * cu) / det;
  g.k = a * a * (j.duu() % g.n) + 2.0 * a * b * (j.duv() % g.n) + b * b * (j.dvv() % g.n);
  g.ok = std::isfinite(g.k);
  return g;
}

// The second-order jets of a surface along one of its natural sides, the
// cross parameter fixed at `cross`: for a plain spline the cross basis there
// is combined with the control points once, so that a jet costs one basis of
// the along direction; at another cross parameter, or for a surface of
// another kind, the surface is evaluated itself.
class GuardSideJets {
 public:
  GuardSideJets(const KorCgSurface& s, KorDM::SrfEdgeInfo side, double cross) : surface_(s), cross_(cross) {
    const auto* spline = dynamic_cast<const KorCgSplineSurface*>(&s);
    if (!spline || spline->is_rational() || !spline->basis_u().is_clamped() || !spline->basis_v().is_clamped()) return;
    along_u_ = side == 1 || side == 3;
    const KorSbQrtBSpline& cb = along_u_ ? spline->basis_v() : spline->basis_u();
    along_ = along_u_ ? &spline->basis_u() : &spline->basis_v();
    if (!(cross >= cb.start_param() && cross <= cb.end_param())) return;
    const int q = cb.degree();
    if (q > KORSB_MAX_DEGREE || along_->degree() > KORSB_MAX_DEGREE) return;
    const std::size_t span = korsb_find_span(cb.knots(), cb.n_coeff(), q, cross, KorEvalFromRight);
    double d[3 * (KORSB_MAX_DEGREE + 1)] = {};
    korsb_ders_basis_funs(cb.knots(), span, q, cross, 2, d);
    const std::size_t n = along_->n_coeff();
    for (int b = 0; b < 3; ++b) rows_[b].assign(n, Kor3dVector());
    for (std::size_t i = 0; i < n; ++i)
      for (int l = 0; l <= q; ++l) {
        const std::size_t c = span - static_cast<std::size_t>(q) + static_cast<std::size_t>(l);
        const Kor3dVector p = (along_u_ ? spline->control_point(i, c) : spline->control_point(c, i)) - Kor3dPoint();
        for (int b = 0; b < 3; ++b) rows_[b][i] = rows_[b][i] + p * d[b * (q + 1) + l];
      }
    ready_ = true;
  }
  // The basis along the side where the jets are summed from the rows
  // (null where the surface is evaluated itself).
  const KorSbQrtBSpline* along_basis() const { return ready_ ? along_ : nullptr; }
  // The jet at uv; where the along parameter is the `i`-th of `at` (made
  // for this side's basis), the basis there is taken from it.
  void jet(const KorUVPar& uv, KorCgSurfaceJet& j, const GuardAlongBasis* at = nullptr, std::size_t i = 0) const {
    const double t = along_u_ ? uv.u() : uv.v();
    if (!ready_ || (along_u_ ? uv.v() : uv.u()) != cross_ ||
        !(t >= along_->start_param() && t <= along_->end_param())) {
      surface_.evaluate_jet(uv, j, 2);
      return;
    }
    const int p = along_->degree();
    const std::size_t w = static_cast<std::size_t>(p) + 1;
    std::size_t first = 0;
    double d[3 * (KORSB_MAX_DEGREE + 1)] = {};
    if (at && i < at->params.size() && at->params[i] == t) {
      first = at->grid.index(i)[0];
      std::copy(at->grid.values(i, 0), at->grid.values(i, 0) + 3 * w, d);
    } else {
      const std::size_t span = korsb_find_span(along_->knots(), along_->n_coeff(), p, t, KorEvalFromRight);
      korsb_ders_basis_funs(along_->knots(), span, p, t, 2, d);
      first = span - static_cast<std::size_t>(p);
    }
    // s[a][b]: a derivatives along, b across.
    Kor3dVector s[3][3];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; a + b < 3; ++b)
        for (int k = 0; k <= p; ++k)
          s[a][b] = s[a][b] + rows_[b][first + static_cast<std::size_t>(k)] * d[a * (p + 1) + k];
    j = KorCgSurfaceJet();
    j.set_position(Kor3dPoint() + s[0][0]);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; a + b < 3; ++b)
        if (a + b > 0) j.set_partial(along_u_ ? a : b, along_u_ ? b : a, s[a][b]);
    j.set_order(2);
  }

 private:
  const KorCgSurface& surface_;
  double cross_ = 0.0;
  bool along_u_ = true, ready_ = false;
  const KorSbQrtBSpline* along_ = nullptr;
  std::vector<Kor3dVector> rows_[3];
};

// Moves uv on the natural side `side` of s (between the side's points lo
// and hi) to the point closest to p: Newton steps on the side's parameter.
// `j` gets the surface's second-order jet at the final uv (a step below the
// parameter's resolution is not taken, so that the last jet is the one there).
void guard_closest_on_side(const GuardSideJets& s, KorDM::SrfEdgeInfo side, const Kor3dPoint& p, const KorUVPar& lo,
                           const KorUVPar& hi, KorUVPar& uv, KorCgSurfaceJet& j, const GuardAlongBasis* at = nullptr,
                           std::size_t i = 0) {
  const bool along_u = side == 1 || side == 3;
  const double a = along_u ? std::min(lo.u(), hi.u()) : std::min(lo.v(), hi.v());
  const double b = along_u ? std::max(lo.u(), hi.u()) : std::max(lo.v(), hi.v());
  double t = along_u ? uv.u() : uv.v();
  for (int step = 0; step < 4; ++step) {
    s.jet(uv, j, at, i);
    const Kor3dVector d = j.position() - p;
    const Kor3dVector dt = along_u ? j.du() : j.dv();
    const Kor3dVector dtt = along_u ? j.duu() : j.dvv();
    const double g = d % dt, h = dt % dt + d % dtt;
    if (!(h > 0.0)) return;
    const double next = std::clamp(t - g / h, a, b);
    if (std::fabs(next - t) <= 1e-12 * (b - a)) return;
    t = next;
    uv = along_u ? KorUVPar(t, uv.v()) : KorUVPar(uv.u(), t);
  }
  s.jet(uv, j, at, i);
}

// The breakpoints of a spline surface's basis along side `side` between the
// side's parameters a and b, as shares of the way from a to b.
void guard_side_breaks(const KorCgSurface& s, KorDM::SrfEdgeInfo side, double a, double b, std::vector<double>& ts) {
  const auto* spline = dynamic_cast<const KorCgSplineSurface*>(&s);
  if (!spline || !(std::fabs(b - a) > 0.0)) return;
  const KorSbQrtBSpline& basis = (side == 1 || side == 3) ? spline->basis_u() : spline->basis_v();
  for (std::size_t k = 0; k < basis.n_knots(); ++k) {
    const double t = (basis.knots()[k] - a) / (b - a);
    if (t > 0.0 && t < 1.0 && (ts.empty() || ts.back() != t)) ts.push_back(t);
  }
}

// Shares of an edge measured besides its evenly spaced points.
// A breakpoint approached from either side (a figure can jump there).
template <class At>
void guard_at_break(double t, At&& at) {
  constexpr double kNear = 1e-7;
  at(std::max(0.0, t - kNear));
  at(std::min(1.0, t + kNear));
}

// Inside every span between the breakpoints `breaks` (and the edge's ends)
// narrower than the even points' `spacing`: such a span can hold a peak that
// none of those points sees, nor the breakpoints at its ends.
template <class At>
void guard_in_narrow_spans(const std::vector<double>& breaks, double spacing, At&& at) {
  std::vector<double> ts = {0.0, 1.0};
  ts.insert(ts.end(), breaks.begin(), breaks.end());
  std::sort(ts.begin(), ts.end());
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    const double width = ts[i + 1] - ts[i];
    if (!(width > 0.0 && width < spacing)) continue;
    for (const double share : {0.25, 0.5, 0.75}) at(ts[i] + share * width);
  }
}

// Between the neighbours of the even point at `centre` (`step` apart): a
// narrow peak lies between two of them.
template <class At>
void guard_round_peak(double centre, double step, At&& at) {
  constexpr int kPeakPoints = 16;
  for (int k = 1; k < kPeakPoints; ++k) {
    const double t = centre - step + 2.0 * step * k / kPeakPoints;
    if (t > 0.0 && t < 1.0) at(t);
  }
}

// A side on a symmetry plane: its distance from the plane and the angle of
// its normal out of the plane (the mirror image then meets it without a
// kink; its curvature across the plane matches by symmetry), at `density`
// times the record's samples evenly, at the side's breakpoints approached
// from either side, inside spans narrower than those points' spacing and
// between the neighbours of the largest sample of each figure. (At the even
// points alone, the angle of a side next to its end at a corner, where the
// corners' solve had bent it out of the plane, read 1.15 of its level while
// it peaked at 1.5 between two of them: the pass took that side for no
// worse than it had found it, on target.)
GuardFigures guard_measure_plane(const GuardEdge& e, double gap_tol, double angle_tol, std::size_t density = 2) {
  GuardFigures f;
  const KorArray<KorDMSrfContSingleData*>& samples = e.record->data.samples;
  const std::size_t n = samples.size();
  const auto par = [&](std::size_t k) {
    return samples[k] ? (e.surface_first ? samples[k]->par1 : samples[k]->par2) : nullptr;
  };
  if (n < 2 || !par(0) || !par(n - 1)) return f;
  const KorDM::SrfEdgeInfo side = e.surface_first ? e.record->srf_edge_info1 : e.record->srf_edge_info2;
  const KorUVPar a = par(0)->get_uv(), b = par(n - 1)->get_uv();
  double worst_t[2] = {0.0, 0.0};
  const auto at = [&](double t) {
    KorCgSurfaceJet j;
    e.s1->evaluate_jet(KorUVPar(a.u() + t * (b.u() - a.u()), a.v() + t * (b.v() - a.v())), j, 2);
    const GuardPoint p = guard_point(j, side);
    if (!p.ok) {
      f.angle = std::max(f.angle, M_PI / angle_tol);
      f.turned = true;
      return;
    }
    const double gap = std::fabs((p.p - e.origin) % e.normal) / gap_tol;
    const double angle = std::asin(std::min(1.0, std::fabs(p.n % e.normal))) / angle_tol;
    if (gap > f.gap) worst_t[0] = t;
    if (angle > f.angle) worst_t[1] = t;
    f.gap = std::max(f.gap, gap);
    f.angle = std::max(f.angle, angle);
  };
  const std::size_t count = density * n + 1;
  const double step = 1.0 / static_cast<double>(count - 1);
  for (std::size_t m = 0; m < count; ++m) at(static_cast<double>(m) * step);
  std::vector<double> breaks;
  const bool along_u = side == 1 || side == 3;
  guard_side_breaks(*e.s1, side, along_u ? a.u() : a.v(), along_u ? b.u() : b.v(), breaks);
  for (const double t : breaks) guard_at_break(t, at);
  guard_in_narrow_spans(breaks, step, at);
  for (const double centre : {worst_t[0], worst_t[1]}) guard_round_peak(centre, step, at);
  const KorDMContInfo& c = e.record->cont_info;
  if (c.pos_info < 2) f.gap = 0.0;
  if (c.tan_info < 2) f.angle = 0.0;
  return f;
}

// `peaks`: besides the evenly spaced points, both sides' breakpoints along
// the edge (approached from either side, where a figure can jump) and points
// between the neighbours of each figure's largest sample (a narrow peak of
// the angle or curvature difference lies between evenly spaced points).
// `from`: figures of the edge measured before at `density` (its evenly spaced
// points not measured again, only the peaks searched).
GuardFigures guard_measure(const GuardEdge& e, double gap_tol, double angle_tol, std::size_t density = 2,
                           bool peaks = false, const GuardFigures* from = nullptr) {
  if (e.plane) return guard_measure_plane(e, gap_tol, angle_tol, density);
  GuardFigures f;
  const KorArray<KorDMSrfContSingleData*>& samples = e.record->data.samples;
  double difference = 0.0;
  if (from) {
    f = *from;
    difference = from->curvature_difference;
  }
  const std::size_t n = samples.size();
  // Evenly along the edge, `density` times as densely as the record's samples, each
  // side's parameter running between its ends (the record's pairs in between
  // may have been taken from a gap the change opened).
  if (n < 2 || !samples[0]->par1 || !samples[0]->par2 || !samples[n - 1]->par1 || !samples[n - 1]->par2) return f;
  const KorUVPar s1 = samples[0]->par1->get_uv(), e1 = samples[n - 1]->par1->get_uv();
  const KorUVPar s2 = samples[0]->par2->get_uv(), e2 = samples[n - 1]->par2->get_uv();
  const std::size_t count = density * n + 1;
  const KorDM::SrfEdgeInfo side1 = e.record->srf_edge_info1, side2 = e.record->srf_edge_info2;
  const GuardSideJets jets1(*e.s1, side1, (side1 == 1 || side1 == 3) ? s1.v() : s1.u());
  const GuardSideJets jets2(*e.s2, side2, (side2 == 1 || side2 == 3) ? s2.v() : s2.u());
  const auto uv_at = [&](const KorUVPar& a, const KorUVPar& b, std::size_t m) {
    const double t = static_cast<double>(m) / static_cast<double>(count - 1);
    return KorUVPar(a.u() + t * (b.u() - a.u()), a.v() + t * (b.v() - a.v()));
  };
  // The bases along both sides at the points' parameters, from the last
  // measure where the sides' bases stayed (only where the points are measured).
  const GuardAlongBasis* along[2] = {nullptr, nullptr};
  for (int k = 0; k < 2 && !from; ++k) {
    const GuardSideJets& jets = k == 0 ? jets1 : jets2;
    const KorDM::SrfEdgeInfo side = k == 0 ? side1 : side2;
    if (!jets.along_basis()) continue;
    std::vector<double> ts(count);
    for (std::size_t m = 0; m < count; ++m) {
      const KorUVPar uv = k == 0 ? uv_at(s1, e1, m) : uv_at(s2, e2, m);
      ts[m] = (side == 1 || side == 3) ? uv.u() : uv.v();
    }
    along[k] = e.along[density == 2 ? 0 : 1][k].at(*jets.along_basis(), ts);
  }
  // The figures at share t of the edge (the m-th of the evenly spaced
  // points where `cached`, their bases taken from `along`), and the share of
  // each figure's largest value so far.
  double worst_t[3] = {f.at_gap, f.at_angle, f.at_curvature};
  const auto at = [&](double t, bool cached, std::size_t m) {
    const KorDMSrfContSingleData* a = samples[std::min(n - 1, static_cast<std::size_t>(t * static_cast<double>(n)))];
    const KorUVPar uv1(s1.u() + t * (e1.u() - s1.u()), s1.v() + t * (e1.v() - s1.v()));
    KorUVPar uv2(s2.u() + t * (e2.u() - s2.u()), s2.v() + t * (e2.v() - s2.v()));
    KorCgSurfaceJet j1, j2;
    jets1.jet(uv1, j1, cached ? along[0] : nullptr, m);
    guard_closest_on_side(jets2, side2, j1.position(), s2, e2, uv2, j2, cached ? along[1] : nullptr, m);
    const GuardPoint p1 = guard_point(j1, e.record->srf_edge_info1);
    const GuardPoint p2 = guard_point(j2, e.record->srf_edge_info2);
    if (!p1.ok || !p2.ok) {
      // A collapsed normal is as bad as it gets.
      f.angle = std::max(f.angle, M_PI / angle_tol);
      f.turned = true;
      return;
    }
    // The gap across the edge: the along-edge part of the difference is the
    // sides' different speeds, not a gap.
    const Kor3dVector d = p2.p - p1.p;
    const double gap = (d - p1.t * (d % p1.t)).length() / gap_tol;
    if (gap > f.gap) worst_t[0] = t;
    f.gap = std::max(f.gap, gap);
    const double required = std::atan2(std::fabs(a->sin_angle), a->cos_angle);
    const double angle = std::acos(std::clamp(p1.n % p2.n, -1.0, 1.0));
    if (std::fabs(angle - required) / angle_tol > f.angle) worst_t[1] = t;
    f.angle = std::max(f.angle, std::fabs(angle - required) / angle_tol);
    if (std::fabs(angle - required) > 0.5 * M_PI) f.turned = true;
    const double k2 = (p1.n % p2.n) < 0.0 ? -p2.k : p2.k;
    f.curvatures.emplace_back(t, std::max(std::fabs(p1.k), std::fabs(k2)));
    if (std::fabs(p1.k - k2) > difference) worst_t[2] = t;
    difference = std::max(difference, std::fabs(p1.k - k2));
  };
  const auto at_share = [&](double t) { at(t, false, 0); };
  const double step = 1.0 / static_cast<double>(count - 1);
  // Each side's breakpoints along the edge, gathered once.
  std::vector<double> breaks[2];
  guard_side_breaks(*e.s1, side1, (side1 == 1 || side1 == 3) ? s1.u() : s1.v(),
                    (side1 == 1 || side1 == 3) ? e1.u() : e1.v(), breaks[0]);
  guard_side_breaks(*e.s2, side2, (side2 == 1 || side2 == 3) ? s2.u() : s2.v(),
                    (side2 == 1 || side2 == 3) ? e2.u() : e2.v(), breaks[1]);
  if (!from) {
    for (std::size_t m = 0; m < count; ++m) at(static_cast<double>(m) / static_cast<double>(count - 1), true, m);
    // A span of either side shorter than the spacing of those points is
    // measured inside too, as the solve samples them: two neighbours that
    // both held breakpoints a ten-thousandth of the edge apart bent their
    // curvatures across the edge apart inside that span to twice the level,
    // while every point above read a few hundredths of it.
    for (int k = 0; k < 2; ++k) guard_in_narrow_spans(breaks[k], step, at_share);
  }
  if (peaks) {
    // Both sides' breakpoints in turn (a breakpoint of side 2 where side 1's
    // last lies taken once).
    for (const double t : breaks[0]) guard_at_break(t, at_share);
    for (std::size_t i = 0; i < breaks[1].size(); ++i)
      if (i > 0 || breaks[0].empty() || breaks[0].back() != breaks[1][0]) guard_at_break(breaks[1][i], at_share);
    for (const double centre : {worst_t[0], worst_t[1], worst_t[2]}) guard_round_peak(centre, step, at_share);
  }
  f.at_gap = worst_t[0];
  f.at_angle = worst_t[1];
  f.at_curvature = worst_t[2];
  std::sort(f.curvatures.begin(), f.curvatures.end());
  const double largest = KorDMTopoHeldLargestCurvature(f.curvatures);
  f.largest_curvature = largest;
  f.curvature_difference = difference;
  if (largest > 1e-9) f.curvature = difference / largest / kGuardCurvature;
  // Only the levels the record asks for are held to: an edge joined for
  // position alone may open its angle.
  const KorDMContInfo& c = e.record->cont_info;
  if (c.pos_info < 2) f.gap = 0.0;
  if (c.tan_info < 2) {
    f.angle = 0.0;
    f.turned = false;
  }
  if (c.cur_info < 2) f.curvature = 0.0;
  return f;
}

// guard_measure at the usual samples (`dense` false) or at kGuardDenseSamples
// times the record's samples with a search of the peaks.
GuardFigures guard_measure_at(const GuardEdge& e, double gap_tol, double angle_tol, bool dense) {
  return dense ? guard_measure(e, gap_tol, angle_tol, kGuardDenseSamples, true) : guard_measure(e, gap_tol, angle_tol);
}

// The levels build on one another: an edge that was open before the pass is
// held to its gap alone, one that was kinked to its gap and angle.
bool guard_worse(const GuardFigures& before, const GuardFigures& after) {
  const auto worse = [](double b, double a) { return a > std::max(b, 1.0) * kGuardFactor + kGuardSlack; };
  if (worse(before.gap, after.gap)) return true;
  // An open edge whose sides' normals turn against each other is folded
  // across it.
  if (before.gap > 1.0) return after.turned && !before.turned;
  if (worse(before.angle, after.angle)) return true;
  if (before.angle > 1.0) return false;
  return worse(before.curvature, after.curvature);
}

// Su x Sv of a surface at us x vs (u the outer index). A surface with a
// control net is evaluated as one grid (the bases of each grid line computed
// once, or taken from `bases` where they were made for the same net and
// parameters); a surface of another kind point by point.
std::vector<Kor3dVector> guard_param_normals(const KorCgSurface& s, const std::vector<double>& at_u,
                                             const std::vector<double>& at_v, GuardParamBases* bases = nullptr) {
  const std::size_t nu = at_u.size(), nv = at_v.size();
  std::vector<Kor3dVector> normals;
  normals.reserve(nu * nv);
  if (const auto* net = dynamic_cast<const KorCgControlPointSurface*>(&s); net && net->is_valid()) {
    std::vector<double> us = at_u, vs = at_v;
    for (double& u : us) u = std::clamp(u, net->basis_u().start_param(), net->basis_u().end_param());
    for (double& v : vs) v = std::clamp(v, net->basis_v().start_param(), net->basis_v().end_param());
    GuardParamBases local;
    GuardParamBases& b = bases ? *bases : local;
    bool ready =
        b.made && b.us == us && b.vs == vs && b.basis_u.equals(net->basis_u()) && b.basis_v.equals(net->basis_v());
    if (!ready) {
      b.made = false;
      ready = b.u.init(net->basis_u(), us.data(), nu, 1).ok() && b.v.init(net->basis_v(), vs.data(), nv, 1).ok();
      if (ready) {
        b.made = true;
        b.us = us;
        b.vs = vs;
        b.basis_u = net->basis_u();
        b.basis_v = net->basis_v();
      }
    }
    b.du.resize(3 * nu * nv);
    b.dv.resize(3 * nu * nv);
    if (ready && net->evaluate_grid(b.u, b.v, nullptr, b.du.data(), b.dv.data()).ok()) {
      // The grid runs u fastest; the normals run v fastest.
      for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
          const std::size_t k = 3 * (i + j * nu);
          normals.push_back(Kor3dVector(b.du[k], b.du[k + 1], b.du[k + 2]) *
                            Kor3dVector(b.dv[k], b.dv[k + 1], b.dv[k + 2]));
        }
      return normals;
    }
  }
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j) {
      KorCgSurfaceJet jet;
      s.evaluate_jet(KorUVPar(at_u[i], at_v[j]), jet, 1);
      normals.push_back(jet.du() * jet.dv());
    }
  return normals;
}

// Su x Sv of a surface on the (grid + 1) x (grid + 1) points that divide
// [lo, hi] evenly (u the outer index).
std::vector<Kor3dVector> guard_grid_normals(const KorCgSurface& s, const KorUVPar& lo, const KorUVPar& hi, int grid,
                                            GuardParamBases* bases = nullptr) {
  const std::size_t n = static_cast<std::size_t>(grid + 1);
  std::vector<double> us(n), vs(n);
  for (std::size_t k = 0; k < n; ++k) {
    us[k] = lo.u() + (hi.u() - lo.u()) * static_cast<double>(k) / grid;
    vs[k] = lo.v() + (hi.v() - lo.v()) * static_cast<double>(k) / grid;
  }
  return guard_param_normals(s, us, vs, bases);
}

std::vector<Kor3dVector> guard_normals(const KorCgSurface& s, GuardParamBases* bases = nullptr) {
  return guard_grid_normals(s, s.uv_min(), s.uv_max(), kGuardGrid, bases);
}

// The cosine of the largest turn of the surface's normal against the copy,
// on the safety net's grid (1 where nothing turned).
double guard_least_turn(GuardSurface& g) {
  const std::vector<Kor3dVector> now = guard_normals(*g.surface, &g.coarse);
  double least = 1.0;
  for (std::size_t k = 0; k < now.size() && k < g.normals.size(); ++k) {
    const double lengths = now[k].length() * g.normals[k].length();
    if (lengths > 0.0) least = std::min(least, (now[k] % g.normals[k]) / lengths);
  }
  return least;
}

// Whether a normal `now` counts as folded against `before` (the surface
// before the pass) and `facing` (the orientation it is held to: `before`'s,
// or, for a drawn-in neighbour, its normal as the pass found it): turned over
// against `facing`, or its length pinched below kGuardPinch of `before`'s (a
// drawn-in neighbour) or kGuardCollapsed (a surface the caller changed).
// A drag turns a piece next to a shared side further and further from where
// it started, and the neighbour with it; every pass starts the neighbour from
// where the drag started, so where the pass found it tells a fold from a turn
// the drag had already taken (beyond a right angle, a fold against the start).
bool guard_normal_folded(const Kor3dVector& now, const Kor3dVector& before, const Kor3dVector& facing, bool drawn_in) {
  const double length = before.length();
  if (!(length > 0.0)) return false;
  if (!((now % (facing.length() > 0.0 ? facing : before)) > 0.0)) return true;
  return now.length() < (drawn_in ? kGuardPinch : kGuardCollapsed) * length;
}

// A normal turned over or its length pinched (see guard_normal_folded).
bool guard_folded(GuardSurface& g) {
  const std::vector<Kor3dVector> now = guard_normals(*g.surface, &g.coarse);
  const bool found = g.held_to_found && g.found_normals.size() == g.normals.size();
  for (std::size_t k = 0; k < now.size() && k < g.normals.size(); ++k)
    if (guard_normal_folded(now[k], g.normals[k], found ? g.found_normals[k] : g.normals[k], g.drawn_in)) return true;
  return false;
}

// How far a state of the surfaces is from the targets: the edges off a level
// their records ask for (a folded surface counts as many as all edges) and
// the largest figure; the folded surfaces, and the edges' excess, the sum of
// the logarithms of their figures beyond the targets (an edge turned over
// counts as a millionfold), by which two states compare: three edges a little
// off are nearer the targets than one far off.
struct GuardScore {
  int off = 0;
  double largest = 0.0;
  int folds = 0;
  double excess = 0.0;
};
constexpr double kGuardTurnedExcess = 13.8;  // log(1e6)

// Whether state a is nearer the targets than state b: fewer folded surfaces,
// then less excess, then (both on target) fewer edges off and a smaller
// largest figure.
bool guard_better(const GuardScore& a, const GuardScore& b) {
  if (a.folds != b.folds) return a.folds < b.folds;
  if (a.excess != b.excess) return a.excess < b.excess;
  return std::make_pair(a.off, a.largest) < std::make_pair(b.off, b.largest);
}

struct PassGuard {
  std::vector<GuardEdge> edges;
  std::vector<GuardSurface> surfaces;
  double gap_tol = 1e-6, angle_tol = 1e-3;
  bool active = false;
  // The figures of the edges and the surfaces' folds as score() last
  // measured them; `measured` while the surfaces are still those it measured.
  std::vector<GuardFigures> figures;
  std::vector<bool> folded;
  GuardScore last;
  bool measured = false;
  // The corners the changed surfaces shared as the pass found them, where
  // they move themselves: every solve puts them back there and holds them.
  std::vector<kor_topo_detail::SrfNetworkSharedCorner> shared;

  GuardSurface* find(const KorCgSurface* s) {
    for (GuardSurface& g : surfaces)
      if (g.surface == s) return &g;
    return nullptr;
  }
  // Records the surfaces of the pass and the shared edges next to them; off
  // (nothing guarded) when a surface of the pass is of another kind.
  void start(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, double gap, double angle,
             const std::vector<std::pair<const KorDMObject*, std::unique_ptr<KorCgEntity>>>& found) {
    if (!mesh || info.second_slot()) return;
    gap_tol = gap > 0.0 ? gap : 1e-6;
    angle_tol = angle > 0.0 ? angle : 1e-3;
    for (const auto& entry : info.srf_objects) {
      KorCgControlPointSurface* s = srf_pass_surface(entry.first);
      if (!s) return;
      if (find(s)) continue;
      GuardSurface g;
      g.object = entry.first;
      g.drawn_in = info.drawn_in_objects.contains(entry.first);
      g.surface = s;
      g.copy.reset(dynamic_cast<KorCgControlPointSurface*>(s->clone()));
      g.normals = guard_normals(*s, &g.coarse);
      if (g.drawn_in)
        for (const auto& f : found)
          if (f.first == entry.first)
            if (const auto* net = dynamic_cast<const KorCgControlPointSurface*>(f.second.get());
                net && !same_control_net(*net, *s) && net->uv_min() == s->uv_min() && net->uv_max() == s->uv_max()) {
              g.found.reset(dynamic_cast<KorCgControlPointSurface*>(net->clone()));
              if (g.found) g.found_normals = guard_normals(*g.found);
            }
      surfaces.push_back(std::move(g));
    }
    for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
      const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(it.current_item());
      if (!r || !r->object1 || !r->object2 || r->data.samples.empty()) continue;
      if (!info.srf_objects.contains(r->object1) && !info.srf_objects.contains(r->object2)) continue;
      GuardEdge e;
      e.edge = it.current_item();
      e.record = r;
      if (r->object1->is_coord_sys() != r->object2->is_coord_sys()) {
        // A side joined to a symmetry plane.
        e.surface_first = r->object2->is_coord_sys();
        const KorDMObject* plane = e.surface_first ? r->object2 : r->object1;
        const auto* frame = dynamic_cast<const KorDMCoordSys*>(plane->get_working_entity());
        e.s1 = dynamic_cast<KorCgSurface*>((e.surface_first ? r->object1 : r->object2)->get_working_entity());
        const KorDM::SrfEdgeInfo side = e.surface_first ? r->srf_edge_info1 : r->srf_edge_info2;
        if (!frame || !e.s1 || side < 1 || side > 4) continue;
        e.plane = true;
        e.origin = frame->get_coord_sys().origin();
        e.normal = frame->get_coord_sys().z_axis().normalized();
        e.before = guard_measure(e, gap_tol, angle_tol);
        edges.push_back(e);
        continue;
      }
      e.s1 = dynamic_cast<KorCgSurface*>(r->object1->get_working_entity());
      e.s2 = dynamic_cast<KorCgSurface*>(r->object2->get_working_entity());
      if (!e.s1 || !e.s2 || r->srf_edge_info1 < 1 || r->srf_edge_info1 > 4 || r->srf_edge_info2 < 1 ||
          r->srf_edge_info2 > 4)
        continue;
      edges.push_back(e);
      edges.back().before = guard_measure_at(edges.back(), gap_tol, angle_tol, false);
    }
    // A side between a changed surface and a drawn-in neighbour whose normals
    // start the pass more than a right angle off (the change turned its
    // surface that far against where the neighbour's copy meets it): the
    // neighbour must turn over against its copy there to follow, and is held
    // to the orientation it had where the pass found it (where a caller's
    // earlier passes left it following the change).
    for (const GuardEdge& e : edges) {
      if (e.plane || !e.before.turned) continue;
      GuardSurface* a = find(e.s1);
      GuardSurface* b = find(e.s2);
      if (!a || !b) continue;
      for (GuardSurface* g : {a, b}) {
        const GuardSurface* other = g == a ? b : a;
        if (g->drawn_in && !other->drawn_in && g->found) g->held_to_found = true;
      }
    }
    active = true;
  }
  // The surfaces of edges left worse and the surfaces folded.
  std::vector<GuardSurface*> offenders(GuardFigures& worst) {
    std::vector<GuardSurface*> out;
    const auto add = [&](GuardSurface* g) {
      if (g && !g->restored && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    };
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const GuardEdge& e = edges[k];
      const GuardFigures after = measured ? figures[k] : guard_measure_at(e, gap_tol, angle_tol, false);
      worst.gap = std::max(worst.gap, after.gap);
      worst.angle = std::max(worst.angle, after.angle);
      worst.curvature = std::max(worst.curvature, after.curvature);
      if (!guard_worse(e.before, after)) continue;
      add(find(e.s1));
      add(find(e.s2));
    }
    for (std::size_t k = 0; k < surfaces.size(); ++k) {
      GuardSurface& g = surfaces[k];
      if (!g.restored && (measured ? folded[k] : guard_folded(g))) add(&g);
    }
    return out;
  }
  // How far the present surfaces are from the targets.
  GuardScore score() {
    // The surfaces are those last measured: the figures stand.
    if (measured) return last;
    GuardScore now;
    figures.clear();
    for (const GuardEdge& e : edges) {
      const GuardFigures f = guard_measure_at(e, gap_tol, angle_tol, false);
      figures.push_back(f);
      const double m = std::max({f.gap, f.angle, f.curvature});
      if (m > 1.0 || f.turned) ++now.off;
      now.largest = std::max(now.largest, m);
      now.excess += f.turned ? kGuardTurnedExcess : m > 1.0 ? std::log(m) : 0.0;
    }
    folded.clear();
    for (GuardSurface& g : surfaces) {
      folded.push_back(guard_folded(g));
      if (folded.back()) {
        now.off += static_cast<int>(edges.size()) + 1;
        ++now.folds;
      }
    }
    measured = true;
    last = now;
    return last;
  }
  // The figures of edge k (as score() last measured them) measured again,
  // an edge within half of its levels at the usual samples with a search of
  // its peaks (at its breakpoints and next to its largest samples), one
  // further off at kGuardDenseSamples times the record's samples too (a
  // narrow peak of the angle or curvature difference next to a breakpoint can
  // lie between the usual ones, far above them). An edge already off its
  // levels is measured so too: the finer rounds keep the state nearest the
  // targets by these figures, and the pass's answer and report read them,
  // where at the usual samples alone an edge read 1.26 of its level while it
  // peaked at 3.68. (An edge turned over is as far off as it gets.)
  GuardFigures dense_figures(std::size_t k) const {
    const GuardFigures& f = figures[k];
    const double m = std::max({f.gap, f.angle, f.curvature});
    if (f.turned) return f;
    if (m > kGuardDenseFrom) return guard_measure_at(edges[k], gap_tol, angle_tol, true);
    return guard_measure(edges[k], gap_tol, angle_tol, 2, true, &f);
  }
  // The edges measured densely (dense_figures) above `above` of a level and
  // the largest figure.
  std::pair<int, double> dense_off(double above = 1.0) {
    (void)score();
    int off = 0;
    double largest = 0.0;
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const GuardFigures f = dense_figures(k);
      const double dense = std::max({f.gap, f.angle, f.curvature});
      if (dense > above || f.turned) ++off;
      largest = std::max(largest, dense);
    }
    return {off, largest};
  }
  // The largest figure of the edges, each measured densely with a search of
  // its peaks (infinite where an edge turned over), or a figure above
  // `enough` where one is: the edges are measured largest at the usual
  // samples first, and the first above `enough` ends the measure.
  double dense_largest(double enough) {
    std::vector<std::size_t> order(edges.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    if (measured && figures.size() == edges.size()) {
      const auto largest_of = [&](std::size_t k) {
        const GuardFigures& f = figures[k];
        return f.turned ? std::numeric_limits<double>::infinity() : std::max({f.gap, f.angle, f.curvature});
      };
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return largest_of(a) > largest_of(b); });
    }
    double largest = 0.0;
    for (const std::size_t k : order) {
      const GuardFigures f = guard_measure_at(edges[k], gap_tol, angle_tol, true);
      if (f.turned) return std::numeric_limits<double>::infinity();
      largest = std::max({largest, f.gap, f.angle, f.curvature});
      if (largest > enough) return largest;
    }
    return largest;
  }
  // The score with the edges measured densely (dense_figures, as the report
  // measures them and as a drag's step guard searches the peaks of every
  // side), and the records of the edges so measured above `above` of their
  // levels (those on symmetry planes aside), which count as off. (Read at the
  // even points alone, a narrow peak of the curvature difference left an edge
  // at 0.83 of its level that both read at 0.95, and the finer nets were not
  // made along it; an edge under half its level at the even points, not
  // measured densely, peaked between them at 0.95 to 1.2 of its level next to
  // a held corner, and the step guard refused the step.)
  GuardScore dense_score(std::vector<const KorDMSrfCont*>* off_records = nullptr, double above = 1.0) {
    GuardScore now = score();
    now.off = 0;
    now.largest = 0.0;
    now.excess = 0.0;
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const GuardFigures f = dense_figures(k);
      const double dense = std::max({f.gap, f.angle, f.curvature});
      const bool off = dense > above || f.turned;
      if (off) ++now.off;
      if (off && off_records && !edges[k].plane) off_records->push_back(edges[k].record);
      now.largest = std::max(now.largest, dense);
      now.excess += f.turned ? kGuardTurnedExcess : dense > 1.0 ? std::log(dense) : 0.0;
    }
    now.off += now.folds * (static_cast<int>(edges.size()) + 1);
    return now;
  }
  void restore(GuardSurface& g) {
    measured = false;
    if (auto* spline = dynamic_cast<KorCgSplineSurface*>(g.surface))
      *spline = *dynamic_cast<const KorCgSplineSurface*>(g.copy.get());
    else if (auto* bezier = dynamic_cast<KorCgBezierSurface*>(g.surface))
      *bezier = *dynamic_cast<const KorCgBezierSurface*>(g.copy.get());
    g.restored = true;
  }
};

// The parameters of the corners' finer fold check along one direction over
// [lo, hi]: the kCornerFoldGrid even steps, and every knot span of either
// basis (the surface's now and its copy's) split into kCornerFoldSpanParts
// parts. The finer-net rounds put knot spans far narrower than the even
// steps where an edge stays off, and a solve can fold the surface inside
// one of them, between the even steps, a little more at every step of a
// drag.
std::vector<double> srf_fold_params(const KorSbQrtBSpline& now, const KorSbQrtBSpline& copy, double lo, double hi) {
  std::vector<double> out;
  for (int k = 0; k <= kCornerFoldGrid; ++k) out.push_back(lo + (hi - lo) * k / kCornerFoldGrid);
  for (const KorSbQrtBSpline* basis : {&now, &copy}) {
    if (!basis->is_valid()) continue;
    const std::vector<double>& bp = basis->bp_values();
    for (std::size_t k = 0; k + 1 < bp.size(); ++k)
      for (int i = 1; i < kCornerFoldSpanParts; ++i)
        out.push_back(std::clamp(bp[k] + (bp[k + 1] - bp[k]) * i / kCornerFoldSpanParts, lo, hi));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(), [&](double x, double y) { return y - x <= 1e-12 * (hi - lo); }),
            out.end());
  return out;
}

// Whether a surface's normal turned over or pinched against another's
// somewhere on a grid finer than the safety net's, in every knot span (the
// corner step moves control points next to corners, where a fold can stay
// between the safety net's points, and the finer nets make narrow spans).
bool srf_corners_folded(GuardSurface& g) {
  const KorCgControlPointSurface& after = *g.surface;
  const KorUVPar lo = after.uv_min(), hi = after.uv_max();
  const std::vector<double> us = srf_fold_params(after.basis_u(), g.copy->basis_u(), lo.u(), hi.u());
  const std::vector<double> vs = srf_fold_params(after.basis_v(), g.copy->basis_v(), lo.v(), hi.v());
  if (g.fine_normals.empty() || g.fine_us != us || g.fine_vs != vs) {
    g.fine_normals = guard_param_normals(*g.copy, us, vs);
    g.found_fine_normals.clear();
    if (g.found) g.found_fine_normals = guard_param_normals(*g.found, us, vs);
    g.fine_us = us;
    g.fine_vs = vs;
  }
  const std::vector<Kor3dVector>& a = g.fine_normals;
  const std::vector<Kor3dVector> b = guard_param_normals(after, us, vs, &g.fine);
  const bool found = g.held_to_found && g.found_fine_normals.size() == a.size();
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
    if (guard_normal_folded(b[k], a[k], found ? g.found_fine_normals[k] : a[k], g.drawn_in)) return true;
  return false;
}

// The surfaces of the pass folded against their input between the safety
// net's points (on the corner step's finer grid) where the safety net finds
// none.
int srf_pass_fine_folds(PassGuard& guard) {
  (void)guard.score();
  int n = 0;
  for (std::size_t k = 0; k < guard.surfaces.size(); ++k) {
    GuardSurface& g = guard.surfaces[k];
    if (!g.restored && !guard.folded[k] && srf_corners_folded(g)) ++n;
  }
  return n;
}

// The cosine of the largest turn of a drawn-in neighbour against where the
// pass found it.
double srf_pass_drawn_in_turn(PassGuard& guard) {
  double least = 1.0;
  for (GuardSurface& g : guard.surfaces)
    if (g.drawn_in) least = std::min(least, guard_least_turn(g));
  return least;
}

// The drawn-in neighbours' surfaces as they are, to come back to.
using SrfPassKept = std::vector<std::pair<KorCgSplineSurface*, std::unique_ptr<KorCgSplineSurface>>>;
// Whether the drawn-in neighbours' nets hold more control points than a
// round of finer nets may leave them (with `room`, as many or more: no room
// for another round).
bool srf_pass_nets_too_fine(const KorDMTopoAdjustInfo& info, bool room) {
  std::size_t points = 0, nets = 0;
  for (const auto& entry : info.drawn_in_objects)
    if (const auto* s =
            entry.first ? dynamic_cast<const KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr) {
      points += s->n_control_points_u() * s->n_control_points_v();
      ++nets;
    }
  const std::size_t most = std::min(kFinerMostPoints, kFinerMostPointsEach * nets);
  return room ? points >= most : points > most;
}

SrfPassKept srf_pass_keep(const KorDMTopoAdjustInfo& info) {
  SrfPassKept kept;
  for (const auto& entry : info.drawn_in_objects)
    if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
      kept.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
  return kept;
}

// The corners of the drawn-in neighbours made exact: their points, tangent
// planes and curvature those of the pieces that hold there. The solve then
// settles the edges around them with those control points held: first on the
// nets as they are, kept at once where every edge stays well within its
// levels (a smooth patchwork needs no more), then with the spans next to the
// corners shortened, which stays unless an edge comes out further off its
// levels than before or a surface folds, and tried again otherwise: with more
// room next to the corners, and (where the solve folded a surface) with the
// nets' smoothing stiffer. A split attempt that stays gives way to the nets
// as they are where those met every level and it does not (shorter spans
// next to a corner can leave a seam further off). Where an edge stays off its
// levels (edges near their levels measured densely, so that one off between
// the usual samples counts), the nets along it are made finer and the
// corners settled once more, as long as that brings the edges closer. Where
// no attempt stays, the one nearest the targets is made finer so, and kept
// where no edge then comes out further off than before the corners were set,
// or the edges are nearer their targets as a whole. False where the corners
// stay off (the surfaces are then as the pass had them before this step). (A
// pass that draws none in, as when pieces are joined to a plane, leaves its
// corners to the solve.)
bool srf_pass_exact_corners(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, PassGuard& guard) {
  if (!mesh || info.second_slot() || info.drawn_in_objects.is_empty()) return true;
  const GuardScore score = guard.active ? guard.score() : GuardScore();
  // Nothing to do where every edge meets its levels and every corner is met.
  if (guard.active && score.off == 0 && kor_topo_detail::srf_network_corners_met(mesh, info)) return true;
  // (The solve may also move the rows of changed surfaces next to a symmetry
  // plane: an attempt that does not stay gives them back too.)
  const auto keep_all = [&] {
    SrfPassKept all;
    for (const auto& entry : info.srf_objects)
      if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
        all.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
    for (const auto& entry : info.drawn_in_objects)
      if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
        if (std::none_of(all.begin(), all.end(), [&](const auto& c) { return c.first == s; }))
          all.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
    return all;
  };
  const auto restore = [&](const SrfPassKept& kept) {
    for (const auto& k : kept) *k.first = *k.second;
    guard.measured = false;
  };
  const SrfPassKept start = keep_all();
  // Whether a surface folded against the surfaces as the pass found them.
  const auto folded = [&] {
    for (GuardSurface& g : guard.surfaces)
      if (srf_corners_folded(g)) return true;
    return false;
  };
  // An attempt that set the corners and folded nothing: its surfaces, score,
  // corners' attempt and stiffness.
  struct Attempt {
    SrfPassKept surfaces;
    GuardScore score;
    int corners = -1;
    double stiffness = 1.0;
  };
  // The one nearest the targets, the first split attempt that stays and the
  // one on the nets as they are where it met every level (measured densely).
  Attempt best, accepted, as_they_are;
  bool any_folded = false;
  // The first attempt's result as measured: the second one's where that
  // splits no span (the same solve from the same surfaces).
  struct Unsplit {
    SrfPassKept surfaces;
    GuardScore score;
    std::vector<GuardFigures> figures;
    std::vector<bool> folded;
    bool fold = false;
  };
  std::optional<Unsplit> first;
  // (Without the safety net nothing tells whether the nets as they are serve.)
  for (int attempt = guard.active ? 0 : 1; attempt < 4; ++attempt) {
    // The fourth attempt, with stiffer nets, only after a fold.
    if (attempt == 3 && !any_folded) break;
    bool set = false;
    const int corners_attempt = attempt == 3 ? 1 : attempt;
    const auto corners = [&] {
      kor_topo_detail::SrfNetworkHeld held = kor_topo_detail::srf_network_corners(mesh, info, corners_attempt);
      set = !held.empty();
      return held;
    };
    kor_topo_detail::SrfNetworkCourse course;
    course.shared = guard.shared;
    if (attempt == 3) course.stiffness = kFoldedStiffness;
    bool unsplit = false;
    if (attempt == 1 && first) course.unsplit = &unsplit;
    (void)kor_topo_detail::srf_network_close(mesh, info, kNetworkRounds, nullptr, corners, course);
    guard.measured = false;
    if (unsplit) {
      restore(first->surfaces);
      guard.figures = first->figures;
      guard.folded = first->folded;
      guard.last = first->score;
      guard.measured = true;
    }
    // (A pass with no corner to set keeps the solve of the split attempt.)
    if (!set && attempt > 0) return true;
    if (!guard.active) return true;
    if (!set) {
      restore(start);
      continue;
    }
    const GuardScore now = guard.score();
    const bool fold = unsplit ? first->fold : folded();
    any_folded = any_folded || fold;
    // The nets as they are: kept at once where every edge stays well within
    // its levels, measured densely with a search of its peaks. (At the usual
    // samples alone, a narrow peak of the curvature difference between two
    // drawn-in neighbours read under a tenth of what the dense measure found
    // there, beyond the level: the pass kept that state, and a drag's step
    // guard refused it in every part of a step.)
    const double dense = attempt == 0 && !fold && now.off == 0 ? guard.dense_largest(1.0) : now.largest;
    if (attempt == 0 && !fold && now.off == 0 && dense <= kGuardDenseFrom) return true;
    if (attempt == 0) first = Unsplit{keep_all(), now, guard.figures, guard.folded, fold};
    if (!fold) {
      const auto take = [&](Attempt& a) {
        a.surfaces = keep_all();
        a.score = now;
        a.corners = corners_attempt;
        a.stiffness = course.stiffness;
      };
      if (best.corners < 0 || guard_better(now, best.score)) take(best);
      if (attempt == 0 && now.off == 0 && dense <= 1.0) take(as_they_are);
      // A split attempt that leaves no edge further off than before, or the
      // edges nearer their targets as a whole, ends the attempts.
      const bool kept_levels = now.off <= score.off && now.largest <= std::max(score.largest, 1.0) * kGuardFactor;
      if (attempt > 0 && (kept_levels || guard_better(now, score))) take(accepted);
    }
    restore(start);
    if (accepted.corners >= 0) break;
  }
  // The split attempt that stays, unless it leaves an edge off where the nets
  // as they are met every level; where none stays, the attempt nearest the
  // targets.
  Attempt& chosen = accepted.corners < 0                                 ? best
                    : as_they_are.corners >= 0 && accepted.score.off > 0 ? as_they_are
                                                                         : accepted;
  const SrfPassKept& best_surfaces = chosen.surfaces;
  const int best_attempt = chosen.corners;
  const double best_stiffness = chosen.stiffness;
  if (best_attempt < 0) return guard.active ? kor_topo_detail::srf_network_corners_met(mesh, info) : true;
  restore(best_surfaces);
  // Edges still off or near their levels (also between the usual samples of
  // an edge near its levels): finer nets along them, from this result, as
  // long as that brings the edges closer. A round that is not better is
  // followed by one more from where it left the nets before the rounds give
  // up: a round may come out a little further off where the next one goes
  // most of the way (near a held corner, from just over a level to a quarter
  // of it). The nearest state reached stays.
  std::vector<const KorDMSrfCont*> off_records;
  GuardScore reached = guard.dense_score(&off_records, kGuardReportFrom);
  GuardScore nearest = reached;
  std::optional<SrfPassKept> nearest_nets;  // while the nets are not the nearest
  // (The rounds end where only edges they do not make finer stay off: the
  // sides on symmetry planes.)
  for (int round = 0; round < kFinerRounds && reached.off > 0 && !off_records.empty(); ++round) {
    if (srf_pass_nets_too_fine(info, true)) break;
    SrfPassKept settled = keep_all();
    kor_topo_detail::SrfNetworkCourse finer;
    finer.stiffness = best_stiffness;
    finer.finer = off_records;
    finer.shared = guard.shared;
    bool corner_spans_cut = false;
    finer.corner_spans_cut = &corner_spans_cut;
    const auto again = [&] { return kor_topo_detail::srf_network_corners(mesh, info, best_attempt); };
    // A round whose nets come out past the bound gives way to the nearest
    // state before it whatever its solves give (see below): the solves of
    // such nets are not run. (On generated stars whose drags were cut back,
    // about a third of the rounds came out so, and their solves took about
    // two fifths of the drags' time.)
    // The round's solve; with `past` given, not run where its nets come out
    // past the bound (`*past` then set).
    const auto solve = [&](bool* past) {
      finer.too_fine = nullptr;
      if (past) finer.too_fine = [&] { return srf_pass_nets_too_fine(info, false); };
      finer.skipped = past;
      (void)kor_topo_detail::srf_network_close(mesh, info, kNetworkRounds, nullptr, again, finer);
    };
    const auto give_way = [&] {
      restore(nearest_nets ? *nearest_nets : settled);
      nearest_nets.reset();
    };
    bool quartered_past = false;
    solve(&quartered_past);
    if (quartered_past && !corner_spans_cut) {
      give_way();
      break;
    }
    std::vector<const KorDMSrfCont*> still_off;
    GuardScore refined;
    if (!quartered_past) {
      guard.measured = false;
      refined = guard.dense_score(&still_off, kGuardReportFrom);
    }
    // Where spans were cut in four next to a corner, the round is solved
    // again from the same result with every span halved, and the nearer of
    // the two stays. Where the edge comes off further from the corner than
    // the side's first span, the shorter spans leave the control points the
    // corner holds only a short stretch of the side, and the side may turn
    // from them to the edge's relations too sharply. (Where the nets with
    // spans cut in four came out past the bound, those with every span
    // halved are solved first: where they come out past it too, the round
    // gives way; otherwise the first ones are solved after all, from the same
    // result, for the choice. Each solve depends on its start alone.)
    if (corner_spans_cut) {
      bool quartered_folded = false;
      std::optional<SrfPassKept> quartered;
      GuardScore quartered_score = refined;
      std::vector<const KorDMSrfCont*> quartered_off;
      if (!quartered_past) {
        quartered_folded = folded();
        quartered = keep_all();
        quartered_off.swap(still_off);
      }
      restore(settled);
      finer.corner_spans = false;
      bool halved_past = false;
      solve(quartered_past ? &halved_past : nullptr);
      if (halved_past) {
        give_way();
        break;
      }
      guard.measured = false;
      refined = guard.dense_score(&still_off, kGuardReportFrom);
      const bool halved_folded = folded();
      std::optional<SrfPassKept> halved;
      if (quartered_past) {
        halved = keep_all();
        restore(settled);
        finer.corner_spans = true;
        solve(nullptr);
        guard.measured = false;
        quartered_score = guard.dense_score(&quartered_off, kGuardReportFrom);
        quartered_folded = folded();
      }
      if (!quartered_folded && (halved_folded || guard_better(quartered_score, refined))) {
        // (The surfaces are those with spans cut in four where they were
        // solved last.)
        if (quartered) restore(*quartered);
        refined = quartered_score;
        still_off.swap(quartered_off);
      } else if (halved) {
        restore(*halved);
      }
    }
    // (Nets grown past the bound give way, as a fold does, to the nearest
    // state before them.)
    if (folded() || srf_pass_nets_too_fine(info, false)) {
      give_way();
      break;
    }
    if (guard_better(refined, nearest)) {
      nearest = refined;
      nearest_nets.reset();
    } else if (nearest_nets) {
      break;
    } else {
      nearest_nets = std::move(settled);
    }
    reached = refined;
    off_records.swap(still_off);
  }
  if (nearest_nets) restore(*nearest_nets);
  // (An attempt that stays stays with its finer nets; the nearest of those
  // that did not stay only where it leaves no edge further off than before,
  // or the edges nearer their targets as a whole.)
  if (accepted.corners >= 0) return true;
  const GuardScore last = guard.score();
  const bool kept_levels = last.off <= score.off && last.largest <= std::max(score.largest, 1.0) * kGuardFactor;
  if (kept_levels || guard_better(last, score)) return true;
  restore(start);
  return kor_topo_detail::srf_network_corners_met(mesh, info);
}

// Whether a surface the caller changed leads every edge of the pass it
// meets (sides that ask for nothing aside): its rows are then its own, and
// imposing them again would only move its control points by their refit.
bool srf_pass_leads_everywhere(const KorDMTopoAdjustInfo& info, const KorDMObject* object) {
  if (!object || info.drawn_in_objects.contains(const_cast<KorDMObject*>(object))) return false;
  const std::size_t slot = info.second_slot() ? 1 : 0;
  for (const auto& entry : info.srf_edges) {
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(entry.first);
    if (!r || (r->object1 != object && r->object2 != object)) continue;
    if (srf_edge_imposes_nothing(entry.first, info.second_slot())) continue;
    // A side on a symmetry plane, or one with frozen rows, takes rows.
    if (!r->object1 || !r->object2 || r->object1 == r->object2 || r->mod_info.size() <= slot) return false;
    if (r->object1->is_coord_sys() || r->object2->is_coord_sys()) return false;
    const KorArray<bool>& frozen = r->object1 == object ? r->cont_info.fixed1 : r->cont_info.fixed2;
    if (std::any_of(frozen.begin(), frozen.end(), [](bool b) { return b; })) return false;
    const int lead = r->mod_info[slot].lead;
    if ((r->object1 == object && lead != 2) || (r->object2 == object && lead != 3)) return false;
  }
  return true;
}

// Whether a drawn-in neighbour takes curvature rows along two sides that meet
// at a corner the pass does not settle. There each edge's rows end on the
// neighbour's own geometry while the change spreads along the other side: its
// rows move the control points next to that corner, which the first rows
// along this side run through, and the two edges' rows cannot both be met.
// (At a corner the pass settles, both edges' rows end on its one jet.)
bool srf_pass_rows_meet_unsettled(const KorDMTopoAdjustInfo& info) {
  struct Side {
    KorDMObject* object;
    int side;
    KorScEdge* edge;
  };
  std::vector<Side> sides;
  for (const auto& entry : info.srf_edges) {
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(entry.first);
    if (!r || !r->object1 || !r->object2 || r->cont_info.cur_info < 2) continue;
    for (int k = 0; k < 2; ++k) {
      KorDMObject* o = k == 0 ? r->object1 : r->object2;
      if (info.drawn_in_objects.contains(o))
        sides.push_back({o, k == 0 ? r->srf_edge_info1 : r->srf_edge_info2, entry.first});
    }
  }
  for (std::size_t a = 0; a < sides.size(); ++a)
    for (std::size_t b = a + 1; b < sides.size(); ++b) {
      const Side& p = sides[a];
      const Side& q = sides[b];
      // Sides 1 and 3 run along u, 2 and 4 along v: one of each meets at a corner.
      if (p.object != q.object || (p.side + q.side) % 2 == 0) continue;
      for (KorScVertex* v : {p.edge->start_vertex(), p.edge->end_vertex()})
        if (v && (v == q.edge->start_vertex() || v == q.edge->end_vertex()) && !info.srf_vertices.contains(v))
          return true;
    }
  return false;
}

// Whether the closing solve covers the whole pass: every surface of the pass
// is a plain spline net (the drawn-in ones it moves), every edge of the
// pass that asks for anything joins two of them, and the changed surfaces
// lead on every edge they meet (the solve never moves them). The edges'
// rows, imposed one neighbour at a time, cannot close the curvature across
// a ring of neighbours: a neighbour's rows along two sides share the control
// points next to their common corner (a row 2 along one side runs through
// the first rows the side across it imposes), and each edge sets its rows
// without the other's; the solve treats every edge and corner as one system.
bool srf_pass_solve_covers(const KorDMTopoAdjustInfo& info) {
  if (info.second_slot() || info.drawn_in_objects.is_empty()) return false;
  for (const auto& entry : info.srf_objects) {
    KorDMObject* o = entry.first;
    if (!o || o->is_face() || o->is_coord_sys()) return false;
    const auto* s = dynamic_cast<const KorCgSplineSurface*>(o->get_working_entity());
    if (!s || s->is_rational() || !s->basis_u().is_clamped() || !s->basis_v().is_clamped()) return false;
  }
  for (const auto& entry : info.srf_edges) {
    // A free side that asks for nothing takes no rows.
    if (srf_edge_imposes_nothing(entry.first, false)) continue;
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(entry.first);
    if (!r || !r->object1 || !r->object2 || r->mod_info.empty()) return false;
    if (r->object1->is_coord_sys() || r->object2->is_coord_sys() || r->object1->is_face() || r->object2->is_face())
      return false;
    const int lead = r->mod_info[0].lead;
    const bool changed1 = info.srf_objects.contains(r->object1) && !info.drawn_in_objects.contains(r->object1);
    const bool changed2 = info.srf_objects.contains(r->object2) && !info.drawn_in_objects.contains(r->object2);
    if ((changed1 && lead != 2) || (changed2 && lead != 3)) return false;
  }
  return true;
}

// Where the solve covers the whole pass it goes first, from the neighbours
// before the pass, where the caller asks for it (a drag's steps) or where a
// neighbour's rows would meet at a corner the pass does not settle: kept
// where it closes every edge and corner (no edge off its levels or worse than
// before, no surface folded); otherwise every surface of the pass is as it
// was and false (the pass then takes the edges' rows first, as where the
// solve does not cover it).
bool srf_pass_solve_first(KorDMTopo& topo, KorScMesh* mesh, const KorDMTopoAdjustInfo& info, PassGuard& guard,
                          const std::function<const KorCgSplineSurface*(const KorDMObject*)>& before) {
  if (!mesh || !guard.active || !srf_pass_solve_covers(info)) return false;
  if (!info.solve_first() && !srf_pass_rows_meet_unsettled(info)) return false;
  // The corners' records as the edges' rows would read them.
  for (const auto& entry : info.srf_vertices) topo.adjust_srf_vertex(entry.first, false);
  SrfPassKept start;
  for (const auto& entry : info.srf_objects)
    if (auto* s = dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()))
      start.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
  guard.measured = false;
  if (kor_topo_detail::srf_network_close(mesh, info, kNetworkRounds, before)) {
    const GuardScore solved = guard.score();
    if (solved.folds == 0 && srf_pass_fine_folds(guard) == 0 && srf_pass_exact_corners(mesh, info, guard)) {
      const GuardScore closed = guard.score();
      GuardFigures unused;
      if (closed.off == 0 && closed.folds == 0 && guard.offenders(unused).empty()) return true;
    }
  }
  for (const auto& k : start) *k.first = *k.second;
  guard.measured = false;
  return false;
}

// The closing solve from `start` (the drawn-in neighbours' surfaces to
// start from), kept where it folds nothing and leaves the edges nearer their
// targets than `reached`; otherwise the surfaces of `kept` and the figures
// the pass had come back.
void srf_pass_try_solve(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, PassGuard& guard, const GuardScore& reached,
                        const SrfPassKept& kept, std::vector<GuardFigures> kept_figures, std::vector<bool> kept_folded,
                        const std::function<const KorCgSplineSurface*(const KorDMObject*)>& start) {
  kor_topo_detail::SrfNetworkCourse course;
  course.shared = guard.shared;
  guard.measured = false;
  const bool moved = kor_topo_detail::srf_network_close(mesh, info, kNetworkRounds, start, {}, course);
  guard.measured = false;
  const GuardScore now = guard.score();
  if (moved && now.folds == 0 && srf_pass_fine_folds(guard) == 0 && guard_better(now, reached)) return;
  for (const auto& k : kept) *k.first = *k.second;
  guard.figures.swap(kept_figures);
  guard.folded.swap(kept_folded);
  guard.last = reached;
  guard.measured = true;
}

// The edges' rows, imposed one edge at a time, can pull the surfaces at a
// corner apart (gaps of hundreds of tolerances next to it, a piece folded):
// also the rows of an edge between two changed surfaces, where both take
// rows, though the change left it within its levels. The closing solve after
// them starts from their result where it moves the changed surfaces (a pass
// that draws no neighbour in, as when a drag moves every piece round a corner
// they share) and farther than its rounds bring them back, and cannot move
// them at all where it moves drawn-in neighbours. Where the state so reached
// leaves an edge off its levels, the solve runs once more with the changed
// surfaces as the caller left them (closed but for the change's residual, and
// smooth) and the drawn-in neighbours as they were before the pass, and that
// result stays where it folds nothing and is nearer the targets.
void srf_pass_solve_from_change(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, PassGuard& guard) {
  if (!mesh || !guard.active || info.second_slot()) return;
  const GuardScore reached = guard.score();
  if (reached.off == 0) return;
  SrfPassKept kept;
  for (const auto& entry : info.srf_objects)
    if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
      kept.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
  std::vector<GuardFigures> kept_figures = guard.figures;
  std::vector<bool> kept_folded = guard.folded;
  const auto changed = [&](const KorDMObject* o) -> const KorCgSplineSurface* {
    for (const GuardSurface& g : guard.surfaces)
      if (g.object == o) return dynamic_cast<const KorCgSplineSurface*>(g.copy.get());
    return nullptr;
  };
  // (Where neighbours are drawn in, the solve moves them alone: the changed
  // surfaces are put back as the caller left them first.)
  if (!info.drawn_in_objects.is_empty())
    for (GuardSurface& g : guard.surfaces)
      if (!info.drawn_in_objects.contains(g.object))
        if (auto* s = dynamic_cast<KorCgSplineSurface*>(g.surface))
          if (const auto* c = dynamic_cast<const KorCgSplineSurface*>(g.copy.get())) *s = *c;
  srf_pass_try_solve(mesh, info, guard, reached, kept, std::move(kept_figures), std::move(kept_folded), changed);
}

// Every pass starts the drawn-in neighbours from their working copies, made
// where the caller prepared the pass. A caller that adjusts again and again
// after one preparation (a drag, one pass a step) may by now have turned a
// piece next to a shared side by more than a right angle from where it
// started: the neighbour must follow it as far, and the edges' rows and the
// solve, both linearised about the copy, turn the neighbour over instead.
// Where the state so reached folds a surface, or leaves an edge off its
// levels while a neighbour is held to where the pass found it (a side it
// shares with a changed surface started the pass turned over), the solve
// runs once more from the neighbours as the pass found them (as the caller's
// last pass left them, next to the change), and that result stays where it
// folds nothing and is nearer the targets.
void srf_pass_solve_from_found(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, PassGuard& guard) {
  if (!mesh || !guard.active || info.second_slot()) return;
  if (std::none_of(guard.surfaces.begin(), guard.surfaces.end(),
                   [](const GuardSurface& g) { return g.found != nullptr; }))
    return;
  const GuardScore reached = guard.score();
  if (reached.off == 0 && reached.folds == 0) return;
  // Where nothing folded and no side started the pass turned over, the rows
  // and the solve from the copies were not misled by a turn, and an edge
  // they leave off its levels stays with them. The solve from where the pass
  // found the neighbours carries on from the last pass a state that the next
  // pass, from the copies again, leaves wherever that solve folds: a drag
  // went back and forth between the two states, and its step guard found the
  // moved piece folded against the accepted step in every part of every
  // later step.
  if (reached.folds == 0 &&
      std::none_of(guard.surfaces.begin(), guard.surfaces.end(), [](const GuardSurface& g) { return g.held_to_found; }))
    return;
  const SrfPassKept kept = srf_pass_keep(info);
  std::vector<GuardFigures> kept_figures = guard.figures;
  std::vector<bool> kept_folded = guard.folded;
  const auto found = [&](const KorDMObject* o) -> const KorCgSplineSurface* {
    for (const GuardSurface& g : guard.surfaces)
      if (g.object == o && g.drawn_in)
        return dynamic_cast<const KorCgSplineSurface*>(g.found ? g.found.get() : g.copy.get());
    return nullptr;
  };
  srf_pass_try_solve(mesh, info, guard, reached, kept, std::move(kept_figures), std::move(kept_folded), found);
}

}  // namespace

bool KorDMTopo::adjust_srf(const KorDMTopoAdjustInfo& info) {
  // The pass may not leave a shared edge worse than it found it nor fold a
  // surface: the surfaces that do so get their input back (first those of
  // the offending edges, then, as long as an edge stays worse, the whole pass)
  // and the pass answers false with a report of the level it reached.
  PassGuard guard;
  guard.start(surface_topo(), info, match_tolerance(0), match_tolerance(1), srf_pass_found_);
  guard.shared = kor_topo_detail::srf_network_shared_corners(surface_topo(), info);
  // The neighbours as they were before the pass, where the solve below
  // starts: the safety net's copies, or copies of their own without it.
  std::vector<std::pair<const KorDMObject*, std::unique_ptr<KorCgSplineSurface>>> own_copies;
  if (!guard.active && !info.second_slot())
    for (const auto& entry : info.drawn_in_objects)
      if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
        own_copies.emplace_back(entry.first, std::make_unique<KorCgSplineSurface>(*s));
  const auto before = [&](const KorDMObject* o) -> const KorCgSplineSurface* {
    if (!info.drawn_in_objects.contains(const_cast<KorDMObject*>(o))) return nullptr;
    for (const GuardSurface& g : guard.surfaces)
      if (g.object == o) return dynamic_cast<const KorCgSplineSurface*>(g.copy.get());
    for (const auto& c : own_copies)
      if (c.first == o) return c.second.get();
    return nullptr;
  };
  // Where the solve covers the whole pass and closes it, the edges' rows are
  // not taken at all.
  const bool solved_first = srf_pass_solve_first(*this, surface_topo(), info, guard, before);
  const bool result = solved_first || adjust_srf_steps(info);
  // Where the edges' rows leave an edge off its levels, the drawn-in
  // neighbours are solved for together from where they started; the better
  // of the two results stays.
  GuardScore rows_score;
  if (solved_first) {
    rows_score = guard.score();
  } else if (guard.active) {
    rows_score = guard.score();
  } else {
    rows_score.off = 1;
    rows_score.largest = rows_score.excess = std::numeric_limits<double>::infinity();
  }
  // (So too where they meet the levels but turned a drawn-in neighbour far
  // from where the pass found it: the rows, imposed along one side at a
  // time, can twist a neighbour next to a corner where the change left only
  // a residual to close (as a drag's falloff continued into it does), a
  // little more at every step. The solve's result then stays where it meets
  // the levels and turns no neighbour far: the change needed no more. Where
  // the solve too turns one far, the change asks for it, and the rows stay.)
  const double rows_turn = guard.active && !solved_first ? srf_pass_drawn_in_turn(guard) : 1.0;
  // (And where they meet the levels: a coarse neighbour that takes rows
  // along two sides meeting at a corner the pass settles (a piece round a
  // star's inner point) has the rows of one side run through those of the
  // other next to the corner, and they can meet the levels there by
  // twisting it, a ridge across the seam of the side the change leads,
  // where the solve, one system over both sides, closes them with less. The
  // solve's result stays where it meets the levels at least as closely,
  // folds nothing and turns the neighbours less than the rows did.)
  const bool rows_met = guard.active && rows_score.off == 0 && !info.drawn_in_objects.is_empty();
  if (!solved_first && (rows_score.off > 0 || rows_turn < kRowsTurnTried || rows_met)) {
    // (The solve may also move the rows of changed surfaces next to a
    // symmetry plane.)
    std::vector<std::pair<KorCgSplineSurface*, std::unique_ptr<KorCgSplineSurface>>> rows_result;
    for (const auto& entry : info.srf_objects)
      if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
        rows_result.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
    // The rows' figures stay with the rows' result should it come back.
    std::vector<GuardFigures> rows_figures = guard.figures;
    std::vector<bool> rows_folded = guard.folded;
    guard.measured = false;
    kor_topo_detail::SrfNetworkCourse course;
    course.shared = guard.shared;
    bool moved = kor_topo_detail::srf_network_close(surface_topo(), info, kNetworkRounds, before, {}, course);
    // A solve that folded a surface is tried again with stiffer nets; the
    // better of the two stays.
    if (moved && guard.active) {
      const GuardScore first = guard.score();
      // (Folds between the safety net's points count too: a solve that
      // folds a neighbour in a narrow band along a side leaves it there
      // otherwise, and no later step can make the corners exact around it.)
      const int first_folds = first.folds + srf_pass_fine_folds(guard);
      if (first_folds > 0) {
        const SrfPassKept loose = srf_pass_keep(info);
        std::vector<GuardFigures> loose_figures = guard.figures;
        std::vector<bool> loose_folded = guard.folded;
        kor_topo_detail::SrfNetworkCourse stiff;
        stiff.stiffness = kFoldedStiffness;
        stiff.shared = guard.shared;
        guard.measured = false;
        const bool again = kor_topo_detail::srf_network_close(surface_topo(), info, kNetworkRounds, before, {}, stiff);
        const GuardScore stiffer = guard.score();
        const int stiffer_folds = stiffer.folds + srf_pass_fine_folds(guard);
        const bool better = stiffer_folds != first_folds ? stiffer_folds < first_folds : guard_better(stiffer, first);
        if (!again || !better) {
          for (const auto& k : loose) *k.first = *k.second;
          guard.figures.swap(loose_figures);
          guard.folded.swap(loose_folded);
          guard.last = first;
          guard.measured = true;
        }
      }
    }
    // A solve that did not run has left the neighbours where it started
    // them (before the pass): the rows' result comes back.
    const auto rows_stay = [&] {
      const GuardScore solved = guard.score();
      if (rows_score.off > 0 || solved.off > 0 || solved.folds > 0) return guard_better(rows_score, solved);
      const double turn = srf_pass_drawn_in_turn(guard);
      if (rows_turn < kRowsTurnTried) return turn < kRowsTurnTried;
      return !(turn > rows_turn && solved.largest <= rows_score.largest && srf_pass_fine_folds(guard) == 0);
    };
    if (!moved || (guard.active && rows_stay())) {
      for (auto& r : rows_result) *r.first = *r.second;
      guard.figures.swap(rows_figures);
      guard.folded.swap(rows_folded);
      // The figures are those of the rows' result again.
      guard.measured = guard.active;
      guard.last = rows_score;
    }
  }
  if (!solved_first) srf_pass_solve_from_change(surface_topo(), info, guard);
  if (!solved_first) srf_pass_solve_from_found(surface_topo(), info, guard);
  const bool corners = solved_first || srf_pass_exact_corners(surface_topo(), info, guard);
  if (!guard.active) return result;
  GuardFigures reached;
  std::vector<GuardSurface*> offenders = guard.offenders(reached);
  if (offenders.empty()) {
    if (corners) {
      // No edge worse than before, but where an edge stays off its levels (or
      // so near them that another measure can find it beyond) the shortfall
      // is reported, never silent: every edge measured again for its peaks.
      const std::pair<int, double> now = guard.dense_off(kGuardReportFrom);
      if (now.first > 0) {
        qrt_soft_assertion(kSrfConnectSource, kAtPassLevelsShort);
        char text[256];
        std::snprintf(text, sizeof text,
                      "surface pass: %d edge(s) stay off or within %.0f %% of the levels their records ask for (no "
                      "worse than before); worst %.3g of the tolerance\n",
                      now.first, 100.0 * (1.0 - kGuardReportFrom), now.second);
        trace(text);
      }
      return result;
    }
    // The edges hold, but the pieces at a corner do not share its point and
    // normal exactly: reported, and the pass answers false.
    double point = 0.0, normal = 0.0;
    kor_topo_detail::srf_network_corner_spread(surface_topo(), info, point, normal);
    qrt_soft_assertion(kSrfConnectSource, kAtPassCornersOff);
    char text[256];
    std::snprintf(text, sizeof text,
                  "surface pass: the corners could not be made exact without leaving an edge off its levels; "
                  "their points within %.3g, normals within %.3g rad\n",
                  point, normal);
    trace(text);
    return false;
  }
  int held = 0;
  for (int round = 0; round < 2 && !offenders.empty(); ++round) {
    for (GuardSurface* g : offenders) guard.restore(*g);
    held += static_cast<int>(offenders.size());
    GuardFigures unused;
    offenders = guard.offenders(unused);
  }
  char text[256];
  if (offenders.empty()) {
    qrt_soft_assertion(kSrfConnectSource, kAtPassSurfacesHeld);
    std::snprintf(text, sizeof text,
                  "surface pass: %d surface(s) kept as they were; the pass reached gap %.3g, angle %.3g rad, "
                  "curvature %.3g\n",
                  held, reached.gap * guard.gap_tol, reached.angle * guard.angle_tol,
                  reached.curvature * kGuardCurvature);
  } else {
    for (GuardSurface& g : guard.surfaces)
      if (!g.restored) guard.restore(g);
    qrt_soft_assertion(kSrfConnectSource, kAtPassReverted);
    std::snprintf(text, sizeof text,
                  "surface pass undone: it reached gap %.3g, angle %.3g rad, curvature %.3g and left an edge "
                  "worse or a surface folded\n",
                  reached.gap * guard.gap_tol, reached.angle * guard.angle_tol, reached.curvature * kGuardCurvature);
  }
  trace(text);
  return false;
}

bool KorDMTopo::adjust_srf_steps(const KorDMTopoAdjustInfo& info) {
  // The corners first, then the edges (which read the corners), then the
  // objects' adjusters impose the edges' rows. An outer edge that requires
  // nothing of its side leaves that side no rows to impose; its rows matter
  // only when another edge of the same side stripe imposes rows through it,
  // so it is adjusted after the others and only then (the edges of a pass do
  // not read one another's records).
  const bool second_slot = info.second_slot();
  for (const auto& entry : info.srf_vertices) adjust_srf_vertex(entry.first, second_slot);
  std::vector<KorScEdge*> deferred;
  for (const auto& entry : info.srf_edges) {
    if (srf_edge_imposes_nothing(entry.first, second_slot))
      deferred.push_back(entry.first);
    else
      adjust_srf_edge(entry.first, second_slot);
  }
  for (KorScEdge* edge : deferred)
    if (srf_stripe_takes_rows(edge, info)) adjust_srf_edge(edge, second_slot);
  bool result = true;
  for (const auto& entry : info.srf_objects) {
    // A changed surface that leads every edge it meets keeps the shape the
    // caller gave it.
    if (entry.first && entry.first->is_surface() && srf_pass_leads_everywhere(info, entry.first)) continue;
    // Only the neighbours drawn in may get knots: the objects the caller
    // changes keep their nets.
    auto* adjuster = entry.first ? dynamic_cast<KorDMSrfTopoAdjust*>(entry.first->get_topo_adjuster()) : nullptr;
    if (adjuster) adjuster->set_may_refine(info.drawn_in_objects.contains(entry.first));
    if (!adjust_object(entry.first, info.second_slot())) result = false;
    if (adjuster) adjuster->set_may_refine(false);
  }
  return result;
}
