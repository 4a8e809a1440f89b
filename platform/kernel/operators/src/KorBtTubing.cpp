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
#include "KorFailureSwitch.h"
#include "KorGtDomainMode.h"

namespace {
KorFailureSwitch<int> g_tubing_failure;  // armed with 0 or a KorBtErr number
// One observer for the process, called by perform_operation of each tubing object.
KorBtTubing::Observer g_tubing_observer = nullptr;
void* g_tubing_observer_data = nullptr;

constexpr double kSampleTurn = 0.1;  // largest turn between two samples at the start
// Counts have the form 2^k + 1, so that 2n - 1 halves the spacing and keeps the old samples: 17,
// 33, 65, up to 1025. kRefinements counts the first pass too.
constexpr int kMinSamples = 17, kMaxSamples = 1025, kRefinements = 4;
constexpr int kGuideProbe = 512;

bool is_finite(double v) {
  return std::isfinite(v);
}

// Borrowed pointers; face is null when the support is a bare surface.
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
  // A face supplies its oriented normal, so the sign follows the face's orientation and not just
  // the surface's.
  const bool ok = s.face ? s.face->oriented_normal(uv, n) : s.surface->normal(uv, n);
  if (!ok) return false;
  // Here % is the dot product: positive on the side the normal points to, negative on the other.
  d = (p - foot) % n;
  return true;
}

// Frames read along the body's spine.
struct FrameReader {
  const KorCgSurface* frames = nullptr;
  std::vector<double> us;
  std::vector<Kor3dPoint> rail;
  // Samples the v-minimum line of the frame surface at 513 parameters. The samples are appended,
  // so a reader is meant to be set once.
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
  // Finds the frame closest to p: the nearest rail sample first, then a search between its two
  // neighbours. The distance goes back to the caller, which decides whether the frame is close
  // enough. Needs a successful set before, as rail must not be empty.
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
    // Each round drops a third of the interval, so 60 rounds shrink it to about 3e-11 of its
    // length. This relies on the distance having a single minimum between the neighbours.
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

// Returns a new curve for the caller to own, or null. The degree drops below 3 for fewer than four
// points.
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
  // Deletes what was not fetched. kinds_ runs parallel to results_, so the two are emptied
  // together.
  for (KorCgEntity* e : results_) delete e;
  results_.clear();
  kinds_.clear();
}

void KorBtTubing::set_next_failure(int number) {
  // A negative number withdraws an armed failure. Zero asks for a plain failure without an error
  // number, a positive one for that KorBtErr number.
  if (number >= 0)
    g_tubing_failure.arm(number);
  else
    g_tubing_failure.disarm();
}
void KorBtTubing::set_run_observer(Observer observer, void* data) {
  g_tubing_observer = observer;
  g_tubing_observer_data = data;
}

// Stored unchecked; a gap that is not finite and positive is replaced by 0.02 when the operation
// runs.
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
// The angles are radians, as they go straight into sine and cosine.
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
  // The slots follow the curve kinds and not the argument order: 0 axis, 1 start section, 2 end
  // section, 3 trim curve. perform_operation tags its curves with the same numbers.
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
// Filled just when a support cut the guide; it then holds one entry, the point of the last section
// farthest from that support.
double KorBtTubing::get_deviation_reference(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = reference_.positions;
  values = reference_.values;
  return reference_.maximum;
}
// The caller owns the returned plane. It is null unless the last run succeeded.
KorCgPlane* KorBtTubing::get_local_plane() const {
  return has_plane_ ? new KorCgPlane(plane_base_, plane_u_, plane_v_) : nullptr;
}

// Moves the results into the container. A curve whose kind has an auxiliary container is added
// there as a clone, so that the two containers do not share one object; the shell has kind -1 and
// gets no clone. Without a container the results stay here.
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

// Keeps the number in error_ as well as in the result, so that both report the same refusal.
KorResult KorBtTubing::fail(int number, const char* message) {
  error_ = number;
  return KorBtErr::make_result(2, number, message);
}

namespace {

// One section of the tube: its centre, the frame across (x, y) and along
// (t) the guide, and its radius.
struct TubeSection {
  // x, y and t are perpendicular unit vectors with y = t x x, so angle 0 lies along x and angles
  // grow towards y.
  Kor3dPoint centre;
  Kor3dVector x, y, t;
  double r;
};

// The guide sampled: arc length at kGuideProbe + 1 samples, the smallest
// curvature radius, the whole turning and the farthest distance from the
// origin.
struct TubeGuideProbe {
  std::vector<double> along = std::vector<double>(kGuideProbe + 1, 0.0);
  double smallest_radius = HUGE_VAL, turning = 0.0, farthest = 0.0;

  // False when the guide's tangent vanishes at a sample.
  bool measure(const KorCurveStretch& guide) {
    // Walks the guide once and fills all four measures from neighbouring samples.
    Kor3dVector previous;
    guide.tangent(0.0, previous);
    Kor3dPoint last = guide.point(0.0);
    farthest = last.vector().length();
    for (int i = 1; i <= kGuideProbe; ++i) {
      const double g = static_cast<double>(i) / kGuideProbe;
      const Kor3dPoint p = guide.point(g);
      Kor3dVector t;
      if (!guide.tangent(g, t)) return false;
      const double chord = p.distance(last), angle = previous.angle(t);
      along[i] = along[i - 1] + chord;
      farthest = std::max(farthest, p.vector().length());
      turning += angle;
      // Chord over turning angle estimates the curvature radius: a chord of 0.02 with a turn of
      // 0.01 gives 2. Straight pieces are skipped, so a straight guide keeps HUGE_VAL and does not
      // limit the tube's radius.
      if (angle > 1e-12 && chord > 0.0) smallest_radius = std::min(smallest_radius, chord / angle);
      previous = t;
      last = p;
    }
    return true;
  }
  double length_at(double g) const {
    const double x = std::clamp(g, 0.0, 1.0) * kGuideProbe;
    // The cap at the last interval lets g = 1 be read as along[511] plus the whole last step,
    // without reaching past the end.
    const int i = std::min(static_cast<int>(x), kGuideProbe - 1);
    return along[i] + (x - i) * (along[i + 1] - along[i]);
  }
};

// The support surfaces of the containers: the faces of shells, faces and
// surfaces.
std::vector<SupportRef> tubing_supports(const KorArray<KorBtContainer*>& containers) {
  // Null containers and members of other kinds are passed over. The position in the returned list
  // is what cut_by refers to later.
  std::vector<SupportRef> supports;
  for (KorBtContainer* c : containers) {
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
  return supports;
}

// Where the guide first changes side of a support: the stretch ends there
// (g_end, below 1) and cut_by names the support (-1: none).
void tubing_first_cut(const std::vector<SupportRef>& supports, const KorCurveStretch& guide, double& g_end,
                      int& cut_by) {
  g_end = 1.0;
  cut_by = -1;
  for (std::size_t k = 0; k < supports.size(); ++k) {
    double d0 = 0.0;
    // A support without a usable distance at the guide's start has no starting side to compare
    // with and is left out.
    if (!signed_distance(supports[k], guide.point(0.0), d0)) continue;
    // A start exactly on the support counts as the positive side.
    const double side = d0 >= 0.0 ? 1.0 : -1.0;
    constexpr int kScan = 128;
    double previousG = 0.0;
    for (int i = 1; i <= kScan; ++i) {
      const double g = static_cast<double>(i) / kScan;
      // A nearer cut by an earlier support is already known, so looking further along cannot
      // improve on it.
      if (g >= g_end) break;
      double d = 0.0;
      // previousG is not moved on here, so the bracket below starts at a sample whose side is
      // known.
      if (!signed_distance(supports[k], guide.point(g), d)) continue;
      if (side * d < 0.0) {
        double lo = previousG, hi = g;
        // lo stays on the starting side throughout, so the stretch ends just before the support
        // and not behind it.
        for (int it = 0; it < 60; ++it) {
          const double mid = 0.5 * (lo + hi);
          double dm = 0.0;
          if (signed_distance(supports[k], guide.point(mid), dm) && side * dm < 0.0)
            hi = mid;
          else
            lo = mid;
        }
        // lo stays 0 when the guide starts on the support and leaves at once to the negative side.
        // That would be a stretch without length, so it is not taken as a cut.
        if (lo < g_end && lo > 0.0) {
          g_end = lo;
          cut_by = static_cast<int>(k);
        }
        break;
      }
      previousG = g;
    }
  }
}

// The sections of the tube along its guide: the frame nearest to the guide
// point (within the gap), the radius blended to zero at both ends of the
// stretch when asked.
struct TubeSectioner {
  // Held by reference: guide, frames and probe have to outlive the sectioner.
  const KorCurveStretch& guide;
  const FrameReader& frames;
  const TubeGuideProbe& probe;
  double gap, offset, radius;
  bool blend;
  // stretch_length is the length up to the cut, so the closing blend ends there and not at the
  // guide's own end.
  double blend_distance, stretch_length;

  double radius_at(double g) const {
    if (!blend || !(blend_distance > 0.0)) return radius;
    const double s = probe.length_at(g), fromEnd = stretch_length - s;
    // Rises smoothly from 0 to 1 with level ends. With radius 2 and blend distance 10, a point 5
    // along the guide has x = 0.5, b = 0.25 * 2 = 0.5 and radius 1.
    auto b = [](double x) { return x >= 1.0 ? 1.0 : x <= 0.0 ? 0.0 : x * x * (3.0 - 2.0 * x); };
    // The smaller factor counts, so on a stretch shorter than two blend distances the blends meet
    // below the full radius.
    return radius * std::min(b(s / blend_distance), b(fromEnd / blend_distance));
  }
  bool section_at(double g, TubeSection& out) const {
    KorBtFrame f;
    double distance = 0.0;
    const Kor3dPoint p = guide.point(g);
    // A frame farther from the guide point than the gap does not count as covering it.
    if (!frames.near(p, f, distance) || distance > gap) return false;
    Kor3dVector t;
    if (!guide.tangent(g, t)) return false;
    // Removes the part of the frame's x along the tangent, so the section stands square to the
    // guide even if the frame does not. It fails when x runs along the tangent and nothing is
    // left.
    Kor3dVector x = f.x - t * (f.x % t);
    if (!x.normalize()) return false;
    // The order follows the fields of TubeSection. The offset moves the centre along x, so the
    // circle need not be centred on the guide.
    out = {p + x * offset, x, t * x, t, radius_at(g)};
    return true;
  }
};

// The points of a section's arc, n_v of them from `start` over `sweep`.
std::vector<Kor3dPoint> tubing_section_curve(const TubeSection& s, double start, double sweep, int n_v) {
  std::vector<Kor3dPoint> points;
  for (int j = 0; j < n_v; ++j) {
    // The first and last points fall on the ends of the arc; n_v must be at least 2 for the
    // division.
    const double a = start + sweep * j / (n_v - 1);
    points.push_back(s.centre + (s.x * std::cos(a) + s.y * std::sin(a)) * s.r);
  }
  return points;
}

// The tube skinned through n_g sections of n_v points (the chord surface of
// an open arc when asked), refined until the sampled radial error between
// the samples is within the tolerance or the samples reach their limit.
// 0, or the failure number with its message.
int tubing_skin(const TubeSectioner& at, double g_end, double start, double sweep, bool close, double tolerance,
                int& n_g, int& n_v, std::unique_ptr<KorCgSplineSurface>& tube,
                std::unique_ptr<KorCgSplineSurface>& chord, std::vector<TubeSection>& sections,
                KorBtTubing::Deviation& circular, const char*& message) {
  // Each pass rebuilds the grid, skins it and measures the result; the next one starts with finer
  // counts. Running out of passes is not a failure: 0 is returned and circular tells the error
  // that remains.
  for (int pass = 0; pass < kRefinements; ++pass) {
    sections.assign(n_g, TubeSection());
    std::vector<Kor3dPoint> grid, chordGrid;
    for (int i = 0; i < n_g; ++i) {
      const double g = g_end * i / (n_g - 1);
      if (!at.section_at(g, sections[i])) {
        message = "the frames do not cover the guide";
        return KorBtTubing::FramesNotCovering;
      }
      const TubeSection& s = sections[i];
      // Points go in section by section, which is the q[i * n_v + j] layout that korbt_skin reads.
      for (int j = 0; j < n_v; ++j) {
        const double a = start + sweep * j / (n_v - 1);
        grid.push_back(s.centre + (s.x * std::cos(a) + s.y * std::sin(a)) * s.r);
      }
      // The section's last point, then its first: two points per section make a ruled strip that
      // closes the open side of the arc.
      chordGrid.push_back(grid.back());
      chordGrid.push_back(grid[grid.size() - n_v]);
    }
    tube.reset(korbt_skin(grid, n_g, n_v));
    if (!tube) {
      message = "the sections cannot be skinned";
      return KorBtTubing::UnusableSettings;
    }
    // A full turn already closes on itself, so it gets no chord surface.
    if (close && sweep < 2.0 * 3.14159265358979323846 - 1e-12) chord.reset(korbt_skin(chordGrid, n_g, 2));
    // Sampled radial error between the samples used.
    circular = KorBtTubing::Deviation();
    constexpr int kRows = 16, kCols = 16;
    for (int i = 0; i < kRows; ++i) {
      // Half steps fall between the sections: with 17 samples at i / 16, the tests are at 1 / 32,
      // 3 / 32 and so on, where interpolation is not exact by construction.
      const double u = (i + 0.5) / kRows;
      TubeSection s;
      // Section i was placed at guide position g_end * i / (n_g - 1) and has the surface parameter
      // i / (n_g - 1), so u on the tube is compared with the section at g_end * u.
      if (!at.section_at(g_end * u, s)) {
        message = "the frames do not cover the guide";
        return KorBtTubing::FramesNotCovering;
      }
      double worst = 0.0;
      Kor3dPoint where;
      for (int j = 0; j <= kCols; ++j) {
        Kor3dPoint p;
        tube->evaluate(KorUVPar(u, (j + 0.5) / (kCols + 1)), &p);
        const Kor3dVector d = p - s.centre;
        const double h = d % s.t;
        // Combines the error in radius with the distance h from the section plane: 0.03 too far
        // out and 0.04 along the tangent give 0.05.
        const double error = std::hypot((d - s.t * h).length() - s.r, h);
        // With >= the position is set even when the error is 0.
        if (error >= worst) {
          worst = error;
          where = p;
        }
      }
      add_value(circular, worst, where);
    }
    if (circular.maximum <= tolerance || (n_g >= kMaxSamples && n_v >= kMaxSamples)) break;
    n_g = std::min(kMaxSamples, 2 * n_g - 1);
    n_v = std::min(kMaxSamples, 2 * n_v - 1);
  }
  return 0;
}

}  // namespace

KorResult KorBtTubing::check_settings() {
  // The optional separates an armed 0 from a switch that is not armed.
  if (const std::optional<int> injected = g_tubing_failure.take()) {
    const int number = *injected;
    if (number == 0) return KorResult::failure("tubing: failure switch");
    return fail(number, "tubing: failure switch");
  }
  // The negated comparisons here and below also refuse values that do not compare.
  if (!is_finite(radius_) || !(radius_ > 0.0)) return fail(BadRadius, "the radius is not positive");
  if (!is_finite(start_) || !is_finite(end_) || !is_finite(offset_) || (blend_ && !(is_finite(blend_distance_))) ||
      (blend_ && blend_distance_ < 0.0))
    return fail(UnusableSettings, "a setting is not finite");
  if (!(end_ - start_ > 0.0)) return fail(UnusableSettings, "the arc is empty");
  // Every point of the tube lies within radius + |centre offset| of its guide
  // point: a radius that alone reaches beyond the model space is refused
  // before any work, and the guide's own distance is added below.
  if (!(radius_ + std::fabs(offset_) <= Kor3dResObj::model_extent()))
    return fail(BadRadius, "the radius puts the tube outside the model space");
  return KorResult();
}

// Clears the old run, checks the settings, measures the guide, finds where a support cuts it,
// skins the sections up to there and finally adds the shell, the requested curves and the local
// plane. Cheap refusals come before the sampling, and results are stored only after the tube is
// complete.
KorResult KorBtTubing::perform_operation() {
  error_ = 0;
  clear_results();
  circular_ = reference_ = Deviation();
  has_plane_ = false;
  qualities_.clear();
  // Called with the old results gone and the settings not yet checked.
  if (g_tubing_observer) g_tubing_observer(*this, g_tubing_observer_data);
  const KorResult settings = check_settings();
  if (settings.failed()) return settings;
  const double reach = radius_ + std::fabs(offset_);
  // An arc longer than a full turn is cut down to one: from 0 to 7 becomes a sweep of about 6.283.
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

  TubeGuideProbe probe;
  if (!probe.measure(guide)) return fail(UnusableSettings, "the guide's tangent vanishes");
  // Compared with the whole guide, as the cut is not known yet. A tighter bend would make the tube
  // fold over itself; the factor allows for rounding.
  if (radius_ > probe.smallest_radius * (1.0 + 1e-6))
    return fail(BadRadius, "the radius exceeds the guide's smallest curvature radius");
  if (!(probe.farthest + reach <= Kor3dResObj::model_extent()))
    return fail(BadRadius, "the radius puts the tube outside the model space");

  // Support surfaces: the stretch ends where the guide first changes side.
  const std::vector<SupportRef> supports = tubing_supports(supports_);
  double gEnd = 1.0;
  int cutBy = -1;
  tubing_first_cut(supports, guide, gEnd, cutBy);
  const TubeSectioner at{guide, frames, probe, gap, offset_, radius_, blend_, blend_distance_, probe.length_at(gEnd)};

  // Enough sections to keep the turn between them near 0.1: a half circle gives ceil(31.4) + 1 =
  // 33. Scaling by gEnd assumes that the turning is spread evenly along the guide.
  int n_g = std::clamp(static_cast<int>(std::ceil(probe.turning * gEnd / kSampleTurn)) + 1, kMinSamples, kMaxSamples);
  // A straight guide would get by with 17 sections, but a blended radius changes along it and
  // needs more.
  if (blend_) n_g = std::max(n_g, 33);
  // A full circle gives ceil(62.8) + 1 = 64 points.
  int n_v = std::clamp(static_cast<int>(std::ceil(sweep / kSampleTurn)) + 1, kMinSamples, kMaxSamples);
  std::unique_ptr<KorCgSplineSurface> tube, chord;
  std::vector<TubeSection> sections;
  const char* message = "";
  const int refused =
      tubing_skin(at, gEnd, start_, sweep, close_, tolerance, n_g, n_v, tube, chord, sections, circular_, message);
  if (refused != 0) return fail(refused, message);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Kor3dPoint& c = sections[i].centre;
    if (!std::isfinite(c.x()) || c.out_of_range()) return fail(UnusableSettings, "the tube leaves model space");
  }

  // Section curves: start, end and the trim curve.
  auto section_curve = [&](const TubeSection& s) { return tubing_section_curve(s, start_, sweep, n_v); };
  if (cutBy >= 0) {
    // The last section stands square to the guide where the support cuts it. Its points leave a
    // support that meets the guide at a slant or is curved; the largest distance is reported as
    // the reference deviation.
    const std::vector<Kor3dPoint> trim = section_curve(sections.back());
    double worst = 0.0;
    Kor3dPoint where = trim.front();
    for (const Kor3dPoint& p : trim) {
      double d = 0.0;
      if (signed_distance(supports[cutBy], p, d) && std::fabs(d) >= worst) {
        worst = std::fabs(d);
        where = p;
      }
    }
    add_value(reference_, worst, where);
  }

  if (domain_mode_ == 1) {
    // Done while the surfaces are still held here, before they are released into faces; a failure
    // then frees them on return.
    if (korgt_apply_domain_mode(*tube, 1).failed() || (chord && korgt_apply_domain_mode(*chord, 1).failed()))
      return fail(UnusableSettings, "the tube collapses");
  }
  KorArray<KorBrFace*> faces;
  faces.append(new KorBrFace(tube.release(), true));
  if (chord) faces.append(new KorBrFace(chord.release(), true));
  // The shell goes in first, with kind -1 because it belongs to no auxiliary container.
  results_.push_back(new KorBrShell(faces, gap, gap));
  kinds_.push_back(-1);
  auto add_curve = [&](const std::vector<Kor3dPoint>& points, int kind) {
    // A curve that cannot be built is left out without failing the run, and neither list grows, so
    // they stay parallel.
    if (KorCgSplineCurve* c = curve_through(points)) {
      results_.push_back(c);
      kinds_.push_back(kind);
    }
  };
  if (additional_[0]) {
    std::vector<Kor3dPoint> centres;
    // Taken from the section centres, so the axis includes the centre offset.
    for (const TubeSection& s : sections) centres.push_back(s.centre);
    add_curve(centres, 0);
  }
  if (additional_[1]) add_curve(section_curve(sections.front()), 1);
  if (additional_[2]) add_curve(section_curve(sections.back()), 2);
  // Same points as the end section, but added only when a support really ended the stretch.
  if (additional_[3] && cutBy >= 0) add_curve(section_curve(sections.back()), 3);
  // Set at the very end, so a run that failed earlier leaves no local plane behind.
  has_plane_ = true;
  plane_base_ = sections.front().centre;
  plane_u_ = sections.front().x;
  plane_v_ = sections.front().y;
  return KorResult();
}
