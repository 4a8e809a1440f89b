// The N-sided fill's loop: the boundary pieces gathered and chained, corners,
// samples, the fill plane, and the neighbour surfaces along the loop.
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
#include "KorFillInternal.h"
#include "KorGtBoundaryContinuity.h"
#include "KorGtDomainMode.h"
#include "KorGtTransfinitePatch.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

// Turns the input curves, edges and wires into one closed, ordered loop of pieces and lays a local
// frame through it. The pieces vector is the shared state: gather fills it, chain reorders and
// flips it, and the later steps read it in that order. The frame, diameter and box set by plane
// are what local relies on, so outline needs plane to have run. The neighbours step then binds
// surfaces and continuity codes to the ordered pieces. Steps that can fail return zero or an error
// code.
void KorFill::Impl::outline(int n, std::vector<double>& xs, std::vector<double>& ys) const {
  // The fraction i / n stops short of 1, because the end of a piece is the start of the next one.
  // With n = 4 a piece gives 0, 0.25, 0.5 and 0.75, so joined pieces form a polygon without
  // doubled corners.
  for (const FillPiece& p : pieces)
    for (int i = 0; i < n; ++i) {
      double x, y, z;
      local(p.at(i / static_cast<double>(n)), x, y, z);
      xs.push_back(x);
      ys.push_back(y);
    }
}

void KorFill::Impl::collect_surfaces(const KorBtContainer* c, std::vector<const KorCgSurface*>& out) const {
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

void KorFill::Impl::add_edge(const KorBrEdge* edge) {
  // Such edges are dropped silently, since they have no curve to follow; a gap left by one shows
  // up later in chain.
  if (!edge || edge->is_degenerated() || !edge->geometry()) return;
  FillPiece p;
  p.curve = edge->geometry();
  p.t0 = edge->start_param();
  p.t1 = edge->end_param();
  // The search goes on past faces without geometry and stops at the first surface found. A
  // neighbour set here takes precedence over the projection base in neighbours.
  if (f.recognize_shell_topology_)
    for (std::size_t k = 0; k < edge->n_diredges() && !p.neighbour; ++k)
      if (const KorBrFace* face = edge->diredge(k)->face()) p.neighbour = face->geometry();
  pieces.push_back(p);
}

int KorFill::Impl::gather() {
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
  // Skipped members raise no error of their own; the call fails when nothing usable remains. chain
  // reads pieces[0], so it depends on this check.
  return pieces.empty() ? NoBoundary : 0;
}

// Starts from the first piece and repeatedly appends the unused piece with an end nearest to the
// current tail. It works on a copy, so a failed attempt leaves pieces as gathered.
int KorFill::Impl::chain() {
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
      // Strict comparison keeps the earlier piece on a tie. The flip is also strict, so a piece
      // whose ends are equally near keeps its direction.
      if (best == pieces.size() || std::min(ds, de) < bestDistance) {
        best = k;
        bestDistance = std::min(ds, de);
        flip = de < ds;
      }
    }
    // The nearest candidate is already too far away, so no other piece could close the gap either.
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
    // Reversing the first piece moves both of its ends, so its joint with the second piece and the
    // closing joint must both be tested again. The joints further along are unaffected.
    if (loop.size() > 1 && loop[1].start().distance(loop.front().end()) > gap) return OpenLoop;
    if (loop.back().end().distance(loop.front().start()) > gap) return OpenLoop;
  }
  pieces = loop;
  return 0;
}

int KorFill::Impl::corners() const {
  int count = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    // Adding the size before subtracting one keeps the unsigned index from wrapping; piece 0 is
    // compared with the last piece, and a single piece with itself.
    const FillPiece& in = pieces[(k + pieces.size() - 1) % pieces.size()];
    const Kor3dVector a = in.tangent(1.0), b = pieces[k].tangent(0.0);
    // A zero tangent has no direction to compare, so such a joint does not count as a corner.
    if (a.length() > 0 && b.length() > 0 && a.angle(b) > f.max_kink_) ++count;
  }
  return count;
}

// Shares out the samples by piece length, measured over 16 chords. The minimum of 8 means the sum
// can exceed total: with total 64 and lengths 99 and 1 the counts are 64 and 8.
std::vector<int> KorFill::Impl::sample_counts(int total) const {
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

int KorFill::Impl::plane() {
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
  // The inner step of 3 thins out the pairs, so the diameter is an estimate from below.
  for (std::size_t i = 0; i < pts.size(); ++i)
    for (std::size_t j = i + 1; j < pts.size(); j += 3) diameter = std::max(diameter, pts[i].distance(pts[j]));
  // Written as a negated comparison so that a NaN is rejected too.
  if (!(diameter > 1e-9) || !Finite(diameter)) return DegenerateLoop;
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(cov);
  // Eigen returns eigenvalues in increasing order: column 0 is the direction of least spread, used
  // as the normal, and column 2 that of greatest spread, used as x.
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
      // The last segment ends at point 0, where the first begins, so this pair touches by
      // construction.
      if (i == 0 && j == m - 1) continue;
      if (SegmentsCross(xs[i], ys[i], xs[(i + 1) % m], ys[(i + 1) % m], xs[j], ys[j], xs[(j + 1) % m], ys[(j + 1) % m],
                        1e-12 * diameter * diameter))
        return SelfIntersectingLoop;
    }
  double area = 0.0;
  // Shoelace sum: positive when the points run counter-clockwise in (x, y).
  for (std::size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++) area += xs[j] * ys[i] - xs[i] * ys[j];
  area *= 0.5;
  if (std::fabs(area) < 1e-6 * diameter * diameter) return DegenerateLoop;
  // Turning the normal over with ex fixed reverses ey as well, so negating the stored y values is
  // enough. Later code takes the inside to be on the left of the travel direction.
  if (area < 0.0) {
    ez = -ez;
    ey = ez * ex;
    for (double& y : ys) y = -y;
  }
  // The box gets a margin on each side so the loop stays off its border. With diameter 100 and x
  // from 0 to 80, xmin is -2 and width is 84.
  const double margin = 0.02 * diameter;
  xmin = *std::min_element(xs.begin(), xs.end()) - margin;
  ymin = *std::min_element(ys.begin(), ys.end()) - margin;
  width = *std::max_element(xs.begin(), xs.end()) + margin - xmin;
  height = *std::max_element(ys.begin(), ys.end()) + margin - ymin;
  return 0;
}

int KorFill::Impl::neighbours() {
  for (KorBtContainer* c : f.projection_base_) collect_surfaces(c, base);
  for (FillPiece& p : pieces) {
    if (p.neighbour) continue;
    for (const KorCgSurface* s : base) {
      bool on = true;
      // Both ends and three points between must lie on the surface within the gap, or 1e-5 if that
      // is larger. The first surface in base order to pass is taken.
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
      // Without positions, code k goes to piece k in the current order, so chain has to come
      // first. Codes past the last piece are range-checked and then unused.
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
    // The nearest of 33 samples per piece decides. If two positions pick the same piece, the later
    // code replaces the earlier.
    pieces[best].required = code;
  }
  // Tested last, because it needs both the neighbours and the codes in place.
  for (const FillPiece& p : pieces)
    if (p.required > 0 && !p.neighbour) return ContinuityWithoutNeighbour;
  return 0;
}
