// The move function's step guard: after every drag step (the move applied
// and the topology readjusted) every surface the drag moves is checked for a
// fold: a normal turned against the surface's previous accepted state, a
// point where Su x Sv collapses (looked for between the samples too, where
// the area between Su and Sv thins), or a shared side whose two surfaces'
// normals no longer face the way they did at init; and for the shared sides, a gap
// wider than at the last accepted step (a readjustment that refused its pass
// leaves the dragged piece apart from its neighbours). A step that would fold
// or open a shared side is cut back to the largest part of it that does not
// (by parts marched from the last accepted displacement towards the asked
// one, see guarded_adjust), reported, and the drag goes on from there:
// neither is ever left as a result.
//
// The checks are cheap enough to run at every step of a drag: a surface with
// control points is sampled on its grid in one pass of the grid evaluator
// (its bases are kept between steps), a surface whose net the step left as
// it was is not checked again (nothing of it changed, so nothing of it can
// fold), the samples a step was checked with become the accepted ones
// without a second evaluation, and a shared side reads its normals and
// points from the grids of its two surfaces.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <queue>
#include <vector>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMKPMod.h"
#include "KorDMModify.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMSrfCont.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoDiffGeom.h"
#include "KorDMTopoParams.h"
#include "KorDMTopoUtils.h"
#include "KorGoldenSection.h"
#include "KorSbQrt2Spline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

constexpr const char* kMoveGuardSource = "kordmfuncmove";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMoveStepCutBack = 3301;
constexpr int kAtMoveStepRestore = 3302;

// |Su x Sv| below this share of |Su| |Sv| counts as collapsed.
constexpr double kGuardCollapse = 1e-4;
// A step may turn a normal by at most 60 degrees (the cosine) where the
// surface thins (|Su x Sv| under kGuardRegularArea of |Su| |Sv|): a fold
// narrower than the samples turns the normals beside it further than that.
// Where the surface stays regular a normal may turn by up to about 84
// degrees (kGuardTurnRegular): a corner dragged by a tenth of its piece
// turns the normals next to it that far in one step without folding, and a
// fold between the dense samples still shows where the area, or the margin
// of the turn, thins between them (see guard_thin_cells). A normal that
// turns nearly over is a fold either way.
constexpr double kGuardTurn = 0.5;
constexpr double kGuardTurnRegular = 0.1;
constexpr double kGuardRegularArea = 0.1;
// Neighbouring samples whose normals differ by more than about 14 degrees
// (the cosine) are refined by kGuardRefine - 1 points between them.
constexpr double kGuardSmooth = 0.97;
constexpr int kGuardRefine = 8;
// Bisection steps of a cut-back step (the step is found to 1/64 of its length).
constexpr int kGuardBisections = 6;
// The normal angle and curvature ratio along a shared side are taken at
// this many samples at least (and at the knots of both surfaces along it),
// their peaks searched for between the samples, and a step keeps them
// within this share of the topology's tolerances (what the two ways of
// measuring across a side may differ by).
constexpr int kGuardSideSamples = 49;
constexpr double kGuardTolerancesShare = 0.95;
// Samples per knot span of either surface along a side, at least.
constexpr int kGuardSpanSamples = 4;
// How close to a breakpoint (a fraction of the side) it is approached.
constexpr double kGuardBreakNear = 1e-7;
// Where the normal angle or the curvature ratio at the samples of a side
// reaches this share of its tolerance, the samples are made kGuardNearSplit
// times as dense and the kGuardSidePeaks highest peaks (those within
// kGuardPeakShare of the highest) are searched for between the samples by
// kGuardPeakSteps golden sections. (Next to a corner where several pieces
// meet, the difference of the curvatures may peak between two samples at
// twice what they read: the search starts well below the tolerance.)
constexpr double kGuardPeakFrom = 0.25;
constexpr int kGuardSidePeaks = 8;
constexpr int kGuardNearSplit = 4;
constexpr double kGuardPeakShare = 0.5;
constexpr int kGuardPeakSteps = 8;
// Absolute part of the distance within which two sides coincide.
constexpr double kGuardSideAbsolute = 1e-9;
// A shared side may open by at most this share of the smaller surface's size
// beyond its gap at the last accepted step; a side the topology holds may
// open anywhere within kGuardGapShare of its distance tolerance (the
// readjustment leaves its seams within the tolerance, not at their last gap,
// and the gap read here at matching parameters is never below the closest
// points').
constexpr double kGuardGapGrowth = 1e-7;
constexpr double kGuardGapShare = 0.9;
// How many times more a pass after a step of a continued falloff is run from
// its own result where it leaves a held side beyond the guard's share of the
// tolerances (see guarded_adjust).
constexpr int kGuardPassesAgain = 1;

KorCgSurface* move_guard_surface(const KorDMObject* object) {
  if (!object || !object->is_valid()) return nullptr;
  KorCgEntity* entity = object->get_working_entity();
  if (KorBrFace* face = KorBrFace::cast(entity)) return dynamic_cast<KorCgSurface*>(face->geometry());
  return dynamic_cast<KorCgSurface*>(entity);
}

// The trimmed face whose surface the object's is (null for a surface): only
// the part of its surface inside the face is shown, and only there is a
// fold checked for (the readjustment fits a face's displacement to hold
// inside the face alone).
const KorBrFace* guard_trimmed_face(const KorDMObject* object) {
  return object && object->is_valid() ? KorBrFace::cast(object->get_working_entity()) : nullptr;
}
bool guard_shown(const KorBrFace* face, const KorUVPar& uv) {
  return !face || face->param_in_face(uv);
}

// The uv of side `side` (0 v-min, 1 u-max, 2 v-max, 3 u-min) at fraction r.
KorUVPar guard_side_uv(const KorCgSurface& s, int side, double r) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double u = lo.u() + (hi.u() - lo.u()) * r, v = lo.v() + (hi.v() - lo.v()) * r;
  switch (side) {
    case 0:
      return KorUVPar(u, lo.v());
    case 1:
      return KorUVPar(hi.u(), v);
    case 2:
      return KorUVPar(u, hi.v());
    default:
      return KorUVPar(lo.u(), v);
  }
}

// The breakpoints of the basis of s along its side `side`, as fractions of
// the side (from its other end where `reversed`), appended to out.
void guard_side_breaks(const KorCgSurface& s, int side, bool reversed, std::vector<double>& out) {
  const auto* net = dynamic_cast<const KorCgControlPointSurface*>(&s);
  if (!net || !net->is_valid()) return;
  const KorSbQrtBSpline& basis = side == 0 || side == 2 ? net->basis_u() : net->basis_v();
  const double start = basis.start_param(), length = basis.end_param() - start;
  if (!(length > 0.0)) return;
  for (std::size_t k = 0; k < basis.n_bp(); ++k) {
    const double r = std::clamp((basis.bp_val(k) - start) / length, 0.0, 1.0);
    out.push_back(reversed ? 1.0 - r : r);
  }
}

// The unit normal of the partials su, sv (zero where Su x Sv collapses).
// (Squared lengths: one root per normal, as many normals are taken per step.)
Kor3dVector guard_unit_normal(const Kor3dVector& su, const Kor3dVector& sv) {
  const double cx = su.y() * sv.z() - su.z() * sv.y();
  const double cy = su.z() * sv.x() - su.x() * sv.z();
  const double cz = su.x() * sv.y() - su.y() * sv.x();
  const double cross = cx * cx + cy * cy + cz * cz;
  const double size = (su % su) * (sv % sv);
  if (!(cross > kGuardCollapse * kGuardCollapse * size) || !std::isfinite(size)) return Kor3dVector();
  const double inverse = 1.0 / std::sqrt(cross);
  return Kor3dVector(cx * inverse, cy * inverse, cz * inverse);
}

// The fraction of side `side` of s whose point lies nearest to p, found by
// Gauss-Newton steps from fraction `guess` along the side, within fractions
// `from` to `to` of it. Two pieces moved by their own picks slide along
// their shared side, so the point of the neighbour that corresponds to a
// sample is its nearest, not the one at the same fraction.
constexpr int kGuardClosestSteps = 8;
double guard_side_closest(const KorCgSurface& s, int side, const Kor3dPoint& p, double guess, double from = 0.0,
                          double to = 1.0) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const bool along_u = side == 0 || side == 2;
  const double span = along_u ? hi.u() - lo.u() : hi.v() - lo.v();
  double r = std::clamp(guess, from, to);
  for (int k = 0; k < kGuardClosestSteps; ++k) {
    Kor3dPoint q;
    Kor3dVector su, sv;
    s.evaluate(guard_side_uv(s, side, r), &q, &su, &sv);
    const Kor3dVector t = (along_u ? su : sv) * span;
    const double tt = t % t;
    if (!(tt > 0.0) || !std::isfinite(tt)) break;
    const double next = std::clamp(r - ((q - p) % t) / tt, from, to);
    const double moved = std::fabs(next - r);
    r = next;
    if (moved <= 1e-13) break;
  }
  return r;
}

// Su x Sv at uv (zero where it collapses).
Kor3dVector guard_normal(const KorCgSurface& s, const KorUVPar& uv) {
  Kor3dPoint p;
  Kor3dVector su, sv;
  s.evaluate(uv, &p, &su, &sv);
  return guard_unit_normal(su, sv);
}

// The dense fold check that follows the grid's: every knot span of a
// surface split into at least kGuardDenseSpan equal parts, and at least
// kGuardDenseTotal parts a direction in all. A fold narrower than the
// grid's spacing (a strip next to a side where a pass turned one row of the
// net over the next) lies between the grid's samples without turning their
// normals; it spans at least part of one knot span, which this check splits.
constexpr int kGuardDenseSpan = 6;
constexpr int kGuardDenseTotal = 96;

// The parameters of the dense check along one direction of s over [lo, hi].
std::vector<double> guard_dense_params(const KorSbQrtBSpline* basis, double lo, double hi) {
  std::vector<double> bp = {lo, hi};
  if (basis && basis->is_valid() && basis->bp_values().size() >= 2) bp = basis->bp_values();
  const std::size_t spans = bp.size() - 1;
  const int parts =
      std::max(kGuardDenseSpan, static_cast<int>((kGuardDenseTotal + spans - 1) / std::max<std::size_t>(spans, 1)));
  std::vector<double> out;
  out.reserve(spans * static_cast<std::size_t>(parts) + 1);
  for (std::size_t k = 0; k < spans; ++k)
    for (int i = 0; i < parts; ++i) out.push_back(bp[k] + (bp[k + 1] - bp[k]) * i / parts);
  out.push_back(bp.back());
  return out;
}

// Su x Sv of s on the grid us x vs (u fastest) with its squared length in
// the fourth place and |Su|^2 |Sv|^2 in the fifth; the first four 0 where it
// collapses (see guard_unit_normal). Not normalised: the dense check
// compares directions without a root per point.
using GuardDenseNormal = std::array<double, 5>;
void guard_dense_take(const double* su, const double* sv, GuardDenseNormal& out) {
  const double cx = su[1] * sv[2] - su[2] * sv[1];
  const double cy = su[2] * sv[0] - su[0] * sv[2];
  const double cz = su[0] * sv[1] - su[1] * sv[0];
  const double cross = cx * cx + cy * cy + cz * cz;
  const double size = (su[0] * su[0] + su[1] * su[1] + su[2] * su[2]) * (sv[0] * sv[0] + sv[1] * sv[1] + sv[2] * sv[2]);
  out = {0.0, 0.0, 0.0, 0.0, size};
  if (!(cross > kGuardCollapse * kGuardCollapse * size) || !std::isfinite(size)) return;
  out = {cx, cy, cz, cross, size};
}
// The grid bases of the dense check for one pair of bases and parameters,
// kept while both stay (every part of a step checks the same surfaces at the
// same parameters), and the storage of the grid's derivatives.
struct GuardDenseGrid {
  bool made = false;
  int degree_u = 0, degree_v = 0;
  std::vector<double> knots_u, knots_v, us, vs;
  KorSbGridBasis u, v;
  std::vector<double> derivatives;

  static bool same_knots(const KorSbQrtBSpline& b, int degree, const std::vector<double>& knots) {
    return b.degree() == degree && b.n_knots() == knots.size() &&
           std::memcmp(b.knots(), knots.data(), knots.size() * sizeof(double)) == 0;
  }
  // The grid bases of `net` at us x vs, made unless they are there already.
  bool at(const KorCgControlPointSurface& net, const std::vector<double>& at_u, const std::vector<double>& at_v) {
    const KorSbQrtBSpline &bu = net.basis_u(), &bv = net.basis_v();
    if (made && us == at_u && vs == at_v && same_knots(bu, degree_u, knots_u) && same_knots(bv, degree_v, knots_v))
      return true;
    made = u.init(bu, at_u.data(), at_u.size(), 1).ok() && v.init(bv, at_v.data(), at_v.size(), 1).ok();
    if (!made) return false;
    degree_u = bu.degree();
    degree_v = bv.degree();
    knots_u.assign(bu.knots(), bu.knots() + bu.n_knots());
    knots_v.assign(bv.knots(), bv.knots() + bv.n_knots());
    us = at_u;
    vs = at_v;
    return true;
  }
};

void guard_dense_normals(const KorCgSurface& s, const std::vector<double>& us, const std::vector<double>& vs,
                         std::vector<GuardDenseNormal>& out, GuardDenseGrid* kept_grid = nullptr) {
  const std::size_t count = us.size() * vs.size();
  // (Every point is written below, by the grid or point by point.)
  out.resize(count);
  if (const auto* net = dynamic_cast<const KorCgControlPointSurface*>(&s); net && net->is_valid()) {
    GuardDenseGrid local;
    GuardDenseGrid& grid = kept_grid ? *kept_grid : local;
    grid.derivatives.resize(6 * count);
    double* du = grid.derivatives.data();
    double* dv = du + 3 * count;
    // (The points themselves are not needed: the derivatives come out the
    // same without them.)
    if (grid.at(*net, us, vs) && net->evaluate_grid(grid.u, grid.v, nullptr, du, dv).ok()) {
      for (std::size_t k = 0; k < count; ++k) guard_dense_take(du + 3 * k, dv + 3 * k, out[k]);
      return;
    }
  }
  for (std::size_t j = 0; j < vs.size(); ++j)
    for (std::size_t i = 0; i < us.size(); ++i) {
      Kor3dPoint point;
      Kor3dVector su, sv;
      s.evaluate(KorUVPar(us[i], vs[j]), &point, &su, &sv);
      const double a[3] = {su.x(), su.y(), su.z()}, b[3] = {sv.x(), sv.y(), sv.z()};
      guard_dense_take(a, b, out[j * us.size() + i]);
    }
}

// The dense normals of a surface's accepted state, kept for the parameters
// they were taken at until the accepted state changes (every check of a
// step and of its parts compares with the same accepted state).
struct GuardDenseBefore {
  bool known = false;
  std::vector<double> us, vs;
  std::vector<GuardDenseNormal> normals;
  // Whether each point lies inside the trimmed face (empty for a surface).
  std::vector<char> shown;
  // The grid bases of the surfaces checked against it (and of it), and the
  // storage of their normals and areas.
  GuardDenseGrid grid;
  std::vector<GuardDenseNormal> now;
  std::vector<double> area;
};

// A point of the dense check: whether the step folds s there against
// `was` (the accepted surface's Su x Sv there), and the share of the area
// |Su x Sv| / (|Su| |Sv|) left there, signed by the side the normal turned
// to (unsigned where the orientation may turn whole), or the margin of the
// turn's cosine above kGuardTurnRegular where that is less: a fold comes
// where either passes through zero, so where one thins the check looks
// between its samples. `area` is NaN where the accepted surface collapsed
// (not this step's doing).
constexpr double kGuardNoArea = std::numeric_limits<double>::quiet_NaN();
bool guard_dense_point_folds(const GuardDenseNormal& now, const GuardDenseNormal& was, bool own_orientation,
                             double& area) {
  area = kGuardNoArea;
  if (!(was[3] > 0.0)) return false;  // collapsed before: not this step's doing
  if (!(now[3] > 0.0)) {
    area = 0.0;
    return true;
  }
  if (!own_orientation) {
    area = std::sqrt(now[3] / now[4]);
    return false;
  }
  const double dot = now[0] * was[0] + now[1] * was[1] + now[2] * was[2];
  const double share = std::sqrt(now[3] / now[4]);
  const double cosine = dot / std::sqrt(was[3] * now[3]);
  area = std::min(cosine * share, cosine - kGuardTurnRegular + kGuardCollapse);
  return cosine <= kGuardTurnRegular || (cosine <= kGuardTurn && share < kGuardRegularArea);
}

// Where the share of the area at the samples of a cell of the dense check,
// less kGuardThinReach times the most it changes from one sample to the
// next there, may reach zero, the cell is split kGuardThinSplit times a
// direction and its parts are checked the same way, kGuardThinLevels deep
// (a fold narrower than the samples opens where the area thins to nothing
// between them: the normals at the samples next to it need not have turned
// at all). At most kGuardThinBudget points a surface are taken so.
constexpr double kGuardThinReach = 3.0;
constexpr int kGuardThinSplit = 4;
constexpr int kGuardThinLevels = 5;
constexpr int kGuardThinBudget = 20000;

// A cell of the dense check whose area may thin between its corners: its
// parameters, how deep it lies, and the least share of the area its
// corners allow between them (the most suspicious cells are split first).
struct GuardThinCell {
  double bound = 0.0, u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  int level = 0;
  bool operator<(const GuardThinCell& other) const { return bound > other.bound; }
};

// The cells of a grid of nu x nv points (u fastest, at us x vs) with the
// shares of the area `area` that may thin to nothing between
// their corners, appended to out at `level`.
void guard_thin_cells(const std::vector<double>& area, const std::vector<double>& us, const std::vector<double>& vs,
                      int level, std::priority_queue<GuardThinCell>& out) {
  const std::size_t nu = us.size(), nv = vs.size();
  if (nu < 2 || nv < 2) return;
  // The most the share changes from each point to its neighbours.
  std::vector<double> slope(area.size(), 0.0);
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) {
      const std::size_t k = j * nu + i;
      if (std::isnan(area[k])) continue;
      auto take = [&](std::size_t other) {
        if (std::isnan(area[other])) return;
        const double d = std::fabs(area[k] - area[other]);
        slope[k] = std::max(slope[k], d);
        slope[other] = std::max(slope[other], d);
      };
      if (i + 1 < nu) take(k + 1);
      if (j + 1 < nv) take(k + nu);
    }
  for (std::size_t j = 0; j + 1 < nv; ++j)
    for (std::size_t i = 0; i + 1 < nu; ++i) {
      const std::size_t k = j * nu + i;
      double least = std::numeric_limits<double>::infinity(), change = 0.0;
      for (const std::size_t c : {k, k + 1, k + nu, k + nu + 1}) {
        if (std::isnan(area[c])) continue;
        least = std::min(least, area[c]);
        change = std::max(change, slope[c]);
      }
      const double bound = least - kGuardThinReach * change;
      if (bound <= kGuardCollapse) out.push(GuardThinCell{bound, us[i], us[i + 1], vs[j], vs[j + 1], level});
    }
}

// Whether s folds against `before` inside the cells of `thin`, taken most
// suspicious first: each is checked on a finer grid, and its parts where
// the area may thin further join the cells, kGuardThinLevels deep at most
// and kGuardThinBudget points in all.
bool guard_thin_cells_fold(const KorCgSurface& s, const KorCgSurface& before, bool own_orientation,
                           std::priority_queue<GuardThinCell>& thin, const KorBrFace* face) {
  constexpr std::size_t n = kGuardThinSplit + 1;
  int budget = kGuardThinBudget;
  std::vector<double> area(n * n), us(n), vs(n);
  while (!thin.empty() && budget >= static_cast<int>(n * n)) {
    const GuardThinCell cell = thin.top();
    thin.pop();
    if (cell.level >= kGuardThinLevels) continue;
    budget -= static_cast<int>(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      us[i] = cell.u0 + (cell.u1 - cell.u0) * static_cast<double>(i) / kGuardThinSplit;
      vs[i] = cell.v0 + (cell.v1 - cell.v0) * static_cast<double>(i) / kGuardThinSplit;
    }
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) {
        const KorUVPar uv(us[i], vs[j]);
        if (!guard_shown(face, uv)) {
          area[j * n + i] = kGuardNoArea;
          continue;
        }
        GuardDenseNormal now, was;
        Kor3dPoint p;
        Kor3dVector su, sv;
        before.evaluate(uv, &p, &su, &sv);
        const double wa[3] = {su.x(), su.y(), su.z()}, wb[3] = {sv.x(), sv.y(), sv.z()};
        guard_dense_take(wa, wb, was);
        s.evaluate(uv, &p, &su, &sv);
        const double na[3] = {su.x(), su.y(), su.z()}, nb[3] = {sv.x(), sv.y(), sv.z()};
        guard_dense_take(na, nb, now);
        if (guard_dense_point_folds(now, was, own_orientation, area[j * n + i])) return true;
      }
    guard_thin_cells(area, us, vs, cell.level + 1, thin);
  }
  return false;
}

// Whether s, checked densely against `before` at the same parameters, has a
// point where its normal collapsed or turned by more than the step allows
// (between the samples too, where the area thins).
bool guard_dense_folds(const KorCgSurface& s, const KorCgSurface& before, bool own_orientation, GuardDenseBefore& kept,
                       const KorBrFace* face) {
  const auto* net = dynamic_cast<const KorCgControlPointSurface*>(&s);
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const std::vector<double> us = guard_dense_params(net ? &net->basis_u() : nullptr, lo.u(), hi.u());
  const std::vector<double> vs = guard_dense_params(net ? &net->basis_v() : nullptr, lo.v(), hi.v());
  std::vector<GuardDenseNormal>& now = kept.now;
  guard_dense_normals(s, us, vs, now, &kept.grid);
  if (!kept.known || kept.us != us || kept.vs != vs) {
    // (With the same grid bases where the accepted net has the same knots.)
    guard_dense_normals(before, us, vs, kept.normals, &kept.grid);
    kept.us = us;
    kept.vs = vs;
    kept.known = true;
    kept.shown.clear();
    if (face) {
      kept.shown.resize(us.size() * vs.size());
      for (std::size_t j = 0; j < vs.size(); ++j)
        for (std::size_t i = 0; i < us.size(); ++i)
          kept.shown[j * us.size() + i] = guard_shown(face, KorUVPar(us[i], vs[j])) ? 1 : 0;
    }
  }
  const std::vector<GuardDenseNormal>& was = kept.normals;
  std::vector<double>& area = kept.area;
  area.resize(now.size());
  for (std::size_t k = 0; k < now.size(); ++k) {
    if (!kept.shown.empty() && !kept.shown[k]) {
      area[k] = kGuardNoArea;
      continue;
    }
    if (guard_dense_point_folds(now[k], was[k], own_orientation, area[k])) return true;
  }
  std::priority_queue<GuardThinCell> thin;
  guard_thin_cells(area, us, vs, 0, thin);
  return guard_thin_cells_fold(s, before, own_orientation, thin, face);
}

// The grid index of sample k of `samples` along side `side` of an m x m grid.
std::size_t guard_side_index(int side, int k, int m) {
  switch (side) {
    case 0:
      return static_cast<std::size_t>(k);
    case 1:
      return static_cast<std::size_t>(k * m + m - 1);
    case 2:
      return static_cast<std::size_t>((m - 1) * m + k);
    default:
      return static_cast<std::size_t>(k * m);
  }
}

}  // namespace

struct KorDMFuncMove::StepGuard {
  // A moved surface and its normals and points on an m x m grid at the last
  // accepted step.
  struct Piece {
    KorDMObject* object = nullptr;
    int m = 0;
    std::vector<Kor3dVector> normals;
    std::vector<Kor3dPoint> points;
    // The normals on the same grid where the drag started.
    std::vector<Kor3dVector> start_normals;
    // The surface at the accepted step, and at the best part of a step being cut back.
    std::unique_ptr<KorCgSurface> accepted, candidate;
    // The accepted surface's normals of the dense fold check.
    GuardDenseBefore dense_before;
    // The grid bases of a surface with control points (for the bases they
    // were made of), and the samples of the step being checked.
    KorSbQrtBSpline basis_u, basis_v;
    KorSbGridBasis grid_u, grid_v;
    bool has_grid = false;
    std::vector<double> scratch;
    std::vector<Kor3dVector> now_normals;
    std::vector<Kor3dPoint> now_points;
    // Whether the step being checked changed the surface (its net differs
    // from the accepted one); a surface it left as it was is not checked.
    bool changed = false;
    // Whether each grid sample lies inside the trimmed face (empty for a surface).
    std::vector<char> shown;

    // Normals and points of s on the m x m grid (u fastest), at the
    // fractions i / (m - 1) of the uv range that the sides use too.
    void sample(const KorCgSurface& s, std::vector<Kor3dVector>& ns, std::vector<Kor3dPoint>& ps) {
      const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
      ns.assign(count, Kor3dVector());
      ps.assign(count, Kor3dPoint());
      const KorUVPar lo = s.uv_min(), hi = s.uv_max();
      std::vector<double> us(static_cast<std::size_t>(m)), vs(static_cast<std::size_t>(m));
      for (int i = 0; i < m; ++i) {
        const double r = i / (m - 1.0);
        us[static_cast<std::size_t>(i)] = lo.u() + (hi.u() - lo.u()) * r;
        vs[static_cast<std::size_t>(i)] = lo.v() + (hi.v() - lo.v()) * r;
      }
      // The last samples lie on the far sides exactly, as the sides' own do.
      us.back() = hi.u();
      vs.back() = hi.v();
      if (const auto* net = dynamic_cast<const KorCgControlPointSurface*>(&s); net && net->is_valid()) {
        if (!has_grid || !(net->basis_u() == basis_u) || !(net->basis_v() == basis_v)) {
          basis_u = net->basis_u();
          basis_v = net->basis_v();
          has_grid =
              grid_u.init(basis_u, us.data(), us.size(), 1).ok() && grid_v.init(basis_v, vs.data(), vs.size(), 1).ok();
        }
        scratch.resize(9 * count);
        double* p = scratch.data();
        double* du = p + 3 * count;
        double* dv = du + 3 * count;
        if (has_grid && net->evaluate_grid(grid_u, grid_v, p, du, dv).ok()) {
          for (std::size_t k = 0; k < count; ++k) {
            ps[k] = Kor3dPoint(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
            ns[k] = guard_unit_normal(Kor3dVector(du[3 * k], du[3 * k + 1], du[3 * k + 2]),
                                      Kor3dVector(dv[3 * k], dv[3 * k + 1], dv[3 * k + 2]));
          }
          return;
        }
      }
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
          const std::size_t k = static_cast<std::size_t>(j * m + i);
          Kor3dVector su, sv;
          s.evaluate(KorUVPar(us[static_cast<std::size_t>(i)], vs[static_cast<std::size_t>(j)]), &ps[k], &su, &sv);
          ns[k] = guard_unit_normal(su, sv);
        }
    }
    // The normal and point of s at sample k of `samples` along side `side`:
    // from the grid of the step being checked (the accepted one when the step
    // left s as it was) when the side has as many samples, else evaluated.
    void side_sample(const KorCgSurface& s, int side, int k, int samples, Kor3dVector& n, Kor3dPoint& p) const {
      const std::vector<Kor3dVector>& ns = changed ? now_normals : normals;
      const std::vector<Kor3dPoint>& ps = changed ? now_points : points;
      const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
      if (samples == m && ns.size() == count && ps.size() == count) {
        const std::size_t at = guard_side_index(side, k, m);
        n = ns[at];
        p = ps[at];
        return;
      }
      Kor3dVector su, sv;
      s.evaluate(guard_side_uv(s, side, k / (samples - 1.0)), &p, &su, &sv);
      n = guard_unit_normal(su, sv);
    }
  };
  // Two sides that coincide at init, with the sign of their normals' product then.
  struct Pair {
    std::size_t a = 0, b = 0;
    int side_a = 0, side_b = 0, samples = 0;
    bool reversed = false;
    double sign = 1.0;
    // The widest distance between the sides at the last accepted step, and
    // how much more a step may open them.
    double gap = 0.0, slack = 0.0;
    // Whether the topology's tolerances held along the pair at init (only
    // such pairs are held to them), and its normal angle and curvature
    // ratio at the last accepted step. `level` is the match level the
    // topology joins the pair with (2 tangent, 3 curvature): a pair the
    // topology does not join may open its kinks freely.
    bool held = false;
    int level = 0;
    double angle = 0.0, ratio = 0.0;
    // The widest distance between the sides at the last accepted step as
    // `figures` measures it (between the samples too).
    double dense_gap = 0.0;
    // The figures the check of the step being taken measured (an accepted
    // step takes them over instead of measuring them again).
    mutable double now_angle = 0.0, now_ratio = 0.0, now_gap = 0.0;
    mutable bool now_known = false;
  };
  // The sum of the normals' products and the widest distance of a pair's
  // sides at its samples.
  void measure(const Pair& pair, const KorCgSurface& sa, const KorCgSurface& sb, double& facing_sum, double& gap,
               double* least_facing) const {
    facing_sum = 0.0;
    gap = 0.0;
    for (int k = 0; k < pair.samples; ++k) {
      Kor3dVector na, nb;
      Kor3dPoint pa, pb;
      pieces[pair.a].side_sample(sa, pair.side_a, k, pair.samples, na, pa);
      pieces[pair.b].side_sample(sb, pair.side_b, pair.reversed ? pair.samples - 1 - k : k, pair.samples, nb, pb);
      const double facing = na % nb;
      facing_sum += facing;
      if (least_facing) *least_facing = std::min(*least_facing, facing * pair.sign);
      // Where the points at the same fraction lie apart, the readjustment
      // may have slid one side along the other (a closed seam whose two
      // sides are parametrised differently): the gap is that of the closest
      // points, taken both ways, so that neither side runs on past the other
      // unseen.
      double apart = pa.distance(pb);
      if (apart > kGuardSideAbsolute) {
        const double r = k / (pair.samples - 1.0);
        const double rb = pair.reversed ? 1.0 - r : r;
        const Kor3dPoint qb = sb.position(guard_side_uv(sb, pair.side_b, guard_side_closest(sb, pair.side_b, pa, rb)));
        const Kor3dPoint qa = sa.position(guard_side_uv(sa, pair.side_a, guard_side_closest(sa, pair.side_a, pb, r)));
        apart = std::min(apart, std::max(pa.distance(qb), pb.distance(qa)));
      }
      gap = std::max(gap, apart);
    }
  }
  std::vector<Piece> pieces;
  std::vector<Pair> pairs;
  Kor3dVector accepted_diff;
  double accepted_offset = 0.0;
  bool active = false;
  // Whether every side of the moved surfaces that the topology joins to
  // another surface is one of the pairs (a side shared with two surfaces,
  // or a trimmed face's, is not): only then do the pairs' figures speak for
  // all the shared sides the step changes.
  bool sides_covered = false;
  double last_fraction = 1.0;
  // The topology's tolerances of distance, normal angle and curvature ratio.
  double gap_tolerance = 0.0, angle_tolerance = 0.0, ratio_tolerance = 0.0;
  // The normal angle (less the sign the pair faces with), the difference
  // of the normal curvatures across over the largest curvature of the pair
  // (at least 1e-2 over the smaller surface's size) and the widest distance
  // between the sides, at its samples and their peaks between them.
  void figures(const Pair& pair, const KorCgSurface& sa, const KorCgSurface& sb, double& angle, double& ratio,
               double& gap) const;
  // Whether a pair's sides, `gap` apart after a step as `figures` measures
  // them, stay within what the step may open them to.
  bool gap_within(const Pair& pair, double gap) const {
    return gap <= gap_allowed(pair.held, pair.dense_gap, pair.slack);
  }
  // Whether a pair held to the tolerances and changed by the step leaves
  // them further than it did at the last accepted step.
  bool sides_worse() const;
  // Whether the step just checked turns a normal of a surface it changed
  // over against the drag's start (by more than a right angle) where the
  // accepted step had not (see guarded_adjust).
  bool turns_over_from_start() const;
  // Whether a held pair's figures after a step stay within the share of the
  // tolerances it is held to (or within what the last accepted step left).
  bool within_share(const Pair& pair, double angle, double ratio) const {
    return within_share(pair.level, pair.angle, pair.ratio, angle, ratio);
  }
  bool within_share(int level, double held_angle, double held_ratio, double angle, double ratio) const;
  // How wide a side may open after a step, `gap` wide at the last accepted
  // one. (A held side grows by the slack only up to the tolerance: step by
  // step the slack alone let a seam open to 1.6 times it.)
  double gap_allowed(bool held, double gap, double slack) const {
    return held ? std::max({kGuardGapShare * gap_tolerance, std::min(gap + slack, gap_tolerance), gap}) : gap + slack;
  }
  int cut_backs = 0;
  // The readjustment passes the guarded steps ran, and those that answered
  // false.
  int passes = 0, passes_false = 0;
  // Whether a part of a step of this drag, refused from one part and tried
  // again from a later one, gave the same nets bit for bit: the parts of its
  // steps do not depend on the way they are reached (see guarded_adjust).
  bool parts_path_free = false;

  // ---- seams along trimming curves (the block at the end of this file)
  // The topology's edges between two of the surfaces along the boundary
  // curve of a trimmed face (the pairs above are whole sides that coincide:
  // such a seam is none of them). Each is measured from either side's
  // boundary curve to the closest point of the other's (gap, normal angle).
  struct Seam {
    std::size_t a = 0, b = 0;
    KorDM::SrfEdgeInfo edge_a = 0, edge_b = 0;
    const KorDMObject* curve_a = nullptr;
    const KorDMObject* curve_b = nullptr;
    // The edge's parameter ranges on either side.
    double from_a = 0.0, to_a = 0.0, from_b = 0.0, to_b = 0.0;
    double sign = 1.0;
    // Whether the seam held the tolerances at init (only such seams are
    // held to them), and its figures at the last accepted step.
    bool held = false;
    double gap = 0.0, angle = 0.0;
  };
  std::vector<Seam> seams;
  // The index of the piece of `object` in `at`; false where it is none.
  bool piece_at(const KorDMObject* object, std::size_t& at) const {
    for (std::size_t k = 0; k < pieces.size(); ++k)
      if (pieces[k].object == object) {
        at = k;
        return true;
      }
    return false;
  }
  // What the topology holds a seam along a trimming curve to.
  double seam_gap_tolerance = 0.0, seam_angle_tolerance = 0.0;
  void start_trimmed_seams(KorDMTopo* topo);
  // The widest gap, the largest normal angle and the least product of the
  // normals (signed as at init) along a seam.
  void seam_figures(const Seam& seam, double& gap, double& angle, double& least_facing) const;
  // Whether a step turns a seam's sides against each other, or leaves a held
  // seam outside its tolerances further than the last accepted step did.
  bool trimmed_seams_open() const;
  void accept_trimmed_seams();
  // ---- seams along trimming curves end

  // ---- sides that coincide in part (a T junction: two sides along one)
  // The topology's edges between natural sides of two of the surfaces that
  // are none of the pairs (the pairs are whole sides that coincide), each
  // with its samples as shares along either side, measured there and
  // halfway between them. `held`, `level`, `angle`, `ratio`, `gap` and
  // `slack` as a pair's.
  struct PartSide {
    std::size_t a = 0, b = 0;
    int side_a = 0, side_b = 0;
    std::vector<double> ra, rb;
    double sign = 1.0;
    int level = 0;
    bool held = false;
    double angle = 0.0, ratio = 0.0;
    double gap = 0.0, slack = 0.0;
  };
  std::vector<PartSide> part_sides;
  void start_part_sides(KorDMTopo* topo);
  // The normal angle (less the sign the sides face with), the curvature
  // ratio and the widest distance of a part side, as a pair's (the distance
  // from each side's point to the other side's nearest).
  void part_side_figures(const PartSide& side, double& angle, double& ratio, double& gap) const;
  // Whether a part side changed by the step opens further than a pair may,
  // or, held, leaves the tolerances further than it did at the last
  // accepted step.
  bool part_sides_worse() const;
  void accept_part_sides();
  // ---- sides that coincide in part end
};

namespace {

std::unique_ptr<KorCgSurface> guard_copy(const KorCgSurface* s) {
  return std::unique_ptr<KorCgSurface>(s ? dynamic_cast<KorCgSurface*>(s->clone()) : nullptr);
}

// Point, unit normal and normal curvature across side `side` of s at uv
// (the direction in the tangent plane normal to the side).
struct GuardSideJet {
  Kor3dPoint p;
  Kor3dVector n;
  double k = 0.0;
  bool ok = false;
};
GuardSideJet guard_side_jet(const KorCgSurface& s, int side, double r) {
  GuardSideJet out;
  KorCgSurfaceJet jet;
  s.evaluate_jet(guard_side_uv(s, side, r), jet, 2);
  const Kor3dVector su = jet.du(), sv = jet.dv();
  out.p = jet.position();
  out.n = guard_unit_normal(su, sv);
  if (out.n.geom_zero()) return out;
  Kor3dVector t = side == 0 || side == 2 ? su : sv;
  if (!t.normalize()) return out;
  const Kor3dVector d = out.n * t;
  const double e = su % su, f = su % sv, g = sv % sv, det = e * g - f * f;
  if (!(det > 0.0)) return out;
  const double a = (g * (d % su) - f * (d % sv)) / det, b = (e * (d % sv) - f * (d % su)) / det;
  const double first = a * a * e + 2 * a * b * f + b * b * g;
  const double second =
      a * a * (jet.duu() % out.n) + 2 * a * b * (jet.partial(1, 1) % out.n) + b * b * (jet.partial(0, 2) % out.n);
  out.k = second / first;
  out.ok = std::isfinite(out.k);
  return out;
}

// Two sides' jets at one place: the normal angle (less the sign the sides
// face with; 4 where a normal collapses), the difference of the normal
// curvatures across (both towards side a's normal) and the larger of them.
struct GuardJetsFigures {
  double angle = 4.0, difference = 0.0, curvature = 0.0;
};
GuardJetsFigures guard_jets_figures(const GuardSideJet& ja, const GuardSideJet& jb, double sign) {
  GuardJetsFigures out;
  if (!ja.ok || !jb.ok) return out;
  out.angle = std::acos(std::clamp(sign * (ja.n % jb.n), -1.0, 1.0));
  const double kb = (ja.n % jb.n) < 0.0 ? -jb.k : jb.k;
  out.curvature = std::max(std::fabs(ja.k), std::fabs(kb));
  out.difference = std::fabs(ja.k - kb);
  return out;
}

// The least curvature a side's curvature difference is taken against, for
// two surfaces of the smaller size `size`: a side that bends less than a
// hundredth of a radian over that size is flat, and is not held to a share
// of its own tiny curvature. Never more than a curvature of 1e-2, so that a
// small patchwork's nearly flat seams are held as closely as anywhere. (On
// a patchwork scaled to a tenth a seam whose curvature peaked at 0.04 was
// taken against 0.2, and a step that left its curvature difference at 10 %
// of that peak was taken whole.)
double guard_least_largest(double size) {
  return size > 1.0 ? 1e-2 / size : 1e-2;
}

// The largest curvature of a side at the samples r, as the readjustment
// takes it (the largest that holds over a short stretch of the side).
double guard_held_largest(const std::vector<double>& rs, const std::vector<double>& curvatures) {
  std::vector<std::pair<double, double>> samples(rs.size());
  for (std::size_t k = 0; k < rs.size(); ++k) samples[k] = {rs[k], curvatures[k]};
  return KorDMTopoHeldLargestCurvature(samples);
}

// Two unit normals (zero where collapsed) that turn by more than kGuardSmooth.
bool guard_normals_turn(const Kor3dVector& n0, const Kor3dVector& n1) {
  return n0 % n0 > 0.5 && n1 % n1 > 0.5 && n0 % n1 < kGuardSmooth;
}

// Between two neighbouring samples of a side that do not resolve it,
// kGuardRefine - 1 samples more, and so on kGuardTurnLevels deep, at most
// kGuardTurnBudget samples more in all. Two samples do not resolve a side
// where the normals of its first surface turn by more than kGuardSmooth
// between them, or (for a side held to its tangent planes) where the larger
// of the two curvatures changes by more than kGuardCurvatureStep of
// `largest` (the most it reaches at the samples). Where both surfaces roll
// tightly across the side their normals turn fast, and so does what little
// the two differ by; where the curvature climbs steeply (next to a free end
// of a seam) so does the difference of the two curvatures, and where a
// surface creases across the side (the curvature there a thousand times
// that a sample away, as a side held to its tangent planes alone lets it)
// its normals swing against the other's. A peak there is narrower than the
// samples' spacing, and the samples either side of it read next to nothing.
// `between(lo, hi, t)` measures at share t from sample lo to sample hi; a
// sample's normal is `n` (zero where collapsed) and its larger curvature
// `curvature`.
constexpr int kGuardTurnLevels = 3;
constexpr int kGuardTurnBudget = 2048;
constexpr double kGuardCurvatureStep = 0.25;
template <class Sample, class Between>
void guard_follow_turns(std::vector<Sample>& samples, bool curvature, double largest, Between between) {
  const auto unresolved = [&](std::size_t k) {
    const Sample &a = samples[k], &b = samples[k + 1];
    if (guard_normals_turn(a.n, b.n)) return true;
    if (!curvature) return false;
    const double step = std::fabs(a.curvature - b.curvature);
    return std::isfinite(step) && step > kGuardCurvatureStep * largest;
  };
  int budget = kGuardTurnBudget;
  for (int level = 0; level < kGuardTurnLevels; ++level) {
    std::size_t first = 0;
    while (first + 1 < samples.size() && !unresolved(first)) ++first;
    if (first + 1 >= samples.size() || budget < kGuardRefine - 1) return;
    std::vector<Sample> out(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(first));
    for (std::size_t k = first; k < samples.size(); ++k) {
      out.push_back(samples[k]);
      if (k + 1 == samples.size() || !unresolved(k) || budget < kGuardRefine - 1) continue;
      for (int i = 1; i < kGuardRefine; ++i)
        out.push_back(between(samples[k], samples[k + 1], double(i) / kGuardRefine));
      budget -= kGuardRefine - 1;
    }
    samples.swap(out);
  }
}

// The kGuardSidePeaks highest peaks of figure(sample) over the samples of a
// side (those within kGuardPeakShare of `highest`), each searched for by
// kGuardPeakSteps golden sections of measure(lo, hi, t) between the samples
// either side of it; `highest` takes what the search finds.
template <class Sample, class Figure, class Measure>
void guard_search_peaks(const std::vector<Sample>& samples, Figure figure, double& highest, Measure measure) {
  std::vector<std::size_t> peaks;
  for (std::size_t k = 0; k < samples.size(); ++k)
    if ((k == 0 || figure(samples[k]) >= figure(samples[k - 1])) &&
        (k + 1 == samples.size() || figure(samples[k]) >= figure(samples[k + 1])))
      peaks.push_back(k);
  std::sort(peaks.begin(), peaks.end(),
            [&](std::size_t x, std::size_t y) { return figure(samples[x]) > figure(samples[y]); });
  if (peaks.size() > static_cast<std::size_t>(kGuardSidePeaks)) peaks.resize(static_cast<std::size_t>(kGuardSidePeaks));
  for (const std::size_t k : peaks) {
    if (figure(samples[k]) < kGuardPeakShare * highest) break;
    const Sample& lo = samples[k == 0 ? 0 : k - 1];
    const Sample& hi = samples[k + 1 == samples.size() ? k : k + 1];
    (void)KorGolden_narrow(
        [&](double t) {
          const double v = measure(lo, hi, t);
          highest = std::max(highest, v);
          return v;
        },
        0.0, 1.0, kGuardPeakSteps);
  }
}

}  // namespace

void KorDMFuncMove::StepGuard::figures(const Pair& pair, const KorCgSurface& sa, const KorCgSurface& sb, double& angle,
                                       double& ratio, double& gap) const {
  const double size = std::min(sa.bbox().diagonal().length(), sb.bbox().diagonal().length());
  const double least_largest = guard_least_largest(size);
  // The samples: every knot span of either surface along the side split
  // evenly, at least kGuardSpanSamples parts a span and about as many
  // samples in all as the pair has (the curvatures bend at the knots, and a
  // peak of their difference narrower than an even spacing may sit on one).
  std::vector<double> breaks = {0.0, 1.0};
  guard_side_breaks(sa, pair.side_a, false, breaks);
  guard_side_breaks(sb, pair.side_b, pair.reversed, breaks);
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end(), [](double x, double y) { return y - x <= 1e-9; }),
               breaks.end());
  const std::size_t spans = breaks.size() - 1;
  const int samples = std::max(pair.samples, kGuardSideSamples);
  const int parts =
      std::max(kGuardSpanSamples, static_cast<int>((static_cast<std::size_t>(samples) + spans - 2) / spans));
  std::vector<double> rs;
  rs.reserve(spans * static_cast<std::size_t>(parts) + 1);
  for (std::size_t k = 0; k < spans; ++k)
    for (int i = 0; i < parts; ++i) rs.push_back(breaks[k] + (breaks[k + 1] - breaks[k]) * i / parts);
  rs.push_back(1.0);
  // Each breakpoint inside the side approached from either side too: where
  // a net keeps less continuity at a knot, the curvature across the side
  // jumps there, and the evaluation at the knot itself reads one side of it.
  for (std::size_t k = 1; k < spans; ++k)
    for (const double r : {breaks[k] - kGuardBreakNear, breaks[k] + kGuardBreakNear})
      if (r > 0.0 && r < 1.0) rs.push_back(r);
  std::sort(rs.begin(), rs.end());
  rs.erase(std::unique(rs.begin(), rs.end(), [](double x, double y) { return y - x <= 1e-12; }), rs.end());
  // The normal angle, the difference of the curvatures, the larger of the
  // two curvatures (the angle 4 where a normal collapses), the distance of
  // the sides and the normal of side a at fraction r.
  struct Sample {
    double r = 0.0, angle = 0.0, difference = 0.0, curvature = 0.0, gap = 0.0;
    Kor3dVector n;
  };
  auto at = [&](double r) {
    // The sample of side a against the nearest point of side b (the same
    // fraction only while the two have not slid along each other).
    const GuardSideJet ja = guard_side_jet(sa, pair.side_a, r);
    const GuardSideJet jb =
        guard_side_jet(sb, pair.side_b, guard_side_closest(sb, pair.side_b, ja.p, pair.reversed ? 1.0 - r : r));
    const GuardJetsFigures f = guard_jets_figures(ja, jb, pair.sign);
    return Sample{r, f.angle, f.difference, f.curvature, ja.p.distance(jb.p), ja.n};
  };
  std::vector<Sample> points;
  points.reserve(rs.size());
  for (const double r : rs) points.push_back(at(r));
  double sampled_largest = least_largest;
  for (const Sample& p : points)
    if (std::isfinite(p.curvature)) sampled_largest = std::max(sampled_largest, p.curvature);
  guard_follow_turns(points, pair.level >= 2, sampled_largest,
                     [&](const Sample& lo, const Sample& hi, double t) { return at(lo.r + t * (hi.r - lo.r)); });
  auto largest_held = [&] {
    std::vector<double> r(points.size()), curvatures(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
      r[k] = points[k].r;
      curvatures[k] = points[k].curvature;
    }
    return std::max(least_largest, guard_held_largest(r, curvatures));
  };
  auto top = [&](double Sample::*figure) {
    double out = 0.0;
    for (const Sample& p : points) out = std::max(out, p.*figure);
    return out;
  };
  angle = top(&Sample::angle);
  gap = top(&Sample::gap);
  double worst = top(&Sample::difference);
  double largest = largest_held();
  const bool angle_near = angle < 4.0 && angle >= kGuardPeakFrom * angle_tolerance;
  const bool ratio_near = pair.level >= 3 && worst >= kGuardPeakFrom * ratio_tolerance * largest;
  // Near a tolerance the difference of the curvatures may swing faster than
  // the samples (a net that a pass made finer along the side): the spacing
  // is split kGuardNearSplit times before the peaks are searched for.
  if (angle_near || ratio_near) {
    std::vector<Sample> finer;
    finer.reserve((points.size() - 1) * static_cast<std::size_t>(kGuardNearSplit) + 1);
    for (std::size_t k = 0; k < points.size(); ++k) {
      finer.push_back(points[k]);
      if (k + 1 == points.size()) break;
      for (int i = 1; i < kGuardNearSplit; ++i)
        finer.push_back(at(points[k].r + (points[k + 1].r - points[k].r) * i / kGuardNearSplit));
    }
    points.swap(finer);
    angle = top(&Sample::angle);
    gap = top(&Sample::gap);
    worst = top(&Sample::difference);
    largest = largest_held();
  }
  // Where a figure comes near its tolerance, its highest peaks between the
  // samples are searched for (golden sections between the neighbours of
  // each): the figures are the surfaces' own, not the samples'.
  auto refine = [&](double Sample::*figure, double& highest) {
    guard_search_peaks(
        points, [&](const Sample& p) { return p.*figure; }, highest,
        [&](const Sample& lo, const Sample& hi, double t) { return at(lo.r + t * (hi.r - lo.r)).*figure; });
  };
  if (angle_near && angle < 4.0) refine(&Sample::angle, angle);
  if (ratio_near) refine(&Sample::difference, worst);
  // (A gap between the samples near the tolerance, as the angle's.)
  if (gap >= kGuardPeakFrom * gap_tolerance) refine(&Sample::gap, gap);
  ratio = worst / largest;
}

bool KorDMFuncMove::StepGuard::within_share(int level, double held_angle, double held_ratio, double angle,
                                            double ratio) const {
  return angle <= std::max(kGuardTolerancesShare * angle_tolerance, held_angle) &&
         (level < 3 || ratio <= std::max(kGuardTolerancesShare * ratio_tolerance, held_ratio));
}

bool KorDMFuncMove::StepGuard::sides_worse() const {
  for (const Pair& pair : pairs) {
    if (!pair.held || (!pieces[pair.a].changed && !pieces[pair.b].changed)) continue;
    const KorCgSurface* sa = move_guard_surface(pieces[pair.a].object);
    const KorCgSurface* sb = move_guard_surface(pieces[pair.b].object);
    if (!sa || !sb) continue;
    double angle = 0.0, ratio = 0.0, gap = 0.0;
    figures(pair, *sa, *sb, angle, ratio, gap);
    pair.now_angle = angle;
    pair.now_ratio = ratio;
    pair.now_gap = gap;
    pair.now_known = true;
    if (!within_share(pair, angle, ratio) || !gap_within(pair, gap)) return true;
  }
  return false;
}

bool KorDMFuncMove::StepGuard::turns_over_from_start() const {
  for (const Piece& piece : pieces) {
    if (!piece.changed) continue;
    const std::size_t count = piece.start_normals.size();
    if (piece.now_normals.size() != count || piece.normals.size() != count) continue;
    for (std::size_t k = 0; k < count; ++k) {
      if (!piece.shown.empty() && !piece.shown[k]) continue;
      const Kor3dVector& start = piece.start_normals[k];
      if (start.geom_zero() || piece.normals[k].geom_zero()) continue;
      if (piece.now_normals[k] % start <= 0.0 && piece.normals[k] % start > 0.0) return true;
    }
  }
  return false;
}

void KorDMFuncMove::StepGuardDeleter::operator()(StepGuard* guard) const {
  delete guard;
}

void KorDMFuncMove::start_step_guard(const KorArray<KorDMObject*>& moved) {
  if (!guard_) guard_.reset(new StepGuard);
  StepGuard& g = *guard_;
  g = StepGuard();
  // The surfaces the step may change: the moved ones, and every surface of
  // the object set (the readjustment may reach beyond the neighbours it
  // draws in, along the free sides of the pieces it changes).
  KorArray<KorDMObject*> objects = moved;
  if (const KorDMModify* modifier = get_modifier())
    if (const auto* set = modifier->get_objects(object_type_))
      for (const auto& entry : *set) objects.append(entry.first);
  for (KorDMObject* object : objects) {
    const KorCgSurface* s = move_guard_surface(object);
    if (!s) continue;
    if (std::any_of(g.pieces.begin(), g.pieces.end(),
                    [object](const StepGuard::Piece& p) { return p.object == object; }))
      continue;
    StepGuard::Piece piece;
    piece.object = object;
    // Two samples per row of the net (up to 16 rows), at least 13.
    std::size_t rows = 4;
    if (const auto* net = dynamic_cast<const KorCgControlPointSurface*>(s))
      rows = std::max(net->n_control_points_u(), net->n_control_points_v());
    piece.m = static_cast<int>(std::clamp<std::size_t>(2 * rows + 1, 13, 33));
    piece.sample(*s, piece.normals, piece.points);
    piece.start_normals = piece.normals;
    if (const KorBrFace* face = guard_trimmed_face(object)) {
      const KorUVPar lo = s->uv_min(), hi = s->uv_max();
      piece.shown.resize(static_cast<std::size_t>(piece.m) * static_cast<std::size_t>(piece.m));
      for (int j = 0; j < piece.m; ++j)
        for (int i = 0; i < piece.m; ++i) {
          const double u = i + 1 == piece.m ? hi.u() : lo.u() + (hi.u() - lo.u()) * i / (piece.m - 1.0);
          const double v = j + 1 == piece.m ? hi.v() : lo.v() + (hi.v() - lo.v()) * j / (piece.m - 1.0);
          piece.shown[static_cast<std::size_t>(j * piece.m + i)] = guard_shown(face, KorUVPar(u, v)) ? 1 : 0;
        }
    }
    piece.accepted = guard_copy(s);
    g.pieces.push_back(std::move(piece));
  }
  // Sides that coincide (ends and middle within a thousandth of the smaller
  // surface's size), and how their normals face each other.
  for (std::size_t a = 0; a < g.pieces.size(); ++a)
    for (std::size_t b = a + 1; b < g.pieces.size(); ++b) {
      const KorCgSurface& sa = *move_guard_surface(g.pieces[a].object);
      const KorCgSurface& sb = *move_guard_surface(g.pieces[b].object);
      const double tol =
          1e-3 * std::min(sa.bbox().diagonal().length(), sb.bbox().diagonal().length()) + kGuardSideAbsolute;
      for (int side_a = 0; side_a < 4; ++side_a)
        for (int side_b = 0; side_b < 4; ++side_b) {
          auto at_a = [&](double r) { return sa.position(guard_side_uv(sa, side_a, r)); };
          auto at_b = [&](double r) { return sb.position(guard_side_uv(sb, side_b, r)); };
          bool reversed = false;
          if (at_a(0.0).distance(at_b(0.0)) <= tol && at_a(1.0).distance(at_b(1.0)) <= tol)
            reversed = false;
          else if (at_a(0.0).distance(at_b(1.0)) <= tol && at_a(1.0).distance(at_b(0.0)) <= tol)
            reversed = true;
          else
            continue;
          if (at_a(0.5).distance(at_b(0.5)) > tol || at_a(0.0).distance(at_a(1.0)) <= tol) continue;
          StepGuard::Pair pair;
          pair.a = a;
          pair.b = b;
          pair.side_a = side_a;
          pair.side_b = side_b;
          pair.samples = std::max(g.pieces[a].m, g.pieces[b].m);
          pair.reversed = reversed;
          double sum = 0.0;
          g.measure(pair, sa, sb, sum, pair.gap, nullptr);
          if (std::fabs(sum) < 0.5 * pair.samples) continue;
          pair.sign = sum > 0.0 ? 1.0 : -1.0;
          pair.slack = kGuardGapGrowth * (tol - kGuardSideAbsolute) / 1e-3 + kGuardSideAbsolute;
          g.pairs.push_back(pair);
        }
    }
  // The pairs the topology's tolerances hold along at init stay within them
  // (or within what an accepted step left) after every step.
  if (KorDMTopo* topo = topo_for(object_type_ == 2)) {
    const KorDMParam::Topo tolerances = topo->get_parameter();
    g.gap_tolerance = tolerances.tolerances_1[0];
    g.angle_tolerance = tolerances.tolerances_1[1];
    g.ratio_tolerance = tolerances.tolerances_1[2];
    for (StepGuard::Pair& pair : g.pairs) {
      const KorCgSurface& sa = *move_guard_surface(g.pieces[pair.a].object);
      g.figures(pair, sa, *move_guard_surface(g.pieces[pair.b].object), pair.angle, pair.ratio, pair.dense_gap);
      pair.level = topo->get_srf_match_level(g.pieces[pair.a].object, static_cast<KorDM::SrfEdgeInfo>(pair.side_a + 1),
                                             guard_side_uv(sa, pair.side_a, 0.5));
      pair.held =
          pair.level >= 2 && pair.angle <= g.angle_tolerance && (pair.level < 3 || pair.ratio <= g.ratio_tolerance);
    }
  }
  g.sides_covered = false;
  if (KorDMTopo* topo = topo_for(object_type_ == 2); topo && data_ && data_->modified_infos) {
    g.sides_covered = true;
    for (const auto& entry : *data_->modified_infos) {
      KorDMObject* object = entry.first;
      const auto* net = dynamic_cast<const KorCgControlPointSurface*>(object ? object->get_working_entity() : nullptr);
      const auto at = std::find_if(g.pieces.begin(), g.pieces.end(),
                                   [object](const StepGuard::Piece& p) { return p.object == object; });
      if (!net || at == g.pieces.end()) {
        g.sides_covered = false;
        break;
      }
      const std::size_t index = static_cast<std::size_t>(at - g.pieces.begin());
      for (int side = 0; side < 4 && g.sides_covered; ++side) {
        if (topo->get_srf_match_level(object, static_cast<KorDM::SrfEdgeInfo>(side + 1),
                                      guard_side_uv(*net, side, 0.5)) <= 0)
          continue;
        g.sides_covered = std::any_of(g.pairs.begin(), g.pairs.end(), [&](const StepGuard::Pair& pair) {
          return (pair.a == index && pair.side_a == side) || (pair.b == index && pair.side_b == side);
        });
      }
    }
  }
  g.start_trimmed_seams(topo_for(object_type_ == 2));
  g.start_part_sides(topo_for(object_type_ == 2));
  // (The pairs' figures do not speak for seams along trimming curves, nor
  // for sides that coincide in part.)
  if (!g.seams.empty() || !g.part_sides.empty()) g.sides_covered = false;
  g.active = true;
}

bool KorDMFuncMove::step_folds() {
  if (!guard_ || !guard_->active) return false;
  StepGuard& g = *guard_;
  for (const StepGuard::Pair& pair : g.pairs) pair.now_known = false;
  // Whole turns of a rotation may turn a surface over without a fold: only
  // collapse and the sides are checked then.
  const bool own_orientation = move_mode_ != 6;
  for (StepGuard::Piece& piece : g.pieces) {
    piece.changed = false;
    const KorCgSurface* s = move_guard_surface(piece.object);
    if (!s) continue;
    // A net the step left as it was has nothing new to check.
    const KorCgSurface* before = piece.accepted.get();
    if (before && same_control_net(*s, *before)) continue;
    piece.changed = true;
    piece.sample(*s, piece.now_normals, piece.now_points);
    const std::vector<Kor3dVector>& now = piece.now_normals;
    const KorBrFace* face = guard_trimmed_face(piece.object);
    auto shown = [&](std::size_t k) { return piece.shown.size() != now.size() || piece.shown[k]; };
    // The turns between kGuardTurn and kGuardTurnRegular are told from
    // folds by the dense check (it needs the accepted surface).
    const double turn = before ? kGuardTurnRegular : kGuardTurn;
    for (std::size_t k = 0; k < now.size(); ++k) {
      if (!shown(k)) continue;
      if (piece.normals[k].geom_zero()) continue;  // collapsed before: not this step's doing
      if (now[k].geom_zero()) return true;
      if (own_orientation && now[k] % piece.normals[k] <= turn) return true;
    }
    // Where the normal turns fast between two samples, the samples say
    // little of the points between them: those are checked as well, against
    // the accepted surface at the same place.
    if (!before) continue;
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    const int m = piece.m;
    auto uv_at = [&](double i, double j) {
      return KorUVPar(lo.u() + (hi.u() - lo.u()) * i / (m - 1), lo.v() + (hi.v() - lo.v()) * j / (m - 1));
    };
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        for (int dir = 0; dir < 2; ++dir) {
          const int i2 = i + (dir == 0 ? 1 : 0), j2 = j + (dir == 1 ? 1 : 0);
          if (i2 >= m || j2 >= m) continue;
          const Kor3dVector& a = now[static_cast<std::size_t>(j * m + i)];
          const Kor3dVector& b = now[static_cast<std::size_t>(j2 * m + i2)];
          if (a % b > kGuardSmooth) continue;
          for (int k = 1; k < kGuardRefine; ++k) {
            const double f = k / static_cast<double>(kGuardRefine);
            const KorUVPar uv = uv_at(i + f * (i2 - i), j + f * (j2 - j));
            if (!guard_shown(face, uv)) continue;
            const Kor3dVector was = guard_normal(*before, uv);
            if (was.geom_zero()) continue;
            const Kor3dVector n = guard_normal(*s, uv);
            if (n.geom_zero() || (own_orientation && n % was <= turn)) return true;
          }
        }
    if (guard_dense_folds(*s, *before, own_orientation, piece.dense_before, face)) return true;
  }
  for (const StepGuard::Pair& pair : g.pairs) {
    if (!g.pieces[pair.a].changed && !g.pieces[pair.b].changed) continue;
    const KorCgSurface* sa = move_guard_surface(g.pieces[pair.a].object);
    const KorCgSurface* sb = move_guard_surface(g.pieces[pair.b].object);
    if (!sa || !sb) continue;
    double sum = 0.0, gap = 0.0, least = 1.0;
    g.measure(pair, *sa, *sb, sum, gap, &least);
    if (least <= kGuardTurn || gap > g.gap_allowed(pair.held, pair.gap, pair.slack)) return true;
  }
  return false;
}

void KorDMFuncMove::accept_step(bool checked) {
  if (!guard_ || !guard_->active) return;
  StepGuard& g = *guard_;
  g.accepted_diff = data_->diff;
  g.accepted_offset = data_->offset;
  // After a check of the geometry as it stands the samples of the changed
  // surfaces are taken over; otherwise every surface is sampled again.
  std::vector<char> renewed(g.pieces.size(), 0);
  for (std::size_t k = 0; k < g.pieces.size(); ++k) {
    StepGuard::Piece& piece = g.pieces[k];
    const KorCgSurface* s = move_guard_surface(piece.object);
    if (s && checked && piece.changed) {
      std::swap(piece.normals, piece.now_normals);
      std::swap(piece.points, piece.now_points);
    } else if (s && !checked) {
      piece.sample(*s, piece.normals, piece.points);
    } else {
      piece.changed = false;
      continue;
    }
    piece.changed = false;
    piece.accepted = guard_copy(s);
    piece.dense_before.known = false;
    renewed[k] = 1;
  }
  for (StepGuard::Pair& pair : g.pairs) {
    if (!renewed[pair.a] && !renewed[pair.b]) continue;
    const KorCgSurface* sa = move_guard_surface(g.pieces[pair.a].object);
    const KorCgSurface* sb = move_guard_surface(g.pieces[pair.b].object);
    double sum = 0.0;
    if (sa && sb) g.measure(pair, *sa, *sb, sum, pair.gap, nullptr);
    if (sa && sb && pair.held) {
      if (checked && pair.now_known) {
        pair.angle = pair.now_angle;
        pair.ratio = pair.now_ratio;
        pair.dense_gap = pair.now_gap;
      } else {
        g.figures(pair, *sa, *sb, pair.angle, pair.ratio, pair.dense_gap);
      }
    }
  }
  g.accept_trimmed_seams();
  g.accept_part_sides();
}

namespace {

// The worst figures of the shared sides next to the surfaces a step moved.
struct GuardEdgeFigures {
  double gap = 0.0, angle = 0.0, ratio = 0.0;
  bool within(double gap_tol, double angle_tol, double ratio_tol) const {
    return gap <= gap_tol && angle <= angle_tol && ratio <= ratio_tol;
  }
};

}  // namespace

void KorDMFuncMove::guarded_adjust(bool references) {
  KorDMTopo* topo = topo_for(references);
  // The figures, from the surfaces' own evaluation, of the shared sides of
  // the surfaces the moves change (gap, normal angle, difference of the
  // normal curvatures across over the side's largest curvature).
  const KorDMParam::Topo tolerances = topo ? topo->get_parameter() : KorDMParam::Topo();
  auto edge_figures = [&]() {
    GuardEdgeFigures out;
    if (!guard_ || !guard_->active || !data_->modified_infos) return out;
    StepGuard& g = *guard_;
    for (const StepGuard::Pair& pair : g.pairs) {
      KorDMObject* oa = g.pieces[pair.a].object;
      KorDMObject* ob = g.pieces[pair.b].object;
      if (!data_->modified_infos->contains(oa) && !data_->modified_infos->contains(ob)) continue;
      const KorCgSurface* sa = move_guard_surface(oa);
      const KorCgSurface* sb = move_guard_surface(ob);
      if (!sa || !sb) continue;
      const double size = std::min(sa->bbox().diagonal().length(), sb->bbox().diagonal().length());
      double largest = guard_least_largest(size), worst = 0.0;
      for (int k = 0; k < pair.samples; ++k) {
        const double r = k / (pair.samples - 1.0);
        const GuardSideJet ja = guard_side_jet(*sa, pair.side_a, r);
        const GuardSideJet jb = guard_side_jet(*sb, pair.side_b, pair.reversed ? 1.0 - r : r);
        out.gap = std::max(out.gap, ja.p.distance(jb.p));
        const GuardJetsFigures f = guard_jets_figures(ja, jb, pair.sign);
        out.angle = std::max(out.angle, f.angle);
        largest = std::max(largest, f.curvature);
        worst = std::max(worst, f.difference);
      }
      out.ratio = std::max(out.ratio, worst / largest);
    }
    return out;
  };
  // The held pairs next to the surfaces the moves change, each with its
  // figures as the guard measures them after the step (peaks between the
  // samples included), handed to `take` until it answers false.
  auto each_held_pair = [&](const auto& take) {
    StepGuard& g = *guard_;
    for (const StepGuard::Pair& pair : g.pairs) {
      KorDMObject* oa = g.pieces[pair.a].object;
      KorDMObject* ob = g.pieces[pair.b].object;
      if (!pair.held || (!data_->modified_infos->contains(oa) && !data_->modified_infos->contains(ob))) continue;
      const KorCgSurface* sa = move_guard_surface(oa);
      const KorCgSurface* sb = move_guard_surface(ob);
      if (!sa || !sb) continue;
      double angle = 0.0, ratio = 0.0, gap = 0.0;
      g.figures(pair, *sa, *sb, angle, ratio, gap);
      if (!take(pair, angle, ratio, gap)) return false;
    }
    return true;
  };
  // Whether those sides hold the tolerances without a pass: at the even
  // samples first, then the held pairs as the guard measures them.
  auto sides_hold = [&]() {
    if (!edge_figures().within(tolerances.tolerances_1[0], tolerances.tolerances_1[1], tolerances.tolerances_1[2]))
      return false;
    return each_held_pair([&](const StepGuard::Pair& pair, double angle, double ratio, double gap) {
      return guard_->within_share(pair, angle, ratio) && guard_->gap_within(pair, gap);
    });
  };
  auto readjust = [&]() {
    if (!topo) return;
    refresh_continued_copies();
    const bool held = adjust_aux(*topo, adjust_info_, object_adjust_infos_);
    if (guard_) {
      ++guard_->passes;
      if (!held) ++guard_->passes_false;
    }
  };
  // With a continued falloff the moves may already keep every shared side
  // next to the surfaces they change within the tolerances: the pass has
  // nothing to close then and is not run. Otherwise it closes the residual
  // the falloff leaves. Where no part of the step holds, the falloff does
  // not carry here, and the drag goes on with the picked surface's own laws
  // (see below).
  // The largest figure of the held pairs next to the surfaces the moves
  // change over what the step guard allows it (above 1 where sides_worse
  // refuses the step).
  auto held_sides_excess = [&]() {
    double excess = 0.0;
    const StepGuard& g = *guard_;
    each_held_pair([&](const StepGuard::Pair& pair, double angle, double ratio, double gap) {
      excess = std::max(excess, angle / std::max(kGuardTolerancesShare * g.angle_tolerance, pair.angle));
      const double open = g.gap_allowed(pair.held, pair.dense_gap, pair.slack);
      if (open > 0.0) excess = std::max(excess, gap / open);
      if (pair.level >= 3)
        excess = std::max(excess, ratio / std::max(kGuardTolerancesShare * g.ratio_tolerance, pair.ratio));
      return true;
    });
    return excess;
  };
  auto pass = [&]() {
    if (continued_neighbours_.empty()) {
      readjust();
      return;
    }
    if (topo && guard_ && guard_->active && guard_->sides_covered && sides_hold()) return;
    readjust();
    // A pass that closes the falloff's residual but leaves a held side
    // beyond the share of the tolerances the guard holds it to is run again
    // from where it left the surfaces: the first pass held its edges to no
    // worse than the falloff's whole residual (some twenty times a level
    // next to a star's inner point), the next starts next to the levels and
    // may leave no edge worse than the last left it. At most
    // kGuardPassesAgain times, while each brings the sides nearer; the
    // nearest state stays.
    if (guard_ && guard_->active && data_->modified_infos) {
      double nearest = held_sides_excess();
      for (int again = 0; again < kGuardPassesAgain && nearest > 1.0; ++again) {
        std::vector<std::pair<KorCgSurface*, std::unique_ptr<KorCgSurface>>> kept;
        for (const StepGuard::Piece& piece : guard_->pieces)
          if (KorCgSurface* s = move_guard_surface(piece.object)) kept.emplace_back(s, guard_copy(s));
        readjust();
        const double now = held_sides_excess();
        if (now < nearest) {
          nearest = now;
          continue;
        }
        for (auto& [s, copy] : kept)
          if (copy && !same_control_net(*s, *copy) &&
              update_qrt_surface_from_qrt_surface(s, copy.get(), false).failed())
            qrt_soft_assertion(kMoveGuardSource, kAtMoveStepRestore);
        break;
      }
    }
  };
  pass();
  if (!guard_ || !guard_->active) return;
  StepGuard& g = *guard_;
  // The share the drag's last step took (1 where it was whole).
  const double last_share = g.last_fraction;
  g.last_fraction = 1.0;
  // A step fails where it folds a surface or leaves a shared side outside
  // the tolerances it kept so far.
  auto fails = [&]() {
    const bool f = step_folds();
    const bool w = !f && (g.sides_worse() || g.part_sides_worse());
    return f || w || (!f && !w && g.trimmed_seams_open());
  };
  // Whether the continued falloff may give way to the picked surface's own
  // laws for a step and be planned again as it was (see below).
  const auto may_give_way = [&]() {
    return topo && !continued_neighbours_.empty() && !corner_adjust_ &&
           std::all_of(continued_own_moves_.begin(), continued_own_moves_.end(),
                       [](const KorRCPtr<KorDMMove>* own) { return own == nullptr; });
  };
  // Whether the step just checked turns a surface over against the drag's
  // start where the falloff may give way for it (see own_laws_instead).
  const auto falloff_turns_over = [&]() { return may_give_way() && g.turns_over_from_start(); };
  const bool whole_held = !fails();
  if (whole_held && !falloff_turns_over()) {
    accept_step(true);
    return;
  }
  const Kor3dVector asked_diff = data_->diff;
  const double asked_offset = data_->offset;
  // The parts run from the displacement of the accepted step to the asked
  // one; for the rest of a step (see the give-way below) from the part that
  // held.
  Kor3dVector from_diff = g.accepted_diff;
  double from_offset = g.accepted_offset;
  auto set_part = [&](double t) {
    data_->diff = from_diff + (asked_diff - from_diff) * t;
    data_->offset = from_offset + (asked_offset - from_offset) * t;
  };
  // A piece's surface set back to `saved` (where it differs).
  auto put_back = [&](const StepGuard::Piece& piece, const KorCgSurface* saved) {
    KorCgSurface* s = move_guard_surface(piece.object);
    if (s && saved && !same_control_net(*s, *saved) && update_qrt_surface_from_qrt_surface(s, saved, false).failed())
      qrt_soft_assertion(kMoveGuardSource, kAtMoveStepRestore);
  };
  // The surfaces as they were at the accepted step.
  auto restore_accepted = [&]() {
    for (const StepGuard::Piece& piece : g.pieces) put_back(piece, piece.accepted.get());
  };
  // ---- the sub-steps
  // More than the readjustment carries in one pass: the step is taken in
  // parts, marching from the last part that held (its geometry kept, the
  // next part readjusted from it) towards the asked displacement. A part
  // that holds becomes the base of the next one, a refused one halves the
  // next part's length; the march ends when the step is whole (it holds,
  // as every part did) or when the length left is under 1/64 of the step
  // (the step is then cut back to the last part that held). A part refused
  // from one base is not tried again from the same base (the same inputs
  // give the same result). Tried again from a later base it may hold: the
  // readjustment starts from the geometry it finds. Where it is refused
  // again with the same nets bit for bit, the drag's parts do not depend on
  // the way they are reached, and from then on a part at or beyond one
  // refused in a step is not tried again: the march then is a bisection
  // whose lower end keeps its geometry. A part that holds doubles the next
  // one's length. The first part is half the step, or, after a step that
  // was cut back, the largest power of two within the share that step took
  // (at least 1/64): a drag held at a limit tries no more of its next step
  // first than its last step could take.
  using GuardNets = std::vector<std::unique_ptr<KorCgSurface>>;
  auto take_nets = [&]() {
    GuardNets nets;
    for (StepGuard::Piece& piece : g.pieces) nets.push_back(guard_copy(move_guard_surface(piece.object)));
    return nets;
  };
  auto same_nets = [&](const GuardNets& nets) {
    for (std::size_t k = 0; k < g.pieces.size(); ++k) {
      const KorCgSurface* s = move_guard_surface(g.pieces[k].object);
      if (k >= nets.size() || !s || !nets[k] || !same_control_net(*s, *nets[k])) return false;
    }
    return true;
  };
  // The surfaces the parts start from where none has held: the accepted
  // step, or the part that held for the rest of a step.
  const GuardNets* from_nets = nullptr;
  // The surfaces as they were at the base (where the parts start from where no part held).
  auto restore_base = [&](double base) {
    if (base == 0.0) {
      if (!from_nets) {
        restore_accepted();
        return;
      }
      for (std::size_t k = 0; k < g.pieces.size() && k < from_nets->size(); ++k)
        put_back(g.pieces[k], (*from_nets)[k].get());
      return;
    }
    for (const StepGuard::Piece& piece : g.pieces) put_back(piece, piece.candidate.get());
  };
  // The march after the whole step was refused from the accepted state (its
  // nets as they stand): the part that holds (1 for the whole step).
  auto march = [&]() {
    for (StepGuard::Piece& piece : g.pieces) piece.candidate.reset();
    const double least = 1.0 / (1 << kGuardBisections);
    double base = 0.0, length = 0.5;
    while (length > least && length > last_share) length *= 0.5;
    // The least part refused, the base it was refused from and its nets.
    double refused = 1.0, refused_base = 0.0;
    GuardNets refused_nets = take_nets();
    bool at_base = false;
    while (length >= least) {
      const double t = std::min(1.0, base + length);
      if (t >= refused && (refused_base == base || g.parts_path_free)) {
        length *= 0.5;
        continue;
      }
      if (!at_base) restore_base(base);
      set_part(t);
      apply_modification();
      pass();
      if (!fails()) {
        base = t;
        at_base = true;
        if (t >= 1.0) return 1.0;
        for (StepGuard::Piece& piece : g.pieces) piece.candidate = guard_copy(move_guard_surface(piece.object));
        length *= 2.0;
        continue;
      }
      at_base = false;
      if (t == refused && refused_base != base && same_nets(refused_nets)) g.parts_path_free = true;
      if (t <= refused) {
        refused = t;
        refused_base = base;
        refused_nets = take_nets();
      }
      length *= 0.5;
    }
    if (!at_base) restore_base(base);
    return base;
  };
  // The continued falloff as it is planned (the moves of every surface, the
  // neighbours, their starts and the give-way count), kept while the picked
  // surface's own laws are tried, and planned again as it was for the next
  // step.
  struct PlannedFalloff {
    std::vector<std::pair<KorDMObject*, std::unique_ptr<KorRCPtr<KorDMMove>>>> moves;
    KorArray<KorDMObject*> neighbours;
    GuardNets starts;
    int fallbacks = 0;
  };
  const auto keep_plan = [&]() {
    PlannedFalloff plan;
    for (const auto& [object, holder] : *data_->modified_infos)
      plan.moves.emplace_back(object, holder ? std::make_unique<KorRCPtr<KorDMMove>>(*holder) : nullptr);
    plan.neighbours = continued_neighbours_;
    for (KorCgSurface* start : continued_starts_) plan.starts.push_back(guard_copy(start));
    plan.fallbacks = falloff_fallbacks_;
    return plan;
  };
  const auto plan_again = [&](PlannedFalloff& plan) {
    for (auto& [object, move] : plan.moves) {
      KorRCPtr<KorDMMove>** slot = data_->modified_infos->find(object);
      if (!slot) {
        data_->modified_infos->enter(object, move.release());
        continue;
      }
      delete *slot;
      *slot = move.release();
    }
    for (std::size_t k = 0; k < plan.neighbours.size(); ++k) {
      continued_neighbours_.append(plan.neighbours[k]);
      continued_own_moves_.append(nullptr);
      continued_starts_.append(k < plan.starts.size() ? plan.starts[k].release() : nullptr);
    }
    falloff_fallbacks_ = plan.fallbacks;
  };
  // The whole step with the picked surface's own laws, the continued falloff
  // given way, from the surfaces as they are, readjusted.
  const auto own_laws_step = [&]() {
    drop_continued_falloff(references);
    g.parts_path_free = false;
    set_part(1.0);
    apply_modification();
    pass();
  };
  // A step the continued falloff takes whole but with a surface turned over
  // against the drag's start, where the accepted step had it not, is taken
  // with the picked surface's own laws instead where they take it whole
  // without turning one over; the falloff gives way for that step only and
  // is planned again as it was for the next (counted as a rest of a step).
  // Otherwise the falloff's step stays. The guard measures each
  // step against the last accepted one, so a falloff whose own placement
  // turns a strip of a surface over a little more at every step (the corner
  // of a seam's free end drawn round by the field continued across it) is
  // let on until that strip has turned about: on a generated star of four,
  // a control point dragged in the middle of a piece turned the free end of
  // the piece's seam with a neighbour (both corners there) by 87 to 91
  // degrees at step 5 and by 166 at step 6, both taken whole, the area
  // between Su and Sv there down to 0.015 of |Su| |Sv|. From there every
  // part of a step that turned the strip back towards the start, as the own
  // laws did, read as a fold against the accepted step, and the parts that
  // turned it further folded it: steps 7 to 9 were cut back to 0.80, 0.09
  // and 0.02, and steps 10 to 17 took nothing. The own laws take step 5
  // whole, and the drag is followed whole. (Where the falloff gave way for
  // the rest of the drag, a star of six whose picked piece the falloff had
  // kept from folding next to the inner point folded under its own laws
  // later on, and two steps were cut back.)
  const auto own_laws_instead = [&]() {
    PlannedFalloff plan = keep_plan();
    const GuardNets falloff_nets = take_nets();
    restore_accepted();
    own_laws_step();
    if ((!fails() || march() == 1.0) && !g.turns_over_from_start()) {
      plan_again(plan);
      ++falloff_rests_;
      accept_step(true);
      return;
    }
    // The falloff as it was planned, and its step.
    plan_again(plan);
    for (std::size_t k = 0; k < g.pieces.size() && k < falloff_nets.size(); ++k)
      put_back(g.pieces[k], falloff_nets[k].get());
    for (StepGuard::Piece& piece : g.pieces) piece.candidate.reset();
    set_part(1.0);
    accept_step(false);
  };
  if (whole_held) {
    own_laws_instead();
    return;
  }
  double held = march();
  if (held == 1.0) {
    if (falloff_turns_over())
      own_laws_instead();
    else
      accept_step(true);
    return;
  }
  // Where no part of the step holds, the readjustment tries once more with
  // the drawn-in neighbours started from where the accepted step left them,
  // not from where the drag found them: the pass's result can jump for the
  // least change of the displacement (its attempts and the solve's choices
  // are discrete), and from the drag's start every part of the step may land
  // beyond the accepted state. The neighbours' new starts stay where a part
  // of the step then holds (the drag goes on from there); otherwise the drag
  // keeps the starts it had.
  //
  // A continued neighbour's start is renewed from its key points before every
  // pass, and those are placed from where the drag found the neighbour: the
  // origins of its key points' modifications move by what the passes added
  // to the neighbour up to the accepted step, so that every part starts from
  // the accepted neighbour (at the accepted displacement the key points land
  // on it). A neighbour the passes left on a finer net moves by the
  // difference of the two surfaces at its key points' Greville parameters (a
  // close start, not the accepted one). Where no part holds from there
  // either, the origins come back bit for bit.
  const auto rebase_continued_origins = [&]() {
    std::vector<std::pair<KorDMKPMod*, Kor3dPoint>> origins;
    std::vector<std::pair<std::size_t, std::unique_ptr<KorCgSurface>>> accepted;
    for (std::size_t k = 0; k < continued_neighbours_.size() && k < continued_starts_.size(); ++k) {
      const auto* now = dynamic_cast<const KorCgControlPointSurface*>(move_guard_surface(continued_neighbours_[k]));
      if (now && continued_starts_[k]) accepted.emplace_back(k, guard_copy(now));
    }
    if (accepted.empty()) return origins;
    // Where the key points land at the accepted displacement.
    set_part(0.0);
    apply_modification();
    for (const auto& [k, net] : accepted) {
      KorDMObject* object = continued_neighbours_[k];
      KorRCPtr<KorDMMove>** holder = data_->modified_infos->find(object);
      auto* move = holder && *holder ? dynamic_cast<KorDMMoveKP*>((*holder)->get()) : nullptr;
      const auto* placed = dynamic_cast<const KorCgControlPointSurface*>(move_guard_surface(object));
      const auto* accepted_net = dynamic_cast<const KorCgControlPointSurface*>(net.get());
      if (!move || !placed || !accepted_net) continue;
      const bool same_net = placed->n_control_points_u() == accepted_net->n_control_points_u() &&
                            placed->n_control_points_v() == accepted_net->n_control_points_v();
      if (!same_net && (!placed->uv_min().geom_equal(accepted_net->uv_min()) ||
                        !placed->uv_max().geom_equal(accepted_net->uv_max())))
        continue;
      for (KorDMKPMod* mod : move->get_mods()) {
        if (!mod || !mod->used_kp()) continue;
        Kor3dVector by;
        if (same_net) {
          by = mod->used_kp()->geometry(*accepted_net) - mod->used_kp()->geometry(*placed);
        } else {
          const std::unique_ptr<KorDMPar> par(mod->used_kp()->parameter(*placed));
          const auto* at = dynamic_cast<const KorDMSurfacePar*>(par.get());
          if (!at) continue;
          by = accepted_net->position(at->get_uv()) - placed->position(at->get_uv());
        }
        origins.emplace_back(mod, mod->get_origin());
        mod->set_origin(mod->get_origin() + by);
      }
    }
    restore_accepted();
    return origins;
  };
  const auto march_from_accepted_starts = [&](double& part, double beyond) {
    restore_accepted();
    const bool slot = adjust_info_.second_slot();
    std::vector<std::pair<KorDMObject*, std::unique_ptr<KorCgEntity>>> starts;
    for (const auto& entry : adjust_info_.drawn_in_objects) {
      KorDMObject* object = entry.first;
      if (!object || !object->is_valid() || continued_neighbours_.find(object) >= 0) continue;
      KorDMTopoAdjust* adjuster = object->get_topo_adjuster();
      if (!adjuster || !adjuster->get_copy(slot)) continue;
      starts.emplace_back(object, std::unique_ptr<KorCgEntity>(adjuster->get_copy(slot)->clone()));
      adjuster->generate_copy(slot);
    }
    const std::vector<std::pair<KorDMKPMod*, Kor3dPoint>> origins = rebase_continued_origins();
    if (starts.empty() && origins.empty()) return false;
    g.parts_path_free = false;
    part = march();
    if (part > beyond) return part == 1.0;
    // Nothing held beyond `beyond`: the starts the drag had come back.
    for (const auto& [mod, origin] : origins) mod->set_origin(origin);
    for (auto& [object, start] : starts) {
      KorCgSurface* s = move_guard_surface(object);
      auto* start_surface = dynamic_cast<KorCgSurface*>(start.get());
      if (!s || !start_surface) continue;
      const std::unique_ptr<KorCgSurface> now = guard_copy(s);
      if (update_qrt_surface_from_qrt_surface(s, start_surface, false).failed()) continue;
      object->get_topo_adjuster()->generate_copy(slot);
      if (update_qrt_surface_from_qrt_surface(s, now.get(), false).failed())
        qrt_soft_assertion(kMoveGuardSource, kAtMoveStepRestore);
    }
    return false;
  };
  const bool tried_from_accepted = held == 0.0 && topo;
  if (tried_from_accepted && march_from_accepted_starts(held, 0.0)) {
    accept_step(true);
    return;
  }
  // A continued falloff that holds in no part of the step, from the drag's
  // starts nor from the accepted step's, gives way to the picked surface's
  // own laws, and the step is tried again with them (whole, then in parts).
  // Nothing smaller is left to try: every part down to the least was
  // refused, and every later step of the drag would be refused as this one.
  // Where a pass strained itself (moved the surfaces by more than the step)
  // or answered false in every part, the passes' discrete choices reached
  // the accepted state once and reach no state near it again. Where the
  // passes held, the falloff's own placement folds: where the field along a
  // shared side rises from held rows to the pick within one span (a control
  // point next to a star's side, the rows next to the inner point held), the
  // seam's tangent turns with the drag until the picked piece folds at the
  // seam before any pass, once the drag has come to about a span; the step
  // that came nearest was cut back to the edge of that fold, where even
  // 1/64 of the next step folded the neighbour. (On a generated star of
  // three, five steps in a row took nothing: the drag stopped there.)
  if (held == 0.0 && !continued_neighbours_.empty()) {
    restore_accepted();
    own_laws_step();
    if (!fails()) {
      accept_step(true);
      return;
    }
    held = march();
    if (held == 1.0) {
      accept_step(true);
      return;
    }
  }
  // Where only a part of the step held, the rest is tried once more from
  // the accepted step the same way: from the drag's start the passes of the
  // parts beyond the one that held may land far from the accepted state (a
  // neighbour's normals turned by most of a right angle, or a seam's
  // curvature off its level), from the accepted state next to it. The march
  // that takes more of the step stays (with its starts); otherwise the
  // surfaces of the part that held and the drag's starts come back.
  if (!tried_from_accepted && held > 0.0 && held < 1.0 && topo) {
    const GuardNets kept = take_nets();
    double again = 0.0;
    if (march_from_accepted_starts(again, held)) {
      accept_step(true);
      return;
    }
    if (again > held) {
      held = again;
    } else {
      for (std::size_t k = 0; k < g.pieces.size() && k < kept.size(); ++k) put_back(g.pieces[k], kept[k].get());
    }
  }
  // The step taken as far as `fraction` of it (its displacement set there),
  // reported as cut back.
  const auto accept_cut_back = [&](double fraction) {
    for (StepGuard::Piece& piece : g.pieces) piece.candidate.reset();
    if (move_mode_ == 6) last_angle_ = data_->offset;
    g.last_fraction = fraction;
    ++g.cut_backs;
    qrt_soft_assertion(kMoveGuardSource, kAtMoveStepCutBack);
    accept_step(false);
  };
  // A continued falloff that holds in a part of the step only gives way to
  // the picked surface's own laws for the rest of that step: the rest is
  // tried from the part that held (whole, then in parts), and the falloff is
  // planned again as it was for the next step. Most steps of a continued
  // falloff that are cut back end at a fold of the falloff's own placement
  // (a neighbour next to the seam, or the picked piece where the field along
  // the seam rises steeply from held rows), which no pass repairs and which
  // grows with the drag; the drawn-in neighbours the own laws leave to the
  // readjustment do not share it. The part that held is not accepted: every
  // part of the rest is checked against the accepted step, so that the two
  // together show nothing that the step taken at once would be refused for.
  // Where nothing of the rest holds, the part that held stays, as before.
  if (held > 0.0 && held < 1.0 && may_give_way()) {
    PlannedFalloff plan = keep_plan();
    const GuardNets part = take_nets();
    set_part(held);
    from_diff = data_->diff;
    from_offset = data_->offset;
    from_nets = &part;
    own_laws_step();
    double rest = 1.0;
    if (fails()) rest = march();
    if (rest > 0.0) {
      set_part(rest);
      plan_again(plan);
      ++falloff_rests_;
      if (rest == 1.0) {
        accept_step(true);
        return;
      }
      accept_cut_back(held + (1.0 - held) * rest);
      return;
    }
    // (The march left the surfaces of the part that held.)
    plan_again(plan);
    from_nets = nullptr;
    from_diff = g.accepted_diff;
    from_offset = g.accepted_offset;
  }
  // ---- the sub-steps end
  // (The surfaces are those of the part that held, or of the accepted step.)
  set_part(held);
  accept_cut_back(held);
}

namespace {

// Puts the net `start` back on `surface` where a pass left it on another net
// (with the same numbers of control points there is nothing to put back).
void move_guard_restore_net(KorCgSurface* surface, KorCgSurface* start_surface) {
  auto* now = dynamic_cast<KorCgControlPointSurface*>(surface);
  const auto* start = dynamic_cast<const KorCgControlPointSurface*>(start_surface);
  if (!now || !start ||
      (now->n_control_points_u() == start->n_control_points_u() &&
       now->n_control_points_v() == start->n_control_points_v()))
    return;
  if (update_qrt_surface_from_qrt_surface(now, start_surface, false).failed())
    qrt_soft_assertion(kMoveGuardSource, kAtMoveStepRestore);
}

}  // namespace

void KorDMFuncMove::restore_continued_nets() {
  for (std::size_t k = 0; k < continued_neighbours_.size() && k < continued_starts_.size(); ++k) {
    move_guard_restore_net(move_guard_surface(continued_neighbours_[k]), continued_starts_[k]);
  }
}

void KorDMFuncMove::keep_moved_nets() {
  clear_moved_nets();
  if (!data_ || !data_->modified_infos) return;
  for (const auto& [object, holder] : *data_->modified_infos) {
    if (!object || !holder || !dynamic_cast<const KorDMMoveKP*>(holder->get())) continue;
    const auto* net = dynamic_cast<const KorCgControlPointSurface*>(move_guard_surface(object));
    if (!net || !net->is_valid()) continue;
    moved_net_objects_.append(object);
    moved_net_starts_.append(dynamic_cast<KorCgSurface*>(net->clone()));
  }
}

void KorDMFuncMove::restore_moved_nets() {
  for (std::size_t k = 0; k < moved_net_objects_.size() && k < moved_net_starts_.size(); ++k) {
    KorDMObject* object = moved_net_objects_[k];
    // A continued neighbour moves by the weights of its continued falloff
    // (built on the net it had then, see restore_continued_nets).
    if (continued_neighbours_.find(object) >= 0) continue;
    move_guard_restore_net(move_guard_surface(object), moved_net_starts_[k]);
  }
}

void KorDMFuncMove::clear_moved_nets() {
  for (KorCgSurface* s : moved_net_starts_) delete s;
  moved_net_starts_.clear();
  moved_net_objects_.clear();
}

double KorDMFuncMove::last_step_fraction() const {
  return guard_ ? guard_->last_fraction : 1.0;
}

int KorDMFuncMove::cut_back_steps() const {
  return guard_ ? guard_->cut_backs : 0;
}

int KorDMFuncMove::readjustment_passes(bool failed) const {
  return guard_ ? (failed ? guard_->passes_false : guard_->passes) : 0;
}

// ---- seams along trimming curves ---------------------------------------------------------------
// A seam along the boundary curve of a trimmed face is readjusted by a fit of
// the follower's displacement, which holds the follower's side of the curve
// to the leader's within the fit's own tolerances (KorDMSrfTopoAdjustFace),
// not within the distance tolerance of the shared sides: the guard holds the
// seam to the larger of the two. A step that opens a held seam beyond them,
// or turns the two sides' normals against each other, is cut back like one
// that opens a shared side.

namespace {

// Samples along a seam, the points of the other side's curve its closest
// point is first looked for among, and the golden sections that narrow it.
constexpr int kSeamSamples = 65;
constexpr int kSeamScan = 128;
constexpr int kSeamSections = 40;
// A held seam is kept within this share of its tolerances (what another
// even measure along the curve may read more).
constexpr double kSeamShare = 0.9;

// The point and unit normal of s at uv.
void seam_point(const KorCgSurface& s, const KorUVPar& uv, Kor3dPoint& p, Kor3dVector& n) {
  Kor3dVector su, sv;
  s.evaluate(uv, &p, &su, &sv);
  n = guard_unit_normal(su, sv);
}

// From side `from` of a seam (its curve sampled over [t0, t1] on surface sf)
// to the closest points of side `to` (over [u0, u1] on st): the widest gap,
// the largest angle and the least product of the normals (times sign).
void seam_one_way(const KorCgSurface& sf, const KorDMObject* object_f, KorDM::SrfEdgeInfo edge_f,
                  const KorDMObject* curve_f, double t0, double t1, const KorCgSurface& st, const KorDMObject* object_t,
                  KorDM::SrfEdgeInfo edge_t, const KorDMObject* curve_t, double u0, double u1, double sign, double& gap,
                  double& angle, double& least_facing) {
  auto on_to = [&](double u) { return st.position(KorDMTopoEvalUVPar(u, object_t, edge_t, curve_t)); };
  std::vector<Kor3dPoint> scan(kSeamScan + 1);
  for (int i = 0; i <= kSeamScan; ++i) scan[static_cast<std::size_t>(i)] = on_to(u0 + (u1 - u0) * i / kSeamScan);
  for (int k = 0; k < kSeamSamples; ++k) {
    Kor3dPoint p, q;
    Kor3dVector n, m;
    seam_point(sf, KorDMTopoEvalUVPar(t0 + (t1 - t0) * k / (kSeamSamples - 1.0), object_f, edge_f, curve_f), p, n);
    int best = 0;
    for (int i = 1; i <= kSeamScan; ++i)
      if (scan[static_cast<std::size_t>(i)].distance(p) < scan[static_cast<std::size_t>(best)].distance(p)) best = i;
    double lo = u0 + (u1 - u0) * std::max(best - 1, 0) / kSeamScan;
    double hi = u0 + (u1 - u0) * std::min(best + 1, kSeamScan) / kSeamScan;
    auto nearer = [&](double u) { return -on_to(u).distance(p); };
    const double at = KorGolden_narrow(nearer, lo, hi, kSeamSections).mid();
    seam_point(st, KorDMTopoEvalUVPar(at, object_t, edge_t, curve_t), q, m);
    gap = std::max(gap, p.distance(q));
    if (n.geom_zero() || m.geom_zero()) {
      angle = std::max(angle, 4.0);
      least_facing = std::min(least_facing, -1.0);
      continue;
    }
    const double facing = sign * (n % m);
    angle = std::max(angle, std::acos(std::clamp(facing, -1.0, 1.0)));
    least_facing = std::min(least_facing, facing);
  }
}

}  // namespace

void KorDMFuncMove::StepGuard::start_trimmed_seams(KorDMTopo* topo) {
  seams.clear();
  if (!topo || !topo->surface_topo()) return;
  const KorDMParam::Topo tolerances = topo->get_parameter();
  seam_gap_tolerance = std::max(tolerances.tolerances_1[0], KorDMSrfTopoAdjustFace::kFitTolerance);
  seam_angle_tolerance = std::max(tolerances.tolerances_1[1], KorDMSrfTopoAdjustFace::kFitMostWaver);
  for (KorScMeshEdgeIterator it(topo->surface_topo()); !it.done(); it.next()) {
    auto* attribute = dynamic_cast<KorDMSrfContAttrib*>(it.current_item()->attribute());
    if (!attribute) continue;
    const KorDMSrfCont& r = attribute->srf_cont();
    if (r.srf_edge_info1 != 5 && r.srf_edge_info2 != 5) continue;  // whole sides: the pairs'
    if (r.data.samples.is_empty() || r.object1 == r.object2) continue;
    Seam seam;
    if (!piece_at(r.object1, seam.a) || !piece_at(r.object2, seam.b)) continue;
    if (!move_guard_surface(r.object1) || !move_guard_surface(r.object2)) continue;
    seam.edge_a = r.srf_edge_info1;
    seam.edge_b = r.srf_edge_info2;
    seam.curve_a = r.edge_object1;
    seam.curve_b = r.edge_object2;
    seam.from_a = seam.to_a = r.data.samples[0]->t1;
    seam.from_b = seam.to_b = r.data.samples[0]->t2;
    for (const KorDMSrfContSingleData* sample : r.data.samples) {
      seam.from_a = std::min(seam.from_a, sample->t1);
      seam.to_a = std::max(seam.to_a, sample->t1);
      seam.from_b = std::min(seam.from_b, sample->t2);
      seam.to_b = std::max(seam.to_b, sample->t2);
    }
    if (!(seam.to_a > seam.from_a) || !(seam.to_b > seam.from_b)) continue;
    // How the normals face each other at init.
    double gap = 0.0, angle = 0.0, least = 1.0;
    seam.sign = 1.0;
    seam_figures(seam, gap, angle, least);
    if (angle > 0.5 * std::numbers::pi) {
      seam.sign = -1.0;
      gap = angle = 0.0;
      least = 1.0;
      seam_figures(seam, gap, angle, least);
    }
    if (least <= kGuardTurn) continue;  // no side that faces the other throughout
    seam.gap = gap;
    seam.angle = angle;
    seam.held = gap <= seam_gap_tolerance && angle <= seam_angle_tolerance;
    seams.push_back(seam);
  }
}

void KorDMFuncMove::StepGuard::seam_figures(const Seam& seam, double& gap, double& angle, double& least_facing) const {
  const KorCgSurface* sa = move_guard_surface(pieces[seam.a].object);
  const KorCgSurface* sb = move_guard_surface(pieces[seam.b].object);
  if (!sa || !sb) return;
  seam_one_way(*sa, pieces[seam.a].object, seam.edge_a, seam.curve_a, seam.from_a, seam.to_a, *sb,
               pieces[seam.b].object, seam.edge_b, seam.curve_b, seam.from_b, seam.to_b, seam.sign, gap, angle,
               least_facing);
  seam_one_way(*sb, pieces[seam.b].object, seam.edge_b, seam.curve_b, seam.from_b, seam.to_b, *sa,
               pieces[seam.a].object, seam.edge_a, seam.curve_a, seam.from_a, seam.to_a, seam.sign, gap, angle,
               least_facing);
}

bool KorDMFuncMove::StepGuard::trimmed_seams_open() const {
  for (const Seam& seam : seams) {
    if (!pieces[seam.a].changed && !pieces[seam.b].changed) continue;
    double gap = 0.0, angle = 0.0, least = 1.0;
    seam_figures(seam, gap, angle, least);
    if (least <= kGuardTurn) return true;
    if (seam.held && (gap > std::max(kSeamShare * seam_gap_tolerance, seam.gap) ||
                      angle > std::max(kSeamShare * seam_angle_tolerance, seam.angle)))
      return true;
  }
  return false;
}

void KorDMFuncMove::StepGuard::accept_trimmed_seams() {
  for (Seam& seam : seams) {
    double gap = 0.0, angle = 0.0, least = 1.0;
    seam_figures(seam, gap, angle, least);
    seam.gap = gap;
    seam.angle = angle;
  }
}
// ---- seams along trimming curves end

// ---- sides that coincide in part

void KorDMFuncMove::StepGuard::start_part_sides(KorDMTopo* topo) {
  part_sides.clear();
  if (!topo || !topo->surface_topo()) return;
  // The share along side `side` (0-based) of s at uv.
  auto share = [](const KorCgSurface& s, int side, const KorUVPar& uv) {
    const KorUVPar lo = s.uv_min(), hi = s.uv_max();
    return side == 0 || side == 2 ? (uv.u() - lo.u()) / (hi.u() - lo.u()) : (uv.v() - lo.v()) / (hi.v() - lo.v());
  };
  for (KorScMeshEdgeIterator it(topo->surface_topo()); !it.done(); it.next()) {
    auto* attribute = dynamic_cast<KorDMSrfContAttrib*>(it.current_item()->attribute());
    if (!attribute) continue;
    const KorDMSrfCont& r = attribute->srf_cont();
    if (r.srf_edge_info1 < 1 || r.srf_edge_info1 > 4 || r.srf_edge_info2 < 1 || r.srf_edge_info2 > 4) continue;
    if (r.data.samples.size() < 2 || r.object1 == r.object2) continue;
    PartSide side;
    if (!piece_at(r.object1, side.a) || !piece_at(r.object2, side.b)) continue;
    side.side_a = r.srf_edge_info1 - 1;
    side.side_b = r.srf_edge_info2 - 1;
    if (std::any_of(pairs.begin(), pairs.end(), [&](const Pair& pair) {
          return (pair.a == side.a && pair.side_a == side.side_a && pair.b == side.b && pair.side_b == side.side_b) ||
                 (pair.a == side.b && pair.side_a == side.side_b && pair.b == side.a && pair.side_b == side.side_a);
        }))
      continue;
    const KorCgSurface* sa = move_guard_surface(r.object1);
    const KorCgSurface* sb = move_guard_surface(r.object2);
    if (!sa || !sb) continue;
    bool ok = true;
    for (const KorDMSrfContSingleData* sample : r.data.samples) {
      if (!sample || !sample->par1 || !sample->par2) {
        ok = false;
        break;
      }
      side.ra.push_back(std::clamp(share(*sa, side.side_a, sample->par1->get_uv()), 0.0, 1.0));
      side.rb.push_back(std::clamp(share(*sb, side.side_b, sample->par2->get_uv()), 0.0, 1.0));
    }
    if (!ok) continue;
    // How the normals face each other at init.
    double facing = 0.0;
    for (std::size_t k = 0; k < side.ra.size(); ++k)
      facing += guard_side_jet(*sa, side.side_a, side.ra[k]).n % guard_side_jet(*sb, side.side_b, side.rb[k]).n;
    side.sign = facing < 0.0 ? -1.0 : 1.0;
    part_side_figures(side, side.angle, side.ratio, side.gap);
    side.slack =
        kGuardGapGrowth * std::min(sa->bbox().diagonal().length(), sb->bbox().diagonal().length()) + kGuardSideAbsolute;
    side.level = topo->get_srf_match_level(r.object1, r.srf_edge_info1,
                                           r.data.samples[r.data.samples.size() / 2]->par1->get_uv());
    side.held = side.level >= 2 && side.angle <= angle_tolerance && (side.level < 3 || side.ratio <= ratio_tolerance);
    part_sides.push_back(std::move(side));
  }
}

void KorDMFuncMove::StepGuard::part_side_figures(const PartSide& side, double& angle, double& ratio,
                                                 double& gap) const {
  angle = ratio = gap = 0.0;
  const KorCgSurface* sa = move_guard_surface(pieces[side.a].object);
  const KorCgSurface* sb = move_guard_surface(pieces[side.b].object);
  if (!sa || !sb) return;
  const double size = std::min(sa->bbox().diagonal().length(), sb->bbox().diagonal().length());
  double largest = guard_least_largest(size), worst = 0.0;
  // (Each side at the point nearest to the other's, within the part the
  // sides share and both ways: their parameters need not run alike between
  // the samples, and neither side may run on past the other unseen.)
  const auto a_range = std::minmax_element(side.ra.begin(), side.ra.end());
  const auto b_range = std::minmax_element(side.rb.begin(), side.rb.end());
  const double a_from = *a_range.first, a_to = *a_range.second, b_from = *b_range.first, b_to = *b_range.second;
  struct Sample {
    double ra = 0.0, rb = 0.0, apart = 0.0, angle = 0.0, difference = 0.0, curvature = 0.0;
    Kor3dVector n;
  };
  auto at = [&](double ra, double rb) {
    const GuardSideJet ja = guard_side_jet(*sa, side.side_a, ra);
    const GuardSideJet jb =
        guard_side_jet(*sb, side.side_b, guard_side_closest(*sb, side.side_b, ja.p, rb, b_from, b_to));
    const Kor3dPoint pb = sb->position(guard_side_uv(*sb, side.side_b, rb));
    const Kor3dPoint qa =
        sa->position(guard_side_uv(*sa, side.side_a, guard_side_closest(*sa, side.side_a, pb, ra, a_from, a_to)));
    const double apart = std::max(ja.p.distance(jb.p), pb.distance(qa));
    gap = std::max(gap, apart);
    const GuardJetsFigures f = guard_jets_figures(ja, jb, side.sign);
    angle = std::max(angle, f.angle);
    largest = std::max(largest, f.curvature);
    worst = std::max(worst, f.difference);
    return Sample{ra, rb, apart, f.angle, f.difference, f.curvature, ja.n};
  };
  // The points measured, in order along the sides: the samples and the
  // breakpoints of both sides between them (where the pass made a net finer
  // along the side, a peak of the distance narrower than the samples' spacing
  // sits in its short spans), every interval split kGuardSpanSamples times.
  // Between two samples the fractions of both sides run linearly.
  const std::size_t n = side.ra.size();
  std::vector<double> us;
  for (std::size_t k = 0; k < n; ++k) us.push_back(static_cast<double>(k));
  const auto add_breaks = [&](const KorCgSurface& s, int s_side, const std::vector<double>& r) {
    std::vector<double> breaks;
    guard_side_breaks(s, s_side, false, breaks);
    for (const double x : breaks)
      for (std::size_t k = 0; k + 1 < n; ++k) {
        const double lo = r[k], hi = r[k + 1];
        if (lo != hi && x > std::min(lo, hi) && x < std::max(lo, hi)) {
          us.push_back(static_cast<double>(k) + (x - lo) / (hi - lo));
          break;
        }
      }
  };
  add_breaks(*sa, side.side_a, side.ra);
  add_breaks(*sb, side.side_b, side.rb);
  std::sort(us.begin(), us.end());
  us.erase(std::unique(us.begin(), us.end(), [](double x, double y) { return y - x <= 1e-9; }), us.end());
  const auto fraction = [&](const std::vector<double>& r, double u) {
    const std::size_t k = std::min(static_cast<std::size_t>(u), n - 2);
    return r[k] + (u - static_cast<double>(k)) * (r[k + 1] - r[k]);
  };
  std::vector<Sample> points;
  const auto measure_at = [&](double u) {
    const double ra = n >= 2 ? fraction(side.ra, u) : side.ra[0], rb = n >= 2 ? fraction(side.rb, u) : side.rb[0];
    points.push_back(at(ra, rb));
  };
  for (std::size_t k = 0; k + 1 < us.size(); ++k)
    for (int i = 0; i < kGuardSpanSamples; ++i) measure_at(us[k] + (us[k + 1] - us[k]) * i / kGuardSpanSamples);
  if (!us.empty()) measure_at(us.back());
  guard_follow_turns(points, side.level >= 2, largest, [&](const Sample& lo, const Sample& hi, double t) {
    return at(lo.ra + t * (hi.ra - lo.ra), lo.rb + t * (hi.rb - lo.rb));
  });
  // A figure near its tolerance: its highest peaks between the points
  // searched for, as a pair's.
  const auto search = [&](double Sample::*figure, double& highest) {
    guard_search_peaks(
        points, [&](const Sample& p) { return p.*figure; }, highest,
        [&](const Sample& lo, const Sample& hi, double t) {
          return at(lo.ra + t * (hi.ra - lo.ra), lo.rb + t * (hi.rb - lo.rb)).*figure;
        });
  };
  if (points.size() >= 2) {
    if (angle < 4.0 && angle >= kGuardPeakFrom * angle_tolerance) search(&Sample::angle, angle);
    if (side.level >= 3 && worst >= kGuardPeakFrom * ratio_tolerance * largest) search(&Sample::difference, worst);
    if (gap >= kGuardPeakFrom * gap_tolerance) search(&Sample::apart, gap);
  }
  ratio = worst / largest;
}

bool KorDMFuncMove::StepGuard::part_sides_worse() const {
  for (const PartSide& side : part_sides) {
    if (!pieces[side.a].changed && !pieces[side.b].changed) continue;
    double angle = 0.0, ratio = 0.0, gap = 0.0;
    part_side_figures(side, angle, ratio, gap);
    if (gap > gap_allowed(side.held, side.gap, side.slack)) return true;
    if (side.held && !within_share(side.level, side.angle, side.ratio, angle, ratio)) return true;
  }
  return false;
}

void KorDMFuncMove::StepGuard::accept_part_sides() {
  for (PartSide& side : part_sides) {
    double angle = 0.0, ratio = 0.0;
    part_side_figures(side, angle, ratio, side.gap);
    if (side.held) {
      side.angle = angle;
      side.ratio = ratio;
    }
  }
}
// ---- sides that coincide in part end
