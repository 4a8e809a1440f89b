// The first-generation patch-from-curves operator through the component
// runtime: defaults and fields before a run, the surface of the second
// generation from the same curves (confirmed by the test library's own
// measurement), the transitions as the kernel receives them, the alternative
// never written back, and the failure table (each failing step ends the run).
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIPatchFromCurvesOperator.h"
#include "BLXKorBody.h"
#include "BLXPatchFromCurvesParameters.h"
#include "DRXMath.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"
#include "KorCgTestContinuity.h"
#include "KorPatchFromCurves.h"
#include "KorPatchFromCurves2.h"

using namespace BLXBodyFixtures;

namespace {
using PfcError = DRX_var<DRXError>;

// The corners do not lie in one plane: the plane through the first three has height 0.5 at x = 0,
// y = 2, where the fourth corner has 0.2. The patch is therefore truly curved, and a flat face
// cannot pass the comparison.
const Kor3dPoint kPfcQuad[4] = {{0, 0, 0}, {3, 0, 0.5}, {3, 2, 1}, {0, 2, 0.2}};

class PatchFromCurvesModule : public ::testing::Test {
 protected:
  // With -1 no version is stored and the operator runs as head version; any other value is stored
  // as given, also one that the table refuses, such as 9. The result is null when creation fails.
  BLXIPatchFromCurvesOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXPatchFromCurvesParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIPatchFromCurvesOperator, op, f, &topData)) || !op) return nullptr;
    return BLXIPatchFromCurvesOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIPatchFromCurvesOperator* op) { return BLXITopologicalOperator_var(op); }

  // The quadrilateral's sides, shuffled, in one body.
  BLXBody_var Curves() {
    auto* container = new KorBtContainer();
    // Side 2 comes first and side 0, which shares no corner with it, second. The operator
    // therefore has to find the boundary order itself.
    const int order[4] = {2, 0, 3, 1};
    // The second argument is the vector from start to end, not the end point. The modulo closes
    // the loop: side 3 runs from corner 3 back to corner 0.
    for (int k : order) container->add_member(new KorCgLine(kPfcQuad[k], kPfcQuad[(k + 1) % 4] - kPfcQuad[k]));
    DRXGeoFactory_var f(factory);
    BLXBody_var body;
    // The call gets its own pointer variable, so that `container` still holds the address for the
    // cleanup when the creation fails.
    KorBtContainer* handed = container;
    if (FAILED(BLXCreateBodyFromContainer(f, handed, body))) KorBt_destroy_container(container);
    return body;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// Reading before a run is silent, whereas an index outside 1 to 4 raises one assertion, hence the
// count of 2 for edge 0 and transition 5. The G2 getter has to return -1.0 and not -100, since the
// marker for "no value" must not be scaled to percent.
TEST_F(PatchFromCurvesModule, DefaultsAndFieldsBeforeARun) {
  BLXIPatchFromCurvesOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(*Base(op)->GetOperatorId(), "BLXCLAKorPatchFromCurves");
  EXPECT_EQ(Base(op)->GetStoredVersion(), 8);
  EXPECT_EQ(op->GetTransition(1), 1);
  BLXAssertionRecorder hooks;
  for (int edge = 1; edge <= 4; ++edge) EXPECT_EQ(op->GetG2DeviationEdge(edge), -1.0);
  EXPECT_EQ(hooks.Count(), 0);
  EXPECT_EQ(op->GetG0DeviationEdge(0), -1.0);
  EXPECT_EQ(op->GetTransition(5), 0);
  EXPECT_EQ(hooks.Count(), 2);
}

TEST_F(PatchFromCurvesModule, SameCurvesGiveTheSecondGenerationsSurface) {
  BLXIPatchFromCurvesOperator_var op = Create();
  BLXBody_var curves = Curves();
  op->SetCurves(curves);
  op->SetTransition(1, 1);
  op->SetTransition(2, 2);
  op->SetTransition(3, 3);
  op->SetTransition(4, 1);
  op->SetAlternative(2);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  // The operator counts transitions from 1 and the kernel from 0, so the values 1, 2, 3, 1 set
  // above arrive as 0, 1, 2, 0. The record belongs to the kernel class, not to an instance, and
  // has to be read before another run replaces it.
  int received[4];
  KorPatchFromCurves::last_transitions(received);
  EXPECT_EQ(received[0], 0);
  EXPECT_EQ(received[1], 1);
  EXPECT_EQ(received[2], 2);
  EXPECT_EQ(received[3], 0);
  EXPECT_EQ(op->GetAlternative(), 2);
  BLXBody_var result;
  ASSERT_EQ(base->GetResult(result), S_OK);
  const KorBrFace* face = BLXGetBodyFirstFace(result);
  ASSERT_NE(face, nullptr);

  // The second generation's kernel on the same four lines in boundary order.
  KorBtContainer edges[4], supports[4], out, temporary;
  // These sides are added in boundary order, one container per edge, and the support containers
  // stay empty. The reference surface thus does not depend on any sorting of curves.
  for (int k = 0; k < 4; ++k) edges[k].add_member(new KorCgLine(kPfcQuad[k], kPfcQuad[(k + 1) % 4] - kPfcQuad[k]));
  KorPatchFromCurves2 second(1, 3, nullptr, &out, &temporary, &edges[0], &edges[1], &edges[2], &edges[3], &supports[0],
                             &supports[1], &supports[2], &supports[3]);
  const int none[4] = {0, 0, 0, 0};
  const bool off[4] = {false, false, false, false};
  double g0[4], g1[4], t1[4], d[4][4];
  Kor3dPoint corners[4], p[4][4];
  int alternative = 0, error = 0;
  // The consistency check precedes make_result, in the same order as in the second-generation
  // plug-in.
  ASSERT_TRUE(second.input_consistent(none, off, off, true, g0, g1, t1, corners, alternative, false, error));
  ASSERT_TRUE(second.make_result(d[0], d[1], d[2], d[3], p[0], p[1], p[2], p[3]).ok());
  EXPECT_LT(KorCgTest_surface_distance(*face->geometry(), *second.result_surface(), 7), 1e-6);
  for (int edge = 1; edge <= 4; ++edge) EXPECT_LT(op->GetG0DeviationEdge(edge), 1e-6);
}

TEST_F(PatchFromCurvesModule, EachFailingStepEndsTheRun) {
  {  // no curves: the input check
    BLXIPatchFromCurvesOperator_var op = Create();
    EXPECT_EQ(Base(op)->Run(), 2);
    PfcError e = DRXAdopt(Base(op)->GetState());
  }
  {  // curves that do not chain: the consistency check
    BLXIPatchFromCurvesOperator_var op = Create();
    auto* container = new KorBtContainer();
    container->add_member(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)));
    // The lines run from (0,0,0) to (1,0,0) and from (5,5,0) to (6,5,0), so no end points meet.
    // Two curves are enough for the input check, which leaves the refusal to the consistency
    // check; its code is also 2, and the deviation fields stay at -1.0.
    container->add_member(new KorCgLine(Kor3dPoint(5, 5, 0), Kor3dVector(1, 0, 0)));
    DRXGeoFactory_var f(factory);
    BLXBody_var body;
    ASSERT_EQ(BLXCreateBodyFromContainer(f, container, body), S_OK);
    op->SetCurves(body);
    EXPECT_EQ(Base(op)->Run(), 2);
    PfcError e = DRXAdopt(Base(op)->GetState());
    EXPECT_EQ(op->GetG0DeviationEdge(1), -1.0);
  }
  {  // a kernel failure
    BLXIPatchFromCurvesOperator_var op = Create();
    BLXBody_var curves = Curves();
    op->SetCurves(curves);
    // The failure is armed on the kernel class before the run. The curves themselves are good, so
    // the run passes the consistency check and fails only in make_result.
    KorPatchFromCurves::set_next_result_failure();
    EXPECT_EQ(Base(op)->Run(), 5);
    PfcError e = DRXAdopt(Base(op)->GetState());
  }
  {  // an unknown stored version: the component check
    // The recorder is created before the operator, so that it covers the assertion for version 9
    // at whatever point the component is registered.
    BLXAssertionRecorder hooks;
    BLXIPatchFromCurvesOperator_var op = Create(9);
    BLXBody_var curves = Curves();
    op->SetCurves(curves);
    EXPECT_EQ(Base(op)->Run(), 4);
    PfcError e = DRXAdopt(Base(op)->GetState());
  }
  {  // the result not taken: the output check
    BLXIPatchFromCurvesOperator_var op = Create();
    BLXBody_var curves = Curves();
    op->SetCurves(curves);
    ASSERT_EQ(Base(op)->Run(), 0);
    // The first result was never fetched with GetResult, so the second run stops at the output
    // check, before the curves are looked at again.
    EXPECT_EQ(Base(op)->Run(), 3);
    PfcError e = DRXAdopt(Base(op)->GetState());
  }
}
}  // namespace
