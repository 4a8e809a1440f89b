// The shadow-border operator through the component runtime: identity, the
// version table with IsHeadBehaviourActive and the two localizations, the
// run's edge cases and refusals, and the borders of exact shapes checked
// against their analytic curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "BLXApproximationMappingParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIShadowBorderOperator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "BLXShadowBorderParameters.h"
#include "DRXComponentRuntime.h"
#include "DRXMath.h"
#include "DRXSoftwareConfiguration.h"
#include "KelCgDist.h"
#include "Kor3dResObj.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "ScTesselationFactory.h"

using namespace BLXBodyFixtures;

namespace {
// Runs the operator on spheres and cylinders whose borders are known in closed form and compares
// the wires, return codes and deviation outputs with those values. A test makes an operator with
// Create, sets its options, lets RunOn pass in bodies, one direction and one draft angle, and
// collects the border with Wires; WirePoints then samples it for the geometric checks. The fixture
// owns the input lists and the last result body, because the operator and the returned wires refer
// to them by pointer. The parameterised suites derive from that fixture and add only their table
// of cases.
constexpr double kDraft = 0.3;

class ShadowBorderModule : public ::testing::Test {
 protected:
  BLXIShadowBorderOperator_var Create(short stored = -1) {
    // The version is entered in the configuration before the operator is made from it; -1 enters
    // nothing, which leaves the head version. A null return means creation failed, so callers
    // check for it before use.
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXShadowBorderParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIShadowBorderOperator, op, f, &topData)) || !op) return nullptr;
    return BLXIShadowBorderOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIShadowBorderOperator* op) { return BLXITopologicalOperator_var(op); }
  // The temporary from Base is gone after this line; the returned raw pointer stays usable because
  // the caller's op still holds the object.
  static BLXTopOperator* Top(BLXIShadowBorderOperator* op) { return dynamic_cast<BLXTopOperator*>(Base(op).get()); }

  BLXBody_var SphereBody(double radius = 10.0, unsigned char orientation = 0) {
    return ShellBody(factory, new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), radius), true), orientation);
  }

  // Sets the bodies, one direction with its draft angle, and runs.
  int RunOn(BLXIShadowBorderOperator* op, std::vector<BLXBody_var> bodies, const DRXMathVector& direction,
            double draft) {
    DRXListValBLXBody_var list;
    for (const BLXBody_var& b : bodies) list.Append(b);
    op->SetSurfaceList(list);
    // The direction list stores the address of direction_, and the operator receives the addresses
    // of both lists. They are therefore fixture members and not locals, which would be gone once
    // this call returns.
    direction_ = direction;
    // Both lists are emptied first so that a test can call RunOn repeatedly and still give exactly
    // one draft angle for one direction.
    directions_.RemoveAll();
    directions_.Append(&direction_);
    drafts_.RemoveAll();
    drafts_.Append(draft);
    op->SetViewdirectionList(&directions_);
    op->SetDraftangleList(&drafts_);
    return Base(op)->Run();
  }

  // The wires of the result body.
  std::vector<const KorBrWire*> Wires(BLXIShadowBorderOperator* op) {
    std::vector<const KorBrWire*> wires;
    // The returned wires are raw pointers into the body held by result_. The next call drops that
    // body, so a test that needs the older wires must keep its own reference to it. A failed
    // GetResult gives an empty vector, which the callers' size checks catch.
    result_ = nullptr;
    if (FAILED(Base(op)->GetResult(result_)) || !result_) return wires;
    for (KorCgEntity* member : *BLXGetBodyContainer(result_))
      if (const auto* wire = dynamic_cast<const KorBrWire*>(member)) wires.push_back(wire);
    return wires;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
  DRXMathVector direction_;
  DRXListPtrDRXMathVector directions_;
  DRXRawColldouble drafts_;
  BLXBody_var result_;
};

// Points along a wire in its running direction: per edge the curve from the
// edge's start to its end as the wire passes it.
std::vector<Kor3dPoint> WirePoints(const KorBrWire* wire, int perEdge = 64) {
  std::vector<Kor3dPoint> points;
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    const KorBrEdge* edge = wire->edge(k);
    const bool forward = wire->is_forward(k);
    // An edge passed against its own direction has its parameters swapped. With start 2 and end 4
    // it is sampled from a = 4 down to b = 2, so i = 32 of 64 gives 3.
    const double a = forward ? edge->start_param() : edge->end_param();
    const double b = forward ? edge->end_param() : edge->start_param();
    // Both ends are included, so an edge adds perEdge + 1 points and a joint between two edges
    // appears twice, once from each side. LargestInnerTurn relies on this spacing.
    for (int i = 0; i <= perEdge; ++i) points.push_back(edge->geometry()->position(a + (b - a) * i / perEdge));
  }
  return points;
}

// Signed turning of a closed point loop about the z axis (2 pi counter-clockwise).
double TurnAboutZ(const std::vector<Kor3dPoint>& points) {
  // Only steps between neighbouring points are summed, so the loop has to end on its first point
  // to give a full turn. Doubled points at joints add zero.
  double turn = 0.0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double a0 = std::atan2(points[i].y(), points[i].x());
    double da = std::atan2(points[i + 1].y(), points[i + 1].x()) - a0;
    // atan2 jumps by 2 pi on the negative x axis. A step from 3.1 to -3.1 gives -6.2, which
    // becomes about 0.083, the small step really taken. This holds only while neighbouring points
    // lie less than half a turn apart.
    if (da > M_PI) da -= 2 * M_PI;
    if (da < -M_PI) da += 2 * M_PI;
    turn += da;
  }
  return turn;
}

TEST_F(ShadowBorderModule, IdentityAndDefaults) {
  BLXIShadowBorderOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(*base->GetOperatorId(), "BLXCLAKorShadowBorder");
  EXPECT_STREQ(base->IsA(), "BLXCLAKorShadowBorder");
  EXPECT_TRUE(base->IsAKindOf("BLXCLAShadowBorder"));
  // No version was entered in the configuration, so this is the head version of the operator's own
  // parameter component.
  EXPECT_EQ(base->GetStoredVersion(), 6);
  EXPECT_EQ(op->GetViewdirectionList(), nullptr);
  EXPECT_EQ(op->GetDraftangleList(), nullptr);
  EXPECT_EQ(op->GetTraceMethod(), BLXIShadowBorderOperator::TraceFaces);
  EXPECT_EQ(op->GetCalculateDeviationList(), 1);
  EXPECT_TRUE(op->IsHeadBehaviourActive());
  op->SetFaceTreatment(BLXIShadowBorderOperator::UnderlyingSurface);
  op->SetTraceAngleTolerance(0.2);
  EXPECT_EQ(op->GetFaceTreatment(), BLXIShadowBorderOperator::UnderlyingSurface);
  EXPECT_EQ(op->GetTraceAngleTolerance(), 0.2);
}

struct VersionCase {
  short stored;
  unsigned char flags[8];  // in the component's order
  double cellFusion;       // expected cell fusion type of the approximation mapping
  double g1;               // expected G1 angle tolerance of the approximation mapping
  double g2;               // expected G2 relative tolerance
  bool ignoreSwitch;       // cell restructuring: ignore the restructuring switch
};

void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class ShadowBorderVersions : public ShadowBorderModule, public ::testing::WithParamInterface<VersionCase> {};

// pi / 720 is about 0.00436 radians, a quarter of a degree. It is the tolerance the mapping holds
// when no localization entry sets one, as for stored versions 2 and 3.
const double kDefaultG1 = M_PI * 0.5 / 360.0;

TEST_P(ShadowBorderVersions, FlagsLocalizationsAndHeadBehaviourFollowTheStoredVersion) {
  const VersionCase& c = GetParam();
  BLXIShadowBorderOperator_var op = Create(c.stored);
  ASSERT_NE(op.get(), nullptr);
  auto* own = dynamic_cast<BLXShadowBorderParameters*>(Top(op)->GetComponentParameters(BLXTopOperator::OwnParameters));
  ASSERT_NE(own, nullptr);
  // The order follows the columns of the version table, so the index in a failure message tells
  // which flag differs.
  const unsigned char actual[8] = {own->ApproximateCurvesPerFace,
                                   own->ApproximateWires,
                                   own->SurfaceTraceAsSpaceCurves,
                                   own->ChainAngleLimit,
                                   own->ReverseDraftAngle,
                                   own->QualifyCopyTargets,
                                   own->HeadBehaviour,
                                   own->CloseWires};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(actual[i], c.flags[i]) << "flag " << i;
  EXPECT_EQ(op->IsHeadBehaviourActive(), c.flags[6] != 0);
  auto* approx = dynamic_cast<BLXApproximationMappingParameters*>(
      Top(op)->GetComponentParameters(BLXTopOperator::ApproximationMapping));
  ASSERT_NE(approx, nullptr);
  EXPECT_EQ(approx->GetCellFusionType(), c.cellFusion);
  EXPECT_DOUBLE_EQ(approx->GetG1AngleTolerance(), c.g1);
  EXPECT_DOUBLE_EQ(approx->GetG2RelativeTolerance(), c.g2);
  auto* cells = dynamic_cast<BLXCellRestructuringMappingParameters*>(
      Top(op)->GetComponentParameters(BLXTopOperator::CellRestructuringMapping));
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->IgnoreCellRestructuringEnabledSwitch(), c.ignoreSwitch);
  // Both cell restructuring entries set inheritance opposite to ignoring the switch, so one
  // expected value serves for the two checks: stored 2 expects ignoring true and inheritance
  // false.
  EXPECT_EQ(cells->ShouldObjDepAbsorptionInheritTargetQualifier(), !c.ignoreSwitch);
}

// The rows cover both sides of each version boundary. The tables change at different versions: at
// stored 2 the approximation is already back to its defaults while the cell restructuring still
// ignores the switch, and at 3 only the latter changes. The value 5 is the G2 tolerance where no
// entry sets it.
INSTANTIATE_TEST_SUITE_P(
    Table, ShadowBorderVersions,
    ::testing::Values(VersionCase{0, {1, 0, 1, 0, 0, 1, 0, 0}, 3, 0.01745329, 5, true},
                      VersionCase{1, {0, 1, 1, 0, 0, 1, 0, 0}, 3, 0.01745329, 5, true},
                      VersionCase{2, {0, 1, 1, 0, 0, 1, 0, 0}, 0, kDefaultG1, 5, true},
                      VersionCase{3, {0, 1, 0, 1, 0, 1, 0, 0}, 0, kDefaultG1, 5, false},
                      VersionCase{4, {0, 1, 0, 0, 1, 1, 0, 0}, 0, Kor3dResObj::same_angle_tol(), 80, false},
                      VersionCase{5, {0, 1, 0, 0, 1, 0, 0, 0}, 0, Kor3dResObj::same_angle_tol(), 80, false},
                      VersionCase{6, {0, 1, 0, 0, 1, 0, 1, 1}, 0, Kor3dResObj::same_angle_tol(), 80, false},
                      VersionCase{-1, {0, 1, 0, 0, 1, 0, 1, 1}, 0, Kor3dResObj::same_angle_tol(), 80, false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
      // Test names may hold only letters, digits and underscores, so the minus sign of -1 must not
      // reach the name.
      return info.param.stored < 0 ? std::string("Head") : "Stored" + std::to_string(info.param.stored);
    });

TEST_F(ShadowBorderModule, HeadBehaviourIsActiveBeforeAnyTopologyContext) {
  // Made by class identifier alone: no topology data, so no component is
  // registered and the own parameters are missing.
  void* pointer = nullptr;
  ASSERT_TRUE(SUCCEEDED(
      DRXCreateInstance(CLSID_BLXFactoryAccessKorShadowBorder, nullptr, 0, IID_BLXIShadowBorderOperator, &pointer)));
  BLXIShadowBorderOperator_var op = DRXAdopt(static_cast<BLXIShadowBorderOperator*>(pointer));
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(Top(op)->GetComponentParameters(BLXTopOperator::OwnParameters), nullptr);
  // With no component to ask for its flag, the operator answers as it would at the head version.
  EXPECT_TRUE(op->IsHeadBehaviourActive());
}

TEST_F(ShadowBorderModule, StoredVersionAboveTheHeadEndsWith4AndAnswersHeadBehaviour) {
  // The recorder has to exist before Create, because version 7 is not in the table and is refused
  // with an assertion while the components are registered.
  BLXAssertionRecorder hooks;
  BLXIShadowBorderOperator_var op = Create(7);
  ASSERT_NE(op.get(), nullptr);
  EXPECT_TRUE(op->IsHeadBehaviourActive());
  // Creation still hands out an operator; the failed registration shows in the return code of Run,
  // although the bodies and the direction are valid.
  EXPECT_EQ(RunOn(op, {SphereBody()}, DRXMathVector(0, 0, 1), 0.0), 4);
}

TEST_F(ShadowBorderModule, NullListsGiveZeroDeviationsAndNoBody) {
  BLXIShadowBorderOperator_var op = Create();
  DRXListValBLXBody_var list;
  list.Append(SphereBody());
  list.Append(SphereBody(5.0));
  op->SetSurfaceList(list);
  // The list starts empty, so the two entries checked below can only come from the run, one for
  // each body.
  op->SetDeviationList(DRXRawColldouble());
  // Neither the direction list nor the draft list has been set. Run treats this as success with
  // nothing to trace, so it gives 0 and yet GetResult has no body to return.
  EXPECT_EQ(Base(op)->Run(), 0);
  ASSERT_EQ(op->GetDeviationList().Size(), 2);
  EXPECT_EQ(op->GetDeviationList()[1], 0.0);
  EXPECT_EQ(op->GetDeviationList()[2], 0.0);
  EXPECT_EQ(op->GetDeviationPositionList()[2], DRXMathPoint(0, 0, 0));
  BLXBody_var body;
  EXPECT_EQ(Base(op)->GetResult(body), E_FAIL);
}

TEST_F(ShadowBorderModule, SecondRunWithoutTakingTheResultGives3AndKeepsTheOutputs) {
  BLXIShadowBorderOperator_var op = Create();
  ASSERT_EQ(RunOn(op, {SphereBody()}, DRXMathVector(0, 0, 1), 0.0), 0);
  const int entries = op->GetDeviationList().Size();
  // The result of the first run has not been fetched yet, so Run returns 3 and leaves it in place;
  // Wires can still collect that border afterwards.
  EXPECT_EQ(Base(op)->Run(), 3);
  EXPECT_EQ(op->GetDeviationList().Size(), entries);
  EXPECT_EQ(Wires(op).size(), 1u);
}

TEST_F(ShadowBorderModule, EmptySurfaceListGives2) {
  BLXIShadowBorderOperator_var op = Create();
  // An empty body list ends with the same code as the refused inputs below, unlike the missing
  // direction and draft lists above, which give 0.
  EXPECT_EQ(RunOn(op, {}, DRXMathVector(0, 0, 1), 0.0), 2);
}

// Each case departs from one valid set of inputs in the value its name tells, so a refusal can be
// traced to that value. ZeroMeshTolerance also sets the trace method to 1, the mesh tracing in
// which that tolerance matters.
struct RefusalCase {
  const char* name;
  DRXMathVector direction;
  int drafts;  // number of draft angles given for the one direction
  double draft;
  double lengthTolerance;
  double angleTolerance;
  int traceMethod;
  double meshTolerance;
};

class ShadowBorderRefusals : public ShadowBorderModule, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ShadowBorderRefusals, CheckRefusesWith2AndComputesNothing) {
  const RefusalCase& c = GetParam();
  BLXIShadowBorderOperator_var op = Create();
  DRXListValBLXBody_var list;
  list.Append(SphereBody());
  op->SetSurfaceList(list);
  // The inputs are set by hand because RunOn gives exactly one draft angle, while the case with
  // drafts = 0 needs one direction and no angle.
  direction_ = c.direction;
  directions_.Append(&direction_);
  for (int i = 0; i < c.drafts; ++i) drafts_.Append(c.draft);
  op->SetViewdirectionList(&directions_);
  op->SetDraftangleList(&drafts_);
  op->SetTraceLengthTolerance(c.lengthTolerance);
  op->SetTraceAngleTolerance(c.angleTolerance);
  op->SetTraceMethod(static_cast<BLXIShadowBorderOperator::TraceMethod>(c.traceMethod));
  op->SetMeshCreationTolerance(c.meshTolerance);
  EXPECT_EQ(Base(op)->Run(), 2);
  // The refusal comes before any output is written, so there is not even a zero entry for the one
  // body.
  EXPECT_EQ(op->GetDeviationList().Size(), 0);
}

// NaN compares false with every number, so a check written as value <= 0 would let it pass. The
// NaN cases hold the operator to refusing it.
const double kNaN = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Inputs, ShadowBorderRefusals,
    ::testing::Values(RefusalCase{"DraftListShorter", DRXMathVector(0, 0, 1), 0, 0.0, 0.01, 0.1, 0, 0.01},
                      RefusalCase{"ZeroDirection", DRXMathVector(0, 0, 0), 1, 0.0, 0.01, 0.1, 0, 0.01},
                      RefusalCase{"NaNDirection", DRXMathVector(kNaN, 0, 1), 1, 0.0, 0.01, 0.1, 0, 0.01},
                      RefusalCase{"NaNDraft", DRXMathVector(0, 0, 1), 1, kNaN, 0.01, 0.1, 0, 0.01},
                      RefusalCase{"ZeroLengthTolerance", DRXMathVector(0, 0, 1), 1, 0.0, 0.0, 0.1, 0, 0.01},
                      RefusalCase{"NaNAngleTolerance", DRXMathVector(0, 0, 1), 1, 0.0, 0.01, kNaN, 0, 0.01},
                      RefusalCase{"ZeroMeshTolerance", DRXMathVector(0, 0, 1), 1, 0.0, 0.01, 0.1, 1, 0.0}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

struct CircleCase {
  const char* name;
  double draft;
  unsigned char invert;
  double height;  // of the circle on the sphere of radius 10
};

class ShadowBorderSphere : public ShadowBorderModule, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(ShadowBorderSphere, OneClosedWireOnTheCircleRunningCounterClockwise) {
  const CircleCase& c = GetParam();
  BLXIShadowBorderOperator_var op = Create();
  op->SetInvertNormal(c.invert);
  const double tol = 0.01;
  op->SetTraceLengthTolerance(tol);
  // The direction has length 3 on purpose: the border must depend on where it points and not on
  // its length.
  ASSERT_EQ(RunOn(op, {SphereBody()}, DRXMathVector(0, 0, 3), c.draft), 0);
  std::vector<const KorBrWire*> wires = Wires(op);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0]->shape(), KorBrWire::Closed);
  // The circle's radius follows from its height: for z = -2.955 it is the root of 100 - 8.733,
  // about 9.553.
  const double radius = std::sqrt(100.0 - c.height * c.height);
  const std::vector<Kor3dPoint> points = WirePoints(wires[0]);
  // In the half plane through the z axis the circle is a single point, so the hypotenuse of the
  // radial and the height error is the true distance to it.
  for (const Kor3dPoint& p : points) EXPECT_LE(std::hypot(std::hypot(p.x(), p.y()) - radius, p.z() - c.height), tol);
  // The sign matters as much as the amount: a wire running clockwise would give -2 pi. The sense
  // stays the same when the normal is inverted.
  EXPECT_NEAR(TurnAboutZ(points), 2.0 * M_PI, 1e-6);
  ASSERT_EQ(op->GetDeviationList().Size(), 1);
  // No approximation is enabled, so the traced wire is the result itself and its deviation is
  // exactly zero.
  EXPECT_EQ(op->GetDeviationList()[1], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Drafts, ShadowBorderSphere,
                         ::testing::Values(CircleCase{"Silhouette", 0.0, 0, 0.0},
                                           CircleCase{"Draft", kDraft, 0, -10.0 * std::sin(kDraft)},
                                           CircleCase{"DraftInverted", kDraft, 1, 10.0 * std::sin(kDraft)}),
                         [](const ::testing::TestParamInfo<CircleCase>& info) { return info.param.name; });

TEST_F(ShadowBorderModule, CylinderAlongXGivesTheLinesAtPlusMinusFive) {
  BLXIShadowBorderOperator_var op = Create();
  ASSERT_EQ(RunOn(op, {ShellBody(factory, new KorBrFace(KorCgTest_make_cylinder_x(5.0, 0.0, 20.0), true))},
                  DRXMathVector(0, 0, 1), 0.0),
            0);
  std::vector<const KorBrWire*> wires = Wires(op);
  ASSERT_EQ(wires.size(), 2u);
  double ys[2];
  for (int w = 0; w < 2; ++w) {
    const std::vector<Kor3dPoint> points = WirePoints(wires[w]);
    ys[w] = points.front().y();
    for (const Kor3dPoint& p : points) {
      EXPECT_NEAR(std::fabs(p.y()), 5.0, 1e-9);
      EXPECT_NEAR(p.z(), 0.0, 1e-9);
    }
    // The test does not prescribe which way a line runs, so only the distance between its ends in
    // x is compared with the length of the cylinder.
    EXPECT_NEAR(std::fabs(points.back().x() - points.front().x()), 20.0, 1e-6);
  }
  // The wires may come in either order. One at +5 and one at -5 sum to zero, whereas two wires on
  // the same line would pass the checks above but give 10 or -10 here.
  EXPECT_NEAR(ys[0] + ys[1], 0.0, 1e-9);
}

// The chaining angle limit of stored version 3 on traced borders, seen along
// (0, 0, 1). Three cylinders of radius 5: A along x over [0, 10]; B the same
// turned about z so that its silhouette line through (10, 5, 0) starts there
// and runs back at the angle `back` to A's line y = 5 (a turn of
// 180 - back degrees); C along x over [10, 20] (its line y = 5 starts where
// A's ends, too). Chaining takes the nearest free end, B before C on a tie
// (list order), unless the turn to B passes the limit (2.96706, 170 degrees)
// and C, straight on, is taken instead; the merge afterwards joins only wire
// ends, so the limit shows in the result.
struct HairpinCase {
  const char* name;
  short stored;
  double back;          // degrees
  bool hairpin;         // a wire turns back at (10, 5, 0)
  // The line at y = -5 runs from A into C in each case: B's second line ends elsewhere, at about
  // (9.13, -4.96, 0) for 5 degrees. The count is therefore 1 when the line at y = 5 turns into B
  // and 2 when it goes on into C.
  std::size_t through;  // wires running straight from x = 0 to x = 20
};

void PrintTo(const HairpinCase& c, std::ostream* os) {
  *os << c.name;
}

class ShadowBorderHairpin : public ShadowBorderModule, public ::testing::WithParamInterface<HairpinCase> {};

// The largest turn (radians) of the wire's running direction where two of
// its edges meet.
double LargestInnerTurn(const KorBrWire* wire) {
  const int per = 64;
  const std::vector<Kor3dPoint> points = WirePoints(wire, per);
  double largest = 0.0;
  for (std::size_t k = 0; k + 1 < wire->n_edges(); ++k) {
    // With 65 points per edge, edge 0 fills the indices 0 to 64 and edge 1 ends at 65 + 64 = 129.
    // The sampling above must use the same per.
    const std::size_t end = k * (per + 1) + per;  // last point of edge k; the next edge starts after it
    // The points at end and end + 1 are the same joint seen from both edges, so the outgoing step
    // has to begin at end + 1; a step between these two would have no length.
    Kor3dVector in = points[end] - points[end - 1], out = points[end + 2] - points[end + 1];
    // A step too short to have a direction cannot give an angle, so that joint is passed over.
    if (!in.normalize() || !out.normalize()) continue;
    // Rounding can push the product of two unit vectors slightly beyond 1, where acos would give
    // NaN; the clamp prevents that.
    largest = std::max(largest, std::acos(std::clamp(in % out, -1.0, 1.0)));
  }
  return largest;
}

TEST_P(ShadowBorderHairpin, AngleLimitTurnsTheChainStraightOn) {
  const HairpinCase& c = GetParam();
  // B: A turned by -back about z, moved so that its point (10, 5, 0) stays.
  std::unique_ptr<KorCgSplineSurface> model(KorCgTest_make_cylinder_x(5.0, 0.0, 10.0));
  const double b = c.back * M_PI / 180.0;
  // This turns clockwise about the z axis through the origin, which moves the joint as well. For
  // 30 degrees (10, 5, 0) goes to about (11.16, -0.67, 0), and the shift (-1.16, 5.67, 0) below
  // brings it back.
  auto turn = [&](const Kor3dPoint& p) {
    return Kor3dPoint(p.x() * std::cos(b) + p.y() * std::sin(b), -p.x() * std::sin(b) + p.y() * std::cos(b), p.z());
  };
  const Kor3dVector shift = Kor3dPoint(10, 5, 0) - turn(Kor3dPoint(10, 5, 0));
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  model->get_control_points(points);
  model->get_weights(weights);
  // Moving the control points of a rational surface by a rigid motion moves the surface exactly,
  // so the weights are reused unchanged.
  for (std::size_t k = 0; k < points.size(); ++k) points[k] = turn(points[k]) + shift;
  // One shell of the three faces: the border of one body is chained as a whole.
  KorArray<KorBrFace*> faces{
      new KorBrFace(KorCgTest_make_cylinder_x(5.0, 0.0, 10.0), true),
      new KorBrFace(new KorCgSplineSurface(model->basis_u(), model->basis_v(), points, &weights, true), true),
      new KorBrFace(KorCgTest_make_cylinder_x(5.0, 10.0, 20.0), true)};
  KorBrShellOptions options;
  options.orientate = false;
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, shell, &options).ok());
  BLXIShadowBorderOperator_var op = Create(c.stored);
  ASSERT_NE(op.get(), nullptr);
  ASSERT_EQ(RunOn(op, {EntityBody(factory, shell)}, DRXMathVector(0, 0, 1), 0.0), 0);
  const std::vector<const KorBrWire*> wires = Wires(op);
  bool hairpin = false;
  std::size_t through = 0;
  for (const KorBrWire* wire : wires) {
    const std::vector<Kor3dPoint> run = WirePoints(wire);
    for (const Kor3dPoint& p : run) EXPECT_NEAR(p.z(), 0.0, 1e-6);
    const double turned = LargestInnerTurn(wire);
    // The expected turn is 180 degrees less the angle back: 3.054 for 5 degrees, beyond the limit
    // of 2.96706, and 2.618 for 30 degrees, within it. That is why version 3 still turns back in
    // the last case.
    if (std::fabs(turned - (M_PI - b)) < 1e-3) hairpin = true;
    if (c.stored == 3) {
      EXPECT_LT(turned, 2.96706);
    }
    // Only a wire that joins A's line to C's has ends 20 apart in x. A wire that turns into B
    // comes back to near x = 0.
    if (std::fabs(std::fabs(run.back().x() - run.front().x()) - 20.0) < 1e-3) ++through;
  }
  EXPECT_EQ(hairpin, c.hairpin);
  EXPECT_EQ(through, c.through);
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowBorderHairpin,
                         ::testing::Values(HairpinCase{"Version3GoesStraightOnAt175Degrees", 3, 5.0, false, 2},
                                           HairpinCase{"HeadTurnsBackAt175Degrees", -1, 5.0, true, 1},
                                           HairpinCase{"Version3TurnsBackAt150Degrees", 3, 30.0, true, 1}),
                         [](const ::testing::TestParamInfo<HairpinCase>& info) { return info.param.name; });

TEST_F(ShadowBorderModule, MeshTracingFindsTheSameDraftLineAsFaceTracingOnAReversedTrimmedFace) {
  for (int method : {0, 1}) {
    // Each method gets a new operator, so neither run sees the other's result or settings.
    BLXIShadowBorderOperator_var op = Create();
    op->SetTraceMethod(static_cast<BLXIShadowBorderOperator::TraceMethod>(method));
    op->SetMeshCreationTolerance(0.02);
    const double tol = 0.01;
    op->SetTraceLengthTolerance(tol);
    // The zone of the sphere between +-45 degrees, as a trimmed face of orientation 1.
    KorCgSplineSurface* zone = KorCgTest_make_sphere(Kor3dPoint(), 10.0);
    ASSERT_TRUE(zone->trim_extend(KorInterval(0.0, 4.0), KorInterval(0.5, 1.5)).ok());
    auto* face = new KorBrFace(zone, true);
    face->set_natural_boundary(false);
    ASSERT_EQ(RunOn(op, {ShellBody(factory, face, 1)}, DRXMathVector(0, 0, 1), kDraft), 0) << method;
    std::vector<const KorBrWire*> wires = Wires(op);
    // The border may come as more than one wire here, so the test does not fix their number and
    // instead checks the sampled points of each one.
    ASSERT_GE(wires.size(), 1u) << method;
    // Orientation 1 turns the sign: the line of the opposite draft, z = +10 sin 0.3.
    const double height = 10.0 * std::sin(kDraft), radius = 10.0 * std::cos(kDraft);
    // A mesh edge only approximates the sphere, so mesh tracing is allowed 0.02 + 0.01 + 0.05 =
    // 0.08, while face tracing has to keep the trace tolerance of 0.01.
    const double allowed = method == 1 ? 0.02 + tol + 0.05 : tol;
    for (const KorBrWire* wire : wires)
      for (const Kor3dPoint& p : WirePoints(wire))
        EXPECT_LE(std::hypot(std::hypot(p.x(), p.y()) - radius, p.z() - height), allowed) << method;
  }
}

TEST_F(ShadowBorderModule, ApproximationDeviationIsTheDistanceBetweenTracedAndApproximatedWire) {
  // The traced wire, without approximation.
  BLXIShadowBorderOperator_var traced = Create();
  ASSERT_EQ(RunOn(traced, {SphereBody()}, DRXMathVector(0, 0, 1), kDraft), 0);
  std::vector<const KorBrWire*> tracedWires = Wires(traced);
  ASSERT_EQ(tracedWires.size(), 1u);
  // The traced wire's polygon points, edge after edge.
  std::vector<Kor3dPoint> tracedPoints;
  for (std::size_t k = 0; k < tracedWires[0]->n_edges(); ++k) {
    // Without approximation the traced edges are polygons, whose corner points are the exact data
    // the approximation starts from. The cast fails the test if an edge has another geometry.
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(tracedWires[0]->edge(k)->geometry());
    ASSERT_NE(polygon, nullptr);
    for (std::size_t i = 0; i < polygon->n_points(); ++i) tracedPoints.push_back(polygon->get_point(i));
  }
  // The next call of Wires replaces result_. This reference keeps the first body alive, because
  // tracedWires is used again after the second run.
  BLXBody_var keep = result_;

  BLXIShadowBorderOperator_var op = Create();
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(true);
  approximation.SetTolerance(0.05);
  Base(op)->SetApproximationParameters(approximation);
  ASSERT_EQ(RunOn(op, {SphereBody()}, DRXMathVector(0, 0, 1), kDraft), 0);
  std::vector<const KorBrWire*> wires = Wires(op);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0]->shape(), KorBrWire::Closed);
  // Written as less than n + 1, this allows an equal number of edges: approximation must not split
  // the wire further.
  EXPECT_LT(wires[0]->n_edges(), tracedWires[0]->n_edges() + 1);
  ASSERT_EQ(op->GetDeviationList().Size(), 1);
  const double reported = op->GetDeviationList()[1];
  EXPECT_GT(reported, 0.0);
  EXPECT_LE(reported, 0.05);
  EXPECT_EQ(op->GetLargestDeviation(), reported);
  // Independent: the traced polygon's points against the approximated curves.
  double measured = 0.0;
  for (const Kor3dPoint& p : tracedPoints) {
    // The large start value stays if no distance can be computed for a point, and the comparison
    // at the end then fails instead of passing unnoticed.
    double best = 1e300;
    for (std::size_t k = 0; k < wires[0]->n_edges(); ++k) {
      double t = 0.0, d = 0.0;
      if (KelCgCrvDistPt(wires[0]->edge(k)->geometry(), p, 1e-9, t, d).ok()) best = std::min(best, d);
    }
    measured = std::max(measured, best);
  }
  // And the approximated curves' points against the traced polygon.
  for (const Kor3dPoint& x : WirePoints(wires[0], 400)) {
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < tracedPoints.size(); ++i) {
      const Kor3dVector ab = tracedPoints[i + 1] - tracedPoints[i];
      const double q = ab.sq_length();
      // This is the position of the nearest point along the segment, held between its ends: for ab
      // = (2, 0, 0) and an offset of (3, 1, 0) it is 6 / 4 = 1.5, cut to 1. Joints between edges
      // are stored twice and give segments of length zero, where the division must be avoided.
      const double s = q > 0.0 ? std::clamp(((x - tracedPoints[i]) % ab) / q, 0.0, 1.0) : 0.0;
      best = std::min(best, x.distance(tracedPoints[i] + ab * s));
    }
    measured = std::max(measured, best);
  }
  // The largest of the nearest distances, taken both ways, is the deviation. Since it is measured
  // on sample points, the reported value may differ from it by a tenth.
  EXPECT_NEAR(reported, measured, 0.1 * reported + 1e-6);
}
// Wire approximation with tolerance 0.01 on spheres: a sphere of radius 100
// needs far more curve segments than one of radius 1.
BLXApproximationParameters SegmentLimitedApproximation(int maxSegments) {
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(true);
  approximation.SetTolerance(0.01);
  approximation.SetMaxSegmentsU(maxSegments);
  return approximation;
}

TEST_F(ShadowBorderModule, QualityFailureOnTheSecondOfThreeBodiesStopsAndKeepsTheOutputs) {
  // The smallest segment limit (of 1, 2, 4, ...) that the small sphere meets
  // alone; the large sphere alone must exceed it.
  int limit = 1;
  // A new operator is tried with each doubled limit until the small sphere succeeds. If none does,
  // the loop leaves limit at 2048 and the assertion after it ends the test.
  for (; limit <= 1024; limit *= 2) {
    BLXIShadowBorderOperator_var alone = Create();
    Base(alone)->SetApproximationParameters(SegmentLimitedApproximation(limit));
    if (RunOn(alone, {SphereBody(1.0)}, DRXMathVector(0, 0, 1), 0.0) == 0) break;
  }
  ASSERT_LE(limit, 1024);
  {
    BLXIShadowBorderOperator_var alone = Create();
    Base(alone)->SetApproximationParameters(SegmentLimitedApproximation(limit));
    // This secures the precondition of the main run: at the limit found, the large sphere fails by
    // itself with code 28.
    ASSERT_EQ(RunOn(alone, {SphereBody(100.0)}, DRXMathVector(0, 0, 1), 0.0), 28);
  }

  BLXIShadowBorderOperator_var op = Create();
  Base(op)->SetApproximationParameters(SegmentLimitedApproximation(limit));
  DRXRawColldouble before;
  // The values 7 and (1, 2, 3) serve as markers. A run that cleared or partly filled the outputs
  // before failing would change them.
  before.Append(7.0);
  op->SetDeviationList(before);
  op->SetLargestDeviation(7.0);
  DRXListValDRXMathPoint beforePositions;
  beforePositions.Append(DRXMathPoint(1, 2, 3));
  op->SetDeviationPositionList(beforePositions);
  // The first sphere alone meets the limit, so the failure arises at the second body. The border
  // already found for the first must not be handed out either, which the GetResult check shows.
  EXPECT_EQ(RunOn(op, {SphereBody(1.0), SphereBody(100.0), SphereBody(1.0)}, DRXMathVector(0, 0, 1), 0.0), 28);
  BLXBody_var body;
  EXPECT_EQ(Base(op)->GetResult(body), E_FAIL);
  ASSERT_EQ(op->GetDeviationList().Size(), 1);
  EXPECT_EQ(op->GetDeviationList()[1], 7.0);
  EXPECT_EQ(op->GetLargestDeviation(), 7.0);
  ASSERT_EQ(op->GetDeviationPositionList().Size(), 1);
  EXPECT_EQ(op->GetDeviationPositionList()[1], DRXMathPoint(1, 2, 3));
}

TEST_F(ShadowBorderModule, TwoBodiesWithEqualDeviationsKeepTheirOwnPositions) {
  // The same sphere twice, the second moved by (64, 0, 0): the same border,
  // so the same deviation up to rounding, each found on its own sphere.
  BLXIShadowBorderOperator_var op = Create();
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(true);
  approximation.SetTolerance(0.05);
  Base(op)->SetApproximationParameters(approximation);
  const Kor3dPoint centres[2] = {Kor3dPoint(0, 0, 0), Kor3dPoint(64, 0, 0)};
  BLXBody_var first = ShellBody(factory, new KorBrFace(KorCgTest_make_sphere(centres[0], 10.0), true));
  BLXBody_var second = ShellBody(factory, new KorBrFace(KorCgTest_make_sphere(centres[1], 10.0), true));
  ASSERT_EQ(RunOn(op, {first, second}, DRXMathVector(0, 0, 1), kDraft), 0);
  const DRXRawColldouble& deviations = op->GetDeviationList();
  ASSERT_EQ(deviations.Size(), 2);
  EXPECT_GT(deviations[1], 0.0);
  EXPECT_NEAR(deviations[1], deviations[2], 1e-6 * deviations[1]);
  // Exact equality is right here, since the largest deviation has to be one of the two listed
  // values and not a new computation.
  EXPECT_EQ(op->GetLargestDeviation(), std::max(deviations[1], deviations[2]));
  const DRXListValDRXMathPoint& positions = op->GetDeviationPositionList();
  ASSERT_EQ(positions.Size(), 2);
  // Each position lies on its own body's draft line (radius 10 cos 0.3 at
  // height -10 sin 0.3 about its centre), within the deviation.
  for (int b = 0; b < 2; ++b) {
    // The output lists count from 1, the centres from 0, hence b + 1.
    const DRXMathPoint& p = positions[b + 1];
    const double rho = std::hypot(p.GetX() - centres[b].x(), p.GetY() - centres[b].y());
    // Swapped positions would be caught clearly: a point on the first sphere's line lies at least
    // about 54.4 from the second centre's axis, where 9.55 is expected. The extra 0.01 leaves room
    // beyond the deviation itself.
    EXPECT_LE(std::hypot(rho - 10.0 * std::cos(kDraft), p.GetZ() + 10.0 * std::sin(kDraft)), deviations[b + 1] + 0.01)
        << "body " << b;
  }
}

TEST_F(ShadowBorderModule, FaceThatCannotBeTessellatedIsTracedAsAFace) {
  BLXAssertionRecorder hooks;
  struct Restore {
    // The failure setting is static and would reach into later tests. The destructor resets it
    // even when an assertion leaves the test early.
    ~Restore() { ScTesselationFactory::fail_next(0); }
  } restore;
  BLXIShadowBorderOperator_var op = Create();
  op->SetTraceMethod(BLXIShadowBorderOperator::TraceMeshes);
  ScTesselationFactory::fail_next(1);
  ASSERT_EQ(RunOn(op, {SphereBody()}, DRXMathVector(0, 0, 1), 0.0), 0);
  // The failed tessellation is reported at position 120, yet the run has returned 0, because the
  // face is traced directly instead.
  EXPECT_TRUE(hooks.Contains("BLXShadowBorderComputation", 120));
  std::vector<const KorBrWire*> wires = Wires(op);
  ASSERT_EQ(wires.size(), 1u);
  // The bound of 0.01 is tighter than the one granted to mesh tracing above, as the border now
  // comes from the face itself.
  for (const Kor3dPoint& p : WirePoints(wires[0])) EXPECT_LE(std::hypot(std::hypot(p.x(), p.y()) - 10.0, p.z()), 0.01);
}
}  // namespace
