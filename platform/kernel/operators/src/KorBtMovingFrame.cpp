// KorBtMovingFrame: frames along a spine and the moving-frame body.
#include "KorBtMovingFrame.h"

#include <algorithm>
#include <cmath>

#include "KelCgDist.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtCurveStretch.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorFailureSwitch.h"

namespace {
// Sweeps along a spine, finds an origin, a tangent and two cross axes at each station, and has a
// shell built from the origins and x axes. The setters store the inputs; curves, directions and
// couplings are examined when perform_operation runs, so unusable ones surface there as numbered
// failures. Depending on the frame mode, the x axis comes from a fixed direction, the preceding
// frame, a second curve or the nearest alignment surface. Positions on both curves are fractions
// from 0 to 1 of the chosen stretch. The body belongs to the operator until get_result_objects
// hands it over.
KorFailureSwitch<int> g_moving_frame_failure;  // armed with 0 or a KorBtErr number
// The observer and the failure switch are shared by all instances, so setting them through one
// operator affects the next run of another.
KorBtMovingFrame::Observer g_observer = nullptr;
void* g_observer_data = nullptr;

// Station density: the tangent turns less than this between two stations.
constexpr double kStationTurn = 0.025;
constexpr int kMinStations = 33;
// The cap wins over the turning limit: 1024 intervals of 0.025 cover a total turning of 25.6, and
// a spine that turns more gets wider steps.
constexpr int kMaxStations = 1025;

bool finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The fixed direction of a plane container member: a plane's normal, or the
// normal of the one planar face of a shell or of a face.
bool plane_normal(const KorBtContainer* container, Kor3dVector& normal) {
  if (!container) return false;
  for (KorCgEntity* m : *container) {
    const KorCgSurface* surface = dynamic_cast<const KorCgSurface*>(m);
    const KorBrFace* face = dynamic_cast<const KorBrFace*>(m);
    if (const auto* shell = dynamic_cast<const KorBrShell*>(m))
      if (shell->n_faces() == 1) face = shell->face(0);
    if (face) surface = face->geometry();
    const auto* plane = dynamic_cast<const KorCgPlane*>(surface);
    if (!plane) continue;
    // On these vectors * is the cross product and % the dot product.
    Kor3dVector n = plane->u_axis() * plane->v_axis();
    if (face && face->orientation()) n = -n;
    if (n.normalize()) {
      normal = n;
      return true;
    }
  }
  return false;
}

// Alignment surfaces with the face each belongs to (null for a bare surface).
struct AlignSurface {
  const KorCgSurface* surface;
  const KorBrFace* face;
};
void gather_surfaces(const KorCgEntity* m, std::vector<AlignSurface>& out) {
  if (const auto* shell = dynamic_cast<const KorBrShell*>(m)) {
    for (std::size_t k = 0; k < shell->n_faces(); ++k) out.push_back({shell->face(k)->geometry(), shell->face(k)});
  } else if (const auto* face = dynamic_cast<const KorBrFace*>(m)) {
    out.push_back({face->geometry(), face});
  } else if (const auto* surface = dynamic_cast<const KorCgSurface*>(m)) {
    out.push_back({surface, nullptr});
  }
}

// The two points of a coupling element: two vertices, or the ends of a curve
// or edge (one on each curve).
bool coupling_points(const KorBtContainer* container, Kor3dPoint& a, Kor3dPoint& b) {
  if (!container) return false;
  std::vector<Kor3dPoint> points;
  for (KorCgEntity* m : *container) {
    if (const auto* v = dynamic_cast<const KorBrVertex*>(m)) {
      points.push_back(v->geometry());
    } else if (const auto* e = KorBrEdge::cast(m)) {
      Kor3dPoint s, t;
      if (e->start_point(s) && e->end_point(t)) {
        points.push_back(s);
        points.push_back(t);
      }
    } else if (const auto* c = dynamic_cast<const KorCgCurve*>(m)) {
      points.push_back(c->start_position());
      points.push_back(c->end_position());
    }
  }
  if (points.size() != 2) return false;
  a = points[0];
  b = points[1];
  return true;
}

// Monotone cubic (Fritsch-Carlson) or piecewise linear through the knots.
double map_through(const std::vector<double>& xs, const std::vector<double>& ys, double x, bool smooth) {
  const std::size_t n = xs.size();
  if (x <= xs.front()) return ys.front();
  if (x >= xs.back()) return ys.back();
  // x lies strictly between the end knots here, so k + 1 is a valid index.
  std::size_t k = std::upper_bound(xs.begin(), xs.end(), x) - xs.begin() - 1;
  const double h = xs[k + 1] - xs[k];
  const double s = (x - xs[k]) / h;
  if (!smooth || n < 3) return ys[k] + s * (ys[k + 1] - ys[k]);
  auto slope = [&](std::size_t i) { return (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]); };
  auto tangent = [&](std::size_t i) {
    if (i == 0) return slope(0);
    if (i == n - 1) return slope(n - 2);
    const double a = slope(i - 1), b = slope(i);
    // A change of direction or a flat piece gets a zero tangent, which also keeps the reciprocals
    // below from dividing by zero.
    if (a * b <= 0.0) return 0.0;
    return 2.0 / (1.0 / a + 1.0 / b);  // harmonic mean: keeps the map monotone
  };
  const double m0 = tangent(k) * h, m1 = tangent(k + 1) * h;
  const double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * ys[k] + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * ys[k + 1] + (s3 - s2) * m1;
}
}  // namespace

// The curve stretches live for one run; second is set in mode 2 alone.
struct KorBtMovingFrame::Impl {
  KorCurveStretch spine, second;
};

KorBtMovingFrame::KorBtMovingFrame() = default;
KorBtMovingFrame::~KorBtMovingFrame() {
  delete body_;
}

// Zero arms a plain failure without an error number, a positive number arms that numbered failure,
// and a negative one disarms the switch.
void KorBtMovingFrame::set_next_failure(int number) {
  if (number >= 0)
    g_moving_frame_failure.arm(number);
  else
    g_moving_frame_failure.disarm();
}

void KorBtMovingFrame::set_run_observer(Observer observer, void* data) {
  g_observer = observer;
  g_observer_data = data;
}

void KorBtMovingFrame::set_tolerance(double gap, double angle, double third, double min_kink) {
  gap_ = gap;
  angle_ = angle;
  third_ = third;
  // A minimum kink that is not finite or not positive is stored as 0, whereas the other tolerances
  // are stored as given.
  kink_ = std::isfinite(min_kink) && min_kink > 0.0 ? min_kink : 0.0;
}

void KorBtMovingFrame::tolerance(double& gap, double& angle, double& third, double& kink) const {
  gap = gap_;
  angle = angle_;
  third = third_;
  kink = kink_;
}

void KorBtMovingFrame::set_spine(KorBtContainer* spine, double first, double second, int trim_mode) {
  spine_ = spine;
  spine_first_ = first;
  spine_second_ = second;
  spine_trim_ = trim_mode;
}

// The vector is a fallback: a planar member of the container takes precedence over it.
void KorBtMovingFrame::set_plane(KorBtContainer* plane, const Kor3dVector& vector) {
  plane_ = plane;
  plane_vector_ = vector;
}

void KorBtMovingFrame::set_second_curve(KorBtContainer* curve, double first, double second, int trim_mode) {
  second_ = curve;
  second_first_ = first;
  second_second_ = second;
  second_trim_ = trim_mode;
}

void KorBtMovingFrame::set_alignment_direction(KorBtContainer* direction, const Kor3dVector& vector) {
  direction_ = direction;
  alignment_vector_ = vector;
}

void KorBtMovingFrame::set_parameter(int frame_mode, bool priority, bool alignment) {
  frame_mode_ = frame_mode;
  priority_ = priority;
  alignment_ = alignment;
}

void KorBtMovingFrame::set_coupling(const KorArray<KorBtContainer*>& vertices, int coupling_type, int mapping_type,
                                    int continuity, int parameter_type, int algorithm) {
  coupling_set_ = true;
  coupling_vertices_ = vertices;
  coupling_type_ = coupling_type;
  mapping_type_ = mapping_type;
  continuity_ = continuity;
  parameter_type_ = parameter_type;
  algorithm_ = algorithm;
}

void KorBtMovingFrame::coupling(int& type, int& mapping, int& continuity, int& parameter, int& algorithm) const {
  type = coupling_type_;
  mapping = mapping_type_;
  continuity = continuity_;
  parameter = parameter_type_;
  algorithm = algorithm_;
}

// Keeps the number in error_ and also puts it in the message, from which KorBtErr::error_number
// can read it back.
KorResult KorBtMovingFrame::fail(int number, const char* message) {
  error_ = number;
  return KorBtErr::make_result(2, number, message);
}

void KorBtMovingFrame::get_result_objects(KorBtContainer* container) {
  if (!container || !body_) return;
  // The operator lets go of the body only once the container has accepted it. After a refusal it
  // stays here and the destructor deletes it; after a success a second call adds nothing.
  if (container->add_member(body_).ok()) body_ = nullptr;
}

KorResult KorBtMovingFrame::perform_operation() {
  error_ = 0;
  frames_.clear();
  // The old results go first, so a run that fails before its frames are complete cannot leave
  // those of an earlier run behind.
  delete body_;
  body_ = nullptr;
  // The observer is called before the failure switch is consulted, so it also sees runs that are
  // made to fail.
  if (g_observer) g_observer(*this, g_observer_data);
  if (const std::optional<int> injected = g_moving_frame_failure.take()) {
    const int number = *injected;
    if (number == 0) return KorResult::failure("moving frame: failure switch");
    return fail(number, "moving frame: failure switch");
  }
  Impl impl;
  if (!impl.spine.set(spine_, spine_first_, spine_second_, spine_trim_))
    return fail(DegenerateSpine, "the spine is missing, degenerate or its stretch is unusable");
  // A NaN gap would make the later distance tests against gap_ false and let a coupling element
  // far off its curve pass.
  if (!std::isfinite(gap_) || !std::isfinite(angle_)) return fail(DegenerateSpine, "unusable tolerances");

  // Station count from the spine's turning.
  double turning = 0.0;
  {
    constexpr int kProbe = 512;
    Kor3dVector previous;
    for (int i = 0; i <= kProbe; ++i) {
      Kor3dVector t;
      if (!impl.spine.tangent(static_cast<double>(i) / kProbe, t))
        return fail(DegenerateSpine, "the spine's tangent vanishes");
      if (i > 0) turning += previous.angle(t);
      previous = t;
    }
  }
  const int spans = impl.spine.n_spans();
  // Two stations per span plus one keep short spans sampled even where the spine hardly turns. A
  // single span with a turning of 1.57 gives ceil(62.8) + 1 = 64 stations; a straight one gets the
  // minimum of 33.
  const int n =
      std::clamp(std::max({kMinStations, static_cast<int>(std::ceil(turning / kStationTurn)) + 1, 2 * spans + 1}),
                 kMinStations, kMaxStations);

  // The fixed direction.
  Kor3dVector plane_dir, direction_dir;
  bool has_plane_dir = plane_normal(plane_, plane_dir);
  // A normalized vector has length 1, so the 0.5 threshold merely tells a usable vector from one
  // that has no direction.
  if (!has_plane_dir && plane_vector_.normalized().length() > 0.5 && finite(plane_vector_)) {
    plane_dir = plane_vector_.normalized();
    has_plane_dir = true;
  }
  bool has_direction = plane_normal(direction_, direction_dir);
  if (!has_direction && alignment_vector_.normalized().length() > 0.5 && finite(alignment_vector_)) {
    direction_dir = alignment_vector_.normalized();
    has_direction = true;
  }
  const bool has_fixed = has_plane_dir || has_direction;
  // The plane's direction wins when both are given.
  const Kor3dVector fixed = has_plane_dir ? plane_dir : direction_dir;

  std::vector<AlignSurface> surfaces;
  for (KorBtContainer* c : align_surfaces_)
    if (c)
      for (KorCgEntity* m : *c) gather_surfaces(m, surfaces);

  // Any unknown mode runs as mode 1, which needs no direction because it can choose its own
  // starting axis.
  const int mode = frame_mode_ == 0 || frame_mode_ == 2 || frame_mode_ == 3 ? frame_mode_ : 1;
  // Mode 3 without surfaces (or with priority and a direction) runs on the direction.
  const bool use_surfaces = mode == 3 && !surfaces.empty() && !(priority_ && has_fixed);
  if ((mode == 0 || (mode == 3 && !use_surfaces)) && !has_fixed)
    return fail(AlignmentLost, "no direction to align the frames with");

  // Second curve and the coupled map.
  std::vector<double> map_x{0.0}, map_y;
  const bool use_second = mode == 2;
  if (use_second) {
    if (!impl.second.set(second_, second_first_, second_second_, second_trim_))
      return fail(UnusableSecondCurve, "the second curve is missing or its stretch is unusable");
    map_y.push_back(0.0);
    if (coupling_set_) {
      std::vector<std::pair<double, double>> knots;
      for (KorBtContainer* c : coupling_vertices_) {
        Kor3dPoint p, q;
        if (!coupling_points(c, p, q)) return fail(BadCoupling, "a coupling element without two points");
        // Both pairings of the two points with the two curves are measured, and the one with the
        // smaller sum of distances is kept. The caller therefore need not name the point on the
        // spine first.
        double a = 0.0, b = 0.0, da = 0.0, db = 0.0, a2 = 0.0, b2 = 0.0, da2 = 0.0, db2 = 0.0;
        if (!impl.spine.closest(p, a, da) || !impl.second.closest(q, b, db) || !impl.spine.closest(q, a2, da2) ||
            !impl.second.closest(p, b2, db2))
          return fail(BadCoupling, "a coupling element cannot be located");
        if (da2 + db2 < da + db) {  // given the other way round
          a = a2;
          b = b2;
          da = da2;
          db = db2;
        }
        if (da > gap_ || db > gap_) return fail(BadCoupling, "a coupling element lies off a curve");
        knots.emplace_back(a, b);
      }
      // Sorting by spine fraction lets the elements come in any order, but the second fractions
      // must then rise as well: (0.3, 0.6) and (0.5, 0.4) fail because 0.4 is below 0.6. Without
      // this check map_through could divide by zero or run backwards.
      std::sort(knots.begin(), knots.end());
      for (const auto& k : knots) {
        if (k.first <= map_x.back() + 1e-9 || k.first >= 1.0 - 1e-9 || k.second <= map_y.back() + 1e-9 ||
            k.second >= 1.0 - 1e-9)
          return fail(BadCoupling, "the coupled parameters do not increase");
        map_x.push_back(k.first);
        map_y.push_back(k.second);
      }
    }
    map_x.push_back(1.0);
    map_y.push_back(1.0);
  }
  // Without coupling elements the map has two knots and is linear whatever the continuity, so
  // equal fractions correspond.
  const bool smooth_map = continuity_ >= 1;

  std::vector<Kor3dPoint> origins;
  std::vector<Kor3dVector> xs;
  Kor3dVector previous_x, previous_t;
  Kor3dPoint previous_p;
  for (int i = 0; i < n; ++i) {
    const double r = static_cast<double>(i) / (n - 1);
    const Kor3dPoint p = impl.spine.point(r);
    Kor3dVector t;
    if (!impl.spine.tangent(r, t)) return fail(DegenerateSpine, "the spine's tangent vanishes");
    Kor3dVector x;
    // Removes the part of d along the tangent, which requires t to be of unit length. It fails
    // when less than a thousandth of d is left, that is, within about 0.001 radians of the spine.
    // With alignment_ set, x becomes v * t, and the later y = t * x is then v itself, so the
    // direction steers y instead of x.
    auto from_direction = [&](const Kor3dVector& d, Kor3dVector& out) {
      Kor3dVector v = d - t * (d % t);
      if (v.length() < 1e-3 * d.length() || !v.normalize()) return false;
      out = alignment_ ? v * t : v;
      return true;
    };
    if (mode == 0 || (mode == 3 && !use_surfaces)) {
      if (!from_direction(fixed, x)) return fail(AlignmentLost, "the direction runs along the spine");
    } else if (mode == 1) {
      if (i == 0) {
        bool ok = has_fixed && from_direction(fixed, x);
        if (!ok) {
          const Kor3dVector axes[3] = {Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1)};
          int best = 0;
          // The world axis least aligned with the tangent leaves the longest remainder after
          // projection. For a tangent (0, 0, 1) the first two axes tie and the strict comparison
          // keeps (1, 0, 0).
          for (int k = 1; k < 3; ++k)
            if (std::fabs(axes[k] % t) < std::fabs(axes[best] % t)) best = k;
          x = (axes[best] - t * (axes[best] % t)).normalized();
        }
      } else {
        // Double reflection: across the bisector plane of the chord, then to the new tangent.
        const Kor3dVector v1 = p - previous_p;
        const double c1 = v1 % v1;
        Kor3dVector rl = previous_x, tl = previous_t;
        // Coinciding stations have no chord to reflect across, so the previous frame is carried on
        // as it is.
        if (c1 > 0.0) {
          rl = previous_x - v1 * (2.0 / c1 * (v1 % previous_x));
          tl = previous_t - v1 * (2.0 / c1 * (v1 % previous_t));
        }
        // On a straight spine the first reflection turns the tangent round and leaves x alone; v2
        // is then twice the tangent and perpendicular to x, so x comes out unchanged.
        const Kor3dVector v2 = t - tl;
        const double c2 = v2 % v2;
        x = c2 > 0.0 ? rl - v2 * (2.0 / c2 * (v2 % rl)) : rl;
        // Projecting and normalizing again stops rounding errors from building up, since each
        // station starts from the x of the one before.
        x = (x - t * (x % t)).normalized();
      }
    } else if (mode == 2) {
      const double q = map_through(map_x, map_y, r, smooth_map);
      const Kor3dVector d = impl.second.point(q) - p;
      Kor3dVector v = d - t * (d % t);
      // Once the tangent part is removed, too short a remainder means that the second curve meets
      // the spine or lies straight ahead along it, and no x axis can be derived.
      if (v.length() <= std::max(gap_, 1e-9) || !v.normalize())
        return fail(UnusableSecondCurve, "the second curve reaches the spine");
      x = v;
    } else {
      double best = -1.0;
      Kor3dVector normal;
      for (const AlignSurface& s : surfaces) {
        KorUVPar uv;
        double distance = 0.0;
        // A surface that gives no closest point or no normal is skipped; the run fails only when
        // none is left. At equal distances the surface gathered first wins.
        if (KelCgSrfDistPt(s.surface, p, 1e-9, uv, distance).failed()) continue;
        Kor3dVector nn;
        const bool ok = s.face && consider_shell_normal_ ? s.face->oriented_normal(uv, nn) : s.surface->normal(uv, nn);
        if (!ok) continue;
        if (best < 0.0 || distance < best) {
          best = distance;
          normal = nn;
        }
      }
      if (best < 0.0) return fail(AlignmentLost, "no alignment surface answers");
      if (!consider_shell_normal_ && i > 0 && (normal % previous_x) < 0.0) normal = -normal;
      if (!from_direction(normal, x)) return fail(AlignmentLost, "the surface normal runs along the spine");
    }
    if (!finite(x)) return fail(AlignmentLost, "the frame is not finite");
    origins.push_back(p);
    xs.push_back(x);
    previous_x = x;
    previous_t = t;
    previous_p = p;
  }
  // The flip waits until the sweep is done, so that the steps relying on previous_x see unflipped
  // axes. As y is computed from the flipped x it turns too, and the frame keeps its handedness.
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (flip_x_) xs[i] = -xs[i];
    Kor3dVector t;
    // The tangent was already obtained at this same fraction in the sweep, so its result is not
    // tested again.
    impl.spine.tangent(static_cast<double>(i) / (n - 1), t);
    frames_.push_back({origins[i], t, xs[i], t * xs[i]});
  }
  if (KorBt_make_moving_frame_body(origins, xs, domain_mode_, body_).failed())
    return fail(DegenerateSpine, "the frame body cannot be built");
  return KorResult();
}
