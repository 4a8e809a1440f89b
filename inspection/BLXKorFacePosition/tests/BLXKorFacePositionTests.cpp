// The face position inspection through the inspection factory: centre
// parameters and points of natural and holed faces, boundary midpoints with
// their inset, and refusals, checked against positions known in closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"

namespace {

// Creation is checked with EXPECT, which does not stop the test, so a failure can come back as a
// null interface.
BLXIFacePositionInspection_var MakeFacePosition(DRXGeoFactory_var& factory) {
  BLXIBaseInspection_var base;
  EXPECT_GE(BLXCreateBaseInspection(IID_BLXIFacePositionInspection, base, factory), 0);
  return BLXIFacePositionInspection_var(base);
}

TEST(BLXKorFacePosition, NaturalFaceCentreIsExactlyTheMiddle) {
  BLXInspectTestPart part;
  // A side of 4 keeps the two results apart: the parameter centre is (0.5, 0.5) while the point in
  // space is (2, 2, 0).
  DRXISpecObject_var square = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square(4.0))});
  auto inspection = MakeFacePosition(part.Factory());
  ASSERT_TRUE(inspection);
  inspection->SetFaceSpec(square);
  double u = 0, v = 0;
  ASSERT_TRUE(inspection->GetNormalizedCenterUV(u, v));
  // Exact comparison is intended, since a natural face gets the constant 0.5 and no computed
  // fraction.
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(v, 0.5);
  DRXListValDRXMathPoint points;
  ASSERT_TRUE(inspection->GetCenterPoints(points));
  ASSERT_EQ(points.Size(), 1);
  EXPECT_NEAR(points[1].DistanceTo(DRXMathPoint(2, 2, 0)), 0.0, 1e-12);
}

TEST(BLXKorFacePosition, CentreInAHoleIsMovedIntoTheFace) {
  BLXInspectTestPart part;
  // The hole covers the middle of the square, so the first candidate is off the face and has to be
  // moved.
  DRXISpecObject_var holed = part.Datum({KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25))});
  auto inspection = MakeFacePosition(part.Factory());
  inspection->SetFaceSpec(holed);
  double u = 0, v = 0;
  ASSERT_TRUE(inspection->GetNormalizedCenterUV(u, v));
  // A distance of at least 0.25 from the middle puts the point on the rim of the hole or beyond
  // it.
  EXPECT_GE(std::hypot(u - 0.5, v - 0.5), 0.25);
  EXPECT_LE(std::max(u, v), 1.0);
  DRXListValDRXMathPoint points;
  ASSERT_TRUE(inspection->GetCenterPoints(points));
  ASSERT_EQ(points.Size(), 1);
  // The surface is the unit square, uv range [0, 1]^2: the point is (u, v, 0).
  EXPECT_NEAR(points[1].DistanceTo(DRXMathPoint(u, v, 0)), 0.0, 1e-12);
}

TEST(BLXKorFacePosition, TwoFacesGiveTwoCentresAndNothingElse) {
  BLXInspectTestPart part;
  // Sides of 2 and 6 give the different centres (1, 1, 0) and (3, 3, 0), so the checks below also
  // fix the order of the points.
  DRXISpecObject_var two = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square(2.0)),
                                       KorBrTest_make_shell(KorBrTest_make_planar_square(6.0))});
  auto inspection = MakeFacePosition(part.Factory());
  inspection->SetFaceSpec(two);
  DRXListValDRXMathPoint points;
  ASSERT_TRUE(inspection->GetCenterPoints(points));
  ASSERT_EQ(points.Size(), 2);
  EXPECT_NEAR(points[1].DistanceTo(DRXMathPoint(1, 1, 0)), 0.0, 1e-12);
  EXPECT_NEAR(points[2].DistanceTo(DRXMathPoint(3, 3, 0)), 0.0, 1e-12);
  // The value 9 shows that the refusal itself writes 0.5 to both outputs.
  double u = 9, v = 9;
  EXPECT_FALSE(inspection->GetNormalizedCenterUV(u, v));
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(v, 0.5);
  // The midpoint query has the opposite rule on refusal: the caller's points stay as they were, so
  // the marker must survive.
  DRXMathPoint p1(7, 7, 7), p2, p3, p4;
  EXPECT_FALSE(inspection->GetBoundaryMidPoints(p1, p2, p3, p4, 0.0));
  EXPECT_EQ(p1, DRXMathPoint(7, 7, 7));
}

TEST(BLXKorFacePosition, AnEdgeAmongTheEntitiesFailsTheCentres) {
  BLXInspectTestPart part;
  KorBrFace* square = KorBrTest_make_planar_square();
  // The wire comes first and a good face second, so the test shows that a valid face does not
  // rescue the list. The extra square only lends its surface to build the wire.
  DRXISpecObject_var mixed = part.Datum({KorBrTest_make_isoparametric_wire(square->geometry(), 1, 0.0, false),
                                         KorBrTest_make_shell(KorBrTest_make_planar_square())});
  delete square;
  auto inspection = MakeFacePosition(part.Factory());
  inspection->SetFaceSpec(mixed);
  DRXListValDRXMathPoint points;
  // A point placed beforehand shows that failure empties the list rather than leaving old content
  // in it.
  points.Append(DRXMathPoint(1, 1, 1));
  EXPECT_FALSE(inspection->GetCenterPoints(points));
  EXPECT_EQ(points.Size(), 0);
}

// Pairs the inset passed in with the value it should act as after clamping to [0, 1].
struct InsetCase {
  const char* name;
  double t, clamped;
};

class BLXKorFacePositionInset : public ::testing::TestWithParam<InsetCase> {};

TEST_P(BLXKorFacePositionInset, MidpointsArePulledInwardsByTheClampedInset) {
  BLXInspectTestPart part;
  DRXISpecObject_var square = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square(2.0))});
  auto inspection = MakeFacePosition(part.Factory());
  inspection->SetFaceSpec(square);
  DRXMathPoint p1, p2, p3, p4;
  ASSERT_TRUE(inspection->GetBoundaryMidPoints(p1, p2, p3, p4, GetParam().t));
  // The box [0, 2]^2 in space: sides v = 0, v = 1, u = 0, u = 1 in parameters.
  const double s = 2.0 * GetParam().clamped;
  // For the quarter case s is 0.5, so the four points are (1, 0.5), (1, 1.5), (0.5, 1) and (1.5,
  // 1) in the plane.
  EXPECT_NEAR(p1.DistanceTo(DRXMathPoint(1, s, 0)), 0.0, 1e-12);
  EXPECT_NEAR(p2.DistanceTo(DRXMathPoint(1, 2 - s, 0)), 0.0, 1e-12);
  EXPECT_NEAR(p3.DistanceTo(DRXMathPoint(s, 1, 0)), 0.0, 1e-12);
  EXPECT_NEAR(p4.DistanceTo(DRXMathPoint(2 - s, 1, 0)), 0.0, 1e-12);
}

// The half case brings the four points together at (1, 1, 0). A negative inset behaves as 0 and
// leaves them on the sides; an inset of 2 behaves as 1 and puts each on the opposite side.
INSTANTIATE_TEST_SUITE_P(Cases, BLXKorFacePositionInset,
                         ::testing::Values(InsetCase{"Zero", 0.0, 0.0}, InsetCase{"Quarter", 0.25, 0.25},
                                           InsetCase{"Half", 0.5, 0.5}, InsetCase{"Negative", -1.0, 0.0},
                                           InsetCase{"AboveOne", 2.0, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BLXKorFacePosition, RefusesWithoutFactoryObjectOrFiniteInset) {
  BLXInspectTestPart part;
  DRXISpecObject_var square = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square())});
  BLXIBaseInspection_var base;
  // The face object is set below but there is no geometry factory, so the three queries stop at
  // their first step.
  ASSERT_GE(BLXCreateBaseInspectionWithoutGeoFactory(IID_BLXIFacePositionInspection, base), 0);
  BLXIFacePositionInspection_var inspection(base);
  inspection->SetFaceSpec(square);
  double u, v;
  DRXListValDRXMathPoint points;
  DRXMathPoint p1(7, 7, 7), p2, p3, p4;
  EXPECT_FALSE(inspection->GetNormalizedCenterUV(u, v));
  EXPECT_FALSE(inspection->GetCenterPoints(points));
  EXPECT_FALSE(inspection->GetBoundaryMidPoints(p1, p2, p3, p4, 0.1));
  // Supplying the factory through the base interface removes the first reason for refusal, which
  // leaves NaN as the cause of the next one.
  base->SetFactory(part.Factory());
  EXPECT_FALSE(inspection->GetBoundaryMidPoints(p1, p2, p3, p4, NAN));
  // The marker has now survived two refusals, one for the missing factory and one for the inset.
  EXPECT_EQ(p1, DRXMathPoint(7, 7, 7));
  DRXISpecObject_var none;
  // With the object cleared and no cell ever set, nothing is gathered and the centre list is
  // refused as empty.
  inspection->SetFaceSpec(none);
  EXPECT_FALSE(inspection->GetCenterPoints(points));
}

}  // namespace

namespace {

TEST(BLXKorFacePositionCell, AFaceCellGivesTheSameCentreAsItsFaceObject) {
  BLXInspectTestPart part;
  // This shell is built with its second argument at 1, while the face object compared below uses
  // the default. The centres must agree all the same.
  KorBrShell* holed = KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25), 1);
  DRXBody* body = part.Body({holed});
  DRXCell* cell = body->GetDomain(1)->GetCell(1);
  ASSERT_TRUE(cell && cell->IsATypeOf(0x8012005));
  auto inspection = MakeFacePosition(part.Factory());
  inspection->SetFaceCell(cell);
  EXPECT_EQ(inspection->GetFaceCell(), cell);
  double u = 0, v = 0;
  ASSERT_TRUE(inspection->GetNormalizedCenterUV(u, v));
  // Inside the face: off the hole, within the unit box.
  EXPECT_TRUE(holed->face(0)->param_in_face(KorUVPar(u, v)));
  // The small slack allows for rounding on the way from the shell through the cell and back to a
  // kernel face.
  EXPECT_GE(std::hypot(u - 0.5, v - 0.5), 0.25 - 1e-9);
  DRXListValDRXMathPoint points;
  ASSERT_TRUE(inspection->GetCenterPoints(points));
  ASSERT_EQ(points.Size(), 1);
  EXPECT_NEAR(points[1].DistanceTo(DRXMathPoint(u, v, 0)), 0.0, 1e-12);
  // The same face as an object gives the same centre.
  DRXISpecObject_var object = part.Datum({KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25))});
  auto byObject = MakeFacePosition(part.Factory());
  byObject->SetFaceSpec(object);
  double ou = 0, ov = 0;
  ASSERT_TRUE(byObject->GetNormalizedCenterUV(ou, ov));
  EXPECT_NEAR(ou, u, 1e-12);
  EXPECT_NEAR(ov, v, 1e-12);
  // The boundary midpoints take the face object only.
  DRXMathPoint p1(7, 7, 7), p2, p3, p4;
  // With a cell as the sole input the query returns before it writes a point, so p1 keeps its
  // marker.
  EXPECT_FALSE(inspection->GetBoundaryMidPoints(p1, p2, p3, p4, 0.1));
  EXPECT_EQ(p1.GetX(), 7.0);
}

TEST(BLXKorFacePositionCell, TheFaceObjectWinsAndAnEdgeCellIsNoFace) {
  BLXInspectTestPart part;
  KorBrShell* holed = KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25));
  // The order matters below: the first domain supplies the face cell and the second the edge cell.
  DRXBody* body = part.Body({holed, KorBrTest_make_isoparametric_wire(holed->face(0)->geometry(), 1, 0.0)});
  DRXISpecObject_var square = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square(4.0))});
  auto inspection = MakeFacePosition(part.Factory());
  // Both inputs are set at once. The expected centre (2, 2, 0) can come only from the square of
  // side 4, because the holed face lies within the unit square.
  inspection->SetFaceCell(body->GetDomain(1)->GetCell(1));
  inspection->SetFaceSpec(square);
  DRXListValDRXMathPoint points;
  ASSERT_TRUE(inspection->GetCenterPoints(points));
  ASSERT_EQ(points.Size(), 1);
  EXPECT_NEAR(points[1].DistanceTo(DRXMathPoint(2, 2, 0)), 0.0, 1e-12);

  DRXISpecObject_var none;
  // The object has to be cleared first, as the cell would otherwise not be looked at.
  inspection->SetFaceSpec(none);
  inspection->SetFaceCell(body->GetDomain(2)->GetCell(1));
  double u = 3, v = 3;
  // The edge cell gives no face, so the refusal leaves the default 0.5 in place of the 3 set
  // above.
  EXPECT_FALSE(inspection->GetNormalizedCenterUV(u, v));
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(v, 0.5);
  points.Append(DRXMathPoint(1, 1, 1));
  EXPECT_FALSE(inspection->GetCenterPoints(points));
  EXPECT_EQ(points.Size(), 0);
  // Neither input: false.
  inspection->SetFaceCell(nullptr);
  // The face pointer stays null in the first query and the entity list stays empty in the second,
  // so each refuses by its own check.
  EXPECT_FALSE(inspection->GetNormalizedCenterUV(u, v));
  EXPECT_FALSE(inspection->GetCenterPoints(points));
}

}  // namespace
