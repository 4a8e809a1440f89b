// Surface-jet deviation measures against closed forms: cylinders of radii 1
// and 2 meeting tangentially, cubic graphs, tilted planes, offsets and
// non-finite input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KorCgJets.h"
#include "KorGtSurfaceContinuity.h"

namespace {

// The jet at v = 0 of S(u, v) = (u, v-curve(v)) where the cross section is
// the circle of radius r through the origin with centre (0, 0, r).
KorCgSurfaceJet cylinder_jet(double r) {
  KorCgSurfaceJet j;
  j.set_position(Kor3dPoint(0, 0, 0));
  j.set_partial(1, 0, Kor3dVector(1, 0, 0));
  j.set_partial(0, 1, Kor3dVector(0, 1, 0));
  j.set_partial(0, 2, Kor3dVector(0, 0, 1.0 / r));
  j.set_partial(0, 3, Kor3dVector(0, -1.0 / (r * r), 0));
  return j;
}

// The jet at the origin of the graph (u, v, c v^3).
KorCgSurfaceJet cubic_graph_jet(double c) {
  KorCgSurfaceJet j;
  j.set_partial(1, 0, Kor3dVector(1, 0, 0));
  j.set_partial(0, 1, Kor3dVector(0, 1, 0));
  j.set_partial(0, 3, Kor3dVector(0, 0, 6 * c));
  return j;
}

// A plane through the origin containing the x axis, tilted by a about it.
KorCgSurfaceJet tilted_plane_jet(double a) {
  KorCgSurfaceJet j;
  j.set_partial(1, 0, Kor3dVector(1, 0, 0));
  j.set_partial(0, 1, Kor3dVector(0, std::cos(a), std::sin(a)));
  return j;
}

}  // namespace

TEST(KorGtSurfaceContinuity, ClosedFormsOfTheFourMeasures) {
  const Kor3dVector t(1, 0, 0);
  EXPECT_NEAR(KorGt_G2_deviation(cylinder_jet(1), cylinder_jet(2), t), 1.0 / 3.0, 1e-14);
  EXPECT_NEAR(KorGt_G2_deviation(cylinder_jet(2), cylinder_jet(2), t), 0.0, 1e-14);
  // A flipped parametrisation of the second side measures the same.
  KorCgSurfaceJet flipped = cylinder_jet(2);
  flipped.set_partial(1, 0, Kor3dVector(-1, 0, 0));
  EXPECT_NEAR(KorGt_G2_deviation(cylinder_jet(1), flipped, t), 1.0 / 3.0, 1e-14);
  // Both flat: no curvature to compare.
  EXPECT_EQ(KorGt_G2_deviation(tilted_plane_jet(0), tilted_plane_jet(0), t), 0.0);
  EXPECT_NEAR(KorGt_G3_deviation(cubic_graph_jet(1), cubic_graph_jet(2), t), 1.0 / 3.0, 1e-14);
  EXPECT_NEAR(KorGt_G3_deviation(cubic_graph_jet(1), cubic_graph_jet(1), t), 0.0, 1e-14);
  EXPECT_NEAR(KorGt_G1_deviation(tilted_plane_jet(0), tilted_plane_jet(0.3), 0.0), 0.3, 1e-14);
  EXPECT_NEAR(KorGt_G1_deviation(tilted_plane_jet(0), tilted_plane_jet(0.3), 0.3), 0.0, 1e-14);
  EXPECT_NEAR(KorGt_G1_deviation(tilted_plane_jet(0), tilted_plane_jet(M_PI - 0.3), 0.0), 0.3, 1e-14);
  KorCgSurfaceJet far = tilted_plane_jet(0);
  far.set_position(Kor3dPoint(0, 0, 0.25));
  EXPECT_NEAR(KorGt_G0_deviation(tilted_plane_jet(0), far), 0.25, 1e-15);
  const Kor3dVector offset(0, 0, 0.25);
  EXPECT_NEAR(KorGt_G0_deviation(tilted_plane_jet(0), far, &offset), 0.0, 1e-15);
}

TEST(KorGtSurfaceContinuity, NonFiniteInputAndUnknownTypesAreNeverAccepted) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Kor3dVector t(1, 0, 0);
  KorCgSurfaceJet bad = cylinder_jet(1);
  bad.set_partial(0, 2, Kor3dVector(nan, 0, 0));
  EXPECT_TRUE(std::isinf(KorGt_G2_deviation(cylinder_jet(1), bad, t)));
  EXPECT_TRUE(std::isinf(KorGt_G2_deviation(cylinder_jet(1), cylinder_jet(2), t, 1)));
  EXPECT_TRUE(std::isinf(KorGt_G3_deviation(cylinder_jet(1), cylinder_jet(2), Kor3dVector(nan, 0, 0))));
  EXPECT_TRUE(std::isinf(KorGt_G1_deviation(cylinder_jet(1), cylinder_jet(2), nan)));
  const Kor3dVector offset(nan, 0, 0);
  EXPECT_TRUE(std::isinf(KorGt_G0_deviation(cylinder_jet(1), cylinder_jet(2), &offset)));
  // An edge direction along the normal has no cross direction.
  EXPECT_TRUE(std::isinf(KorGt_G2_deviation(cylinder_jet(1), cylinder_jet(2), Kor3dVector(0, 0, 1))));
}
