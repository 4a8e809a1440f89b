// Tests of the patch-from-patches feature model: registration, components and
// defaults, conversion, the shell creator, topology values, selection
// restrictions, deviations and display properties.
#include "BLXAssertionRecorder.h"
#include "BLXGeoUtils.h"
#include "BLXIGSMMultiSel.h"
#include "BLXPatchFromPatchesTestSupport.h"

using namespace BLXPatchFromPatchesTest;

// Checks the feature model through its interfaces and definition tables, without running an
// update. Tests start from a bare feature made by NewFeature, or from one wired by Patch where the
// preparation or the corners matter. Spec object 0 is the preparation and 1 to 4 are the corners,
// an order on which the attribute, selection and topology checks all rest.
// BLXScopedToleranceFailure and BLXAssertionRecorder act for the rest of their scope, so checks of
// normal behaviour have to come before a failure is switched on.
TEST(PatchFromPatches, AnswersItsInterfacesWithThreeComponentsAndItsDefaults) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromPatches);
  ASSERT_NE(feature, nullptr);
  EXPECT_STREQ(feature->GetInstanceLateType(), "BLXPatchFromPatchesLT");
  const IID* answered[] = {&IID_BLXIAttributeAccess, &IID_BLXIPatchFromPatches,
                           &IID_BLXIApproximation,   &IID_BLXIResultDescription,
                           &IID_BLXISelection,       &IID_DRXIReplacable,
                           &IID_BLXIDeviation,       &IID_BLXICellRestructuring,
                           &IID_BLXITopologyValues,  &IID_DRXIBuild,
                           &IID_BLXIPropertyAccess};
  for (const IID* iid : answered) {
    void* out = nullptr;
    EXPECT_EQ(feature->QueryInterface(*iid, &out), S_OK);
    // A successful QueryInterface hands over a reference, which has to be given back here.
    if (out) static_cast<DRXBaseUnknown*>(out)->Release();
  }
  BLXIAttributeAccess_var access = Access(feature);
  int count = 0;
  BLXFeatureAttributeDefinitionComponent** components = nullptr;
  ASSERT_EQ(access->GetComponents(count, components), S_OK);
  ASSERT_EQ(count, 3);
  // The order matters as well as the set: the feature's own component comes first, and the
  // definition checks below take it from index 0.
  EXPECT_EQ(*components[0]->GetComponentId(), IID_BLXIPatchFromPatches);
  EXPECT_EQ(*components[1]->GetComponentId(), IID_BLXIApproximation);
  EXPECT_EQ(*components[2]->GetComponentId(), IID_BLXICellRestructuring);
  BLXFeatureAttributeDefinition* def = components[0]->GetDefinition();
  EXPECT_EQ(def->GetNComponentSelectionSets(), 5);
  // Index 4 is the fourth corner because index 0 holds the preparation.
  EXPECT_STREQ(def->attribute_data_def(BLXAttrDefType::SpecObj, 4, 0, 0)->GetName(), "PatchCorner4");
  auto* prepare =
      dynamic_cast<const BLXSpecObjectAttributeDefData*>(def->attribute_data_def(BLXAttrDefType::SpecObj, 0, 0, 0));
  ASSERT_TRUE(prepare && prepare->GetSubFeatureDefinition());
  EXPECT_EQ(prepare->GetSubFeatureDefinition()->GetArray(), (std::vector<int>{7, 3}));
  // Releases what GetComponents handed out, so the checks through def and prepare have to stand
  // before it.
  BLXDeleteComponents(count, components);

  int extension = 0;
  double g1 = 0.0, hostG1 = 0.0;
  ASSERT_EQ(access->GetIntAttrib(A::G0ExtensionFactor, extension, nullptr), S_OK);
  ASSERT_EQ(access->GetParmAttrib(A::G1ToleranceAngle, g1, nullptr), S_OK);
  ASSERT_EQ(BLXGlobalOptions::GetG1ToleranceForTopologyCreation(hostG1), S_OK);
  EXPECT_EQ(extension, 20);
  // The default follows the host's option and is not a fixed number, so the expected value is
  // asked from the host too.
  EXPECT_NEAR(g1, hostG1, 1e-15);
  // Without the host's G1 tolerance the definition's default stays.
  BLXScopedToleranceFailure failing(1);
  // A second feature is needed because the tolerance is taken over at creation; the first one
  // already holds the host's value. The fallback of 0.02618 rad is about 1.5 degrees.
  DRXSpecObject* other = part.NewFeature(IID_BLXIPatchFromPatches);
  ASSERT_EQ(Access(other)->GetParmAttrib(A::G1ToleranceAngle, g1, nullptr), S_OK);
  EXPECT_NEAR(g1, 0.02618, 1e-15);
}

TEST(PatchFromPatchesDefinition, ConversionAcceptsOnlyMinorVersionsAboveHead) {
  BLXPatchFromPatchesAttributeDefinition def;
  BLXAttributeConversionSlots slots;
  BLXAssertionRecorder hooks;
  EXPECT_EQ(def.ConvertToHeadVersion(nullptr, 1, 0, 1, slots), E_FAIL);
  // The numbers tell the two refusals apart: 132 for a major version other than 0, 138 for minor
  // version 0. They have to follow the numbers used by the definition's assertions.
  EXPECT_TRUE(hooks.Contains("BLXPatchFromPatchesAttributeDefinition", 132));
  EXPECT_EQ(def.ConvertToHeadVersion(nullptr, 0, 0, 1, slots), E_FAIL);
  EXPECT_TRUE(hooks.Contains("BLXPatchFromPatchesAttributeDefinition", 138));
  // Cleared so that the count below covers the accepted conversion alone.
  hooks.Clear();
  EXPECT_EQ(def.ConvertToHeadVersion(nullptr, 0, 3, 1, slots), S_OK);
  EXPECT_EQ(hooks.Count(), 0);
  // Counts do not depend on the stored version.
  EXPECT_EQ(def.n_specobj_attributes(0, 7), 5);
  EXPECT_EQ(def.n_parm_attributes(3, 0), 3);
}

TEST(PatchFromPatchesShellCreator, MakesAPreparationWithTheHostG0OrNothing) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromPatches);
  BLXPfPShellPreprocessingSubFeatureDefinition creator;
  DRXBaseUnknown_var sub;
  ASSERT_EQ(creator.CreateSubFeature(feature, sub), S_OK);
  // Constructing the smart pointer asks the object for the interface, so this proves the kind of
  // sub-feature made.
  ASSERT_TRUE(DRX_var<BLXIPrepareSurfaces>(sub.get()));
  double g0 = 0.0, host = 0.0;
  ASSERT_EQ(BLXIAttributeAccess_var(sub.get())->GetParmAttrib(0, g0, nullptr), S_OK);
  ASSERT_EQ(BLXGlobalOptions::GetG0ToleranceForTopologyCreation(host), S_OK);
  EXPECT_NEAR(g0, host, 1e-15);
  // The creator also has to hang the preparation under the feature it was called for.
  EXPECT_EQ(BLXGetSpecObject(sub)->GetParent(), feature);

  // Taken before the failing call: a creator that gives up must not leave a half-made preparation
  // in the model.
  const std::size_t before = part.Model()->GetObjects().size();
  // Argument 0 makes the G0 tolerance fail, where 1 stood for G1 in the test of the defaults.
  BLXScopedToleranceFailure failing(0);
  BLXAssertionRecorder hooks;
  DRXBaseUnknown_var none;
  EXPECT_TRUE(FAILED(creator.CreateSubFeature(feature, none)));
  EXPECT_TRUE(hooks.Contains("BLXPatchFromPatchesAttributeDefinition", 187));
  EXPECT_EQ(part.Model()->GetObjects().size(), before);
  EXPECT_EQ(creator.CreateSubFeature(nullptr, none), E_FAIL);
}

// One interface serves two owners: the gap is parameter 0 of the preparation, the angle is a
// parameter of the feature itself.
TEST(PatchFromPatchesTopologyValues, GapGoesToThePreparationAngleToTheFeature) {
  Part part;
  DRXSpecObject* feature = part.Patch(part.Pieces());
  ASSERT_NE(feature, nullptr);
  BLXITopologyValues_var values(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_TRUE(values);
  DRXBaseUnknown_var sub;
  ASSERT_EQ(Access(feature)->GetSpecObjAttrib(A::PrepareSurfaces, sub, nullptr, 1, nullptr), S_OK);
  BLXIAttributeAccess_var prepared(sub.get());
  double g0Before = 0.0;
  ASSERT_EQ(prepared->GetParmAttrib(0, g0Before, nullptr), S_OK);

  ASSERT_EQ(values->SetTopologyValue(BLXITopologyValues::AngleTolerance, 0.05), S_OK);
  double g1 = 0.0, g0 = 0.0;
  ASSERT_EQ(Access(feature)->GetParmAttrib(A::G1ToleranceAngle, g1, nullptr), S_OK);
  ASSERT_EQ(prepared->GetParmAttrib(0, g0, nullptr), S_OK);
  EXPECT_NEAR(g1, 0.05, 1e-12);
  // Compared exactly, since writing the angle must leave the preparation's gap untouched.
  EXPECT_EQ(g0, g0Before);
  ASSERT_EQ(values->SetTopologyValue(BLXITopologyValues::GapTolerance, 0.2), S_OK);
  ASSERT_EQ(prepared->GetParmAttrib(0, g0, nullptr), S_OK);
  EXPECT_NEAR(g0, 0.2, 1e-12);

  DRXCkeParm_var parameter;
  // Starts at 7.0 to show that the call resets it to 0.0. The tolerance itself is carried by the
  // returned parameter.
  double value = 7.0;
  ASSERT_EQ(values->GetTopologyValue(BLXITopologyValues::GapTolerance, parameter, value), S_OK);
  ASSERT_TRUE(parameter);
  EXPECT_EQ(value, 0.0);
  ASSERT_EQ(values->GetTopologyValue(BLXITopologyValues::AngleTolerance, parameter, value), S_OK);
  ASSERT_TRUE(parameter);
  EXPECT_NEAR(parameter->GetRealValue(), 0.05, 1e-12);
  EXPECT_EQ(values->GetTopologyValue(static_cast<BLXITopologyValues::ValueKind>(0), parameter, value), E_FAIL);
  // The parameter still held the angle from the call before, so this shows that a refused kind
  // clears it.
  EXPECT_FALSE(parameter);
  EXPECT_EQ(values->SetTopologyValue(static_cast<BLXITopologyValues::ValueKind>(3), 1.0), E_FAIL);

  // A bare feature has no preparation yet, so the gap has no object to be written to or read from.
  DRXSpecObject* bare = part.NewFeature(IID_BLXIPatchFromPatches);
  BLXITopologyValues_var bareValues(static_cast<DRXBaseUnknown*>(bare));
  EXPECT_EQ(bareValues->SetTopologyValue(BLXITopologyValues::GapTolerance, 0.2), E_FAIL);
  EXPECT_EQ(bareValues->GetTopologyValue(BLXITopologyValues::GapTolerance, parameter, value), E_FAIL);
}

TEST(PatchFromPatchesSelection, ACornerBeingSelectedExcludesTheOtherCorners) {
  Part part;
  DRXSpecObject* feature = part.Patch(part.Pieces());
  ASSERT_NE(feature, nullptr);
  BLXISelection_var selection(static_cast<DRXBaseUnknown*>(feature));
  // Collects the restricted objects of one selection set as plain pointers, so that they can be
  // compared with the corners directly.
  auto restricted = [&](int set) {
    BLXListOfSpecObj objects, second;
    EXPECT_EQ(selection->GetObjectSelectionRestrictions(set, objects, second, nullptr), S_OK);
    std::vector<DRXSpecObject*> specs;
    for (const auto& o : objects) specs.push_back(BLXGetSpecObject(o));
    return specs;
  };
  // Set 2 is the second corner, part.Corner(1), so that one is missing from the list and the other
  // three follow in order. Set 0, the preparation, restricts nothing.
  EXPECT_EQ(restricted(2), (std::vector<DRXSpecObject*>{part.Corner(0), part.Corner(2), part.Corner(3)}));
  EXPECT_TRUE(restricted(0).empty());
}

// Type 0 is the surface deviation and type 1 the boundary deviation; 2 is the first index out of
// range.
TEST(PatchFromPatchesDeviations, TwoTypesOfKindOne) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromPatches);
  BLXIDeviation_var deviation(static_cast<DRXBaseUnknown*>(feature));
  int count = 0;
  ASSERT_EQ(deviation->NDeviationTypes(count), S_OK);
  EXPECT_EQ(count, 2);
  // Only the value is set at first, to show that a deviation without its position is not
  // delivered.
  ASSERT_EQ(Access(feature)->SetParmLengthAttrib(A::DeviationValueBoundary, 0.3, nullptr), S_OK);
  std::vector<DRXMathPoint> points;
  BLXListOfParm parameters;
  int kind = -1;
  // No boundary position yet: that failure, nothing appended.
  EXPECT_TRUE(FAILED(deviation->GetGraphicalDeviations(1, points, parameters, kind)));
  EXPECT_TRUE(points.empty());
  ASSERT_EQ(Access(feature)->SetPointAttrib(A::DeviationPositionBoundary, DRXMathPoint(4, 5, 6), nullptr), S_OK);
  ASSERT_EQ(deviation->GetGraphicalDeviations(1, points, parameters, kind), S_OK);
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(points.size(), 1u);
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(points[0].GetZ(), 6.0);
  // Set as a length of 0.3, the value reads 0.0003 on the parameter object, so callers of
  // GetRealValue have to convert.
  EXPECT_NEAR(parameters[0]->GetRealValue(), 0.3e-3, 1e-15);  // held in m
  EXPECT_EQ(deviation->GetGraphicalDeviations(2, points, parameters, kind), E_FAIL);
  // The kind was 1 after the successful call, so 0 shows that the refused type resets it.
  EXPECT_EQ(kind, 0);
  DRXCkeParm_var parameter;
  double value = 3.0;
  ASSERT_EQ(deviation->GetMaxDeviation(1, parameter, value, kind), S_OK);
  EXPECT_EQ(kind, 1);
  // As with the topology values, the plain number comes back as 0.0 and the deviation is in the
  // parameter.
  EXPECT_EQ(value, 0.0);
  EXPECT_TRUE(parameter);
  EXPECT_EQ(deviation->GetMaxDeviation(2, parameter, value, kind), E_FAIL);
  EXPECT_FALSE(parameter);
}

TEST(PatchFromPatchesProperties, FiveTrueDisplaysAtHeadOnly) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromPatches);
  BLXIPropertyAccess_var properties(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_EQ(properties->SetDefaults(), S_OK);
  // Indices 0 to 4 are the five displays; 5 is just past the end and has to be refused.
  for (int i = 0; i < 5; ++i) {
    unsigned char value = 0;
    ASSERT_EQ(properties->GetBoolProperty(i, value), S_OK);
    EXPECT_EQ(value, 1);
  }
  unsigned char value = 0;
  EXPECT_EQ(properties->GetBoolProperty(5, value), E_FAIL);
  // The tables need no feature behind them, so null is enough here.
  const BLXEPatchFromPatchesProperty table(nullptr);
  EXPECT_STREQ(table.bool_property_names_as_array(0, 0)[3], "DisplayDeviationSurface");
  // Only version 0.0 is known: a newer minor version has no properties, and another major version
  // has no name table.
  EXPECT_EQ(table.n_bool_properties(0, 1), 0);
  EXPECT_EQ(table.bool_property_names_as_array(1, 0), nullptr);
  BLXEPatchFromPatchesProperty hook(nullptr);
  std::vector<int> bools;
  EXPECT_EQ(hook.ConvertToHeadVersion(0, 0, bools), S_OK);
  // The list went in empty, so the conversion itself fills in the five true values.
  EXPECT_EQ(bools, std::vector<int>(5, 1));
  EXPECT_EQ(hook.ConvertToHeadVersion(0, 1, bools), E_FAIL);
  // Stored with a version it does not know: not read.
  feature->SetComponentVersion(IID_BLXIPropertyAccess, DRXComponentVersion{0, 1, 1});
  // The same read succeeded above, so the changed component version alone makes it fail.
  EXPECT_EQ(properties->GetBoolProperty(0, value), E_FAIL);
}
