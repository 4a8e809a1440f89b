// Tests of the operation interfaces that no operator module of this system
// serves: their own methods take the slots right after those of DRXBaseUnknown
// in their numbered order, and a module outside the system's operators (the
// outside test operator module) is created through the operator factory and
// called through each of them.
#include "BLXOperatorInterfaces.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXFakeOperator.h"
#include "BLXOutsideOperations.h"
#include "BLXVirtualSlot.h"

namespace {
template <class C, class F>
std::ptrdiff_t VirtualSlot(F C::*method) {
  return BLXVirtualSlot(method);
}

// The first slot a class deriving from DRXBaseUnknown adds.
struct FirstOwnSlotProbe : DRXBaseUnknown {
  virtual void FirstOwnSlot() {}
};
std::ptrdiff_t FirstOwnSlot() {
  return VirtualSlot(&FirstOwnSlotProbe::FirstOwnSlot);
}

struct OutsideOperation {
  std::string name;
  int row;
  int count;  // methods of its own
  const IID* iid;
  bool abstract;
  // Slots of OperationMethod01, OperationMethod02, ... in that order.
  std::vector<std::ptrdiff_t> slots;
  // Calls OperationMethod01, OperationMethod02, ... in that order on what the
  // object answers for the interface; empty when it does not answer it.
  std::function<std::vector<HRESULT>(BLXITopologicalOperator*)> callAll;
};

#define BLX_SLOT_OF(nn) VirtualSlot(&Itf::OperationMethod##nn),
#define BLX_CALL(nn) itf->OperationMethod##nn(),
#define BLX_OUTSIDE_ROW(Op, count)                                                       \
  OutsideOperation{#Op,                                                                  \
                   BLXOutside##Op,                                                       \
                   count,                                                                \
                   &IID_BLXI##Op##Operator,                                              \
                   std::is_abstract_v<BLXI##Op##Operator>,                               \
                   [] {                                                                  \
                     using Itf = BLXI##Op##Operator;                                     \
                     return std::vector<std::ptrdiff_t>{BLX_SLOTS_##count(BLX_SLOT_OF)}; \
                   }(),                                                                  \
                   [](BLXITopologicalOperator* op) {                                     \
                     BLXI##Op##Operator_var itf = op;                                    \
                     if (!itf) return std::vector<HRESULT>{};                            \
                     /* braced lists are evaluated left to right */                      \
                     return std::vector<HRESULT>{BLX_SLOTS_##count(BLX_CALL)};           \
                   }},

const std::vector<OutsideOperation>& OutsideOperations() {
  static const std::vector<OutsideOperation> rows = {BLX_OUTSIDE_OPERATIONS(BLX_OUTSIDE_ROW)};
  return rows;
}
#undef BLX_OUTSIDE_ROW
#undef BLX_CALL
#undef BLX_SLOT_OF

TEST(OperationInterfaces, OwnMethodsFollowTheBaseSlotsInTheirNumberedOrder) {
  const std::ptrdiff_t first = FirstOwnSlot();
  ASSERT_GT(first, 0);
  for (const OutsideOperation& op : OutsideOperations()) {
    EXPECT_TRUE(op.abstract) << op.name;
    std::vector<std::ptrdiff_t> expected;
    for (int k = 0; k < op.count; ++k) expected.push_back(first + k);
    EXPECT_EQ(op.slots, expected) << op.name;
  }
}

TEST(OperationInterfaces, NoModuleOfThisSystemServesAnOutsideOperation) {
  if (FakeServesOperatorClasses()) GTEST_SKIP() << "the fake serves every operator class in this process";
  DRXClearCreateInstanceSwitches();
  DRXGeoFactory_var geoFactory = DRXAdopt(new DRXGeoFactory());
  for (const OutsideOperation& op : OutsideOperations()) {
    BLXITopologicalOperator_var created;
    const HRESULT hr = BLXCreateTopologicalOperator(*op.iid, created, geoFactory, nullptr);
    EXPECT_EQ(hr, E_NOTIMPL) << op.name;  // the host's answer when no module serves a class
    EXPECT_FALSE(created) << op.name;
  }
}

class OutsideModule : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeWorld().Reset();
    DRXClearCreateInstanceSwitches();
    ServeOperatorClassesWithFake();
    // The class of each operation hands its creation on to the outside module.
    FakeWorld().creation = BLXFakeCreation::Forward;
    FakeWorld().forwardTo = CLSID_BLXTestOutsideOperator;
  }
  void TearDown() override { DRXClearCreateInstanceSwitches(); }

  DRXGeoFactory_var geoFactory = DRXAdopt(new DRXGeoFactory());
};

TEST_F(OutsideModule, IsCalledThroughEveryMethodOfEachOperationInterface) {
  for (const OutsideOperation& op : OutsideOperations()) {
    FakeWorld().requests.clear();
    BLXAssertionRecorder hooks;
    BLXITopologicalOperator_var created;
    ASSERT_EQ(BLXCreateTopologicalOperator(*op.iid, created, geoFactory, nullptr), S_OK)
        << op.name << ": " << DRXGetCreateInstanceDiagnostic().c_str();
    ASSERT_TRUE(created) << op.name;
    EXPECT_EQ(FakeWorld().requests.size(), 1u) << op.name;
    EXPECT_STREQ(created->GetOperatorId()->c_str(), BLX_TEST_OUTSIDE_OPERATOR_ID) << op.name;
    EXPECT_EQ(hooks.Count(), 0) << op.name;

    std::vector<HRESULT> expected;
    for (int slot = 1; slot <= op.count; ++slot) expected.push_back(BLXOutsideSlotCode(op.row, slot));
    EXPECT_EQ(op.callAll(created), expected) << op.name;
    // The view lives with the operator: the handle still holds the only reference.
    EXPECT_EQ(created->GetRefCount(), 1u) << op.name;
  }
}
}  // namespace
