// KorSweep: sections placed by moving frames along a guide, or profiles,
// skinned into one B-spline surface.
#include "KorSweep.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtCurveStretch.h"
#include "KorBtMovingFrameBody.h"
#include "KorBtOperator.h"
#include "KorBtSkin.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorFailureSwitch.h"
#include "KorGtDomainMode.h"
#include "KorSbQrtBSpline.h"

namespace {
KorFailureSwitch<int> g_sweep_failure;  // armed with 0 or a KorBtErr number
KorSweep::Observer g_sweep_observer = nullptr;
void* g_sweep_observer_data = nullptr;

// Sampling: the curves turn by at most this between two samples at the start;
// the counts double (up to the caps) until the profile deviation is met.
constexpr double kSweepSampleTurn = 0.1;
constexpr int kMinSections = 9, kMinProfileSamples = 17;
constexpr int kSweepMaxSamples = 1025;
constexpr int kSweepRefinements = 4;
constexpr int kSweepGuidedRefinements = 8;  // enough for the stations to double from 9 to the cap
constexpr int kRailSamples = 512;
constexpr int kDeviationSamples = 33;

double turning_of(const KorCurveStretch& c) {
  double turning = 0.0;
  Kor3dVector previous;
  constexpr int kProbe = 128;
  for (int i = 0; i <= kProbe; ++i) {
    Kor3dVector t;
    if (!c.tangent(static_cast<double>(i) / kProbe, t)) continue;
    if (i > 0) turning += previous.angle(t);
    previous = t;
  }
  return turning;
}

int count_for(double turning, int minimum) {
  return std::clamp(static_cast<int>(std::ceil(turning / kSweepSampleTurn)) + 1, minimum, kSweepMaxSamples);
}

// The point of a point container: a vertex, or the start of a curve or edge.
bool point_of(const KorBtContainer* container, Kor3dPoint& point) {
  if (!container) return false;
  for (KorCgEntity* m : *container) {
    if (const auto* v = dynamic_cast<const KorBrVertex*>(m)) {
      point = v->geometry();
      return true;
    }
    if (const auto* e = KorBrEdge::cast(m))
      if (e->start_point(point)) return true;
    if (const auto* c = dynamic_cast<const KorCgCurve*>(m)) {
      point = c->start_position();
      return true;
    }
  }
  return false;
}

// The direction of a direction container: a line or curve (start to end), an
// edge, or a plane's normal.
bool direction_of(const KorBtContainer* container, Kor3dVector& direction) {
  if (!container) return false;
  for (KorCgEntity* m : *container) {
    if (const auto* c = dynamic_cast<const KorCgCurve*>(m)) {
      direction = c->end_position() - c->start_position();
      if (direction.normalize()) return true;
    }
    if (const auto* e = KorBrEdge::cast(m)) {
      Kor3dPoint a, b;
      if (e->start_point(a) && e->end_point(b)) {
        direction = b - a;
        if (direction.normalize()) return true;
      }
    }
    if (const auto* p = dynamic_cast<const KorCgPlane*>(m)) {
      direction = p->u_axis() * p->v_axis();
      if (direction.normalize()) return true;
    }
  }
  return false;
}

struct SurfaceRef {
  const KorCgSurface* surface;
  const KorBrFace* face;
};
void surfaces_of(const KorArray<KorBtContainer*>& containers, std::vector<SurfaceRef>& out) {
  for (KorBtContainer* c : containers) {
    if (!c) continue;
    for (KorCgEntity* m : *c) {
      if (const auto* shell = dynamic_cast<const KorBrShell*>(m)) {
        for (std::size_t k = 0; k < shell->n_faces(); ++k) out.push_back({shell->face(k)->geometry(), shell->face(k)});
      } else if (const auto* face = dynamic_cast<const KorBrFace*>(m)) {
        out.push_back({face->geometry(), face});
      } else if (const auto* s = dynamic_cast<const KorCgSurface*>(m)) {
        out.push_back({s, nullptr});
      }
    }
  }
}

// A section frame: origin, x, y, z (z the section plane's normal).
struct Frame {
  Kor3dPoint o;
  Kor3dVector x, y, z;
  Kor3dPoint place(const Kor3dVector& q) const { return o + x * q.x() + y * q.y() + z * q.z(); }
  Kor3dVector local(const Kor3dPoint& p) const {
    const Kor3dVector d = p - o;
    return Kor3dVector(d % x, d % y, d % z);
  }
};

bool sweep_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Largest closest distance of the points to the surface, with its point.
double distance_to(const KorCgSurface* surface, const std::vector<Kor3dPoint>& points, Kor3dPoint& worst) {
  double maximum = 0.0;
  worst = points.empty() ? Kor3dPoint() : points.front();
  for (const Kor3dPoint& p : points) {
    KorUVPar uv;
    double d = 0.0;
    if (KelCgSrfDistPt(surface, p, 1e-10, uv, d).failed()) d = HUGE_VAL;
    if (d > maximum) {
      maximum = d;
      worst = p;
    }
  }
  return maximum;
}

// Largest closest distance of n samples of the curve to the surface, each
// searched from the surface parameter the curve sample was skinned at
// (u = station, v = fraction, before any domain mode); a sample no farther
// from that surface point than the largest so far cannot raise it.
double distance_along(const KorCgSurface* surface, const KorCurveStretch& c, int n, double u, bool reversed,
                      Kor3dPoint& worst) {
  double maximum = 0.0;
  worst = c.point(0.0);
  for (int j = 0; j < n; ++j) {
    const double f = static_cast<double>(j) / (n - 1);
    const Kor3dPoint p = c.point(f);
    const KorUVPar from(u, reversed ? 1.0 - f : f);
    // The distance to the surface point skinned there bounds the closest distance.
    if (surface->position(from).distance(p) <= maximum) continue;
    KorUVPar uv;
    double d = 0.0;
    if (KelCgSrfDistPt(surface, p, 1e-10, uv, d, from).failed()) d = HUGE_VAL;
    if (d > maximum) {
      maximum = d;
      worst = p;
    }
  }
  return maximum;
}

std::vector<Kor3dPoint> samples(const KorCurveStretch& c, int n) {
  std::vector<Kor3dPoint> out;
  for (int i = 0; i < n; ++i) out.push_back(c.point(static_cast<double>(i) / (n - 1)));
  return out;
}

void record(KorSweep::Deviation& d, double value, const Kor3dPoint& at) {
  d.values.append(value);
  d.positions.append(at);
  d.maximum = std::max(d.maximum, value);
}
}  // namespace

// The frame body read along its spine.
struct KorSweep::Impl {
  const KorCgSurface* frames = nullptr;
  std::vector<double> us;
  std::vector<Kor3dPoint> rail;
  bool set(const KorCgSurface* s) {
    frames = s;
    if (!s) return false;
    const double u0 = s->uv_min().u(), u1 = s->uv_max().u();
    for (int i = 0; i <= kRailSamples; ++i) {
      const double u = u0 + (u1 - u0) * i / kRailSamples;
      Kor3dPoint p;
      s->evaluate(KorUVPar(u, s->uv_min().v()), &p);
      us.push_back(u);
      rail.push_back(p);
    }
    return true;
  }
  // The frame whose spine point is nearest p, and that distance.
  bool frame_near(const Kor3dPoint& p, KorBtFrame& frame, double& distance) const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < rail.size(); ++i)
      if (rail[i].sq_distance(p) < rail[best].sq_distance(p)) best = i;
    double lo = us[best == 0 ? 0 : best - 1], hi = us[std::min(best + 1, us.size() - 1)];
    // The nearest spine point between the neighbouring samples: where the slope of the squared distance
    // changes sign, Newton steps from the nearest sample kept inside a shrinking bracket of that change
    // (halving it where a step would leave it); without a change, the nearer end.
    const double v = frames->uv_min().v();
    auto slope = [&](double u, double& value, double& derivative) {
      KorCgSurfaceJet jet;
      frames->evaluate_jet(KorUVPar(u, v), jet, 2);
      const Kor3dVector r = jet.position() - p, su = jet.partial(1, 0);
      value = r % su;
      derivative = su % su + r % jet.partial(2, 0);
      return r.length();
    };
    double flo = 0.0, fhi = 0.0, g = 0.0, dg = 0.0;
    const double dlo = slope(lo, flo, dg), dhi = slope(hi, fhi, dg);
    double u = us[best];
    if (!(flo < 0.0 && fhi > 0.0)) {
      u = flo >= 0.0 && fhi >= 0.0 ? lo : flo <= 0.0 && fhi <= 0.0 ? hi : (dlo <= dhi ? lo : hi);
    } else {
      for (int k = 0; k < 60; ++k) {
        slope(u, g, dg);
        if (g == 0.0) break;
        if (g < 0.0)
          lo = u;
        else
          hi = u;
        double next = dg > 0.0 ? u - g / dg : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const bool done = std::fabs(next - u) <= 1e-15 * (1.0 + std::fabs(u));
        u = next;
        if (done || hi - lo <= 1e-15 * (1.0 + std::fabs(u))) break;
      }
    }
    distance = slope(u, g, dg);
    return KorBt_moving_frame_at(frames, u, frame);
  }
};

KorSweep::KorSweep(int kernel_level, KorObjectDependency* recorder, KorBtContainer* result, KorBtContainer* temporary,
                   bool behaviour1, bool behaviour1_second)
    : level_(kernel_level),
      recorder_(recorder),
      result_(result),
      temporary_(temporary),
      behaviour1_(behaviour1),
      behaviour1_second_(behaviour1_second) {}
KorSweep::~KorSweep() = default;

void KorSweep::set_next_failure(int number) {
  if (number >= 0)
    g_sweep_failure.arm(number);
  else
    g_sweep_failure.disarm();
}
void KorSweep::set_run_observer(Observer observer, void* data) {
  g_sweep_observer = observer;
  g_sweep_observer_data = data;
}

void KorSweep::set_tolerance(double gap, double angle, double third, double min_kink) {
  gap_ = gap;
  angle_ = angle;
  third_ = third;
  kink_ = min_kink;
}
void KorSweep::tolerance(double& gap, double& angle, double& third, double& kink) const {
  gap = gap_;
  angle = angle_;
  third = third_;
  kink = kink_;
}
void KorSweep::guides(KorBtContainer* guide, double first, double second) {
  guide_ = guide;
  guide_first_ = first;
  guide_second_ = second;
}
void KorSweep::guide2s(KorBtContainer* guide, double first, double second) {
  guide2_ = guide;
  guide2_first_ = first;
  guide2_second_ = second;
}
void KorSweep::parameter(int behaviour4, int sweep_type, int adjust, const Kor3dPlane& profiles_plane, bool legacy5,
                         bool legacy7) {
  behaviour4_ = behaviour4;
  sweep_type_ = sweep_type;
  adjust_ = adjust;
  plane_ = profiles_plane;
  legacy5_ = legacy5;
  legacy7_ = legacy7;
}
void KorSweep::approximation(int shape, int spine_segmentation, int profile_segmentation) {
  shape_ = shape;
  spine_segmentation_ = spine_segmentation;
  profile_segmentation_ = profile_segmentation;
}
void KorSweep::approximation_types(int& shape, int& spine, int& profile) const {
  shape = shape_;
  spine = spine_segmentation_;
  profile = profile_segmentation_;
}

double KorSweep::deviation_curve(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = curve_.positions;
  values = curve_.values;
  return curve_.maximum;
}
double KorSweep::deviation_stringer(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = stringer_.positions;
  values = stringer_.values;
  return stringer_.maximum;
}
double KorSweep::deviation_trimming(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = trimming_.positions;
  values = trimming_.values;
  return trimming_.maximum;
}
double KorSweep::deviation_surf(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = surf_.positions;
  values = surf_.values;
  return surf_.maximum;
}

KorResult KorSweep::fail(int number, const char* message) {
  error_ = number;
  return KorBtErr::make_result(2, number, message);
}

KorResult KorSweep::run() {
  error_ = 0;
  curve_ = stringer_ = trimming_ = surf_ = Deviation();
  qualities_.clear();
  if (g_sweep_observer) g_sweep_observer(*this, g_sweep_observer_data);
  if (const std::optional<int> injected = g_sweep_failure.take()) {
    const int number = *injected;
    if (number == 0) return KorResult::failure("sweep: failure switch");
    return fail(number, "sweep: failure switch");
  }
  double tolerance =
      options_.use_deviation_tolerance() ? options_.get_tolerance() : KorGtApproximationOptions::default_tolerance();
  if (!std::isfinite(tolerance) || !(tolerance > 0.0)) tolerance = KorGtApproximationOptions::default_tolerance();
  const double gap = std::isfinite(gap_) && gap_ > 0.0 ? gap_ : 0.02;

  // Profiles.
  std::vector<KorCurveStretch> profiles;
  if (profiles_) {
    for (KorCgEntity* m : *profiles_) {
      KorBtContainer one;
      one.add_member(m);
      KorCurveStretch c;
      const bool ok = c.set(&one, 0.0, 1.0, 0);
      one.remove_member(m);
      if (!ok) {
        if (dynamic_cast<const KorCgCurve*>(m) || KorBrEdge::cast(m) || KorBrWire::cast(m))
          return fail(ProfileOffPlane, "a profile is degenerate");
        continue;
      }
      profiles.push_back(c);
      if (sweep_type_ != 0) break;
    }
  }
  if (profiles.empty() || (sweep_type_ == 0 && profiles.size() < 2)) return fail(ProfileOffPlane, "no usable profile");
  for (const KorCurveStretch& p : profiles) {
    KorArray<Kor3dPoint> pts;
    for (const Kor3dPoint& q : samples(p, 33)) pts.append(q);
    Kor3dPlane fitted;
    double deviation = 0.0;
    if (KelCgPlaneFit(pts, fitted, &deviation).ok() && deviation > gap)
      return fail(ProfileOffPlane, "a profile does not lie in a plane");
  }

  int n_v = kMinProfileSamples;
  for (const KorCurveStretch& p : profiles) n_v = std::max(n_v, count_for(turning_of(p), kMinProfileSamples));

  std::vector<Kor3dPoint> grid;
  int n_u = 0;
  std::unique_ptr<KorCgSplineSurface> surface;
  std::vector<double> stationOfProfile;  // u fraction of each profile's station
  std::vector<bool> profileReversed(profiles.size(), false);
  double betweenStations = 0.0;  // guided sweep: the largest distance of the exact sections between stations
  Kor3dPoint betweenStationsAt;

  if (sweep_type_ == 0) {
    // Skin through the profiles, each running like the one before.
    std::vector<bool>& reversed = profileReversed;
    for (std::size_t k = 1; k < profiles.size(); ++k) {
      const Kor3dPoint s0 = profiles[k - 1].point(reversed[k - 1] ? 1.0 : 0.0);
      const Kor3dPoint e0 = profiles[k - 1].point(reversed[k - 1] ? 0.0 : 1.0);
      const Kor3dPoint s1 = profiles[k].point(0.0), e1 = profiles[k].point(1.0);
      reversed[k] = s1.distance(e0) + e1.distance(s0) < s1.distance(s0) + e1.distance(e0) - 1e-12;
    }
    n_u = static_cast<int>(profiles.size());
    for (int pass = 0; pass < kSweepRefinements; ++pass) {
      grid.clear();
      for (std::size_t k = 0; k < profiles.size(); ++k)
        for (int j = 0; j < n_v; ++j) {
          const double f = static_cast<double>(j) / (n_v - 1);
          grid.push_back(profiles[k].point(reversed[k] ? 1.0 - f : f));
        }
      surface.reset(korbt_skin(grid, n_u, n_v));
      if (!surface) return fail(SelfIntersecting, "the sections cannot be skinned");
      double worst = 0.0;
      for (std::size_t k = 0; k < profiles.size(); ++k) {
        Kor3dPoint at;
        worst = std::max(worst, distance_along(surface.get(), profiles[k], 2 * n_v - 1,
                                               static_cast<double>(k) / (n_u - 1), reversed[k], at));
      }
      if (worst <= tolerance || n_v >= kSweepMaxSamples) break;
      n_v = std::min(kSweepMaxSamples, 2 * n_v - 1);
    }
    for (int k = 0; k < n_u; ++k) stationOfProfile.push_back(static_cast<double>(k) / (n_u - 1));
  } else {
    // Guide and frames.
    KorCurveStretch guide;
    const int trim = guide_first_ == 0.0 && guide_second_ == 1.0 ? 0 : 1;
    if (!guide.set(guide_, guide_first_, guide_second_, trim))
      return fail(FramesNotAlongGuide, "the guide or its stretch is unusable");
    Impl frames;
    if (!frames.set(KorBt_moving_frame_surface(frames_))) return fail(FramesNotAlongGuide, "no frame strip");
    std::vector<SurfaceRef> attachSurfaces, touchSurfaces;
    surfaces_of(att_srfs_, attachSurfaces);
    surfaces_of(tch_srfs_, touchSurfaces);
    Kor3dVector planeNormal = plane_.normal().vector();
    const bool parallelSections = adjust_ == 2 && planeNormal.normalize();

    // The section frame at guide fraction g.
    std::vector<double> attachAngles(attachSurfaces.size(), 0.0);
    auto frame_at = [&](double g, Frame& out, int& number) {
      const Kor3dPoint p = guide.point(g);
      KorBtFrame f;
      double distance = 0.0;
      if (!frames.frame_near(p, f, distance) || distance > gap) {
        number = FramesNotAlongGuide;
        return false;
      }
      // The guide's own tangent: the frame body gives the x axis only.
      Kor3dVector z = f.tangent;
      Kor3dVector t;
      if (guide.tangent(g, t)) z = t;
      Kor3dVector x = f.x - z * (f.x % z);
      if (!x.normalize()) {
        number = FramesNotAlongGuide;
        return false;
      }
      if (!attachSurfaces.empty()) {
        double best = -1.0;
        Kor3dVector normal;
        std::size_t which = 0;
        for (std::size_t k = 0; k < attachSurfaces.size(); ++k) {
          KorUVPar uv;
          double d = 0.0;
          if (KelCgSrfDistPt(attachSurfaces[k].surface, p, 1e-10, uv, d).failed()) continue;
          Kor3dVector n;
          const bool ok = attachSurfaces[k].face ? attachSurfaces[k].face->oriented_normal(uv, n)
                                                 : attachSurfaces[k].surface->normal(uv, n);
          if (ok && (best < 0.0 || d < best)) {
            best = d;
            normal = n;
            which = k;
          }
        }
        Kor3dVector v = normal - z * (normal % z);
        if (best < 0.0 || !v.normalize()) {
          number = ConstraintUnreachable;
          return false;
        }
        x = v;
        attachAngles[which] = std::max(attachAngles[which], x.angle(normal - z * (normal % z)));
      }
      if (parallelSections) {
        z = planeNormal;
        Kor3dVector v = x - z * (x % z);
        if (!v.normalize()) v = (f.tangent - z * (f.tangent % z)).normalized();
        if (v.length() < 0.5) {
          number = ConstraintUnreachable;
          return false;
        }
        x = v;
      }
      out = {p, x, z * x, z};
      return true;
    };

    // Attach point and the profile's local coordinates.
    const KorCurveStretch& profile = profiles.front();
    Kor3dPoint attach;
    double a = 0.0, attachDistance = 0.0;
    if (att_pnt_flag_ && point_of(att_pnt_, attach)) {
      if (!guide.closest(attach, a, attachDistance) || attachDistance > gap)
        return fail(AttachOffGuide, "the attach point lies off the guide");
    } else {
      // The profile samples nearest the guide's samples first; the exact closest points only for the
      // few best of them.
      const std::vector<Kor3dPoint> onProfile = samples(profile, 129), onGuide = samples(guide, 257);
      std::vector<std::pair<double, std::size_t>> coarse;
      for (std::size_t i = 0; i < onProfile.size(); ++i) {
        double nearest = HUGE_VAL;
        for (const Kor3dPoint& p : onGuide) nearest = std::min(nearest, p.sq_distance(onProfile[i]));
        coarse.emplace_back(nearest, i);
      }
      const std::size_t keep = std::min<std::size_t>(4, coarse.size());
      std::partial_sort(coarse.begin(), coarse.begin() + static_cast<std::ptrdiff_t>(keep), coarse.end());
      double best = -1.0;
      for (std::size_t k = 0; k < keep; ++k) {
        double g = 0.0, d = 0.0;
        if (guide.closest(onProfile[coarse[k].second], g, d) && (best < 0.0 || d < best)) {
          best = d;
          a = g;
        }
      }
    }
    Frame start;
    int number = 0;
    if (!frame_at(a, start, number)) return fail(number, "no frame at the attach point");

    // The profile's in-plane turn by the attach direction.
    double turn = 0.0;
    Kor3dVector direction;
    if (att_vec_flag_ && direction_of(att_vec_, direction)) {
      const double dx = direction % start.x, dy = direction % start.y;
      if (std::hypot(dx, dy) > 1e-9) turn = -std::atan2(dy, dx);
    }
    auto local_at = [&](const Kor3dPoint& q) {
      const Kor3dVector l = start.local(q);
      return Kor3dVector(std::cos(turn) * l.x() - std::sin(turn) * l.y(),
                         std::sin(turn) * l.x() + std::cos(turn) * l.y(), l.z());
    };
    auto local_profile = [&](int n) {
      std::vector<Kor3dVector> out;
      for (const Kor3dPoint& q : samples(profile, n)) out.push_back(local_at(q));
      return out;
    };

    // Second guide crossing of a section plane: local coordinates.
    KorCurveStretch second;
    const bool hasSecond = guide2_ && second.set(guide2_, guide2_first_, guide2_second_,
                                                 guide2_first_ == 0.0 && guide2_second_ == 1.0 ? 0 : 1);
    if (guide2_ && !guide2_->empty() && !hasSecond) return fail(ConstraintUnreachable, "the second guide is unusable");
    auto crossing = [&](const Frame& f, Kor3dVector& local) {
      constexpr int kProbe = 256;
      double bestDistance = -1.0;
      auto h = [&](double s) { return (second.point(s) - f.o) % f.z; };
      double previous = h(0.0);
      for (int i = 1; i <= kProbe; ++i) {
        double lo = static_cast<double>(i - 1) / kProbe, hi = static_cast<double>(i) / kProbe;
        const double value = h(hi);
        if ((previous <= 0.0 && value >= 0.0) || (previous >= 0.0 && value <= 0.0)) {
          double hl = h(lo);
          for (int k = 0; k < 60; ++k) {
            const double mid = 0.5 * (lo + hi), hm = h(mid);
            if ((hl <= 0.0) == (hm <= 0.0)) {
              lo = mid;
              hl = hm;
            } else {
              hi = mid;
            }
          }
          const Kor3dPoint p = second.point(0.5 * (lo + hi));
          const double d = p.distance(f.o);
          if (bestDistance < 0.0 || d < bestDistance) {
            bestDistance = d;
            local = f.local(p);
          }
        }
        previous = value;
      }
      return bestDistance >= 0.0;
    };
    Kor3dVector secondReference;
    if (hasSecond) {
      if (!crossing(start, secondReference) || std::hypot(secondReference.x(), secondReference.y()) < 1e-9)
        return fail(ConstraintUnreachable, "the second guide does not cross the first section");
      // In the turned profile coordinates.
      secondReference =
          Kor3dVector(std::cos(turn) * secondReference.x() - std::sin(turn) * secondReference.y(),
                      std::sin(turn) * secondReference.x() + std::cos(turn) * secondReference.y(), secondReference.z());
    }
    // Touch reference: the profile point nearest the first touch surface.
    Kor3dVector touchReference;
    if (!touchSurfaces.empty()) {
      double best = -1.0;
      const std::vector<Kor3dVector> local = local_profile(129);
      for (const Kor3dVector& l : local) {
        KorUVPar uv;
        double d = 0.0;
        if (KelCgSrfDistPt(touchSurfaces[0].surface, start.place(l), 1e-10, uv, d).ok() && (best < 0.0 || d < best)) {
          best = d;
          touchReference = l;
        }
      }
      if (best < 0.0 || std::hypot(touchReference.x(), touchReference.y()) < 1e-9)
        return fail(ConstraintUnreachable, "no touch reference on the profile");
    }
    // Touch point: its station and scale.
    double touchStation = 0.0, touchScale = 1.0;
    bool touchPoint = false;
    if (tch_pnt_flag_) {
      Kor3dPoint tp;
      double d = 0.0;
      Frame f;
      if (!point_of(tch_pnt_, tp) || !guide.closest(tp, touchStation, d) || !frame_at(touchStation, f, number))
        return fail(ConstraintUnreachable, "the touch point cannot be reached");
      const Kor3dVector l = f.local(tp);
      const double radius = std::hypot(l.x(), l.y());
      double bestCos = -2.0, reference = 0.0;
      for (const Kor3dVector& q : local_profile(257)) {
        const double r = std::hypot(q.x(), q.y());
        if (r < 1e-12 || radius < 1e-12) continue;
        const double c = (q.x() * l.x() + q.y() * l.y()) / (r * radius);
        if (c > bestCos) {
          bestCos = c;
          reference = r;
        }
      }
      if (reference <= 0.0) return fail(ConstraintUnreachable, "the touch point cannot be reached");
      touchScale = radius / reference;
      touchPoint = true;
    }

    // The exact section at guide fraction g: the profile's local points placed by the frame there, scaled
    // and turned by the constraints; false with the error number and message when a constraint fails.
    const char* why = "";
    auto section_at = [&](double g, const std::vector<Kor3dVector>& local, std::vector<Kor3dPoint>& out, Frame& f) {
      if (!frame_at(g, f, number)) {
        why = "no frame at a station";
        return false;
      }
      double scale = 1.0, rotation = 0.0;
      if (hasSecond) {
        Kor3dVector target;
        number = ConstraintUnreachable;
        if (!crossing(f, target)) {
          why = "the second guide misses a section";
          return false;
        }
        const double r0 = std::hypot(secondReference.x(), secondReference.y());
        const double r1 = std::hypot(target.x(), target.y());
        if (r1 < 1e-9) {
          why = "the second guide meets the guide";
          return false;
        }
        scale = r1 / r0;
        rotation = std::atan2(target.y(), target.x()) - std::atan2(secondReference.y(), secondReference.x());
      }
      if (!touchSurfaces.empty()) {
        const Kor3dVector ray = f.x * touchReference.x() + f.y * touchReference.y();
        double best = -1.0;
        for (const SurfaceRef& s : touchSurfaces) {
          KorArray<KelCgLineSrfHit> hits;
          if (KelCgSrfIntersectLine(s.surface, Kor3dLine(f.o, ray), 1e-10, hits).failed()) continue;
          for (const KelCgLineSrfHit& hit : hits)
            if (hit.s > 1e-9 && (best < 0.0 || hit.s < best)) best = hit.s;
        }
        if (best < 0.0) {
          number = ConstraintUnreachable;
          why = "a touch surface is out of reach";
          return false;
        }
        scale *= best;
      }
      if (touchPoint)
        scale *= touchStation > 0.0 ? 1.0 + (touchScale - 1.0) * std::min(1.0, g / touchStation) : touchScale;
      const double c = std::cos(rotation), s = std::sin(rotation);
      for (const Kor3dVector& q : local)
        out.push_back(f.place(Kor3dVector(scale * (c * q.x() - s * q.y()), scale * (s * q.x() + c * q.y()), q.z())));
      return true;
    };

    int n_g = std::max(count_for(turning_of(guide), kMinSections), kMinSections);
    std::vector<Frame> placed;
    double between = 0.0;
    Kor3dPoint betweenAt;
    for (int pass = 0; pass < kSweepGuidedRefinements; ++pass) {
      grid.clear();
      placed.clear();
      const std::vector<Kor3dVector> local = local_profile(n_v);
      for (int i = 0; i < n_g; ++i) {
        const double g = static_cast<double>(i) / (n_g - 1);
        Frame f;
        if (!section_at(g, local, grid, f)) return fail(number, why);
        placed.push_back(f);
      }
      for (const Kor3dPoint& p : grid)
        if (!sweep_finite(p) || p.out_of_range()) return fail(SelfIntersecting, "a section leaves model space");
      // Consecutive sections must not cross.
      for (int i = 0; i + 1 < n_g; ++i) {
        const Kor3dVector along = guide.point(static_cast<double>(i + 1) / (n_g - 1)) - placed[i].o;
        if (std::fabs(along.normalized() % placed[i].z) < 0.5) continue;  // sections along the guide
        const Kor3dVector axis = placed[i].z * ((along % placed[i].z) > 0.0 ? 1.0 : -1.0);
        for (int j = 0; j < n_v; ++j)
          if (((grid[(i + 1) * n_v + j] - grid[i * n_v + j]) % (axis + placed[i + 1].z * (axis % placed[i + 1].z))) <=
              0.0)
            return fail(SelfIntersecting, "consecutive sections cross");
      }
      n_u = n_g;
      surface.reset(korbt_skin(grid, n_u, n_v));
      if (!surface) return fail(SelfIntersecting, "the sections cannot be skinned");
      // The profile at its station against the surface (between its samples).
      Kor3dPoint at;
      const double worst = distance_along(surface.get(), profile, 2 * n_v - 1, a, false, at);
      // Between the stations: the exact sections at the middle of every span, at the profile's samples
      // and halfway between them, against the surface (each searched from where it was skinned).
      // The end spans (in both directions) are sampled more densely: there the interpolation's error
      // peaks off their middle.
      between = 0.0;
      betweenAt = at;
      // Fractions of span i of n: the middle, the quarters in the second span from either end, every
      // eighth in the end spans.
      auto span_fractions = [](int i, int n) {
        std::vector<double> out;
        const int from_end = std::min(i, n - 1 - i);
        const int steps = from_end == 0 ? 8 : from_end == 1 ? 4 : 2;
        for (int k = 1; k < steps; ++k) out.push_back(static_cast<double>(k) / steps);
        return out;
      };
      std::vector<double> fractions;
      for (int j = 0; j + 1 < n_v; ++j)
        for (double f : span_fractions(j, n_v - 1)) fractions.push_back((j + f) / (n_v - 1));
      std::vector<Kor3dVector> dense;
      for (double f : fractions) dense.push_back(local_at(profile.point(f)));
      std::vector<Kor3dPoint> exact;
      // A pass whose stations will double anyway stops measuring once a section misses the tolerance.
      const bool refinable = n_g < kSweepMaxSamples && pass + 1 < kSweepGuidedRefinements;
      for (int i = 0; i + 1 < n_g && !(refinable && between > tolerance); ++i)
        for (double h : span_fractions(i, n_g - 1)) {
          const double g = (i + h) / (n_g - 1);
          Frame f;
          exact.clear();
          if (!section_at(g, dense, exact, f)) return fail(number, why);
          for (std::size_t j = 0; j < exact.size(); ++j) {
            // The distance to the surface point skinned there bounds the closest distance: only a point
            // farther from it than the largest distance so far needs its closest point.
            if (surface->position(KorUVPar(g, fractions[j])).distance(exact[j]) <= between) continue;
            KorUVPar uv;
            double d = 0.0;
            if (KelCgSrfDistPt(surface.get(), exact[j], 1e-10, uv, d, KorUVPar(g, fractions[j])).failed()) d = HUGE_VAL;
            if (d > between) {
              between = d;
              betweenAt = exact[j];
            }
          }
        }
      const bool across = worst <= tolerance, along = between <= tolerance;
      if ((across && along) || (n_v >= kSweepMaxSamples && n_g >= kSweepMaxSamples)) break;
      // The profile's samples grow where the sections miss their own profile (in the first passes only,
      // as for a skin), the stations where the surface misses the sections between them (up to their
      // cap); a pass that would change nothing ends the refinement with the deviation reported.
      const int previous_v = n_v, previous_g = n_g;
      if (!across && pass + 1 < kSweepRefinements) n_v = std::min(kSweepMaxSamples, 2 * n_v - 1);
      if (!along) n_g = std::min(kSweepMaxSamples, 2 * n_g - 1);
      if (n_v == previous_v && n_g == previous_g) break;
    }
    stationOfProfile.push_back(a);
    betweenStations = between;
    betweenStationsAt = betweenAt;

    // Guide, second guide, touch and attach deviations.
    {
      Kor3dPoint at;
      record(stringer_, distance_to(surface.get(), samples(guide, kDeviationSamples), at), at);
      if (hasSecond) record(trimming_, distance_to(surface.get(), samples(second, kDeviationSamples), at), at);
    }
    for (const SurfaceRef& s : touchSurfaces) {
      double nearest = -1.0;
      Kor3dPoint at;
      for (int i = 0; i < n_u; i += std::max(1, n_u / 32))
        for (int j = 0; j < n_v; j += std::max(1, n_v / 32)) {
          KorUVPar uv;
          double d = 0.0;
          const Kor3dPoint p = grid[i * n_v + j];
          if (KelCgSrfDistPt(s.surface, p, 1e-10, uv, d).ok() && (nearest < 0.0 || d < nearest)) {
            nearest = d;
            at = p;
          }
        }
      record(surf_, std::max(nearest, 0.0), at);
    }
    for (std::size_t k = 0; k < attachSurfaces.size(); ++k) record(surf_, attachAngles[k], guide.point(0.0));
  }

  // Profile deviations at their stations; a guided sweep's profile also counts the sections between
  // the stations, so that its value bounds the surface's distance from the exact swept profile.
  for (std::size_t k = 0; k < profiles.size(); ++k) {
    Kor3dPoint at;
    double value = distance_along(surface.get(), profiles[k], 2 * n_v - 1, stationOfProfile[k],
                                  sweep_type_ == 0 && profileReversed[k], at);
    if (sweep_type_ != 0 && betweenStations > value) {
      value = betweenStations;
      at = betweenStationsAt;
    }
    record(curve_, value, at);
  }

  // The largest measured distance from the exact swept profiles: the quality check of the caller sees a
  // result that misses the tolerance. (The guide need not lie on the surface: it does not count.)
  qualities_.set_g0_deviation(curve_.maximum);

  if (domain_mode_ == 1 && korgt_apply_domain_mode(*surface, 1).failed())
    return fail(SelfIntersecting, "the surface collapses");
  if (result_) {
    KorArray<KorBrFace*> faces;
    faces.append(new KorBrFace(surface.release(), true));
    result_->add_member(new KorBrShell(faces, gap, gap));
  }
  return KorResult();
}
