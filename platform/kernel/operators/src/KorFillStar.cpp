// The N-sided fill's multiple surfaces: patches around a star, each between
// ribbons along its spokes, in one shell.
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

// Covers the loop with four-sided patches that meet at a common star point. The star method splits
// the loop at its corners, runs a cubic spoke from each side's midpoint to the star, and has a
// ribbon surface built along each spoke. Two patches sharing a spoke are supported by the same
// ribbon, which gives them a common tangent plane there. The Star structure owns the curves,
// ribbons and patches until make_star_shell moves the patches into faces. The run_multiple method
// drives this and records the measured deviations; it needs pieces already chained and framed.
KorCgSurface* KorFill::Impl::ribbon(const KorCgCurve& spoke, const Kor3dVector& start, const Kor3dVector& end,
                                    double w) {
  const int ns = 17;
  std::vector<double> us(ns), vs{-w, w};
  std::vector<double> values(static_cast<std::size_t>(ns) * 2 * 3);
  for (int i = 0; i < ns; ++i) {
    us[i] = static_cast<double>(i) / (ns - 1);
    // Smooth step with h(0) = 0, h(1) = 1 and zero slope at both ends, so the direction settles
    // gently at the boundary and at the star. At u = 0.25 it gives 0.15625.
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
  // The 17 rows outnumber the coefficients of a cubic on five knots, so this is a fit along the
  // spoke, not an interpolation.
  if (korap_fit_surface_grid(spline, ns, us.data(), 2, vs.data(), values.data()).failed()) return nullptr;
  auto* surface = new KorCgSplineSurface();
  if (surface->set_spl2_map(new KorSbQrt2Spline(spline)).failed()) {
    delete surface;
    return nullptr;
  }
  return surface;
}

int KorFill::Impl::star(Star& st, double tolerance) {
  const std::size_t n = pieces.size();
  // Corners: joints turning more than MaxKink, else every joint.
  std::vector<std::size_t> corner;
  for (std::size_t k = 0; k < n; ++k) {
    const Kor3dVector a = pieces[(k + n - 1) % n].tangent(1.0), b = pieces[k].tangent(0.0);
    if (a.length() > 0 && b.length() > 0 && a.angle(b) > f.max_kink_) corner.push_back(k);
  }
  // A patch is made per corner and at least three are needed. A smooth loop of four arcs has no
  // turning joint, so its four joints serve as corners; with fewer than three pieces the call
  // fails.
  if (corner.size() < 3) {
    corner.clear();
    for (std::size_t k = 0; k < n; ++k) corner.push_back(k);
  }
  if (corner.size() < 3) return DegenerateLoop;
  const std::size_t m = corner.size();
  // The star: given, or the loop's centre lifted by Flatness along the plane's normal.
  if (!f.star_positions_.empty()) {
    // A given star position is read together with the plane at the same index, so both must be
    // supplied.
    st.centre = f.star_positions_[0];
    st.plane = Kor3dPlane(st.centre, f.star_planes_[0].normal(), f.star_planes_[0].x_axis());
  } else {
    Kor3dVector sum;
    int count = 0;
    for (const FillPiece& p : pieces)
      for (int i = 0; i < 16; ++i) {
        // Points are summed as vectors from the default point. A piece contributes 16 samples
        // whatever its length, so short pieces weigh as much as long ones.
        sum += p.at(i / 16.0) - Kor3dPoint();
        ++count;
      }
    const Kor3dPoint centroid = Kor3dPoint() + sum / count;
    st.centre = centroid + ez * (f.flatness_ * diameter);
    st.plane = Kor3dPlane(st.centre, Kor3dDirection(ez), ex);
  }
  Kor3dVector normal = st.plane.normal().vector();
  // Only the local copy of the normal is turned towards ez; st.plane keeps the orientation it was
  // given.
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
    // The last side wraps past the end, so n is added to keep its range increasing. With five
    // pieces and corners 1, 2 and 4 it runs from 4 to 6, and its midpoint 5 maps back to piece 0.
    if (to[k] <= from[k]) to[k] += static_cast<double>(n);
    mid[k] = 0.5 * (from[k] + to[k]);
  }
  auto span = [&](double a, double b) -> const KorCgCurve* {
    // The sides hold raw pointers to these spans, so st.curves must keep them alive while patches
    // are built.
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
    // A midpoint can fall exactly on a joint between pieces. Evaluating from the right matches
    // pieceOf, whose floor also picks the following piece.
    probe.evaluate(mid[k], KorEvalFromRight, &mpt, &tb, nullptr, nullptr);
    if (!tb.normalize()) return DegenerateLoop;
    // The loop runs counter-clockwise about ez, so the cross product with the tangent points to
    // its inside.
    Kor3dVector inward = ez * tb;
    const FillPiece& piece = pieceOf(mid[k]);
    if (piece.neighbour) {
      KorUVPar uv;
      bool seeded = false;
      const NeighbourSample ns = SampleNeighbour(piece.neighbour, mpt, ez, nullptr, uv, seeded);
      if (ns.ok) {
        // Removing the part along the neighbour's normal makes the spoke leave in the neighbour's
        // tangent plane.
        inward = inward - ns.normal * (inward % ns.normal);
        inward.normalize();
      }
    }
    const double chord = st.centre.distance(mpt);
    if (!(chord > 0.0)) return InconsistentStarData;
    // With the normal part removed, the spoke arrives tangent to the star plane. The spokes
    // therefore share one tangent plane at the star.
    Kor3dVector toMid = (mpt - st.centre) - normal * ((mpt - st.centre) % normal);
    if (!toMid.normalize()) return InconsistentStarData;
    // Bezier points: the inner two set the end tangents. With a chord of 30 and a factor of 1 they
    // lie 10 away from their ends.
    KorArray<Kor3dPoint> bezier{mpt, mpt + inward * (f.edge_influence_ * chord / 3.0),
                                st.centre + toMid * (f.scaling_ * chord / 3.0), st.centre};
    const KorSbQrtBSpline cubic(3, {0.0, 1.0}, {4, 4});
    st.curves.emplace_back(new KorCgSplineCurve(cubic, bezier));
    spokes[k] = st.curves.back().get();
    // Cross direction: the boundary's tangent at the midpoint, turning into
    // the star plane's direction across the spoke at the star.
    Kor3dVector across = normal * toMid;
    // Both directions given to ribbon must agree in sense; opposed ones could cancel halfway
    // through the blend and leave no cross direction.
    if (across % tb < 0.0) across = -across;
    KorCgSurface* r = ribbon(*spokes[k], tb, across, 0.5 * chord);
    if (!r) return UnsoundResult;
    st.ribbons.emplace_back(r);
    ribbons[k] = r;
  }
  // Patch k around corner k: second half of side k-1, first half of side k,
  // spoke k (to the star), spoke k-1 (back from the star).
  for (std::size_t k = 0; k < m; ++k) {
    // The four sides run from the middle of the previous side through corner k to the middle of
    // side k, on to the star and back. Side 3 is marked reversed because its spoke is stored
    // running towards the star.
    const std::size_t prev = (k + m - 1) % m;
    std::vector<KorGtPatchSide> sides(4);
    const double startPrev = mid[prev], endPrev = to[prev];
    sides[0].curve = span(startPrev, endPrev);
    sides[1].curve = span(from[k], mid[k]);
    // A half side may cover several pieces; the one at its middle supplies the support and the
    // required continuity.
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
    // Patch k uses this ribbon on side 2 and the following patch uses it on side 3.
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
  // Minus one marks a piece with no angle measured; run_multiple tests for it before granting
  // tangent continuity.
  st.g1.assign(n, -1.0);
  st.p0.assign(n, Kor3dPoint());
  st.p1.assign(n, Kor3dPoint());
  for (std::size_t k = 0; k < m; ++k) {
    const std::size_t prev = (k + m - 1) % m;
    const KorCgSurface& patch = *st.patches[k];
    const double halves[2][2] = {{mid[prev], to[prev]}, {from[k], mid[k]}};
    for (int side = 0; side < 2; ++side) {
      const FillPiece& piece = pieceOf(0.5 * (halves[side][0] + halves[side][1]));
      // pieceOf returns a reference into pieces, so the address difference is the piece's index.
      const std::size_t index = static_cast<std::size_t>(&piece - pieces.data());
      const LoopSpan curve(&pieces, halves[side][0], halves[side][1]);
      KorGtBoundaryContinuity g;
      // Several halves can touch the same piece, and the largest deviation is kept. Accepting
      // equality lets a deviation of zero still record its position.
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

KorBrShell* KorFill::Impl::make_star_shell(Star& st) {
  KorArray<KorBrFace*> faces;
  // Releasing leaves null pointers in st.patches, so whatever needs the patches must run before
  // this call.
  for (auto& patch : st.patches) faces.append(new KorBrFace(patch.release(), true));
  KorBrShell* shell = nullptr;
  if (KorBr_CreateShell(faces, shell).failed() || !shell) {
    for (KorBrFace* face : faces) delete face;
    return nullptr;
  }
  return shell;
}

KorResult KorFill::run_multiple(Impl& impl, double tol0, double tol1) {
  Impl::Star st;
  if (int e = impl.star(st, tol0)) return fail(e, "fill: no star of patches");
  point_max_ = angle_max_ = 0.0;
  for (std::size_t k = 0; k < impl.pieces.size(); ++k) {
    const int req = impl.pieces[k].required;
    int state = -1;
    if (st.g0[k] <= tol0) state = 0;
    // State is -1 outside the distance tolerance, 0 within it and 1 when the angle holds too. With
    // tolerances 0.01 and 0.02, a piece at 0.005 and 0.01 gets 1 if it requires tangency and 0 if
    // it does not. Required curvature is still reported as 1 at best.
    if (state == 0 && req >= 1 && st.g1[k] >= 0.0 && st.g1[k] <= tol1) state = 1;
    states_.append(state);
    point_values_.append(st.g0[k]);
    point_positions_.append(st.p0[k]);
    point_max_ = std::max(point_max_, st.g0[k]);
    // An unmeasured angle of -1 is listed as zero, and cannot raise the maximum, which starts at
    // zero.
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
  // Reads the first patch, so it has to come before make_star_shell empties the list.
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(
      qualities_, st.patches.empty() ? nullptr : st.patches.front().get(), point_max_, angle_max_);
  KorBrShell* shell = impl.make_star_shell(st);
  if (!shell) return fail(UnsoundResult, "fill: no shell of patches");
  // Until the result accepts the shell it belongs to this method, which deletes it on refusal.
  if (!result_ || result_->add_member(shell).failed()) {
    delete shell;
    return fail(UnsoundResult, "fill: the result cannot be kept");
  }
  return KorResult::success();
}
