// The refit operator: projection of the source's samples onto the targets,
// a least-squares fit on the source's basis, refinement to the tolerance
// (see KorGtRefitOperator.h).
#include "KorGtRefitOperator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorSb.h"

namespace {
int keep_level(int quality) {
  switch (quality) {
    case KorCg::DC:
      return -1;
    case KorCg::C0:
      return 0;
    case KorCg::G1:
    case KorCg::C1:
      return 1;
    case KorCg::G2:
    case KorCg::C2:
      return 2;
    default:
      return 3;
  }
}

// The source as a polynomial spline of degree at least 3 on its own breakpoints.
KorResult source_spline(const KorCgSurface* surface, KorSbQrt2Spline& out) {
  if (const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(surface)) {
    if (!cp->is_valid()) return KorResult::failure("refit: invalid source");
    if (cp->is_rational()) return KorResult::failure("refit: rational sources are not refitted");
    out = cp->spl2_map();
  } else if (const auto* plane = dynamic_cast<const KorCgPlane*>(surface)) {
    const KorUVPar lo = plane->uv_min(), hi = plane->uv_max();
    const KorSbQrtBSpline bu(1, {lo.u(), hi.u()}, {2, 2}), bv(1, {lo.v(), hi.v()}, {2, 2});
    double c[12];
    const double us[2] = {lo.u(), hi.u()}, vs[2] = {lo.v(), hi.v()};
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        const Kor3dPoint p = plane->position(KorUVPar(us[a], vs[b]));
        for (int k = 0; k < 3; ++k) c[(a + 2 * b) * 3 + k] = p[k];
      }
    out = KorSbQrt2Spline(bu, bv, 3, 4, c);
  } else {
    return KorResult::failure("refit: the source kind has no basis");
  }
  if (out.degree_u() < 3 && out.elevate_degree(KorDirU, 3).failed()) return KorResult::failure("refit: source degree");
  if (out.degree_v() < 3 && out.elevate_degree(KorDirV, 3).failed()) return KorResult::failure("refit: source degree");
  return KorResult::success();
}

void nodes(const KorSbQrtBSpline& b, int per_span, std::vector<double>& t, std::vector<int>& span) {
  const double *x, *w;
  korsb_gauss_legendre(per_span, x, w);
  t.clear();
  span.clear();
  for (std::size_t s = 0; s + 1 < b.n_bp(); ++s) {
    const double a = b.bp_val(s), e = b.bp_val(s + 1);
    if (!(e > a)) continue;
    for (int q = 0; q < per_span; ++q) {
      t.push_back(0.5 * (a + e) + 0.5 * (e - a) * x[q]);
      span.push_back(static_cast<int>(s));
    }
  }
}

// Check parameters: span ends and midpoints between the nodes.
void checks(const KorSbQrtBSpline& b, int per_span, std::vector<double>& t, std::vector<int>& span) {
  t.clear();
  span.clear();
  for (std::size_t s = 0; s + 1 < b.n_bp(); ++s) {
    const double a = b.bp_val(s), e = b.bp_val(s + 1);
    if (!(e > a)) continue;
    for (int q = 0; q <= per_span; ++q) {
      t.push_back(a + (e - a) * q / per_span);
      span.push_back(static_cast<int>(s));
    }
  }
}
}  // namespace

KorGtRefitOperator::KorGtRefitOperator(bool normal_projection, const Kor3dDirection& direction, bool use_max_distance,
                                       double max_distance, double min_hit_fraction)
    : normal_(normal_projection),
      direction_(direction),
      use_max_(use_max_distance),
      max_distance_(max_distance),
      min_hit_fraction_(min_hit_fraction) {}

KorGtRefitOperator::~KorGtRefitOperator() {
  delete result_;
}

void KorGtRefitOperator::add_projection_target(const KorCgEntity* target) {
  if (const auto* face = dynamic_cast<const KorBrFace*>(target)) {
    if (face->geometry()) targets_.push_back({face->geometry(), face});
  } else if (const auto* surface = dynamic_cast<const KorCgSurface*>(target)) {
    targets_.push_back({surface, nullptr});
  } else if (const auto* container = dynamic_cast<const KorBrContainer*>(target)) {
    KorArray<KorCgEntity*> members;
    KorBt_extract_from_container(container, members, nullptr, true, true);
    for (std::size_t i = 0; i < members.size(); ++i)
      if (dynamic_cast<const KorBrFace*>(members[i]) || dynamic_cast<const KorCgSurface*>(members[i]))
        add_projection_target(members[i]);
  }
}

KorResult KorGtRefitOperator::set_boundary_condition(int direction, int quality) {
  if (direction < 1 || direction > 4) return KorResult::failure("refit: boundary direction outside 1..4");
  if (quality < KorCg::DC || quality > KorCg::C_inf) return KorResult::failure("refit: unknown transition quality");
  conditions_[direction - 1] = quality;
  return KorResult::success();
}

void KorGtRefitOperator::clear() {
  delete result_;
  result_ = nullptr;
  targets_.clear();
  source_ = nullptr;
  for (int& c : conditions_) c = KorCg::DC;
  deviation_ = 0.0;
  passes_ = 0;
}

double KorGtRefitOperator::distance_to_targets(const Kor3dPoint& p, Kor3dPoint& foot, bool global) const {
  double best = HUGE_VAL;
  seeds_.resize(targets_.size());
  for (std::size_t k = 0; k < targets_.size(); ++k) {
    const Target& t = targets_[k];
    KorUVPar uv;
    double d = HUGE_VAL;
    Kor3dPoint f;
    const KorResult r = global || !seeds_[k].second ? KelCgSrfDistPt(t.surface, p, 1e-10, uv, d, &f)
                                                    : KelCgSrfDistPt(t.surface, p, 1e-10, uv, d, seeds_[k].first, &f);
    if (r.failed()) continue;
    seeds_[k] = {uv, true};
    if (d < best) best = d, foot = f;
  }
  return best;
}

bool KorGtRefitOperator::project(const Kor3dPoint& p, Kor3dPoint& hit) const {
  double best = HUGE_VAL;
  for (const Target& t : targets_) {
    if (normal_) {
      KorUVPar uv;
      double d = HUGE_VAL;
      Kor3dPoint f;
      if (KelCgSrfDistPt(t.surface, p, 1e-10, uv, d, &f).failed()) continue;
      if (respect_boundaries_ && t.face && !t.face->param_in_face(uv)) continue;
      if (d < best) best = d, hit = f;
    } else {
      KorArray<KelCgLineSrfHit> hits;
      if (KelCgSrfIntersectLine(t.surface, Kor3dLine(p, direction_), 1e-10, hits).failed()) continue;
      for (std::size_t i = 0; i < hits.size(); ++i) {
        if (respect_boundaries_ && t.face && !t.face->param_in_face(hits[i].uv)) continue;
        const double d = (hits[i].point - p).length();
        if (d < best) best = d, hit = hits[i].point;
      }
    }
  }
  if (!(best < HUGE_VAL)) return false;
  return !use_max_ || best <= max_distance_;
}

KorResult KorGtRefitOperator::perform_operation() {
  delete result_;
  result_ = nullptr;
  passes_ = 0;
  if (!source_) return KorResult::failure("refit: no source");
  if (targets_.empty()) return KorResult::failure("refit: no projection target");
  if (use_max_ && (!std::isfinite(max_distance_) || max_distance_ < 0.0))
    return KorResult::failure("refit: invalid maximum distance");
  if (!normal_ && direction_.vector().length() < 0.5) return KorResult::failure("refit: null projection direction");
  if (!std::isfinite(min_hit_fraction_)) return KorResult::failure("refit: invalid hit fraction");

  KorSbQrt2Spline basis;  // the source on the working basis (kept rows come from it)
  KorResult r = source_spline(source_, basis);
  if (r.failed()) return r;
  const double tolerance = effective_tolerance();
  int min_order = -1, max_order = -1, min_seg = -1, max_seg = -1;
  get_approximation_order(2, 0, min_order, max_order);
  const int max_degree = max_order > 1 ? max_order - 1 : 9;
  get_segmentation_range(2, 0, min_seg, max_seg);
  const int max_segments = max_seg > 0 ? max_seg : 64;

  KorApSurfaceFitOptions options;
  // Natural boundary directions 1 v-min, 2 u-max, 3 v-max, 4 u-min.
  options.keep_boundary[2] = keep_level(conditions_[0]);
  options.keep_boundary[1] = keep_level(conditions_[1]);
  options.keep_boundary[3] = keep_level(conditions_[2]);
  options.keep_boundary[0] = keep_level(conditions_[3]);

  KorSbQrt2Spline fit;
  double previous = HUGE_VAL;
  for (int pass = 0; pass < 12; ++pass) {
    ++passes_;
    const KorSbQrtBSpline& bu = basis.qrt_bspline_u();
    const KorSbQrtBSpline& bv = basis.qrt_bspline_v();
    std::vector<double> us, vs;
    std::vector<int> su, sv;
    nodes(bu, bu.degree() + 2, us, su);
    nodes(bv, bv.degree() + 2, vs, sv);
    KorApSurfaceData data;
    std::size_t hits = 0;
    double p[3];
    // Cells (span pairs) where a sample found no target: not measured below.
    const std::size_t nbu = bu.n_bp();
    std::vector<char> missed(nbu * bv.n_bp(), 0);
    for (std::size_t j = 0; j < vs.size(); ++j)
      for (std::size_t i = 0; i < us.size(); ++i) {
        basis.evaluate(us[i], vs[j], p);
        Kor3dPoint hit;
        if (!project(Kor3dPoint(p[0], p[1], p[2]), hit)) {
          missed[su[i] + sv[j] * nbu] = 1;
          continue;
        }
        data.add_point(us[i], vs[j], hit);
        ++hits;
      }
    const double fraction = static_cast<double>(hits) / static_cast<double>(us.size() * vs.size());
    if (hits == 0 || fraction < min_hit_fraction_) return KorResult::failure("refit: no hit on the targets");
    fit = basis;
    r = korap_fit_surface(fit, data, options);
    if (r.failed()) return r;

    // Result-to-target distance between the samples.
    std::vector<double> cu, cv;
    std::vector<int> cspan_u, cspan_v;
    checks(bu, bu.degree() + 2, cu, cspan_u);
    checks(bv, bv.degree() + 2, cv, cspan_v);
    std::vector<char> bad_u(bu.n_bp(), 0), bad_v(bv.n_bp(), 0);
    double worst = 0.0;
    bool any_bad = false;
    for (std::size_t j = 0; j < cv.size(); ++j) {
      // Each row starts with a global closest-point search; its neighbours
      // follow from the point before.
      bool global = true;
      for (std::size_t i = 0; i < cu.size(); ++i) {
        // Only where the source projects: parts beyond the targets are not measured.
        if (missed[cspan_u[i] + cspan_v[j] * nbu]) continue;
        fit.evaluate(cu[i], cv[j], p);
        const Kor3dPoint q(p[0], p[1], p[2]);
        Kor3dPoint foot;
        const double d = distance_to_targets(q, foot, global);
        global = false;
        if (!(d < HUGE_VAL)) continue;
        if (d > worst) worst = d, point_ = foot, position_ = q;
        if (d > tolerance) {
          bad_u[cspan_u[i]] = 1;
          bad_v[cspan_v[j]] = 1;
          any_bad = true;
        }
      }
    }
    deviation_ = worst;
    // Done, or no better than before (kept boundary rows off the targets,
    // for example): refining further would not help.
    if (!any_bad || worst > 0.9 * previous) break;
    previous = worst;

    // Refine: split the spans that miss (all spans without adaptive
    // distribution) within the segment limit, else raise the degree.
    bool refined = false;
    for (int dir = 0; dir < 2; ++dir) {
      const KorSbQrtBSpline& b = dir == 0 ? bu : bv;
      const std::vector<char>& bad = dir == 0 ? bad_u : bad_v;
      std::vector<double> mids;
      for (std::size_t s = 0; s + 1 < b.n_bp(); ++s)
        if (!adaptive_ || bad[s]) mids.push_back(0.5 * (b.bp_val(s) + b.bp_val(s + 1)));
      if (mids.empty() || static_cast<int>(b.n_segments() + mids.size()) > max_segments) continue;
      for (double m : mids) basis.insert_bp(dir == 0 ? KorDirU : KorDirV, m, 1);
      refined = true;
    }
    if (!refined) {
      const int du = basis.degree_u(), dv = basis.degree_v();
      if (du >= max_degree && dv >= max_degree) break;
      if (du < max_degree) basis.elevate_degree(KorDirU, du + 1);
      if (dv < max_degree) basis.elevate_degree(KorDirV, dv + 1);
    }
  }
  auto surface = std::make_unique<KorCgSplineSurface>();
  r = surface->set_spl2_map(new KorSbQrt2Spline(fit));
  if (r.failed()) return r;
  result_ = surface.release();
  return deviation_ <= tolerance ? KorResult::success()
                                 : KorResult::warning("refit: the tolerance was not reached within the limits");
}

KorResult KorGtRefitOperator::get_result(KorCgEntity*& result) const {
  result = result_ ? result_->clone() : nullptr;
  return result ? KorResult::success() : KorResult::failure("refit: no result");
}

KorResult KorGtRefitOperator::get_deviation(Kor3dPoint& point, Kor3dPoint& position, double& value) const {
  if (!result_) return KorResult::failure("refit: no result");
  point = point_;
  position = position_;
  value = deviation_;
  return KorResult::success();
}
