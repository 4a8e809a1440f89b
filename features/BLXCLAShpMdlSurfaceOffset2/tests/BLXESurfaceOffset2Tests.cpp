// The surface-offset feature classes: answers of the sub-features and the
// main feature, boundary directions of the variable feature, deletion rules,
// variants and the test of the older modelling.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXSurfaceOffset2TestSupport.h"
#include "KorBrWire.h"

using namespace BLXSurfaceOffset2Test;
namespace A = BLXSurfaceOffset2Attributes;

TEST(SurfaceOffset2Features, SubFeaturesAnswerVisibilityDescriptionAndDeviation) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2);
  BLXESurfaceOffset2 view(feature);
  EXPECT_EQ(view.GetVisibilityState(5), 0);
  Access(feature)->SetBoolAttrib(A::CreateOneOutputPerInputElement, 0, &IID_BLXISurfaceOffset2Shared);
  EXPECT_EQ(view.GetVisibilityState(0), 1);
  int index = -1;
  const GUID* component = nullptr;
  EXPECT_EQ(view.GetMultiSelElementAttributeId(1, index, component), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(*component, IID_BLXISurfaceOffset2);
  EXPECT_EQ(view.GetMultiSelElementAttributeId(2, index, component), E_FAIL);
  BLXIResultDescription_var description(static_cast<DRXBaseUnknown*>(feature));
  DRXUnicodeString text;
  int may = 0;
  description->GetResultTypeDescription(text);
  description->MayResultBeMultidimensional(may);
  EXPECT_EQ(text.str(), "Surface");
  EXPECT_EQ(may, 1);

  BLXIDeviation_var deviation(static_cast<DRXBaseUnknown*>(feature));
  Access(feature)->SetParmLengthAttrib(A::DeviationValue, 0.003, nullptr);
  DRXCkeParm_var parameter;
  double value = 7.0;
  int kind = 7;
  ASSERT_EQ(deviation->GetMaxDeviation(0, parameter, value, kind), S_OK);
  EXPECT_TRUE(parameter);
  EXPECT_EQ(value, 0.0);  // the deviation comes as the parameter
  EXPECT_EQ(kind, 1);
  std::vector<DRXMathPoint> points;
  BLXListOfParm parameters;
  BLXAssertionRecorder hooks;
  EXPECT_LT(deviation->GetGraphicalDeviations(0, points, parameters, kind), 0);  // no position yet
  Access(feature)->SetPointAttrib(A::DeviationPosition, DRXMathPoint(1, 2, 3), nullptr);
  EXPECT_EQ(deviation->GetGraphicalDeviations(0, points, parameters, kind), S_OK);
  EXPECT_EQ(points.size(), 1u);
  EXPECT_EQ(deviation->GetMaxDeviation(1, parameter, value, kind), E_FAIL);
  EXPECT_EQ(hooks.CountOf("BLXESurfaceOffset2"), 2);
}

TEST(SurfaceOffset2Features, MainFeatureReportsItsValueWithoutParameter) {
  Part part;
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  Access(main)->SetParmLengthAttrib(A::ResMaxDeviation, 0.25, nullptr);
  BLXIDeviation_var deviation(static_cast<DRXBaseUnknown*>(main));
  DRXCkeParm_var parameter;
  double value = 0.0;
  int kind = 0;
  ASSERT_EQ(deviation->GetMaxDeviation(0, parameter, value, kind), S_OK);
  EXPECT_FALSE(parameter);
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_EQ(deviation->GetMaxDeviation(1, parameter, value, kind), E_FAIL);
}

TEST(SurfaceOffset2Features, VariableSurfaceFillsBothDirectionsForAnEqualIdentifier) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2Variable);
  BLXIAttributeAccess_var a = Access(feature);
  const GUID elsewhere = IID_BLXISurfaceOffset2Variable;  // equal value, another address
  ASSERT_EQ(a->SetSpecObjAttrib(A::Surface, part.Datum(), &elsewhere), S_OK);
  DRXBaseUnknown_var u, v;
  a->GetSpecObjAttrib(A::BoundaryUDirection, u, &elsewhere, 1, nullptr);
  a->GetSpecObjAttrib(A::BoundaryVDirection, v, &elsewhere, 1, nullptr);
  ASSERT_TRUE(u && v);
  DRXSpecObject* uRef = BLXGetSpecObject(u);
  DRXSpecObject* vRef = BLXGetSpecObject(v);
  EXPECT_EQ(uRef->GetOwner(), part.Datum());
  EXPECT_FALSE(uRef->IsSameCell(vRef));
  // The variable build depends on the directions, the directions on the datum.
  std::vector<DRXSpecObject*> inputs;
  BLXESurfaceOffset2VariableBuild(feature).ListBuildInputs(feature, inputs);
  EXPECT_EQ(inputs.size(), 3u);

  // A surface without a face: written, but no directions and a failure.
  DRXBody* wireBody = part.Document()->AddBody("Wire");
  wireBody->AddMember(KorBrTest_make_isoparametric_wire(FirstSurface(part.Datum()->GetGeometry()), 1, 0.5));
  DRXSpecObject* wire = part.Model()->CreateDatum(wireBody);
  EXPECT_EQ(a->SetSpecObjAttrib(A::Surface, wire, nullptr), E_FAIL);
  DRXBaseUnknown_var surface, still;
  a->GetSpecObjAttrib(A::Surface, surface, nullptr, 1, nullptr);
  a->GetSpecObjAttrib(A::BoundaryUDirection, still, nullptr, 1, nullptr);
  EXPECT_EQ(BLXGetSpecObject(surface), wire);
  EXPECT_EQ(BLXGetSpecObject(still), uRef);
}

TEST(SurfaceOffset2Features, ElementsOfAMainFeatureCannotBeDeletedAlone) {
  Part part;
  DRXSpecObject* alone = part.NewFeature(IID_BLXISurfaceOffset2);
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  Access(main)->SetListOfSpecObjAttrib(A::Surfaces, {DRXBaseUnknown_var(part.Datum())}, &IID_BLXISurfaceOffset2Main);
  BLXListOfSpecObj subs;
  Access(main)->GetListOfSpecObjAttrib(A::Surfaces, subs, &IID_BLXISurfaceOffset2Main, 1);
  ASSERT_EQ(subs.size(), 1u);
  struct Row {
    DRXSpecObject* feature;
    int allowed;
    bool message;
    bool oldModelling;
  };
  const Row rows[] = {{alone, 1, false, false}, {BLXGetSpecObject(subs[0]), 0, true, true}};
  for (const Row& r : rows) {
    DRXICCPable_var ccp(static_cast<DRXBaseUnknown*>(r.feature));
    int allowed = -1;
    DRXUnicodeString message;
    ASSERT_EQ(ccp->CanBeDeleted({}, allowed, message), S_OK);
    EXPECT_EQ(allowed, r.allowed);
    EXPECT_EQ(!message.str().empty(), r.message);
    ccp->CanBeCopied({}, allowed, message);
    EXPECT_EQ(allowed, 1);
    EXPECT_EQ(BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(r.feature), r.oldModelling);
  }
  EXPECT_FALSE(BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(nullptr));
}

TEST(SurfaceOffset2Features, SubFeatureTypesOfferTwoVariants) {
  Part part;
  BLXIGSMMultiSelVariant_var variants(static_cast<DRXBaseUnknown*>(part.NewFeature(IID_BLXISurfaceOffset2)));
  ASSERT_TRUE(variants);
  int count = 0;
  variants->GetNumberOfVariants(count);
  EXPECT_EQ(count, 2);
  const GUID* component = nullptr;
  EXPECT_EQ(variants->GetVariantComponent(2, component), S_OK);
  EXPECT_EQ(*component, IID_BLXISurfaceOffset2Variable);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(variants->GetVariantComponent(3, component), E_FAIL);
  EXPECT_EQ(component, nullptr);
  EXPECT_EQ(hooks.Count(), 1);
}
