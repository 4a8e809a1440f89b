// The continuity reached by two pieces of one smooth surface along their
// common edge, measured through the manager's compute_matching: a table of
// requested levels, a kink made by pushing the control column next to the
// edge, and the refusals (nothing to measure, no edge curve).
#include <gtest/gtest.h>

#include <vector>

#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoParams.h"
#include "KorSb.h"

namespace {

// Tolerances (distance, tangent angle, curvature ratio, torsion angle).
KorDMParam::Topo matching_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-3, 0.05, 1e-3, 1e-6, 1e-3, 0.05, 1e-3, false, false, false,
                          false, 28, 24, 11, 19);
}

// The clamped bicubic piece over [u0, u0 + 1] x [v0, v0 + 1] (7 x 7 control
// points, uniform knots) that is exactly (u, v, f(u, v)) with
// f = 0.2 (u - 1)^2 + 0.15 (v - 1)^2 + 0.1 u v: control points from the
// blossoms of the polynomial. `push` lifts the control column i = 1 by that much.
KorDMObject* quadric_piece(double u0, double v0, double push = 0.0) {
  const double knots[11] = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
  double g[7], b2[7];  // blossoms of t and t^2 over [0, 1]
  for (int i = 0; i < 7; ++i) {
    const double a = knots[i + 1], b = knots[i + 2], c = knots[i + 3];
    g[i] = (a + b + c) / 3.0;
    b2[i] = (a * b + a * c + b * c) / 3.0;
  }
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i) {
      // Shifted: u = u0 + s, so (u - 1)^2 = s^2 + 2 (u0 - 1) s + (u0 - 1)^2.
      const double su = g[i], su2 = b2[i], sv = g[j], sv2 = b2[j];
      const double cu = u0 - 1.0, cv = v0 - 1.0;
      const double fu = su2 + 2 * cu * su + cu * cu;
      const double fv = sv2 + 2 * cv * sv + cv * cv;
      const double uv = (u0 + su) * (v0 + sv);
      double z = 0.2 * fu + 0.15 * fv + 0.1 * uv;
      if (i == 1) z += push;
      pts.append(Kor3dPoint(u0 + su, v0 + sv, z));
    }
  const KorSbQrtBSpline bu(3, KorInterval(u0, u0 + 1.0), 5, 1);
  const KorSbQrtBSpline bv(3, KorInterval(v0, v0 + 1.0), 5, 1);
  KorCgEntity* e = new KorCgSplineSurface(bu, bv, pts, nullptr, true);
  return new KorDMObject(e, nullptr);
}

struct MatchingPair {
  explicit MatchingPair(double push = 0.0) : b(quadric_piece(1.0, 0.0, push)) {
    topo->set_parameter(matching_settings());
    topo->connect_all(1, 1, 1, 1, nullptr);
    topo->add_object(a, false);
    topo->add_object(b, false);
  }
  ~MatchingPair() {
    topo->remove_object(a, false);
    topo->remove_object(b, false);
    a->delete_object(false);
    b->delete_object(false);
    topo->delete_object(false);
  }
  std::vector<int> measure(int pos, int tan, int cur, int tor, bool* result = nullptr) {
    KorDM::PosInfo p = 0;
    KorDM::TanInfo t = 0;
    KorDM::CurInfo c = 0;
    KorDM::TorInfo r = 0;
    const bool done = topo->compute_matching(a, b, KorDMTopoConnectPar(KorUVPar(1.0, 0.5)),
                                             KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), pos, tan, cur, tor, p, t, c, r);
    if (result) *result = done;
    return {p, t, c, r};
  }
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  KorDMObject* a = quadric_piece(0.0, 0.0);
  KorDMObject* b;
};

}  // namespace

TEST(KorDMTopoSrfMatching, PiecesOfOneSmoothSurfaceReachWhatIsAsked) {
  // The pieces really are one surface: checked on their own evaluation.
  MatchingPair pair;
  const auto* sa = dynamic_cast<const KorCgSurface*>(pair.a->get_working_entity());
  for (double u : {0.1, 0.5, 0.9})
    for (double v : {0.2, 0.7}) {
      const double f = 0.2 * (u - 1) * (u - 1) + 0.15 * (v - 1) * (v - 1) + 0.1 * u * v;
      EXPECT_NEAR(sa->position(KorUVPar(u, v)).z(), f, 1e-12);
    }
  struct Case {
    int pos, tan, cur, tor;
    std::vector<int> want;
    bool result;
  };
  const Case cases[] = {
      {2, 2, 2, 1, {2, 2, 2, 1}, true},  {2, 2, 2, 2, {2, 2, 2, 2}, true},  {2, 5, 3, 3, {2, 5, 3, 3}, true},
      {1, 1, 1, 1, {1, 1, 1, 1}, false}, {4, 3, 4, 4, {1, 1, 1, 1}, false}, {2, 4, 1, 1, {2, 1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    bool result = !c.result;
    EXPECT_EQ(pair.measure(c.pos, c.tan, c.cur, c.tor, &result), c.want) << c.pos << c.tan << c.cur << c.tor;
    EXPECT_EQ(result, c.result) << c.pos << c.tan << c.cur << c.tor;
  }
}

TEST(KorDMTopoSrfMatching, APushedControlColumnNextToTheEdgeBreaksTangency) {
  MatchingPair pair(0.05);
  EXPECT_EQ(pair.measure(2, 2, 2, 1), (std::vector<int>{2, 1, 1, 1}));
}

TEST(KorDMTopoSrfMatching, WithoutAnEdgeCurveNothingIsReached) {
  KorDMObject* a = quadric_piece(0.0, 0.0);
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points{Kor3dPoint(1, 0, 0), Kor3dPoint(1, 0.3, 0), Kor3dPoint(1, 0.6, 0), Kor3dPoint(1, 1, 0)};
  KorCgEntity* curve = new KorCgSplineCurve(basis, points);
  auto* c = new KorDMObject(curve, nullptr);
  KorDMTopoConnectPar p1(KorUVPar(1.0, 0.5)), p2(KorUVPar(0.5, 0.0));
  KorDM::PosInfo p = 0;
  KorDM::TanInfo t = 0;
  KorDM::CurInfo k = 0;
  KorDM::TorInfo r = 0;
  EXPECT_FALSE(compute_surface_matching(a, c, p1, p2, 2, 2, 1, 1, 1e-6, 1e-3, 0.05, 1e-3, 3, p, t, k, r));
  EXPECT_EQ((std::vector<int>{p, t, k, r}), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_FALSE(compute_surface_matching(a, nullptr, p1, p2, 2, 2, 1, 1, 1e-6, 1e-3, 0.05, 1e-3, 3, p, t, k, r));
  a->delete_object(false);
  c->delete_object(false);
}
