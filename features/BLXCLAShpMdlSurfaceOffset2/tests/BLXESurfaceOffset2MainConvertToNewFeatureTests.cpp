// The conversion of an old main feature into a multi-selection of elements,
// and the two switches read from "WKTR19HF10SurfaceOffset" once per process
// (checked in child processes of their own).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// For each corner of the input's face (in the order of the surface's
// parameter box), the distance to the nearest corner of the feature's result;
// empty without a result.
std::vector<double> CornerOffsets(const DRXSpecObject* feature, const DRXSpecObject* input) {
  const KorCgSurface* result = FirstSurface(feature->GetResult());
  const KorCgSurface* base = FirstSurface(input->GetGeometry());
  if (!result || !base) return {};
  auto corners = [](const KorCgSurface* s) {
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    return std::vector<Kor3dPoint>{s->position(lo), s->position(KorUVPar(hi.u(), lo.v())), s->position(hi),
                                   s->position(KorUVPar(lo.u(), hi.v()))};
  };
  std::vector<double> out;
  for (const Kor3dPoint& p : corners(base)) {
    double nearest = 1e300;
    for (const Kor3dPoint& q : corners(result)) nearest = std::min(nearest, p.distance(q));
    out.push_back(nearest);
  }
  return out;
}

// The designer's corner distances of the old sub-features: 3 mm at every
// corner of the first two, four different ones on the third, whose boundary
// directions are also swapped.
const double kOldCorners[3][4] = {{3.0, 3.0, 3.0, 3.0}, {3.0, 3.0, 3.0, 3.0}, {2.0, 3.0, 4.0, 5.0}};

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
    BLXIAttributeAccess_var sub = Access(BLXGetSpecObject(subs[i]));
    sub->SetBoolAttrib(1, 1, &IID_BLXISurfaceOffset2Variable);
    for (int c = 0; c < 4 && i < 3; ++c)
      sub->SetParmLengthAttrib(c, kOldCorners[i][c], &IID_BLXISurfaceOffset2Variable);
  }
  if (subs.size() == 3) {
    BLXIAttributeAccess_var third = Access(BLXGetSpecObject(subs[2]));
    DRXBaseUnknown_var u, v;
    third->GetSpecObjAttrib(A::BoundaryUDirection, u, &IID_BLXISurfaceOffset2Variable, 1, nullptr);
    third->GetSpecObjAttrib(A::BoundaryVDirection, v, &IID_BLXISurfaceOffset2Variable, 1, nullptr);
    third->SetSpecObjAttrib(A::BoundaryUDirection, v, &IID_BLXISurfaceOffset2Variable);
    third->SetSpecObjAttrib(A::BoundaryVDirection, u, &IID_BLXISurfaceOffset2Variable);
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
    // The element's own values come over with the shared ones: flags,
    // corner distances and the boundary directions that order the corners.
    unsigned char flag = 7;
    Access(element)->GetBoolAttrib(1, flag, &IID_BLXISurfaceOffset2Variable);
    EXPECT_EQ(flag, 1);
    double d = 0.0;
    Access(element)->GetParmAttrib(A::OffsetDistanceConstant, d, &IID_BLXISurfaceOffset2Shared);
    EXPECT_DOUBLE_EQ(d, 1.25);
    for (int c = 0; c < 4; ++c) {
      double corner = 0.0;
      Access(element)->GetParmAttrib(c, corner, &IID_BLXISurfaceOffset2Variable);
      EXPECT_DOUBLE_EQ(corner, kOldCorners[i][c]) << c;
    }
    for (int index : {A::BoundaryUDirection, A::BoundaryVDirection}) {
      DRXBaseUnknown_var was, now;
      Access(BLXGetSpecObject(subs[i]))->GetSpecObjAttrib(index, was, &IID_BLXISurfaceOffset2Variable, 1, nullptr);
      Access(element)->GetSpecObjAttrib(index, now, &IID_BLXISurfaceOffset2Variable, 1, nullptr);
      ASSERT_TRUE(was && now);
      EXPECT_TRUE(DRXIMfBRep_var(now.get())->IsSameAs(was)) << index;
    }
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

  // What the old sub-features build, corner by corner, before they go.
  std::vector<std::vector<double>> oldCorners;
  for (std::size_t i = 0; i < 3; ++i) {
    DRXSpecObject* sub = BLXGetSpecObject(subs[i]);
    ASSERT_EQ(sub->Update(), S_OK) << i;
    oldCorners.push_back(CornerOffsets(sub, BLXGetSpecObject(surfaces[i])));
    ASSERT_EQ(oldCorners.back().size(), 4u);
  }

  // Deleting the old feature, as the feature conversion does, keeps the inputs.
  ASSERT_EQ(main->Remove(), S_OK);
  inputs.clear();
  Conv<DRXIGSMMultiSel>(ms)->GetInputs(inputs, 1);
  EXPECT_EQ(inputs.size(), 3u);
  // The converted feature updates whole: its variant templates, which have
  // no input, do not fail it.
  ASSERT_EQ(ms->Update(), S_OK);
  EXPECT_EQ(ms->GetResultStatus(), 1);
  EXPECT_EQ(part.Model()->Update(), S_OK);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    DRXSpecObject* element = BLXGetSpecObject(elements[i]);
    EXPECT_EQ(element->GetResultStatus(), 1);
    // Measured on the result: each corner of the input face lies its
    // designer's distance away from the result's nearest corner (the second
    // corner on the inverted side), with the corners in the order of the old
    // sub-feature's directions: as the old sub-feature built them.
    std::vector<double> measured = CornerOffsets(element, BLXGetSpecObject(surfaces[i]));
    ASSERT_EQ(measured.size(), 4u);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(measured[c], oldCorners[i][c], 1e-3) << i << " corner " << c;
    std::vector<double> wanted(kOldCorners[i], kOldCorners[i] + 4);
    std::sort(measured.begin(), measured.end());
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(measured[c], wanted[c], 1e-3) << i << " corner " << c;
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
