// The N-sided constrained fill: loop, neighbours, thin-plate height field,
// measured continuity.
#include "KorFill.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <algorithm>
#include <cmath>
#include <limits>

#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurfaceJet.h"
#include "KorGtBoundaryContinuity.h"
#include "KorGtDomainMode.h"
#include "KorGtTransfinitePatch.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
bool g_fill_fail_next = false;
int g_fail_number = 0;

constexpr double kPi = 3.14159265358979323846;

bool Finite(double x) {
  return std::isfinite(x);
}

// One boundary piece: a curve run from t0 to t1 (t1 < t0 when reversed).
struct FillPiece {
  const KorCgCurve* curve = nullptr;
  double t0 = 0.0, t1 = 0.0;
  const KorCgSurface* neighbour = nullptr;  // from the edge's face, or the projection base
  int required = 0;
  Kor3dPoint at(double s) const { return curve->position(t0 + s * (t1 - t0)); }
  Kor3dVector tangent(double s) const {
    const Kor3dVector d = curve->derivative(t0 + s * (t1 - t0), 1);
    return t1 < t0 ? -d : d;
  }
  Kor3dPoint start() const { return at(0.0); }
  Kor3dPoint end() const { return at(1.0); }
  void reverse() { std::swap(t0, t1); }
};

// A stretch of the loop as a curve: pieces first..last of the loop, piece k
// taking the parameter range [k, k + 1]; the curve runs over [a, b] of that.
class LoopSpan : public KorCgCurve {
 public:
  LoopSpan(const std::vector<FillPiece>* pieces, double a, double b) : pieces_(pieces), a_(a), b_(b) {}
  LoopSpan* clone() const override { return new LoopSpan(*this); }
  bool is_valid() const override { return pieces_ && !pieces_->empty() && b_ > a_; }
  Kor3dBBox bbox() const override {
    Kor3dBBox box;
    for (int k = 0; k <= 32; ++k) box.add(position(a_ + (b_ - a_) * k / 32.0));
    return box;
  }
  KorResult transform(const Kor3dTransform&) override { return KorResult::failure("loop span: fixed"); }
  double start_param() const override { return a_; }
  double end_param() const override { return b_; }
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* p, Kor3dVector* d1, Kor3dVector* d2,
                Kor3dVector* d3) const override {
    const std::size_t n = pieces_->size();
    double w = std::clamp(t, a_, b_);
    auto k = static_cast<std::size_t>(std::floor(w));
    if (limit == KorEvalFromLeft && w == std::floor(w) && w > a_) k = k == 0 ? 0 : k - 1;
    if (k >= std::ceil(b_)) k = static_cast<std::size_t>(std::ceil(b_)) - 1;
    const FillPiece& piece = (*pieces_)[k % n];
    const double s = w - static_cast<double>(k);
    const double scale = piece.t1 - piece.t0;
    Kor3dPoint q;
    Kor3dVector e1, e2, e3;
    piece.curve->evaluate(piece.t0 + s * scale, limit, &q, &e1, &e2, &e3);
    if (p) *p = q;
    if (d1) *d1 = e1 * scale;
    if (d2) *d2 = e2 * (scale * scale);
    if (d3) *d3 = e3 * (scale * scale * scale);
  }
  KorResult reverse() override { return KorResult::failure("loop span: not reversible"); }
  KorResult trim_extend(const KorInterval&) override { return KorResult::failure("loop span: fixed range"); }

 private:
  const std::vector<FillPiece>* pieces_;
  double a_, b_;
};

// The normal curvature of a surface (jet of order 2, unit normal n) in the
// 3D direction d, projected into its tangent plane.
bool NormalCurvature(const KorCgSurfaceJet& jet, const Kor3dVector& n, const Kor3dVector& d, double& kappa) {
  const Kor3dVector dt = d - n * (d % n);
  const Kor3dVector& su = jet.du();
  const Kor3dVector& sv = jet.dv();
  const double e = su % su, f = su % sv, g = sv % sv;
  const double det = e * g - f * f;
  if (!(det > 0.0)) return false;
  const double bu = dt % su, bv = dt % sv;
  const double a = (g * bu - f * bv) / det, b = (e * bv - f * bu) / det;
  const Kor3dVector t = su * a + sv * b;
  const double len2 = t % t;
  if (!(len2 > 0.0)) return false;
  const double second = (jet.duu() % n) * a * a + 2.0 * (jet.duv() % n) * a * b + (jet.dvv() % n) * b * b;
  kappa = second / len2;
  return Finite(kappa);
}

// Closest point on a surface, seeded when a previous uv is known.
bool Foot(const KorCgSurface* s, const Kor3dPoint& p, KorUVPar& uv, bool seeded, double& distance) {
  Kor3dPoint q;
  const KorResult r =
      seeded ? KelCgSrfDistPt(s, p, 0.0, uv, distance, KorUVPar(uv), &q) : KelCgSrfDistPt(s, p, 0.0, uv, distance, &q);
  if (r.failed()) return false;
  if (seeded && distance > 1e-6) {
    // A seeded search may stop in a local minimum: confirm globally.
    KorUVPar g;
    double dg = 0.0;
    if (KelCgSrfDistPt(s, p, 0.0, g, dg, &q).ok() && dg < distance) {
      uv = g;
      distance = dg;
    }
  }
  return true;
}

// Neighbour data at a boundary point: its unit normal (oriented to +axis) and
// the normal curvature across the boundary in the 3D direction `across`.
struct NeighbourSample {
  Kor3dVector normal;
  double kappa = 0.0;
  bool ok = false;
};

NeighbourSample SampleNeighbour(const KorCgSurface* s, const Kor3dPoint& p, const Kor3dVector& axis,
                                const Kor3dVector* across, KorUVPar& uv, bool& seeded) {
  NeighbourSample out;
  double d = 0.0;
  if (!Foot(s, p, uv, seeded, d)) return out;
  seeded = true;
  KorCgSurfaceJet jet;
  s->evaluate_jet(uv, jet, 2);
  Kor3dVector n;
  if (!jet.unit_normal(n)) return out;
  if (n % axis < 0.0) n = -n;
  out.normal = n;
  out.ok = true;
  if (across) out.ok = NormalCurvature(jet, n, *across, out.kappa);
  return out;
}

// Whether two segments of the loop meet (touching counts; collinear overlaps
// do not: they make a loop without area, refused as degenerate). Orientations
// within eps count as zero.
bool SegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy, double eps) {
  auto orient = [eps](double px, double py, double qx, double qy, double rx, double ry) {
    const double o = (qx - px) * (ry - py) - (qy - py) * (rx - px);
    return std::fabs(o) <= eps ? 0.0 : o;
  };
  const double d1 = orient(cx, cy, dx, dy, ax, ay), d2 = orient(cx, cy, dx, dy, bx, by);
  const double d3 = orient(ax, ay, bx, by, cx, cy), d4 = orient(ax, ay, bx, by, dx, dy);
  if (d1 == 0.0 && d2 == 0.0) return false;
  return ((d1 >= 0 && d2 <= 0) || (d1 <= 0 && d2 >= 0)) && ((d3 >= 0 && d4 <= 0) || (d3 <= 0 && d4 >= 0));
}

bool InsidePolygon(const std::vector<double>& xs, const std::vector<double>& ys, double x, double y) {
  bool inside = false;
  const std::size_t n = xs.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++)
    if ((ys[i] > y) != (ys[j] > y) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]) inside = !inside;
  return inside;
}

// 1D Gram matrices of a uniform clamped cubic basis over [0, 1]: entry
// (i, j) of order k is  int B_i^(k) B_j^(k).
void Gram(const KorSbQrtBSpline& basis, int segments, Eigen::MatrixXd gram[3]) {
  const int n = static_cast<int>(basis.n_coeff());
  for (int k = 0; k < 3; ++k) gram[k] = Eigen::MatrixXd::Zero(n, n);
  const double gx[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526};
  const double gw[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538};
  for (int s = 0; s < segments; ++s) {
    const double a = static_cast<double>(s) / segments, b = static_cast<double>(s + 1) / segments;
    for (int q = 0; q < 4; ++q) {
      const double t = 0.5 * (a + b) + 0.5 * (b - a) * gx[q];
      const double w = 0.5 * (b - a) * gw[q];
      double ders[3 * 4];
      std::size_t idx[4];
      basis.eval_basis(t, 2, ders, idx);
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j)
            gram[k](static_cast<int>(idx[i]), static_cast<int>(idx[j])) += w * ders[k * 4 + i] * ders[k * 4 + j];
    }
  }
}

// Basis of the height field at (u, v): values and derivatives up to 2 in each direction.
struct LocalBasis {
  double du[3][4], dv[3][4];
  std::size_t iu[4], iv[4];
};

LocalBasis BasisAt(const KorSbQrtBSpline& basis, double u, double v) {
  LocalBasis b;
  double ders[12];
  basis.eval_basis(std::clamp(u, 0.0, 1.0), 2, ders, b.iu);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) b.du[k][i] = ders[k * 4 + i];
  basis.eval_basis(std::clamp(v, 0.0, 1.0), 2, ders, b.iv);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) b.dv[k][i] = ders[k * 4 + i];
  return b;
}

// The least-squares system: sum of weighted rows plus the energy.
struct System {
  int n = 0;  // unknowns per direction
  std::vector<Eigen::Triplet<double>> triplets;
  Eigen::VectorXd rhs;
  // Adds w * (sum_ij coef(i, j) c_(iu_i + iv_j n) - target)^2.
  void add_row(const LocalBasis& b, int ku, int kv, double scale, double target, double w) {
    double c[16];
    int id[16];
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        c[i + 4 * j] = b.du[ku][i] * b.dv[kv][j] * scale;
        id[i + 4 * j] = static_cast<int>(b.iu[i] + b.iv[j] * n);
      }
    add(c, id, 16, target, w);
  }
  void add(const double* c, const int* id, int count, double target, double w) {
    for (int a = 0; a < count; ++a) {
      rhs(id[a]) += w * c[a] * target;
      for (int b = 0; b < count; ++b) triplets.emplace_back(id[a], id[b], w * c[a] * c[b]);
    }
  }
};
}  // namespace

void KorFill::set_next_failure(int number) {
  g_fill_fail_next = true;
  g_fail_number = number;
}

KorFill::KorFill(int surface_journal_type, KorObjectDependency* recorder, KorBtContainer* result,
                 KorBtContainer* temporary, bool use_target_qualifier, bool recognize_shell_topology,
                 bool check_reference_input, bool behaviour_of_version5, bool behaviour_of_version6)
    : journal_type_(surface_journal_type),
      recorder_(recorder),
      result_(result),
      temporary_(temporary),
      use_target_qualifier_(use_target_qualifier),
      recognize_shell_topology_(recognize_shell_topology),
      check_reference_input_(check_reference_input),
      behaviour5_(behaviour_of_version5),
      behaviour6_(behaviour_of_version6) {}

KorFill::~KorFill() = default;

void KorFill::set_parameter(int fill_type, double max_gap, double max_kink) {
  fill_type_ = fill_type;
  max_gap_ = max_gap;
  max_kink_ = max_kink;
}

void KorFill::set_curves(KorBtContainer* curves, const KorArray<int>& continuities,
                         const KorArray<Kor3dPoint>& positions) {
  curves_ = curves;
  codes_ = continuities;
  positions_ = positions;
}

void KorFill::set_single_surface(bool trim, double min_kink, int max_iterations) {
  trim_ = trim;
  min_kink_ = min_kink;
  max_iterations_ = max_iterations;
}

void KorFill::set_multiple_surface(int order, double edge_influence, double flatness,
                                   const KorArray<Kor3dPoint>& positions, const KorArray<Kor3dPlane>& planes,
                                   double scaling) {
  order_ = order;
  edge_influence_ = edge_influence;
  flatness_ = flatness;
  star_positions_ = positions;
  star_planes_ = planes;
  scaling_ = scaling;
  scaling_used_ = scaling;
}

double KorFill::point_deviations(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = point_positions_;
  values = point_values_;
  return point_max_;
}

double KorFill::angle_deviations(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const {
  positions = angle_positions_;
  values = angle_values_;
  return angle_max_;
}

KorResult KorFill::fail(int number, const char* message) {
  error_ = number;
  // A failed run has no result whose continuity could be reported.
  states_.clear();
  return KorResult::failure(message);
}

// The work of one run, kept out of the header.
struct KorFill::Impl {
  KorFill& f;
  std::vector<FillPiece> pieces;
  std::vector<std::unique_ptr<KorCgCurve>> owned;
  std::vector<const KorCgSurface*> base;
  double gap = 1e-6;
  // The fill plane: origin, axes; the loop's box in it.
  Kor3dPoint origin;
  Kor3dVector ex, ey, ez;
  double xmin = 0, ymin = 0, width = 1, height = 1, diameter = 1;

  explicit Impl(KorFill& fill) : f(fill) {}

  void local(const Kor3dPoint& p, double& x, double& y, double& z) const {
    const Kor3dVector d = p - origin;
    x = d % ex;
    y = d % ey;
    z = d % ez;
  }
  // The loop in the fill plane: n points along each piece from its start (its
  // end is the next piece's start).
  void outline(int n, std::vector<double>& xs, std::vector<double>& ys) const {
    for (const FillPiece& p : pieces)
      for (int i = 0; i < n; ++i) {
        double x, y, z;
        local(p.at(i / static_cast<double>(n)), x, y, z);
        xs.push_back(x);
        ys.push_back(y);
      }
  }
  double u_of(double x) const { return (x - xmin) / width; }
  double v_of(double y) const { return (y - ymin) / height; }

  void collect_surfaces(const KorBtContainer* c, std::vector<const KorCgSurface*>& out) const {
    if (!c) return;
    for (KorCgEntity* m : *c) {
      if (auto* s = dynamic_cast<const KorCgSurface*>(m)) out.push_back(s);
      if (auto* face = KorBrFace::cast(m))
        if (face->geometry()) out.push_back(face->geometry());
      if (auto* shell = KorBrShell::cast(m))
        for (std::size_t k = 0; k < shell->n_faces(); ++k)
          if (shell->face(k)->geometry()) out.push_back(shell->face(k)->geometry());
    }
  }

  void add_edge(const KorBrEdge* edge) {
    if (!edge || edge->is_degenerated() || !edge->geometry()) return;
    FillPiece p;
    p.curve = edge->geometry();
    p.t0 = edge->start_param();
    p.t1 = edge->end_param();
    if (f.recognize_shell_topology_)
      for (std::size_t k = 0; k < edge->n_diredges() && !p.neighbour; ++k)
        if (const KorBrFace* face = edge->diredge(k)->face()) p.neighbour = face->geometry();
    pieces.push_back(p);
  }

  int gather() {
    for (KorCgEntity* m : *f.curves_) {
      if (auto* c = dynamic_cast<const KorCgCurve*>(m)) {
        if (!c->is_valid()) continue;
        FillPiece p;
        p.curve = c;
        p.t0 = c->start_param();
        p.t1 = c->end_param();
        pieces.push_back(p);
      } else if (auto* e = KorBrEdge::cast(m)) {
        add_edge(e);
      } else if (auto* w = KorBrWire::cast(m)) {
        for (std::size_t k = 0; k < w->n_edges(); ++k) add_edge(w->edge(k));
      }
    }
    return pieces.empty() ? NoBoundary : 0;
  }

  // Chains the pieces end to start; 0 or OpenLoop.
  int chain() {
    std::vector<FillPiece> loop{pieces[0]};
    std::vector<bool> used(pieces.size(), false);
    used[0] = true;
    for (std::size_t placed = 1; placed < pieces.size(); ++placed) {
      const Kor3dPoint end = loop.back().end();
      std::size_t best = pieces.size();
      double bestDistance = 0.0;
      bool flip = false;
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (used[k]) continue;
        const double ds = pieces[k].start().distance(end), de = pieces[k].end().distance(end);
        if (best == pieces.size() || std::min(ds, de) < bestDistance) {
          best = k;
          bestDistance = std::min(ds, de);
          flip = de < ds;
        }
      }
      if (bestDistance > gap) return OpenLoop;
      used[best] = true;
      loop.push_back(pieces[best]);
      if (flip) loop.back().reverse();
    }
    // A first piece that runs the wrong way round a two-piece chain is fine; closure decides.
    if (loop.back().end().distance(loop.front().start()) > gap) {
      if (loop.size() == 1) return OpenLoop;
      // Try the first piece reversed (it was placed as found).
      loop.front().reverse();
      if (loop.size() > 1 && loop[1].start().distance(loop.front().end()) > gap) return OpenLoop;
      if (loop.back().end().distance(loop.front().start()) > gap) return OpenLoop;
    }
    pieces = loop;
    return 0;
  }

  // Corners: joints turning more than MaxKink.
  int corners() const {
    int count = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const FillPiece& in = pieces[(k + pieces.size() - 1) % pieces.size()];
      const Kor3dVector a = in.tangent(1.0), b = pieces[k].tangent(0.0);
      if (a.length() > 0 && b.length() > 0 && a.angle(b) > f.max_kink_) ++count;
    }
    return count;
  }

  // Samples of the loop: per piece m + 1 points (ends included).
  std::vector<int> sample_counts(int total) const {
    std::vector<double> lengths(pieces.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      double l = 0.0;
      Kor3dPoint prev = pieces[k].at(0.0);
      for (int i = 1; i <= 16; ++i) {
        const Kor3dPoint p = pieces[k].at(i / 16.0);
        l += p.distance(prev);
        prev = p;
      }
      lengths[k] = l;
      sum += l;
    }
    std::vector<int> counts(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k)
      counts[k] = std::max(8, static_cast<int>(std::ceil(total * lengths[k] / std::max(sum, 1e-300))));
    return counts;
  }

  // The best-fit plane, oriented so that the loop runs counter-clockwise; 0 or DegenerateLoop / SelfIntersectingLoop.
  int plane() {
    std::vector<Kor3dPoint> pts;
    for (const FillPiece& p : pieces)
      for (int i = 0; i < 32; ++i) pts.push_back(p.at(i / 32.0));
    Eigen::Vector3d c = Eigen::Vector3d::Zero();
    for (const Kor3dPoint& p : pts) c += Eigen::Vector3d(p.x(), p.y(), p.z());
    c /= static_cast<double>(pts.size());
    Eigen::Matrix3d cov = Eigen::Matrix3d::Zero();
    diameter = 0.0;
    for (const Kor3dPoint& p : pts) {
      const Eigen::Vector3d d = Eigen::Vector3d(p.x(), p.y(), p.z()) - c;
      cov += d * d.transpose();
    }
    for (std::size_t i = 0; i < pts.size(); ++i)
      for (std::size_t j = i + 1; j < pts.size(); j += 3) diameter = std::max(diameter, pts[i].distance(pts[j]));
    if (!(diameter > 1e-9) || !Finite(diameter)) return DegenerateLoop;
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(cov);
    const Eigen::Vector3d n = eig.eigenvectors().col(0), a = eig.eigenvectors().col(2);
    origin = Kor3dPoint(c.x(), c.y(), c.z());
    ez = Kor3dVector(n.x(), n.y(), n.z()).normalized();
    ex = Kor3dVector(a.x(), a.y(), a.z()).normalized();
    ey = ez * ex;
    // Orientation: counter-clockwise in (x, y).
    std::vector<double> xs, ys;
    for (const Kor3dPoint& p : pts) {
      double x, y, z;
      local(p, x, y, z);
      xs.push_back(x);
      ys.push_back(y);
    }
    // Self-intersection in the plane (which also catches a loop that folds over it).
    const std::size_t m = xs.size();
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = i + 2; j < m; ++j) {
        if (i == 0 && j == m - 1) continue;
        if (SegmentsCross(xs[i], ys[i], xs[(i + 1) % m], ys[(i + 1) % m], xs[j], ys[j], xs[(j + 1) % m],
                          ys[(j + 1) % m], 1e-12 * diameter * diameter))
          return SelfIntersectingLoop;
      }
    double area = 0.0;
    for (std::size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++) area += xs[j] * ys[i] - xs[i] * ys[j];
    area *= 0.5;
    if (std::fabs(area) < 1e-6 * diameter * diameter) return DegenerateLoop;
    if (area < 0.0) {
      ez = -ez;
      ey = ez * ex;
      for (double& y : ys) y = -y;
    }
    const double margin = 0.02 * diameter;
    xmin = *std::min_element(xs.begin(), xs.end()) - margin;
    ymin = *std::min_element(ys.begin(), ys.end()) - margin;
    width = *std::max_element(xs.begin(), xs.end()) + margin - xmin;
    height = *std::max_element(ys.begin(), ys.end()) + margin - ymin;
    return 0;
  }

  int neighbours() {
    for (KorBtContainer* c : f.projection_base_) collect_surfaces(c, base);
    for (FillPiece& p : pieces) {
      if (p.neighbour) continue;
      for (const KorCgSurface* s : base) {
        bool on = true;
        for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
          KorUVPar uv;
          double d = 0.0;
          if (KelCgSrfDistPt(s, p.at(t), 0.0, uv, d).failed() || d > std::max(f.max_gap_, 1e-5)) {
            on = false;
            break;
          }
        }
        if (on) {
          p.neighbour = s;
          break;
        }
      }
    }
    // Required continuities.
    const bool byPosition = !f.positions_.empty();
    if (byPosition && f.positions_.size() != f.codes_.size()) return UnusableSettings;
    for (std::size_t k = 0; k < f.codes_.size(); ++k) {
      const int code = f.codes_[k];
      if (code < 0 || code > 2) return UnusableSettings;
      if (!byPosition) {
        if (k < pieces.size()) pieces[k].required = code;
        continue;
      }
      if (!Finite(f.positions_[k].x()) || !Finite(f.positions_[k].y()) || !Finite(f.positions_[k].z()))
        return UnusableSettings;
      std::size_t best = 0;
      double bestDistance = std::numeric_limits<double>::max();
      for (std::size_t i = 0; i < pieces.size(); ++i)
        for (int s = 0; s <= 32; ++s) {
          const double d = pieces[i].at(s / 32.0).distance(f.positions_[k]);
          if (d < bestDistance) {
            bestDistance = d;
            best = i;
          }
        }
      pieces[best].required = code;
    }
    for (const FillPiece& p : pieces)
      if (p.required > 0 && !p.neighbour) return ContinuityWithoutNeighbour;
    return 0;
  }

  // Reference samples (fill type 1) as (u, v, height) inside the loop; 0 or ReferenceNotCovering.
  int reference(std::vector<Eigen::Vector3d>& data) {
    std::vector<const KorCgSurface*> refs;
    collect_surfaces(f.reference_, refs);
    std::vector<double> lx, ly;
    outline(32, lx, ly);
    double rxmin = 1e300, rxmax = -1e300, rymin = 1e300, rymax = -1e300;
    for (const KorCgSurface* s : refs) {
      const KorUVPar lo = s->uv_min(), hi = s->uv_max();
      for (int j = 0; j <= 40; ++j)
        for (int i = 0; i <= 40; ++i) {
          const Kor3dPoint p =
              s->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / 40.0, lo.v() + (hi.v() - lo.v()) * j / 40.0));
          double x, y, z;
          local(p, x, y, z);
          rxmin = std::min(rxmin, x);
          rxmax = std::max(rxmax, x);
          rymin = std::min(rymin, y);
          rymax = std::max(rymax, y);
          if (InsidePolygon(lx, ly, x, y)) data.emplace_back(u_of(x), v_of(y), z);
        }
    }
    const double slack = std::max(f.max_gap_, 1e-6);
    const double bx0 = *std::min_element(lx.begin(), lx.end()), bx1 = *std::max_element(lx.begin(), lx.end());
    const double by0 = *std::min_element(ly.begin(), ly.end()), by1 = *std::max_element(ly.begin(), ly.end());
    if (data.empty() || rxmin > bx0 + slack || rxmax < bx1 - slack || rymin > by0 + slack || rymax < by1 - slack)
      return ReferenceNotCovering;
    return 0;
  }

  // One fit at the given segment count; the surface (owned by the caller) or null.
  KorCgSplineSurface* fit(int segments, const std::vector<Eigen::Vector3d>& refData, int& error) {
    const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(segments) + 1, 1);
    const int n = static_cast<int>(basis.n_coeff());
    System sys;
    sys.n = n;
    sys.rhs = Eigen::VectorXd::Zero(n * n);
    // Scaled units: lengths over the diameter, so that the weights are independent of the model's size.
    const double L = diameter;
    const double a = width / L, b = height / L;
    const std::vector<int> counts = sample_counts(8 * segments);
    int total = 0;
    for (int c : counts) total += c;
    const double ds = 1.0 / total;
    const double w0 = 1e9 * ds, w1 = 1e7 * ds, w2 = 1e5 * ds;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const FillPiece& p = pieces[k];
      KorUVPar uv;
      bool seeded = false;
      for (int i = 0; i <= counts[k]; ++i) {
        const double s = static_cast<double>(i) / counts[k];
        const Kor3dPoint c = p.at(s);
        double x, y, z;
        local(c, x, y, z);
        const LocalBasis lb = BasisAt(basis, u_of(x), v_of(y));
        sys.add_row(lb, 0, 0, 1.0, z / L, w0);
        if (p.required == 0 || !p.neighbour) continue;
        const Kor3dVector t = p.tangent(s);
        // Across direction in the plane, unit.
        Kor3dVector t2 = ex * (t % ex) + ey * (t % ey);
        if (!t2.normalize()) continue;
        const Kor3dVector d2 = ez * t2;
        const NeighbourSample first = SampleNeighbour(p.neighbour, c, ez, nullptr, uv, seeded);
        if (!first.ok) continue;
        const Kor3dVector& nn = first.normal;
        const double nz = nn % ez;
        if (nz < 0.1) {
          error = UnsoundResult;  // the neighbour stands nearly upright on the fill plane
          return nullptr;
        }
        const double gx = -(nn % ex) / nz, gy = -(nn % ey) / nz;
        sys.add_row(lb, 1, 0, 1.0 / a, gx, w1);
        sys.add_row(lb, 0, 1, 1.0 / b, gy, w1);
        if (p.required < 2) continue;
        const double dx = d2 % ex, dy = d2 % ey;
        const double slope = gx * dx + gy * dy;
        const Kor3dVector across = d2 + ez * slope;
        const NeighbourSample second = SampleNeighbour(p.neighbour, c, ez, &across, uv, seeded);
        if (!second.ok) continue;
        const double target = second.kappa * std::sqrt(1.0 + gx * gx + gy * gy) * (1.0 + slope * slope) * L;  // scaled
        // d^T H d over (u, v): h_xx = h_uu / a^2 and so on.
        LocalBasis lb2 = lb;
        double c16[16];
        int id[16];
        for (int j = 0; j < 4; ++j)
          for (int i2 = 0; i2 < 4; ++i2) {
            c16[i2 + 4 * j] = dx * dx * lb2.du[2][i2] * lb2.dv[0][j] / (a * a) +
                              2.0 * dx * dy * lb2.du[1][i2] * lb2.dv[1][j] / (a * b) +
                              dy * dy * lb2.du[0][i2] * lb2.dv[2][j] / (b * b);
            id[i2 + 4 * j] = static_cast<int>(lb2.iu[i2] + lb2.iv[j] * n);
          }
        sys.add(c16, id, 16, target, w2);
      }
    }
    for (const Eigen::Vector3d& r : refData) {
      const LocalBasis lb = BasisAt(basis, r.x(), r.y());
      sys.add_row(lb, 0, 0, 1.0, r.z() / L, 1e3 / static_cast<double>(refData.size()));
    }
    // Thin-plate energy over the box: Kronecker sums of the 1D Gram matrices.
    Eigen::MatrixXd g[3];
    Gram(basis, segments, g);
    const double euu = b / (a * a * a), euv = 2.0 / (a * b), evv = a / (b * b * b);
    for (int i = 0; i < n; ++i)
      for (int k = std::max(0, i - 3); k <= std::min(n - 1, i + 3); ++k)
        for (int j = 0; j < n; ++j)
          for (int l = std::max(0, j - 3); l <= std::min(n - 1, j + 3); ++l) {
            const double e =
                euu * g[2](i, k) * g[0](j, l) + euv * g[1](i, k) * g[1](j, l) + evv * g[0](i, k) * g[2](j, l);
            if (e != 0.0) sys.triplets.emplace_back(i + j * n, k + l * n, e);
          }
    Eigen::SparseMatrix<double> K(n * n, n * n);
    K.setFromTriplets(sys.triplets.begin(), sys.triplets.end());
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(K);
    if (solver.info() != Eigen::Success) {
      error = UnsoundResult;
      return nullptr;
    }
    const Eigen::VectorXd h = solver.solve(sys.rhs);
    if (solver.info() != Eigen::Success || !h.allFinite()) {
      error = UnsoundResult;
      return nullptr;
    }
    // Control points: Greville abscissae reproduce x and y exactly.
    std::vector<double> greville(n);
    for (int i = 0; i < n; ++i) {
      auto knot = [&](int k) {
        if (k <= 3) return 0.0;
        if (k >= n) return 1.0;
        return static_cast<double>(k - 3) / segments;
      };
      greville[i] = (knot(i + 1) + knot(i + 2) + knot(i + 3)) / 3.0;
    }
    KorArray<Kor3dPoint> points;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        points.append(origin + ex * (xmin + greville[i] * width) + ey * (ymin + greville[j] * height) +
                      ez * (h(i + j * n) * L));
    auto* surface = new KorCgSplineSurface(basis, basis, points, nullptr, true);
    if (!surface->is_valid()) {
      delete surface;
      error = UnsoundResult;
      return nullptr;
    }
    return surface;
  }

  struct Measure {
    std::vector<double> g0, g1, g2;
    std::vector<Kor3dPoint> p0, p1;
  };

  // Measured errors of the surface along every piece, at samples between the fit's.
  Measure measure(const KorCgSplineSurface& s, int segments) const {
    Measure m;
    const std::vector<int> counts = sample_counts(8 * segments);
    const double floor = 0.1 / diameter;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const FillPiece& p = pieces[k];
      double g0 = 0.0, g1 = 0.0, g2 = 0.0;
      Kor3dPoint p0 = p.at(0.0), p1 = p.at(0.0);
      KorUVPar nuv;
      bool seeded = false;
      const int samples = 3 * counts[k];
      for (int i = 0; i <= samples; ++i) {
        const double sp = (i + 0.5) / (samples + 1.0);
        const Kor3dPoint c = p.at(sp);
        double x, y, z;
        local(c, x, y, z);
        KorCgSurfaceJet jet;
        s.evaluate_jet(KorUVPar(std::clamp(u_of(x), 0.0, 1.0), std::clamp(v_of(y), 0.0, 1.0)), jet, 2);
        const double e0 = jet.position().distance(c);
        if (e0 > g0 || !Finite(e0)) {
          g0 = Finite(e0) ? e0 : 1e300;
          p0 = c;
        }
        if (!p.neighbour) continue;
        Kor3dVector nf;
        if (!jet.unit_normal(nf)) continue;
        if (nf % ez < 0.0) nf = -nf;
        const Kor3dVector t = p.tangent(sp);
        Kor3dVector across = nf * t;
        if (!across.normalize()) continue;
        const NeighbourSample ns = SampleNeighbour(p.neighbour, c, ez, &across, nuv, seeded);
        if (!ns.normal.length()) continue;
        const double e1 = std::acos(std::clamp(std::fabs(nf % ns.normal), 0.0, 1.0));
        if (e1 > g1) {
          g1 = e1;
          p1 = c;
        }
        if (p.required < 2 || !ns.ok) continue;
        double kf = 0.0;
        if (!NormalCurvature(jet, nf, across, kf)) continue;
        const double e2 = std::fabs(kf - ns.kappa) / std::max({std::fabs(kf), std::fabs(ns.kappa), floor});
        g2 = std::max(g2, e2);
      }
      m.g0.push_back(g0);
      m.g1.push_back(p.neighbour ? g1 : -1.0);
      m.g2.push_back(p.required >= 2 ? g2 : -1.0);
      m.p0.push_back(p0);
      m.p1.push_back(p1);
    }
    return m;
  }

  // ---- multiple surfaces around a star

  struct Star {
    std::vector<std::unique_ptr<KorCgSurface>> patches;
    std::vector<std::unique_ptr<KorCgCurve>> curves;  // spans and spokes, kept while patches are built
    std::vector<std::unique_ptr<KorCgSurface>> ribbons;
    Kor3dPoint centre;
    Kor3dPlane plane;
    std::vector<double> g0, g1;  // per piece
    std::vector<Kor3dPoint> p0, p1;
  };

  // The ribbon along a spoke: the spoke in u, the cross direction turning from
  // `start` (at the boundary) to `end` (at the star) in v over [-w, w]; the
  // spoke runs slightly off v = 0 inside.
  static KorCgSurface* ribbon(const KorCgCurve& spoke, const Kor3dVector& start, const Kor3dVector& end, double w) {
    const int ns = 17;
    std::vector<double> us(ns), vs{-w, w};
    std::vector<double> values(static_cast<std::size_t>(ns) * 2 * 3);
    for (int i = 0; i < ns; ++i) {
      us[i] = static_cast<double>(i) / (ns - 1);
      const double h = us[i] * us[i] * (3.0 - 2.0 * us[i]);
      Kor3dVector d = start * (1.0 - h) + end * h;
      d.normalize();
      const Kor3dPoint c = spoke.position(spoke.start_param() + us[i] * (spoke.end_param() - spoke.start_param()));
      for (int j = 0; j < 2; ++j) {
        // The spoke lies at v = shift(u), off the isoparametric lines, so that the
        // patches take their cross derivatives' lengths from their own frame.
        const double shift = 0.2 * w * std::sin(3.14159265358979323846 * us[i]);
        const Kor3dPoint q = c + d * (vs[j] - shift);
        for (int k = 0; k < 3; ++k)
          values[(static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * ns) * 3 + k] = q[k];
      }
    }
    KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 5, 1), bv(1, KorInterval(-w, w), 2, 1);
    KorSbQrt2Spline spline(bu, bv, 3);
    if (korap_fit_surface_grid(spline, ns, us.data(), 2, vs.data(), values.data()).failed()) return nullptr;
    auto* surface = new KorCgSplineSurface();
    if (surface->set_spl2_map(new KorSbQrt2Spline(spline)).failed()) {
      delete surface;
      return nullptr;
    }
    return surface;
  }

  int star(Star& st, double tolerance) {
    const std::size_t n = pieces.size();
    // Corners: joints turning more than MaxKink, else every joint.
    std::vector<std::size_t> corner;
    for (std::size_t k = 0; k < n; ++k) {
      const Kor3dVector a = pieces[(k + n - 1) % n].tangent(1.0), b = pieces[k].tangent(0.0);
      if (a.length() > 0 && b.length() > 0 && a.angle(b) > f.max_kink_) corner.push_back(k);
    }
    if (corner.size() < 3) {
      corner.clear();
      for (std::size_t k = 0; k < n; ++k) corner.push_back(k);
    }
    if (corner.size() < 3) return DegenerateLoop;
    const std::size_t m = corner.size();
    // The star: given, or the loop's centre lifted by Flatness along the plane's normal.
    if (!f.star_positions_.empty()) {
      st.centre = f.star_positions_[0];
      st.plane = Kor3dPlane(st.centre, f.star_planes_[0].normal(), f.star_planes_[0].x_axis());
    } else {
      Kor3dVector sum;
      int count = 0;
      for (const FillPiece& p : pieces)
        for (int i = 0; i < 16; ++i) {
          sum += p.at(i / 16.0) - Kor3dPoint();
          ++count;
        }
      const Kor3dPoint centroid = Kor3dPoint() + sum / count;
      st.centre = centroid + ez * (f.flatness_ * diameter);
      st.plane = Kor3dPlane(st.centre, Kor3dDirection(ez), ex);
    }
    Kor3dVector normal = st.plane.normal().vector();
    if (normal % ez < 0.0) normal = -normal;
    {
      // The star must lie over the inside of the loop.
      std::vector<double> xs, ys;
      outline(16, xs, ys);
      double x, y, z;
      local(st.centre, x, y, z);
      if (!InsidePolygon(xs, ys, x, y)) return InconsistentStarData;
    }
    // Sides between corners and their midpoints (in the spans' parameter).
    std::vector<double> from(m), to(m), mid(m);
    for (std::size_t k = 0; k < m; ++k) {
      from[k] = static_cast<double>(corner[k]);
      to[k] = static_cast<double>(corner[(k + 1) % m]);
      if (to[k] <= from[k]) to[k] += static_cast<double>(n);
      mid[k] = 0.5 * (from[k] + to[k]);
    }
    auto span = [&](double a, double b) -> const KorCgCurve* {
      st.curves.emplace_back(new LoopSpan(&pieces, a, b));
      return st.curves.back().get();
    };
    auto pieceOf = [&](double t) -> const FillPiece& { return pieces[static_cast<std::size_t>(std::floor(t)) % n]; };
    // Spokes from each side's midpoint to the star, and their ribbons.
    std::vector<const KorCgCurve*> spokes(m);
    std::vector<const KorCgSurface*> ribbons(m);
    for (std::size_t k = 0; k < m; ++k) {
      const LoopSpan probe(&pieces, from[k], to[k]);
      Kor3dPoint mpt;
      Kor3dVector tb;
      probe.evaluate(mid[k], KorEvalFromRight, &mpt, &tb, nullptr, nullptr);
      if (!tb.normalize()) return DegenerateLoop;
      Kor3dVector inward = ez * tb;
      const FillPiece& piece = pieceOf(mid[k]);
      if (piece.neighbour) {
        KorUVPar uv;
        bool seeded = false;
        const NeighbourSample ns = SampleNeighbour(piece.neighbour, mpt, ez, nullptr, uv, seeded);
        if (ns.ok) {
          inward = inward - ns.normal * (inward % ns.normal);
          inward.normalize();
        }
      }
      const double chord = st.centre.distance(mpt);
      if (!(chord > 0.0)) return InconsistentStarData;
      Kor3dVector toMid = (mpt - st.centre) - normal * ((mpt - st.centre) % normal);
      if (!toMid.normalize()) return InconsistentStarData;
      KorArray<Kor3dPoint> bezier{mpt, mpt + inward * (f.edge_influence_ * chord / 3.0),
                                  st.centre + toMid * (f.scaling_ * chord / 3.0), st.centre};
      const KorSbQrtBSpline cubic(3, {0.0, 1.0}, {4, 4});
      st.curves.emplace_back(new KorCgSplineCurve(cubic, bezier));
      spokes[k] = st.curves.back().get();
      // Cross direction: the boundary's tangent at the midpoint, turning into
      // the star plane's direction across the spoke at the star.
      Kor3dVector across = normal * toMid;
      if (across % tb < 0.0) across = -across;
      KorCgSurface* r = ribbon(*spokes[k], tb, across, 0.5 * chord);
      if (!r) return UnsoundResult;
      st.ribbons.emplace_back(r);
      ribbons[k] = r;
    }
    // Patch k around corner k: second half of side k-1, first half of side k,
    // spoke k (to the star), spoke k-1 (back from the star).
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t prev = (k + m - 1) % m;
      std::vector<KorGtPatchSide> sides(4);
      const double startPrev = mid[prev], endPrev = to[prev];
      sides[0].curve = span(startPrev, endPrev);
      sides[1].curve = span(from[k], mid[k]);
      const FillPiece& pa = pieceOf(0.5 * (startPrev + endPrev));
      const FillPiece& pb = pieceOf(0.5 * (from[k] + mid[k]));
      if (pa.neighbour && pa.required > 0) {
        sides[0].supports.push_back(pa.neighbour);
        sides[0].transition = std::min(pa.required, 2);
        sides[0].continue_isoparametric = false;
      }
      if (pb.neighbour && pb.required > 0) {
        sides[1].supports.push_back(pb.neighbour);
        sides[1].transition = std::min(pb.required, 2);
        sides[1].continue_isoparametric = false;
      }
      sides[2].curve = spokes[k];
      sides[2].supports.push_back(ribbons[k]);
      sides[2].transition = 1;
      sides[3].curve = spokes[prev];
      sides[3].reversed = true;
      sides[3].supports.push_back(ribbons[prev]);
      sides[3].transition = 1;
      KorCgSplineSurface* patch = nullptr;
      const KorResult made = korgt_transfinite_patch(sides, 0, tolerance, patch);
      if (made.failed() || !patch) {
        delete patch;
        return UnsoundResult;
      }
      st.patches.emplace_back(patch);
    }
    // Measured along the boundary, per piece: the distance of each patch's
    // boundary halves from the curve and, with a neighbour, the normal angle.
    st.g0.assign(n, 0.0);
    st.g1.assign(n, -1.0);
    st.p0.assign(n, Kor3dPoint());
    st.p1.assign(n, Kor3dPoint());
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t prev = (k + m - 1) % m;
      const KorCgSurface& patch = *st.patches[k];
      const double halves[2][2] = {{mid[prev], to[prev]}, {from[k], mid[k]}};
      for (int side = 0; side < 2; ++side) {
        const FillPiece& piece = pieceOf(0.5 * (halves[side][0] + halves[side][1]));
        const std::size_t index = static_cast<std::size_t>(&piece - pieces.data());
        const LoopSpan curve(&pieces, halves[side][0], halves[side][1]);
        KorGtBoundaryContinuity g;
        if (korgt_measure_boundary_distance(patch, side, curve, 17, g).ok() && g.deviation[0] >= st.g0[index]) {
          st.g0[index] = g.deviation[0];
          st.p0[index] = g.position[0];
        }
        if (!piece.neighbour) continue;
        KorGtBoundaryContinuity c;
        if (korgt_measure_boundary_continuity(patch, side, *piece.neighbour, 17, 1, c).ok() &&
            c.deviation[1] >= st.g1[index]) {
          st.g1[index] = c.deviation[1];
          st.p1[index] = c.position[1];
        }
      }
    }
    return 0;
  }

  // The patches' faces in one shell.
  KorBrShell* make_star_shell(Star& st) {
    KorArray<KorBrFace*> faces;
    for (auto& patch : st.patches) faces.append(new KorBrFace(patch.release(), true));
    KorBrShell* shell = nullptr;
    if (KorBr_CreateShell(faces, shell).failed() || !shell) {
      for (KorBrFace* face : faces) delete face;
      return nullptr;
    }
    return shell;
  }

  // The face on the surface: trimmed to the loop or untrimmed; in a shell.
  KorBrShell* make_shell(KorCgSplineSurface* surface, double lu, double lv) {
    KorBrFace* face = nullptr;
    if (!f.trim_) {
      face = new KorBrFace(surface, true);
    } else {
      face = new KorBrFace(surface, true);
      face->set_natural_boundary(false);
      auto* loop = new KorBrLoop();
      std::vector<KorBrVertex*> vertices;
      for (const FillPiece& p : pieces) vertices.push_back(new KorBrVertex(p.start()));
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        const FillPiece& p = pieces[k];
        const int m = 32;
        KorArray<KorUVPar> uv;
        // The edge keeps the curve; its tolerance covers how far the surface curve's points lie from it
        // (the fill meets the boundary within its G0 tolerance, not exactly).
        double apart = 0.0;
        for (int i = 0; i <= m; ++i) {
          double x, y, z;
          const Kor3dPoint c = p.at(static_cast<double>(i) / m);
          local(c, x, y, z);
          uv.append(KorUVPar(std::clamp(u_of(x), 0.0, 1.0) * lu, std::clamp(v_of(y), 0.0, 1.0) * lv));
          apart = std::max(apart, surface->position(uv[uv.size() - 1]).distance(c));
          if (i > 0) {  // halfway between two samples the surface curve runs straight in uv
            const KorUVPar& q0 = uv[uv.size() - 2];
            const KorUVPar& q1 = uv[uv.size() - 1];
            const Kor3dPoint half = surface->position(KorUVPar(0.5 * (q0.u() + q1.u()), 0.5 * (q0.v() + q1.v())));
            apart = std::max(apart, half.distance(p.at((i - 0.5) / m)));
          }
        }
        const KorSbQrtBSpline linear(1, KorInterval(0.0, static_cast<double>(m)), static_cast<std::size_t>(m) + 1, 1);
        auto* pcurve = new KorBrSplSurfaceCurve(surface, linear, uv, nullptr, KorBrSrfCrvNoIso, false);
        KorCgCurve* curve = p.curve->clone();
        double a = p.t0, b = p.t1;
        if (b < a) {
          const double s = curve->start_param(), e = curve->end_param();
          curve->reverse();
          a = s + e - a;
          b = s + e - b;
        }
        auto* edge = new KorBrEdge(curve, KorInterval(a, b), false, vertices[k], vertices[(k + 1) % pieces.size()]);
        // The loop closes across the gaps the fill accepted (up to the gap
        // limit): the edge ends at the next piece's start vertex, so its
        // tolerance covers that gap too.
        apart = std::max(apart, p.at(1.0).distance(pieces[(k + 1) % pieces.size()].start()));
        if (apart > edge->tolerance()) edge->set_tolerance(1.01 * apart);
        loop->attach_diredge(new KorBrDirEdge(pcurve, KorInterval(0.0, static_cast<double>(m)), edge, false, false));
      }
      auto* boundary = new KorBrBoundary();
      boundary->attach_loop1(loop);
      face->attach_boundary(boundary);
    }
    KorBrShell* shell = nullptr;
    const KorResult created = KorBr_CreateShell(face, shell);
    if (created.failed() || !shell) {
      shell_refusal = created.message().c_str();
      delete face;
      return nullptr;
    }
    return shell;
  }
  // Why the last make_shell made no shell.
  std::string shell_refusal;
};

KorResult KorFill::run() {
  error_ = 0;
  selection_ok_ = true;
  states_.clear();
  star_positions_used_.clear();
  star_planes_used_.clear();
  star_normals_.clear();
  point_max_ = angle_max_ = curvature_max_ = -1.0;
  point_positions_.clear();
  angle_positions_.clear();
  point_values_.clear();
  angle_values_.clear();
  qualities_.clear();
  corners_ = 0;
  if (g_fill_fail_next) {
    g_fill_fail_next = false;
    return fail(g_fail_number, "fill: failure asked for");
  }
  if (!curves_ || curves_->empty() || (fill_type_ == 1 && (!reference_ || reference_->empty()))) {
    selection_ok_ = false;
    return KorResult::warning("fill: nothing to fill");
  }
  if (!Finite(max_gap_) || !Finite(max_kink_) || !Finite(min_kink_) || max_gap_ < 0.0)
    return fail(UnusableSettings, "fill: unusable gap or kink");
  const double tol0 =
      options_.get_G0_length_tolerance() > 0.0 ? options_.get_G0_length_tolerance() : options_.effective_tolerance();
  const double tol1 = options_.get_G1_angle_tolerance(), tol2 = options_.get_G2_relative_tolerance() / 100.0;
  if (!Finite(tol0) || !Finite(tol1) || !Finite(tol2) || tol1 <= 0.0 || tol2 <= 0.0)
    return fail(UnusableSettings, "fill: unusable tolerances");
  if (fill_type_ == 2) {
    if (!Finite(scaling_) || !Finite(flatness_) || !Finite(edge_influence_) || order_ < 2 || order_ > 8)
      return fail(UnusableSettings, "fill: unusable star settings");
    if (star_positions_.size() != star_planes_.size()) return fail(InconsistentStarData, "fill: star lists differ");
    for (const Kor3dPlane& p : star_planes_)
      if (p.normal().is_null()) return fail(InconsistentStarData, "fill: a star plane without normal");
    for (const Kor3dPoint& p : star_positions_)
      if (!Finite(p.x()) || !Finite(p.y()) || !Finite(p.z())) return fail(UnusableSettings, "fill: star position");
  }

  Impl impl(*this);
  impl.gap = std::max(max_gap_, 1e-6);
  if (int e = impl.gather()) return fail(e, "fill: no boundary piece");
  if (int e = impl.chain()) return fail(e, "fill: the boundary is not closed");
  corners_ = impl.corners();
  if (int e = impl.plane()) return fail(e, "fill: the loop cannot be filled");
  if (int e = impl.neighbours()) return fail(e, "fill: continuity settings");
  std::vector<Eigen::Vector3d> refData;
  if (fill_type_ == 1)
    if (int e = impl.reference(refData)) return fail(e, "fill: the reference does not cover the loop");
  if (fill_type_ == 2) return run_multiple(impl, tol0, tol1);

  int maxSegments = options_.get_maximum_segmentation(2, 0);
  if (maxSegments <= 0) maxSegments = 64;
  maxSegments = std::min(maxSegments, 64);
  int segments = std::min(8, maxSegments);
  std::unique_ptr<KorCgSplineSurface> surface;
  Impl::Measure measured;
  for (int pass = 0;; ++pass) {
    int error = 0;
    std::unique_ptr<KorCgSplineSurface> next(impl.fit(segments, refData, error));
    if (!next) return fail(error ? error : UnsoundResult, "fill: no surface");
    measured = impl.measure(*next, segments);
    surface = std::move(next);
    bool met = true;
    for (std::size_t k = 0; k < impl.pieces.size(); ++k) {
      const int req = impl.pieces[k].required;
      if (measured.g0[k] > tol0 || (req >= 1 && measured.g1[k] > tol1) || (req >= 2 && measured.g2[k] > tol2))
        met = false;
    }
    if (met || segments >= maxSegments || (max_iterations_ >= 0 && pass >= max_iterations_)) break;
    segments = std::min(2 * segments, maxSegments);
  }
  // Outputs from the measurement.
  point_max_ = angle_max_ = 0.0;
  for (std::size_t k = 0; k < impl.pieces.size(); ++k) {
    const int req = impl.pieces[k].required;
    int state = -1;
    if (measured.g0[k] <= tol0) state = 0;
    if (state == 0 && req >= 1 && measured.g1[k] >= 0.0 && measured.g1[k] <= tol1) state = 1;
    if (state == 1 && req >= 2 && measured.g2[k] >= 0.0 && measured.g2[k] <= tol2) state = 2;
    states_.append(state);
    point_values_.append(measured.g0[k]);
    point_positions_.append(measured.p0[k]);
    point_max_ = std::max(point_max_, measured.g0[k]);
    const double g1 = std::max(0.0, measured.g1[k]);
    angle_values_.append(g1);
    angle_positions_.append(measured.p1[k]);
    angle_max_ = std::max(angle_max_, g1);
    if (measured.g2[k] >= 0.0) curvature_max_ = std::max(curvature_max_, measured.g2[k]);
  }
  double lu = 1.0, lv = 1.0;
  if (domain_mode_ == KorGtDomain::ArcLength) {
    korgt_domain_lengths(*surface, domain_mode_, lu, lv);
    if (korgt_apply_domain_mode(*surface, domain_mode_).failed()) return fail(UnsoundResult, "fill: domain");
  }
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(qualities_, surface.get(),
                                                                                     point_max_, angle_max_);
  KorBrShell* shell = impl.make_shell(surface.release(), lu, lv);
  // The surface is sound here: only the face on it failed, which with
  // trimming on means its loop did not make a valid boundary.
  if (!shell && trim_)
    return fail(
        UntrimmableFace,
        ("fill: the fill surface could not be trimmed to the boundary loop (" + impl.shell_refusal + ")").c_str());
  if (!shell) return fail(UnsoundResult, "fill: no face");
  if (!result_ || result_->add_member(shell).failed()) {
    delete shell;
    return fail(UnsoundResult, "fill: the result cannot be kept");
  }
  if (recorder_)
    for (const FillPiece& p : impl.pieces)
      if (p.neighbour) recorder_->record_dependency(p.curve, shell, KorObjectDependency::Merge);
  return KorResult::success();
}

KorResult KorFill::run_multiple(Impl& impl, double tol0, double tol1) {
  Impl::Star st;
  if (int e = impl.star(st, tol0)) return fail(e, "fill: no star of patches");
  point_max_ = angle_max_ = 0.0;
  for (std::size_t k = 0; k < impl.pieces.size(); ++k) {
    const int req = impl.pieces[k].required;
    int state = -1;
    if (st.g0[k] <= tol0) state = 0;
    if (state == 0 && req >= 1 && st.g1[k] >= 0.0 && st.g1[k] <= tol1) state = 1;
    states_.append(state);
    point_values_.append(st.g0[k]);
    point_positions_.append(st.p0[k]);
    point_max_ = std::max(point_max_, st.g0[k]);
    angle_values_.append(std::max(0.0, st.g1[k]));
    angle_positions_.append(st.p1[k]);
    angle_max_ = std::max(angle_max_, st.g1[k]);
  }
  star_positions_used_.append(st.centre);
  star_planes_used_.append(st.plane);
  star_normals_.append(st.plane.normal().vector());
  scaling_used_ = scaling_;
  if (domain_mode_ == KorGtDomain::ArcLength)
    for (auto& patch : st.patches)
      if (auto* spline = dynamic_cast<KorCgSplineSurface*>(patch.get()))
        if (korgt_apply_domain_mode(*spline, domain_mode_).failed()) return fail(UnsoundResult, "fill: domain");
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(
      qualities_, st.patches.empty() ? nullptr : st.patches.front().get(), point_max_, angle_max_);
  KorBrShell* shell = impl.make_star_shell(st);
  if (!shell) return fail(UnsoundResult, "fill: no shell of patches");
  if (!result_ || result_->add_member(shell).failed()) {
    delete shell;
    return fail(UnsoundResult, "fill: the result cannot be kept");
  }
  return KorResult::success();
}
