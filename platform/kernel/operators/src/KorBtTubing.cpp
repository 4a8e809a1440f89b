// KorBtTubing: circular or arc sections along a guide, skinned into a tube.
#include "KorBtTubing.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBtCurveStretch.h"
#include "KorBtMovingFrameBody.h"
#include "KorBtSkin.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGtDomainMode.h"

namespace {
int g_tubing_next_failure = -1;
KorBtTubing::Observer g_tubing_observer = nullptr;
void* g_tubing_observer_data = nullptr;

constexpr double kSampleTurn = 0.1;  // largest turn between two samples at the start
constexpr int kMinSamples = 17, kMaxSamples = 1025, kRefinements = 4;
constexpr int kGuideProbe = 512;

bool is_finite(double v) {
  return std::isfinite(v);
}

struct SupportRef {
  const KorCgSurface* surface;
  const KorBrFace* face;
};

// Signed distance of p to the support (along its normal at the closest point).
bool signed_distance(const SupportRef& s, const Kor3dPoint& p, double& d) {
  KorUVPar uv;
  double distance = 0.0;
  Kor3dPoint foot;
  if (KelCgSrfDistPt(s.surface, p, 1e-10, uv, distance, &foot).failed()) return false;
  Kor3dVector n;
  const bool ok = s.face ? s.face->oriented_normal(uv, n) : s.surface->normal(uv, n);
  if (!ok) return false;
  d = (p - foot) % n;
  return true;
}

// Frames read along the body's spine.
struct FrameReader {
  const KorCgSurface* frames = nullptr;
  std::vector<double> us;
  std::vector<Kor3dPoint> rail;
  bool set(const KorCgSurface* s) {
    frames = s;
    if (!s) return false;
    for (int i = 0; i <= 512; ++i) {
      const double u = s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / 512;
      Kor3dPoint p;
      s->evaluate(KorUVPar(u, s->uv_min().v()), &p);
      us.push_back(u);
      rail.push_back(p);
    }
    return true;
  }
  bool near(const Kor3dPoint& p, KorBtFrame& frame, double& distance) const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < rail.size(); ++i)
      if (rail[i].sq_distance(p) < rail[best].sq_distance(p)) best = i;
    double lo = us[best == 0 ? 0 : best - 1], hi = us[std::min(best + 1, us.size() - 1)];
    auto at = [&](double u) {
      Kor3dPoint q;
      frames->evaluate(KorUVPar(u, frames->uv_min().v()), &q);
      return q.distance(p);
    };
    for (int k = 0; k < 60; ++k) {
      const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
      if (at(a) < at(b))
        hi = b;
      else
        lo = a;
    }
    distance = at(0.5 * (lo + hi));
    return KorBt_moving_frame_at(frames, 0.5 * (lo + hi), frame);
  }
};

void add_value(KorBtTubing::Deviation& d, double value, const Kor3dPoint& at) {
  d.values.append(value);
  d.positions.append(at);
  d.maximum = std::max(d.maximum, value);
}

KorCgSplineCurve* curve_through(const std::vector<Kor3dPoint>& points) {
  KorArray<Kor3dPoint> list;
  for (const Kor3dPoint& p : points) list.append(p);
  KorCgSplineCurve* c = nullptr;
  if (KelCgCrvConvertPolygonToSpline(list, c, std::min<int>(3, static_cast<int>(points.size()) - 1)).failed())
    return nullptr;
  return c;
}
}  // namespace

KorBtTubing::KorBtTubing() = default;
KorBtTubing::~KorBtTubing() {
  clear_results();
}

void KorBtTubing::clear_results() {
  for (KorCgEntity* e : results_) delete e;
  results_.clear();
  kinds_.clear();
}

void KorBtTubing::set_next_failure(int number) {
  g_tubing_next_failure = number;
}
void KorBtTubing::set_run_observer(Observer observer, void* data) {
  g_tubing_observer = observer;
  g_tubing_observer_data = data;
}

void KorBtTubing::set_tolerance(double gap, double angle, double third, double min_kink) {
  gap_ = gap;
  angle_ = angle;
  third_ = third;
  kink_ = min_kink;
}
void KorBtTubing::tolerance(double& gap, double& angle, double& third, double& kink) const {
  gap = gap_;
  angle = angle_;
  third = third_;
  kink = kink_;
}
void KorBtTubing::set_guide(KorBtContainer* guide, double first, double second) {
  guide_ = guide;
  first_ = first;
  second_ = second;
}
void KorBtTubing::set_parameter(double radius, bool close, double start_angle, double end_angle, bool blend,
                                double blend_distance, double center_offset, bool end_section, bool trim_curves,
                                bool axis, bool start_section, bool behaviour6) {
  radius_ = radius;
  close_ = close;
  start_ = start_angle;
  end_ = end_angle;
  blend_ = blend;
  blend_distance_ = blend_distance;
  offset_ = center_offset;
  additional_[0] = axis;
  additional_[1] = start_section;
  additional_[2] = end_section;
  additional_[3] = trim_curves;
  behaviour6_ = behaviour6;
}

double KorBtTubing::get_deviation_circular(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = circular_.positions;
  values = circular_.values;
  return circular_.maximum;
}
double KorBtTubing::get_deviation_reference(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = reference_.positions;
  values = reference_.values;
  return reference_.maximum;
}
KorCgPlane* KorBtTubing::get_local_plane() const {
  return has_plane_ ? new KorCgPlane(plane_base_, plane_u_, plane_v_) : nullptr;
}

void KorBtTubing::get_result_objects(KorBtContainer* container) {
  if (!container) return;
  for (std::size_t k = 0; k < results_.size(); ++k) {
    const int kind = kinds_[k];
    if (kind >= 0 && kind < static_cast<int>(auxiliary_.size()) && auxiliary_[kind])
      auxiliary_[kind]->add_member(results_[k]->clone());
    container->add_member(results_[k]);
  }
  results_.clear();
  kinds_.clear();
}

KorResult KorBtTubing::fail(int number, const char* message) {
  error_ = number;
  return KorBtErr::make_result(2, number, message);
}

KorResult KorBtTubing::perform_operation() {
  error_ = 0;
  clear_results();
  circular_ = reference_ = Deviation();
  has_plane_ = false;
  qualities_.clear();
  if (g_tubing_observer) g_tubing_observer(*this, g_tubing_observer_data);
  if (g_tubing_next_failure >= 0) {
    const int number = g_tubing_next_failure;
    g_tubing_next_failure = -1;
    if (number == 0) return KorResult::failure("tubing: failure switch");
    return fail(number, "tubing: failure switch");
  }
  if (!is_finite(radius_) || !(radius_ > 0.0)) return fail(BadRadius, "the radius is not positive");
  if (!is_finite(start_) || !is_finite(end_) || !is_finite(offset_) || (blend_ && !(is_finite(blend_distance_))) ||
      (blend_ && blend_distance_ < 0.0))
    return fail(UnusableSettings, "a setting is not finite");
  if (!(end_ - start_ > 0.0)) return fail(UnusableSettings, "the arc is empty");
  // Every point of the tube lies within radius + |centre offset| of its guide
  // point: a radius that alone reaches beyond the model space is refused
  // before any work, and the guide's own distance is added below.
  const double reach = radius_ + std::fabs(offset_);
  if (!(reach <= Kor3dResObj::model_extent()))
    return fail(BadRadius, "the radius puts the tube outside the model space");
  const double sweep = std::min(end_ - start_, 2.0 * 3.14159265358979323846);
  KorCurveStretch guide;
  if (!guide.set(guide_, first_, second_, first_ == 0.0 && second_ == 1.0 ? 0 : 1))
    return fail(UnusableSettings, "the guide or its stretch is unusable");
  FrameReader frames;
  if (!frames.set(KorBt_moving_frame_surface(frames_))) return fail(FramesNotCovering, "no frame strip");
  double tolerance =
      options_.use_deviation_tolerance() ? options_.get_tolerance() : KorGtApproximationOptions::default_tolerance();
  if (!is_finite(tolerance) || !(tolerance > 0.0)) tolerance = KorGtApproximationOptions::default_tolerance();
  const double gap = is_finite(gap_) && gap_ > 0.0 ? gap_ : 0.02;

  // Guide samples: arc length, the smallest curvature radius and the farthest
  // distance from the origin.
  std::vector<double> along(kGuideProbe + 1, 0.0);
  double smallestRadius = HUGE_VAL, turning = 0.0, farthest = 0.0;
  {
    Kor3dVector previous;
    guide.tangent(0.0, previous);
    Kor3dPoint last = guide.point(0.0);
    farthest = last.vector().length();
    for (int i = 1; i <= kGuideProbe; ++i) {
      const double g = static_cast<double>(i) / kGuideProbe;
      const Kor3dPoint p = guide.point(g);
      Kor3dVector t;
      if (!guide.tangent(g, t)) return fail(UnusableSettings, "the guide's tangent vanishes");
      const double chord = p.distance(last), angle = previous.angle(t);
      along[i] = along[i - 1] + chord;
      farthest = std::max(farthest, p.vector().length());
      turning += angle;
      if (angle > 1e-12 && chord > 0.0) smallestRadius = std::min(smallestRadius, chord / angle);
      previous = t;
      last = p;
    }
  }
  if (radius_ > smallestRadius * (1.0 + 1e-6))
    return fail(BadRadius, "the radius exceeds the guide's smallest curvature radius");
  if (!(farthest + reach <= Kor3dResObj::model_extent()))
    return fail(BadRadius, "the radius puts the tube outside the model space");
  auto length_at = [&](double g) {
    const double x = std::clamp(g, 0.0, 1.0) * kGuideProbe;
    const int i = std::min(static_cast<int>(x), kGuideProbe - 1);
    return along[i] + (x - i) * (along[i + 1] - along[i]);
  };

  // Support surfaces: the stretch ends where the guide first changes side.
  std::vector<SupportRef> supports;
  for (KorBtContainer* c : supports_) {
    if (!c) continue;
    for (KorCgEntity* m : *c) {
      if (const auto* shell = dynamic_cast<const KorBrShell*>(m)) {
        for (std::size_t k = 0; k < shell->n_faces(); ++k)
          supports.push_back({shell->face(k)->geometry(), shell->face(k)});
      } else if (const auto* face = dynamic_cast<const KorBrFace*>(m)) {
        supports.push_back({face->geometry(), face});
      } else if (const auto* s = dynamic_cast<const KorCgSurface*>(m)) {
        supports.push_back({s, nullptr});
      }
    }
  }
  double gEnd = 1.0;
  int cutBy = -1;
  for (std::size_t k = 0; k < supports.size(); ++k) {
    double d0 = 0.0;
    if (!signed_distance(supports[k], guide.point(0.0), d0)) continue;
    const double side = d0 >= 0.0 ? 1.0 : -1.0;
    constexpr int kScan = 128;
    double previousG = 0.0;
    for (int i = 1; i <= kScan; ++i) {
      const double g = static_cast<double>(i) / kScan;
      if (g >= gEnd) break;
      double d = 0.0;
      if (!signed_distance(supports[k], guide.point(g), d)) continue;
      if (side * d < 0.0) {
        double lo = previousG, hi = g;
        for (int it = 0; it < 60; ++it) {
          const double mid = 0.5 * (lo + hi);
          double dm = 0.0;
          if (signed_distance(supports[k], guide.point(mid), dm) && side * dm < 0.0)
            hi = mid;
          else
            lo = mid;
        }
        if (lo < gEnd && lo > 0.0) {
          gEnd = lo;
          cutBy = static_cast<int>(k);
        }
        break;
      }
      previousG = g;
    }
  }
  const double stretchLength = length_at(gEnd);

  auto radius_at = [&](double g) {
    if (!blend_ || !(blend_distance_ > 0.0)) return radius_;
    const double s = length_at(g), fromEnd = stretchLength - s;
    auto b = [](double x) { return x >= 1.0 ? 1.0 : x <= 0.0 ? 0.0 : x * x * (3.0 - 2.0 * x); };
    return radius_ * std::min(b(s / blend_distance_), b(fromEnd / blend_distance_));
  };
  struct Section {
    Kor3dPoint centre;
    Kor3dVector x, y, t;
    double r;
  };
  auto section_at = [&](double g, Section& out) {
    KorBtFrame f;
    double distance = 0.0;
    const Kor3dPoint p = guide.point(g);
    if (!frames.near(p, f, distance) || distance > gap) return false;
    Kor3dVector t;
    if (!guide.tangent(g, t)) return false;
    Kor3dVector x = f.x - t * (f.x % t);
    if (!x.normalize()) return false;
    out = {p + x * offset_, x, t * x, t, radius_at(g)};
    return true;
  };

  int n_g = std::clamp(static_cast<int>(std::ceil(turning * gEnd / kSampleTurn)) + 1, kMinSamples, kMaxSamples);
  if (blend_) n_g = std::max(n_g, 33);
  int n_v = std::clamp(static_cast<int>(std::ceil(sweep / kSampleTurn)) + 1, kMinSamples, kMaxSamples);
  std::unique_ptr<KorCgSplineSurface> tube, chord;
  std::vector<Section> sections;
  for (int pass = 0; pass < kRefinements; ++pass) {
    sections.assign(n_g, Section());
    std::vector<Kor3dPoint> grid, chordGrid;
    for (int i = 0; i < n_g; ++i) {
      const double g = gEnd * i / (n_g - 1);
      if (!section_at(g, sections[i])) return fail(FramesNotCovering, "the frames do not cover the guide");
      const Section& s = sections[i];
      for (int j = 0; j < n_v; ++j) {
        const double a = start_ + sweep * j / (n_v - 1);
        grid.push_back(s.centre + (s.x * std::cos(a) + s.y * std::sin(a)) * s.r);
      }
      chordGrid.push_back(grid.back());
      chordGrid.push_back(grid[grid.size() - n_v]);
    }
    tube.reset(korbt_skin(grid, n_g, n_v));
    if (!tube) return fail(UnusableSettings, "the sections cannot be skinned");
    if (close_ && sweep < 2.0 * 3.14159265358979323846 - 1e-12) chord.reset(korbt_skin(chordGrid, n_g, 2));
    // Sampled radial error between the samples used.
    circular_ = Deviation();
    constexpr int kRows = 16, kCols = 16;
    for (int i = 0; i < kRows; ++i) {
      const double u = (i + 0.5) / kRows;
      Section s;
      if (!section_at(gEnd * u, s)) return fail(FramesNotCovering, "the frames do not cover the guide");
      double worst = 0.0;
      Kor3dPoint at;
      for (int j = 0; j <= kCols; ++j) {
        Kor3dPoint p;
        tube->evaluate(KorUVPar(u, (j + 0.5) / (kCols + 1)), &p);
        const Kor3dVector d = p - s.centre;
        const double h = d % s.t;
        const double error = std::hypot((d - s.t * h).length() - s.r, h);
        if (error >= worst) {
          worst = error;
          at = p;
        }
      }
      add_value(circular_, worst, at);
    }
    if (circular_.maximum <= tolerance || (n_g >= kMaxSamples && n_v >= kMaxSamples)) break;
    n_g = std::min(kMaxSamples, 2 * n_g - 1);
    n_v = std::min(kMaxSamples, 2 * n_v - 1);
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Kor3dPoint& c = sections[i].centre;
    if (!std::isfinite(c.x()) || c.out_of_range()) return fail(UnusableSettings, "the tube leaves model space");
  }

  // Section curves: start, end and the trim curve.
  auto section_curve = [&](const Section& s) {
    std::vector<Kor3dPoint> points;
    for (int j = 0; j < n_v; ++j) {
      const double a = start_ + sweep * j / (n_v - 1);
      points.push_back(s.centre + (s.x * std::cos(a) + s.y * std::sin(a)) * s.r);
    }
    return points;
  };
  if (cutBy >= 0) {
    const std::vector<Kor3dPoint> trim = section_curve(sections.back());
    double worst = 0.0;
    Kor3dPoint at = trim.front();
    for (const Kor3dPoint& p : trim) {
      double d = 0.0;
      if (signed_distance(supports[cutBy], p, d) && std::fabs(d) >= worst) {
        worst = std::fabs(d);
        at = p;
      }
    }
    add_value(reference_, worst, at);
  }

  if (domain_mode_ == 1) {
    if (korgt_apply_domain_mode(*tube, 1).failed() || (chord && korgt_apply_domain_mode(*chord, 1).failed()))
      return fail(UnusableSettings, "the tube collapses");
  }
  KorArray<KorBrFace*> faces;
  faces.append(new KorBrFace(tube.release(), true));
  if (chord) faces.append(new KorBrFace(chord.release(), true));
  results_.push_back(new KorBrShell(faces, gap, gap));
  kinds_.push_back(-1);
  auto add_curve = [&](const std::vector<Kor3dPoint>& points, int kind) {
    if (KorCgSplineCurve* c = curve_through(points)) {
      results_.push_back(c);
      kinds_.push_back(kind);
    }
  };
  if (additional_[0]) {
    std::vector<Kor3dPoint> centres;
    for (const Section& s : sections) centres.push_back(s.centre);
    add_curve(centres, 0);
  }
  if (additional_[1]) add_curve(section_curve(sections.front()), 1);
  if (additional_[2]) add_curve(section_curve(sections.back()), 2);
  if (additional_[3] && cutBy >= 0) add_curve(section_curve(sections.back()), 3);
  has_plane_ = true;
  plane_base_ = sections.front().centre;
  plane_u_ = sections.front().x;
  plane_v_ = sections.front().y;
  return KorResult();
}
