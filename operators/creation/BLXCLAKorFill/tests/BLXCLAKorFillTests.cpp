// The fill operator through the component runtime: the hole of the square
// with a hole filled G1 is planar (checked on the result's own control
// points) with continuity state 1; stored version 4 assigns the continuity
// codes by position and version 3 in loop order; the kernel numbers 100-105
// from real input and 0 and 109 through the switch give their states; early,
// kernel-failed and quality-failed runs leave their outputs as documented.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXFillParameters.h"
#include "BLXIFillOperator.h"
#include "BLXKorBody.h"
#include "DRXComponentRuntime.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"
#include "KorFill.h"
#include "KorSbQrtBSpline.h"

using namespace BLXBodyFixtures;

namespace {
using FillError = DRX_var<DRXError>;

// Runs go through the real creation path: Create builds the operator with the factory and a
// configuration, a test sets its inputs, calls Run through Base and reads the outputs back. The
// factory is shared by the operators and the bodies of one test.
class FillModule : public ::testing::Test {
 protected:
  // The operator for a model that stored `stored` (-1: none).
  BLXIFillOperator_var Create(short stored = -1) {
    // Each call starts a new configuration, so a version stored for one operator does not reach
    // the next one. With -1 no version is stored and the head settings apply.
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXFillParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIFillOperator, op, f, &topData)) || !op) return nullptr;
    return BLXIFillOperator_var(op.get());
  }
  // Run, GetResult and GetState are reached through the general operator interface, the fill
  // settings through the fill interface.
  static BLXITopologicalOperator_var Base(BLXIFillOperator* op) { return BLXITopologicalOperator_var(op); }

  // A body of the given curves (taken over).
  BLXBody_var CurvesBody(const std::vector<KorCgCurve*>& curves) {
    auto* container = new KorBtContainer();
    for (KorCgCurve* c : curves) container->add_member(c);
    DRXGeoFactory_var f(factory);
    BLXBody_var body;
    // An ASSERT cannot stand in a function that returns a value, so a failure is recorded here and
    // the test goes on.
    EXPECT_EQ(BLXCreateBodyFromContainer(f, container, body), S_OK);
    return body;
  }
  // Lines through the points, the last back to the first unless `open`.
  BLXBody_var Polygon(const std::vector<Kor3dPoint>& p, bool open = false) {
    std::vector<KorCgCurve*> lines;
    // Adding to k rather than subtracting from size() keeps an empty list from wrapping round.
    // Three points give two lines when open; when closed the modulo adds a third, back to the
    // first point.
    for (std::size_t k = 0; k + (open ? 1 : 0) < p.size(); ++k)
      lines.push_back(new KorCgLine(p[k], p[(k + 1) % p.size()] - p[k]));
    return CurvesBody(lines);
  }
  BLXBody_var UnitSquare() {
    // The order of the corners matters to the callers: the first side lies on y = 0 and the fourth
    // on x = 0, which the continuity positions depend on.
    return Polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)});
  }
  DRXListValBLXBody_var PlaneBase() {
    DRXListValBLXBody_var list;
    list.Append(ShellBody(factory, KorBrTest_make_planar_square(1.0)));
    return list;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// The outputs an operator holds, read back through the interface.
struct FillOutputs {
  DRXListValDRXMathPoint stars;
  DRXListValDRXMathPlane planes;
  DRXListValDRXMathVector normals;
  DRXRawCollint states;
  DRXRawColldouble pointValues, angleValues;
  DRXListValDRXMathPoint pointPositions, anglePositions;
  double scaling = 0.0, point = 0.0, angle = 0.0;
  // The values are copied at construction, so this object has to be made after Run.
  explicit FillOutputs(BLXIFillOperator* op) {
    op->GetStarPositions(stars);
    op->GetStarPlanes(planes);
    op->GetStarNormals(normals);
    op->GetContinuityStates(states);
    scaling = op->GetScalingFactor();
    point = op->GetPointDeviation(pointValues, pointPositions);
    angle = op->GetAngleDeviation(angleValues, anglePositions);
  }
  // The outputs of a run that did not succeed: no star data, no deviations.
  void ExpectFailedRun(double expectedScaling) const {
    // The continuity states are left to the caller, because they differ by path: empty after an
    // early state, the kernel's own after a failed kernel run.
    EXPECT_EQ(stars.Size(), 0);
    EXPECT_EQ(planes.Size(), 0);
    EXPECT_EQ(normals.Size(), 0);
    // Exact comparison holds here, as the factor is passed through and not computed.
    EXPECT_EQ(scaling, expectedScaling);
    EXPECT_EQ(point, -1.0);
    EXPECT_EQ(angle, -1.0);
    EXPECT_EQ(pointValues.Size(), 0);
    EXPECT_EQ(anglePositions.Size(), 0);
  }
};

TEST_F(FillModule, HoleOfTheSquareFilledG1IsPlanarWithStateOne) {
  BLXIFillOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  KorBrFace* square = KorBrTest_make_square_with_hole(0.25);
  KorArray<KorBrDirEdge*> diredges;
  square->get_diredges(diredges);
  KorCgCurve* hole = nullptr;
  // The edge of the hole closes on itself and the four outer ones do not, which is how it is
  // found. The curve is cloned because the body takes its curves over while the face still needs
  // its own.
  for (KorBrDirEdge* d : diredges)
    if (d->edge()->is_closed()) hole = d->edge()->geometry()->clone();
  ASSERT_NE(hole, nullptr);
  BLXBody_var curves = CurvesBody({hole});
  op->SetCurves(curves);
  DRXListValBLXBody_var base;
  base.Append(ShellBody(factory, square));
  op->SetProjBase(base);
  DRXRawCollint codes;
  // One code for the one boundary curve: 1 asks for tangent continuity with the square around the
  // hole.
  codes.Append(1);
  op->SetRequiredContinuities(codes, DRXListValDRXMathPoint());
  BLXApproximationParameters approximation;
  approximation.SetG1AngleTolerance(1e-4);
  Base(op)->SetApproximationParameters(approximation);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBrFace* face = BLXGetBodyFirstFace(result);
  ASSERT_NE(face, nullptr);
  const auto* surface = dynamic_cast<const KorCgSplineSurface*>(face->geometry());
  ASSERT_NE(surface, nullptr);
  KorArray<Kor3dPoint> poles;
  surface->get_control_points(poles);
  // Each surface point is a weighted mean of the control points, so if all of them lie in z = 0
  // the whole surface does.
  for (const Kor3dPoint& p : poles) EXPECT_NEAR(p.z(), 0.0, 1e-9);
  FillOutputs out(op);
  ASSERT_EQ(out.states.Size(), 1);
  EXPECT_EQ(out.states[1], 1);
  // The lower bound tells a measured deviation from the -1.0 of a run without one.
  EXPECT_GE(out.point, 0.0);
  EXPECT_LT(out.point, 1e-4);
  EXPECT_EQ(out.pointValues.Size(), 1);
  EXPECT_EQ(out.pointPositions.Size(), 1);
  EXPECT_LT(out.angle, 1e-4);
  // A single-surface fill leaves the scaling factor at its neutral 1.0.
  EXPECT_EQ(out.scaling, 1.0);
}

// z = s (0.15 x^2 - 0.10 y^2 + 0.08 xy + 0.05 x) over a box as an exact bicubic Bezier patch.
KorCgSplineSurface* SaddlePatch(double s, double x0, double x1, double y0, double y1) {
  // The control values come from writing each term in cubic Bezier form: t has the coefficients i
  // / 3 and t^2 has i (i - 1) / 6. For x from 1 to 2 the values of x^2 are 1, 5/3, 8/3 and 4,
  // exact at both ends. The mixed term needs only the product of the two linear values.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double dx = x1 - x0, dy = y1 - y0;
      const double xi = x0 + dx * i / 3.0, yj = y0 + dy * j / 3.0;
      const double xx = x0 * x0 + 2.0 * x0 * dx * i / 3.0 + dx * dx * i * (i - 1) / 6.0;
      const double yy = y0 * y0 + 2.0 * y0 * dy * j / 3.0 + dy * dy * j * (j - 1) / 6.0;
      points.append(Kor3dPoint(xi, yj, s * (0.15 * xx - 0.10 * yy + 0.08 * xi * yj + 0.05 * xi)));
    }
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// Hole and neighbours are pieces of the same polynomial, so a fill that meets them at G0, G1 and
// G2 is known to exist. A failure here therefore lies in the operator, not in the input.
TEST_F(FillModule, TrimmedFillTowardExactNeighboursSucceedsAtEveryContinuity) {
  // The hole [1, 2]^2 framed by four exact neighbours; trimmed, at G0, G1 and G2, for a curved saddle.
  for (double s : {0.55, 1.0})
    for (int code : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(s) + " G" + std::to_string(code));
      BLXIFillOperator_var op = Create();
      // The patch over the hole supplies only its border curves and stays owned by the test; the
      // operator does not see it.
      std::unique_ptr<KorCgSplineSurface> hole(SaddlePatch(s, 1.0, 2.0, 1.0, 2.0));
      std::vector<KorCgCurve*> sides;
      // The sides go round the hole in the order v = 0, u = 1, v = 1, u = 0. The curves are passed
      // as extracted, without reversing the ones that run against the loop.
      const int kinds[4] = {1, 0, 1, 0};
      const double values[4] = {0.0, 1.0, 1.0, 0.0};
      for (int k = 0; k < 4; ++k) {
        KorCgCurve* curve = nullptr;
        ASSERT_TRUE(hole->extract_isoparametric_curve(kinds[k], values[k], curve).ok());
        sides.push_back(curve);
      }
      BLXBody_var curves = CurvesBody(sides);
      op->SetCurves(curves);
      DRXListValBLXBody_var base;
      // Each box is x0, x1, y0, y1. The second and fourth span the full height from 0 to 3, so the
      // four boxes and the hole cover [0, 3]^2 without overlap.
      const double boxes[4][4] = {{1, 2, 0, 1}, {2, 3, 0, 3}, {1, 2, 2, 3}, {0, 1, 0, 3}};
      for (const auto& b : boxes)
        base.Append(ShellBody(factory, new KorBrFace(SaddlePatch(s, b[0], b[1], b[2], b[3]), true)));
      op->SetProjBase(base);
      op->SetTrim(1);
      DRXRawCollint codes;
      // A code is given for every side, as a single one would be taken for the first side and
      // leave the others at 0.
      for (int k = 0; k < 4; ++k) codes.Append(code);
      op->SetRequiredContinuities(codes, DRXListValDRXMathPoint());
      ASSERT_EQ(Base(op)->Run(), 0);
      BLXBody_var result;
      ASSERT_EQ(Base(op)->GetResult(result), S_OK);
      FillOutputs out(op);
      ASSERT_EQ(out.states.Size(), 4);
      // The state reached at a side has to equal the continuity asked for there.
      for (int k = 1; k <= 4; ++k) EXPECT_EQ(out.states[k], code);
    }
}

// Codes 0 and 1 at the middles of the first and the fourth side.
void SetCodesAtPositions(BLXIFillOperator* op) {
  // Codes and positions are paired by index. The second point lies on the fourth side, so using or
  // ignoring the positions gives different results on the unit square.
  DRXRawCollint codes;
  codes.Append(0);
  codes.Append(1);
  DRXListValDRXMathPoint positions;
  positions.Append(DRXMathPoint(0.5, 0, 0));
  positions.Append(DRXMathPoint(0, 0.5, 0));
  op->SetRequiredContinuities(codes, positions);
}

TEST_F(FillModule, ContinuityCodesFollowTheirPositionsFromVersionFour) {
  struct Case {
    short stored;
    std::vector<int> states;
  };
  // Version 3 ignores the positions: codes 0 and 1 go to sides one and two, and the rest get 0.
  // Version 4 finds the code 1 at (0, 0.5, 0) and puts it on side four. With no stored version the
  // head settings act like version 4.
  for (const Case& c : {Case{4, {0, 0, 0, 1}}, Case{3, {0, 1, 0, 0}}, Case{-1, {0, 0, 0, 1}}}) {
    BLXIFillOperator_var op = Create(c.stored);
    BLXBody_var curves = UnitSquare();
    op->SetCurves(curves);
    // Code 1 needs a neighbouring face to be tangent to; without a base the run would end with
    // state 23.
    op->SetProjBase(PlaneBase());
    SetCodesAtPositions(op);
    ASSERT_EQ(Base(op)->Run(), 0) << c.stored;
    FillOutputs out(op);
    ASSERT_EQ(out.states.Size(), 4) << c.stored;
    // The expected list counts from 0 and the collection from 1.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.states[k + 1], c.states[k]) << c.stored << " side " << k;
  }
}

TEST_F(FillModule, KernelNumbersFromRealInputGiveTheirStates) {
  struct Case {
    const char* name;
    int state;
  };
  // A state gives back its kernel number as 100 + (state - 21), so the cases run from 100 for the
  // open boundary to 106 for the last two.
  const Case cases[] = {
      {"open", 21},       {"crossing", 22},         {"no neighbour", 23}, {"degenerate", 24}, {"reference beside", 25},
      {"star lists", 26}, {"gap not a number", 27}, {"code 3", 27}};
  for (const Case& c : cases) {
    BLXIFillOperator_var op = Create();
    const std::string name = c.name;
    // The open boundary lacks the side from (0, 1, 0) back to the start. In the crossing one the
    // first and third sides meet at (0.5, 0.5, 0). The degenerate one runs out and back along the
    // same segment, so it closes but encloses no area.
    BLXBody_var curves;
    if (name == "open")
      curves = Polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0)}, true);
    else if (name == "crossing")
      curves = Polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0)});
    else if (name == "degenerate")
      curves = CurvesBody({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)),
                           new KorCgLine(Kor3dPoint(1, 0, 0), Kor3dVector(-1, 0, 0))});
    else
      curves = UnitSquare();
    op->SetCurves(curves);
    // Tangency is asked for while no projection base is set, so there is no face to be tangent to.
    if (name == "no neighbour") {
      DRXRawCollint codes;
      codes.Append(1);
      op->SetRequiredContinuities(codes, DRXListValDRXMathPoint());
    }
    // Every ordered comparison with a NaN is false, so a plain range check on the gap can miss it.
    if (name == "gap not a number") op->SetMaxGap(std::nan(""));
    if (name == "code 3") {
      DRXRawCollint codes;
      codes.Append(3);
      op->SetRequiredContinuities(codes, DRXListValDRXMathPoint());
    }
    if (name == "reference beside") {
      // The reference reaches the kernel only with this fill type; with another one the case would
      // not be tested.
      op->SetFillType(BLXIFillOperator::ReferenceFill);
      BLXBody_var reference = ShellBody(
          factory,
          new KorBrFace(new KorCgPlane(Kor3dPoint(5, 5, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true));
      op->SetReference(reference);
    }
    if (name == "star lists") {
      // One star position is given without a star plane, so the two lists differ in length.
      op->SetFillType(BLXIFillOperator::MultipleSurfaceFill);
      DRXListValDRXMathPoint stars;
      stars.Append(DRXMathPoint(0.5, 0.5, 0));
      op->SetStarPositions(stars);
      // A value other than 1.0 shows that a failed type 2 run gives back the input factor.
      op->SetScalingFactor(2.5);
    }
    BLXAssertionRecorder hooks;
    EXPECT_EQ(Base(op)->Run(), c.state) << c.name;
    FillError error = DRXAdopt(Base(op)->GetState());
    ASSERT_NE(error.get(), nullptr) << c.name;
    // This type comes from the input error class that Run sets for every failed kernel run.
    EXPECT_STREQ(error->IsA(), "BLXInputError") << c.name;
    FillOutputs(op).ExpectFailedRun(name == "star lists" ? 2.5 : 1.0);
  }
}

TEST_F(FillModule, KernelSwitchNumbersZeroAndOutsideTheTable) {
  // The numbers are chosen at the edges of the table: 100 and 108 are its ends, 109 is the first
  // one past it and 0 takes the branch for zero and below.
  for (int number : {0, 109, 100, 108}) {
    BLXIFillOperator_var op = Create();
    BLXBody_var curves = UnitSquare();
    op->SetCurves(curves);
    // The switch applies to the next kernel run, so it is set anew for each operator, before Run.
    KorFill::set_next_failure(number);
    // Within the table 108 gives 21 + 8 = 29.
    const int expected = number == 0 ? 5 : number == 109 ? 33 : number == 100 ? 21 : 29;
    EXPECT_EQ(Base(op)->Run(), expected) << number;
    FillError error = DRXAdopt(Base(op)->GetState());
    FillOutputs(op).ExpectFailedRun(1.0);
  }
}

// A boundary whose pieces leave gaps below the gap limit is filled and the
// face trimmed to it, its loop closing across the gaps (a gap at each corner
// in turn, of several sizes).
TEST_F(FillModule, TrimmedFillClosesItsLoopAcrossAcceptedGaps) {
  // All sizes stay below the limit of 0.05 set further down; with four corners this makes twelve
  // runs.
  for (double gap : {1e-4, 1e-3, 2e-2})
    for (int corner = 0; corner < 4; ++corner) {
      SCOPED_TRACE("gap " + std::to_string(gap) + " corner " + std::to_string(corner));
      const Kor3dPoint p[4] = {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)};
      std::vector<KorCgCurve*> sides;
      for (int k = 0; k < 4; ++k) {
        // The side after `corner` starts `gap` along itself.
        const Kor3dVector along = p[(k + 1) % 4] - p[k];
        // The sides have length 1, so the factor is also the gap's length. For corner 0 and a gap
        // of 0.02, side 1 starts at (1, 0.02, 0) while side 0 still ends at (1, 0, 0). For corner
        // 3 the modulo leads back to side 0.
        const Kor3dPoint start = k == (corner + 1) % 4 ? p[k] + along * gap : p[k];
        sides.push_back(new KorCgLine(start, p[(k + 1) % 4] - start));
      }
      BLXIFillOperator_var op = Create();
      BLXBody_var curves = CurvesBody(sides);
      op->SetCurves(curves);
      op->SetProjBase(PlaneBase());
      op->SetTrim(1);
      // The limit is set explicitly, so the test does not depend on the default.
      op->SetMaxGap(0.05);
      ASSERT_EQ(Base(op)->Run(), 0);
      BLXBody_var result;
      ASSERT_EQ(Base(op)->GetResult(result), S_OK);
      const KorBrFace* face = BLXGetBodyFirstFace(result);
      ASSERT_NE(face, nullptr);
      // A face without its natural boundary proves that trimming took place, and the validity
      // check that the loop was closed.
      EXPECT_FALSE(face->natural_boundary());
      EXPECT_TRUE(face->check_validity().ok());
    }
}

// A failed kernel run's message carries the kernel's reason after the
// catalogue's text of its state; a face that cannot be trimmed (kernel number
// 109) is not reported as a fold but as a failed fill with that reason.
TEST_F(FillModule, KernelFailureMessagesSayWhy) {
  struct MessageCase {
    int number;
    const char* message;
  };
  // The expected text is the message of the state, a colon, and the kernel's reason without its
  // "fill: " prefix. Number 109 takes the message of state 33 and 107 that of state 28.
  const MessageCase cases[] = {
      {109, "The fill failed: failure asked for."},
      {107, "The fill surface would fold or leave the model space: failure asked for."},
  };
  for (const MessageCase& c : cases) {
    BLXIFillOperator_var op = Create();
    BLXBody_var curves = UnitSquare();
    op->SetCurves(curves);
    KorFill::set_next_failure(c.number);
    Base(op)->Run();
    FillError error = DRXAdopt(Base(op)->GetState());
    ASSERT_NE(error.get(), nullptr) << c.number;
    EXPECT_EQ(error->GetNLSMessage(), c.message) << c.number;
  }
  // The kernel's own words for an unusable setting.
  BLXIFillOperator_var op = Create();
  BLXBody_var curves = UnitSquare();
  op->SetCurves(curves);
  // A negative gap is refused by the kernel itself with number 106, so here the reason is a real
  // one and not that of the failure switch.
  op->SetMaxGap(-1.0);
  EXPECT_EQ(Base(op)->Run(), 27);
  FillError error = DRXAdopt(Base(op)->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_EQ(error->GetNLSMessage(), "The fill settings are not usable: unusable gap or kink.");
}

TEST_F(FillModule, EarlyStatesLeaveTheEarlyOutputs) {
  {
    // No factory and an unusable stored version: 4, not 2.
    BLXAssertionRecorder hooks;
    // Version -4 has no row in the version table. Creation still succeeds because the adaptation
    // answers S_OK; the run is what stops.
    BLXIFillOperator_var op = Create(-4);
    ASSERT_NE(op.get(), nullptr);
    void* pointer = nullptr;
    // Creating the instance directly by its class identifier bypasses
    // BLXCreateTopologicalOperator, so it gets neither factory nor components. The missing factory
    // sets state 2, and the missing parameters then override it with 4.
    ASSERT_EQ(DRXCreateInstance(CLSID_BLXFactoryAccessKorFill, nullptr, 0, IID_BLXIFillOperator, &pointer), S_OK);
    BLXIFillOperator_var bare = DRXAdopt(static_cast<BLXIFillOperator*>(pointer));
    BLXBody_var curves = UnitSquare();
    bare->SetCurves(curves);
    EXPECT_EQ(Base(bare)->Run(), 4);  // nothing attached: no own component either
    FillError e1 = DRXAdopt(Base(bare)->GetState());
    op->SetCurves(curves);
    op->SetFillType(BLXIFillOperator::MultipleSurfaceFill);
    // With 3.0 as input, reading 1.0 afterwards shows that an early state overwrites the factor
    // even for fill type 2, unlike a failed kernel run.
    op->SetScalingFactor(3.0);
    EXPECT_EQ(Base(op)->Run(), 4);  // journal type 0 of the unusable version
    FillError e2 = DRXAdopt(Base(op)->GetState());
    FillOutputs out(op);
    out.ExpectFailedRun(1.0);  // 1.0 also for fill type 2
    EXPECT_EQ(out.states.Size(), 0);
  }
  {
    BLXIFillOperator_var op = Create();
    EXPECT_EQ(Base(op)->Run(), 2);  // no curves
    FillError e = DRXAdopt(Base(op)->GetState());
    FillOutputs(op).ExpectFailedRun(1.0);
  }
  {
    BLXIFillOperator_var op = Create();
    BLXBody_var curves = UnitSquare();
    op->SetCurves(curves);
    ASSERT_EQ(Base(op)->Run(), 0);
    // The operator still holds the body of the first run, because GetResult was not called in
    // between.
    EXPECT_EQ(Base(op)->Run(), 3);  // the first result was not taken
    FillError e = DRXAdopt(Base(op)->GetState());
    FillOutputs out(op);
    out.ExpectFailedRun(1.0);
    // The first run stored four states, so an empty list proves that the second one replaced them.
    EXPECT_EQ(out.states.Size(), 0);
  }
}

TEST_F(FillModule, QualityFailedRunKeepsTheKernelStatesOnly) {
  BLXIFillOperator_var op = Create();
  BLXBody_var curves = CurvesBody({});
  // A curved boundary on the wave: its fill cannot meet a tolerance of 1e-12.
  KorCgSplineSurface* wave = KorBrTest_make_wave_surface(20, 10.0, 0.87);
  std::vector<KorCgCurve*> sides;
  // The corners go round a square in the parameters of the wave, so the four curves meet end to
  // end on the surface.
  const KorUVPar corner[4] = {KorUVPar(4, 4), KorUVPar(6, 4), KorUVPar(6, 6), KorUVPar(4, 6)};
  for (int k = 0; k < 4; ++k) {
    KorCgCurve* iso = nullptr;
    // Even sides run along u at constant v, odd ones along v at constant u: side 1 lies at u = 6
    // with v from 4 to 6.
    const bool alongU = k % 2 == 0;
    ASSERT_TRUE(wave->extract_isoparametric_curve(alongU ? 1 : 0, alongU ? corner[k].v() : corner[k].u(), iso).ok());
    const double a = alongU ? corner[k].u() : corner[k].v();
    const double b = alongU ? corner[(k + 1) % 4].u() : corner[(k + 1) % 4].v();
    // The interval must ascend, but sides 2 and 3 go from 6 back to 4, hence min and max. This
    // trims the curve without turning its direction.
    ASSERT_TRUE(iso->trim_extend(KorInterval(std::min(a, b), std::max(a, b))).ok());
    sides.push_back(iso);
  }
  // The surface can go here because the extracted curves are objects of their own.
  delete wave;
  curves = CurvesBody(sides);
  op->SetCurves(curves);
  BLXApproximationParameters approximation;
  // The limits are tight enough that no numerical fill of this curved boundary can meet them.
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(true);
  approximation.SetTolerance(1e-12);
  approximation.SetG0LengthTolerance(1e-12);
  Base(op)->SetApproximationParameters(approximation);
  const int state = Base(op)->Run();
  // A range is accepted because the test does not fix which check refuses the fill; 21 to 29 are
  // the states of the numbered kernel errors.
  EXPECT_GE(state, 21);
  EXPECT_LE(state, 31);
  FillError e = DRXAdopt(Base(op)->GetState());
  FillOutputs out(op);
  out.ExpectFailedRun(1.0);
  // Run takes the states from the kernel before it judges the result, so all four sides have one
  // although the deviations are missing.
  EXPECT_EQ(out.states.Size(), 4);  // the kernel's states stay
}
TEST_F(FillModule, MultipleSurfacesAnswerTheStarData) {
  BLXIFillOperator_var op = Create();
  std::vector<Kor3dPoint> pentagon;
  // Five points on the unit circle, 72 degrees apart, give a boundary of five sides around the
  // star.
  for (int k = 0; k < 5; ++k)
    pentagon.emplace_back(std::cos(2 * 3.14159265358979323846 * k / 5), std::sin(2 * 3.14159265358979323846 * k / 5),
                          0);
  BLXBody_var curves = Polygon(pentagon);
  op->SetCurves(curves);
  op->SetFillType(BLXIFillOperator::MultipleSurfaceFill);
  DRXListValDRXMathPoint stars;
  // The star point lies off the centre and above the plane of the boundary, so getting it back
  // shows that the input was used and not a computed centre.
  stars.Append(DRXMathPoint(0.1, 0.0, 0.3));
  DRXListValDRXMathPlane planes;
  // The plane passes through the star point and is spanned by the x and y directions, so its
  // normal is the z axis, as checked below.
  planes.Append(DRXMathPlane(DRXMathPoint(0.1, 0.0, 0.3), DRXMathVector(1, 0, 0), DRXMathVector(0, 1, 0)));
  op->SetStarPositions(stars);
  op->SetStarPlanes(planes);
  op->SetScalingFactor(1.5);
  op->SetReference(UnitSquare());  // ignored by fill type 2
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  FillOutputs out(op);
  ASSERT_EQ(out.stars.Size(), 1);
  // The position given as input comes back unchanged, hence the exact comparison.
  EXPECT_EQ(out.stars[1], DRXMathPoint(0.1, 0.0, 0.3));
  ASSERT_EQ(out.planes.Size(), 1);
  EXPECT_NEAR(out.planes[1].GetNormal().GetVector().GetZ(), 1.0, 1e-12);
  ASSERT_EQ(out.normals.Size(), 1);
  // On success the factor is the one the kernel reports with the star planes, here equal to the
  // input.
  EXPECT_EQ(out.scaling, 1.5);
  EXPECT_EQ(out.states.Size(), 5);
  EXPECT_GE(out.point, 0.0);
  // The several surfaces around the star have to be joined into one shell.
  EXPECT_EQ(ShellCount(result), 1);
}

}  // namespace
