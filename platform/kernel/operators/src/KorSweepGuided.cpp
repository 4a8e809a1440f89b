// KorSweep along a guide: the profile's sections placed by the moving frames (turned by the attach
// direction, scaled and turned by the second guide, the touch surfaces and the touch point) and skinned;
// the stations double until the surface meets the exact sections between them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "KelCgDist.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBtCurveStretch.h"
#include "KorBtMovingFrameBody.h"
#include "KorBtSkin.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorSweep.h"
#include "KorSweepSteps.h"

using korsweep::count_for;
using korsweep::distance_along;
using korsweep::kMinSections;
using korsweep::kSweepGuidedRefinements;
using korsweep::kSweepMaxSamples;
using korsweep::kSweepRefinements;
using korsweep::record;
using korsweep::samples;
using korsweep::turning_of;

namespace {
constexpr int kRailSamples = 512;
constexpr int kDeviationSamples = 33;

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

bool sweep_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Largest closest distance of the points to the surface skinned through the grid (n_u sections of n_v
// points, point (i, j) at the surface parameter (i / (n_u - 1), j / (n_v - 1))), with its point.
// Each point first gets the distance of a local closest point, searched from the nearest of a sparse
// sampling of the grid: a distance to a point of the surface, so no smaller than the closest one. The
// global searches then run from the largest of those down; a point whose local distance does not exceed
// the largest closest distance found cannot raise it and needs none.
double distance_to(const KorCgSurface* surface, const std::vector<Kor3dPoint>& points,
                   const std::vector<Kor3dPoint>& grid, int n_u, int n_v, Kor3dPoint& worst) {
  constexpr int kSeedSamples = 16;  // grid points per direction the seeds are taken from, about
  auto sparse = [](int n) {
    std::vector<int> out;
    for (int i = 0; i < n - 1; i += std::max(1, (n - 1) / kSeedSamples)) out.push_back(i);
    out.push_back(n - 1);
    return out;
  };
  const std::vector<int> rows = sparse(n_u), columns = sparse(n_v);
  std::vector<std::pair<double, std::size_t>> local;  // (local distance, index), largest first below
  local.reserve(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const Kor3dPoint& p = points[k];
    int bi = 0, bj = 0;
    double best = HUGE_VAL;
    for (int i : rows)
      for (int j : columns) {
        const double d2 = grid[static_cast<std::size_t>(i) * n_v + j].sq_distance(p);
        if (d2 < best) {
          best = d2;
          bi = i;
          bj = j;
        }
      }
    KorUVPar uv;
    double d = HUGE_VAL;
    const KorUVPar from(static_cast<double>(bi) / (n_u - 1), static_cast<double>(bj) / (n_v - 1));
    if (KelCgSrfDistPt(surface, p, 1e-10, uv, d, from).failed()) d = HUGE_VAL;
    local.emplace_back(d, k);
  }
  std::stable_sort(local.begin(), local.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  double maximum = 0.0;
  worst = points.empty() ? Kor3dPoint() : points.front();
  for (const auto& [bound, k] : local) {
    if (bound <= maximum) break;
    KorUVPar uv;
    double d = 0.0;
    if (KelCgSrfDistPt(surface, points[k], 1e-10, uv, d).failed()) d = HUGE_VAL;
    // Both are distances to points of the surface: the nearer one is the better answer.
    d = std::min(d, bound);
    if (d > maximum) {
      maximum = d;
      worst = points[k];
    }
  }
  return maximum;
}
}  // namespace

// A guided sweep: the profile's sections placed by the frames along the guide (turned by the attach
// direction, scaled and turned by the second guide, the touch surfaces and the touch point), skinned;
// the stations double until the surface meets the exact sections between them.
class KorSweep::Impl::Guided {
 public:
  // A surface of the attach or touch containers, with its face when it has one.
  struct SurfaceRef {
    const KorCgSurface* surface;
    const KorBrFace* face;
  };
  // The surfaces of the containers: the faces of shells, faces and surfaces.
  static void surfaces_of(const KorArray<KorBtContainer*>& containers, std::vector<SurfaceRef>& out) {
    for (KorBtContainer* c : containers) {
      if (!c) continue;
      for (KorCgEntity* m : *c) {
        if (const auto* shell = dynamic_cast<const KorBrShell*>(m)) {
          for (std::size_t k = 0; k < shell->n_faces(); ++k)
            out.push_back({shell->face(k)->geometry(), shell->face(k)});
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

  // Points in blocks of kBlock consecutive ones, each block in a ball: the nearest point to a query
  // passes over the blocks whose ball lies farther than the nearest point so far (none of theirs can be
  // as near). The answer is the scan's: the first nearest point.
  class PointBlocks {
   public:
    static constexpr std::size_t kBlock = 16;
    PointBlocks() = default;
    explicit PointBlocks(std::vector<Kor3dPoint> points) : points_(std::move(points)) {
      for (std::size_t b = 0; b < points_.size(); b += kBlock) {
        const std::size_t e = std::min(points_.size(), b + kBlock);
        Kor3dVector sum;
        for (std::size_t i = b; i < e; ++i) sum += points_[i].vector();
        const Kor3dPoint centre(sum / static_cast<double>(e - b));
        double radius = 0.0;
        for (std::size_t i = b; i < e; ++i) radius = std::max(radius, points_[i].distance(centre));
        centre_.push_back(centre);
        // Grown a little so that rounding cannot make the ball miss one of its points.
        radius_.push_back(radius * (1.0 + 1e-12) + 1e-12);
      }
    }
    // The index of the first point nearest p (0 without points) and its squared distance.
    std::size_t nearest(const Kor3dPoint& p, double& d2) const {
      std::size_t best = 0;
      d2 = HUGE_VAL;
      for (std::size_t b = 0; b < centre_.size(); ++b) {
        const double gap = centre_[b].distance(p) - radius_[b];
        if (gap > 0.0 && gap * gap > d2) continue;
        const std::size_t e = std::min(points_.size(), (b + 1) * kBlock);
        for (std::size_t i = b * kBlock; i < e; ++i) {
          const double d = points_[i].sq_distance(p);
          if (d < d2) {
            d2 = d;
            best = i;
          }
        }
      }
      return best;
    }

   private:
    std::vector<Kor3dPoint> points_;
    std::vector<Kor3dPoint> centre_;
    std::vector<double> radius_;
  };

  // The frame body read along its spine.
  class FrameRail {
   public:
    const KorCgSurface* frames = nullptr;
    std::vector<double> us;
    PointBlocks rail;
    bool set(const KorCgSurface* s) {
      frames = s;
      if (!s) return false;
      const double u0 = s->uv_min().u(), u1 = s->uv_max().u();
      std::vector<Kor3dPoint> points;
      for (int i = 0; i <= kRailSamples; ++i) {
        const double u = u0 + (u1 - u0) * i / kRailSamples;
        Kor3dPoint p;
        s->evaluate(KorUVPar(u, s->uv_min().v()), &p);
        us.push_back(u);
        points.push_back(p);
      }
      rail = PointBlocks(std::move(points));
      return true;
    }
    // The frame whose spine point is nearest p, and that distance.
    bool frame_near(const Kor3dPoint& p, KorBtFrame& frame, double& distance) const {
      double nearest = HUGE_VAL;
      const std::size_t best = rail.nearest(p, nearest);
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

  Guided(KorSweep& op, const KorCurveStretch& profile, double tolerance, double gap)
      : op_(op), profile_(profile), tolerance_(tolerance), gap_(gap) {}

  KorResult run(Swept& swept) {
    KorResult r = set_up();
    if (r.failed()) return r;
    r = attach();
    if (r.failed()) return r;
    r = constraints();
    if (r.failed()) return r;
    r = refine(swept);
    if (r.failed()) return r;
    record_deviations(swept);
    return KorResult();
  }

 private:
  KorResult set_up();
  bool frame_at(double g, Frame& out);
  KorResult attach();
  Kor3dVector local_at(const Kor3dPoint& q) const;
  std::vector<Kor3dVector> local_profile(int n) const;
  bool crossing(const Frame& f, Kor3dVector& local) const;
  KorResult constraints();
  bool section_at(double g, const std::vector<Kor3dVector>& local, std::vector<Kor3dPoint>& out, Frame& f);
  KorResult place_sections(int n_g, int n_v, std::vector<Kor3dPoint>& grid);
  bool measure_between(const KorCgSplineSurface& surface, int n_g, int n_v, bool refinable, double& between,
                       Kor3dPoint& between_at);
  KorResult refine(Swept& swept);
  void record_deviations(const Swept& swept);

  KorSweep& op_;
  const KorCurveStretch& profile_;
  const double tolerance_, gap_;
  KorCurveStretch guide_;
  FrameRail frames_;
  std::vector<SurfaceRef> attachSurfaces_, touchSurfaces_;
  std::vector<double> attachAngles_;
  Kor3dVector planeNormal_;
  bool parallelSections_ = false;
  double a_ = 0.0;  // the guide fraction of the profile's station
  Frame start_;
  double turn_ = 0.0;  // the profile's in-plane turn by the attach direction
  KorCurveStretch second_;
  bool hasSecond_ = false;
  Kor3dVector secondReference_, touchReference_;
  double touchStation_ = 0.0, touchScale_ = 1.0;
  bool touchPoint_ = false;
  // The failure of the last frame or section asked for: its error number and message.
  int number_ = 0;
  const char* why_ = "";
};

// Guide and frames, the attach and touch surfaces.
KorResult KorSweep::Impl::Guided::set_up() {
  const int trim = op_.guide_first_ == 0.0 && op_.guide_second_ == 1.0 ? 0 : 1;
  if (!guide_.set(op_.guide_, op_.guide_first_, op_.guide_second_, trim))
    return op_.fail(FramesNotAlongGuide, "the guide or its stretch is unusable");
  if (!frames_.set(KorBt_moving_frame_surface(op_.frames_))) return op_.fail(FramesNotAlongGuide, "no frame strip");
  surfaces_of(op_.att_srfs_, attachSurfaces_);
  surfaces_of(op_.tch_srfs_, touchSurfaces_);
  planeNormal_ = op_.plane_.normal().vector();
  parallelSections_ = op_.adjust_ == 2 && planeNormal_.normalize();
  attachAngles_.assign(attachSurfaces_.size(), 0.0);
  return KorResult();
}

// The section frame at guide fraction g; false with the error number.
bool KorSweep::Impl::Guided::frame_at(double g, Frame& out) {
  const Kor3dPoint p = guide_.point(g);
  KorBtFrame f;
  double distance = 0.0;
  if (!frames_.frame_near(p, f, distance) || distance > gap_) {
    number_ = FramesNotAlongGuide;
    return false;
  }
  // The guide's own tangent: the frame body gives the x axis only.
  Kor3dVector z = f.tangent;
  Kor3dVector t;
  if (guide_.tangent(g, t)) z = t;
  Kor3dVector x = f.x - z * (f.x % z);
  if (!x.normalize()) {
    number_ = FramesNotAlongGuide;
    return false;
  }
  if (!attachSurfaces_.empty()) {
    double best = -1.0;
    Kor3dVector normal;
    std::size_t which = 0;
    for (std::size_t k = 0; k < attachSurfaces_.size(); ++k) {
      KorUVPar uv;
      double d = 0.0;
      if (KelCgSrfDistPt(attachSurfaces_[k].surface, p, 1e-10, uv, d).failed()) continue;
      Kor3dVector n;
      const bool ok = attachSurfaces_[k].face ? attachSurfaces_[k].face->oriented_normal(uv, n)
                                              : attachSurfaces_[k].surface->normal(uv, n);
      if (ok && (best < 0.0 || d < best)) {
        best = d;
        normal = n;
        which = k;
      }
    }
    Kor3dVector v = normal - z * (normal % z);
    if (best < 0.0 || !v.normalize()) {
      number_ = ConstraintUnreachable;
      return false;
    }
    x = v;
    attachAngles_[which] = std::max(attachAngles_[which], x.angle(normal - z * (normal % z)));
  }
  if (parallelSections_) {
    z = planeNormal_;
    Kor3dVector v = x - z * (x % z);
    if (!v.normalize()) v = (f.tangent - z * (f.tangent % z)).normalized();
    if (v.length() < 0.5) {
      number_ = ConstraintUnreachable;
      return false;
    }
    x = v;
  }
  out = {p, x, z * x, z};
  return true;
}

// The attach point (or the profile point nearest the guide), its frame and the attach direction's turn.
KorResult KorSweep::Impl::Guided::attach() {
  Kor3dPoint point;
  double attachDistance = 0.0;
  if (op_.att_pnt_flag_ && point_of(op_.att_pnt_, point)) {
    if (!guide_.closest(point, a_, attachDistance) || attachDistance > gap_)
      return op_.fail(AttachOffGuide, "the attach point lies off the guide");
  } else {
    // The profile samples nearest the guide's samples first; the exact closest points only for the
    // few best of them.
    const std::vector<Kor3dPoint> onProfile = samples(profile_, 129);
    const PointBlocks onGuide(samples(guide_, 257));
    std::vector<std::pair<double, std::size_t>> coarse;
    for (std::size_t i = 0; i < onProfile.size(); ++i) {
      double nearest = HUGE_VAL;
      onGuide.nearest(onProfile[i], nearest);
      coarse.emplace_back(nearest, i);
    }
    const std::size_t keep = std::min<std::size_t>(4, coarse.size());
    std::partial_sort(coarse.begin(), coarse.begin() + static_cast<std::ptrdiff_t>(keep), coarse.end());
    double best = -1.0;
    for (std::size_t k = 0; k < keep; ++k) {
      double g = 0.0, d = 0.0;
      if (guide_.closest(onProfile[coarse[k].second], g, d) && (best < 0.0 || d < best)) {
        best = d;
        a_ = g;
      }
    }
  }
  if (!frame_at(a_, start_)) return op_.fail(number_, "no frame at the attach point");

  // The profile's in-plane turn by the attach direction.
  Kor3dVector direction;
  if (op_.att_vec_flag_ && direction_of(op_.att_vec_, direction)) {
    const double dx = direction % start_.x, dy = direction % start_.y;
    if (std::hypot(dx, dy) > 1e-9) turn_ = -std::atan2(dy, dx);
  }
  return KorResult();
}

// A point in the turned profile coordinates of the first section.
Kor3dVector KorSweep::Impl::Guided::local_at(const Kor3dPoint& q) const {
  const Kor3dVector l = start_.local(q);
  return Kor3dVector(std::cos(turn_) * l.x() - std::sin(turn_) * l.y(),
                     std::sin(turn_) * l.x() + std::cos(turn_) * l.y(), l.z());
}

std::vector<Kor3dVector> KorSweep::Impl::Guided::local_profile(int n) const {
  std::vector<Kor3dVector> out;
  for (const Kor3dPoint& q : samples(profile_, n)) out.push_back(local_at(q));
  return out;
}

// The second guide's crossing of the section plane nearest the frame's origin, in its local coordinates.
bool KorSweep::Impl::Guided::crossing(const Frame& f, Kor3dVector& local) const {
  constexpr int kProbe = 256;
  double bestDistance = -1.0;
  auto h = [&](double s) { return (second_.point(s) - f.o) % f.z; };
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
      const Kor3dPoint p = second_.point(0.5 * (lo + hi));
      const double d = p.distance(f.o);
      if (bestDistance < 0.0 || d < bestDistance) {
        bestDistance = d;
        local = f.local(p);
      }
    }
    previous = value;
  }
  return bestDistance >= 0.0;
}

// The references of the constraints on the first section: the second guide's crossing, the profile point
// nearest the first touch surface, the touch point's station and scale.
KorResult KorSweep::Impl::Guided::constraints() {
  hasSecond_ = op_.guide2_ && second_.set(op_.guide2_, op_.guide2_first_, op_.guide2_second_,
                                          op_.guide2_first_ == 0.0 && op_.guide2_second_ == 1.0 ? 0 : 1);
  if (op_.guide2_ && !op_.guide2_->empty() && !hasSecond_)
    return op_.fail(ConstraintUnreachable, "the second guide is unusable");
  if (hasSecond_) {
    if (!crossing(start_, secondReference_) || std::hypot(secondReference_.x(), secondReference_.y()) < 1e-9)
      return op_.fail(ConstraintUnreachable, "the second guide does not cross the first section");
    // In the turned profile coordinates.
    secondReference_ = Kor3dVector(std::cos(turn_) * secondReference_.x() - std::sin(turn_) * secondReference_.y(),
                                   std::sin(turn_) * secondReference_.x() + std::cos(turn_) * secondReference_.y(),
                                   secondReference_.z());
  }
  // Touch reference: the profile point nearest the first touch surface.
  if (!touchSurfaces_.empty()) {
    double best = -1.0;
    const std::vector<Kor3dVector> local = local_profile(129);
    for (const Kor3dVector& l : local) {
      KorUVPar uv;
      double d = 0.0;
      if (KelCgSrfDistPt(touchSurfaces_[0].surface, start_.place(l), 1e-10, uv, d).ok() && (best < 0.0 || d < best)) {
        best = d;
        touchReference_ = l;
      }
    }
    if (best < 0.0 || std::hypot(touchReference_.x(), touchReference_.y()) < 1e-9)
      return op_.fail(ConstraintUnreachable, "no touch reference on the profile");
  }
  // Touch point: its station and scale.
  if (op_.tch_pnt_flag_) {
    Kor3dPoint tp;
    double d = 0.0;
    Frame f;
    if (!point_of(op_.tch_pnt_, tp) || !guide_.closest(tp, touchStation_, d) || !frame_at(touchStation_, f))
      return op_.fail(ConstraintUnreachable, "the touch point cannot be reached");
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
    if (reference <= 0.0) return op_.fail(ConstraintUnreachable, "the touch point cannot be reached");
    touchScale_ = radius / reference;
    touchPoint_ = true;
  }
  return KorResult();
}

// The exact section at guide fraction g: the profile's local points placed by the frame there, scaled
// and turned by the constraints; false with the error number and message when a constraint fails.
bool KorSweep::Impl::Guided::section_at(double g, const std::vector<Kor3dVector>& local, std::vector<Kor3dPoint>& out,
                                        Frame& f) {
  if (!frame_at(g, f)) {
    why_ = "no frame at a station";
    return false;
  }
  double scale = 1.0, rotation = 0.0;
  if (hasSecond_) {
    Kor3dVector target;
    number_ = ConstraintUnreachable;
    if (!crossing(f, target)) {
      why_ = "the second guide misses a section";
      return false;
    }
    const double r0 = std::hypot(secondReference_.x(), secondReference_.y());
    const double r1 = std::hypot(target.x(), target.y());
    if (r1 < 1e-9) {
      why_ = "the second guide meets the guide";
      return false;
    }
    scale = r1 / r0;
    rotation = std::atan2(target.y(), target.x()) - std::atan2(secondReference_.y(), secondReference_.x());
  }
  if (!touchSurfaces_.empty()) {
    const Kor3dVector ray = f.x * touchReference_.x() + f.y * touchReference_.y();
    double best = -1.0;
    for (const SurfaceRef& s : touchSurfaces_) {
      KorArray<KelCgLineSrfHit> hits;
      if (KelCgSrfIntersectLine(s.surface, Kor3dLine(f.o, ray), 1e-10, hits).failed()) continue;
      for (const KelCgLineSrfHit& hit : hits)
        if (hit.s > 1e-9 && (best < 0.0 || hit.s < best)) best = hit.s;
    }
    if (best < 0.0) {
      number_ = ConstraintUnreachable;
      why_ = "a touch surface is out of reach";
      return false;
    }
    scale *= best;
  }
  if (touchPoint_)
    scale *= touchStation_ > 0.0 ? 1.0 + (touchScale_ - 1.0) * std::min(1.0, g / touchStation_) : touchScale_;
  const double c = std::cos(rotation), s = std::sin(rotation);
  for (const Kor3dVector& q : local)
    out.push_back(f.place(Kor3dVector(scale * (c * q.x() - s * q.y()), scale * (s * q.x() + c * q.y()), q.z())));
  return true;
}

// The sections at n_g stations of n_v profile samples each, checked: inside model space, consecutive ones
// not crossing.
KorResult KorSweep::Impl::Guided::place_sections(int n_g, int n_v, std::vector<Kor3dPoint>& grid) {
  std::vector<Frame> placed;
  const std::vector<Kor3dVector> local = local_profile(n_v);
  for (int i = 0; i < n_g; ++i) {
    const double g = static_cast<double>(i) / (n_g - 1);
    Frame f;
    if (!section_at(g, local, grid, f)) return op_.fail(number_, why_);
    placed.push_back(f);
  }
  for (const Kor3dPoint& p : grid)
    if (!sweep_finite(p) || p.out_of_range()) return op_.fail(SelfIntersecting, "a section leaves model space");
  // Consecutive sections must not cross.
  for (int i = 0; i + 1 < n_g; ++i) {
    const Kor3dVector along = guide_.point(static_cast<double>(i + 1) / (n_g - 1)) - placed[i].o;
    if (std::fabs(along.normalized() % placed[i].z) < 0.5) continue;  // sections along the guide
    const Kor3dVector axis = placed[i].z * ((along % placed[i].z) > 0.0 ? 1.0 : -1.0);
    for (int j = 0; j < n_v; ++j)
      if (((grid[(i + 1) * n_v + j] - grid[i * n_v + j]) % (axis + placed[i + 1].z * (axis % placed[i + 1].z))) <= 0.0)
        return op_.fail(SelfIntersecting, "consecutive sections cross");
  }
  return KorResult();
}

// Between the stations: the exact sections at the middle of every span, at the profile's samples and
// halfway between them, against the surface (each searched from where it was skinned). The end spans
// (in both directions) are sampled more densely: there the interpolation's error peaks off their
// middle. `between` holds the largest distance so far (raised here, with its point); a refinable pass
// stops measuring once a section misses the tolerance. False with the error number and message when a
// section cannot be placed.
bool KorSweep::Impl::Guided::measure_between(const KorCgSplineSurface& surface, int n_g, int n_v, bool refinable,
                                             double& between, Kor3dPoint& between_at) {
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
  for (double f : fractions) dense.push_back(local_at(profile_.point(f)));
  std::vector<double> stations;
  std::vector<int> station_span;
  for (int i = 0; i + 1 < n_g; ++i)
    for (double h : span_fractions(i, n_g - 1)) {
      stations.push_back((i + h) / (n_g - 1));
      station_span.push_back(i);
    }
  // The surface points skinned at the sections' parameters, the whole grid at once (station fastest).
  const KorSbQrt2Spline& spline = surface.spl2_map();
  std::vector<double> skinned;
  if (!surface.is_rational() && spline.dim() == 3) {
    skinned.resize(3 * stations.size() * fractions.size());
    if (spline.evaluate_grid(stations.data(), stations.size(), fractions.data(), fractions.size(), skinned.data())
            .failed())
      skinned.clear();
  }
  auto skinned_at = [&](std::size_t k, std::size_t j) {
    if (skinned.empty()) return surface.position(KorUVPar(stations[k], fractions[j]));
    const double* p = skinned.data() + 3 * (k + j * stations.size());
    return Kor3dPoint(p[0], p[1], p[2]);
  };
  std::vector<Kor3dPoint> exact;
  for (std::size_t k = 0; k < stations.size(); ++k) {
    // A refinable pass stops at the start of a span once a section missed the tolerance.
    if (refinable && between > tolerance_ && (k == 0 || station_span[k] != station_span[k - 1])) break;
    const double g = stations[k];
    Frame f;
    exact.clear();
    if (!section_at(g, dense, exact, f)) return false;
    for (std::size_t j = 0; j < exact.size(); ++j) {
      // The distance to the surface point skinned there bounds the closest distance: only a point
      // farther from it than the largest distance so far needs its closest point.
      if (skinned_at(k, j).distance(exact[j]) <= between) continue;
      KorUVPar uv;
      double d = 0.0;
      if (KelCgSrfDistPt(&surface, exact[j], 1e-10, uv, d, KorUVPar(g, fractions[j])).failed()) d = HUGE_VAL;
      if (d > between) {
        between = d;
        between_at = exact[j];
      }
    }
  }
  return true;
}

// The passes: sections placed and skinned, the profile at its station and the sections between the
// stations measured; the profile samples and the stations double until both meet the tolerance.
KorResult KorSweep::Impl::Guided::refine(Swept& swept) {
  int& n_u = swept.n_u;
  int& n_v = swept.n_v;
  int n_g = std::max(count_for(turning_of(guide_), kMinSections), kMinSections);
  double between = 0.0;
  Kor3dPoint betweenAt;
  for (int pass = 0; pass < kSweepGuidedRefinements; ++pass) {
    swept.grid.clear();
    KorResult r = place_sections(n_g, n_v, swept.grid);
    if (r.failed()) return r;
    n_u = n_g;
    swept.surface.reset(korbt_skin(swept.grid, n_u, n_v));
    if (!swept.surface) return op_.fail(SelfIntersecting, "the sections cannot be skinned");
    // The profile at its station against the surface (between its samples).
    Kor3dPoint at;
    const double worst = distance_along(swept.surface.get(), profile_, 2 * n_v - 1, a_, false, at);
    between = 0.0;
    betweenAt = at;
    // A pass whose stations will double anyway stops measuring once a section misses the tolerance.
    const bool refinable = n_g < kSweepMaxSamples && pass + 1 < kSweepGuidedRefinements;
    if (!measure_between(*swept.surface, n_g, n_v, refinable, between, betweenAt)) return op_.fail(number_, why_);
    const bool across = worst <= tolerance_, along = between <= tolerance_;
    if ((across && along) || (n_v >= kSweepMaxSamples && n_g >= kSweepMaxSamples)) break;
    // The profile's samples grow where the sections miss their own profile (in the first passes only,
    // as for a skin), the stations where the surface misses the sections between them (up to their
    // cap); a pass that would change nothing ends the refinement with the deviation reported.
    const int previous_v = n_v, previous_g = n_g;
    if (!across && pass + 1 < kSweepRefinements) n_v = std::min(kSweepMaxSamples, 2 * n_v - 1);
    if (!along) n_g = std::min(kSweepMaxSamples, 2 * n_g - 1);
    if (n_v == previous_v && n_g == previous_g) break;
  }
  swept.stationOfProfile.push_back(a_);
  swept.betweenStations = between;
  swept.betweenStationsAt = betweenAt;
  return KorResult();
}

// Guide, second guide, touch and attach deviations.
void KorSweep::Impl::Guided::record_deviations(const Swept& swept) {
  const KorCgSurface* surface = swept.surface.get();
  const int n_u = swept.n_u, n_v = swept.n_v;
  {
    Kor3dPoint at;
    record(op_.stringer_, distance_to(surface, samples(guide_, kDeviationSamples), swept.grid, n_u, n_v, at), at);
    if (hasSecond_)
      record(op_.trimming_, distance_to(surface, samples(second_, kDeviationSamples), swept.grid, n_u, n_v, at), at);
  }
  for (const SurfaceRef& s : touchSurfaces_) {
    double nearest = -1.0;
    Kor3dPoint at;
    for (int i = 0; i < n_u; i += std::max(1, n_u / 32))
      for (int j = 0; j < n_v; j += std::max(1, n_v / 32)) {
        KorUVPar uv;
        double d = 0.0;
        const Kor3dPoint p = swept.grid[i * n_v + j];
        if (KelCgSrfDistPt(s.surface, p, 1e-10, uv, d).ok() && (nearest < 0.0 || d < nearest)) {
          nearest = d;
          at = p;
        }
      }
    record(op_.surf_, std::max(nearest, 0.0), at);
  }
  for (std::size_t k = 0; k < attachSurfaces_.size(); ++k) record(op_.surf_, attachAngles_[k], guide_.point(0.0));
}

KorResult KorSweep::Impl::sweep_along_guide(KorSweep& op, const KorCurveStretch& profile, double tolerance, double gap,
                                            Swept& swept) {
  return Guided(op, profile, tolerance, gap).run(swept);
}
