// The matrix configuration and the variant switch of a multi-selection of
// surface-offset elements, including switches that fail part way.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXGSMMultiSelExtensionTestSupport.h"
#include "DRXDictionary.h"

using namespace BLXMultiSelTest;

namespace {
bool IsVariable(DRXSpecObject* e) {
  return std::string(e->GetInstanceLateType()) == "BLXSurfaceOffset2VariableLT";
}
// A constant-offset element that holds no input: its variant cannot take over
// the inputs of a surface-offset element.
class NoInputElement : public BLXESurfaceOffset2 {
 public:
  using BLXESurfaceOffset2::BLXESurfaceOffset2;
  HRESULT GetMultiSelElementAttributeId(int, int&, const GUID*&) override { return E_FAIL; }
};
constexpr const char* kNoInputType = "BLXMultiSelTestNoInputLT";
DRXBaseUnknown* CreateNoInput(DRXBaseUnknown* e) {
  return new NoInputElement(e);
}
DRXBaseUnknown* CreateNoInputConfiguration(DRXBaseUnknown* e) {
  return new BLXTieGSMMultiSelAccessConfiguration<NoInputElement>(e);
}
DRXBaseUnknown* CreateNoInputSelection(DRXBaseUnknown* e) {
  return new BLXFeatureSelection(e);
}
// A late type of the tests only; its registrations stay and concern no other case.
const bool g_noInputRegistered =
    DRXRegisterLateType(kNoInputType) &&
    DRXDictionary::Register(kNoInputType, IID_BLXIAttributeAccess, CreateNoInput) &&
    DRXDictionary::Register(kNoInputType, IID_BLXIGSMMultiSelAccessConfiguration, CreateNoInputConfiguration) &&
    DRXDictionary::Register(kNoInputType, IID_BLXISelection, CreateNoInputSelection);

int ActiveNumber(DRXSpecObject* ms) {
  auto* c = dynamic_cast<BLXEGSMMultiSelMatrixConfiguration*>(As<BLXIMatrixConfiguration>(ms).get());
  return c ? c->GetActiveNumber() : -1;
}
}  // namespace

TEST(GSMMultiSelMatrixConfiguration, VariantTwoRebuildsVariableElementsOnTheSameSurfaces) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1, 2});
  BLXIAttributeAccess_var access = As<BLXIAttributeAccess>(ms);
  ASSERT_EQ(access->SetParmLengthAttrib(A::OffsetDistanceConstant, 1.75, &IID_BLXISurfaceOffset2Shared), S_OK);
  BLXIGSMMultiSelVariantManager_var variants = As<BLXIGSMMultiSelVariantManager>(ms);
  ASSERT_EQ(variants->SetVariant(2), S_OK);
  EXPECT_EQ(ActiveNumber(ms), 2);
  const std::vector<DRXSpecObject*> elements = Elements(ms);
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(Inputs(ms), (std::vector<DRXSpecObject*>{part.Datum(0), part.Datum(1), part.Datum(2)}));
  for (DRXSpecObject* e : elements) {
    EXPECT_TRUE(IsVariable(e));
    EXPECT_DOUBLE_EQ(Distance(e), 1.75);  // the shared value is unchanged
    double d = 0.0;
    As<BLXIAttributeAccess>(e)->GetParmAttrib(3, d, &IID_BLXISurfaceOffset2Variable);
    EXPECT_DOUBLE_EQ(d, 1.75);  // the corners start at the shared distance
    DRXBaseUnknown_var u;
    As<BLXIAttributeAccess>(e)->GetSpecObjAttrib(A::BoundaryUDirection, u, &IID_BLXISurfaceOffset2Variable, 1, nullptr);
    EXPECT_TRUE(u);  // directions derived from the surface
    EXPECT_EQ(e->Update(), S_OK);
    EXPECT_EQ(e->GetResultStatus(), 1);
  }
  double read = 0.0;
  EXPECT_EQ(access->GetParmAttrib(A::OffsetDistanceConstant, read, &IID_BLXISurfaceOffset2Shared), S_OK);
  EXPECT_DOUBLE_EQ(read, 1.75);

  // The same variant again: nothing to do; a third variant does not exist.
  EXPECT_EQ(variants->SetVariant(2), 1);
  EXPECT_EQ(Elements(ms), elements);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(variants->SetVariant(3), E_FAIL);
  EXPECT_EQ(variants->SetVariant(0), E_FAIL);
  EXPECT_EQ(Elements(ms), elements);
  int asked = 7;
  EXPECT_EQ(variants->GetVariant(asked), S_OK);
  EXPECT_EQ(asked, 7);

  // Back to constant offsets.
  ASSERT_EQ(variants->SetVariant(1), S_OK);
  for (DRXSpecObject* e : Elements(ms)) EXPECT_FALSE(IsVariable(e));
  EXPECT_EQ(Inputs(ms).size(), 3u);
}

// A switch that fails once the inputs were removed puts the old variant back
// with every surface (the manager not made, or building nothing).
class GSMMultiSelFailedSwitch : public ::testing::TestWithParam<DRXOMFailPoint> {};

TEST_P(GSMMultiSelFailedSwitch, KeepsEverySurfaceOnTheOldVariant) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1, 2});
  BLXAssertionRecorder hooks;
  DRXOMFailNext(GetParam());
  const HRESULT hr = As<BLXIGSMMultiSelVariantManager>(ms)->SetVariant(2);
  DRXOMClearFailures();
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(ActiveNumber(ms), 1);
  EXPECT_EQ(Inputs(ms), (std::vector<DRXSpecObject*>{part.Datum(0), part.Datum(1), part.Datum(2)}));
  for (DRXSpecObject* e : Elements(ms)) EXPECT_FALSE(IsVariable(e));
  // The multi-selection still switches afterwards.
  EXPECT_EQ(As<BLXIGSMMultiSelVariantManager>(ms)->SetVariant(2), S_OK);
  EXPECT_EQ(Inputs(ms).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Failures, GSMMultiSelFailedSwitch,
                         ::testing::Values(DRXOMFailPoint::GSMCreateManager, DRXOMFailPoint::GSMBuild),
                         [](const auto& info) {
                           return info.param == DRXOMFailPoint::GSMBuild ? std::string("Build")
                                                                         : std::string("CreateManager");
                         });

// The variant templates beside the elements have no input: updating the
// multi-selection, in either variant, or the whole part builds every element
// and succeeds, and the templates are never built.
TEST(GSMMultiSelMatrixConfiguration, VariantTemplatesDoNotFailTheUpdate) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0, 1, 2});
  ASSERT_TRUE(ms);
  ASSERT_EQ(
      As<BLXIAttributeAccess>(ms)->SetParmLengthAttrib(A::OffsetDistanceConstant, 1.5, &IID_BLXISurfaceOffset2Shared),
      S_OK);
  for (int variant : {1, 2}) {
    SCOPED_TRACE(variant);
    // As the command does: the offset type first, then the variant.
    ASSERT_EQ(As<BLXIAttributeAccess>(ms)->SetIntAttrib(A::OffsetTypeValue, variant, &IID_BLXISurfaceOffset2Shared),
              S_OK);
    ASSERT_GE(As<BLXIGSMMultiSelVariantManager>(ms)->SetVariant(variant), 0);
    EXPECT_EQ(ms->Update(), S_OK);
    EXPECT_EQ(ms->GetResultStatus(), 1);
    EXPECT_EQ(ms->GetUpdateError(), nullptr);
    const std::vector<DRXSpecObject*> elements = Elements(ms);
    ASSERT_EQ(elements.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(elements[k]->GetResultStatus(), 1) << k;
      EXPECT_LT(OffsetError(elements[k], part.Datum(k), 1.5), 1e-3) << k;
    }
    for (int n : {1, 2}) EXPECT_EQ(Variant(ms, n)->GetResultStatus(), 2) << n;  // never built
    EXPECT_EQ(part.Model()->Update(), S_OK);
    EXPECT_TRUE(ms->IsUpToDate());
  }
}

TEST(GSMMultiSelMatrixConfiguration, InputRefusedByTheNewVariantIsDropped) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0});
  // An edge reference: a constant element holds it, the variable sets refuse it.
  DRXSpecObject* edge = part.Model()->CreateBRepReference(part.Datum(1), 1, 0);
  ASSERT_EQ(As<DRXIGSMMultiSel>(ms)->AddInput(edge, 1), S_OK);
  ASSERT_EQ(Elements(ms).size(), 2u);
  BLXAssertionRecorder hooks;
  ASSERT_EQ(As<BLXIGSMMultiSelVariantManager>(ms)->SetVariant(2), S_OK);
  EXPECT_EQ(Inputs(ms), std::vector<DRXSpecObject*>{part.Datum(0)});
  EXPECT_EQ(hooks.CountOf("BLXEGSMMultiSelMatrixConfiguration", 396), 1);
}

TEST(GSMMultiSelMatrixConfiguration, SwitchWithoutElementsChangesVariantAndManagerOnly) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({});
  DRXIGSMMultiSelManager* before = nullptr;
  As<BLXIMatrixConfiguration>(ms)->GetMultiSelManager(before);
  EXPECT_EQ(As<BLXIGSMMultiSelVariantManager>(ms)->SetVariant(2), S_OK);
  DRXIGSMMultiSelManager* after = nullptr;
  As<BLXIMatrixConfiguration>(ms)->GetMultiSelManager(after);
  EXPECT_NE(before, after);
  EXPECT_EQ(ActiveNumber(ms), 2);
  EXPECT_TRUE(Elements(ms).empty());
}

TEST(GSMMultiSelMatrixConfiguration, ConfigurationIsFilledOnceAndEmptiedByFinishOrTake) {
  Part part;
  DRXSpecObject* ms = part.NewMultiSel({0});
  BLXIMatrixConfiguration_var configuration = As<BLXIMatrixConfiguration>(ms);
  BLXAssertionRecorder hooks;
  BLXListOfSpecObj more = part.Surfaces({3});
  DRXIGSMMultiSelManager* manager = nullptr;
  EXPECT_EQ(configuration->SetConfiguration(more, manager, 1), E_FAIL);  // filled already
  EXPECT_EQ(more.size(), 1u);
  ASSERT_TRUE(Variant(ms, 1) && Variant(ms, 2));
  const int constant = Variant(ms, 1)->GetId(), variable = Variant(ms, 2)->GetId();

  // The commit hands over parameters the template owns (none here: 1).
  EXPECT_GE(configuration->FinishConfiguration(), S_OK);
  EXPECT_FALSE(part.Model()->Find(constant));  // the templates are deleted
  EXPECT_FALSE(part.Model()->Find(variable));
  DRXBaseUnknown_var element;
  EXPECT_EQ(configuration->GetElement(element, 0), E_FAIL);
  EXPECT_EQ(configuration->FinishConfiguration(), 1);
  EXPECT_EQ(configuration->SetActiveElement(1), 1);  // the number stays
  // Without an active element reads through the multi-selection fail.
  double d = 0.0;
  EXPECT_EQ(As<BLXIAttributeAccess>(ms)->GetParmAttrib(A::OffsetDistanceConstant, d, &IID_BLXISurfaceOffset2Shared),
            E_FAIL);

  // An emptied configuration takes a new one; bad numbers are refused.
  DRXSpecObject* a = part.NewFeature(IID_BLXISurfaceOffset2);
  const int aId = a->GetId();
  DRXSpecObject* b = part.NewFeature(IID_BLXISurfaceOffset2Variable);
  BLXListOfSpecObj templates{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(a)),
                             DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(b))};
  ASSERT_EQ(DRXGSMCreateMultiSelManager(manager), S_OK);
  EXPECT_EQ(configuration->SetConfiguration(templates, manager, 3), E_FAIL);
  EXPECT_EQ(configuration->SetConfiguration(templates, manager, 2), S_OK);
  EXPECT_TRUE(templates.empty());
  EXPECT_EQ(manager, nullptr);
  DRXIGSMMultiSelManager* taken = nullptr;
  EXPECT_EQ(configuration->TakeActiveElement(element, taken), S_OK);
  EXPECT_EQ(BLXGetSpecObject(element), b);
  EXPECT_FALSE(part.Model()->Find(aId));
  ASSERT_TRUE(taken);
  taken->Release();
}

TEST(GSMMultiSelMatrixConfiguration, SwitchThatCannotCarryTheInputsIsRefusedBeforeRemovingThem) {
  ASSERT_TRUE(g_noInputRegistered);
  Part part;
  DRXSpecObject* constant = part.NewFeature(IID_BLXISurfaceOffset2);
  DRXSpecObject* other = part.Model()->CreateFeature(kNoInputType, nullptr);
  ASSERT_TRUE(other);
  ASSERT_EQ(As<BLXIAttributeAccess>(other)->SetDefaults(), S_OK);
  DRXSpecObject* ms = DRXGSMCreateMultiSel(part.Model(), constant);
  ASSERT_TRUE(ms);
  other->SetParent(ms);
  BLXListOfSpecObj templates{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(constant)),
                             DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(other))};
  DRXIGSMMultiSelManager* manager = nullptr;
  ASSERT_EQ(DRXGSMCreateMultiSelManager(manager), S_OK);
  ASSERT_EQ(As<BLXIMatrixConfiguration>(ms)->SetConfiguration(templates, manager, 1), S_OK);
  ASSERT_EQ(
      As<BLXIAttributeAccess>(ms)->SetListOfSpecObjAttrib(A::Surface, part.Surfaces({0, 1}), &IID_BLXISurfaceOffset2),
      S_OK);
  const std::vector<DRXSpecObject*> elements = Elements(ms);
  EXPECT_EQ(As<BLXIGSMMultiSelVariantManager>(ms)->SetVariant(2), E_FAIL);
  EXPECT_EQ(ActiveNumber(ms), 1);
  EXPECT_EQ(Elements(ms), elements);
  EXPECT_EQ(Inputs(ms), (std::vector<DRXSpecObject*>{part.Datum(0), part.Datum(1)}));
  // Without inputs there is nothing to lose: the switch goes ahead.
  ASSERT_EQ(As<BLXIAttributeAccess>(ms)->SetListOfSpecObjAttrib(A::Surface, {}, &IID_BLXISurfaceOffset2), S_OK);
  EXPECT_EQ(As<BLXIGSMMultiSelVariantManager>(ms)->SetVariant(2), S_OK);
}
