// The isoline operator through the component runtime: input check table,
// the order of both directions, type 3, non-faces skipped, and the wires with
// their dependency records.
#include <gtest/gtest.h>

#include <ostream>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXIIsolineOperator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "DRXComponentRuntime.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"

using namespace BLXBodyFixtures;

namespace {
using IsolineError = DRX_var<DRXError>;

// Runs the isoline operator as a client would, created by class identifier and driven through its
// interfaces. Create supplies the configuration and geometry factory, Square or the test itself
// supplies input bodies, and the setters choose the isolines before Run. The tests then look at
// the returned state, the wires in the result body and the dependency records. The factory is a
// fixture member because both the operator and the input bodies use it.
class IsolineModule : public ::testing::Test {
 protected:
  BLXIIsolineOperator_var Create() {
    void* pointer = nullptr;
    if (FAILED(DRXCreateInstance(CLSID_BLXFactoryAccessKorIsoline, nullptr, 0, IID_BLXIIsolineOperator, &pointer)))
      return nullptr;
    BLXIIsolineOperator_var op = DRXAdopt(static_cast<BLXIIsolineOperator*>(pointer));
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    BLXITopologicalOperator_var base(op.get());
    base->SetTopData(&topData);
    DRXGeoFactory_var f(factory);
    base->SetFactory(f);
    return op;
  }
  // Run, GetResult and GetState are called through this interface, the setters through the isoline
  // interface.
  static BLXITopologicalOperator_var Base(BLXIIsolineOperator* op) { return BLXITopologicalOperator_var(op); }
  // The unit square in z = 0 (x = u, y = v) as a shell body.
  void Square(BLXIIsolineOperator* op) {
    DRXListValBLXBody_var inputs;
    inputs.Append(ShellBody(factory, KorBrTest_make_planar_square(1.0)));
    op->SetInputElements(inputs);
  }
  static const KorBtContainer* Wires(const BLXBody* body) { return BLXGetBodyContainer(body); }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
};

// One input and the state Run must return: 0 when the input check accepts it, 2 when it refuses.
struct IsolineCheckCase {
  unsigned char distribution;
  double step;
  int numberU;
  double start;
  int state;
};

void PrintTo(const IsolineCheckCase& c, std::ostream* os) {
  *os << "distribution " << int(c.distribution) << " step " << c.step << " number " << c.numberU << " start "
      << c.start;
}

// IsolineModule already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class IsolineChecks : public IsolineModule, public ::testing::WithParamInterface<IsolineCheckCase> {};

TEST_P(IsolineChecks, InputCheckGivesTheState) {
  const IsolineCheckCase& c = GetParam();
  BLXIIsolineOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  Square(op);
  op->SetUseDistribution(c.distribution);
  op->SetDistributionParam(c.step);
  op->SetNumberU(c.numberU);
  op->SetRelParamVStart(c.start);
  EXPECT_EQ(Base(op)->Run(), c.state);
  IsolineError e = DRXAdopt(Base(op)->GetState());
}

// The rows show that only the values of the chosen mode are checked: a step of 0.0 is refused with
// distribution but accepted by number. They also mark the limits, with 10000 isolines accepted and
// 10001 refused, and a positive step of 1e-6 still too small. NaN is refused both as step and as
// start.
INSTANTIATE_TEST_SUITE_P(
    Table, IsolineChecks,
    ::testing::Values(IsolineCheckCase{1, 0.25, 1, 0.0, 0}, IsolineCheckCase{1, 0.0, 1, 0.0, 2},
                      IsolineCheckCase{1, -0.1, 1, 0.0, 2}, IsolineCheckCase{1, std::nan(""), 1, 0.0, 2},
                      IsolineCheckCase{1, 1e-6, 1, 0.0, 2}, IsolineCheckCase{0, 0.0, 10000, 0.0, 0},
                      IsolineCheckCase{0, 0.1, 10001, 0.0, 2}, IsolineCheckCase{0, 0.1, 1, std::nan(""), 2}));

TEST_F(IsolineModule, BothDirectionsInTheirOrder) {
  for (unsigned char distribution : {0, 1}) {
    BLXIIsolineOperator_var op = Create();
    Square(op);
    op->SetIsolineType(2);
    op->SetUseDistribution(distribution);
    // Start and end are both 0.5 below, so the distribution yields a single isoline per direction
    // whatever the positive step. Both modes thus give two wires, and the first one shows which
    // direction ran first.
    op->SetDistributionParam(1.0);
    op->SetRelParamUStart(0.5);
    op->SetRelParamVStart(0.5);
    op->SetRelParamUEnd(0.5);
    op->SetRelParamVEnd(0.5);
    ASSERT_EQ(Base(op)->Run(), 0);
    BLXBody_var result;
    ASSERT_EQ(Base(op)->GetResult(result), S_OK);
    const KorBtContainer* wires = Wires(result);
    ASSERT_EQ(wires->size(), 2u);
    const auto* first = KorBrWire::cast(wires->member(0));
    // Fatal, because the wire is dereferenced right after.
    ASSERT_NE(first, nullptr);
    Kor3dPoint a, b;
    ASSERT_TRUE(first->edge(0)->start_point(a) && first->edge(0)->end_point(b));
    // By number the V isolines (constant U: x fixed) come first; with distribution the U isolines.
    if (distribution)
      EXPECT_NEAR(b.y() - a.y(), 0.0, 1e-12);
    else
      EXPECT_NEAR(b.x() - a.x(), 0.0, 1e-12);
  }
}

TEST_F(IsolineModule, UnknownTypeGivesNoCurveAndNoResult) {
  BLXIIsolineOperator_var op = Create();
  Square(op);
  // The operator handles types 0 to 2, so 3 is the first value to reach its default branch.
  op->SetIsolineType(3);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(Base(op)->Run(), 6);
  // Exactly one assertion for the single input face; the operator raises it per face, so a body
  // with more faces would raise more.
  EXPECT_EQ(hooks.CountOf("BLXCLAKorIsoline"), 1);
  IsolineError e = DRXAdopt(Base(op)->GetState());
}

TEST_F(IsolineModule, NonFacesAreSkippedAndEveryWireIsRecorded) {
  BLXIIsolineOperator_var op = Create();
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(1.0));
  DRXListValBLXBody_var inputs;
  // The wire body goes first, so the face must still be found after entities that are skipped.
  inputs.Append(WireBody(factory, square->geometry(), 1, 0.0));
  inputs.Append(ShellBody(factory, KorBrTest_make_planar_square(2.0)));
  op->SetInputElements(inputs);
  // Gives an isoline at each end of the V range and one midway, hence three wires.
  op->SetNumberU(3);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  EXPECT_EQ(Wires(result)->size(), 3u);  // the face's three isolines, nothing of the wire
  // The recorder is reached through the plug-in's own access class, a cross-cast from the operator
  // interface. The operator has to stay alive while it is read.
  auto* access = dynamic_cast<BLXOperatorPluginAccess*>(Base(op).get());
  const KorObjectDependency* recorder = access->GetAdaptor().dependency_recorder();
  // Three wires with three records each make 9, so the separator written for the face is not
  // counted as a record.
  ASSERT_EQ(recorder->n_records(), 9u);  // per wire: its edge, start vertex (1), end vertex (2)
  EXPECT_EQ(recorder->record(0).type, KorObjectDependency::Generation);
  // Within a wire the edge comes first and carries no qualifier; the vertices follow with 1 for
  // the start and 2 for the end.
  EXPECT_FALSE(recorder->record(0).has_qualifier);
  EXPECT_EQ(recorder->record(1).qualifier, 1);
  EXPECT_EQ(recorder->record(2).qualifier, 2);
}
}  // namespace
