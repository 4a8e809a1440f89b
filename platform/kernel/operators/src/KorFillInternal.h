// What the parts of the N-sided fill (the loop and its neighbours, the
// surface fit and its measures, the star of several surfaces, the run) share:
// boundary pieces, normal curvature and closest points on the neighbours, the
// bases and the least-squares system of the height field, and the work of one
// run.
#pragma once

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

// A named namespace rather than an anonymous one: KorFill::Impl, a class of the
// operator, holds these types. The using-directive below makes the names as
// visible as anonymous ones (to later files of a unity batch too), so they
// follow the same rule: unique in the target.
namespace korfill {
constexpr double kPi = 3.14159265358979323846;

inline bool Finite(double x) {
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
inline bool NormalCurvature(const KorCgSurfaceJet& jet, const Kor3dVector& n, const Kor3dVector& d, double& kappa) {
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
inline bool Foot(const KorCgSurface* s, const Kor3dPoint& p, KorUVPar& uv, bool seeded, double& distance) {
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

inline NeighbourSample SampleNeighbour(const KorCgSurface* s, const Kor3dPoint& p, const Kor3dVector& axis,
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
inline bool SegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy,
                          double eps) {
  auto orient = [eps](double px, double py, double qx, double qy, double rx, double ry) {
    const double o = (qx - px) * (ry - py) - (qy - py) * (rx - px);
    return std::fabs(o) <= eps ? 0.0 : o;
  };
  const double d1 = orient(cx, cy, dx, dy, ax, ay), d2 = orient(cx, cy, dx, dy, bx, by);
  const double d3 = orient(ax, ay, bx, by, cx, cy), d4 = orient(ax, ay, bx, by, dx, dy);
  if (d1 == 0.0 && d2 == 0.0) return false;
  return ((d1 >= 0 && d2 <= 0) || (d1 <= 0 && d2 >= 0)) && ((d3 >= 0 && d4 <= 0) || (d3 <= 0 && d4 >= 0));
}

inline bool InsidePolygon(const std::vector<double>& xs, const std::vector<double>& ys, double x, double y) {
  bool inside = false;
  const std::size_t n = xs.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++)
    if ((ys[i] > y) != (ys[j] > y) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]) inside = !inside;
  return inside;
}

// 1D Gram matrices of a uniform clamped cubic basis over [0, 1]: entry
// (i, j) of order k is  int B_i^(k) B_j^(k).
inline void Gram(const KorSbQrtBSpline& basis, int segments, Eigen::MatrixXd gram[3]) {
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

inline LocalBasis BasisAt(const KorSbQrtBSpline& basis, double u, double v) {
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
}  // namespace korfill

using namespace korfill;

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
  void outline(int n, std::vector<double>& xs, std::vector<double>& ys) const;
  double u_of(double x) const { return (x - xmin) / width; }
  double v_of(double y) const { return (y - ymin) / height; }

  void collect_surfaces(const KorBtContainer* c, std::vector<const KorCgSurface*>& out) const;

  void add_edge(const KorBrEdge* edge);

  int gather();

  // Chains the pieces end to start; 0 or OpenLoop.
  int chain();

  // Corners: joints turning more than MaxKink.
  int corners() const;

  // Samples of the loop: per piece m + 1 points (ends included).
  std::vector<int> sample_counts(int total) const;

  // The best-fit plane, oriented so that the loop runs counter-clockwise; 0 or DegenerateLoop / SelfIntersectingLoop.
  int plane();

  int neighbours();

  // Reference samples (fill type 1) as (u, v, height) inside the loop; 0 or ReferenceNotCovering.
  int reference(std::vector<Eigen::Vector3d>& data);

  // One fit at the given segment count; the surface (owned by the caller) or null.
  KorCgSplineSurface* fit(int segments, const std::vector<Eigen::Vector3d>& refData, int& error);

  struct Measure {
    std::vector<double> g0, g1, g2;
    std::vector<Kor3dPoint> p0, p1;
  };

  // Measured errors of the surface along every piece, at samples between the fit's.
  Measure measure(const KorCgSplineSurface& s, int segments) const;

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
  static KorCgSurface* ribbon(const KorCgCurve& spoke, const Kor3dVector& start, const Kor3dVector& end, double w);

  int star(Star& st, double tolerance);

  // The patches' faces in one shell.
  KorBrShell* make_star_shell(Star& st);

  // The face on the surface: trimmed to the loop or untrimmed; in a shell.
  KorBrShell* make_shell(KorCgSplineSurface* surface, double lu, double lv);
  // Why the last make_shell made no shell.
  std::string shell_refusal;
};
