// KorSweep: sections placed by moving frames along a guide, or profiles,
// skinned into one B-spline surface. This file: the operator's settings, the
// profiles, the skin through them and the result; the sweep along a guide is
// KorSweepGuided.cpp (the steps both share: KorSweepSteps.h).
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
#include "KorBrWire.h"
#include "KorBtCurveStretch.h"
#include "KorBtOperator.h"
#include "KorBtSkin.h"
#include "KorCgCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorFailureSwitch.h"
#include "KorGtDomainMode.h"
#include "KorSbQrtBSpline.h"
#include "KorSweepSteps.h"

namespace {
// Builds one spline surface either through several profiles or by carrying one profile along a
// guide, and measures how far it strays from them. The setters only store values; run reads them,
// so they must come first. It collects the profiles, picks a sample count from how much they bend,
// and has the surface built by skin_profiles or sweep_along_guide. Both fill the same Swept, from
// which the deviations are recorded before hand_over gives the surface away. The failure switch
// and the observer belong to the process, not to one sweep.
KorFailureSwitch<int> g_sweep_failure;  // armed with 0 or a KorBtErr number
KorSweep::Observer g_sweep_observer = nullptr;
void* g_sweep_observer_data = nullptr;
}  // namespace

namespace korsweep {
// Adds up the angles between successive tangents at 129 places, so bends in opposite directions
// add rather than cancel: a half circle gives about pi, an S of two half circles about two pi. A
// place without a tangent is passed over, and the next angle spans it.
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

// One span for each started kSweepSampleTurn of turning, plus one for the closing point: a turning
// of 3.2 times that step gives 4 spans and 5 points, then held between minimum and the cap.
int count_for(double turning, int minimum) {
  return std::clamp(static_cast<int>(std::ceil(turning / kSweepSampleTurn)) + 1, minimum, kSweepMaxSamples);
}

// Largest closest distance from n points of the curve to the surface, with its point in worst. The
// curve is expected at surface parameter u, running backwards there when reversed. n must be at
// least 2.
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
    // A failed search counts as infinitely far, so it can never pass for a met tolerance.
    if (KelCgSrfDistPt(surface, p, 1e-10, uv, d, from).failed()) d = HUGE_VAL;
    if (d > maximum) {
      maximum = d;
      worst = p;
    }
  }
  return maximum;
}

// Both ends are included, so n must be at least 2; 33 points lie 1/32 apart.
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
}  // namespace korsweep

using korsweep::count_for;
using korsweep::distance_along;
using korsweep::kMinProfileSamples;
using korsweep::kSweepMaxSamples;
using korsweep::kSweepRefinements;
using korsweep::record;
using korsweep::samples;
using korsweep::turning_of;

KorSweep::KorSweep(int kernel_level, KorObjectDependency* recorder, KorBtContainer* result, KorBtContainer* temporary,
                   bool behaviour1, bool behaviour1_second)
    : level_(kernel_level),
      recorder_(recorder),
      result_(result),
      temporary_(temporary),
      behaviour1_(behaviour1),
      behaviour1_second_(behaviour1_second) {}
KorSweep::~KorSweep() = default;

// Zero is a valid number to arm with and makes run fail without an error number; a negative one
// disarms.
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

// Stored unchecked; run replaces a gap that is not finite and positive by 0.02.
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
// The two values are fractions of the guide; 0 and 1 take all of it.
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
// Sweep type 0 skins through the profiles, any other type follows the guide. An adjust of 2 keeps
// a guided sweep's sections parallel to the given plane.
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
// Holds a distance for each touch surface, followed by an angle for each attach surface.
double KorSweep::deviation_surf(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = surf_.positions;
  values = surf_.values;
  return surf_.maximum;
}

// Keeps the number in error_ as well as in the result, so both tell the same failure.
KorResult KorSweep::fail(int number, const char* message) {
  error_ = number;
  return KorBtErr::make_result(2, number, message);
}

// The profiles (one for a guided sweep), each a usable curve in a plane.
KorResult KorSweep::Impl::read_profiles(KorSweep& op, double gap, std::vector<KorCurveStretch>& profiles) {
  if (op.profiles_) {
    for (KorCgEntity* m : *op.profiles_) {
      KorBtContainer one;
      one.add_member(m);
      KorCurveStretch c;
      const bool ok = c.set(&one, 0.0, 1.0, 0);
      // The member is only lent to the local container and is taken out again on success and
      // failure alike.
      one.remove_member(m);
      if (!ok) {
        // A curve, edge or wire that cannot be used is an error; other entities are passed over.
        if (dynamic_cast<const KorCgCurve*>(m) || KorBrEdge::cast(m) || KorBrWire::cast(m))
          return op.fail(ProfileOffPlane, "a profile is degenerate");
        continue;
      }
      profiles.push_back(c);
      // A guided sweep takes the first usable profile and ignores the rest.
      if (op.sweep_type_ != 0) break;
    }
  }
  if (profiles.empty() || (op.sweep_type_ == 0 && profiles.size() < 2))
    return op.fail(ProfileOffPlane, "no usable profile");
  for (const KorCurveStretch& p : profiles) {
    KorArray<Kor3dPoint> pts;
    for (const Kor3dPoint& q : samples(p, 33)) pts.append(q);
    Kor3dPlane fitted;
    double deviation = 0.0;
    // Only a plane that was found and is missed by more than gap refuses the profile; a fit that
    // fails does not.
    if (KelCgPlaneFit(pts, fitted, &deviation).ok() && deviation > gap)
      return op.fail(ProfileOffPlane, "a profile does not lie in a plane");
  }
  return KorResult();
}

// Skin through the profiles, each running like the one before; the profile samples double until the
// surface meets the profiles between them.
KorResult KorSweep::Impl::skin_profiles(KorSweep& op, const std::vector<KorCurveStretch>& profiles, double tolerance,
                                        Swept& swept) {
  std::vector<bool>& reversed = swept.profileReversed;
  for (std::size_t k = 1; k < profiles.size(); ++k) {
    const Kor3dPoint s0 = profiles[k - 1].point(reversed[k - 1] ? 1.0 : 0.0);
    const Kor3dPoint e0 = profiles[k - 1].point(reversed[k - 1] ? 0.0 : 1.0);
    const Kor3dPoint s1 = profiles[k].point(0.0), e1 = profiles[k].point(1.0);
    // Reversed when joining start to end is shorter than start to start. If the previous profile
    // runs from 0 to 10 and this one, 1 beside it, from 10 to 0, the sums are 2 against about 20,
    // so it is turned. The comparison uses the previous profile as already turned, which carries
    // one direction through all of them. The small margin keeps ties, such as closed profiles, as
    // they are.
    reversed[k] = s1.distance(e0) + e1.distance(s0) < s1.distance(s0) + e1.distance(e0) - 1e-12;
  }
  int& n_u = swept.n_u;
  int& n_v = swept.n_v;
  n_u = static_cast<int>(profiles.size());
  for (int pass = 0; pass < kSweepRefinements; ++pass) {
    swept.grid.clear();
    for (std::size_t k = 0; k < profiles.size(); ++k)
      for (int j = 0; j < n_v; ++j) {
        const double f = static_cast<double>(j) / (n_v - 1);
        swept.grid.push_back(profiles[k].point(reversed[k] ? 1.0 - f : f));
      }
    swept.surface.reset(korbt_skin(swept.grid, n_u, n_v));
    if (!swept.surface) return op.fail(SelfIntersecting, "the sections cannot be skinned");
    double worst = 0.0;
    for (std::size_t k = 0; k < profiles.size(); ++k) {
      Kor3dPoint at;
      // With 2 * n_v - 1 points every second one is a grid point and the others lie halfway
      // between, where the skin is free to stray.
      worst = std::max(worst, distance_along(swept.surface.get(), profiles[k], 2 * n_v - 1,
                                             static_cast<double>(k) / (n_u - 1), reversed[k], at));
    }
    // Reaching the cap is no failure: the surface is kept and its deviation reported.
    if (worst <= tolerance || n_v >= kSweepMaxSamples) break;
    // Halves the spacing and keeps the old sample places: 9 points become 17, then 33.
    n_v = std::min(kSweepMaxSamples, 2 * n_v - 1);
  }
  for (int k = 0; k < n_u; ++k) swept.stationOfProfile.push_back(static_cast<double>(k) / (n_u - 1));
  return KorResult();
}

// Profile deviations at their stations; a guided sweep's profile also counts the sections between the
// stations, so that its value bounds the surface's distance from the exact swept profile.
void KorSweep::Impl::record_profile_deviations(KorSweep& op, const std::vector<KorCurveStretch>& profiles,
                                               const Swept& swept) {
  for (std::size_t k = 0; k < profiles.size(); ++k) {
    Kor3dPoint at;
    double value = distance_along(swept.surface.get(), profiles[k], 2 * swept.n_v - 1, swept.stationOfProfile[k],
                                  op.sweep_type_ == 0 && swept.profileReversed[k], at);
    // If the profile itself is off by 0.001 but a section between stations by 0.004, then 0.004
    // and that section's point are recorded.
    if (op.sweep_type_ != 0 && swept.betweenStations > value) {
      value = swept.betweenStations;
      at = swept.betweenStationsAt;
    }
    record(op.curve_, value, at);
  }
}

// The domain mode applied and the surface handed to the result as a one-face shell.
KorResult KorSweep::Impl::hand_over(KorSweep& op, Swept& swept, double gap) {
  if (op.domain_mode_ == 1 && korgt_apply_domain_mode(*swept.surface, 1).failed())
    return op.fail(SelfIntersecting, "the surface collapses");
  if (op.result_) {
    KorArray<KorBrFace*> faces;
    // The surface leaves swept here, so whatever measures it must run earlier. Without a result
    // container it stays in swept and is freed with it.
    faces.append(new KorBrFace(swept.surface.release(), true));
    op.result_->add_member(new KorBrShell(faces, gap, gap));
  }
  return KorResult();
}

KorResult KorSweep::run() {
  error_ = 0;
  // Cleared before anything can fail, so a failed run shows no values of an earlier one.
  curve_ = stringer_ = trimming_ = surf_ = Deviation();
  qualities_.clear();
  // Called before the switch is read, so a failure armed by the observer hits this same run.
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

  std::vector<KorCurveStretch> profiles;
  KorResult r = Impl::read_profiles(*this, gap, profiles);
  if (r.failed()) return r;

  Impl::Swept swept;
  swept.n_v = kMinProfileSamples;
  // The grid is rectangular, so the profile that bends most sets the sample count for all.
  for (const KorCurveStretch& p : profiles)
    swept.n_v = std::max(swept.n_v, count_for(turning_of(p), kMinProfileSamples));
  // skin_profiles writes these flags by index and leaves the first one false, so the size must be
  // set here.
  swept.profileReversed.assign(profiles.size(), false);
  r = sweep_type_ == 0 ? Impl::skin_profiles(*this, profiles, tolerance, swept)
                       : Impl::sweep_along_guide(*this, profiles.front(), tolerance, gap, swept);
  if (r.failed()) return r;

  Impl::record_profile_deviations(*this, profiles, swept);
  // The largest measured distance from the exact swept profiles: the quality check of the caller sees a
  // result that misses the tolerance. (The guide need not lie on the surface: it does not count.)
  qualities_.set_g0_deviation(curve_.maximum);
  return Impl::hand_over(*this, swept, gap);
}
