// KorGt_trim_face_by_curves: curves projected onto a face as uv curves, the
// face cut along each of them, the part holding the chosen point kept.
#include "KorGtTrimFaceByCurves.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KelCgDist.h"
#include "Kor3dResObj.h"
#include "KorBrFace.h"
#include "KorBrFaceSplit.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorBtModelSupport.h"
#include "KorCgCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"

namespace {

// Samples per curve, bisection steps towards the face's boundary, fit rounds
// of a uv curve, and steps of the straight extension across twice the uv
// diagonal of the surface.
constexpr int kTfcSamples = 256;
constexpr int kTfcBisections = 60;
constexpr int kTfcFitRounds = 12;
constexpr int kTfcExtensionSteps = 512;
// Share of the tolerance the uv fit aims at, and the share left to the space
// curve of the new edge; together they stay within the tolerance.
constexpr double kTfcFitShare = 0.5;
constexpr double kTfcEdgeShare = 0.5;

// One point of a cut: its uv point, the point in space it stands for (the
// projected curve point, or the surface point of an extension) and its curve
// parameter (NaN on an extension).
struct TfcPoint {
  KorUVPar uv;
  Kor3dPoint target;
  double t = 0.0;
};

bool tfc_in_box(const KorCgSurface* surface, const KorUVPar& uv) {
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  return uv.u() >= lo.u() && uv.u() <= hi.u() && uv.v() >= lo.v() && uv.v() <= hi.v();
}

class TfcProjector {
 public:
  TfcProjector(const KorCgSurface* surface, const Kor3dVector* direction, double tolerance)
      : surface_(surface), direction_(direction), tolerance_(tolerance) {}

  // The uv point and foot of p on the surface; false where p misses it (no
  // intersection along the direction, or a closest point on the border of
  // the surface's range that lies off the curve).
  bool project(const Kor3dPoint& p, KorUVPar& uv, Kor3dPoint& foot) const {
    if (direction_) {
      KorArray<KelCgLineSrfHit> hits;
      if (KelCgSrfIntersectLine(surface_, Kor3dLine(p, *direction_), tolerance_ * 1e-3, hits).failed() || hits.empty())
        return false;
      const KelCgLineSrfHit* nearest = &hits[0];
      for (const KelCgLineSrfHit& hit : hits)
        if (std::fabs(hit.s) < std::fabs(nearest->s)) nearest = &hit;
      uv = nearest->uv;
      foot = nearest->point;
      return true;
    }
    double distance = 0.0;
    KelCgDistInfo info;
    if (KelCgSrfDistPt(surface_, p, tolerance_ * 1e-3, uv, distance, &foot, &info).failed()) return false;
    return !(info.on_boundary && distance > tolerance_);
  }

 private:
  const KorCgSurface* surface_;
  const Kor3dVector* direction_;
  double tolerance_;
};

// Where a curve run leaves the face between the curve parameters `in` (a
// parameter inside) and `out` (one outside): the last point found inside.
TfcPoint tfc_boundary_on_curve(const KorCgCurve* curve, const KorBrFace* face, const TfcProjector& projector, double in,
                               double out, const TfcPoint& inside) {
  TfcPoint best = inside;
  for (int step = 0; step < kTfcBisections; ++step) {
    const double mid = 0.5 * (in + out);
    TfcPoint probe;
    probe.t = mid;
    if (projector.project(curve->position(mid), probe.uv, probe.target) && face->param_in_face(probe.uv)) {
      in = mid;
      best = probe;
    } else {
      out = mid;
    }
  }
  return best;
}

// The straight uv extension from `from` along `direction` (unit in uv) to the
// face's boundary; false when it would be longer than `extension` in space.
bool tfc_extend(const KorBrFace* face, const KorUVPar& from, const KorUVVec& direction, double extension,
                TfcPoint& end) {
  const KorCgSurface* surface = face->geometry();
  const double reach = 2.0 * surface->uv_min().distance(surface->uv_max());
  const double step = reach / kTfcExtensionSteps;
  auto inside = [&](const KorUVPar& uv) { return tfc_in_box(surface, uv) && face->param_in_face(uv); };
  double length = 0.0;
  double last_in = 0.0;
  Kor3dPoint previous = surface->position(from);
  for (int k = 1; k <= kTfcExtensionSteps; ++k) {
    const double at = step * k;
    const bool leaves = !inside(from + direction * at);
    double reached = at;
    if (leaves) {
      double out = at;
      for (int b = 0; b < kTfcBisections; ++b) {
        const double mid = 0.5 * (last_in + out);
        (inside(from + direction * mid) ? last_in : out) = mid;
      }
      reached = last_in;
    }
    const KorUVPar uv = from + direction * reached;
    const Kor3dPoint p = surface->position(uv);
    length += p.distance(previous);
    previous = p;
    if (length > extension) return false;
    if (leaves) {
      end.uv = uv;
      end.target = p;
      end.t = std::nan("");
      return true;
    }
    last_in = at;
  }
  return false;
}

double tfc_segment_distance(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b) {
  const Kor3dVector ab = b - a;
  const double sq = ab.sq_length();
  double f = sq > 0.0 ? ((p - a) % ab) / sq : 0.0;
  f = std::clamp(f, 0.0, 1.0);
  return p.distance(a + ab * f);
}

// The uv curve through the cut points, fitted so that its image stays within
// `tolerance` of the dense target polyline (the cut points' targets with the
// targets halfway between them); null when no fit can be made.
KorBrSplSurfaceCurve* tfc_fit(const KorCgSurface* surface, const std::vector<TfcPoint>& points,
                              const std::vector<Kor3dPoint>& dense, double uv_tolerance, double tolerance,
                              double& deviation) {
  KorArray<Kor3dPoint> uv_points;
  KorArray<double> params;
  double along = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) along += points[i].uv.distance(points[i - 1].uv);
    uv_points.append(Kor3dPoint(points[i].uv.u(), points[i].uv.v(), 0.0));
    params.append(along);
  }
  if (!(along > 0.0)) return nullptr;
  for (double& p : params) p /= along;
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  auto measure = [&](const KorCgSplineCurve& spline) {
    double measured = 0.0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      for (const double share : {0.25, 0.5, 0.75}) {
        const Kor3dPoint c = spline.position(params[k] + share * (params[k + 1] - params[k]));
        const KorUVPar uv(std::clamp(c.x(), lo.u(), hi.u()), std::clamp(c.y(), lo.v(), hi.v()));
        const Kor3dPoint q = surface->position(uv);
        double nearest = 1e300;
        const std::size_t first = 2 * k >= 2 ? 2 * k - 2 : 0;
        const std::size_t last = std::min(dense.size() - 1, 2 * k + 4);
        for (std::size_t j = first; j < last; ++j)
          nearest = std::min(nearest, tfc_segment_distance(q, dense[j], dense[j + 1]));
        measured = std::max(measured, nearest);
      }
    }
    return measured;
  };
  KorCgSplineCurve* spline =
      korbt_detail::fit_uv_spline(uv_points, params, uv_tolerance, tolerance, kTfcFitRounds, measure, deviation);
  if (!spline) return nullptr;
  auto* curve = new KorBrSplSurfaceCurve(surface, *spline);
  delete spline;
  return curve;
}

class TfcTrim {
 public:
  TfcTrim(KorBrFace* work, const Kor3dVector* direction, double tolerance, double extension, const KorUVPar& keep)
      : work_(work), direction_(direction), tolerance_(tolerance), extension_(extension), keep_(keep) {
    const KorUVVec resolution = KorBrFace_uv_resolution(*work);
    const double finest =
        std::min(resolution.du() > 0.0 ? resolution.du() : 1.0, resolution.dv() > 0.0 ? resolution.dv() : 1.0);
    uv_tolerance_ = kTfcFitShare * tolerance * finest / Kor3dResObj::same_point_tol();
  }
  ~TfcTrim() { delete work_; }
  TfcTrim(const TfcTrim&) = delete;
  TfcTrim& operator=(const TfcTrim&) = delete;

  KorBrFace* release() {
    KorBrFace* face = work_;
    work_ = nullptr;
    return face;
  }
  int n_cuts() const { return n_cuts_; }
  double deviation() const { return deviation_; }

  // Cuts the face along every run of the curve that crosses it.
  KorResult cut_by(const KorCgCurve* curve) {
    // The face (and its surface) is replaced by every cut.
    const TfcProjector projector(work_->geometry(), direction_, tolerance_);
    std::vector<TfcPoint> samples(kTfcSamples + 1);
    std::vector<char> inside(kTfcSamples + 1, 0);
    const double t0 = curve->start_param();
    const double t1 = curve->end_param();
    for (int i = 0; i <= kTfcSamples; ++i) {
      samples[i].t = t0 + (t1 - t0) * i / kTfcSamples;
      inside[i] = projector.project(curve->position(samples[i].t), samples[i].uv, samples[i].target) &&
                  work_->param_in_face(samples[i].uv);
    }
    int i = 0;
    while (i <= kTfcSamples) {
      if (!inside[i]) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 <= kTfcSamples && inside[j + 1]) ++j;
      if (j > i) {
        const KorResult result = cut_run(curve, projector, samples, i, j);
        if (result.failed()) return result;
        // The face changed: what is left of the curve is looked at afresh.
        if (run_cut_) return cut_rest(curve, samples[j].t);
      }
      i = j + 1;
    }
    return KorResult();
  }

 private:
  // After a cut the curve beyond the run is sampled again on the new face.
  KorResult cut_rest(const KorCgCurve* curve, double from) {
    run_cut_ = false;
    if (!(from < curve->end_param())) return KorResult();
    std::unique_ptr<KorCgCurve> rest(curve->clone());
    if (rest->trim_extend(KorInterval(from, curve->end_param())).failed()) return KorResult();
    return cut_by(rest.get());
  }

  KorResult cut_run(const KorCgCurve* curve, const TfcProjector& projector, const std::vector<TfcPoint>& samples,
                    int first, int last) {
    std::vector<TfcPoint> points;
    // Start: the boundary crossing before the run, or the extension of the
    // curve's start to the boundary.
    TfcPoint start;
    if (first > 0) {
      start = tfc_boundary_on_curve(curve, work_, projector, samples[first].t, samples[first - 1].t, samples[first]);
    } else {
      const KorUVVec back = samples[0].uv - samples[1].uv;
      if (!(back.length() > 0.0) || !tfc_extend(work_, samples[0].uv, back / back.length(), extension_, start))
        return KorResult();
    }
    TfcPoint end;
    if (last < kTfcSamples) {
      end = tfc_boundary_on_curve(curve, work_, projector, samples[last].t, samples[last + 1].t, samples[last]);
    } else {
      const KorUVVec ahead = samples[last].uv - samples[last - 1].uv;
      if (!(ahead.length() > 0.0) || !tfc_extend(work_, samples[last].uv, ahead / ahead.length(), extension_, end))
        return KorResult();
    }
    const KorCgSurface* surface = work_->geometry();
    const double same_uv = 1e-12 * (1.0 + surface->uv_min().distance(surface->uv_max()));
    auto add = [&](const TfcPoint& p) {
      if (!points.empty() && points.back().uv.distance(p.uv) <= same_uv) {
        points.back() = p;  // the boundary point replaces a sample on it
        return;
      }
      points.push_back(p);
    };
    add(start);
    for (int k = first; k <= last; ++k) add(samples[k]);
    add(end);
    if (points.size() < 2) return KorResult();
    // The targets halfway: the projected curve, or the surface on an extension.
    std::vector<Kor3dPoint> dense;
    for (std::size_t k = 0; k < points.size(); ++k) {
      dense.push_back(points[k].target);
      if (k + 1 == points.size()) break;
      const TfcPoint& a = points[k];
      const TfcPoint& b = points[k + 1];
      Kor3dPoint middle = surface->position(KorUVPar(0.5 * (a.uv.u() + b.uv.u()), 0.5 * (a.uv.v() + b.uv.v())));
      if (!std::isnan(a.t) && !std::isnan(b.t)) {
        KorUVPar uv;
        Kor3dPoint foot;
        if (projector.project(curve->position(0.5 * (a.t + b.t)), uv, foot)) middle = foot;
      }
      dense.push_back(middle);
    }
    double deviation = 0.0;
    KorBrSplSurfaceCurve* cut = tfc_fit(surface, points, dense, uv_tolerance_, kTfcFitShare * tolerance_, deviation);
    if (!cut) return KorResult::failure("a curve cannot be put onto the face");
    deviation_ = std::max(deviation_, deviation);
    // The side that holds the kept point stays: tried on the left first.
    const double edge_tolerance = kTfcEdgeShare * tolerance_;
    KorBrFace* left = work_->clone();
    KorBrSplSurfaceCurve* left_cut = cut->clone();
    left_cut->set_surface_ref(left->geometry());
    bool on_cut = false;
    if (korbt_detail::split_face_along_uv_curve(left, left_cut, edge_tolerance, true).ok() &&
        left->param_in_face(keep_, &on_cut) && !on_cut) {
      delete work_;
      work_ = left;
      delete cut;
    } else {
      delete left;
      const KorResult result = korbt_detail::split_face_along_uv_curve(work_, cut, edge_tolerance, false);
      if (result.failed())
        return KorResult::failure(
            KorString((std::string("the face cannot be cut: ") + result.message().c_str()).c_str()));
      if (!work_->param_in_face(keep_, &on_cut) || on_cut)
        return KorResult::failure("the point of the kept region lies on a cut");
    }
    ++n_cuts_;
    run_cut_ = true;
    return KorResult();
  }

  KorBrFace* work_;
  const Kor3dVector* direction_;
  double tolerance_;
  double extension_;
  KorUVPar keep_;
  double uv_tolerance_ = 0.0;
  int n_cuts_ = 0;
  double deviation_ = 0.0;
  bool run_cut_ = false;
};

}  // namespace

void KorBrFace_Trim_Options::set(int trim_area, const KorUVPar& uv, double value1, bool flag1, bool flag2, int mode,
                                 double value2, int* n_cuts, bool flag3, bool flag4, bool flag5, bool flag6) {
  trim_area_ = trim_area;
  uv_ = uv;
  value1_ = value1;
  flags_[0] = flag1;
  flags_[1] = flag2;
  mode_ = mode;
  value2_ = value2;
  n_cuts_ = n_cuts;
  flags_[2] = flag3;
  flags_[3] = flag4;
  flags_[4] = flag5;
  flags_[5] = flag6;
}

KorResult KorGt_trim_face_by_curves(const KorArray<KorCgCurve*>& curves, const KorBrFace* face,
                                    const Kor3dVector* direction, double tolerance, double extension,
                                    const KorBrFace_Trim_Options& options, KorArray<KorBrFace*>& faces,
                                    KorGtTrimFaceReport* report) {
  faces.set_size(0);
  KorGtTrimFaceReport local;
  KorGtTrimFaceReport& out = report ? *report : local;
  out = KorGtTrimFaceReport();
  auto fail = [&](const char* why, int curve = -1) {
    out.failed_curve = curve;
    return KorResult::failure(why);
  };
  if (!face || !face->geometry() || face->n_boundaries() == 0 || !face->boundary(0)->loop1())
    return fail("no face with a surface and an outer loop to trim");
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return fail("the tolerance is not a positive number");
  if (!(extension >= 0.0) || !std::isfinite(extension)) return fail("the extension is negative or not finite");
  if (direction && (!std::isfinite(direction->sq_length()) || direction->geom_zero(0.0)))
    return fail("the direction is null or not finite");
  if (options.trim_area() != 0) return fail("only trim area 0 (keep the region of the point) is done");
  const KorUVPar keep = options.uv();
  if (!std::isfinite(keep.u()) || !std::isfinite(keep.v()) || !face->param_in_face(keep))
    return fail("the point of the kept region lies outside the face");
  if (curves.empty()) return fail("no curve to trim with");
  for (std::size_t i = 0; i < curves.size(); ++i)
    if (!curves[i] || !curves[i]->is_valid()) return fail("a curve is null or invalid", static_cast<int>(i));

  TfcTrim trim(face->clone(), direction, tolerance, extension, keep);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const KorResult result = trim.cut_by(curves[i]);
    if (result.failed()) {
      out.failed_curve = static_cast<int>(i);
      out.n_cuts = trim.n_cuts();
      return result;
    }
  }
  out.n_cuts = trim.n_cuts();
  out.deviation = trim.deviation();
  if (int* count = options.n_cuts_output()) *count = trim.n_cuts();
  if (trim.n_cuts() == 0) return fail("no curve cuts anything off the face");
  faces.append(trim.release());
  return KorResult();
}
