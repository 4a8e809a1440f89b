// The geometry of the surface-offset operator through the component runtime:
// planes offset exactly along or against their normal by orientation and
// invert flag, a quarter cylinder offset to the larger radius, variable
// offsets meeting their corner distances in the order of the boundary wires,
// the reported deviation against an independent measurement, trimmed faces,
// and the result-quality check under approximation limits.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "BLXBodyFixtures.h"
#include "BLXErrors.h"
#include "BLXKorBody.h"
#include "BLXSurfaceOffset2TestSupport.h"
#include "DRXMath.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSurface.h"
#include "KorCgTestMeasures.h"
#include "KorInterval.h"

using namespace BLXBodyFixtures;
using namespace SurfaceOffset2Test;

namespace {
using ErrorHandle = DRX_var<DRXError>;

// The kernel's tolerance when the caller asks for no approximation control.
constexpr double kDefaultTolerance = 1e-3;

// Holds one operator with default settings for each test. Tests that loop over several settings
// call SetUp again in each round, so that nothing set or produced in one round reaches the next.
class SurfaceOffset2Geometry : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    op = CreateOperator(factory, configuration);
    ASSERT_NE(op.get(), nullptr);
  }

  // Runs and takes the result; the state is returned.
  int Run(BLXBody_var& result) {
    // Base gives the general operator interface of the same operator, which carries Run, GetState
    // and GetResult; the offset interface carries the inputs and the deviation.
    BLXITopologicalOperator_var base = Base(op);
    const int state = base->Run();
    // The error is taken over even though it is not examined here, so the handle releases it.
    // Tests that check the error call Run on the base interface themselves instead of using this
    // helper.
    ErrorHandle error = DRXAdopt(base->GetState());
    if (state == 0) {
      EXPECT_EQ(base->GetResult(result), S_OK);
    }
    return state;
  }

  // Declared first and therefore destroyed last: the operator and the configuration handles are
  // released before the factory they were created with.
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
  BLXISurfaceOffset2Operator_var op;
};

// One sign combination for a 10 x 10 square at z = 0 offset by 5. The expected z is +5 when the
// orientation equals the effective invert flag and -5 otherwise.
struct PlaneCase {
  unsigned char orientation;
  unsigned char invert;
  double z;
};

// GoogleTest finds this overload by argument lookup and uses it in failure messages. The casts to
// int matter because a stream prints an unsigned char as a character, which for 0, 1 and 2 is
// unreadable.
void PrintTo(const PlaneCase& c, std::ostream* os) {
  *os << "orientation " << int(c.orientation) << " invert " << int(c.invert);
}

// WithParamInterface is added to the fixture instead of using TestWithParam, because the fixture
// already derives from Test and a second Test base would make the class ambiguous.
class SurfaceOffset2Plane : public SurfaceOffset2Geometry, public ::testing::WithParamInterface<PlaneCase> {};

// Checks the sign rule on a plane, where the answer is known in closed form. The orientation flag
// itself must come through unchanged; only the side of the offset depends on it.
TEST_P(SurfaceOffset2Plane, LiesAtTheOffsetHeight) {
  const PlaneCase& c = GetParam();
  BLXBody_var input = ShellBody(factory, KorBrTest_make_planar_square(10.0), c.orientation);
  op->SetSurface(input);
  op->SetOffsetDistanceConstant(5.0);
  op->SetOffsetInvertFlagConstant(c.invert);
  BLXBody_var result;
  ASSERT_EQ(Run(result), 0);
  const KorBrFace* face = BLXGetBodyFirstFace(result);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->orientation(), c.orientation);
  const KorCgSurface* surface = face->geometry();
  ASSERT_NE(surface, nullptr);
  // The parameters run from 0 to 1 over a side of 10, so u = 0.3 must give x = 3. Checking x and y
  // as well as z shows that the offset keeps the parametrisation and does not slide the plane
  // sideways.
  for (double u : {0.0, 0.3, 1.0}) {
    for (double v : {0.0, 0.7, 1.0}) {
      const Kor3dPoint p = surface->position(KorUVPar(u, v));
      EXPECT_NEAR(p.z(), c.z, 1e-12);
      EXPECT_NEAR(p.x(), 10.0 * u, 1e-12);
      EXPECT_NEAR(p.y(), 10.0 * v, 1e-12);
    }
  }
  // Planes offset exactly.
  EXPECT_NEAR(op->GetDeviationValue(), 0.0, 1e-12);
  // Even with a deviation of zero the reported position has to be a point of the result, not a
  // leftover default.
  EXPECT_NEAR(op->GetDeviationPosition().GetZ(), c.z, 1e-12);
}

// Only the value 1 counts as inverted. For orientation 1 and invert 2 the effective flag is 0,
// which differs from 1, so the square goes to -5, the same as with invert 0.
INSTANTIATE_TEST_SUITE_P(OrientationAndInvert, SurfaceOffset2Plane,
                         ::testing::Values(PlaneCase{0, 0, 5.0}, PlaneCase{0, 1, -5.0}, PlaneCase{0, 2, 5.0},
                                           PlaneCase{1, 1, 5.0}, PlaneCase{1, 0, -5.0}, PlaneCase{1, 2, -5.0}),
                         [](const auto& info) {
                           // std::to_string takes the unsigned char as an integer, so the names
                           // read like Orientation1Invert2. Each pair occurs once, which keeps the
                           // test names unique as GoogleTest requires.
                           return "Orientation" + std::to_string(info.param.orientation) + "Invert" +
                                  std::to_string(info.param.invert);
                         });

// The input has radius 20 and height 10 about the z axis, and its normal points outwards, so a
// distance of 5 without inversion must give radius 25. The result is sampled densely because it
// only approximates that cylinder.
TEST_F(SurfaceOffset2Geometry, QuarterCylinderGrowsToTheOffsetRadius) {
  BLXBody_var input = ShellBody(factory, KorBrTest_make_quarter_cylinder_face(20.0, 10.0));
  op->SetSurface(input);
  op->SetOffsetDistanceConstant(5.0);
  BLXBody_var result;
  ASSERT_EQ(Run(result), 0);
  const KorCgSurface* surface = BLXGetBodyFirstFace(result)->geometry();
  ASSERT_NE(surface, nullptr);
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  double worst = 0.0;
  // 61 samples per direction give 60 steps: index 0 falls on the lower bound, 30 on the middle and
  // 60 on the upper bound, so the edges of the surface are measured too.
  const int n = 61;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const Kor3dPoint p = surface->position(
          KorUVPar(lo.u() + (hi.u() - lo.u()) * i / (n - 1), lo.v() + (hi.v() - lo.v()) * j / (n - 1)));
      // The distance from the z axis is the radius at the sample; the largest departure from 25 is
      // kept and compared once after the loops.
      worst = std::max(worst, std::fabs(std::hypot(p.x(), p.y()) - 25.0));
      EXPECT_GE(p.z(), -1e-9);
      EXPECT_LE(p.z(), 10.0 + 1e-9);
    }
  }
  EXPECT_LE(worst, kDefaultTolerance);
  EXPECT_GT(op->GetDeviationValue(), 0.0);  // a rational surface is approximated
  EXPECT_LE(op->GetDeviationValue(), kDefaultTolerance);
  // The reported position lies on the result at the reported distance from radius 25.
  const DRXMathPoint where = op->GetDeviationPosition();
  // The deviation is the most the surface may miss the exact radius, so the reported point must
  // lie within that distance of radius 25. The extra 1e-9 only absorbs rounding.
  EXPECT_NEAR(std::hypot(where.GetX(), where.GetY()), 25.0, op->GetDeviationValue() + 1e-9);
}

TEST_F(SurfaceOffset2Geometry, ReportedDeviationAgreesWithAnIndependentMeasurement) {
  // Inverted: the offset runs towards the axis.
  BLXBody_var input = ShellBody(factory, KorBrTest_make_quarter_cylinder_face(20.0, 10.0));
  // This surface belongs to the input body, which stays in scope to the end of the test. It is
  // read again after the run, as the reference the result is measured against.
  const KorCgSurface* inputSurface = BLXGetBodyFirstFace(input)->geometry();
  op->SetSurface(input);
  op->SetOffsetDistanceConstant(5.0);
  op->SetOffsetInvertFlagConstant(1);
  BLXBody_var result;
  ASSERT_EQ(Run(result), 0);
  const KorCgSurface* surface = BLXGetBodyFirstFace(result)->geometry();
  // The callback supplies the signed distance expected at each parameter. It is -5 everywhere
  // because the invert flag turns the distance of 5 against the outward normal.
  const KorCgTestDeviation measured = KorCgTest_offset_deviation(
      *surface, *inputSurface, inputSurface->uv_min(), inputSurface->uv_max(), [](const KorUVPar&) { return -5.0; },
      201);
  const double reported = op->GetDeviationValue();
  // With a reported value of zero the two ratio checks below would say nothing useful, so the test
  // stops here in that case.
  ASSERT_GT(reported, 0.0);
  // A finer grid finds nothing much larger than the operator's own check grid,
  // and the operator does not overstate what the surface misses.
  EXPECT_LE(measured.deviation, reported * 1.05);
  // Together the two bounds form a band: for a reported 0.0005 the independent measurement must
  // lie between 0.0004 and 0.000525. The upper bound catches a deviation reported too small, the
  // lower one a deviation reported too large.
  EXPECT_GE(measured.deviation, reported * 0.8);
  // 20 - 5 = 15 is the radius of the exact inward offset.
  EXPECT_NEAR(std::hypot(op->GetDeviationPosition().GetX(), op->GetDeviationPosition().GetY()), 15.0, reported + 1e-9);
}

// ---- variable offsets --------------------------------------------------------------

struct WireSetup {
  // Describes the two boundary wires and the corners they imply. Kind 1 is a line along u at v =
  // value, kind 0 a line along v at u = value; reversed swaps its start and end. Distance 1
  // belongs to the common start of the wires, 2 to the end of the U wire, 3 to the end of the V
  // wire and 4 to the corner opposite the start.
  const char* name;
  int uKind;
  double uValue;
  bool uReversed;
  int vKind;
  double vValue;
  bool vReversed;
  KorUVPar corner[4];  // where distance k is expected
};

void PrintTo(const WireSetup& c, std::ostream* os) {
  *os << c.name;
}

class SurfaceOffset2Variable : public SurfaceOffset2Geometry, public ::testing::WithParamInterface<WireSetup> {};

// Checks that the wires, not the parameter directions, decide which corner gets which distance.
// The four distances differ, so a swapped pair misses its expected point by far more than the
// tolerance. The face covers its whole surface, so both settings of the basic-surface switch must
// meet the same corners.
TEST_P(SurfaceOffset2Variable, EachDistanceMeetsItsCorner) {
  const WireSetup& c = GetParam();
  const double distances[4] = {0.1, 0.2, 0.3, 0.4};
  for (unsigned char useBasic : {0, 1}) {
    // Replaces the operator used in the previous round, or the unused one from the framework's own
    // SetUp call in the first round.
    SetUp();
    BLXBody_var input = ShellBody(factory, KorBrTest_make_bicubic_face());
    const KorCgSurface* inputSurface = BLXGetBodyFirstFace(input)->geometry();
    // The wires are made on the input's own surface, so their ends coincide with corners of the
    // face and the corner mapping can find them.
    BLXBody_var u = WireBody(factory, inputSurface, c.uKind, c.uValue, c.uReversed);
    BLXBody_var v = WireBody(factory, inputSurface, c.vKind, c.vValue, c.vReversed);
    ASSERT_NE(u.get(), nullptr);
    ASSERT_NE(v.get(), nullptr);
    op->SetSurface(input);
    op->SetOffsetType(BLXISurfaceOffset2Operator::VariableOffset);
    op->SetBoundaryUDirection(u);
    op->SetBoundaryVDirection(v);
    op->SetOffsetDistanceVariable1(distances[0]);
    op->SetOffsetDistanceVariable2(distances[1]);
    op->SetOffsetDistanceVariable3(distances[2]);
    op->SetOffsetDistanceVariable4(distances[3]);
    op->SetUseBasicSurfaceForVariableOffset(useBasic);
    BLXBody_var result;
    ASSERT_EQ(Run(result), 0) << "use basic " << int(useBasic);
    const KorCgSurface* surface = BLXGetBodyFirstFace(result)->geometry();
    for (int k = 0; k < 4; ++k) {
      // The reference is the input point moved along its normal by the distance. The result is
      // read at the same parameters, so this also requires that the offset keeps the
      // parametrisation at the corners.
      const Kor3dPoint expected = KorCgTest_exact_offset(*inputSurface, c.corner[k], distances[k]);
      EXPECT_LE(surface->position(c.corner[k]).distance(expected), kDefaultTolerance)
          << "distance " << k + 1 << " use basic " << int(useBasic);
    }
    EXPECT_LE(op->GetDeviationValue(), kDefaultTolerance);
  }
}

// In StartAtUMax the U wire runs along v = 0 from u = 1 back to 0, and the V wire runs along u = 1
// from v = 0 to 1. They start together at (1, 0), which takes distance 1; the U wire ends at (0,
// 0), the V wire at (1, 1), and (0, 1) is left for distance 4.
INSTANTIATE_TEST_SUITE_P(
    Wires, SurfaceOffset2Variable,
    ::testing::Values(
        WireSetup{
            "UAlongU", 1, 0.0, false, 0, 0.0, false, {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(0, 1), KorUVPar(1, 1)}},
        WireSetup{
            "UAlongV", 0, 0.0, false, 1, 0.0, false, {KorUVPar(0, 0), KorUVPar(0, 1), KorUVPar(1, 0), KorUVPar(1, 1)}},
        WireSetup{"ReversedWires",
                  1,
                  1.0,
                  true,
                  0,
                  1.0,
                  true,
                  {KorUVPar(1, 1), KorUVPar(0, 1), KorUVPar(1, 0), KorUVPar(0, 0)}},
        WireSetup{"StartAtUMax",
                  1,
                  0.0,
                  true,
                  0,
                  1.0,
                  false,
                  {KorUVPar(1, 0), KorUVPar(0, 0), KorUVPar(1, 1), KorUVPar(0, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Combines both sign sources on a variable offset: one orientation for the whole face and one
// invert flag per distance. Flags 1 and 3 keep their default of 0.
TEST_F(SurfaceOffset2Geometry, VariableInvertFlagsAndOrientationSignTheCorners) {
  // Orientation 1 turns every corner against the normal unless its flag is 1.
  BLXBody_var input = ShellBody(factory, KorBrTest_make_bicubic_face(), 1);
  const KorCgSurface* inputSurface = BLXGetBodyFirstFace(input)->geometry();
  BLXBody_var u = WireBody(factory, inputSurface, 1, 0.0, false);
  BLXBody_var v = WireBody(factory, inputSurface, 0, 0.0, false);
  op->SetSurface(input);
  op->SetOffsetType(BLXISurfaceOffset2Operator::VariableOffset);
  op->SetBoundaryUDirection(u);
  op->SetBoundaryVDirection(v);
  op->SetOffsetDistanceVariable1(0.1);
  op->SetOffsetDistanceVariable2(0.2);
  op->SetOffsetDistanceVariable3(0.3);
  op->SetOffsetDistanceVariable4(0.4);
  op->SetOffsetInvertFlagVariable2(1);
  op->SetOffsetInvertFlagVariable4(2);  // counts as 0
  BLXBody_var result;
  ASSERT_EQ(Run(result), 0);
  const KorCgSurface* surface = BLXGetBodyFirstFace(result)->geometry();
  const KorUVPar corners[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(0, 1), KorUVPar(1, 1)};
  // With orientation 1 a distance is negated unless its effective flag is 1. The flags are 0, 1, 0
  // and 2, the last counting as 0, so only the second distance stays positive.
  const double signedDistances[4] = {-0.1, 0.2, -0.3, -0.4};
  for (int k = 0; k < 4; ++k)
    EXPECT_LE(
        surface->position(corners[k]).distance(KorCgTest_exact_offset(*inputSurface, corners[k], signedDistances[k])),
        kDefaultTolerance)
        << k + 1;

  // The reported deviation agrees with the blend of the signed corner distances.
  const KorCgTestDeviation measured = KorCgTest_offset_deviation(
      *surface, *inputSurface, KorUVPar(0, 0), KorUVPar(1, 1),
      [&](const KorUVPar& uv) {
        // A bilinear blend: a runs along the side v = 0, b along v = 1, and the return value mixes
        // them by v. At (0.5, 0.5), a is 0.05 and b is -0.35, which gives -0.15.
        const double a = signedDistances[0] * (1 - uv.u()) + signedDistances[1] * uv.u();
        const double b = signedDistances[2] * (1 - uv.u()) + signedDistances[3] * uv.u();
        return a * (1 - uv.v()) + b * uv.v();
      },
      101);
  EXPECT_LE(measured.deviation, op->GetDeviationValue() * 1.05 + 1e-12);
  EXPECT_LE(op->GetDeviationValue(), kDefaultTolerance);
}

// A bicubic face bounded by [0, 1]^2 on a surface that reaches [-0.25, 1.25]^2.
KorBrFace* FaceOnLargerSurface() {
  // Extending a clone and attaching it leaves the boundary of the face at [0, 1]^2 while the
  // surface beneath grows by a quarter on each side.
  KorBrFace* face = KorBrTest_make_bicubic_face();
  KorCgSurface* larger = face->geometry()->clone();
  EXPECT_TRUE(larger->trim_extend(KorInterval(-0.25, 1.25), KorInterval(-0.25, 1.25)).ok());
  face->attach_geometry(larger);
  // The boundary no longer runs along the edges of the surface, so the face may not be marked as
  // naturally bounded; otherwise its trimming could be taken as the whole surface.
  face->set_natural_boundary(false);
  return face;
}

// Separates the face's box from the surface's box, so the two settings of the switch must give
// visibly different results from the same input and the same wires.
TEST_F(SurfaceOffset2Geometry, BasicSurfaceSwitchChoosesWhatIsOffset) {
  const double distances[4] = {0.1, 0.2, 0.3, 0.4};
  const KorUVPar faceCorners[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(0, 1), KorUVPar(1, 1)};
  const KorUVPar surfaceCorners[4] = {KorUVPar(-0.25, -0.25), KorUVPar(1.25, -0.25), KorUVPar(-0.25, 1.25),
                                      KorUVPar(1.25, 1.25)};
  for (unsigned char useBasic : {0, 1}) {
    SetUp();
    BLXBody_var input = ShellBody(factory, FaceOnLargerSurface());
    ASSERT_NE(input.get(), nullptr);
    const KorCgSurface* inputSurface = BLXGetBodyFirstFace(input)->geometry();
    // The wires run along the face's sides: made on the surface before its extension.
    BLXBody_var plain = ShellBody(factory, KorBrTest_make_bicubic_face());
    BLXBody_var u = WireBody(factory, BLXGetBodyFirstFace(plain)->geometry(), 1, 0.0, false);
    BLXBody_var v = WireBody(factory, BLXGetBodyFirstFace(plain)->geometry(), 0, 0.0, false);
    op->SetSurface(input);
    op->SetOffsetType(BLXISurfaceOffset2Operator::VariableOffset);
    // The ends of the wires are corners of the face in both rounds. With the switch on they fix
    // only the order of the distances, which then apply to the matching corners of the larger
    // surface.
    op->SetBoundaryUDirection(u);
    op->SetBoundaryVDirection(v);
    op->SetOffsetDistanceVariable1(distances[0]);
    op->SetOffsetDistanceVariable2(distances[1]);
    op->SetOffsetDistanceVariable3(distances[2]);
    op->SetOffsetDistanceVariable4(distances[3]);
    op->SetUseBasicSurfaceForVariableOffset(useBasic);
    BLXBody_var result;
    ASSERT_EQ(Run(result), 0) << int(useBasic);
    const KorCgSurface* surface = BLXGetBodyFirstFace(result)->geometry();

    // Off: the face is offset, its corners take the distances and the result
    // covers the face's box. On: the whole surface, with the distances at its corners.
    const KorUVPar* corners = useBasic ? surfaceCorners : faceCorners;
    // Entry 0 holds both minima and entry 3 both maxima of the expected box, so these two checks
    // tell a box starting at 0 from one starting at -0.25.
    EXPECT_NEAR(surface->uv_min().u(), corners[0].u(), 1e-12) << int(useBasic);
    EXPECT_NEAR(surface->uv_max().v(), corners[3].v(), 1e-12) << int(useBasic);
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(surface->position(corners[k]).distance(KorCgTest_exact_offset(*inputSurface, corners[k], distances[k])),
                kDefaultTolerance)
          << "distance " << k + 1 << " use basic " << int(useBasic);
    if (useBasic) {
      // Inside the larger box the face's corner lies between the distances.
      const double atCorner = surface->position(faceCorners[0]).distance(inputSurface->position(faceCorners[0]));
      // The face's corner (0, 0) lies 0.25 / 1.5 = 1/6 of the way into the larger box in both
      // directions. A bilinear blend gives 0.1 + 0.1 / 6 + 0.2 / 6 = 0.15 there, clearly above the
      // 0.1 placed at the surface's own corner.
      EXPECT_GT(atCorner, distances[0] + 0.01);
    }
  }
}

TEST_F(SurfaceOffset2Geometry, CurvedFaceOrientationAndInvertCombine) {
  // Orientation 1 inverted offsets as orientation 0 not inverted, and the
  // other two combinations to the other side.
  const KorUVPar probes[3] = {KorUVPar(0.1, 0.2), KorUVPar(0.5, 0.5), KorUVPar(0.9, 0.6)};
  Kor3dPoint along[3];
  Kor3dPoint against[3];
  struct Combination {
    unsigned char orientation;
    unsigned char invert;
    bool alongNormal;
  };
  // Entry 0 stands for the side along the normal, entry 1 for the side against it. True means that
  // no combination has yet stored its points for that side.
  bool first[2] = {true, true};
  for (const Combination& c :
       {Combination{0, 0, true}, Combination{1, 1, true}, Combination{0, 1, false}, Combination{1, 0, false}}) {
    SetUp();
    BLXBody_var input = ShellBody(factory, KorBrTest_make_bicubic_face(), c.orientation);
    const KorCgSurface* inputSurface = BLXGetBodyFirstFace(input)->geometry();
    op->SetSurface(input);
    op->SetOffsetDistanceConstant(0.3);
    op->SetOffsetInvertFlagConstant(c.invert);
    BLXBody_var result;
    ASSERT_EQ(Run(result), 0);
    const KorCgSurface* surface = BLXGetBodyFirstFace(result)->geometry();
    Kor3dPoint* seen = c.alongNormal ? along : against;
    // A reference, so that clearing it after the probes changes the array entry for this side.
    bool& isFirst = first[c.alongNormal ? 0 : 1];
    for (int k = 0; k < 3; ++k) {
      const Kor3dPoint p = surface->position(probes[k]);
      EXPECT_LE(p.distance(KorCgTest_exact_offset(*inputSurface, probes[k], c.alongNormal ? 0.3 : -0.3)),
                kDefaultTolerance);
      // The first combination of a side stores its points and the second must repeat them to
      // 1e-12, far closer than the approximation tolerance: equivalent flags have to lead to the
      // same signed distance, not just to similar surfaces.
      if (isFirst)
        seen[k] = p;
      else
        EXPECT_NEAR(p.distance(seen[k]), 0.0, 1e-12);
    }
    // Cleared only after all three probes are stored; clearing it inside the loop would compare
    // the later probes with points never filled in.
    isFirst = false;
  }
}

// Runs the constant and the variable type on the same trimmed face. Four equal corner distances of
// 0.5 blend to 0.5 everywhere, so both types must give the same height, and both must keep the
// outer boundary and the hole.
TEST_F(SurfaceOffset2Geometry, TrimmedFaceKeepsItsHole) {
  for (int type : {1, 2}) {
    SetUp();
    BLXBody_var input = ShellBody(factory, KorBrTest_make_square_with_hole(0.25, true));
    const KorBrFace* inputFace = BLXGetBodyFirstFace(input);
    ASSERT_EQ(inputFace->n_boundaries(), 2u);
    BLXBody_var u = WireBody(factory, inputFace->geometry(), 1, 0.0, false);
    BLXBody_var v = WireBody(factory, inputFace->geometry(), 0, 0.0, false);
    op->SetSurface(input);
    op->SetOffsetType(static_cast<BLXISurfaceOffset2Operator::OffsetType>(type));
    op->SetOffsetDistanceConstant(0.5);
    op->SetBoundaryUDirection(u);
    op->SetBoundaryVDirection(v);
    op->SetOffsetDistanceVariable1(0.5);
    op->SetOffsetDistanceVariable2(0.5);
    op->SetOffsetDistanceVariable3(0.5);
    op->SetOffsetDistanceVariable4(0.5);
    BLXBody_var result;
    ASSERT_EQ(Run(result), 0) << type;
    const KorBrFace* face = BLXGetBodyFirstFace(result);
    EXPECT_EQ(face->n_boundaries(), 2u) << type;
    EXPECT_TRUE(face->check_validity().ok()) << type;
    // The surface is evaluated directly, so the height can be read at the middle whether or not
    // the hole removes that point from the face.
    EXPECT_NEAR(face->geometry()->position(KorUVPar(0.5, 0.5)).z(), 0.5, 1e-6) << type;
  }
}

// ---- result qualities -----------------------------------------------------------------

TEST_F(SurfaceOffset2Geometry, ToleranceTighterThanAchievedFailsWithTwentyOne) {
  BLXBody_var input = ShellBody(factory, KorBrTest_make_quarter_cylinder_face(20.0, 10.0));
  op->SetSurface(input);
  op->SetOffsetDistanceConstant(5.0);
  // No measured deviation is negative, so a value above 1e-7 after the run can only have been
  // written by the run itself.
  op->SetDeviationValue(-1.0);
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetTolerance(1e-7);
  approximation.SetMaxOrderU(4);
  approximation.SetMaxOrderV(4);
  approximation.SetMaxSegmentsU(2);
  approximation.SetMaxSegmentsV(2);
  BLXITopologicalOperator_var base = Base(op);
  base->SetApproximationParameters(approximation);

  // Run through the base interface because the fixture's helper would take the error away before
  // it could be checked.
  EXPECT_EQ(base->Run(), 21);
  ErrorHandle error = DRXAdopt(base->GetState());
  ASSERT_NE(error.get(), nullptr);
  auto* productError = dynamic_cast<BLXProductError*>(error.get());
  ASSERT_NE(productError, nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  EXPECT_EQ(productError->GetErrorNumber(), 21);
  EXPECT_STREQ(productError->GetCatalogueName(), "BLXOperatorResultQualities");
  // The deviation the check refused is still reported; no result body.
  EXPECT_GT(op->GetDeviationValue(), 1e-7);
  BLXBody_var none;
  EXPECT_EQ(base->GetOutputBody(none), E_FAIL);

  // A tolerance the limits allow passes, and the deviation meets it.
  approximation.SetTolerance(0.05);
  base->SetApproximationParameters(approximation);
  // The refused run left no result waiting, so the same operator can run again without first
  // having one collected.
  EXPECT_EQ(base->Run(), 0);
  EXPECT_LE(op->GetDeviationValue(), 0.05);
}

TEST_F(SurfaceOffset2Geometry, ApproximationToleranceIsMet) {
  // One value is looser and one tighter than the default of 1e-3, so the tighter round shows that
  // the requested tolerance, not the default, governs the approximation.
  for (double tolerance : {1e-2, 1e-4}) {
    SetUp();
    BLXBody_var input = ShellBody(factory, KorBrTest_make_quarter_cylinder_face(20.0, 10.0));
    op->SetSurface(input);
    op->SetOffsetDistanceConstant(5.0);
    BLXApproximationParameters approximation;
    approximation.SetApproxEnabled(true);
    approximation.SetTolerance(tolerance);
    Base(op)->SetApproximationParameters(approximation);
    BLXBody_var result;
    ASSERT_EQ(Run(result), 0) << tolerance;
    EXPECT_LE(op->GetDeviationValue(), tolerance);
    const KorCgSurface* surface = BLXGetBodyFirstFace(result)->geometry();
    const KorCgSurface* inputSurface = BLXGetBodyFirstFace(input)->geometry();
    const KorCgTestDeviation measured = KorCgTest_offset_deviation(
        *surface, *inputSurface, inputSurface->uv_min(), inputSurface->uv_max(), [](const KorUVPar&) { return 5.0; },
        101);
    // The independent grid may hit a slightly worse point than the operator's own check, hence the
    // 5 percent: for 1e-4 up to 1.05e-4 is accepted.
    EXPECT_LE(measured.deviation, tolerance * 1.05) << tolerance;
  }
}
}  // namespace
