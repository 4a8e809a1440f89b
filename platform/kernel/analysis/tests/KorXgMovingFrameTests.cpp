// The moving frame: support normals on a straight spine over a plane, the
// rotation-minimising frame of a planar arc (its out-of-plane axis stays),
// the nearest spine parameter and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorXgMovingFrame.h"
#include "KorXgPiecewiseCurve.h"

namespace {

// Builds a wire from one curve and then the piecewise curve of that wire. A failure in either step
// leaves `curve` null instead of throwing, so a test has to assert it before use. Being declared
// last, `curve` is destroyed before `wire`.
struct MvfSpine {
  std::unique_ptr<KorBrWire> wire;
  std::unique_ptr<KorXgPiecewiseCurve> curve;
  explicit MvfSpine(KorCgCurve* c) {
    KorArray<KorCgCurve*> curves;
    curves.append(c);
    KorArray<KorBrWire*> wires;
    if (KorBr_CreateWires(curves, wires, 1e-6, 0).ok()) wire.reset(wires[0]);
    KorXgPiecewiseCurve* made = nullptr;
    // The null test comes first, so the conversion never runs without a wire, and `made` is
    // adopted only when the call succeeds.
    if (wire && korxt_piecewise_get_curve_from_wire(wire.get(), made, 0.0)) curve.reset(made);
  }
};

TEST(KorXgMovingFrame, SupportGivesTheNormalAlongAStraightSpine) {
  MvfSpine spine(new KorCgLine(Kor3dPoint(0, 0.5, 0), Kor3dVector(1, 0, 0)));
  ASSERT_TRUE(spine.curve);
  std::unique_ptr<KorBrFace> plane(KorBrTest_make_planar_square(1.0));
  KorArray<KorXgPiecewiseCurve*> curves;
  curves.append(spine.curve.get());
  KorArray<KorCgEntity*> supports;
  supports.append(plane.get());
  // Starts at a value that is not expected back, so the 0 below proves that the constructor set
  // it.
  int status = -1;
  KorXgMovingFrame frame(0.02, 0.1, 0.01, curves, supports, status, false, 1);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(frame.is_valid());
  Kor3dCoordSys at;
  ASSERT_TRUE(frame.local_frame(frame.end_param(), at, nullptr));
  EXPECT_NEAR(at.origin().distance(Kor3dPoint(1, 0.5, 0)), 0.0, 1e-12);
  // The x axis is the normal of the support and the z axis the spine tangent. The y axis completes
  // a right-handed frame: z cross x = (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
  EXPECT_NEAR((at.x_axis() - Kor3dVector(0, 0, 1)).length(), 0.0, 1e-12);
  EXPECT_NEAR((at.y_axis() - Kor3dVector(0, -1, 0)).length(), 0.0, 1e-12);
  EXPECT_NEAR((at.z_axis() - Kor3dVector(1, 0, 0)).length(), 0.0, 1e-12);
  double t = 0.0;
  // The offset (0, 2.5, 4) from the spine is perpendicular to it and drops out, which leaves the
  // foot at x = 0.25.
  ASSERT_TRUE(frame.get_param(Kor3dPoint(0.25, 3, 4), t, false));
  EXPECT_NEAR(t, 0.25, 1e-9);
}

TEST(KorXgMovingFrame, RotationMinimisingFrameOfAPlanarArcKeepsItsOutOfPlaneAxis) {
  // A half circle of radius 2 in the xy plane.
  MvfSpine spine(new KorCgEllipse(0.0, M_PI, Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, 2, 0)));
  ASSERT_TRUE(spine.curve);
  KorArray<KorXgPiecewiseCurve*> curves;
  curves.append(spine.curve.get());
  int status = -1;
  KorXgMovingFrame frame(0.02, 0.1, 0.01, curves, KorArray<KorCgEntity*>(), status, false, 1);
  ASSERT_TRUE(frame.is_valid());
  Kor3dCoordSys first;
  ASSERT_TRUE(frame.local_frame(0.0, first, nullptr));
  // Taken from the frame at the start instead of a fixed number, so the test does not depend on
  // which initial x axis is chosen. Only its constancy along the arc is checked.
  const double z0 = first.x_axis().z();
  for (double t : {0.1, 0.37, 0.5, 0.9, 1.0}) {
    Kor3dCoordSys at;
    ASSERT_TRUE(frame.local_frame(t, at, nullptr));
    EXPECT_NEAR(at.x_axis().z(), z0, 1e-9) << t;
    // Here % is the dot product: x stays perpendicular to the tangent.
    EXPECT_NEAR(at.x_axis() % at.z_axis(), 0.0, 1e-12);
    EXPECT_NEAR(at.x_axis().length(), 1.0, 1e-12);
    Kor3dVector d;
    frame.evaluate(t, KorEvalFromRight, nullptr, &d);
    // The derivative is not of unit length, so it is normalised before it is compared with the z
    // axis.
    EXPECT_NEAR((at.z_axis() - d / d.length()).length(), 0.0, 1e-12);
  }
}

TEST(KorXgMovingFrame, RefusesMissingShortOrUnknownInput) {
  MvfSpine tiny(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0.001, 0, 0)));
  KorArray<KorXgPiecewiseCurve*> curves;
  int status = -1;
  // An empty curve list gives status 1.
  KorXgMovingFrame none(0.02, 0.1, 0.01, curves, KorArray<KorCgEntity*>(), status, false, 1);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(none.is_valid());
  curves.append(tiny.curve.get());
  // The spine is only 0.001 long, which gives status 2.
  KorXgMovingFrame shortSpine(0.02, 0.1, 0.01, curves, KorArray<KorCgEntity*>(), status, false, 1);
  EXPECT_EQ(status, 2);
  // The same short spine now gives 3 instead of 2, so an unknown mode in the last argument takes
  // precedence over the length check.
  KorXgMovingFrame otherMode(0.02, 0.1, 0.01, curves, KorArray<KorCgEntity*>(), status, false, 0);
  EXPECT_EQ(status, 3);
  Kor3dCoordSys at;
  // A refused frame still exists as an object, and its queries answer false.
  EXPECT_FALSE(otherMode.local_frame(0.0, at, nullptr));
}

}  // namespace
