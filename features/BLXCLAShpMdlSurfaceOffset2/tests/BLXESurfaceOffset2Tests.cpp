// The surface-offset feature classes: answers of the sub-features and the
// main feature, boundary directions of the variable feature, deletion rules,
// variants and the test of the older modelling.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXSurfaceOffset2TestSupport.h"
#include "KorBrWire.h"

using namespace BLXSurfaceOffset2Test;
namespace A = BLXSurfaceOffset2Attributes;

// One constant sub-feature is asked through several interfaces in turn, and the attributes written
// along the way stay on it, so the order of the steps matters.
TEST(SurfaceOffset2Features, SubFeaturesAnswerVisibilityDescriptionAndDeviation) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2);
  BLXESurfaceOffset2 view(feature);
  EXPECT_EQ(view.GetVisibilityState(5), 0);
  // The answer for index 0 is read after this switch is turned off, and is then 1.
  Access(feature)->SetBoolAttrib(A::CreateOneOutputPerInputElement, 0, &IID_BLXISurfaceOffset2Shared);
  EXPECT_EQ(view.GetVisibilityState(0), 1);
  int index = -1;
  const GUID* component = nullptr;
  // Identifier 1 maps to index 0 of the feature's own component. Identifier 2 is refused, so a
  // constant sub-feature offers one multi-selection element.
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
  // The start values of 7 differ from the expected 0.0 and 1, so an output that the call leaves
  // unwritten fails the checks below.
  double value = 7.0;
  int kind = 7;
  ASSERT_EQ(deviation->GetMaxDeviation(0, parameter, value, kind), S_OK);
  EXPECT_TRUE(parameter);
  EXPECT_EQ(value, 0.0);  // the deviation comes as the parameter
  EXPECT_EQ(kind, 1);
  std::vector<DRXMathPoint> points;
  BLXListOfParm parameters;
  // The recorder is set up before the refused calls, because the count at the end has to cover
  // them.
  BLXAssertionRecorder hooks;
  EXPECT_LT(deviation->GetGraphicalDeviations(0, points, parameters, kind), 0);  // no position yet
  Access(feature)->SetPointAttrib(A::DeviationPosition, DRXMathPoint(1, 2, 3), nullptr);
  EXPECT_EQ(deviation->GetGraphicalDeviations(0, points, parameters, kind), S_OK);
  EXPECT_EQ(points.size(), 1u);
  // Index 0 is the one deviation a sub-feature has, so index 1 fails.
  EXPECT_EQ(deviation->GetMaxDeviation(1, parameter, value, kind), E_FAIL);
  // The two reports match the two refused calls: the graphical deviation asked without a position
  // and the deviation at index 1.
  EXPECT_EQ(hooks.CountOf("BLXESurfaceOffset2"), 2);
}

// The main feature answers differently from a sub-feature: the stored 0.25 comes back in the value
// and the parameter stays empty, so a caller must look at both outputs.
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

// Writing the surface of a variable feature also fills its U and V boundary directions. The test
// covers both a datum with a face and one without.
TEST(SurfaceOffset2Features, VariableSurfaceFillsBothDirectionsForAnEqualIdentifier) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2Variable);
  BLXIAttributeAccess_var a = Access(feature);
  // Attribute access has to compare identifiers by value. A comparison of addresses would miss
  // this local copy, and the directions would stay empty.
  const GUID elsewhere = IID_BLXISurfaceOffset2Variable;  // equal value, another address
  ASSERT_EQ(a->SetSpecObjAttrib(A::Surface, part.Datum(), &elsewhere), S_OK);
  DRXBaseUnknown_var u, v;
  a->GetSpecObjAttrib(A::BoundaryUDirection, u, &elsewhere, 1, nullptr);
  a->GetSpecObjAttrib(A::BoundaryVDirection, v, &elsewhere, 1, nullptr);
  // Both references are dereferenced below, so the test stops here if either is missing.
  ASSERT_TRUE(u && v);
  DRXSpecObject* uRef = BLXGetSpecObject(u);
  DRXSpecObject* vRef = BLXGetSpecObject(v);
  EXPECT_EQ(uRef->GetOwner(), part.Datum());
  // Both directions belong to the datum but must name different cells, otherwise U and V would
  // coincide.
  EXPECT_FALSE(uRef->IsSameCell(vRef));
  // The variable build depends on the directions, the directions on the datum.
  std::vector<DRXSpecObject*> inputs;
  BLXESurfaceOffset2VariableBuild(feature).ListBuildInputs(feature, inputs);
  EXPECT_EQ(inputs.size(), 3u);

  // A surface without a face: written, but no directions and a failure.
  DRXBody* wireBody = part.Document()->AddBody("Wire");
  // The wire runs along the datum's own surface but brings no face with it, which is what makes
  // the search for directions fail.
  wireBody->AddMember(KorBrTest_make_isoparametric_wire(FirstSurface(part.Datum()->GetGeometry()), 1, 0.5));
  DRXSpecObject* wire = part.Model()->CreateDatum(wireBody);
  // A failure code does not mean that nothing was stored: the surface attribute already holds the
  // wire when the call returns E_FAIL.
  EXPECT_EQ(a->SetSpecObjAttrib(A::Surface, wire, nullptr), E_FAIL);
  DRXBaseUnknown_var surface, still;
  a->GetSpecObjAttrib(A::Surface, surface, nullptr, 1, nullptr);
  a->GetSpecObjAttrib(A::BoundaryUDirection, still, nullptr, 1, nullptr);
  EXPECT_EQ(BLXGetSpecObject(surface), wire);
  // The U direction is still the reference taken from the first datum, so a failed search leaves
  // the earlier direction in place.
  EXPECT_EQ(BLXGetSpecObject(still), uRef);
}

// The same questions go to a feature that stands alone and to one that a main feature created,
// since the answers depend on that ownership.
TEST(SurfaceOffset2Features, ElementsOfAMainFeatureCannotBeDeletedAlone) {
  Part part;
  DRXSpecObject* alone = part.NewFeature(IID_BLXISurfaceOffset2);
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  // Giving the main feature a datum as input makes it create a sub-feature for it. The read below,
  // with 1 as its last argument, returns that sub-feature and not the datum.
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
  // The feature standing alone may be deleted without a message. The sub-feature is refused with a
  // message, and it also counts as older modelling.
  const Row rows[] = {{alone, 1, false, false}, {BLXGetSpecObject(subs[0]), 0, true, true}};
  for (const Row& r : rows) {
    DRXICCPable_var ccp(static_cast<DRXBaseUnknown*>(r.feature));
    int allowed = -1;
    DRXUnicodeString message;
    // The call succeeds in both rows. Whether deletion is allowed is told by the output value, not
    // by the return code.
    ASSERT_EQ(ccp->CanBeDeleted({}, allowed, message), S_OK);
    EXPECT_EQ(allowed, r.allowed);
    EXPECT_EQ(!message.str().empty(), r.message);
    // Copying is allowed for both features, so the restriction concerns deletion alone.
    ccp->CanBeCopied({}, allowed, message);
    EXPECT_EQ(allowed, 1);
    EXPECT_EQ(BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(r.feature), r.oldModelling);
  }
  EXPECT_FALSE(BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(nullptr));
}

// Variants are counted from 1: with two of them, 2 is the last valid number and 3 is the first one
// refused.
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
  // Created after the valid calls, so the single report counted below belongs to the refused one.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(variants->GetVariantComponent(3, component), E_FAIL);
  // The pointer still held the variable component from the call before, so null shows that a
  // refusal clears the output.
  EXPECT_EQ(component, nullptr);
  EXPECT_EQ(hooks.Count(), 1);
}

// The alias is worked out from the name, the stored alias and whether the feature belongs to a
// main feature.
TEST(SurfaceOffset2Features, AliasOfAnOldSubFeatureNamesItsType) {
  Part part;
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  Access(main)->SetListOfSpecObjAttrib(A::Surfaces, {DRXBaseUnknown_var(part.Datum())}, &IID_BLXISurfaceOffset2Main);
  BLXListOfSpecObj subs;
  Access(main)->GetListOfSpecObjAttrib(A::Surfaces, subs, &IID_BLXISurfaceOffset2Main, 1);
  DRXSpecObject* sub = BLXGetSpecObject(subs[0]);
  DRXSpecObject* alone = part.NewFeature(IID_BLXISurfaceOffset2);
  struct Row {
    DRXSpecObject* feature;
    const char* name;
    const char* alias;
    const char* expected;
  };
  // The type is put in front when the name has text before its number: "Offset.3" becomes "Surface
  // Offset.3". "Offset" has no number and ".3" no text before it, so both stay as they are. A
  // stored alias wins over the rule, and a feature standing alone keeps its plain name.
  const Row rows[] = {{sub, "Offset.3", "", "Surface Offset.3"},
                      {sub, "Offset", "", "Offset"},
                      {sub, ".3", "", ".3"},
                      {sub, "Offset.3", "Mine", "Mine"},
                      {alone, "Offset.3", "", "Offset.3"}};
  for (const Row& r : rows) {
    // Four rows share one sub-feature, so the name and the alias are both set again for each row.
    // Otherwise a value would carry over from the row before.
    r.feature->SetName(r.name);
    r.feature->SetAliasName(r.alias);
    DRXIAlias_var alias(static_cast<DRXBaseUnknown*>(r.feature));
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->GetAlias().str(), r.expected) << r.name << " / " << r.alias;
  }
}

// Display properties are checked on a new feature first, then changed, written to a part file and
// read back.
TEST(SurfaceOffset2Features, DisplayPropertiesDefaultAndKeepTheirValues) {
  TempFolder folder;
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2Variable);
  BLXIPropertyAccess_var properties(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_TRUE(properties);
  const unsigned char defaults[] = {1, 1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // 9 is neither of the valid answers, so a property that was not written shows up as a
    // mismatch.
    unsigned char v = 9;
    ASSERT_EQ(properties->GetBoolProperty(i, v), S_OK);
    EXPECT_EQ(v, defaults[i]) << i;
  }
  unsigned char v = 0;
  EXPECT_EQ(properties->GetBoolProperty(4, v), E_FAIL);
  double scale = 0.0;
  properties->GetDoubleProperty(0, scale);
  EXPECT_EQ(scale, 1.0);
  int number = 0;
  EXPECT_EQ(properties->GetDRXLONG32Property(0, number), E_FAIL);  // no long properties
  // Both new values differ from the defaults, 1 against 0 and 2.5 against 1.0. After reloading
  // they can therefore be told from properties that fell back to their defaults.
  ASSERT_EQ(properties->SetBoolProperty(3, 1), S_OK);
  ASSERT_EQ(properties->SetDoubleProperty(0, 2.5), S_OK);
  EXPECT_TRUE(feature->IsUpToDate() == false);  // never built; properties do not rebuild it either way
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*part.Document(), folder.Path("p.DRXPart").c_str(), message)) << message;
  DRX_var<DRXDocument> back = DRXAdopt(DRXReadPartFile(folder.Path("p.DRXPart").c_str(), message));
  ASSERT_TRUE(back) << message;
  // The feature is found in the reloaded model by its identifier, which therefore has to survive
  // writing and reading.
  BLXIPropertyAccess_var again(static_cast<DRXBaseUnknown*>(DRXGetPartModel(back)->Find(feature->GetId())));
  again->GetBoolProperty(3, v);
  again->GetDoubleProperty(0, scale);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(scale, 2.5);
  BLXESurfaceOffset2MainProperty hook(feature);
  std::vector<int> bools;
  BLXAssertionRecorder hooks;
  // No conversion from version 0.0 is offered for the properties: the call fails and leaves one
  // report.
  EXPECT_EQ(hook.ConvertToHeadVersion(0, 0, bools), E_FAIL);
  EXPECT_EQ(hooks.Count(), 1);
}

// A variable sub-feature is taken through the questions that cut and paste asks: which main
// feature it needs, which list it goes into and which components travel with it.
TEST(SurfaceOffset2Features, CutAndPasteCarriesTheSharedComponents) {
  Part part;
  DRXSpecObject* variable = part.NewFeature(IID_BLXISurfaceOffset2Variable);
  DRXIStProtectedCutAndPastable_var ccp(static_cast<DRXBaseUnknown*>(variable));
  ASSERT_TRUE(ccp);
  EXPECT_FALSE(ccp->IsElementOfMainFeature(variable));
  DRXBaseUnknown_var main;
  // The main feature is created from the sub-feature handed in, so a null one is refused below.
  ASSERT_EQ(ccp->CreateMainFeature(variable, main), S_OK);
  EXPECT_STREQ(BLXGetSpecObject(main)->GetInstanceLateType(), "BLXSurfaceOffset2MainLT");
  EXPECT_EQ(ccp->CreateMainFeature(nullptr, main), E_FAIL);
  EXPECT_EQ(ccp->GetPasteMode(), 0);
  BLXListOfInt lists;
  ASSERT_EQ(ccp->GetAllMainSubFeatureListAttribIDs(lists), S_OK);
  // A variable sub-feature names the variable list alone. The list of constant surfaces must not
  // appear here.
  EXPECT_EQ(lists, BLXListOfInt{A::SurfacesVariable});
  ASSERT_EQ(ccp->GetNumberOfCarriedComponents(), 3);
  const GUID* ids[] = {&IID_BLXISurfaceOffset2Shared, &IID_BLXIApproximation, &IID_BLXICellRestructuring};
  // The codes do not follow the order of the components: the second has code 3 and the third code
  // 2. Identifier and code must be moved together when the table changes.
  const int codes[] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(*ccp->GetCarriedComponentId(i), *ids[i]);
    EXPECT_EQ(ccp->GetCarriedComponentCode(i), codes[i]);
    EXPECT_EQ(ccp->GetCarriedComponentFlag(i), 0);
  }
  BLXAssertionRecorder hooks;
  // An index outside 0 to 2 falls back to the first entry and is reported. Index 3 gives the
  // shared component, -1 gives code 1 and 5 gives flag 0, which makes three reports.
  EXPECT_EQ(*ccp->GetCarriedComponentId(3), IID_BLXISurfaceOffset2Shared);
  EXPECT_EQ(ccp->GetCarriedComponentCode(-1), 1);
  EXPECT_EQ(ccp->GetCarriedComponentFlag(5), 0);
  EXPECT_EQ(hooks.CountOf("BLXESurfaceOffset2"), 3);
}
