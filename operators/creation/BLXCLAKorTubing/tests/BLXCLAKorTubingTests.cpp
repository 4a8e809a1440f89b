// The tubing operator through the component runtime: radius 5 along a line is
// a cylinder (measured), with the local plane and the deviations; the
// centre flag's offset, the normalised arc and tolerances that reach the
// kernel; four auxiliary bodies; early states, a non-finite angle, and the
// kernel numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXITubingOperator.h"
#include "BLXKorBody.h"
#include "BLXTubingParameters.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBtMovingFrame.h"
#include "KorBtTubing.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"

using namespace BLXBodyFixtures;

namespace {
using TubingError = DRX_var<DRXError>;
// The tests create the operator through the component runtime, feed it a straight guide with
// moving frames, run it and compare its results with known geometry. BLXTubingWatch-style
// observation is done by an object that installs a callback on the kernel operator, so that a test
// can see which values arrive there and whether the kernel ran at all. The fixture builds the
// operator for a chosen stored version and supplies the common input, which single cases then
// alter. Inputs are set before Run, while the results, the local plane and the deviations are read
// after it.
constexpr double kTubePi = 3.14159265358979323846;

// Values copied out of one kernel run. The defaults cannot be mistaken for a normal run: runs
// stays 0 and the tolerances and auxiliary stay -1 until Observe has been called.
struct TubingSeen {
  int runs = 0;
  double start = 0, end = 0, offset = 0;
  double tolerances[4] = {-1, -1, -1, -1};
  bool additional[4] = {false, false, false, false};
  int auxiliary = -1;
  // Static, so that it can be registered as a plain function; data is the TubingSeen pointer
  // registered with it. Each call overwrites the values but adds to runs, so a second kernel run
  // would show up as 2.
  static void Observe(const KorBtTubing& k, void* data) {
    auto* s = static_cast<TubingSeen*>(data);
    ++s->runs;
    s->start = k.start_angle();
    s->end = k.end_angle();
    s->offset = k.center_offset();
    k.tolerance(s->tolerances[0], s->tolerances[1], s->tolerances[2], s->tolerances[3]);
    for (int kind = 0; kind < 4; ++kind) s->additional[kind] = k.additional(kind);
    s->auxiliary = k.n_auxiliary_containers();
  }
};
// Keeps the observer installed for its own lifetime. The kernel holds the address of the member
// seen, so the destructor has to clear the registration before that member is gone. Watches must
// not overlap, because the destructor clears the observer instead of putting an earlier one back.
class TubingWatch {
 public:
  TubingWatch() { KorBtTubing::set_run_observer(&TubingSeen::Observe, &seen); }
  ~TubingWatch() { KorBtTubing::set_run_observer(nullptr, nullptr); }
  TubingSeen seen;
};

class TubingModule : public ::testing::Test {
 protected:
  // Builds an operator whose own component sees the given stored version. The default -1 writes no
  // version into the configuration, so the component takes its head values. Returns null when the
  // creation fails or yields no operator.
  BLXITubingOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXTubingParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXITubingOperator, op, f, &topData)) || !op) return nullptr;
    return BLXITubingOperator_var(op.get());
  }
  // Run, GetResult and GetState are called through the topological interface, the tubing settings
  // and measurements through the tubing interface.
  static BLXITopologicalOperator_var Base(BLXITubingOperator* op) { return BLXITopologicalOperator_var(op); }
  // Wraps the entities in a new container and makes a body of it. An empty list gives a body
  // without members, which serves as the missing moving frames in the early-state test.
  BLXBody_var Body(std::vector<KorCgEntity*> entities) {
    auto* container = new KorBtContainer();
    for (KorCgEntity* e : entities) container->add_member(e);
    DRXGeoFactory_var f(factory);
    BLXBody_var body;
    EXPECT_EQ(BLXCreateBodyFromContainer(f, container, body), S_OK);
    return body;
  }
  // A guide along z (length 20) with its frames; radius 5.
  void AlongTheAxis(BLXITubingOperator* op) {
    // The frame computation works on a kernel container, the operator on a body. The same line is
    // therefore built twice, here and for SetGuide below, and both use the parameter range 0 to 1.
    KorBtContainer guide;
    guide.add_member(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 20)));
    KorBtMovingFrame frames;
    frames.set_spine(&guide, 0.0, 1.0, 0);
    KorBtContainer body;
    // This check also performs the computation, so it has to come before the results are fetched.
    EXPECT_TRUE(frames.perform_operation().ok());
    frames.get_result_objects(&body);
    op->SetGuide(Body({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 20))}), 0.0, 1.0);
    op->SetMovingFrames(Body({body.member(0)}));
    op->SetTubeRadius(5.0);
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  // Held by the fixture, so it outlives Create; a further Create replaces it with a fresh
  // configuration.
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(TubingModule, RadiusFiveAlongALineIsACylinder) {
  BLXITubingOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  AlongTheAxis(op);
  // There is no local plane before the run; the same call gives one afterwards.
  EXPECT_EQ(op->GetLocalPlane(), nullptr);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBrFace* face = BLXGetBodyFirstFace(result);
  ASSERT_NE(face, nullptr);
  const KorCgSurface* s = face->geometry();
  // Samples 11 by 13 points, evenly spread over the whole parameter range with both borders
  // included.
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 12; ++j) {
      Kor3dPoint p;
      s->evaluate(KorUVPar(s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / 10,
                           s->uv_min().v() + (s->uv_max().v() - s->uv_min().v()) * j / 12),
                  &p);
      // The guide lies on the z axis, so the distance of a point from the axis is the length of
      // its x and y part.
      EXPECT_NEAR(std::hypot(p.x(), p.y()), 5.0, 1e-3);
    }
  const DRXMathPlane* plane = op->GetLocalPlane();
  ASSERT_NE(plane, nullptr);
  // The plane stands across the guide; the absolute value accepts a normal along +z as well as -z.
  EXPECT_NEAR(std::fabs(plane->GetNormal().GetVector().GetZ()), 1.0, 1e-9);
  DRXRawColldouble values;
  DRXListValDRXMathPoint positions;
  // A measured deviation is zero or more, whereas -1 means that nothing was measured.
  const double circular = op->GetDeviationCircular(values, positions);
  EXPECT_GE(circular, 0.0);
  EXPECT_LE(circular, 1e-3);
  EXPECT_GT(values.Size(), 0);
  // No support surface was set, so there is no reference to measure against.
  EXPECT_EQ(op->GetDeviationReference(values, positions), -1.0);
}

TEST_F(TubingModule, WhatReachesTheKernel) {
  // The values s, e, kink and centre go into the operator; the expected members are what the
  // kernel should receive for them.
  struct Case {
    short stored;
    double s, e, kink;
    unsigned char centre;
    double expectedS, expectedE, offset;
    std::vector<double> tolerances;
  };
  const double degree = kTubePi / 180.0;
  // Versions 4 and 5 get the same kink of 0.004: version 4 ignores it and passes 0.01 and 0,
  // version 5 passes 0.004 twice. An arc of 0.9 degrees is below the one-degree limit and becomes
  // a full turn, 1.1 degrees stays. In the last row the end -pi/2 lies below the start pi/2 and is
  // raised by a turn to 3 pi/2.
  for (const Case& c :
       {Case{4, 0, 0, 0.004, 0, 0, 2 * kTubePi, 0.0, {0.02, 0.01, 0, 0}},
        Case{5, 0, 0.9 * degree, 0.004, 1, 0, 2 * kTubePi, -5.0, {0.02, 0.004, 0, 0.004}},
        Case{-1, 0, 1.1 * degree, 0, 0, 0, 1.1 * degree, 0.0, {0.02, 0.01, 0, 0}},
        Case{-1, kTubePi / 2, -kTubePi / 2, 0, 0, kTubePi / 2, 3 * kTubePi / 2, 0.0, {0.02, 0.01, 0, 0}}}) {
    // A new watch for each case, so nothing seen in an earlier case can satisfy the checks.
    TubingWatch watch;
    BLXITubingOperator_var op = Create(c.stored);
    AlongTheAxis(op);
    op->SetArcAngles(c.s, c.e);
    op->SetMinKink(c.kink);
    // With flag 1 the expected offset is -5, the negative of the radius set by AlongTheAxis; with
    // flag 0 it is 0.
    op->SetCenterFlag(c.centre);
    op->SetAdditionalCurveCreationFlag(BLXITubingOperator::StartSection, 1);
    EXPECT_EQ(Base(op)->Run(), 0) << c.stored << " " << c.e;
    EXPECT_NEAR(watch.seen.start, c.expectedS, 1e-12);
    EXPECT_NEAR(watch.seen.end, c.expectedE, 1e-12);
    EXPECT_EQ(watch.seen.offset, c.offset);
    EXPECT_EQ(std::vector<double>(watch.seen.tolerances, watch.seen.tolerances + 4), c.tolerances);
    // Only the start section was requested, and it must arrive as kind 1 with the other three
    // kinds off.
    EXPECT_EQ(std::vector<bool>(watch.seen.additional, watch.seen.additional + 4),
              (std::vector<bool>{false, true, false, false}));
    double s = 0, e = 0;
    op->GetArcAngles(s, e);
    EXPECT_EQ(s, c.s);  // the operator's own angles stay
    EXPECT_EQ(e, c.e);
  }
}

TEST_F(TubingModule, FourAuxiliaryBodies) {
  {
    // First without auxiliary bodies switched on: the run succeeds, the count is 0 and asking for
    // a body fails with one assertion.
    BLXITubingOperator_var op = Create();
    AlongTheAxis(op);
    ASSERT_EQ(Base(op)->Run(), 0);
    // Created after the run, so that it counts only the assertion raised by GetAuxiliaryBody.
    BLXAssertionRecorder hooks;
    BLXBody_var body;
    EXPECT_EQ(op->GetNumberOfAuxiliaryBodies(), 0u);
    EXPECT_FALSE(op->GetAuxiliaryBody(0, body));  // not four containers
    EXPECT_EQ(hooks.Count(), 1);
  }
  TubingWatch watch;
  BLXITubingOperator_var op = Create();
  AlongTheAxis(op);
  op->SetUseAuxiliaryBodies(1);
  DRXListValBLXBody_var supports;
  // The support is a 100 by 100 plane at z = 12. It crosses the tube, which has radius 5 and runs
  // from z = 0 to 20, completely, so there is a closed trim curve to create.
  supports.Append(Body(
      {new KorBrFace(new KorCgPlane(Kor3dPoint(-50, -50, 12), Kor3dVector(100, 0, 0), Kor3dVector(0, 100, 0)), true)}));
  op->SetSupportSurface(supports);
  for (auto kind : {BLXITubingOperator::Axis, BLXITubingOperator::StartSection, BLXITubingOperator::EndSection,
                    BLXITubingOperator::TrimCurves})
    op->SetAdditionalCurveCreationFlag(kind, 1);
  ASSERT_EQ(Base(op)->Run(), 0);
  EXPECT_EQ(watch.seen.auxiliary, 4);
  EXPECT_EQ(op->GetNumberOfAuxiliaryBodies(), 4u);
  // The indices run from 0 to 3; index 4, tried below, is the first one refused.
  for (std::uint64_t k = 0; k < 4; ++k) {
    BLXBody_var body;
    EXPECT_TRUE(op->GetAuxiliaryBody(k, body)) << k;
    EXPECT_NE(body.get(), nullptr) << k;
  }
  BLXAssertionRecorder hooks;
  BLXBody_var body;
  EXPECT_FALSE(op->GetAuxiliaryBody(4, body));
  EXPECT_EQ(hooks.Count(), 1);
  DRXRawColldouble values;
  DRXListValDRXMathPoint positions;
  EXPECT_LT(op->GetDeviationReference(values, positions), 1e-6);  // the trim curve lies in the support
  EXPECT_EQ(values.Size(), 1);
}

TEST_F(TubingModule, EarlyStatesAndKernelNumbers) {
  // The name selects the disturbance in the loop below and also labels a failed check.
  struct Case {
    const char* name;
    int state;
  };
  for (const Case& c :
       {Case{"no guide", 2}, Case{"no frames", 2}, Case{"nan angle", 2}, Case{"huge angle", 0},
        Case{"radius too large", 21}, Case{"switch 0", 5}, Case{"switch 101", 22}, Case{"switch 102", 23}}) {
    const std::string n = c.name;
    TubingWatch watch;
    BLXITubingOperator_var op = Create();
    AlongTheAxis(op);
    if (n == "no guide") op->SetGuide(BLXBody_var(), 0.0, 1.0);
    if (n == "no frames") op->SetMovingFrames(Body({}));
    if (n == "nan angle") op->SetArcAngles(std::nan(""), 1.0);
    // 1e300 is finite, so it is normalised and the run succeeds; the NaN above stops the run with
    // state 2 before the kernel.
    if (n == "huge angle") op->SetArcAngles(1e300, 0.5);
    // A radius of -1 passes the operator's early checks and is refused by the kernel, hence state
    // 21 with one kernel run.
    if (n == "radius too large") op->SetTubeRadius(-1.0);
    // The failure is armed after the setup and just before Run. Numbers 0, 101 and 102 must come
    // back as states 5, 22 and 23.
    if (n == "switch 0") KorBtTubing::set_next_failure(0);
    if (n == "switch 101") KorBtTubing::set_next_failure(101);
    if (n == "switch 102") KorBtTubing::set_next_failure(102);
    BLXAssertionRecorder hooks;
    EXPECT_EQ(Base(op)->Run(), c.state) << c.name;
    TubingError e = DRXAdopt(Base(op)->GetState());
    // State 2 is given before the kernel is called. States from 5 upwards translate a kernel
    // error, so they imply a run.
    const bool kernelRan = c.state == 0 || c.state >= 5;
    EXPECT_EQ(watch.seen.runs, kernelRan ? 1 : 0) << c.name;
    DRXRawColldouble values;
    DRXListValDRXMathPoint positions;
    if (!kernelRan) {
      EXPECT_EQ(op->GetDeviationCircular(values, positions), -1.0) << c.name;
      EXPECT_EQ(op->GetLocalPlane(), nullptr) << c.name;
    }
  }
}
}  // namespace
