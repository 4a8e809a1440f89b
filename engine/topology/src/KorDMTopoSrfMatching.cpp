// The continuity two surfaces or faces reach along the edge where they meet:
// the common edge is sampled, matched points are compared with the surface
// (and, for the curve-jet levels, edge-curve) deviation measures, and the
// levels that fail are lowered.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "KelCgDist.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgJets.h"
#include "KorCgSurface.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorGtCurveContinuity.h"
#include "KorGtSurfaceContinuity.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMatchingEndNotFound = 1036;

// The fewest points of an edge that are compared.
constexpr int kMatchingSamples = 61;
// Points compared per sample step around the sample of the largest tangent
// deviation.
constexpr int kMatchingRefine = 8;

constexpr const char* kMatchingSource = "kordmtoposrf";

const KorCgSurfaceEval* matching_surface(const KorDMObject* object) {
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) return face->geometry();
  return dynamic_cast<const KorCgSurface*>(entity);
}

struct MatchingSide {
  std::unique_ptr<KorBrSurfaceCurve> curve;
  const KorCgSurfaceEval* surface = nullptr;
  KorDM::SrfEdgeInfo edge = 0;
  double r0 = 0.0, r1 = 0.0;
  // Distances of the range ends' surface points from the edge curve.
  double gap0 = 0.0, gap1 = 0.0;
};

// The edge curve at the connect parameter and its range: the projections of
// the range ends' points, or the whole curve.
bool matching_side(KorDMObject* object, const KorDMTopoConnectPar& par, double tol, MatchingSide& side) {
  side.surface = matching_surface(object);
  side.curve.reset(KorDMTopoGetSrfEdgeCurve(object, par.edge_param(), &side.edge));
  if (!side.curve || !side.surface) return false;
  side.r0 = side.curve->start_param();
  side.r1 = side.curve->end_param();
  if (par.partial()) {
    double t0 = side.r0, t1 = side.r1;
    const Kor3dPoint q0 = side.surface->position(par.edge_restriction_param1());
    const Kor3dPoint q1 = side.surface->position(par.edge_restriction_param2());
    double d = 0.0;
    if (!KelCgCrvDistPt(side.curve.get(), q0, tol, t0, d).ok() ||
        !KelCgCrvDistPt(side.curve.get(), q1, tol, t1, d).ok())
      return false;
    side.r0 = t0;
    side.r1 = t1;
    KorUVPar uv;
    side.curve->evaluate_uv(t0, uv, nullptr);
    side.gap0 = side.surface->position(uv).distance(q0);
    side.curve->evaluate_uv(t1, uv, nullptr);
    side.gap1 = side.surface->position(uv).distance(q1);
  }
  return true;
}

// Range ends whose surface point lies off the edge (farther than tol) move
// the other side's end to the closest point of this side's end; true when
// an end moved.
bool matching_move_ends(MatchingSide& side, MatchingSide& other, bool reversed, double tol) {
  bool moved = false;
  for (int i = 0; i < 2; ++i) {
    if (!((i == 0 ? side.gap0 : side.gap1) > tol)) continue;
    KorUVPar uv;
    side.curve->evaluate_uv(i == 0 ? side.r0 : side.r1, uv, nullptr);
    const Kor3dPoint p = side.surface->position(uv);
    double t = 0.0, d = 0.0;
    if (!KelCgCrvDistPt(other.curve.get(), p, tol > 0.0 ? tol * 1e-3 : 1e-9, t, d).ok()) {
      qrt_soft_assertion(kMatchingSource, kAtMatchingEndNotFound);
      continue;
    }
    t = std::clamp(t, std::min(other.r0, other.r1), std::max(other.r0, other.r1));
    ((i == 0) != reversed ? other.r0 : other.r1) = t;
    moved = true;
  }
  return moved;
}

// The connect parameter re-derived from the side's edge range.
void matching_rewrite(const MatchingSide& side, KorDMTopoConnectPar& par) {
  KorUVPar a, b, mid;
  side.curve->evaluate_uv(side.r0, a, nullptr);
  side.curve->evaluate_uv(side.r1, b, nullptr);
  side.curve->evaluate_uv((side.r0 + side.r1) / 2.0, mid, nullptr);
  const bool partial = par.partial();
  par.set_edge_restriction_params(a, b);
  par.set_partial(partial);
  par.set_edge_param(mid);
}

// Surface jet (order 3) and edge direction at curve parameter t.
void matching_eval(const MatchingSide& side, double t, KorCgSurfaceJet& jet, Kor3dVector& direction) {
  KorUVPar uv;
  KorUVVec d;
  side.curve->evaluate_uv(t, uv, &d);
  side.surface->evaluate_jet(uv, jet, 3);
  direction = jet.du() * d.u() + jet.dv() * d.v();
}

// The jet of the edge's own iso-direction (u on edges 1 and 3, v on 2 and 4).
KorCgCurveJet matching_curve_jet(const KorCgSurfaceJet& jet, KorDM::SrfEdgeInfo edge) {
  if (edge == 1 || edge == 3) return KorCgCurveJet(jet.position(), jet.du(), jet.duu(), jet.duuu(), 3);
  return KorCgCurveJet(jet.position(), jet.dv(), jet.dvv(), jet.dvvv(), 3);
}

// Normal curvature of the surface across the edge (perpendicular to
// `along` in the tangent plane), signed by the unit normal n; 0 where the
// surface is degenerate.
double matching_cross_curvature(const KorCgSurfaceJet& jet, const Kor3dVector& n, const Kor3dVector& along) {
  const Kor3dVector su = jet.du(), sv = jet.dv();
  const Kor3dVector c = (n * along).normalized();
  const double e = su % su, f = su % sv, h = sv % sv, det = e * h - f * f;
  if (!(det > 0.0)) return 0.0;
  const double cu = c % su, cv = c % sv;
  const double a = (h * cu - f * cv) / det, b = (e * cv - f * cu) / det;
  const double k = a * a * (jet.duu() % n) + 2.0 * a * b * (jet.duv() % n) + b * b * (jet.dvv() % n);
  return std::isfinite(k) ? k : 0.0;
}

}  // namespace

bool compute_surface_matching(KorDMObject* obj1, KorDMObject* obj2, KorDMTopoConnectPar& par1,
                              KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                              KorDM::TorInfo tor, double tol0, double tol1, double tol2, double tol3, int n_interior,
                              KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out,
                              KorDM::TorInfo& tor_out) {
  const auto none = [&]() {
    pos_out = tan_out = cur_out = tor_out = 1;
    return false;
  };
  if (!obj1 || !obj2) return none();
  const bool faces = obj1->is_face() || obj2->is_face();
  pos_out = (pos == 1 || pos == 2) ? pos : 1;
  tan_out = (tan == 1 || tan == 2) ? tan : (tan == 5 ? (faces ? 2 : 5) : 1);
  cur_out = faces ? 1 : ((cur >= 1 && cur <= 3) ? cur : 1);
  tor_out = faces ? 1 : ((tor >= 1 && tor <= 3) ? tor : 1);
  if (pos_out == 1 && tan_out == 1 && cur_out == 1 && tor_out == 1) return false;
  MatchingSide s1, s2;
  // Without an edge curve on either side nothing can be measured.
  if (!matching_side(obj1, par1, tol0, s1) || !matching_side(obj2, par2, tol0, s2)) return none();
  if (par1.partial() || par2.partial()) {
    KorCgSurfaceJet j;
    Kor3dVector d1, d2;
    matching_eval(s1, (s1.r0 + s1.r1) / 2.0, j, d1);
    matching_eval(s2, (s2.r0 + s2.r1) / 2.0, j, d2);
    const bool reversed = (d1 % d2) < 0.0;
    bool moved = par1.partial() && matching_move_ends(s1, s2, reversed, tol0);
    if (par2.partial() && matching_move_ends(s2, s1, reversed, tol0)) moved = true;
    if (moved) {
      matching_rewrite(s1, par1);
      matching_rewrite(s2, par2);
    }
  }
  const double lo2 = std::min(s2.r0, s2.r1), hi2 = std::max(s2.r0, s2.r1);
  // Enough samples that a level holding at a few points but not between them
  // is not claimed: at least kMatchingSamples along the edge.
  const int n = std::max(std::abs(n_interior) + 2, kMatchingSamples);
  int compared = 0;
  double largest_curvature = 0.0, curvature_difference = 0.0;
  // The tangent deviation at every sample, for the search between samples
  // below.
  std::vector<double> tangent(static_cast<std::size_t>(n), -1.0);
  // Likewise the difference of the normal curvatures across the edge.
  std::vector<double> curvature(static_cast<std::size_t>(n), -1.0);
  // Compares the sides at t; false once the position fails (nothing further
  // is compared).
  const auto compare = [&](double t, double& g1, double& difference) {
    g1 = -1.0;
    difference = -1.0;
    KorCgSurfaceJet jet1, jet2;
    Kor3dVector direction, unused;
    matching_eval(s1, t, jet1, direction);
    double t2 = 0.0, distance = 0.0;
    const double eps = tol0 > 0.0 ? tol0 * 1e-3 : 1e-9;
    if (!KelCgCrvDistPt(s2.curve.get(), jet1.position(), eps, t2, distance).ok()) return true;
    // The search over the whole curve may settle on a point farther than the
    // position tolerance where the sides meet elsewhere: the local searches
    // from where the sample's share of the edge lies on the other side, either
    // way along it, keep the nearer point.
    if (distance > tol0 && s1.r1 != s1.r0)
      for (const bool reverse : {false, true}) {
        const double share = (t - s1.r0) / (s1.r1 - s1.r0);
        const double start = s2.r0 + (s2.r1 - s2.r0) * (reverse ? 1.0 - share : share);
        double local = start, d = 0.0;
        if (KelCgCrvDistPt(s2.curve.get(), jet1.position(), eps, local, d, start).ok() && d < distance)
          t2 = local, distance = d;
      }
    t2 = std::clamp(t2, lo2, hi2);
    matching_eval(s2, t2, jet2, unused);
    ++compared;
    const KorCgCurveJet c1 = matching_curve_jet(jet1, s1.edge), c2 = matching_curve_jet(jet2, s2.edge);
    // Every level is checked at every sample until it fails: a level that
    // fails early (a tangent at a corner) does not end the check of the
    // levels below it (the position further along).
    if (pos_out == 2 && KorGt_G0_deviation(jet1, jet2) > tol0) {
      pos_out = tan_out = cur_out = tor_out = 1;
      return false;
    }
    if (tan_out == 5 && KorGt_G1_deviation(c1, c2) > tol1) tan_out = 2;
    if (tan_out == 2) {
      g1 = KorGt_G1_deviation(jet1, jet2, 0.0);
      if (g1 > tol1) tan_out = cur_out = tor_out = 1;
    }
    if (cur_out == 3 && KorGt_G2_deviation(c1, c2, 0) > tol2) cur_out = 2;
    // Level 2 is decided after the loop against the largest curvature along
    // the edge: a difference relative to the curvatures at one point is
    // meaningless where the curvature across the edge changes sign (both
    // sides nearly flat there, any difference a large fraction of them).
    if (tor_out == 3 && KorGt_G3_deviation(c1, c2, 0) > tol3) tor_out = 2;
    if (tor_out == 2 && KorGt_G3_deviation(jet1, jet2, direction, 0) > tol3) tor_out = 1;
    // The normal curvatures across the edge, compared after the loop with
    // the largest of them along the edge.
    if (cur_out >= 2) {
      const Kor3dVector n1 = (jet1.du() * jet1.dv()).normalized(), n2 = (jet2.du() * jet2.dv()).normalized();
      const double k1 = matching_cross_curvature(jet1, n1, direction);
      const double k2 = matching_cross_curvature(jet2, n2, direction) * ((n1 % n2) < 0.0 ? -1.0 : 1.0);
      largest_curvature = std::max({largest_curvature, std::fabs(k1), std::fabs(k2)});
      curvature_difference = std::max(curvature_difference, std::fabs(k1 - k2));
      difference = std::fabs(k1 - k2);
    }
    return true;
  };
  const auto at = [&](double k) { return s1.r0 + (s1.r1 - s1.r0) * k / (n - 1); };
  bool open = false;
  for (int k = 0; k < n && !open; ++k)
    open = !compare(at(k), tangent[static_cast<std::size_t>(k)], curvature[static_cast<std::size_t>(k)]);
  // A tangent plane that turns away, or a difference of curvatures that
  // peaks, between two samples: the largest deviation is looked for between
  // the neighbours of the largest sample.
  const auto refine = [&](const std::vector<double>& figures, const auto& holds) {
    const auto worst = std::max_element(figures.begin(), figures.end());
    const double k = static_cast<double>(worst - figures.begin());
    double g1 = 0.0, difference = 0.0;
    for (int m = 1; m < 2 * kMatchingRefine && holds(); ++m) {
      const double f = k - 1.0 + static_cast<double>(m) / kMatchingRefine;
      if (f <= 0.0 || f >= n - 1 || f == k) continue;
      if (!compare(at(f), g1, difference)) return false;
    }
    return true;
  };
  if (!open && tan_out == 2) open = !refine(tangent, [&] { return tan_out == 2; });
  if (!open && cur_out >= 2) refine(curvature, [&] { return cur_out >= 2; });
  // Curvature continuity also means normal curvatures across the edge that
  // differ by at most tol2 of the largest one along it.
  if (cur_out >= 2 && largest_curvature > 1e-12 && curvature_difference > tol2 * largest_curvature)
    cur_out = tor_out = 1;
  // No sample compared: nothing was reached.
  if (compared == 0) return none();
  return !(pos_out == 1 && tan_out == 1 && cur_out == 1 && tor_out == 1);
}
