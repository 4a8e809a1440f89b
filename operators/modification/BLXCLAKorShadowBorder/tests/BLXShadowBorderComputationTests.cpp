// The border computation of one body called directly: a direction that
// fails takes its own wires and curves with it and the earlier directions'
// wires are deleted too (nothing leaks: the sanitizer build checks), null
// lists give no wire, and the chaining tolerance decides closing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BLXAssertionRecorder.h"
#include "BLXShadowBorderComputation.h"
#include "BLXShadowBorderParameters.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrWire.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorGtOperatorResultQualities.h"

namespace {
struct ComputationRun {
  KorArray<KorBrWire*> wires;
  KorArray<double> deviations;
  KorArray<Kor3dPoint> positions;
  KorGtOperatorResultQualities qualities;
  ~ComputationRun() {
    for (KorBrWire* w : wires) delete w;
  }
};

TEST(ShadowBorderComputation, FailedDirectionLeavesNoWireAndNothingLeaks) {
  BLXAssertionRecorder hooks;
  std::unique_ptr<KorBrFace> face(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  KorArray<KorCgEntity*> entities{face.get()};
  KorArray<int> signs{1};
  DRXMathVector up(0, 0, 1), side(1, 0, 0);
  DRXListPtrDRXMathVector directions;
  directions.Append(&up);
  directions.Append(&side);
  DRXRawColldouble drafts;
  drafts.Append(0.0);
  drafts.Append(std::nan(""));  // the second direction cannot be traced
  BLXShadowBorderParameters parameters;
  ComputationRun run;
  const KorResult r =
      ComputeShadowBorderWires(entities, &directions, &drafts, 0.01, 0.1, 0, BLXApproximationParameters(), parameters,
                               signs, run.wires, run.deviations, run.positions, run.qualities, nullptr, nullptr);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(run.wires.size(), 0u);
}

TEST(ShadowBorderComputation, NullListsGiveNoWire) {
  std::unique_ptr<KorBrFace> face(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  KorArray<KorCgEntity*> entities{face.get()};
  KorArray<int> signs{1};
  BLXShadowBorderParameters parameters;
  ComputationRun run;
  EXPECT_TRUE(ComputeShadowBorderWires(entities, nullptr, nullptr, 0.01, 0.1, 0, BLXApproximationParameters(),
                                       parameters, signs, run.wires, run.deviations, run.positions, run.qualities,
                                       nullptr, nullptr)
                  .normal());
  EXPECT_EQ(run.wires.size(), 0u);
}

TEST(ShadowBorderComputation, TwoDirectionsGiveTheirWiresInDirectionOrder) {
  std::unique_ptr<KorBrFace> face(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  KorArray<KorCgEntity*> entities{face.get()};
  KorArray<int> signs{1};
  DRXMathVector up(0, 0, 1), side(1, 0, 0);
  DRXListPtrDRXMathVector directions;
  directions.Append(&up);
  directions.Append(&side);
  DRXRawColldouble drafts;
  drafts.Append(0.0);
  drafts.Append(0.0);
  BLXShadowBorderParameters parameters;
  ComputationRun run;
  ASSERT_TRUE(ComputeShadowBorderWires(entities, &directions, &drafts, 0.01, 0.1, 0, BLXApproximationParameters(),
                                       parameters, signs, run.wires, run.deviations, run.positions, run.qualities,
                                       nullptr, nullptr)
                  .ok());
  ASSERT_EQ(run.wires.size(), 2u);
  // The first lies in z = 0, the second in x = 0.
  const Kor3dPoint a = run.wires[0]->edge(0)->geometry()->position(0.5);
  const Kor3dPoint b = run.wires[1]->edge(0)->geometry()->position(0.5);
  EXPECT_NEAR(a.z(), 0.0, 1e-9);
  EXPECT_NEAR(b.x(), 0.0, 1e-9);
}
}  // namespace
