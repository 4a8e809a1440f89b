// The N-sided fill's single surface: reference samples, the least-squares fit
// of the thin-plate height field, its measured continuity along the loop,
// and the face trimmed to the loop.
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

// Fits one bicubic spline to the loop as a height field over the fill plane. Boundary samples,
// neighbour slopes and curvatures, and optional reference heights become weighted least-squares
// rows, and a thin-plate energy settles the areas they leave free. The measure method then samples
// the result along the loop at other points than the fit used, and make_shell wraps it in a face,
// trimmed on request. All of this relies on the frame, box and diameter that were set for the
// ordered pieces.
int KorFill::Impl::reference(std::vector<Eigen::Vector3d>& data) {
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
        // The extents include samples outside the loop, since the test below asks whether the
        // reference reaches as far as the loop does.
        rxmin = std::min(rxmin, x);
        rxmax = std::max(rxmax, x);
        rymin = std::min(rymin, y);
        rymax = std::max(rymax, y);
        // Kept as u, v and height; the height stays in model units until fit divides it by the
        // diameter.
        if (InsidePolygon(lx, ly, x, y)) data.emplace_back(u_of(x), v_of(y), z);
      }
  }
  const double slack = std::max(f.max_gap_, 1e-6);
  const double bx0 = *std::min_element(lx.begin(), lx.end()), bx1 = *std::max_element(lx.begin(), lx.end());
  const double by0 = *std::min_element(ly.begin(), ly.end()), by1 = *std::max_element(ly.begin(), ly.end());
  // Coverage is judged by bounding boxes. With a slack of 0.01 and a loop from x = 0 to 10, the
  // reference must start by 0.01 and reach 9.99. Without reference surfaces, data is empty and the
  // call fails.
  if (data.empty() || rxmin > bx0 + slack || rxmax < bx1 - slack || rymin > by0 + slack || rymax < by1 - slack)
    return ReferenceNotCovering;
  return 0;
}

// Returns a new surface owned by the caller, or null with error set. The unknowns are n by n
// scaled heights, where n is segments + 3.
KorCgSplineSurface* KorFill::Impl::fit(int segments, const std::vector<Eigen::Vector3d>& refData, int& error) {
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
  // Dividing the weights by the sample count keeps their sum nearly constant, so refining the grid
  // does not shift the balance against the energy term.
  const double ds = 1.0 / total;
  // Position outweighs slope by 100, and slope outweighs curvature by 100, so conflicting demands
  // are settled in favour of the lower order.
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
      // A boundary tangent parallel to ez has no direction in the plane, so the sample gives a
      // position row and nothing more.
      if (!t2.normalize()) continue;
      const Kor3dVector d2 = ez * t2;
      const NeighbourSample first = SampleNeighbour(p.neighbour, c, ez, nullptr, uv, seeded);
      if (!first.ok) continue;
      const Kor3dVector& nn = first.normal;
      const double nz = nn % ez;
      // Below 0.1 the normal leans more than about 84 degrees from ez, and the slopes divided by
      // nz would become too steep for a height field.
      if (nz < 0.1) {
        error = UnsoundResult;  // the neighbour stands nearly upright on the fill plane
        return nullptr;
      }
      // A height field has a normal along (-h_x, -h_y, 1), so the slopes follow by dividing by nz.
      // A normal of (-0.6, 0, 0.8) gives gx = 0.75.
      const double gx = -(nn % ex) / nz, gy = -(nn % ey) / nz;
      // The basis differentiates by u, and u spans the scaled width a, hence the factor 1 / a.
      // Slopes themselves do not change with scaling.
      sys.add_row(lb, 1, 0, 1.0 / a, gx, w1);
      sys.add_row(lb, 0, 1, 1.0 / b, gy, w1);
      if (p.required < 2) continue;
      const double dx = d2 % ex, dy = d2 % ey;
      const double slope = gx * dx + gy * dy;
      // Lifting the in-plane direction by the slope makes it tangent to the neighbour, and the
      // second sample takes the normal curvature along it.
      const Kor3dVector across = d2 + ez * slope;
      const NeighbourSample second = SampleNeighbour(p.neighbour, c, ez, &across, uv, seeded);
      if (!second.ok) continue;
      // Solves the normal curvature formula of a height field for the second derivative along d.
      // The factor L comes from scaling lengths: on flat ground, curvature 0.02 with L = 100 gives
      // a target of 2.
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
          // Coefficient (i, j) has index i + j * n; the energy entries and the control points use
          // the same order.
          id[i2 + 4 * j] = static_cast<int>(lb2.iu[i2] + lb2.iv[j] * n);
        }
      sys.add(c16, id, 16, target, w2);
    }
  }
  for (const Eigen::Vector3d& r : refData) {
    const LocalBasis lb = BasisAt(basis, r.x(), r.y());
    // The total weight is 1e3 however many samples there are, far below the boundary position
    // rows, so the reference shapes the interior without pulling the edge away.
    sys.add_row(lb, 0, 0, 1.0, r.z() / L, 1e3 / static_cast<double>(refData.size()));
  }
  // Thin-plate energy over the box: Kronecker sums of the 1D Gram matrices.
  Eigen::MatrixXd g[3];
  Gram(basis, segments, g);
  // The factors come from changing variables in the integral of h_xx^2 + 2 h_xy^2 + h_yy^2. For a
  // = b = 0.5 they are 4, 8 and 4.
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
  // Eigen adds up triplets at the same position, which is how the data rows and the energy
  // accumulate into one matrix.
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
    // The average of three consecutive knots. With four segments n is 7 and the values are 0,
    // 1/12, 1/4, 1/2, 3/4, 11/12 and 1.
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

KorFill::Impl::Measure KorFill::Impl::measure(const KorCgSplineSurface& s, int segments) const {
  Measure m;
  const std::vector<int> counts = sample_counts(8 * segments);
  // Lower limit for the curvature error's denominator, so nearly flat places do not report large
  // relative errors. With diameter 100 it is 0.001, and curvatures 0.0001 and 0 differ by 0.1
  // instead of 1.
  const double floor = 0.1 / diameter;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const FillPiece& p = pieces[k];
    double g0 = 0.0, g1 = 0.0, g2 = 0.0;
    Kor3dPoint p0 = p.at(0.0), p1 = p.at(0.0);
    KorUVPar nuv;
    bool seeded = false;
    const int samples = 3 * counts[k];
    for (int i = 0; i <= samples; ++i) {
      // Samples sit at the middles of equal intervals, so a piece's ends are left out; for a count
      // of 8 there are 25, from 0.02 to 0.98.
      const double sp = (i + 0.5) / (samples + 1.0);
      const Kor3dPoint c = p.at(sp);
      double x, y, z;
      local(c, x, y, z);
      KorCgSurfaceJet jet;
      s.evaluate_jet(KorUVPar(std::clamp(u_of(x), 0.0, 1.0), std::clamp(v_of(y), 0.0, 1.0)), jet, 2);
      const double e0 = jet.position().distance(c);
      if (e0 > g0 || !Finite(e0)) {
        // A non-finite distance is stored as a huge number, so it fails the comparison with a
        // tolerance instead of slipping through as NaN.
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
      // The absolute value ignores which way the normals point, so the angle lies between 0 and a
      // right angle.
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
    // Minus one means not measured: no neighbour for the angle, no curvature requirement for the
    // line below.
    m.g1.push_back(p.neighbour ? g1 : -1.0);
    m.g2.push_back(p.required >= 2 ? g2 : -1.0);
    m.p0.push_back(p0);
    m.p1.push_back(p1);
  }
  return m;
}

KorBrShell* KorFill::Impl::make_shell(KorCgSplineSurface* surface, double lu, double lv) {
  KorBrFace* face = nullptr;
  if (!f.trim_) {
    face = new KorBrFace(surface, true);
  } else {
    face = new KorBrFace(surface, true);
    face->set_natural_boundary(false);
    auto* loop = new KorBrLoop();
    std::vector<KorBrVertex*> vertices;
    // One vertex per piece, at its start. Edge k ends at the vertex of piece k + 1, so
    // neighbouring edges share it and the last one returns to the first.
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
        // The fit works in the unit square; lu and lv carry these values over to the surface's own
        // parameter range.
        uv.append(KorUVPar(std::clamp(u_of(x), 0.0, 1.0) * lu, std::clamp(v_of(y), 0.0, 1.0) * lv));
        apart = std::max(apart, surface->position(uv[uv.size() - 1]).distance(c));
        if (i > 0) {  // halfway between two samples the surface curve runs straight in uv
          const KorUVPar& q0 = uv[uv.size() - 2];
          const KorUVPar& q1 = uv[uv.size() - 1];
          const Kor3dPoint half = surface->position(KorUVPar(0.5 * (q0.u() + q1.u()), 0.5 * (q0.v() + q1.v())));
          apart = std::max(apart, half.distance(p.at((i - 0.5) / m)));
        }
      }
      // Knots run from 0 to m in unit steps, so sample i is met at parameter i, matching the
      // interval given to the directed edge.
      const KorSbQrtBSpline linear(1, KorInterval(0.0, static_cast<double>(m)), static_cast<std::size_t>(m) + 1, 1);
      auto* pcurve = new KorBrSplSurfaceCurve(surface, linear, uv, nullptr, KorBrSrfCrvNoIso, false);
      KorCgCurve* curve = p.curve->clone();
      double a = p.t0, b = p.t1;
      if (b < a) {
        const double s = curve->start_param(), e = curve->end_param();
        // The clone is reversed, leaving the input curve alone. Parameters are mirrored in its
        // range: for 0 to 10, a piece from 8 to 3 becomes 2 to 7.
        curve->reverse();
        a = s + e - a;
        b = s + e - b;
      }
      auto* edge = new KorBrEdge(curve, KorInterval(a, b), false, vertices[k], vertices[(k + 1) % pieces.size()]);
      // The loop closes across the gaps the fill accepted (up to the gap
      // limit): the edge ends at the next piece's start vertex, so its
      // tolerance covers that gap too.
      apart = std::max(apart, p.at(1.0).distance(pieces[(k + 1) % pieces.size()].start()));
      // The tolerance is raised but not lowered, with one percent to spare for deviations between
      // the measured points.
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
    // The face was not taken into a shell, so it is deleted here and the caller gets null.
    delete face;
    return nullptr;
  }
  return shell;
}
