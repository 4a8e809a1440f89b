// The shell position inspection through the inspection factory: evaluation at
// normalised parameters, the shell centre and projections, checked against
// positions known in closed form, and the hook lines of its failures.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"

namespace {

// Last part of the source text the inspection reports with; the recorder is asked for this stem
// together with a position number.
constexpr const char* kShellStem = "BLXKorShellPosition";

// Uses EXPECT because the fatal ASSERT macros need a function returning void. A failed creation
// therefore comes back as an empty handle, which callers have to test before use.
BLXIShellPositionInspection_var MakeShellPosition(DRXGeoFactory_var& factory) {
  BLXIBaseInspection_var base;
  EXPECT_GE(BLXCreateBaseInspection(IID_BLXIShellPositionInspection, base, factory), 0);
  return BLXIShellPositionInspection_var(base);
}

// The name becomes the suffix of the generated test, so it must be unique and made of characters
// GoogleTest accepts in test names.
struct EvalCase {
  const char* name;
  double u, v;
};

class BLXKorShellPositionEval : public ::testing::TestWithParam<EvalCase> {};

// A planar square of side 4 makes position and derivatives exact, so the tolerances only cover
// rounding.
TEST_P(BLXKorShellPositionEval, EvaluatesTheFaceBoxAtNormalisedParameters) {
  BLXInspectTestPart part;
  DRXISpecObject_var square = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square(4.0))});
  auto inspection = MakeShellPosition(part.Factory());
  ASSERT_TRUE(inspection);
  inspection->SetShellSpec(square);
  const EvalCase c = GetParam();
  double p[3], du[3], dv[3];
  ASSERT_TRUE(inspection->EvaluateAtNormalizedUV(0, &c.u, &c.v, p, du, dv));
  // S(u, v) = (4u, 4v, 0) over the box [0, 1]^2, parameters not clamped.
  EXPECT_NEAR(p[0], 4.0 * c.u, 1e-12);
  // The Outside case (1.5, -0.5) must give the point (6, -2, 0), beyond the square on both sides.
  EXPECT_NEAR(p[1], 4.0 * c.v, 1e-12);
  EXPECT_NEAR(p[2], 0.0, 1e-12);
  EXPECT_NEAR(du[0], 4.0, 1e-12);
  EXPECT_NEAR(dv[1], 4.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, BLXKorShellPositionEval,
                         ::testing::Values(EvalCase{"Middle", 0.5, 0.5}, EvalCase{"Start", 0.0, 0.0},
                                           EvalCase{"End", 1.0, 1.0}, EvalCase{"Outside", 1.5, -0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each row sets up one refusal and names the position number that evaluation and projection must
// report for it.
TEST(BLXKorShellPosition, FailuresReportTheirHookLines) {
  BLXInspectTestPart part;
  // Two shells in one object break the rule of a single entity, so both methods report that there
  // is no shell.
  DRXISpecObject_var two = part.Datum(
      {KorBrTest_make_shell(KorBrTest_make_planar_square()), KorBrTest_make_shell(KorBrTest_make_planar_square(2.0))});
  DRXISpecObject_var one = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square())});
  DRXISpecObject_var empty = part.Datum({});
  // A projectLine of -1 skips the projection: the second row fails on face index 1 in a shell of
  // one face, and ProjectPoint takes no face index.
  struct Row {
    DRXISpecObject_var object;
    unsigned face;
    int evalLine, projectLine;
  } rows[] = {{two, 0, 223, 302}, {one, 1, 231, -1}, {empty, 0, 213, 292}, {DRXISpecObject_var(), 0, 209, 288}};
  auto inspection = MakeShellPosition(part.Factory());
  for (Row& row : rows) {
    inspection->SetShellSpec(row.object);
    // A recorder for each row ties the expected report to the calls of that row.
    BLXAssertionRecorder hooks;
    const double u = 0.5, v = 0.5, q[3] = {0, 0, 1};
    // Values such as 7 and 9 cannot come from these calls by chance, so finding them afterwards
    // shows that the refusal wrote nothing there.
    double p[3] = {7, 7, 7}, du[3], dv[3], pu = 9, pv = 9;
    int index = 9;
    EXPECT_FALSE(inspection->EvaluateAtNormalizedUV(row.face, &u, &v, p, du, dv));
    EXPECT_TRUE(hooks.Contains(kShellStem, row.evalLine)) << row.evalLine;
    EXPECT_EQ(p[0], 7.0);
    if (row.projectLine < 0) continue;
    EXPECT_FALSE(inspection->ProjectPoint(q, true, index, p, du, dv, pu, pv));
    EXPECT_TRUE(hooks.Contains(kShellStem, row.projectLine)) << row.projectLine;
    EXPECT_EQ(index, 9);
  }
}

// Runs four combinations, shell object or domain with each orientation, and expects the same face
// and parameters from all of them.
TEST(BLXKorShellPosition, CentreOfAQuarterCylinderAndItsOrientation) {
  // The shell as a shell object, or as a host shell domain (the body's
  // second domain, after a wire) without shell object.
  for (bool byDomain : {false, true})
    for (unsigned char reversed : {0, 1}) {
      BLXInspectTestPart part;
      // Radius 2 and height 3; the flag passed along reverses the shell, which must show up as
      // orientation -1.
      KorBrShell* kernel = KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(2.0, 3.0), reversed);
      auto inspection = MakeShellPosition(part.Factory());
      DRXDomain* domain = nullptr;
      if (byDomain) {
        DRXBody* body = part.Body({KorBrTest_make_isoparametric_wire(kernel->face(0)->geometry(), 1, 0.0), kernel});
        domain = body->GetDomain(2);
        ASSERT_TRUE(domain && domain->IsATypeOf(0x8123005));
        inspection->SetShellDomain(domain);
        EXPECT_EQ(inspection->GetShellDomain(), domain);
      } else {
        DRXISpecObject_var cylinder = part.Datum({kernel});
        inspection->SetShellSpec(cylinder);
      }
      int face = 0, orientation = 0;
      double u = 0, v = 0;
      // The return value matters here: face 1 and (0.5, 0.5) are also the starting values of a
      // failed call, so only true shows that the centre was really computed.
      ASSERT_TRUE(inspection->GetShellCenter(face, u, v, orientation));
      // The area centroid lies on the normal line of the middle generator, so
      // the nearest face point is the middle of the face box.
      EXPECT_EQ(face, 1);
      EXPECT_NEAR(u, 0.5, 1e-6);
      EXPECT_NEAR(v, 0.5, 1e-6);
      EXPECT_EQ(orientation, reversed ? -1 : 1);
      // The body's shell is left as it was: the mapped copy is the call's own.
      EXPECT_EQ(kernel->n_faces(), 1u);
      if (domain) {
        EXPECT_EQ(domain->GetNbCells(), 1);
      }
    }
}

// Two cubes in one object give no single shell. The outputs start at 5 and 2 to show that the
// method overwrites them even when it fails.
TEST(BLXKorShellPosition, CentreFailsQuietlyWithItsStartingValues) {
  BLXInspectTestPart part;
  DRXISpecObject_var twoShells = part.Datum({KorBrTest_make_unit_cube(), KorBrTest_make_unit_cube()});
  auto inspection = MakeShellPosition(part.Factory());
  inspection->SetShellSpec(twoShells);
  BLXAssertionRecorder hooks;
  int face = 5, orientation = 5;
  double u = 2, v = 2;
  EXPECT_FALSE(inspection->GetShellCenter(face, u, v, orientation));
  EXPECT_EQ(face, 1);
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(v, 0.5);
  EXPECT_EQ(orientation, 1);
  // Evaluation would report this same object, but the centre method has no reporting path.
  EXPECT_EQ(hooks.Count(), 0);
}

TEST(BLXKorShellPosition, ProjectionOverAHoleLandsOnTheHoleBoundary) {
  BLXInspectTestPart part;
  DRXISpecObject_var holed = part.Datum({KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25))});
  auto inspection = MakeShellPosition(part.Factory());
  inspection->SetShellSpec(holed);
  // The hole has radius 0.25 around (0.5, 0.5), and this point lies 0.1 from its axis. The nearest
  // rim point is straight along x, at 0.5 + 0.25 = 0.75.
  const double q[3] = {0.6, 0.5, 1.0};
  double foot[3], du[3], dv[3], u = 0, v = 0;
  int index = -1;
  ASSERT_TRUE(inspection->ProjectPoint(q, true, index, foot, du, dv, u, v));
  EXPECT_EQ(index, 1);
  EXPECT_NEAR(foot[0], 0.75, 1e-7);
  EXPECT_NEAR(foot[1], 0.5, 1e-7);
  // The face box is the unit square, so normalised parameters equal the x and y of the foot.
  EXPECT_NEAR(u, 0.75, 1e-7);
  EXPECT_NEAR(v, 0.5, 1e-7);
  // With trimming off the hole is ignored and the foot lies straight below the point, at x = 0.6.
  ASSERT_TRUE(inspection->ProjectPoint(q, false, index, foot, du, dv, u, v));
  EXPECT_EQ(index, 0);
  EXPECT_NEAR(foot[0], 0.6, 1e-9);
  EXPECT_NEAR(du[0], 1.0, 1e-12);
}

// Covers the exits that come before any conversion: first the missing factory, then bad numbers
// once a factory is present.
TEST(BLXKorShellPosition, WithoutFactoryEveryMethodFailsWithoutHook) {
  BLXIBaseInspection_var base;
  ASSERT_GE(BLXCreateBaseInspectionWithoutGeoFactory(IID_BLXIShellPositionInspection, base), 0);
  BLXIShellPositionInspection_var inspection(base);
  ASSERT_TRUE(inspection);
  BLXInspectTestPart part;
  DRXISpecObject_var square = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square())});
  inspection->SetShellSpec(square);
  // Storing and reading back the shell object needs no factory; only the computations do.
  EXPECT_EQ(inspection->GetShellSpec().get(), square.get());
  BLXAssertionRecorder hooks;
  const double u = 0.5, q[3] = {0, 0, 0};
  double p[3], du[3], dv[3], pu, pv;
  int i, f, o;
  EXPECT_FALSE(inspection->EvaluateAtNormalizedUV(0, &u, &u, p, du, dv));
  EXPECT_FALSE(inspection->ProjectPoint(q, true, i, p, du, dv, pu, pv));
  EXPECT_FALSE(inspection->GetShellCenter(f, pu, pv, o));
  EXPECT_EQ(hooks.Count(), 0);
  // Non-finite parameters and points are refused quietly, outputs untouched.
  base->SetFactory(part.Factory());
  // One NaN coordinate is enough to refuse the whole point, so the other two are left valid.
  const double nan = NAN, bad[3] = {0, NAN, 0};
  p[0] = 42;
  EXPECT_FALSE(inspection->EvaluateAtNormalizedUV(0, &nan, &u, p, du, dv));
  EXPECT_FALSE(inspection->ProjectPoint(bad, true, i, p, du, dv, pu, pv));
  EXPECT_EQ(p[0], 42.0);
  // The recorder has been active since before the factory was set, so this covers both groups of
  // refusals.
  EXPECT_EQ(hooks.Count(), 0);
  // With the factory, it works.
  EXPECT_TRUE(inspection->EvaluateAtNormalizedUV(0, &u, &u, p, du, dv));
}

}  // namespace

namespace {

// Sets both inputs at once, then removes them step by step to show which one each method reads.
TEST(BLXKorShellPositionDomain, TheShellObjectWinsAndAWireDomainIsNoShell) {
  BLXInspectTestPart part;
  // The reversed cylinder would answer with orientation -1 and the middle of its box, so both
  // checks below can tell it from the square.
  KorBrShell* reversed = KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(2.0, 3.0), 1);
  DRXBody* body = part.Body({reversed, KorBrTest_make_isoparametric_wire(reversed->face(0)->geometry(), 1, 0.0)});
  DRXISpecObject_var square = part.Datum({KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25))});
  auto inspection = MakeShellPosition(part.Factory());
  inspection->SetShellDomain(body->GetDomain(1));
  inspection->SetShellSpec(square);
  int face = 0, orientation = 0;
  double u = 0, v = 0;
  ASSERT_TRUE(inspection->GetShellCenter(face, u, v, orientation));
  // The holed square's centre (not the reversed cylinder's): on the hole's
  // rim or beyond, orientation kept.
  EXPECT_GE(std::hypot(u - 0.5, v - 0.5), 0.25 - 1e-9);
  // The domain's reversed shell would give -1 here.
  EXPECT_EQ(orientation, 1);

  // A wire domain gives no shell: false with the starting values, no hook.
  DRXISpecObject_var none;
  // An empty handle clears the shell object, which is what makes the next calls look at the
  // domain.
  inspection->SetShellSpec(none);
  inspection->SetShellDomain(body->GetDomain(2));
  BLXAssertionRecorder hooks;
  face = orientation = 5;
  EXPECT_FALSE(inspection->GetShellCenter(face, u, v, orientation));
  EXPECT_EQ(face, 1);
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(orientation, 1);
  // Neither input: false.
  inspection->SetShellDomain(nullptr);
  // With shell object and domain both gone, the method returns before looking for any shell.
  EXPECT_FALSE(inspection->GetShellCenter(face, u, v, orientation));
  // Evaluation and projection take the shell object only.
  inspection->SetShellDomain(body->GetDomain(1));
  const double half = 0.5;
  double p[3] = {7, 7, 7}, du[3], dv[3];
  EXPECT_FALSE(inspection->EvaluateAtNormalizedUV(0, &half, &half, p, du, dv));
  // A valid shell domain is set, yet the report is that of a failed conversion, because evaluation
  // converts the empty shell object.
  EXPECT_TRUE(hooks.Contains(kShellStem, 209));
  EXPECT_EQ(p[0], 7.0);
}

}  // namespace
