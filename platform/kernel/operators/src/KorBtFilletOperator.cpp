// KorBtFilletOperator: the rolling ball between two supports and a limit, its
// sections skinned into the fillet, the supports trimmed and sewn to it.
#include "KorBtFilletOperator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorBtFilletOperatorInternal.h"
#include "KorBtShellTrimOperator.h"
#include "KorBtSkin.h"
#include "KorCgCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorFailureSwitch.h"
#include "KorGoldenSection.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
// The failure the switch asks for: its condition and indicator, and whether
// it comes at the merge of the results instead of the run.
struct FilletInjectedFailure {
  // An indicator of 0 or below stands for none: fail() and build_results() append just positive
  // ones to the error's indicator list.
  int condition = 0, indicator = 0;
  bool at_merge = false;
};
// The switch is not held per operator: the failure goes to whichever operator first reaches the
// matching check, check_settings() for a run failure or build_results() for one with at_merge set.
KorFailureSwitch<FilletInjectedFailure> g_fillet_failure;
KorBtFilletOperator::Observer g_fillet_observer = nullptr;
void* g_fillet_observer_data = nullptr;

}  // namespace

// The three shells are borrowed: the operator does not delete them. They must outlive the later
// getters as well as the run, because build_results() clones the supports and the limit when
// results are first asked for.
KorBtFilletOperator::KorBtFilletOperator(KorBrShell* support1, KorBrShell* support2, KorBrShell* limit,
                                         KorObjectDependency* recorder, double offset, bool change_support1,
                                         bool change_support2, bool change_limit)
    : shells_{support1, support2, limit}, offset_(offset), change_{change_support1, change_support2, change_limit} {
  set_dependency_recorder(recorder);
}

KorBtFilletOperator::~KorBtFilletOperator() {
  clear_results();
}

// These members own their shells and entities until fillet_hand_over() moves them to a caller and
// empties the list, so nothing given away is deleted here. Resetting results_built_ lets the next
// getter build again instead of repeating the stored outcome.
void KorBtFilletOperator::clear_results() {
  delete fillet_;
  fillet_ = nullptr;
  for (KorBrShell* s : trimmed_) delete s;
  for (KorBrShell* s : merged_) delete s;
  for (KorCgEntity* e : intermediate_) delete e;
  trimmed_.clear();
  merged_.clear();
  intermediate_.clear();
  results_built_ = false;
}

// A negative condition disarms the switch, so a failure that no run has taken can be withdrawn; 0
// and above arm it.
void KorBtFilletOperator::set_next_failure(int condition, int indicator, bool at_merge) {
  if (condition >= 0)
    g_fillet_failure.arm({condition, indicator, at_merge});
  else
    g_fillet_failure.disarm();
}

// The observer is called in perform_operation() after the old results are cleared and before
// check_settings(), so it also sees runs whose settings are then refused. The data pointer is
// passed back untouched.
void KorBtFilletOperator::set_run_observer(Observer observer, void* data) {
  g_fillet_observer = observer;
  g_fillet_observer_data = data;
}

void KorBtFilletOperator::set_extend(bool first, bool second) {
  extend_[0] = first;
  extend_[1] = second;
}
void KorBtFilletOperator::set_match_edgecurves(bool first, bool second) {
  match_[0] = first;
  match_[1] = second;
}
// Any shell index other than the two supports is ignored without an error. Quality 4 makes the run
// build and check that side with matching curvature, and 6 is refused by check_settings().
void KorBtFilletOperator::set_continuity_to_shell(int shell, int quality) {
  if (shell == 0 || shell == 1) quality_[shell] = quality;
}
// The flag tells a radius of 0 from one that was not set. The value is stored as given;
// check_settings() refuses a negative or non-finite one at the next run.
void KorBtFilletOperator::set_midradius(double radius) {
  has_min_radius_ = true;
  min_radius_ = radius;
}
// With both flags off, build_results() cuts and sews nothing and the bare fillet becomes the
// merged result.
void KorBtFilletOperator::set_trim_underlying_shell(int shell, bool trim) {
  if (shell == 0 || shell == 1) trim_[shell] = trim;
}

// When no support is trimmed, build_results() moves the fillet shell into merged_, hence the
// second look there. The pointer is borrowed and ends with the shell, at the latest when the next
// run clears the results. Once that merged shell has been handed over, the answer is null.
const KorCgSurface* KorBtFilletOperator::fillet_surface() const {
  if (fillet_ && fillet_->n_faces() > 0) return fillet_->face(0)->geometry();
  if (!merged_.empty() && merged_[0]->n_faces() > 0) return merged_[0]->face(0)->geometry();
  return nullptr;
}

// Stations and results are dropped together, so a failed run leaves no fillet for build_results()
// to merge. The result is returned so that a caller can write return fail(...) in one step.
KorResult KorBtFilletOperator::fail(int condition, int indicator, const char* message) {
  error_.number = condition;
  error_.indicators.clear();
  if (indicator > 0) error_.indicators.push_back(indicator);
  stations_.clear();
  clear_results();
  return KorBtErr::make_result(2, condition, message);
}

void KorBtFilletOperator::get_deviation_values(KorArray<double>& values) const {
  values = deviation_values_;
}
void KorBtFilletOperator::get_deviation_points(KorArray<Kor3dPoint>& points) const {
  points = deviation_points_;
}
void KorBtFilletOperator::get_manipulator_planes(KorArray<Kor3dPlane>& planes) const {
  planes = planes_;
}

namespace {

// The signed distance of x from the rolling-ball surface, the envelope of the
// balls (centres, radii): the smallest of |x - c| - r over the balls near
// `index` (two spans either side), refined by a parabola through three
// neighbouring balls.
double fillet_envelope_distance(const std::vector<Kor3dPoint>& centres, const std::vector<double>& radii, int per_span,
                                const Kor3dPoint& x, int index) {
  // The two arrays must have the same length and hold at least one ball. Searching just a window
  // around `index` keeps a fillet that bends back near itself from being measured against a remote
  // stretch of balls.
  const int last = static_cast<int>(centres.size()) - 1;
  // Negative inside the ball: a point 4.9 from the centre of a ball of radius 5 gives -0.1.
  auto e = [&](int j) { return x.distance(centres[static_cast<std::size_t>(j)]) - radii[static_cast<std::size_t>(j)]; };
  int best = std::clamp(index, 0, last);
  double value = e(best);
  for (int j = std::max(0, index - 2 * per_span); j <= std::min(last, index + 2 * per_span); ++j)
    if (e(j) < value) {
      value = e(j);
      best = j;
    }
  // The parabola through three neighbouring balls (kept inside the sequence at its ends); its
  // vertex counts where it lies between the outer two.
  if (last >= 2) {
    const int mid = std::clamp(best, 1, last - 1);
    const double a = e(mid - 1), b = e(mid), c = e(mid + 1);
    const double curvature = a - 2.0 * b + c;
    // Only an upward parabola has a lowest point; otherwise the smallest sampled value stands.
    if (curvature > 0.0) {
      const double offset = 0.5 * (a - c) / curvature;  // vertex at mid + offset
      // With a = 0.3, b = 0.1 and c = 0.2 the curvature is 0.3, the vertex lies 0.167 of a step
      // past mid and its value is 0.1 - 0.01 / 2.4 = 0.0958. The min keeps the parabola from
      // raising the sampled value.
      if (std::fabs(offset) <= 1.0) value = std::min(value, b - (c - a) * (c - a) / (8.0 * curvature));
    }
  }
  return value;
}

// The signed distance of x from the rolling-ball surface between the solved
// balls: the balls' centres and radii run on a cubic through four solved
// balls (Catmull-Rom), and the smallest |x - c(t)| - r(t) is searched by
// golden sections next to the nearest solved ball. Finer than the parabola
// over the solved balls alone, which reads points inside the surface too
// close to it.
double fillet_envelope_distance_fine(const std::vector<Kor3dPoint>& centres, const std::vector<double>& radii,
                                     int per_span, const Kor3dPoint& x, int index) {
  const int last = static_cast<int>(centres.size()) - 1;
  // The cubic runs over four balls, so shorter sequences use the parabola.
  if (last < 3) return fillet_envelope_distance(centres, radii, per_span, x, index);
  auto e = [&](int j) { return x.distance(centres[static_cast<std::size_t>(j)]) - radii[static_cast<std::size_t>(j)]; };
  int best = std::clamp(index, 0, last);
  for (int j = std::max(0, index - 2 * per_span); j <= std::min(last, index + 2 * per_span); ++j)
    if (e(j) < e(best)) best = j;
  auto at = [&](double t) {
    // t counts balls. Holding k at last - 1 lets t = last be read as s = 1 of the final piece, and
    // the outer neighbours i0 and i3 repeat the end ball where the sequence stops.
    const int k = std::clamp(static_cast<int>(std::floor(t)), 0, last - 1);
    const double s = t - k;
    const int i0 = std::max(k - 1, 0), i1 = k, i2 = k + 1, i3 = std::min(k + 2, last);
    // The weights sum to 1 and reproduce the solved balls: s = 0 gives w1 = 1 and s = 1 gives w2 =
    // 1, the others 0. Halfway, at s = 0.5, they are -0.0625, 0.5625, 0.5625 and -0.0625. Radii
    // use the same weights as centres so that both belong to one ball.
    const double w0 = 0.5 * (-s * s * s + 2.0 * s * s - s), w1 = 0.5 * (3.0 * s * s * s - 5.0 * s * s + 2.0);
    const double w2 = 0.5 * (-3.0 * s * s * s + 4.0 * s * s + s), w3 = 0.5 * (s * s * s - s * s);
    const auto c = [&](int i) { return centres[static_cast<std::size_t>(i)].vector(); };
    const auto r = [&](int i) { return radii[static_cast<std::size_t>(i)]; };
    const Kor3dPoint centre(c(i0) * w0 + c(i1) * w1 + c(i2) * w2 + c(i3) * w3);
    return x.distance(centre) - (r(i0) * w0 + r(i1) * w1 + r(i2) * w2 + r(i3) * w3);
  };
  // The distance is negated because the narrowing closes in on a largest value while the envelope
  // needs the smallest. The bracket is one ball either side of the best, cut at the ends of the
  // sequence.
  const KorInterval near = KorGolden_narrow([&](double t) { return -at(t); }, std::max(0.0, best - 1.0),
                                            std::min(static_cast<double>(last), best + 1.0), 40);
  // The solved ball's own distance stays a candidate, so the search can lower the value but not
  // raise it.
  return std::min(e(best), at(0.5 * (near.start() + near.end())));
}

// The rolling-ball distance's peak next to a sample (u, v) of the fillet: a
// compass search within a sample step (du, dv) either way, the steps halved
// whenever no neighbour is farther. The checks sample rows between stations;
// the largest distance lies between them, and the reported deviation must
// bound it.
double fillet_envelope_peak(const KorCgSplineSurface& surface, const std::vector<Kor3dPoint>& centres,
                            const std::vector<double>& radii, int per_span, double u, double v, double du, double dv) {
  // Balls are spread evenly in u, so u times the number of gaps is the ball index: with 17 balls,
  // u = 0.3 gives 4.8 and the search is centred on ball 5.
  const double n_balls = static_cast<double>(centres.size() - 1);
  const double u0 = std::max(0.0, u - du), u1 = std::min(1.0, u + du);
  const double v0 = std::max(0.0, v - dv), v1 = std::min(1.0, v + dv);
  auto at = [&](double a, double b) {
    const Kor3dPoint x = surface.position(KorUVPar(a, b));
    return std::fabs(
        fillet_envelope_distance_fine(centres, radii, per_span, x, static_cast<int>(std::lround(a * n_balls))));
  };
  double best = at(u, v);
  double su = 0.5 * du, sv = 0.5 * dv;
  // Both steps are halved together, from half a sample step until they fall to 1e-4 of it, which
  // takes 13 halvings (0.5 / 8192 = 6.1e-5). The cap of 24 rounds also counts the rounds that
  // moved.
  for (int round = 0; round < 24 && (su > 1e-4 * du || sv > 1e-4 * dv); ++round) {
    bool moved = false;
    const double steps[4][2] = {{su, 0.0}, {-su, 0.0}, {0.0, sv}, {0.0, -sv}};
    for (const auto& st : steps) {
      const double a = std::clamp(u + st[0], u0, u1), b = std::clamp(v + st[1], v0, v1);
      // At the border of the search box the clamp can return the current point, which needs no new
      // evaluation.
      if (a == u && b == v) continue;
      const double d = at(a, b);
      // An improvement is taken at once, so the remaining directions of the same round start from
      // the new point.
      if (d > best) {
        best = d;
        u = a;
        v = b;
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

}  // namespace

// Solves a seed ball, then repeats marching, skinning and checking with half the step until the
// tolerances hold or kFilletRefinements passes are used up. The last surface becomes a one-face
// shell in fillet_. Trimming and sewing wait for build_results(), whose errors are kept apart in
// merge_error_ and merge_result_.
KorResult KorBtFilletOperator::perform_operation() {
  error_ = ErrorCondition();
  merge_error_ = ErrorCondition();
  merge_result_ = KorResult();
  clear_results();
  stations_.clear();
  qualities_.clear();
  deviation_values_.clear();
  deviation_points_.clear();
  planes_.clear();
  if (g_fillet_observer) g_fillet_observer(*this, g_fillet_observer_data);
  const KorResult settings = check_settings();
  if (settings.failed()) return settings;
  const bool g2[2] = {quality_[0] == 4, quality_[1] == 4};

  Work work(*this);
  set_up_work(work);

  Station seed;
  if (!work.seed(seed)) return fail(work.condition, work.indicator, work.message);
  if (!work.curvature_ok(seed)) return fail(work.condition, work.indicator, work.message);

  // Step from the fillet's size: the shells' extent bounds the length.
  const Kor3dBBox box = shells_[2]->bbox();
  const double extent = box.diagonal().length();
  // Segment types 1 and 2 ask for 9 or 17 stations, that is 8 or 16 spans; 0 leaves the number to
  // the step.
  int fixed_count = segment_type_ == 1 ? 9 : segment_type_ == 2 ? 17 : 0;
  // With an extent of 160 and a seed radius of 5 the step is max(5, 10) = 10; a radius of 60 would
  // give 60, which the next line cuts to 40. A request for 9 stations gives 160 / 8 = 20.
  double step = fixed_count > 0 ? extent / (fixed_count - 1) : std::max(seed.radius, extent / 16.0);
  step = std::min(step, extent / 4.0);
  // Written as a negation so that a NaN step is refused along with zero.
  if (!(step > 0.0)) return fail(NoStartCircle, 0, "the limit has no extent");

  std::unique_ptr<KorCgSplineSurface> surface;
  // Arcs are exact as rational quadratics but cannot take on a support's curvature, so one G2 side
  // is enough to switch the whole section to quintics.
  const bool rational = !g2[0] && !g2[1];
  std::vector<Station> stations;
  double g0 = 0.0, g1 = 0.0;
  for (int pass = 0; pass < kFilletRefinements; ++pass) {
    // The requested station count holds for the first pass. Later passes derive the count from the
    // halved step, so a fillet that misses its tolerance gets more stations than asked for.
    KorResult r = march_stations(work, seed, step, fixed_count > 0 && pass == 0 ? fixed_count : 0, stations);
    if (r.failed()) return r;
    r = skin_sections(work, stations, rational, g2, surface);
    if (r.failed()) return r;
    double g2_worst = 0.0;
    r = check_fillet(work, stations, *surface, rational, g2, g0, g1, g2_worst);
    if (r.failed()) return r;
    const bool fine = g0 <= work.tolerance && g1 <= work.g1_tolerance && g2_worst <= work.g2_tolerance;
    if (fine) break;
    // On the last pass a missed G2 tolerance fails the run, while missed distance or angle
    // tolerances are accepted and reported through g0 and g1 in the qualities.
    if (pass + 1 == kFilletRefinements) {
      if (g2_worst > work.g2_tolerance)
        return fail(MarchingStopped, ContinuityUnreachable, "the G2 tolerance is not reached");
      break;
    }
    step *= 0.5;
  }
  stations_ = stations;

  // Folding: the surface normal must exist everywhere sampled.
  for (int i = 0; i <= 16; ++i)
    for (int j = 0; j <= 8; ++j) {
      Kor3dVector n;
      if (!surface->normal(KorUVPar(i / 16.0, j / 8.0), n))
        return fail(MarchingStopped, SectionFolds, "the fillet folds");
    }
  measure_outputs(work, stations, *surface);

  // release() gives the surface up to the face, so whatever reads it through the unique_ptr, such
  // as measure_outputs(), has to come before this line.
  auto* face = new KorBrFace(surface.release(), true);
  KorArray<KorBrFace*> faces;
  faces.append(face);
  // The shell's tolerances do not go below 1e-6, however fine the approximation: a working
  // tolerance of 1e-8 still gives 1e-6.
  const double tolerance = std::max(work.tolerance, 1e-6);
  fillet_ = new KorBrShell(faces, tolerance, tolerance);
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(qualities_, fillet_, g0, g1);
  if (detailed_) {
    begin_recording();
    record(shells_[2], fillet_, KorObjectDependency::Generation);
  }
  return KorResult();
}

KorResult KorBtFilletOperator::check_settings() {
  // Looked at before the shells, so the injected failure arrives even with bad settings. A failure
  // meant for the merge is just peeked at and stays armed for build_results().
  if (g_fillet_failure.armed() && !g_fillet_failure.peek()->at_merge) {
    const FilletInjectedFailure injected = *g_fillet_failure.take();
    const int condition = injected.condition, indicator = injected.indicator;
    return fail(condition, indicator, "fillet: failure switch");
  }
  for (KorBrShell* s : shells_)
    if (!s || s->n_faces() == 0) return fail(BadSettings, 0, "a shell is missing or has no face");
  if (!std::isfinite(offset_)) return fail(BadSettings, 0, "the offset is not finite");
  // The test asks for a good value and negates it, so NaN is refused too; a radius of exactly 0
  // passes.
  if (has_min_radius_ && !(std::isfinite(min_radius_) && min_radius_ >= 0.0))
    return fail(BadSettings, 0, "the minimum radius is negative or not finite");
  if (by_segment_tolerance() && !(std::isfinite(seg_tolerance_) && seg_tolerance_ >= 0.0))
    return fail(BadSettings, 0, "the segment tolerance is negative or not finite");
  for (int k = 0; k < 2; ++k)
    if (quality_[k] == 6) return fail(MarchingStopped, ContinuityUnreachable, "G3 continuity is not reachable");
  return KorResult();
}

bool KorBtFilletOperator::by_segment_tolerance() const {
  return segment_type_ >= 4 && segment_type_ <= 6;
}

// Copies the shells and tolerances into the working state. A tolerance that is zero, negative or
// not finite is replaced by a default, so the comparisons in the refinement loop have usable
// bounds.
void KorBtFilletOperator::set_up_work(Work& work) const {
  for (int k = 0; k < 3; ++k) work.shells[k].shell = shells_[k];
  work.tolerance = options_.effective_tolerance();
  if (!(work.tolerance > 0.0) || !std::isfinite(work.tolerance))
    work.tolerance = KorGtApproximationOptions::default_tolerance();
  // Comes after the default so that it overrides it. A segment tolerance of 0 passes
  // check_settings() but leaves the general tolerance in force.
  if (by_segment_tolerance() && seg_tolerance_ > 0.0) work.tolerance = seg_tolerance_;
  work.g1_tolerance = options_.get_G1_angle_tolerance();
  if (!(work.g1_tolerance > 0.0) || !std::isfinite(work.g1_tolerance)) work.g1_tolerance = 0.0087;
  // This tolerance is a percentage: check_rows() reports the curvature mismatch as 100 times the
  // difference over the larger curvature, so 5.0 allows five percent.
  work.g2_tolerance = options_.get_G2_relative_tolerance();
  if (!(work.g2_tolerance > 0.0) || !std::isfinite(work.g2_tolerance)) work.g2_tolerance = 5.0;
}

// Marches from the seed both ways and joins the two runs into one ordered sequence. The backward
// run is stored from the seed outwards and is reversed: back {a1, a2} and ahead {b1} become a2,
// a1, seed, b1. The seed is added here, between the runs.
KorResult KorBtFilletOperator::march_stations(Work& work, const Station& seed, double step, int fixed_count,
                                              std::vector<Station>& stations) {
  std::vector<Station> back, ahead;
  if (!work.march(seed, -1.0, step, 0, back)) return fail(work.condition, work.indicator, work.message);
  if (!work.march(seed, 1.0, step, 1, ahead)) return fail(work.condition, work.indicator, work.message);
  stations.assign(back.rbegin(), back.rend());
  stations.push_back(seed);
  stations.insert(stations.end(), ahead.begin(), ahead.end());
  if (stations.size() < 2) return fail(MarchingStopped, LimitLost, "the fillet has no length");
  double length = 0.0;
  for (std::size_t i = 1; i < stations.size(); ++i) length += stations[i].centre.distance(stations[i - 1].centre);
  // The small subtraction absorbs rounding: a length of 10 at step 2.5 stays at 4 spans even if
  // the quotient comes out as 4.0000000001. A fixed count of 9 stations means 8 spans.
  const int spans = fixed_count > 0 ? fixed_count - 1 : std::max(1, static_cast<int>(std::ceil(length / step - 1e-9)));
  if (!work.resample(stations, spans)) return fail(work.condition, work.indicator, work.message);
  return KorResult();
}

// Appends one section to the pole list, running from support 1 over the limit to support 2, so v =
// 0, 0.5 and 1 lie on those contacts. A rational section adds 5 poles and 5 weights, a quintic one
// 11 poles and no weights. On failure `folds` says why and nothing has been appended.
bool KorBtFilletOperator::section_of(Work& work, const Station& s, bool rational, const bool g2[2],
                                     std::vector<Kor3dPoint>& out_poles, std::vector<double>& out_weights,
                                     const char*& folds) const {
  const double r = s.radius + offset_;
  // A negative offset may use up the whole radius: radius 5 with offset -5 leaves no arc. The
  // bound grows with the radius, and the negated form also refuses NaN.
  if (!(r > 1e-9 * (1.0 + s.radius))) {
    folds = "the offset folds the section";
    return false;
  }
  if (s.centre.out_of_range()) {
    folds = "the fillet leaves model space";
    return false;
  }
  Kor3dPoint p[3];
  // Moves the contacts along the ball's radii onto the offset ball: radius 5 with offset 1 scales
  // by 1.2.
  for (int k = 0; k < 3; ++k) p[k] = s.centre + (s.contact[k] - s.centre) * (r / s.radius);
  // The section is the ball's characteristic circle, where the rolling ball touches the fillet: the
  // circle through the three contacts on the ball (a great circle only where the radius stays put).
  Kor3dPoint circle = s.centre;
  // Where the three points give no circle, the ball's own centre is used, which makes the section
  // a great circle.
  if (!fillet_circumcentre(p[0], p[1], p[2], circle)) circle = s.centre;
  if (rational) {
    Kor3dPoint m1, m2;
    double w1 = 1.0, w2 = 1.0;
    if (!fillet_arc(circle, p[0], p[2], m1, w1) || !fillet_arc(circle, p[2], p[1], m2, w2)) {
      folds = "the section turns by half a circle or more";
      return false;
    }
    // Contacts carry weight 1 and lie on the surface; m1 and m2 are the arcs' middle control
    // points. The limit contact p[2] is shared by both arcs.
    out_poles.insert(out_poles.end(), {p[0], m1, p[2], m2, p[1]});
    out_weights.insert(out_weights.end(), {1.0, w1, 1.0, w2, 1.0});
    return true;
  }
  // Two quintic pieces, each meeting the ball's arc data at p3 and a
  // support's normal curvature at its contact (G2) or the ball's (G1).
  Kor3dPoint half[2][6];
  for (int k = 0; k < 2; ++k) {
    const Kor3dVector ea = p[k] - circle, eb = p[2] - circle;
    const double angle = ea.angle(eb);
    // At half a turn or at zero angle the two radii span no plane, so the axis below would be
    // undefined.
    if (!(angle < kFilletPi - 1e-6) || !(angle > 1e-9)) {
      folds = "the section turns by half a circle or more";
      return false;
    }
    Kor3dVector axis = ea * eb;
    if (!axis.normalize()) {
      folds = "the section degenerates";
      return false;
    }
    const double rc = ea.length();  // the characteristic circle's radius
    const double length = rc * angle;
    // Turning a radius by a right angle about the axis gives the arc's tangent. Both tangents
    // point from the support towards the limit, which the quintic's end data need.
    Kor3dVector ta = axis * ea, tb = axis * eb;
    ta.normalize();
    tb.normalize();
    // Starting values are the circle's own curvature and direction. They stay in force for a side
    // without G2, and also if the closest point on the support is not found.
    double kappa_a = 1.0 / rc;
    Kor3dVector toward_a = -(ea / ea.length());
    if (g2[k]) {
      // The support's normal curvature along the section, for the
      // parallel curve at the offset.
      FilletContact c;
      work.shells[k].whole_surface = true;
      if (fillet_closest(work.shells[k], s.contact[k], c)) {
        const double kappa = fillet_normal_curvature(*c.face, c.uv, ta, s.normal[k]);
        // Curvature of the parallel curve at the offset: kappa = 0.1 (radius 10) with offset 2
        // gives 0.1 / 1.2 = 0.0833, which is radius 12. With a denominator near zero the unshifted
        // curvature is used.
        const double denominator = 1.0 + offset_ * kappa;
        kappa_a = std::fabs(denominator) > 1e-12 ? kappa / denominator : kappa;
        toward_a = s.normal[k];
      }
    }
    const Kor3dVector toward_b = -(eb / eb.length());
    // The end data are derivatives over a parameter from 0 to 1. Travelling the arc at constant
    // speed makes the first derivative the arc length L and the second curvature times L squared:
    // a quarter turn at radius 5 has L = 7.85 and a second derivative of 12.3.
    fillet_quintic(p[k], ta * length, toward_a * (kappa_a * length * length), p[2], tb * length,
                   toward_b * (length * length / rc), half[k]);
  }
  for (int j = 0; j < 6; ++j) out_poles.push_back(half[0][j]);
  // The second half was built from support 2 to the limit, so it is read backwards. Starting at
  // index 4 skips its copy of the limit contact, giving 6 + 5 = 11 poles.
  for (int j = 4; j >= 0; --j) out_poles.push_back(half[1][j]);
  return true;
}

KorResult KorBtFilletOperator::skin_sections(Work& work, const std::vector<Station>& stations, bool rational,
                                             const bool g2[2], std::unique_ptr<KorCgSplineSurface>& surface) {
  const int n_u = static_cast<int>(stations.size());
  std::vector<Kor3dPoint> poles;
  std::vector<double> weights;
  const char* folds = "";
  for (const Station& s : stations)
    if (!section_of(work, s, rational, g2, poles, weights, folds)) return fail(MarchingStopped, SectionFolds, folds);
  // The multiplicities fix the pole count that section_of() must deliver: 3 + 2 + 3 - 3 = 5 for
  // degree 2 and 6 + 5 + 6 - 6 = 11 for degree 5. The middle knot has the multiplicity of the
  // degree, so the surface passes through the limit contact and the two halves stay separate
  // Bezier pieces.
  const KorSbQrtBSpline basis_v =
      rational ? KorSbQrtBSpline(2, {0.0, 0.5, 1.0}, {3, 2, 3}) : KorSbQrtBSpline(5, {0.0, 0.5, 1.0}, {6, 5, 6});
  surface.reset(korbt_skin_sections(poles, rational ? &weights : nullptr, n_u, basis_v));
  if (!surface) return fail(MarchingStopped, SectionFolds, "the sections cannot be skinned");
  return KorResult();
}

// Checks between the stations: the distance from the exact rolling-ball surface, the G1 angle (and
// the G2 curvature) along both supports. The exact balls are solved at equal steps between the
// stations (the stations' own balls among them); the rolling-ball surface is their envelope, so a
// point's signed distance from it is the smallest of |x - c| - r over the balls near it (refined
// by a parabola through the three smallest), which also sees a point inside a neighbouring ball.
KorResult KorBtFilletOperator::check_fillet(Work& work, const std::vector<Station>& stations,
                                            const KorCgSplineSurface& surface, bool rational, const bool g2[2],
                                            double& g0, double& g1, double& g2_worst) {
  // The checks below raise these figures by maximum, so they must start from zero in each pass.
  g0 = 0.0;
  g1 = 0.0;
  g2_worst = 0.0;
  std::vector<Kor3dPoint> ball_centres;
  std::vector<double> ball_radii;
  // Has to run first: it fills the ball sequence that the row and end-span checks measure against.
  KorResult r = solve_exact_balls(work, stations, surface, rational, g2, ball_centres, ball_radii, g0);
  if (r.failed()) return r;
  r = check_rows(work, stations, surface, g2, ball_centres, ball_radii, rational, g0, g1, g2_worst);
  if (r.failed()) return r;
  // This check compares with the balls, on which quintic sections need not lie; those were
  // compared with their exact sections in solve_exact_balls().
  if (rational) r = check_end_spans(work, stations, surface, ball_centres, ball_radii, g0);
  // The figure is a bound, not a sample: the peaks searched between the rows
  // still read the surface from discrete balls, which can fall short of the
  // true peak by about a percent; the allowance covers that.
  g0 *= kFilletPeakAllowance;
  return r;
}

// Builds one sequence of balls, with station i at index i * per_span and the solved balls between
// them; the later checks rely on this layout. Radii are stored with the offset added, centres are
// unchanged. For quintic sections it also raises g0 by the distance of each exact section from the
// surface.
KorResult KorBtFilletOperator::solve_exact_balls(Work& work, const std::vector<Station>& stations,
                                                 const KorCgSplineSurface& surface, bool rational, const bool g2[2],
                                                 std::vector<Kor3dPoint>& ball_centres, std::vector<double>& ball_radii,
                                                 double& g0) {
  const int n_u = static_cast<int>(stations.size());
  constexpr int per_span = kFilletCheckRows + 1;
  ball_centres.assign(static_cast<std::size_t>((n_u - 1) * per_span + 1), Kor3dPoint());
  ball_radii.assign(ball_centres.size(), 0.0);
  for (int i = 0; i < n_u; ++i) {
    ball_centres[static_cast<std::size_t>(i * per_span)] = stations[i].centre;
    ball_radii[static_cast<std::size_t>(i * per_span)] = stations[i].radius + offset_;
  }
  for (int i = 0; i + 1 < n_u; ++i)
    for (int q = 1; q <= kFilletCheckRows; ++q) {
      const double f = static_cast<double>(q) / per_span;
      Station exact = stations[i];
      // Centre and radius halfway between the stations are just a first guess for solve(), and the
      // closest points looked up from that centre give it its starting contacts.
      exact.centre = stations[i].centre + (stations[i + 1].centre - stations[i].centre) * f;
      exact.radius = stations[i].radius + (stations[i + 1].radius - stations[i].radius) * f;
      bool lost[3];
      bool below = false;
      for (int k = 0; k < 3; ++k) fillet_closest(work.shells[k], exact.centre, work.contacts[k]);
      const Kor3dPoint o = exact.centre;
      if (!work.solve(o, stations[i].spine, exact, lost, below))
        return fail(work.condition, work.indicator, work.message);
      ball_centres[static_cast<std::size_t>(i * per_span + q)] = exact.centre;
      ball_radii[static_cast<std::size_t>(i * per_span + q)] = exact.radius + offset_;
      // Rational sections lie on the balls, so check_rows() can measure them against the envelope
      // and needs no exact section here.
      if (rational) continue;
      // Quintic sections: the exact section of this ball (two Bezier pieces over v in [0, 0.5] and
      // [0.5, 1]) against the surface, each point searched from where it would be skinned.
      std::vector<Kor3dPoint> section;
      std::vector<double> unused;
      const char* folds = "";
      if (!section_of(work, exact, rational, g2, section, unused, folds) || section.size() != 11)
        return fail(MarchingStopped, SectionFolds, folds);
      // Stations sit at equal steps of u, station i at i / (n_u - 1), so this row lies the
      // fraction q / per_span into span i.
      const double u = (i + static_cast<double>(q) / per_span) / (n_u - 1);
      for (int j = 1; j < kFilletCheckCols; ++j) {
        const double v = static_cast<double>(j) / kFilletCheckCols;
        const int piece = v < 0.5 ? 0 : 1;
        // Each half of v is stretched to its own Bezier parameter: v = 0.75 falls in piece 1 at t
        // = 0.5. The pieces start at poles 0 and 5 and share pole 5.
        const double t = piece == 0 ? 2.0 * v : 2.0 * v - 1.0;
        Kor3dPoint b[6];
        for (int k = 0; k < 6; ++k) b[k] = section[static_cast<std::size_t>(5 * piece + k)];
        // Repeated interpolation between neighbouring poles (de Casteljau); after five levels b[0]
        // is the point on the section.
        for (int level = 5; level > 0; --level)
          for (int k = 0; k < level; ++k) b[k] = Kor3dPoint(b[k].vector() * (1.0 - t) + b[k + 1].vector() * t);
        KorUVPar uv;
        double d = 0.0;
        // A failed search counts as infinitely far, so the pass cannot be taken as within
        // tolerance.
        if (KelCgSrfDistPt(&surface, b[0], 1e-10, uv, d, KorUVPar(u, v)).failed()) d = HUGE_VAL;
        g0 = std::max(g0, d);
      }
    }
  return KorResult();
}

// Samples the surface on rows strictly between stations. Rational surfaces are measured against
// the ball envelope over the full width; both support edges are then measured for distance, normal
// angle and, where asked, curvature. The peak search at the end covers the gaps between samples.
KorResult KorBtFilletOperator::check_rows(Work& work, const std::vector<Station>& stations,
                                          const KorCgSplineSurface& surface, const bool g2[2],
                                          const std::vector<Kor3dPoint>& ball_centres,
                                          const std::vector<double>& ball_radii, bool rational, double& g0, double& g1,
                                          double& g2_worst) {
  const int n_u = static_cast<int>(stations.size());
  constexpr int per_span = kFilletCheckRows + 1;
  struct Sample {
    double d, u, v;
  };
  // Filled for rational surfaces; otherwise it stays empty and the search at the end does nothing.
  std::vector<Sample> peaks;
  for (int i = 0; i + 1 < n_u; ++i) {
    for (int q = 1; q <= kFilletCheckRows; ++q) {
      const double f = static_cast<double>(q) / per_span;
      const double u = (i + f) / (n_u - 1);
      if (rational) {
        for (int j = 0; j <= kFilletEnvelopeCols; ++j) {
          const double v = static_cast<double>(j) / kFilletEnvelopeCols;
          const Kor3dPoint x = surface.position(KorUVPar(u, v));
          const double d = std::fabs(fillet_envelope_distance(ball_centres, ball_radii, per_span, x, i * per_span + q));
          g0 = std::max(g0, d);
          peaks.push_back({d, u, v});
        }
      }
      for (int k = 0; k < 2; ++k) {
        const double v = k == 0 ? 0.0 : 1.0;
        KorCgSurfaceJet jet;
        surface.evaluate_jet(KorUVPar(u, v), jet, 2);
        Kor3dVector n;
        if (!jet.unit_normal(n)) return fail(MarchingStopped, SectionFolds, "the fillet folds");
        FilletContact c = work.contacts[k];
        work.shells[k].whole_surface = true;
        // A sample without a closest point on the support is left out of the figures.
        if (!fillet_closest(work.shells[k], jet.position(), c)) continue;
        const double angle = fillet_angle_between_normals(n, c.normal);
        g1 = std::max(g1, angle);
        // The edge should run at the size of the offset from the support, on either side: with
        // offset -0.5, a distance of 0.52 counts as an error of 0.02.
        g0 = std::max(g0, std::fabs(jet.position().distance(c.point) - std::fabs(offset_)));
        if (g2[k]) {
          // dv points into the fillet at v = 0 and out of it at v = 1, so the sign is turned
          // there. The next line drops the part along the support's normal, so that both
          // curvatures are taken in one tangent direction.
          Kor3dVector across = k == 0 ? jet.dv() : -jet.dv();
          across = across - c.normal * (across % c.normal);
          if (across.normalize()) {
            // Both curvatures must refer to normals on the same side, or equal bending would show
            // opposite signs.
            const Kor3dVector nf = n % c.normal > 0.0 ? n : -n;
            const double kf = fillet_normal_curvature(surface, KorUVPar(u, v), across, nf);
            const double ks = fillet_normal_curvature(*c.face, c.uv, across, c.normal);
            // The mismatch is relative to the larger curvature: 0.21 against 0.20 gives 4.8
            // percent. The floor of 1e-6 avoids dividing by zero where both surfaces are flat.
            const double scale = std::max({std::fabs(kf), std::fabs(ks), 1e-6});
            g2_worst = std::max(g2_worst, 100.0 * std::fabs(kf - ks) / scale);
          }
        }
      }
    }
  }
  // The largest samples' peaks between the rows and columns.
  constexpr std::size_t kPeaksSearched = 4;
  const std::size_t searched = std::min(kPeaksSearched, peaks.size());
  std::partial_sort(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(searched), peaks.end(),
                    [](const Sample& a, const Sample& b) { return a.d > b.d; });
  // The distance between neighbouring rows and columns, so each search reaches as far as the
  // samples next to its start.
  const double du = 1.0 / ((n_u - 1) * per_span), dv = 1.0 / kFilletEnvelopeCols;
  for (std::size_t k = 0; k < searched; ++k)
    g0 =
        std::max(g0, fillet_envelope_peak(surface, ball_centres, ball_radii, per_span, peaks[k].u, peaks[k].v, du, dv));
  return KorResult();
}

// The end spans once more, every eighth, each row against the exact ball solved there: in the end
// spans the skinning's error peaks off the rows above.
KorResult KorBtFilletOperator::check_end_spans(Work& work, const std::vector<Station>& stations,
                                               const KorCgSplineSurface& surface,
                                               const std::vector<Kor3dPoint>& ball_centres,
                                               const std::vector<double>& ball_radii, double& g0) {
  const int n_u = static_cast<int>(stations.size());
  constexpr int per_span = kFilletCheckRows + 1;
  for (int i : {0, n_u - 2}) {
    // With two stations both entries name span 0, and the repeat cannot lower g0; with a single
    // station the second entry is negative.
    if (i < 0) continue;
    for (int k = 1; k < 8; ++k) {
      const double f = k / 8.0;
      Station exact = stations[i];
      exact.centre = stations[i].centre + (stations[i + 1].centre - stations[i].centre) * f;
      exact.radius = stations[i].radius + (stations[i + 1].radius - stations[i].radius) * f;
      bool lost[3];
      bool below = false;
      for (int c = 0; c < 3; ++c) fillet_closest(work.shells[c], exact.centre, work.contacts[c]);
      const Kor3dPoint o = exact.centre;
      if (!work.solve(o, stations[i].spine, exact, lost, below))
        return fail(work.condition, work.indicator, work.message);
      const double u = (i + f) / (n_u - 1);
      // The nearest ball in the sequence, as the centre of the envelope's search window; the
      // eighths need not fall on the solved balls.
      const int index = i * per_span + static_cast<int>(std::lround(f * per_span));
      for (int j = 0; j <= kFilletEnvelopeCols; ++j) {
        const Kor3dPoint x = surface.position(KorUVPar(u, static_cast<double>(j) / kFilletEnvelopeCols));
        const double own = x.distance(exact.centre) - (exact.radius + offset_);
        // The ball solved at this very row joins the envelope as one more candidate, since the
        // sequence may have no ball here.
        g0 = std::max(g0,
                      std::fabs(std::min(own, fillet_envelope_distance(ball_centres, ball_radii, per_span, x, index))));
      }
    }
  }
  return KorResult();
}

// Measured outputs along the three contacts (distance and angle to each
// shell, with where they peak) and the manipulator planes at the first,
// middle and last station.
void KorBtFilletOperator::measure_outputs(Work& work, const std::vector<Station>& stations,
                                          const KorCgSplineSurface& surface) {
  // The v of each contact in the order of the shells array: the supports at the two edges, the
  // limit in the middle, as section_of() lays them out.
  const double vs[3] = {0.0, 1.0, 0.5};
  const int samples = std::max(33, 4 * static_cast<int>(stations.size()));
  for (int k = 0; k < 3; ++k) {
    double worst0 = 0.0, worst1 = 0.0;
    Kor3dPoint at0 = stations.front().contact[k], at1 = at0;
    // A copy, so setting the flag here does not change the working shell.
    FilletShell shell = work.shells[k];
    shell.whole_surface = true;
    FilletContact c;
    for (int i = 0; i <= samples; ++i) {
      const double u = static_cast<double>(i) / samples;
      KorCgSurfaceJet jet;
      surface.evaluate_jet(KorUVPar(u, vs[k]), jet, 1);
      Kor3dVector n;
      if (!jet.unit_normal(n) || !fillet_closest(shell, jet.position(), c)) continue;
      const double d = jet.position().distance(c.point);
      // Equality also counts, so a contact with no deviation still reports a point that was
      // measured, the last such sample.
      if (d >= worst0) {
        worst0 = d;
        at0 = jet.position();
      }
      const double a = fillet_angle_between_normals(n, c.normal);
      if (a >= worst1) {
        worst1 = a;
        at1 = jet.position();
      }
    }
    // Each shell adds its distance and then its angle, in the order support 1, support 2, limit.
    // That makes six values, with the points in matching positions.
    deviation_values_.append(worst0);
    deviation_points_.append(at0);
    deviation_values_.append(worst1);
    deviation_points_.append(at1);
  }
  // For five stations these are 0, 2 and 4; for two they are 0, 1 and 1, so there are three planes
  // in either case.
  const std::size_t picks[3] = {0, stations.size() / 2, stations.size() - 1};
  for (std::size_t i : picks) {
    const Station& s = stations[i];
    planes_.append(Kor3dPlane(s.centre, Kor3dDirection(s.spine), s.contact[0] - s.centre));
  }
}

// Runs once, at the first getter that needs it; later calls return the stored outcome, a failure
// included, until a new run clears it. The getters share the work, so asking for the trimmed
// shells also builds the merged one.
KorResult KorBtFilletOperator::build_results() {
  if (results_built_) return merge_result_;
  results_built_ = true;
  // Merge errors go into their own members, so error_ and the fillet of a successful run stay as
  // they were.
  auto merge_fail = [&](int indicator, const char* message) {
    merge_error_.number = TrimFailed;
    merge_error_.indicators.clear();
    if (indicator > 0) merge_error_.indicators.push_back(indicator);
    merge_result_ = KorBtErr::make_result(2, TrimFailed, message);
    return merge_result_;
  };
  if (!fillet_) return merge_fail(0, "no fillet to merge");
  if (g_fillet_failure.armed() && g_fillet_failure.peek()->at_merge) {
    const FilletInjectedFailure injected = *g_fillet_failure.take();
    const int condition = injected.condition, indicator = injected.indicator;
    merge_error_.number = condition;
    merge_error_.indicators.clear();
    if (indicator > 0) merge_error_.indicators.push_back(indicator);
    merge_result_ = KorBtErr::make_result(2, condition, "fillet: failure switch");
    return merge_result_;
  }
  if (!trim_[0] && !trim_[1]) {
    merged_.push_back(fillet_);
    // Ownership moves to merged_; leaving the pointer here too would delete the shell twice.
    fillet_ = nullptr;
    return merge_result_;
  }
  const KorCgSurface* surface = fillet_->face(0)->geometry();
  const double tolerance = fillet_->edge_tolerance();
  KorArray<KorBrFace*> sewn;
  // The sewn shell is made from clones, so fillet_ keeps its own face and fillet_surface() still
  // works after a merge.
  sewn.append(fillet_->face(0)->clone());
  for (int k = 0; k < 2; ++k) {
    if (!trim_[k]) continue;
    // The contact curve: the fillet's boundary along this support.
    KorCgCurve* curve = nullptr;
    // The edge at v = 0 lies along support 1 and the edge at v = 1 along support 2.
    if (surface->extract_isoparametric_curve(1, k == 0 ? 0.0 : 1.0, curve).failed() || !curve)
      return merge_fail(ContactLost1 + k, "no contact curve");
    KorArray<KorCgCurve*> curves;
    curves.append(curve);
    KorArray<KorBrWire*> wires;
    if (KorBr_CreateWires(curves, wires, tolerance, 0).failed() || wires.size() != 1) {
      delete curve;
      return merge_fail(ContactLost1 + k, "no contact wire");
    }
    std::unique_ptr<KorBrWire> wire(wires[0]);
    KorArray<const KorBrWire*> trim_wires;
    trim_wires.append(wire.get());
    KorBrShell* pieces[2] = {nullptr, nullptr};
    const KorGt::SideIndicator sides[2] = {KorGt::LEFT_SIDE, KorGt::RIGHT_SIDE};
    // The support is cut twice, once for each side of the wire, and each time on a fresh clone, so
    // the caller's shell is not altered. Both pieces are needed to decide which one to keep.
    for (int side = 0; side < 2; ++side) {
      std::unique_ptr<KorBrShell> copy(shells_[k]->clone());
      KorBtShellTrimOperator trim(copy.get(), &trim_wires, nullptr, true, std::min(1e-6, tolerance * 1e-2));
      trim.set_side_of_result(sides[side]);
      if (trim.perform_operation().failed() || !trim.get_result_shell()) {
        for (KorBrShell* piece : pieces) delete piece;
        return merge_fail(Boundary1 + k, "the support cannot be trimmed along its contact");
      }
      // Cloned because the trim operator and the copy it worked on end with this turn of the loop.
      pieces[side] = trim.get_result_shell()->clone();
    }
    // The piece kept lies away from the limit (against the section's
    // direction at the contact); the other is cut off.
    const Station& s = stations_[stations_.size() / 2];
    Kor3dVector toward_limit = s.contact[2] - s.contact[k];
    // Leaves the part of the direction that lies in the support's tangent plane, so height above
    // the support does not affect the choice.
    toward_limit = toward_limit - s.normal[k] * (toward_limit % s.normal[k]);
    // The piece whose box centre reaches less far towards the limit is kept: with reaches of 2 and
    // -3 the pieces are swapped and -3 comes first. The middle station stands for the whole
    // contact.
    if ((pieces[0]->bbox().center() - s.contact[k]) % toward_limit >
        (pieces[1]->bbox().center() - s.contact[k]) % toward_limit)
      std::swap(pieces[0], pieces[1]);
    // Stored at once, so clear_results() frees the pieces if the other support or the sewing fails
    // later.
    trimmed_.push_back(pieces[0]);
    intermediate_.push_back(pieces[1]);
    if (detailed_) {
      begin_recording();
      record(shells_[k], pieces[0], KorObjectDependency::Split);
    }
    for (std::size_t f = 0; f < pieces[0]->n_faces(); ++f) sewn.append(pieces[0]->face(f)->clone());
  }
  // The limit is dropped between the contacts.
  intermediate_.push_back(shells_[2]->clone());
  KorBrShellOptions options;
  options.tolerance = std::max(tolerance, 1e-5);
  KorBrShell* merged = nullptr;
  if (KorBr_CreateShell(sewn, merged, &options).failed() || !merged) {
    // Without a shell to take them, the cloned faces still belong to this function.
    for (KorBrFace* f : sewn) delete f;
    return merge_fail(SectionFolds, "the fillet and the supports cannot be sewn");
  }
  // The supports must join the fillet in one shell with free edges; any other shape is rejected
  // and freed here.
  if (merged->evaluate_shape() != KorBrShell::Open) {
    delete merged;
    return merge_fail(SectionFolds, "the fillet and the supports do not form one shell");
  }
  merged_.push_back(merged);
  return merge_result_;
}

namespace {
// Appends the held entities to the caller's array, which owns them from then on.
template <class Entity>
void fillet_hand_over(std::vector<Entity*>& held, KorArray<Entity*>& out) {
  // Emptying the list ends the operator's ownership, so the entities are not deleted by the next
  // run or the destructor. A second request without a new run therefore appends nothing.
  for (Entity* e : held) out.append(e);
  held.clear();
}
}  // namespace

// On failure the caller's array is left as it was, and pieces trimmed before the failure stay with
// the operator.
KorResult KorBtFilletOperator::get_result_shells(KorArray<KorBrShell*>& shells) {
  const KorResult r = build_results();
  if (!r.failed()) fillet_hand_over(trimmed_, shells);
  return r;
}

KorResult KorBtFilletOperator::get_merged_results(KorArray<KorBrShell*>& shells) {
  const KorResult r = build_results();
  if (!r.failed()) fillet_hand_over(merged_, shells);
  return r;
}

// Does not start build_results(): the cut-off pieces and the limit's clone are there only after
// one of the two getters above has built them.
void KorBtFilletOperator::get_intermediate_entities(KorArray<KorCgEntity*>& entities) {
  fillet_hand_over(intermediate_, entities);
}
