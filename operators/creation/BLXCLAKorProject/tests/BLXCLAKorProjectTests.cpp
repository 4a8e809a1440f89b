// The project operator through the component runtime: a line onto a plane
// (measured on the result), points only, error 100, a failed point projection
// kept, the direction element, and the maximum-distance flag.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXIProjectOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtProject.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"

using namespace BLXBodyFixtures;

namespace {
using ProjectError = DRX_var<DRXError>;

// Runs the operator through its public interfaces on geometry whose projection can be worked out
// by hand. The fixture creates the operator and builds the input bodies with one shared factory;
// its support is the plane z = 0, reaching from -10 to 10 in x and y. The tests set inputs, run,
// and compare the returned code, the outputs and the result body. Some run the same operator
// several times, and then inputs set earlier stay in force until they are replaced.
class ProjectModule : public ::testing::Test {
 protected:
  // The configuration is kept in the fixture so that it outlives this call. No version is stored
  // in it, so the operator works with its head settings. A failed creation returns null.
  BLXIProjectOperator_var Create() {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIProjectOperator, op, f, &topData)) || !op) return nullptr;
    return BLXIProjectOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIProjectOperator* op) { return BLXITopologicalOperator_var(op); }
  void PlaneSupport(BLXIProjectOperator* op) {
    DRXListValBLXBody_var supports;
    supports.Append(
        EntityBody(factory, new KorCgPlane(Kor3dPoint(-10, -10, 0), Kor3dVector(20, 0, 0), Kor3dVector(0, 20, 0))));
    op->SetSupport(supports);
  }
  BLXBody_var Line(const Kor3dPoint& a, const Kor3dVector& v) { return EntityBody(factory, new KorCgLine(a, v)); }
  DRXListValBLXBody_var Points(std::initializer_list<Kor3dPoint> points) {
    DRXListValBLXBody_var list;
    for (const Kor3dPoint& p : points) list.Append(EntityBody(factory, new KorBrVertex(p)));
    return list;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// The line runs from (1, 1, 4) along (3, -2, 1) to (4, -1, 5). Projecting along the plane normal
// just drops z, which gives the end points (1, 1, 0) and (4, -1, 0).
TEST_F(ProjectModule, LineOntoAPlaneLandsExactly) {
  BLXIProjectOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  PlaneSupport(op);
  BLXBody_var line = Line(Kor3dPoint(1, 1, 4), Kor3dVector(3, -2, 1));
  op->SetElement(line);
  ASSERT_EQ(Base(op)->Run(), 0);
  EXPECT_LT(op->GetMaxDeviation(), 1e-9);
  EXPECT_EQ(op->GetDeviationValues().Size(), op->GetDeviationPositions().Size());
  ASSERT_EQ(op->GetBeginPositions().Size(), 1);
  // Host lists count from 1, so index 1 is the sole entry.
  EXPECT_LT(op->GetBeginPositions()[1].DistanceTo(DRXMathPoint(1, 1, 0)), 1e-12);
  EXPECT_LT(op->GetEndPositions()[1].DistanceTo(DRXMathPoint(4, -1, 0)), 1e-12);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBtContainer* content = BLXGetBodyContainer(result);
  ASSERT_EQ(content->size(), 1u);
  const KorBrWire* wire = KorBrWire::cast(content->member(0));
  ASSERT_NE(wire, nullptr);
  const KorCgCurve* c = wire->edge(0)->geometry();
  for (int i = 0; i <= 10; ++i) {
    // Eleven samples, both ends included, show that the whole curve lies on the plane and not just
    // its end points.
    const Kor3dPoint p = c->position(c->start_param() + (c->end_param() - c->start_param()) * i / 10.0);
    EXPECT_NEAR(p.z(), 0.0, 1e-12);
    // This cross product is zero for points on the projected line. At the end point (4, -1) it is
    // 3 * -2 - (-2) * 3 = 0.
    EXPECT_NEAR((p.x() - 1) * -2.0 - (p.y() - 1) * 3.0, 0.0, 1e-9);
  }
}

TEST_F(ProjectModule, PointsOnlyLeaveTheCurveOutputsEmpty) {
  BLXIProjectOperator_var op = Create();
  PlaneSupport(op);
  // One point lies above the plane and one below, so projection is tested from both sides. They
  // land on (1, 2, 0) and (-2, 0, 0), in input order.
  op->SetPoint(Points({{1, 2, 3}, {-2, 0, -1}}));
  ASSERT_EQ(Base(op)->Run(), 0);
  EXPECT_EQ(op->GetMaxDeviation(), -1.0);
  EXPECT_EQ(op->GetDeviationValues().Size(), 0);
  EXPECT_EQ(op->GetBeginPositions().Size(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBtContainer* content = BLXGetBodyContainer(result);
  ASSERT_EQ(content->size(), 2u);
  EXPECT_EQ(KorBrVertex::cast(content->member(1))->geometry().distance(Kor3dPoint(-2, 0, 0)), 0.0);
}

TEST_F(ProjectModule, NothingProjectsGivesTwentyOne) {
  BLXIProjectOperator_var op = Create();
  PlaneSupport(op);
  // The line lies 5 above the plane and the limit is 1.0, so no part of it can be projected.
  BLXBody_var line = Line(Kor3dPoint(0, 0, 5), Kor3dVector(1, 0, 0));
  op->SetElement(line);
  op->SetUseMaxDist(1);
  op->SetMaxDist(1.0);
  EXPECT_EQ(Base(op)->Run(), 21);
  // The returned error object is adopted so that it has an owner; the other tests do this even
  // where they do not look at the error.
  ProjectError error = DRXAdopt(Base(op)->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  EXPECT_EQ(op->GetMaxDeviation(), -1.0);
  // A use flag of 2 counts as off: the same line projects.
  op->SetUseMaxDist(2);
  EXPECT_EQ(Base(op)->Run(), 0);
}

TEST_F(ProjectModule, AFailedPointProjectionIsKeptAfterACurveProjection) {
  BLXIProjectOperator_var op = Create();
  PlaneSupport(op);
  op->SetPoint(Points({{1, 2, 3}}));
  BLXBody_var line = Line(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0));
  op->SetElement(line);
  // The order matters: if the curve projection ran first, it would take this failure and the
  // deviation would stay at -1.0.
  KorBtProjectBase::set_next_failure(7);  // the point projection, which runs first
  EXPECT_EQ(Base(op)->Run(), 5);
  ProjectError error = DRXAdopt(Base(op)->GetState());
  EXPECT_LT(op->GetMaxDeviation(), 1e-9);  // the curve's outputs are still written
  // The lower bound is needed as well, because the unset value -1.0 would also pass the check
  // above.
  EXPECT_GE(op->GetMaxDeviation(), 0.0);
  BLXBody_var none;
  // Run returns the failure before it creates a result body, although the curve itself was
  // projected.
  EXPECT_EQ(Base(op)->GetResult(none), E_FAIL);
}

TEST_F(ProjectModule, DirectionElementAndItsAbsence) {
  BLXIProjectOperator_var op = Create();
  PlaneSupport(op);
  op->SetPoint(Points({{1, 2, 3}}));
  op->SetProjDirection(2);
  EXPECT_EQ(Base(op)->Run(), 2);  // no element
  ProjectError e1 = DRXAdopt(Base(op)->GetState());
  KorBtContainer* empty = new KorBtContainer();
  DRXGeoFactory_var f(factory);
  BLXBody_var emptyBody;
  ASSERT_EQ(BLXCreateBodyFromContainer(f, empty, emptyBody), S_OK);
  op->SetDirection(emptyBody);
  EXPECT_EQ(Base(op)->Run(), 2);  // an empty element
  ProjectError e2 = DRXAdopt(Base(op)->GetState());
  // Three steps along (1, 0, -1) take the point (1, 2, 3) to (4, 2, 0), whereas the plane normal
  // would give (1, 2, 0).
  BLXBody_var slanted = Line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, -1));
  op->SetDirection(slanted);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBrVertex* v = KorBrVertex::cast(BLXGetBodyContainer(result)->member(0));
  ASSERT_NE(v, nullptr);
  EXPECT_LT(v->geometry().distance(Kor3dPoint(4, 2, 0)), 1e-9);  // along (1, 0, -1) from (1, 2, 3)
}

TEST_F(ProjectModule, BadInputGivesTwo) {
  BLXIProjectOperator_var op = Create();
  PlaneSupport(op);
  EXPECT_EQ(Base(op)->Run(), 2);  // no curve and no point
  ProjectError e1 = DRXAdopt(Base(op)->GetState());
  op->SetPoint(Points({{1, 2, 3}}));
  op->SetProjDirection(1);
  op->SetVector(DRXMathVector(0, 0, 0));
  // Project does not test the vector, so this code comes from the input check that runs before it.
  EXPECT_EQ(Base(op)->Run(), 2);  // a zero vector
  ProjectError e2 = DRXAdopt(Base(op)->GetState());
  // The direction type goes back to 0 so that the missing support is the only reason left for the
  // code 2.
  op->SetProjDirection(0);
  op->SetSupport(DRXListValBLXBody_var());
  EXPECT_EQ(Base(op)->Run(), 2);  // no support
  ProjectError e3 = DRXAdopt(Base(op)->GetState());
}
}  // namespace
