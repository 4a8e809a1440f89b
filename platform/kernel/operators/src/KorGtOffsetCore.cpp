// The offset surface computation: the exact plane cases, and the refined
// gridded least-squares approximation of the exact offset with its sampled
// deviation measurement.
#include "KorGtOffsetCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <queue>

#include "Kor3dResObj.h"
#include "KorApFit.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGt.h"
#include "KorGtOffsetCoreInternal.h"
#include "KorGtOwnBasis.h"
#include "KorJournal.h"
#include "KorSb.h"
#include "KorSbQrt2Spline.h"

namespace {

// Continuity of a breakpoint that refinement inserted: as smooth as the
// degree allows (multiplicity 1).
constexpr int kSmooth = INT_MAX / 2;
// Passes of fit and refinement at most, and the coefficient count (per
// coordinate) beyond which no pass is started.
constexpr int kMaxPasses = 16;
constexpr std::size_t kMaxCoefficients = 250000;

// The continuity order a transition quality asks for (-1: none): the level a
// boundary keeps, except that the qualities above the third order ask for
// full smoothness.
int required_continuity(KorCg::TransitionQuality q) {
  const int level = korgt_basis::keep_level(q);
  return (level == 3 && q != KorCg::G3 && q != KorCg::C3) ? kSmooth : level;
}

// The basis of one parameter direction of the result while it is refined:
// degree, distinct breakpoints (ends included) and the continuity each inner
// breakpoint keeps (multiplicity degree - continuity, at least 1 and at most
// the degree).
struct DirPlan {
  int degree = 3;
  std::vector<double> bp;
  std::vector<int> cont;  // same size as bp; the ends are unused

  int segments() const { return static_cast<int>(bp.size()) - 1; }
  int mult(std::size_t i) const {
    if (i == 0 || i + 1 == bp.size()) return degree + 1;
    const long m = static_cast<long>(degree) - static_cast<long>(cont[i]);
    return static_cast<int>(std::clamp<long>(m, 1, degree));
  }
  KorSbQrtBSpline basis() const {
    std::vector<int> m(bp.size());
    for (std::size_t i = 0; i < bp.size(); ++i) m[i] = mult(i);
    return KorSbQrtBSpline(degree, bp.size(), bp.data(), m.data());
  }
  std::size_t n_coeff() const {
    std::size_t n = 0;
    for (std::size_t i = 1; i < bp.size(); ++i) n += static_cast<std::size_t>(mult(i));
    return n;
  }
  // Parameters with `per_span` equal steps in every span (both ends of every
  // span included once).
  std::vector<double> params(int per_span) const {
    std::vector<double> t;
    t.reserve(static_cast<std::size_t>(segments()) * per_span + 1);
    for (int s = 0; s < segments(); ++s) {
      const double a = bp[s], b = bp[s + 1];
      for (int k = 0; k < per_span; ++k) t.push_back(a + (b - a) * k / per_span);
    }
    t.push_back(bp.back());
    return t;
  }
  void uniform(double a, double b, int n_segments) {
    bp.resize(static_cast<std::size_t>(n_segments) + 1);
    cont.assign(bp.size(), kSmooth);
    for (int i = 0; i <= n_segments; ++i) bp[i] = a + (b - a) * i / n_segments;
    bp.back() = b;
  }
  // Splits span s at its middle.
  void split_marked(const std::vector<char>& marked) {
    std::vector<double> nb;
    std::vector<int> nc;
    for (std::size_t s = 0; s + 1 < bp.size(); ++s) {
      nb.push_back(bp[s]);
      nc.push_back(cont[s]);
      if (marked[s]) {
        nb.push_back(0.5 * (bp[s] + bp[s + 1]));
        nc.push_back(kSmooth);
      }
    }
    nb.push_back(bp.back());
    nc.push_back(cont.back());
    bp.swap(nb);
    cont.swap(nc);
  }
};

// Limits of one direction taken from the approximation options.
struct DirLimits {
  int min_degree = 1;
  int max_degree = 9;   // for raising
  int cap_degree = -1;  // hard cap from a maximum order (-1 none)
  int min_segments = 1;
  int max_segments = 128;
  bool max_segments_given = false;  // from the options (else the default, widened for big inputs)
};

DirLimits limits_of(const KorGtApproximationOptions& o, int dir, int default_max_segments, int default_max_degree) {
  DirLimits l;
  int min_order = -1, max_order = -1;
  o.get_approximation_order(2, dir, min_order, max_order);
  if (min_order >= 2) l.min_degree = std::min(min_order - 1, KorSb::max_degree());
  if (max_order >= 2) l.cap_degree = std::min(max_order - 1, KorSb::max_degree());
  l.max_degree = l.cap_degree > 0 ? l.cap_degree : default_max_degree;
  l.max_degree = std::max(l.max_degree, l.min_degree);
  int min_seg = -1, max_seg = -1;
  o.get_segmentation_range(2, dir, min_seg, max_seg);
  const int hard = o.get_maximum_segmentation(2, dir);
  int cap = INT_MAX;
  if (max_seg >= 1) cap = std::min(cap, max_seg);
  if (hard >= 1) cap = std::min(cap, hard);
  l.max_segments = cap == INT_MAX ? default_max_segments : cap;
  l.max_segments_given = cap != INT_MAX;
  if (min_seg >= 1) l.min_segments = std::min(min_seg, l.max_segments);
  return l;
}

// Splits the longest span at its middle (the first of equally long ones)
// until the plan has `target` segments. A heap keeps this n log n, so that a
// large minimum segmentation costs no more than the spans it asks for.
void split_longest(DirPlan& plan, int target) {
  struct Span {
    double a, b;
    int cont_a;  // continuity kept at a
  };
  auto shorter = [](const Span& x, const Span& y) {
    const double lx = x.b - x.a, ly = y.b - y.a;
    return lx < ly || (lx == ly && x.a > y.a);
  };
  std::priority_queue<Span, std::vector<Span>, decltype(shorter)> heap(shorter);
  for (std::size_t s = 0; s + 1 < plan.bp.size(); ++s) heap.push({plan.bp[s], plan.bp[s + 1], plan.cont[s]});
  std::size_t n = heap.size();
  while (n < static_cast<std::size_t>(target)) {
    const Span top = heap.top();
    heap.pop();
    const double mid = 0.5 * (top.a + top.b);
    heap.push({top.a, mid, top.cont_a});
    heap.push({mid, top.b, kSmooth});
    ++n;
  }
  std::vector<Span> spans;
  spans.reserve(n);
  while (!heap.empty()) {
    spans.push_back(heap.top());
    heap.pop();
  }
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.a < y.a; });
  const double end = plan.bp.back();
  const int cont_end = plan.cont.back();
  plan.bp.clear();
  plan.cont.clear();
  for (const Span& sp : spans) {
    plan.bp.push_back(sp.a);
    plan.cont.push_back(sp.cont_a);
  }
  plan.bp.push_back(end);
  plan.cont.push_back(cont_end);
}

// The first plan of one direction over [a, b]: the surface's own breakpoints
// inside, the degree raised to at least 3, one continuity order less than the
// surface has at each breakpoint (but at least what the options ask).
DirPlan initial_plan(const KorSbQrtBSpline* own, double a, double b, DirLimits& lim, int c_req) {
  DirPlan plan;
  int p_in = 3;
  if (own && own->is_valid()) p_in = own->degree();
  int p = std::max(3, p_in);
  p = std::max(p, lim.min_degree);
  if (lim.cap_degree > 0) p = std::min(p, lim.cap_degree);
  plan.degree = std::clamp(p, 1, KorSb::max_degree());
  if (own && own->is_valid()) {
    const double eps = 1e-9 * std::max(1.0, std::fabs(b - a));
    plan.bp.push_back(a);
    plan.cont.push_back(0);
    for (std::size_t i = 1; i + 1 < own->n_bp(); ++i) {
      const double t = own->bp_val(i);
      if (t <= a + eps || t >= b - eps) continue;
      const int c_in = p_in - own->bp_mult(i);
      const int c_off = c_in - 1;
      int c = std::max(c_off, c_req);
      c = std::clamp(c, 0, kSmooth);
      plan.bp.push_back(t);
      plan.cont.push_back(c);
    }
    plan.bp.push_back(b);
    plan.cont.push_back(0);
  } else {
    plan.uniform(a, b, 4);
  }
  if (lim.max_segments_given) {
    if (plan.segments() > lim.max_segments) plan.uniform(a, b, lim.max_segments);
  } else {
    // Without a given limit, a surface with many spans may still double them.
    lim.max_segments = std::max(lim.max_segments, 2 * plan.segments());
  }
  if (plan.segments() < lim.min_segments) split_longest(plan, lim.min_segments);
  return plan;
}

// Span of check index i when every span holds `per_span` steps.
inline int span_of(std::size_t i, int per_span, int n_segments) {
  return std::min(static_cast<int>(i / static_cast<std::size_t>(per_span)), n_segments - 1);
}

struct Measure {
  double max = 0.0;
  std::size_t i = 0, j = 0;
};

void trace(KorJournal* journal, const char* what, int pass, const DirPlan& pu, const DirPlan& pv, double deviation) {
  if (!journal) return;
  *journal << what << " pass " << pass << ": degrees " << pu.degree << " x " << pv.degree << ", segments "
           << pu.segments() << " x " << pv.segments() << ", deviation " << deviation << korEndExpr;
}

// Evaluates a result surface on a grid through its virtual interface.
void evaluate_result(const KorCgSurface& s, const std::vector<double>& us, const std::vector<double>& vs,
                     std::vector<double>& out) {
  out.resize(us.size() * vs.size() * 3);
  for (std::size_t j = 0; j < vs.size(); ++j)
    for (std::size_t i = 0; i < us.size(); ++i) {
      const Kor3dPoint p = s.position(KorUVPar(us[i], vs[j]));
      double* o = out.data() + (i + j * us.size()) * 3;
      o[0] = p.x();
      o[1] = p.y();
      o[2] = p.z();
    }
}

Measure measure(const std::vector<double>& exact, const std::vector<double>& result, std::size_t nu,
                std::vector<double>* errors) {
  Measure m;
  const std::size_t n = exact.size() / 3;
  if (errors) errors->resize(n);
  double max2 = -1.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double dx = result[3 * k] - exact[3 * k], dy = result[3 * k + 1] - exact[3 * k + 1],
                 dz = result[3 * k + 2] - exact[3 * k + 2];
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (errors) (*errors)[k] = std::sqrt(d2);
    if (d2 > max2) {
      max2 = d2;
      m.i = k % nu;
      m.j = k / nu;
    }
  }
  m.max = std::sqrt(std::max(0.0, max2));
  return m;
}

void fill_outcome(KorGtOffsetOutcome& out, const Measure& m, const std::vector<double>& us,
                  const std::vector<double>& vs, const std::vector<double>& exact, const std::vector<double>& result) {
  const std::size_t k = m.i + m.j * us.size();
  out.deviation = m.max;
  out.uv = KorUVPar(us[m.i], vs[m.j]);
  out.exact = Kor3dPoint(exact[3 * k], exact[3 * k + 1], exact[3 * k + 2]);
  out.result = Kor3dPoint(result[3 * k], result[3 * k + 1], result[3 * k + 2]);
}

// Check steps per span: 2 (degree + 1) (the fit's samples and the points
// halfway between), multiplied so that every direction has at least 48.
int check_factor(const DirPlan& plan) {
  const int base = 2 * (plan.degree + 1) * plan.segments();
  return std::max(1, (48 + base - 1) / base);
}

// The largest deviation near a check point: a pattern search on
// |R(u, v) - O(u, v)| that starts at (u, v) with the check steps (hu, hv),
// stays in the box and halves its steps until they fall below 1e-3 of the
// starting ones. Replaces m's values when it finds more.
struct PeakInfo {
  double value = 0.0;
  KorUVPar uv;
  Kor3dPoint exact, result;
};

PeakInfo local_peak(const KorSbQrt2Spline& spline, const KorGtExactOffset& exact, const KorUVPar& start, double hu,
                    double hv, const KorUVPar& lo, const KorUVPar& hi) {
  std::vector<double> pu(1), pv(1), e;
  auto eval = [&](double u, double v, PeakInfo& at) {
    pu[0] = u;
    pv[0] = v;
    if (exact.evaluate_grid(pu, pv, e).failed()) return false;
    double r[3];
    if (!spline.evaluate(u, v, r)) return false;
    at.uv = KorUVPar(u, v);
    at.exact = Kor3dPoint(e[0], e[1], e[2]);
    at.result = Kor3dPoint(r[0], r[1], r[2]);
    at.value = at.exact.distance(at.result);
    return true;
  };
  PeakInfo best;
  if (!eval(start.u(), start.v(), best)) return best;
  double su = hu, sv = hv;
  for (int it = 0; it < 80 && (su > 1e-3 * hu || sv > 1e-3 * hv); ++it) {
    bool moved = false;
    for (int du = -1; du <= 1; ++du)
      for (int dv = -1; dv <= 1; ++dv) {
        if (!du && !dv) continue;
        const double u = std::clamp(best.uv.u() + du * su, lo.u(), hi.u());
        const double v = std::clamp(best.uv.v() + dv * sv, lo.v(), hi.v());
        PeakInfo at;
        if (eval(u, v, at) && at.value > best.value) {
          best = at;
          moved = true;
        }
      }
    if (!moved) {
      su *= 0.5;
      sv *= 0.5;
    }
  }
  return best;
}

// Index pair for a difference quotient at sample i of a grid with `per_span`
// steps per span: central inside a span, one-sided at its ends, never across
// a breakpoint (where the offset of a creased surface jumps).
inline void difference_pair(std::size_t i, std::size_t n, int per_span, std::size_t& a, std::size_t& b) {
  const std::size_t k = static_cast<std::size_t>(per_span);
  if (n < 2) {
    a = b = 0;
  } else if (i + 1 == n || (i % k != 0 && (i + 1) % k == 0)) {
    a = i - 1;
    b = i;
  } else if (i % k == 0) {
    a = i;
    b = i + 1;
  } else {
    a = i - 1;
    b = i + 1;
  }
}

// Rows of the check grid evaluated at a time outside the span-by-span
// measurement (the fit grid, the final check).
constexpr std::size_t kRowBlock = 2;

// Scratch of the offset computation, kept per thread from one call to the
// next: the buffers grow to the largest grid or block seen, so that a later
// call neither maps fresh memory nor faults its pages in again. Blocks of
// rows keep them small (the whole check grid is never held); whatever passes
// kKeepBytes after a call is given back.
struct OffsetScratch {
  static constexpr std::size_t kKeepBytes = std::size_t{16} << 20;
  std::vector<double> fit_values;            // the exact offset on the fit grid
  std::vector<double> O, Su, Sv, R, Ru, Rv;  // one block of check-grid rows
  std::vector<double> work;                  // surface points of a block
  std::vector<double> cell_max;              // largest deviation per cell
  KorSbGridBasis source_u, source_v, result_u, result_v;

  std::size_t bytes() const {
    std::size_t n = fit_values.capacity() + O.capacity() + Su.capacity() + Sv.capacity() + R.capacity() +
                    Ru.capacity() + Rv.capacity() + work.capacity() + cell_max.capacity();
    return n * sizeof(double);
  }
};

OffsetScratch& offset_scratch() {
  thread_local OffsetScratch scratch;
  return scratch;
}

// Gives the scratch back when a call left it larger than kKeepBytes.
struct ScratchTrim {
  explicit ScratchTrim(OffsetScratch& s) : s_(s) {}
  ~ScratchTrim() {
    if (s_.bytes() > OffsetScratch::kKeepBytes) s_ = OffsetScratch();
  }
  ScratchTrim(const ScratchTrim&) = delete;
  ScratchTrim& operator=(const ScratchTrim&) = delete;
  OffsetScratch& s_;
};

// The exact offset's shape on rows j0 .. j0 + nb of the check grid (held in
// ws.O, ws.Su, ws.Sv): its difference quotients against the surface's
// partials (see KorGtResultCheck). The rows are whole spans of the grid, so
// every difference stays inside them.
void add_exact_shape(KorGtResultCheck& check, const std::vector<double>& cu, const std::vector<double>& cv, int su,
                     int sv, std::size_t j0, std::size_t nb, const OffsetScratch& ws) {
  const std::size_t nu = cu.size(), nv = cv.size();
  const double* O = ws.O.data();
  for (std::size_t jj = 0; jj < nb; ++jj) {
    const std::size_t j = j0 + jj;
    std::size_t ja, jb;
    difference_pair(j, nv, sv, ja, jb);
    const double hv = cv[jb] - cv[ja];
    ja -= j0;
    jb -= j0;
    for (std::size_t i = 0; i < nu; ++i) {
      std::size_t ia, ib;
      difference_pair(i, nu, su, ia, ib);
      const double hu = cu[ib] - cu[ia];
      const std::size_t k = 3 * (i + jj * nu);
      double ou[3], ov[3];
      for (int c = 0; c < 3; ++c) {
        ou[c] = (O[3 * (ib + jj * nu) + c] - O[3 * (ia + jj * nu) + c]) / hu;
        ov[c] = (O[3 * (i + jb * nu) + c] - O[3 * (i + ja * nu) + c]) / hv;
      }
      check.add_frame(KorUVPar(cu[i], cv[j]), O + k, ou, ov, ws.Su.data() + k, ws.Sv.data() + k);
    }
  }
}

// The fitted result with its own partials on the grid cu x cv against the
// surface's partials there, in blocks of rows.
KorGtResultCheckReport check_result(const KorSbQrt2Spline& spline, const KorGtExactOffset& exact,
                                    const std::vector<double>& cu, const std::vector<double>& cv, OffsetScratch& ws) {
  KorGtResultCheck check;
  const std::size_t nu = cu.size();
  bool ok =
      exact.prepare_columns(cu, ws.source_u).ok() && ws.result_u.init(spline.qrt_bspline_u(), cu.data(), nu, 1).ok();
  for (std::size_t j0 = 0; ok && j0 < cv.size(); j0 += kRowBlock) {
    const std::size_t nb = std::min(kRowBlock, cv.size() - j0), n = nu * nb * 3;
    ws.O.resize(n);
    ws.Su.resize(n);
    ws.Sv.resize(n);
    ws.R.resize(n);
    ws.Ru.resize(n);
    ws.Rv.resize(n);
    ok = exact
             .evaluate_rows(cu, ws.source_u, cv.data() + j0, nb, ws.O.data(), ws.Su.data(), ws.Sv.data(), ws.source_v,
                            ws.work)
             .ok() &&
         ws.result_v.init(spline.qrt_bspline_v(), cv.data() + j0, nb, 1).ok() &&
         spline.evaluate_grid(ws.result_u, ws.result_v, ws.R.data()).ok() &&
         spline.evaluate_grid(ws.result_u, ws.result_v, ws.Ru.data(), 1, 0).ok() &&
         spline.evaluate_grid(ws.result_u, ws.result_v, ws.Rv.data(), 0, 1).ok();
    if (ok)
      check.add_grid(cu.data(), nu, cv.data() + j0, nb, ws.R.data(), ws.Ru.data(), ws.Rv.data(), ws.Su.data(),
                     ws.Sv.data());
  }
  if (!ok) {
    const double nan[3] = {NAN, NAN, NAN};
    check.add_point(KorUVPar(cu.empty() ? 0.0 : cu[0], cv.empty() ? 0.0 : cv[0]), nan);
  }
  return check.report();
}

// Planes: a constant distance shifts the plane, a variable one gives the
// bilinear spline through the four offset corners. Both are exact.
KorResult offset_plane(const KorGtOffsetRequest& rq, const KorGtExactOffset& exact, KorGtOffsetOutcome& out) {
  const KorCgPlane& plane = static_cast<const KorCgPlane&>(*rq.surface);
  Kor3dVector n = plane.u_axis() * plane.v_axis();
  if (!(n.length() > 0.0) || !n.normalize()) return fail("degenerate normal of the plane");
  const KorInterval ur(rq.lo.u(), rq.hi.u()), vr(rq.lo.v(), rq.hi.v());
  std::unique_ptr<KorCgSurface> result;
  if (!rq.variable) {
    const Kor3dPoint base = plane.basepoint() + n * (rq.sign * rq.distance[0]);
    result.reset(new KorCgPlane(base, plane.u_axis(), plane.v_axis(), &ur, &vr));
  } else {
    KorSbQrtBSpline bu(1, {rq.lo.u(), rq.hi.u()}, {2, 2}), bv(1, {rq.lo.v(), rq.hi.v()}, {2, 2});
    KorArray<Kor3dPoint> pts;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const double u = i ? rq.hi.u() : rq.lo.u(), v = j ? rq.hi.v() : rq.lo.v();
        pts.append(plane.position(KorUVPar(u, v)) + n * exact.distance(u, v));
      }
    auto* s = new KorCgSplineSurface(bu, bv, pts, nullptr, true);
    result.reset(s);
    if (!s->is_valid()) return fail("the bilinear offset of the plane could not be built");
  }
  // Measured like every other result.
  std::vector<double> us(9), vs(9), e, r;
  for (int k = 0; k <= 8; ++k) {
    us[k] = ur.param(k / 8.0);
    vs[k] = vr.param(k / 8.0);
  }
  us.back() = ur.end();
  vs.back() = vr.end();
  KorResult res = exact.evaluate_grid(us, vs, e);
  if (res.failed()) return res;
  evaluate_result(*result, us, vs, r);
  // A plane cannot fold, but its offset can leave the model space.
  KorGtResultCheck check;
  check.add_grid(us.data(), us.size(), vs.data(), vs.size(), r.data());
  const KorGtResultCheckReport verdict = check.report();
  if (!verdict.sound()) {
    out.defect = verdict.defect;
    return verdict.result(kWhere);
  }
  fill_outcome(out, measure(e, r, us.size(), nullptr), us, vs, e, r);
  out.passes = 1;
  out.tolerance_met = out.deviation <= out.tolerance;
  out.surface = result.release();
  return KorResult();
}

}  // namespace

// ---- approximation -------------------------------------------------------------

namespace {

// Refuses a request no offset can answer: no or an invalid surface, a
// distance that is not a number or longer than the model space's radius
// (it cannot give a result inside it), an empty parameter box, a tolerance
// in use that is not a number (it would silently fall back to the default).
KorResult offset_check_request(const KorGtOffsetRequest& rq, const KorGtApproximationOptions& opt,
                               KorGtOffsetOutcome& out) {
  if (!rq.surface) return fail("no surface");
  if (!rq.surface->is_valid()) return fail("invalid surface");
  for (int k = 0; k < (rq.variable ? 4 : 1); ++k)
    if (!offset_is_finite(rq.distance[k])) return fail("offset distance is not a finite number");
  for (int k = 0; k < (rq.variable ? 4 : 1); ++k)
    if (!(std::fabs(rq.distance[k]) <= Kor3dResObj::model_extent())) {
      out.defect = KorGt::RESULT_OUTSIDE_MODEL;
      char text[200];
      std::snprintf(text, sizeof text, "offset distance %.6g is outside the model space (radius %.6g)", rq.distance[k],
                    Kor3dResObj::model_extent());
      return fail(text);
    }
  if (!offset_is_finite(rq.lo.u()) || !offset_is_finite(rq.lo.v()) || !offset_is_finite(rq.hi.u()) ||
      !offset_is_finite(rq.hi.v()) || !(rq.lo.u() < rq.hi.u()) || !(rq.lo.v() < rq.hi.v()))
    return fail("empty parameter box");
  if (opt.use_deviation_tolerance() && !offset_is_finite(opt.get_tolerance()))
    return fail("offset tolerance is not a finite number");
  return KorResult();
}

// The plans of the first pass, bounded like every later one. A minimum
// segmentation whose coefficients alone (at least segments + 1 per
// direction) pass the bound is refused before any basis is built.
KorResult offset_first_plans(const KorGtOffsetRequest& rq, const KorGtApproximationOptions& opt, DirLimits& lu,
                             DirLimits& lv, DirPlan& pu, DirPlan& pv) {
  const KorCgControlPointSurface* cps = rq.surface->isA(KorCgControlPointSurface::type_id())
                                            ? static_cast<const KorCgControlPointSurface*>(rq.surface)
                                            : nullptr;
  lu = limits_of(opt, 0, 128, 9);
  lv = limits_of(opt, 1, 128, 9);
  if (static_cast<double>(lu.min_segments + 1) * static_cast<double>(lv.min_segments + 1) >
      static_cast<double>(kMaxCoefficients)) {
    char text[200];
    std::snprintf(text, sizeof text, "minimum segments %d x %d need more than %zu coefficients", lu.min_segments,
                  lv.min_segments, kMaxCoefficients);
    return fail(text);
  }
  const int c_req = required_continuity(opt.get_geometry_continuity());
  pu = initial_plan(cps ? &cps->basis_u() : nullptr, rq.lo.u(), rq.hi.u(), lu, c_req);
  pv = initial_plan(cps ? &cps->basis_v() : nullptr, rq.lo.v(), rq.hi.v(), lv, c_req);
  if (pu.n_coeff() * pv.n_coeff() > kMaxCoefficients) {
    char text[200];
    std::snprintf(text, sizeof text, "the first pass would need %zu x %zu coefficients, more than %zu", pu.n_coeff(),
                  pv.n_coeff(), kMaxCoefficients);
    return fail(text);
  }
  return KorResult();
}

// The fit of one pass on its sample grid (the exact offset evaluated in
// blocks of rows).
KorResult offset_fit_pass(const KorGtExactOffset& exact, const DirPlan& pu, const DirPlan& pv,
                          const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv,
                          const KorApSurfaceFitOptions& fit_options, OffsetScratch& ws,
                          std::unique_ptr<KorSbQrt2Spline>& spline) {
  const std::vector<double> fu = pu.params(pu.degree + 1), fv = pv.params(pv.degree + 1);
  ws.fit_values.resize(fu.size() * fv.size() * 3);
  KorResult r = exact.prepare_columns(fu, ws.source_u);
  if (r.failed()) return fail("the surface could not be evaluated on the sample grid");
  for (std::size_t j0 = 0; j0 < fv.size(); j0 += kRowBlock) {
    const std::size_t nb = std::min(kRowBlock, fv.size() - j0);
    r = exact.evaluate_rows(fu, ws.source_u, fv.data() + j0, nb, ws.fit_values.data() + j0 * fu.size() * 3, nullptr,
                            nullptr, ws.source_v, ws.work);
    if (r.failed()) return r;
  }
  spline = std::make_unique<KorSbQrt2Spline>(bu, bv, 3);
  r = korap_fit_surface_grid(*spline, fu.size(), fu.data(), fv.size(), fv.data(), ws.fit_values.data(), fit_options);
  if (r.failed()) return fail(r.message().c_str());
  return KorResult();
}

// What the check grid of one pass measured.
struct OffsetPassCheck {
  int fu_step = 0, fv_step = 0;  // check points between two fit samples, twice
  int su = 0, sv = 0;            // check points per span
  int nsu = 0, nsv = 0;          // spans
  std::vector<double> cu, cv;    // the check grid
  std::vector<double> eu, ev;    // per span: the largest deviation on the lines through the fit samples
  Measure m;                     // the largest deviation and where
  Kor3dPoint max_exact, max_result;
  KorGtResultCheck shape;  // the exact offset's own shape (first pass)
};

// Measures the pass's result on the check grid, one span of rows at a time:
// the largest deviation and where, the largest per cell (span pair, into
// the scratch) and per span on the lines through the fit samples; on the
// first pass also the exact offset's own shape.
KorResult offset_measure_pass(const KorGtExactOffset& exact, const DirPlan& pu, const DirPlan& pv,
                              const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv, const KorSbQrt2Spline& spline,
                              bool first_pass, OffsetScratch& ws, OffsetPassCheck& c) {
  c.fu_step = 2 * check_factor(pu);
  c.fv_step = 2 * check_factor(pv);
  c.su = (pu.degree + 1) * c.fu_step;
  c.sv = (pv.degree + 1) * c.fv_step;
  c.cu = pu.params(c.su);
  c.cv = pv.params(c.sv);
  c.nsu = pu.segments();
  c.nsv = pv.segments();
  const int su = c.su, sv = c.sv, nsu = c.nsu, nsv = c.nsv;
  const std::vector<double>& cu = c.cu;
  const std::vector<double>& cv = c.cv;
  const std::size_t nu = cu.size();
  if (exact.prepare_columns(cu, ws.source_u).failed() || ws.result_u.init(bu, cu.data(), nu, 0).failed())
    return fail("the result could not be evaluated on the check grid");
  ws.cell_max.assign(static_cast<std::size_t>(nsu) * nsv, 0.0);
  c.eu.assign(nsu, 0.0);
  c.ev.assign(nsv, 0.0);
  double max2 = -1.0;
  for (int b = 0; b < nsv; ++b) {
    const std::size_t j0 = static_cast<std::size_t>(b) * sv;
    const std::size_t j1 = b + 1 == nsv ? cv.size() : j0 + sv;
    const std::size_t nb = j1 - j0, n = nu * nb * 3;
    ws.O.resize(n);
    ws.Su.resize(n);
    ws.Sv.resize(n);
    ws.R.resize(n);
    const KorResult r = exact.evaluate_rows(cu, ws.source_u, cv.data() + j0, nb, ws.O.data(), ws.Su.data(),
                                            ws.Sv.data(), ws.source_v, ws.work);
    if (r.failed()) return r;
    if (ws.result_v.init(bv, cv.data() + j0, nb, 0).failed() ||
        spline.evaluate_grid(ws.result_u, ws.result_v, ws.R.data()).failed())
      return fail("the result could not be evaluated on the check grid");
    if (first_pass) add_exact_shape(c.shape, cu, cv, su, sv, j0, nb, ws);
    for (std::size_t jj = 0; jj < nb; ++jj) {
      const std::size_t j = j0 + jj;
      const bool on_fit_line_v = (j % sv) % c.fv_step == 0;
      for (std::size_t i = 0; i < nu; ++i) {
        const std::size_t k = 3 * (i + jj * nu);
        const double dx = ws.R[k] - ws.O[k], dy = ws.R[k + 1] - ws.O[k + 1], dz = ws.R[k + 2] - ws.O[k + 2];
        const double d2 = dx * dx + dy * dy + dz * dz;
        const double e = std::sqrt(d2);
        const int a = span_of(i, su, nsu);
        double& cell = ws.cell_max[a + static_cast<std::size_t>(b) * nsu];
        cell = std::max(cell, e);
        if (on_fit_line_v) c.eu[a] = std::max(c.eu[a], e);
        if ((i % su) % c.fu_step == 0) c.ev[b] = std::max(c.ev[b], e);
        if (d2 > max2) {
          max2 = d2;
          c.m.i = i;
          c.m.j = j;
          c.max_exact = Kor3dPoint(ws.O[k], ws.O[k + 1], ws.O[k + 2]);
          c.max_result = Kor3dPoint(ws.R[k], ws.R[k + 1], ws.R[k + 2]);
        }
      }
    }
  }
  c.m.max = std::sqrt(std::max(0.0, max2));
  return KorResult();
}

// How a pass that misses the tolerance is improved: the options' bettering
// and refinement strategies.
struct OffsetImprovement {
  KorGtApproximationOptions::BetteringStrategy strategy = KorGtApproximationOptions::None;
  bool may_split = false;
  bool uniform_split = false;

  // Splits the marked spans of a direction within its segment limit (the
  // worst first); false when nothing could be split.
  bool split(DirPlan& plan, std::vector<char>& marked, const std::vector<double>& worst, const DirLimits& lim) const {
    if (!may_split) return false;
    if (uniform_split) std::fill(marked.begin(), marked.end(), 1);
    const int room = lim.max_segments - plan.segments();
    if (room <= 0) return false;
    std::vector<int> order;
    for (int s = 0; s < plan.segments(); ++s)
      if (marked[s]) order.push_back(s);
    if (order.empty()) return false;
    if (static_cast<int>(order.size()) > room) {
      std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return worst[x] > worst[y]; });
      std::vector<char> keep(marked.size(), 0);
      for (int k = 0; k < room; ++k) keep[order[k]] = 1;
      marked.swap(keep);
    }
    plan.split_marked(marked);
    return true;
  }
  static bool raise(DirPlan& plan, const DirLimits& lim) {
    if (plan.degree >= lim.max_degree || plan.degree >= KorSb::max_degree()) return false;
    ++plan.degree;
    return true;
  }
  bool improve(DirPlan& plan, std::vector<char>& marked, const std::vector<double>& worst, const DirLimits& lim) const {
    switch (strategy) {
      case KorGtApproximationOptions::IncreaseOrderOnly:
        return raise(plan, lim);
      case KorGtApproximationOptions::IncreaseOrderPrimarily:
        return raise(plan, lim) || split(plan, marked, worst, lim);
      case KorGtApproximationOptions::IncreaseSegmentationPrimarily:
        return split(plan, marked, worst, lim) || raise(plan, lim);
      case KorGtApproximationOptions::IncreaseSegmentationOnly:
      default:
        return split(plan, marked, worst, lim);
    }
  }
};

// Improves the plans where the pass missed the tolerance: the spans holding
// samples above it, in the direction whose error dominates there. The error
// of direction u is read on the lines v = fit sample, that of v on the lines
// u = fit sample. Each cell (a pair of spans) counts with its largest
// sample. False when neither plan changed.
bool offset_improve_plans(const OffsetImprovement& how, const OffsetPassCheck& c, const std::vector<double>& cell_max,
                          double tolerance, int peak_span_u, int peak_span_v, double peak_value, DirPlan& pu,
                          DirPlan& pv, const DirLimits& lu, const DirLimits& lv) {
  const int nsu = c.nsu, nsv = c.nsv;
  const std::vector<double>& eu = c.eu;
  const std::vector<double>& ev = c.ev;
  std::vector<char> mark_u(nsu, 0), mark_v(nsv, 0);
  std::vector<double> worst_u(nsu, 0.0), worst_v(nsv, 0.0);
  for (int b = 0; b < nsv; ++b)
    for (int a = 0; a < nsu; ++a) {
      const double e = cell_max[a + static_cast<std::size_t>(b) * nsu];
      if (e <= tolerance) continue;
      if (eu[a] >= 0.5 * ev[b]) {
        mark_u[a] = 1;
        worst_u[a] = std::max(worst_u[a], e);
      }
      if (ev[b] >= 0.5 * eu[a]) {
        mark_v[b] = 1;
        worst_v[b] = std::max(worst_v[b], e);
      }
    }
  if (std::find(mark_u.begin(), mark_u.end(), 1) == mark_u.end() &&
      std::find(mark_v.begin(), mark_v.end(), 1) == mark_v.end()) {
    // Only the peak between the check points misses the tolerance.
    const int a = peak_span_u, b = peak_span_v;
    if (eu[a] >= 0.5 * ev[b]) mark_u[a] = 1;
    if (ev[b] >= 0.5 * eu[a]) mark_v[b] = 1;
    worst_u[a] = worst_v[b] = peak_value;
  }
  const bool any_u = std::find(mark_u.begin(), mark_u.end(), 1) != mark_u.end();
  const bool any_v = std::find(mark_v.begin(), mark_v.end(), 1) != mark_v.end();
  bool changed = false;
  if (any_u) changed = how.improve(pu, mark_u, worst_u, lu) || changed;
  if (any_v) changed = how.improve(pv, mark_v, worst_v, lv) || changed;
  return changed;
}

// The best pass's result checked with its own partials against the surface
// and handed out as a surface; a warning when it misses the tolerance.
KorResult offset_finish(std::unique_ptr<KorSbQrt2Spline> best, const KorGtOffsetOutcome& best_out,
                        const KorGtExactOffset& exact, const std::vector<double>& best_cu,
                        const std::vector<double>& best_cv, OffsetScratch& ws, KorGtOffsetOutcome& out) {
  const KorGtResultCheckReport verdict = check_result(*best, exact, best_cu, best_cv, ws);
  if (!verdict.sound()) {
    const int passes = out.passes;
    out = KorGtOffsetOutcome();
    out.passes = passes;
    out.defect = verdict.defect;
    return verdict.result(kWhere);
  }
  auto* surface = new KorCgSplineSurface;
  KorResult r = surface->set_spl2_map(best.release());
  if (r.failed()) {
    delete surface;
    return fail("the fitted spline could not become a surface");
  }
  const int passes = out.passes;
  const double tol = out.tolerance;
  out = best_out;
  out.surface = surface;
  out.passes = passes;
  out.tolerance = tol;
  out.tolerance_met = out.deviation <= tol;
  if (!out.tolerance_met) {
    char text[200];
    std::snprintf(text, sizeof text, "%s: tolerance %.6g not met, measured deviation %.6g", kWhere, tol, out.deviation);
    return KorResult::warning(KorString(text));
  }
  return KorResult();
}

}  // namespace

KorResult korgt_offset_surface(const KorGtOffsetRequest& rq, KorGtOffsetOutcome& out) {
  out = KorGtOffsetOutcome();
  const KorGtApproximationOptions defaults;
  const KorGtApproximationOptions& opt = rq.options ? *rq.options : defaults;
  const KorResult request = offset_check_request(rq, opt, out);
  if (request.failed()) return request;
  out.tolerance = opt.effective_tolerance();
  const KorGtExactOffset exact(rq);

  if (rq.surface->isA(KorCgPlane::type_id())) {
    KorResult r = offset_plane(rq, exact, out);
    if (r.ok()) {
      DirPlan linear;
      linear.degree = 1;
      linear.uniform(0.0, 1.0, 1);
      trace(rq.journal, "surface offset (plane)", 1, linear, linear, out.deviation);
    }
    return r;
  }

  DirLimits lu, lv;
  DirPlan pu, pv;
  const KorResult planned = offset_first_plans(rq, opt, lu, lv, pu, pv);
  if (planned.failed()) return planned;

  KorApSurfaceFitOptions fit_options;
  if (opt.use_smoothing_factor()) {
    const double s = std::max(opt.get_smoothing_factor(2, 0), opt.get_smoothing_factor(2, 1));
    if (offset_is_finite(s) && s > 0.0) fit_options.smoothing = s;
  }
  OffsetImprovement how;
  how.strategy = opt.get_bettering_strategy();
  const KorAp::RefineStrategy refine = opt.get_refine_strategy();
  how.may_split = refine != KorAp::NO_REFINE;
  how.uniform_split = refine == KorAp::UNLIMITED_UNIFORM || refine == KorAp::LIMITED_UNIFORM;

  std::unique_ptr<KorSbQrt2Spline> best;
  KorGtOffsetOutcome best_out;
  double best_max = HUGE_VAL;
  int stalls = 0;
  OffsetScratch& ws = offset_scratch();
  const ScratchTrim trim(ws);
  std::vector<double> best_cu, best_cv;  // the check grid of the best pass

  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    if (pu.n_coeff() * pv.n_coeff() > kMaxCoefficients && best) break;
    const KorSbQrtBSpline bu = pu.basis(), bv = pv.basis();
    if (!bu.is_valid() || !bv.is_valid()) return fail("the result basis could not be built");
    std::unique_ptr<KorSbQrt2Spline> spline;
    KorResult r = offset_fit_pass(exact, pu, pv, bu, bv, fit_options, ws, spline);
    if (r.failed()) return r;
    OffsetPassCheck c;
    r = offset_measure_pass(exact, pu, pv, bu, bv, *spline, pass == 1, ws, c);
    if (r.failed()) return r;
    if (pass == 1) {
      // An exact offset that folds, collapses, turns inside out or leaves the
      // model space has no sound approximation: refused before any refinement.
      const KorGtResultCheckReport verdict = c.shape.report();
      if (!verdict.sound()) {
        out.defect = verdict.defect;
        return verdict.result(kWhere);
      }
    }
    // The largest deviation between the check points near the worst one.
    const Measure& m = c.m;
    const int peak_span_u = span_of(m.i, c.su, c.nsu), peak_span_v = span_of(m.j, c.sv, c.nsv);
    const PeakInfo peak =
        local_peak(*spline, exact, KorUVPar(c.cu[m.i], c.cv[m.j]), (pu.bp[peak_span_u + 1] - pu.bp[peak_span_u]) / c.su,
                   (pv.bp[peak_span_v + 1] - pv.bp[peak_span_v]) / c.sv, rq.lo, rq.hi);
    const double max_dev = std::max(m.max, peak.value);
    trace(rq.journal, "surface offset", pass, pu, pv, max_dev);
    out.passes = pass;
    if (max_dev < best_max) {
      stalls = max_dev > 0.9 * best_max ? stalls + 1 : 0;
      best_max = max_dev;
      best = std::move(spline);
      best_out.deviation = m.max;
      best_out.uv = KorUVPar(c.cu[m.i], c.cv[m.j]);
      best_out.exact = c.max_exact;
      best_out.result = c.max_result;
      best_cu = c.cu;
      best_cv = c.cv;
      if (peak.value > m.max) {
        best_out.deviation = peak.value;
        best_out.uv = peak.uv;
        best_out.exact = peak.exact;
        best_out.result = peak.result;
      }
    } else {
      ++stalls;
    }
    if (max_dev <= out.tolerance || how.strategy == KorGtApproximationOptions::None || stalls >= 2) break;
    if (!offset_improve_plans(how, c, ws.cell_max, out.tolerance, peak_span_u, peak_span_v, peak.value, pu, pv, lu, lv))
      break;
  }

  if (!best) return fail("no result could be fitted");
  return offset_finish(std::move(best), best_out, exact, best_cu, best_cv, ws, out);
}

void korgt_release_offset_scratch() {
  offset_scratch() = OffsetScratch();
}
