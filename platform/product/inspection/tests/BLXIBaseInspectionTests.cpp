// The inspection factory's table and refusals, and the base's factory slot.
#include <gtest/gtest.h>

#include "BLXIBaseInspection.h"
#include "DRXComponentRuntime.h"

namespace {

// Checks how an inspection interface id leads to a component class, and what callers see when that
// lookup or the creation fails. It also checks that a component's factory slot reports failure
// until it is filled. The creation test uses a process-wide failure switch, which it clears again
// before it ends.
TEST(BLXInspectionFactory, EveryInspectionInterfaceHasItsOwnClass) {
  const IID* interfaces[] = {&IID_BLXISurfaceOffset2PreviewInspection,
                             &IID_BLXIShellPositionInspection,
                             &IID_BLXIWirePositionInspection,
                             &IID_BLXISweepPreviewInspection,
                             &IID_BLXIMvfLocalPlaneInspection,
                             &IID_BLXIPatchFromPatchesPreviewInspection,
                             &IID_BLXIDiffVectorInspection,
                             &IID_BLXINormalAlignmentInspection,
                             &IID_BLXIFacePositionInspection};
  std::vector<CLSID> seen;
  for (const IID* itf : interfaces) {
    const CLSID* cls = BLXInspectionClassFor(*itf);
    ASSERT_NE(cls, nullptr);
    // Compares each class with those already seen, so two interfaces sharing one class would fail
    // here.
    for (const CLSID& other : seen) EXPECT_FALSE(other == *cls);
    seen.push_back(*cls);
  }
  // The base interface has no class of its own, which makes it the unknown interface of the next
  // test.
  EXPECT_EQ(BLXInspectionClassFor(IID_BLXIBaseInspection), nullptr);
}

TEST(BLXInspectionFactory, UnknownInterfaceOrFailedCreationLeavesANullHandle) {
  BLXIBaseInspection_var out;
  EXPECT_EQ(BLXCreateBaseInspectionWithoutGeoFactory(IID_BLXIBaseInspection, out), E_NOINTERFACE);
  EXPECT_FALSE(out);
  DRXFailNextCreateInstance(E_OUTOFMEMORY);
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  EXPECT_EQ(BLXCreateBaseInspection(IID_BLXIShellPositionInspection, out, factory), E_OUTOFMEMORY);
  // Clears the switch so that a forced failure cannot leak into later tests.
  DRXClearCreateInstanceSwitches();
  EXPECT_FALSE(out);
}

// A component made here, to check the base's factory slot.
class BLXFactorySlotProbe : public BLXBaseInspection {};

TEST(BLXBaseInspection, GetFactoryFailsUntilOneIsGiven) {
  DRX_var<BLXFactorySlotProbe> probe = DRXAdopt(new BLXFactorySlotProbe);
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  // Starts out filled, so the null check below proves that the failing call clears the handle.
  DRXGeoFactory_var got = factory;
  EXPECT_EQ(probe->GetFactory(got), E_FAIL);
  EXPECT_FALSE(got);
  probe->SetFactory(factory);
  EXPECT_EQ(probe->GetFactory(got), S_OK);
  EXPECT_EQ(got.get(), factory.get());
}

}  // namespace
