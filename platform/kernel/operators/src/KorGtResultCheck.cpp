// KorGtResultCheck: per-sample measurement of a result surface against its
// source (finiteness, model space, orientation and collapse of the tangent
// map) and the verdict with its message.
#include "KorGtResultCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "KorCgSurface.h"

namespace {

inline double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

inline bool finite3(const double* a) {
  return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

}  // namespace

// Values without a case fall through to "unknown", so the returned pointer is never null and can
// go straight into a %s.
const char* KorGt::result_defect_name(ResultDefect defect) {
  switch (defect) {
    case RESULT_SOUND:
      return "sound";
    case RESULT_NOT_FINITE:
      return "not finite";
    case RESULT_OUTSIDE_MODEL:
      return "outside the model space";
    case RESULT_COLLAPSED:
      return "collapsed";
    case RESULT_FOLDED:
      return "folded";
    case RESULT_INSIDE_OUT:
      return "inside out";
  }
  return "unknown";
}

// Returns plain success for a sound report, otherwise turns the counts into one failure text that
// starts with who. snprintf stops at the buffer size, so a very long who cuts the message short.
KorResult KorGtResultCheckReport::result(const char* who) const {
  if (sound()) return KorResult();
  char text[400];
  // A volume report carries no samples and no position, so it is worded and returned before where
  // is read.
  if (by_volume) {
    std::snprintf(text, sizeof text,
                  "%s: the result is %s: it encloses a volume of %.6g where its source encloses %.6g (faces passed "
                  "each other)",
                  who, KorGt::result_defect_name(defect), result_volume, source_volume);
    return KorResult::failure(KorString(text));
  }
  const double u = where.u(), v = where.v();
  switch (defect) {
    case KorGt::RESULT_NOT_FINITE:
      std::snprintf(text, sizeof text, "%s: the result is not finite at %zu of %zu samples, first at (%.9g, %.9g)", who,
                    not_finite, samples, u, v);
      break;
    case KorGt::RESULT_OUTSIDE_MODEL:
      std::snprintf(text, sizeof text,
                    "%s: the result leaves the model space (radius %.6g about the origin) at %zu of %zu samples, "
                    "first at (%.9g, %.9g)",
                    who, Kor3dResObj::model_extent(), outside, samples, u, v);
      break;
    case KorGt::RESULT_INSIDE_OUT:
      std::snprintf(text, sizeof text,
                    "%s: the result is inside out: its orientation is reversed at all %zu judged samples (it passed "
                    "through the centres of curvature)",
                    who, judged);
      break;
    case KorGt::RESULT_FOLDED:
      std::snprintf(text, sizeof text,
                    "%s: the result folds over itself: its normal is reversed at %zu of %zu judged samples, first at "
                    "(%.9g, %.9g) (a centre of curvature was passed)",
                    who, reversed, judged, u, v);
      break;
    case KorGt::RESULT_COLLAPSED:
      std::snprintf(text, sizeof text,
                    "%s: the result collapses: |Su x Sv| vanishes at %zu of %zu judged samples, first at (%.9g, %.9g) "
                    "(smallest area ratio %.3g; a centre of curvature was reached)",
                    who, collapsed, judged, u, v, smallest_ratio);
      break;
    default:
      std::snprintf(text, sizeof text, "%s: the result is unsound (%s)", who, KorGt::result_defect_name(defect));
      break;
  }
  return KorResult::failure(KorString(text));
}

KorGtResultCheck::KorGtResultCheck(const KorGtResultCheckLimits& limits) : limits_(limits) {}

// Clears the counts for a new surface. The first_* positions may keep old values: report() reads
// one only when its count is above zero, and the first hit overwrites it.
void KorGtResultCheck::reset() {
  r_ = KorGtResultCheckReport();
  any_judged_ = false;
}

// Counts the sample and returns whether it can be judged further. Callers stop at false, so one
// sample adds to at most one defect count.
bool KorGtResultCheck::position_ok(const KorUVPar& uv, const double p[3]) {
  ++r_.samples;
  if (!finite3(p)) {
    if (r_.not_finite++ == 0) first_not_finite_ = uv;
    return false;
  }
  const double radius = std::sqrt(dot(p, p));
  r_.largest_radius = std::max(r_.largest_radius, radius);
  // Finite coordinates can still overflow when squared; the radius is then infinite and the sample
  // counts as outside.
  if (!(radius <= limits_.model_extent)) {
    if (r_.outside++ == 0) first_outside_ = uv;
    return false;
  }
  return true;
}

void KorGtResultCheck::add_point(const KorUVPar& uv, const double p[3]) {
  position_ok(uv, p);
}

// Compares the result tangents ru, rv with the source tangents su, sv at one parameter, as the
// linear map taking su to ru and sv to rv. The signed area ratio J shows a collapse or a single
// reversal; the trace is needed to recognise a double one.
void KorGtResultCheck::add_frame(const KorUVPar& uv, const double p[3], const double ru[3], const double rv[3],
                                 const double su[3], const double sv[3]) {
  if (!position_ok(uv, p)) return;
  if (!finite3(ru) || !finite3(rv) || !finite3(su) || !finite3(sv)) {
    if (r_.not_finite++ == 0) first_not_finite_ = uv;
    return;
  }
  double n[3];
  cross(su, sv, n);
  const double E = dot(su, su), F = dot(su, sv), G = dot(sv, sv);
  const double area = std::sqrt(dot(n, n));
  // The limit is relative to the squared tangent lengths, so it does not depend on the model's
  // scale. At a sphere's pole one tangent is zero, area is 0 and the sample is left unjudged. The
  // negated comparison also rejects NaN.
  if (!(area > 1e-12 * (E + G)) || !std::isfinite(area)) return;  // no source frame here
  double rn[3];
  cross(ru, rv, rn);
  // Dividing by the squared area removes the length of n and relates the result's area to the
  // source's: J is 1 for an unchanged surface, 0 where ru and rv are parallel, and negative where
  // the normal turns over.
  const double J = dot(rn, n) / (area * area);
  // trace of G^-1 B, B = [su sv]^T [ru rv]; det G = area^2.
  const double b11 = dot(su, ru), b12 = dot(su, rv), b21 = dot(sv, ru), b22 = dot(sv, rv);
  const double trace = (G * b11 - F * b21 - F * b12 + E * b22) / (area * area);
  if (!std::isfinite(J) || !std::isfinite(trace)) {
    if (r_.not_finite++ == 0) first_not_finite_ = uv;
    return;
  }
  // Samples without a source frame never get here, so judged can be smaller than samples; shares
  // of reversed or collapsed samples must be taken of judged.
  ++r_.judged;
  if (!any_judged_ || J < r_.smallest_ratio) r_.smallest_ratio = J;
  any_judged_ = true;
  const double c = limits_.collapse_ratio;
  // One reversed tangent direction makes J negative, but two make it positive again, so the trace
  // has to decide. With su = (1,0,0), sv = (0,1,0), ru = (-2,0,0), rv = (0,-2,0), J is 4 and the
  // trace is -4: reversed, although the normal points the same way.
  if (J < -c || (J > c && trace < 0.0)) {
    if (r_.reversed++ == 0) first_reversed_ = uv;
  } else if (std::fabs(J) <= c) {
    if (r_.collapsed++ == 0) first_collapsed_ = uv;
  }
}

void KorGtResultCheck::add_grid(const double* us, std::size_t nu, const double* vs, std::size_t nv, const double* p,
                                const double* ru, const double* rv, const double* su, const double* sv) {
  // A frame needs all four tangent arrays; if one is null, the whole grid is checked by position
  // only.
  const bool frames = ru && rv && su && sv;
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) {
      // Three doubles per point with u running fastest: for nu = 5, i = 2, j = 1 the point starts
      // at index 21.
      const std::size_t k = 3 * (i + j * nu);
      const KorUVPar uv(us[i], vs[j]);
      if (frames)
        add_frame(uv, p + k, ru + k, rv + k, su + k, sv + k);
      else
        add_point(uv, p + k);
    }
}

// Picks one defect by rank, so a single non-finite sample outranks any number of reversed ones. It
// works on a copy, so samples can still be added and report() called again.
KorGtResultCheckReport KorGtResultCheck::report() const {
  KorGtResultCheckReport r = r_;
  r.defect = KorGt::RESULT_SOUND;
  if (r.not_finite > 0) {
    r.defect = KorGt::RESULT_NOT_FINITE;
    r.where = first_not_finite_;
  } else if (r.outside > 0) {
    r.defect = KorGt::RESULT_OUTSIDE_MODEL;
    r.where = first_outside_;
  } else if (r.reversed > 0 && r.reversed == r.judged) {
    r.defect = KorGt::RESULT_INSIDE_OUT;
    r.where = first_reversed_;
  } else if (r.reversed > 0) {
    r.defect = KorGt::RESULT_FOLDED;
    r.where = first_reversed_;
  } else if (r.collapsed > 0) {
    r.defect = KorGt::RESULT_COLLAPSED;
    r.where = first_collapsed_;
  }
  return r;
}

// Both surfaces are evaluated at the same (u, v), so the result must share the source's
// parametrisation for the frames to correspond. With v in the outer loop, "first at" means first
// along vs, then along us. An empty us or vs gives a sound report.
KorGtResultCheckReport korgt_check_result_surface(const KorCgSurface& result, const KorCgSurface& source,
                                                  const std::vector<double>& us, const std::vector<double>& vs,
                                                  const KorGtResultCheckLimits& limits) {
  KorGtResultCheck check(limits);
  for (double v : vs)
    for (double u : us) {
      const KorUVPar uv(u, v);
      Kor3dPoint p, q;
      Kor3dVector ru, rv, su, sv;
      result.evaluate(uv, &p, &ru, &rv);
      source.evaluate(uv, &q, &su, &sv);
      check.add_frame(uv, p.data(), ru.data(), rv.data(), su.data(), sv.data());
    }
  return check.report();
}

// Judges by signed volumes instead of samples. A source volume of zero gives no ratio or sign to
// compare with and passes as sound. Collapse is tested before the sign, so a tiny negative result
// is collapsed rather than inside out; a source of 8 and a result of -6 is inside out for a
// collapse ratio below 0.75.
KorGtResultCheckReport korgt_check_enclosed_volume(double source_volume, double result_volume,
                                                   const KorGtResultCheckLimits& limits) {
  KorGtResultCheckReport r;
  r.by_volume = true;
  r.source_volume = source_volume;
  r.result_volume = result_volume;
  if (!std::isfinite(source_volume) || !std::isfinite(result_volume))
    r.defect = KorGt::RESULT_NOT_FINITE;
  else if (source_volume == 0.0)
    r.defect = KorGt::RESULT_SOUND;
  else if (std::fabs(result_volume) <= limits.collapse_ratio * std::fabs(source_volume))
    r.defect = KorGt::RESULT_COLLAPSED;
  else if ((result_volume > 0.0) != (source_volume > 0.0))
    r.defect = KorGt::RESULT_INSIDE_OUT;
  return r;
}
