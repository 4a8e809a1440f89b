// Tests of the overcrowning input/output class: the input test Check() over
// a table of inputs, each differing from a sound one in one respect.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "BLXBodyFixtures.h"
#include "BLXCLAOvercrowning.h"
#include "KorBrTestShapes.h"
#include "KorSb.h"

namespace {
// Checks the input test of the overcrowning class through a minimal concrete operator. Each table
// row applies one change to a freshly prepared sound operator and compares the result of Check()
// with the expected code, 0 for accepted and 2 for refused.
class OvercrowningProbe : public BLXCLAOvercrowning {
 public:
  const DRXString* GetOperatorId() override {
    static const DRXString id("OvercrowningProbe");
    return &id;
  }
  int Run() override { return Check(); }

 protected:
  // The test calls Check() directly, so no component parameters are needed.
  HRESULT AttachOperatorComponentParameters() override { return S_OK; }
  BLXOperatorComponentParameters* CreateOperatorParameters() override { return nullptr; }
};

// One row: the label printed on a mismatch, the change made to the sound input, and the code
// Check() must return.
struct OvercrowningCheckCase {
  const char* name;
  std::function<void(OvercrowningProbe&)> change;
  int expected;
};

TEST(OvercrowningIO, CheckRefusesWhatCannotBeCrowned) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  BLXBody_var reference = BLXBodyFixtures::ShellBody(factory, KorBrTest_make_planar_square(10.0));
  // The order rows pin the upper limit: max_degree() + 1 is accepted and max_degree() + 2 refused,
  // while a low order such as -4 is accepted. The finite border value 0.8 and the zero vector are
  // accepted too, unlike their non-finite counterparts.
  const OvercrowningCheckCase cases[] = {
      {"sound", [](OvercrowningProbe&) {}, 0},
      {"no reference", [](OvercrowningProbe& op) { op.SetReference(BLXBody_var()); }, 2},
      {"a position too many", [](OvercrowningProbe& op) { op.GetCrowningPositions().Append(DRXMathPoint(1, 1, 0)); },
       2},
      {"a vector too many", [](OvercrowningProbe& op) { op.GetCrowningVectors().Append(DRXMathVector(0, 0, 1)); }, 2},
      {"neither positions nor vectors",
       [](OvercrowningProbe& op) {
         // Both lists are emptied together, so their sizes still agree at 0; the rows that append
         // to one list alone leave 2 entries against 1 and are refused.
         op.SetCrowningPositions(DRXListValDRXMathPoint());
         op.SetCrowningVectors(DRXListValDRXMathVector());
       },
       0},
      {"position not finite", [nan](OvercrowningProbe& op) { op.GetCrowningPositions()[1].SetY(nan); }, 2},
      {"vector not finite", [inf](OvercrowningProbe& op) { op.GetCrowningVectors()[1].SetZ(inf); }, 2},
      {"zero vector", [](OvercrowningProbe& op) { op.GetCrowningVectors()[1] = DRXMathVector(0, 0, 0); }, 0},
      {"border value not finite", [nan](OvercrowningProbe& op) { op.SetBorderValue(nan); }, 2},
      {"border value out of range", [](OvercrowningProbe& op) { op.SetBorderValue(0.8); }, 0},
      {"shape not finite", [inf](OvercrowningProbe& op) { op.SetShape(-inf); }, 2},
      {"crowning value not finite", [nan](OvercrowningProbe& op) { op.SetCrowningValue(nan); }, 0},
      {"highest order", [](OvercrowningProbe& op) { op.SetMinOrder(KorSb::max_degree() + 1); }, 0},
      {"order above the highest", [](OvercrowningProbe& op) { op.SetMinOrder(KorSb::max_degree() + 2); }, 2},
      {"order below 2", [](OvercrowningProbe& op) { op.SetMinOrder(-4); }, 0},
  };
  for (const OvercrowningCheckCase& c : cases) {
    // A new operator per row keeps one change from reaching the next, since several changes edit
    // the operator's lists in place.
    DRX_var<OvercrowningProbe> op = DRXAdopt(new OvercrowningProbe);
    op->SetReference(reference);
    // One position and one vector make a matching pair. The rows that write to index 1 change this
    // single entry, as these lists count from 1.
    DRXListValDRXMathPoint positions;
    positions.Append(DRXMathPoint(5, 5, 0));
    DRXListValDRXMathVector vectors;
    vectors.Append(DRXMathVector(0, 0, 1));
    op->SetCrowningPositions(positions);
    op->SetCrowningVectors(vectors);
    // The change must come after the sound values are set, or they would overwrite it.
    c.change(*op);
    EXPECT_EQ(op->Check(), c.expected) << c.name;
  }
}
}  // namespace
