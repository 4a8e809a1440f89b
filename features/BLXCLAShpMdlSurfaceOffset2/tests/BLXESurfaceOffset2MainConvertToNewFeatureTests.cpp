// The conversion of an old main feature into a multi-selection of elements,
// and the two switches read from "WKTR19HF10SurfaceOffset" once per process
// (checked in child processes of their own).
#include <gtest/gtest.h>

#include <cstdlib>

#include "BLXGSMMultiSelExtension.h"
#include "BLXSurfaceOffset2TestSupport.h"

using namespace BLXSurfaceOffset2Test;
namespace A = BLXSurfaceOffset2Attributes;

namespace {
// A part with three datum faces beside the first.
struct ConversionPart : Part {
  ConversionPart() {
    for (int k = 1; k <= 2; ++k) {
      DRXBody* body = Document()->AddBody("Datum" + std::to_string(k + 1));
      body->AddMember(KorBrTest_make_shell(DoublyCurvedFace(40.0 + 5.0 * k, 6.0)));
      datums.push_back(Model()->CreateDatum(body));
    }
  }
  BLXListOfSpecObj Surfaces() const {
    BLXListOfSpecObj out{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(Datum()))};
    for (DRXSpecObject* d : datums) out.emplace_back(static_cast<DRXBaseUnknown*>(d));
    return out;
  }
  std::vector<DRXSpecObject*> datums;
};

template <class I>
DRX_var<I> Conv(DRXBaseUnknown* object) {
  return DRX_var<I>(object);
}

// An old main feature of offset type 2 with a variable sub-feature per datum;
// each datum is owned by its sub-feature, as objects made for it are.
DRXSpecObject* OldMainFeature(ConversionPart& part, BLXListOfSpecObj& subs) {
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  BLXIAttributeAccess_var a = Access(main);
  a->SetIntAttrib(A::OffsetTypeValue, 2, &IID_BLXISurfaceOffset2Shared);
  a->SetParmLengthAttrib(A::OffsetDistanceConstant, 1.25, &IID_BLXISurfaceOffset2Shared);
  a->SetListOfSpecObjAttrib(A::SurfacesVariable, part.Surfaces(), &IID_BLXISurfaceOffset2Main);
  a->GetListOfSpecObjAttrib(A::SurfacesVariable, subs, &IID_BLXISurfaceOffset2Main, 1);
  for (std::size_t i = 0; i < subs.size(); ++i) {
    BLXGetSpecObject(part.Surfaces()[i])->SetParent(BLXGetSpecObject(subs[i]));
    Access(BLXGetSpecObject(subs[i]))->SetBoolAttrib(1, 1, &IID_BLXISurfaceOffset2Variable);
  }
  Conv<BLXIPropertyAccess>(main)->SetBoolProperty(3, 1);
  Conv<BLXIPropertyAccess>(main)->SetDoubleProperty(0, 2.5);
  Access(main)->SetBoolAttrib(A::UseBasicSurfaceForVariableOffset, 1, &IID_BLXISurfaceOffset2Shared);
  return main;
}
}  // namespace

TEST(SurfaceOffset2Conversion, VariableMainFeatureBecomesVariantTwoWithPairsInOrder) {
  ConversionPart part;
  BLXListOfSpecObj subs;
  DRXSpecObject* main = OldMainFeature(part, subs);
  ASSERT_EQ(subs.size(), 3u);
  DRXSpecObject* ms = BLXMakeGSMMultiSel(part.NewFeature(IID_BLXISurfaceOffset2));
  ASSERT_TRUE(ms);
  auto* converter = dynamic_cast<BLXESurfaceOffset2MainConvertToNewFeature*>(Conv<BLXIConvertToNewFeature>(main).get());
  ASSERT_TRUE(converter);
  BLXListOfSpecObj replaced, replacing;
  ASSERT_EQ(converter->TransferToNewFeature(main, ms, replaced, replacing), S_OK);

  BLXIMatrixConfiguration_var configuration = Conv<BLXIMatrixConfiguration>(ms);
  auto* matrix = dynamic_cast<BLXEGSMMultiSelMatrixConfiguration*>(configuration.get());
  ASSERT_TRUE(matrix);
  EXPECT_EQ(matrix->GetActiveNumber(), 2);
  std::vector<DRXBaseUnknown_var> elements, inputs;
  Conv<DRXIGSMMultiSel>(ms)->GetElements(elements);
  Conv<DRXIGSMMultiSel>(ms)->GetInputs(inputs, 1);
  ASSERT_EQ(elements.size(), 3u);
  ASSERT_EQ(replaced.size(), 3u);
  ASSERT_EQ(replacing.size(), 3u);
  const BLXListOfSpecObj surfaces = part.Surfaces();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(BLXGetSpecObject(inputs[i]), BLXGetSpecObject(surfaces[i]));
    EXPECT_EQ(BLXGetSpecObject(replaced[i]), BLXGetSpecObject(subs[i]));
    EXPECT_EQ(BLXGetSpecObject(replacing[i]), BLXGetSpecObject(elements[i]));
    DRXSpecObject* element = BLXGetSpecObject(elements[i]);
    EXPECT_STREQ(element->GetInstanceLateType(), "BLXSurfaceOffset2VariableLT");
    // The element's own component is not carried over; the shared one is.
    unsigned char flag = 7;
    Access(element)->GetBoolAttrib(1, flag, &IID_BLXISurfaceOffset2Variable);
    EXPECT_EQ(flag, 0);
    double d = 0.0;
    Access(element)->GetParmAttrib(A::OffsetDistanceConstant, d, &IID_BLXISurfaceOffset2Shared);
    EXPECT_DOUBLE_EQ(d, 1.25);
    // Each surface now belongs to its new element.
    EXPECT_EQ(BLXGetSpecObject(surfaces[i])->GetParent(), element);
  }
  unsigned char basic = 1;
  Access(ms)->GetBoolAttrib(A::UseBasicSurfaceForVariableOffset, basic, &IID_BLXISurfaceOffset2Shared);
  EXPECT_EQ(basic, 0);  // the new feature does not use basic surfaces, whatever the old one held
  unsigned char uv = 0;
  double scale = 0.0;
  Conv<BLXIPropertyAccess>(ms)->GetBoolProperty(3, uv);
  Conv<BLXIPropertyAccess>(ms)->GetDoubleProperty(0, scale);
  EXPECT_EQ(uv, 1);
  EXPECT_DOUBLE_EQ(scale, 2.5);

  // Deleting the old feature, as the feature conversion does, keeps the inputs.
  ASSERT_EQ(main->Remove(), S_OK);
  inputs.clear();
  Conv<DRXIGSMMultiSel>(ms)->GetInputs(inputs, 1);
  EXPECT_EQ(inputs.size(), 3u);
  for (const auto& e : elements) {
    DRXSpecObject* element = BLXGetSpecObject(e);
    ASSERT_EQ(element->Update(), S_OK);
    EXPECT_EQ(element->GetResultStatus(), 1);
  }
}

TEST(SurfaceOffset2Conversion, MainFeatureWithoutSubFeaturesConvertsWithEmptyPairs) {
  ConversionPart part;
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  DRXSpecObject* ms = BLXMakeGSMMultiSel(part.NewFeature(IID_BLXISurfaceOffset2));
  auto* converter = dynamic_cast<BLXESurfaceOffset2MainConvertToNewFeature*>(Conv<BLXIConvertToNewFeature>(main).get());
  ASSERT_TRUE(converter && ms);
  EXPECT_TRUE(converter->IsSubFeatureComponentId(&IID_BLXISurfaceOffset2Variable));
  EXPECT_FALSE(converter->IsSubFeatureComponentId(&IID_BLXISurfaceOffset2Main));
  EXPECT_FALSE(converter->IsSubFeatureComponentId(nullptr));
  BLXListOfSpecObj replaced{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(main))}, replacing;
  EXPECT_EQ(converter->TransferToNewFeature(main, ms, replaced, replacing), S_OK);
  EXPECT_TRUE(replaced.empty());
  EXPECT_TRUE(replacing.empty());
  // A plain feature is no multi-selection: no variant manager.
  EXPECT_EQ(converter->TransferToNewFeature(main, part.NewFeature(IID_BLXISurfaceOffset2), replaced, replacing),
            E_FAIL);
}

// The switches read the variable on their first call only, so each case runs
// in a new process of its own.
class SurfaceOffset2Switches : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

namespace {
[[noreturn]] void UnsetVariableChild() {
  ::unsetenv("WKTR19HF10SurfaceOffset");
  ConversionPart part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2);
  const bool plain = feature && std::string(feature->GetInstanceLateType()) == "BLXSurfaceOffset2LT";
  const bool conversion = BLXCLAShpSurfaceOffset2MainIsConversionSupported();
  ::setenv("WKTR19HF10SurfaceOffset", "1", 1);  // too late: each switch read it once
  const bool ok = plain && !conversion && !BLXCLAShpSurfaceOffset2IsGSMMultiSelSupported(part.Datum()) &&
                  !BLXCLAShpSurfaceOffset2MainIsConversionSupported();
  std::exit(ok ? 0 : 1);
}

[[noreturn]] void SetVariableChild() {
  ::setenv("WKTR19HF10SurfaceOffset", "", 1);
  ConversionPart part;
  bool ok = BLXCLAShpSurfaceOffset2MainIsConversionSupported();
  DRXSpecObject* created = part.NewFeature(IID_BLXISurfaceOffset2);
  ok = ok && created && std::string(created->GetInstanceLateType()) == "GSMMultiSel";
  // A main feature's sub-features stay plain.
  BLXListOfSpecObj subs;
  DRXSpecObject* main = OldMainFeature(part, subs);
  ok = ok && subs.size() == 3 && !BLXCLAShpSurfaceOffset2IsGSMMultiSelSupported(subs[0]) &&
       BLXCLAShpSurfaceOffset2IsGSMMultiSelSupported(part.Datum());
  for (const auto& s : subs)
    ok = ok && std::string(BLXGetSpecObject(s)->GetInstanceLateType()) == "BLXSurfaceOffset2VariableLT";
  DRXBaseUnknown_var converted;
  BLXListOfSpecObj replaced, replacing;
  ok = ok && Conv<BLXIConvertToNewFeature>(main)->InstantiateAndConvertToNewFeature(IID_BLXISurfaceOffset2, converted,
                                                                                    replaced, replacing) == S_OK;
  ok = ok && converted && replacing.size() == 3 && BLXGetSpecObject(converted)->GetParent() == main->GetParent();
  std::exit(ok ? 0 : 1);
}
}  // namespace

TEST_F(SurfaceOffset2Switches, UnsetVariableKeepsTheOlderModelling) {
  EXPECT_EXIT(UnsetVariableChild(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SurfaceOffset2Switches, SetVariableGivesMultiSelectionsAndConvertsMainFeatures) {
  EXPECT_EXIT(SetVariableChild(), ::testing::ExitedWithCode(0), "");
}
