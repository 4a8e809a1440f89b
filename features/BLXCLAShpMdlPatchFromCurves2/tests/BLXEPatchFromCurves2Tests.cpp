// Tests of the patch-from-curves feature class: registration, components,
// sub-feature defaults, deviations, topology values, selection restrictions
// and display properties.
#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXGeoUtils.h"
#include "BLXIGSMMultiSel.h"
#include "BLXPatchFromCurves2TestSupport.h"

using namespace BLXPatchFromCurves2Test;

// Checks what a client finds on a freshly created feature: the interfaces it answers, its
// components in order, and the attribute defaults. The attribute reads pass no component id and
// still reach the values of the major component.
TEST(PatchFromCurves2, AnswersItsInterfacesAndHandsOutFourComponents) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  ASSERT_NE(feature, nullptr);
  EXPECT_STREQ(feature->GetInstanceLateType(), "BLXPatchFromCurves2LT");
  const IID* answered[] = {&IID_BLXIAttributeAccess,   &IID_BLXIPatchFromCurves2,
                           &IID_BLXIApproximation,     &IID_BLXIApproximationCellFusionExtension,
                           &IID_BLXICellRestructuring, &IID_BLXIResultDescription,
                           &IID_BLXISelection,         &IID_DRXIReplacable,
                           &IID_BLXIDeviation,         &IID_BLXITopologyValues,
                           &IID_BLXIPropertyAccess,    &IID_BLXIAdditionalResults};
  for (const IID* iid : answered) {
    void* out = nullptr;
    EXPECT_EQ(feature->QueryInterface(*iid, &out), S_OK);
    // A successful query hands back a counted reference, so it is released at once. The guard is
    // needed because a failed EXPECT does not stop the loop and may leave the pointer null.
    if (out) static_cast<DRXBaseUnknown*>(out)->Release();
  }
  BLXIAttributeAccess_var access = Access(feature);
  int count = 0;
  BLXFeatureAttributeDefinitionComponent** components = nullptr;
  ASSERT_EQ(access->GetComponents(count, components), S_OK);
  // An ASSERT, since the loop below indexes four entries and would run past a shorter array.
  ASSERT_EQ(count, 4);
  const GUID* keys[] = {&IID_BLXIPatchFromCurves2, &IID_BLXIApproximation, &IID_BLXIApproximationCellFusionExtension,
                        &IID_BLXICellRestructuring};
  // The position of each component is checked as well as its presence, so reordering the
  // components breaks this test.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(*components[i]->GetComponentId(), *keys[i]);
    EXPECT_EQ(components[i]->GetType(), 0);
  }
  // The caller owns the array returned by GetComponents and gives it back here; the components
  // must not be used after this call.
  BLXDeleteComponents(count, components);
  const GUID* major = nullptr;
  ASSERT_EQ(access->GetMajorComponentId(major), S_OK);
  EXPECT_EQ(*major, IID_BLXIPatchFromCurves2);
  BLXIResultDescription_var description(static_cast<DRXBaseUnknown*>(feature));
  DRXUnicodeString text;
  int may = 0;
  ASSERT_EQ(description->GetResultTypeDescription(text), S_OK);
  ASSERT_EQ(description->MayResultBeMultidimensional(may), S_OK);
  EXPECT_EQ(text.str(), "Surface");
  EXPECT_EQ(may, 1);
  // Defaults of the definitions.
  int value = 0;
  ASSERT_EQ(access->GetIntAttrib(A::EdgeCount, value, nullptr), S_OK);
  EXPECT_EQ(value, 4);
  ASSERT_EQ(access->GetIntAttrib(A::Alternative, value, nullptr), S_OK);
  EXPECT_EQ(value, -1);
  ASSERT_EQ(access->GetIntAttrib(A::FormulaAlignment, value, nullptr), S_OK);
  EXPECT_EQ(value, 2);
}

namespace {
// One case of host tolerances. firstFailing is the index, from G0 to G3, of the first one that
// cannot be read: with 1, only G0 comes from the host and G1 to G3 keep their start values.
struct DefaultsRow {
  const char* name;
  int firstFailing;  // 4: every host tolerance readable
};
class PatchFromCurves2Defaults : public testing::TestWithParam<DefaultsRow> {};
}  // namespace

// Creates a feature while some host tolerances are unreadable, then compares each stored value
// with the host's or with the built-in start value.
TEST_P(PatchFromCurves2Defaults, CellFusionTakesTheHostTolerancesUpToTheFirstUnreadable) {
  const DefaultsRow row = GetParam();
  // The host values are read before the failure is set up, because the same reads are made to fail
  // inside the block below.
  double host[4] = {};
  ASSERT_EQ(BLXGlobalOptions::GetG0ToleranceForTopologyCreation(host[0]), S_OK);
  ASSERT_EQ(BLXGlobalOptions::GetG1ToleranceForTopologyCreation(host[1]), S_OK);
  ASSERT_EQ(BLXGlobalOptions::GetG2ToleranceForTopologyCreation(host[2]), S_OK);
  ASSERT_EQ(BLXGlobalOptions::GetG3ToleranceForTopologyCreation(host[3]), S_OK);
  // Start values used where the host gives none. G1 and G3 are angles in radians: 0.5 degrees is
  // about 0.0087 and 15 degrees about 0.262.
  const double start[4] = {0.01, kPi * 0.5 / 180.0, 5.0, kPi * 15.0 / 180.0};
  // If a host value equalled its start value, the comparison at the end could not tell which of
  // the two was stored.
  for (int i = 0; i < 4; ++i) ASSERT_NE(host[i], start[i]);

  Part part;
  DRXSpecObject* feature = nullptr;
  {
    // The block limits the failure to the creation and the direct call; the stored values are read
    // after it has ended.
    BLXScopedToleranceFailure failing(row.firstFailing);
    BLXAssertionRecorder hooks;
    feature = part.NewFeature(IID_BLXIPatchFromCurves2);
    // A partly unreadable host still writes the defaults.
    EXPECT_EQ(hooks.Count(), 0);
    double g[4] = {};
    // The return value tells a full read (0) from a partial one (1), although the feature is
    // created in both cases.
    EXPECT_EQ(BLXEPatchFromCurves2::GetCellFusionComponentDefaults(g[0], g[1], g[2], g[3]),
              row.firstFailing == 4 ? 0 : 1);
  }
  ASSERT_NE(feature, nullptr);
  BLXIAttributeAccess_var access = Access(feature);
  for (int i = 0; i < 4; ++i) {
    double value = 0.0;
    ASSERT_EQ(access->GetParmAttrib(i, value, &IID_BLXIApproximationCellFusionExtension), S_OK);
    // For MissingFromG1, index 0 must match the host and indexes 1 to 3 the start values: one
    // unreadable tolerance also turns those after it back to their start values.
    EXPECT_NEAR(value, i < row.firstFailing ? host[i] : start[i], 1e-12) << "G" << i;
  }
  // These two integer attributes are 1 in each row, so they do not depend on how many tolerances
  // were readable.
  for (int i = 0; i < 2; ++i) {
    int value = 0;
    ASSERT_EQ(access->GetIntAttrib(i, value, &IID_BLXIApproximationCellFusionExtension), S_OK);
    EXPECT_EQ(value, 1);
  }
  // Starts at 1 so that an output left untouched cannot pass for the expected 0.
  unsigned char approximation = 1;
  ASSERT_EQ(access->GetBoolAttrib(BLXApproximationAttributes::ApproxEnabled, approximation, &IID_BLXIApproximation),
            S_OK);
  EXPECT_EQ(approximation, 0);
}

// The rows cover both ends and two cases between. The lambda turns each row's name into the test's
// suffix, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(HostTolerances, PatchFromCurves2Defaults,
                         testing::Values(DefaultsRow{"AllReadable", 4}, DefaultsRow{"MissingFromG3", 3},
                                         DefaultsRow{"MissingFromG1", 1}, DefaultsRow{"NoneReadable", 0}),
                         [](const testing::TestParamInfo<DefaultsRow>& info) { return info.param.name; });

// Covers both forms of the setter: the one that finds the tolerances itself and the one that is
// given four values. A missing component yields 1, which FAILED does not count as an error, so a
// caller has to compare the number.
TEST(PatchFromCurves2, CellFusionDefaultsNeedTheCellFusionComponent) {
  Part part;
  DRXSpecObject* other = part.NewFeature(IID_BLXIPrepareCurves);
  BLXIAttributeAccess_var access = Access(other);
  EXPECT_EQ(BLXEPatchFromCurves2::SetCellFusionComponentDefaults(access), 1);
  BLXIAttributeAccess_var none;
  // An empty access is answered in the same way as a feature without the component.
  EXPECT_EQ(BLXEPatchFromCurves2::SetCellFusionComponentDefaults(none), 1);
  // The first failing write stops: a value the parameter refuses.
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXIAttributeAccess_var patch = Access(feature);
  BLXAssertionRecorder hooks;
  const double nan = std::nan("");
  // The values are written in the order G0 to G3. Here 0.5 is stored, NaN is refused and the
  // setter returns, so 3.0 is not written.
  EXPECT_TRUE(FAILED(BLXEPatchFromCurves2::SetCellFusionComponentDefaults(0.5, nan, 3.0, 0.1, patch)));
  // Reports are matched by class name and number, so the number here has to change together with
  // the one the feature class raises.
  EXPECT_TRUE(hooks.Contains("BLXEPatchFromCurves2", 471));
  double g0 = 0.0, g2 = 0.0;
  ASSERT_EQ(patch->GetParmAttrib(0, g0, &IID_BLXIApproximationCellFusionExtension), S_OK);
  ASSERT_EQ(patch->GetParmAttrib(2, g2, &IID_BLXIApproximationCellFusionExtension), S_OK);
  EXPECT_NEAR(g0, 0.5, 1e-12);
  // G0 keeps its new value while G2 was not reached: a failed call is not rolled back.
  EXPECT_NE(g2, 3.0);
}

// Checks how a deviation type is turned into a value kind, a parameter index and a position index.
// Types 0 to 15 use their own number for both indexes. From 16 on, four corners share four
// positions, so the position is 16 + (type - 16) % 4: type 26 gives 16 + 10 % 4 = 18.
TEST(PatchFromCurves2Deviations, TypesAddressTheirParameterKindAndPosition) {
  // type, kind, parameter index, position index
  const int table[][4] = {{0, 1, 0, 0},    {5, 3, 5, 5},    {10, 4, 10, 10}, {15, 5, 15, 15}, {16, 1, 16, 16},
                          {21, 3, 21, 17}, {26, 4, 26, 18}, {27, 4, 27, 19}, {28, 0, -1, -1}, {-1, 0, -1, -1}};
  // The last two rows lie just outside 0 to 27. They give kind 0 and index -1, which must not be
  // used to address an attribute.
  for (const auto& row : table) {
    EXPECT_EQ(BLXEPatchFromCurves2::get_dev_value_kind(row[0]), row[1]) << row[0];
    EXPECT_EQ(BLXEPatchFromCurves2::get_dev_index(row[0]), row[2]) << row[0];
    EXPECT_EQ(BLXEPatchFromCurves2::get_pos_index(row[0]), row[3]) << row[0];
  }
}

// Follows one corner type through both queries: the maximum deviation needs only the parameter,
// the graphical one also needs the stored corner position.
TEST(PatchFromCurves2Deviations, CornerTypeTwentyOneReadsG1CornerTwoAndItsPosition) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXIDeviation_var deviation(static_cast<DRXBaseUnknown*>(feature));
  BLXIAttributeAccess_var access = Access(feature);
  int count = 0;
  ASSERT_EQ(deviation->NDeviationTypes(count), S_OK);
  EXPECT_EQ(count, 28);
  // G1DeviationCorner1 is parameter 20, so adding 1 addresses parameter 21, the one that type 21
  // reads.
  ASSERT_EQ(access->SetParmAngleAttrib(A::G1DeviationCorner1 + 1, 0.25, nullptr), S_OK);

  DRXCkeParm_var parameter;
  double value = 9.0;
  int kind = -1;
  ASSERT_EQ(deviation->GetMaxDeviation(21, parameter, value, kind), S_OK);
  EXPECT_EQ(kind, 3);
  // The measured 0.25 is reached through the parameter, while the plain value is set to 0.0. It
  // started at 9.0, which shows that the call wrote it.
  EXPECT_EQ(value, 0.0);
  ASSERT_TRUE(parameter);
  EXPECT_NEAR(parameter->GetRealValue(), 0.25, 1e-12);

  // No corner position yet: nothing appended.
  std::vector<DRXMathPoint> points;
  BLXListOfParm parameters;
  BLXAssertionRecorder hooks;
  // The deviation is set but its position is not, so the call fails before it adds to either list.
  EXPECT_EQ(deviation->GetGraphicalDeviations(21, points, parameters, kind), E_FAIL);
  EXPECT_TRUE(hooks.Contains("BLXEPatchFromCurves2", 566));
  EXPECT_TRUE(points.empty() && parameters.empty());
  // This is position 17, matching 16 + (21 - 16) % 4, the second corner.
  ASSERT_EQ(access->SetPointAttrib(A::PositionCorner1 + 1, DRXMathPoint(1.0, 2.0, 3.0), nullptr), S_OK);
  ASSERT_EQ(deviation->GetGraphicalDeviations(21, points, parameters, kind), S_OK);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].GetY(), 2.0);
  EXPECT_EQ(kind, 3);

  EXPECT_EQ(deviation->GetMaxDeviation(28, parameter, value, kind), E_FAIL);
  // kind held 3 from the call before, so 0 shows that a refused type resets it.
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(deviation->GetGraphicalDeviations(28, points, parameters, kind), E_FAIL);
  EXPECT_TRUE(hooks.Contains("BLXEPatchFromCurves2", 551));
  // The one point comes from the earlier successful call: the lists are appended to, and a failing
  // call leaves their contents alone.
  EXPECT_EQ(points.size(), 1u);
}

// Writing a topology value passes it to the sub-feature of each edge that has one, while reading
// looks at the first edge only, so the two are not symmetric once edges differ.
TEST(PatchFromCurves2TopologyValues, WritesEveryEdgeAndReadsEdgeOne) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  DRXSpecObject* subs[3] = {};
  // Only three of the four edges get a sub-feature, so the writes below also have to cope with an
  // edge that has none.
  for (int i = 0; i < 3; ++i) ASSERT_NE(subs[i] = part.SetEdge(feature, i, i), nullptr);
  BLXITopologyValues_var values(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_TRUE(values);
  EXPECT_FALSE(values->IsValueKindAvailable(BLXITopologyValues::Unknown));
  EXPECT_TRUE(values->IsValueKindAvailable(BLXITopologyValues::GapTolerance));
  EXPECT_TRUE(values->IsValueKindAvailable(BLXITopologyValues::AngleTolerance));
  EXPECT_FALSE(values->IsValueKindAvailable(static_cast<BLXITopologyValues::ValueKind>(3)));

  // Two different numbers are used so that swapping gap and angle would show. In the sub-feature,
  // the gap is parameter 0 and the angle parameter 1.
  ASSERT_EQ(values->SetTopologyValue(BLXITopologyValues::AngleTolerance, 0.03), S_OK);
  ASSERT_EQ(values->SetTopologyValue(BLXITopologyValues::GapTolerance, 0.02), S_OK);
  for (DRXSpecObject* sub : subs) {
    double angle = 0.0, gap = 0.0;
    ASSERT_EQ(Access(sub)->GetParmAttrib(1, angle, &IID_BLXIPrepareCurves), S_OK);
    ASSERT_EQ(Access(sub)->GetParmAttrib(0, gap, &IID_BLXIPrepareCurves), S_OK);
    EXPECT_NEAR(angle, 0.03, 1e-12);
    EXPECT_NEAR(gap, 0.02, 1e-12);
  }
  // Edge 1 alone is read.
  ASSERT_EQ(Access(subs[1])->SetParmAngleAttrib(1, 0.07, &IID_BLXIPrepareCurves), S_OK);
  DRXCkeParm_var parameter;
  double value = 0.0;
  ASSERT_EQ(values->GetTopologyValue(BLXITopologyValues::AngleTolerance, parameter, value), S_OK);
  // subs counts from 0, so the 0.07 went to the second edge; the read still gives the 0.03 held by
  // subs[0].
  EXPECT_NEAR(value, 0.03, 1e-12);
  // On success the result comes back as a plain number and the parameter stays empty, so callers
  // must not rely on it.
  EXPECT_FALSE(parameter);
  EXPECT_EQ(values->GetTopologyValue(static_cast<BLXITopologyValues::ValueKind>(3), parameter, value), E_FAIL);
  EXPECT_EQ(values->SetTopologyValue(static_cast<BLXITopologyValues::ValueKind>(3), 1.0), E_FAIL);

  // Without a sub-feature on edge 1: E_FAIL.
  DRXSpecObject* bare = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXITopologyValues_var bareValues(static_cast<DRXBaseUnknown*>(bare));
  EXPECT_EQ(bareValues->GetTopologyValue(BLXITopologyValues::GapTolerance, parameter, value), E_FAIL);
  // A read needs the first edge, but a write with no sub-feature to reach still succeeds and
  // simply has nothing to do.
  EXPECT_EQ(bareValues->SetTopologyValue(BLXITopologyValues::GapTolerance, 0.5), S_OK);
}

// Checks which curves may not be picked while a given set is being selected. Sets 0 to 3 are the
// edges and 4 to 7 their supports.
TEST(PatchFromCurves2Selection, AnEdgeBeingSelectedExcludesTheCurvesOfTheOthers) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  for (int i = 0; i < 3; ++i) ASSERT_NE(part.SetEdge(feature, i, i), nullptr);
  BLXISelection_var selection(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->GetNSelectionSets(nullptr), 8);
  // Returns the excluded objects in the order given; the comparisons below depend on that order,
  // which follows the edges.
  auto restricted = [&](int set) {
    BLXListOfSpecObj objects, second;
    EXPECT_EQ(selection->GetObjectSelectionRestrictions(set, objects, second, nullptr), S_OK);
    std::vector<DRXSpecObject*> specs;
    for (const auto& o : objects) specs.push_back(BLXGetSpecObject(o));
    return specs;
  };
  // Set 1 holds curve 1 itself, so that curve stays selectable and only those of edges 0 and 2 are
  // excluded.
  EXPECT_EQ(restricted(1), (std::vector<DRXSpecObject*>{part.Curve(0), part.Curve(2)}));
  // Set 3 is still empty, so it has no curve of its own to leave out and the three in use are
  // excluded.
  EXPECT_EQ(restricted(3), (std::vector<DRXSpecObject*>{part.Curve(0), part.Curve(1), part.Curve(2)}));
  // Set 5 is the support set of edge 1 (4 + 1), and the edge curves do not restrict it.
  EXPECT_TRUE(restricted(5).empty());

  DRXIReplacable_var replacable(static_cast<DRXBaseUnknown*>(feature));
  int allowed = 0;
  ASSERT_EQ(replacable->AllowReplace(part.Curve(0), allowed), S_OK);
  EXPECT_EQ(allowed, 1);
}

// Clients of the selection see curves, while the feature's attribute holds a sub-feature that has
// those curves as inputs. The test follows one edge through creation, replacement, clearing and
// refusal.
TEST(PatchFromCurves2Selection, AnEdgeSetStandsForTheCurvesOfItsPrepareCurvesSubFeature) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXISelection_var selection(static_cast<DRXBaseUnknown*>(feature));
  const auto curve = [&](int i) { return DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(part.Curve(i))); };
  // Reads the attribute directly instead of through the selection, and so gets the sub-feature
  // itself, or null for an empty edge.
  const auto held = [&](int edge) {
    DRXBaseUnknown_var sub;
    EXPECT_EQ(
        Access(feature)->GetSpecObjAttrib(A::Edge1 + edge, sub, nullptr, BLXIAttributeAccess::BLX_Objects, nullptr),
        S_OK);
    return BLXGetSpecObject(sub);
  };
  // A first write makes the edge's sub-feature with the curve as its input.
  ASSERT_EQ(selection->SetSelectionSet(1, {curve(1)}, nullptr), S_OK);
  DRXSpecObject* sub = held(1);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(DRX_var<BLXIPrepareCurves>(static_cast<DRXBaseUnknown*>(sub)));
  BLXListOfSpecObj read;
  ASSERT_EQ(selection->GetSelectionSet(1, read, nullptr), S_OK);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(BLXGetSpecObject(read[0]), part.Curve(1));
  // Another write keeps the sub-feature and replaces its inputs.
  ASSERT_EQ(selection->SetSelectionSet(1, {curve(2)}, nullptr), S_OK);
  // The same pointer means the sub-feature was updated in place, so references to it stay valid.
  EXPECT_EQ(held(1), sub);
  ASSERT_EQ(selection->GetSelectionSet(1, read, nullptr), S_OK);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(BLXGetSpecObject(read[0]), part.Curve(2));
  // An empty write clears the edge and removes the sub-feature.
  const int id = sub->GetId();
  // The id was taken beforehand because the pointer must not be followed after this write;
  // resolving the id is how the removal is checked.
  ASSERT_EQ(selection->SetSelectionSet(1, {}, nullptr), S_OK);
  EXPECT_EQ(held(1), nullptr);
  EXPECT_EQ(feature->Resolve(id), nullptr);
  ASSERT_EQ(selection->GetSelectionSet(1, read, nullptr), S_OK);
  EXPECT_TRUE(read.empty());
  // An object of another part is refused, and nothing is made.
  Part other;
  EXPECT_EQ(selection->SetSelectionSet(0, {DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(other.Curve(0)))}, nullptr),
            E_FAIL);
  // The refusal must not leave an empty sub-feature behind on the edge.
  EXPECT_EQ(held(0), nullptr);
}

TEST(PatchFromCurves2Properties, ThirtyDisplayPropertiesWithTheirDefaults) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXIPropertyAccess_var properties(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_TRUE(properties);
  ASSERT_EQ(properties->SetDefaults(), S_OK);
  // The table is built without a feature: names and counts depend only on the version asked for.
  const BLXEPatchFromCurves2Property table(nullptr);
  EXPECT_STREQ(table.bool_property_names_as_array(1, 2)[17], "BLXPatchFromCurves2UVDisplayProperty");
  EXPECT_STREQ(table.bool_property_names_as_array(1, 2)[29], "BLXPatchFromCurves2DisplayT1DeviationCorner4Property");
  // Each row is major, minor and expected count. Versions 1.3 and 2.0 are newer than the head and
  // get its count of 30, although stored data of those versions is refused on reading.
  const short counts[][3] = {{0, 5, 0}, {1, 0, 18}, {1, 1, 18}, {1, 2, 30}, {1, 3, 30}, {2, 0, 30}};
  for (const auto& c : counts) EXPECT_EQ(table.n_bool_properties(c[0], c[1]), c[2]) << c[0] << "." << c[1];
  for (int i = 0; i < 30; ++i) {
    unsigned char value = 9;
    ASSERT_EQ(properties->GetBoolProperty(i, value), S_OK);
    // Properties 0 to 3 and 16 are on by default, the rest off. The start value 9 reveals an
    // output that was not written.
    EXPECT_EQ(value, i < 4 || i == 16 ? 1 : 0) << i;
  }
  unsigned char value = 0;
  EXPECT_EQ(properties->GetBoolProperty(30, value), E_FAIL);
}

namespace {
// One stored version and the result expected from the first property read; a failing result ends
// the case there.
struct PropertyRow {
  const char* name;
  short major, minor;
  HRESULT read;
};
class PatchFromCurves2PropertyVersions : public testing::TestWithParam<PropertyRow> {};
}  // namespace

// Stores 30 values, relabels them with another version and checks which of them the conversion
// keeps and which it resets.
TEST_P(PatchFromCurves2PropertyVersions, OlderPropertiesGainTheCornerDisplays) {
  const PropertyRow row = GetParam();
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXIPropertyAccess_var properties(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_EQ(properties->SetDefaults(), S_OK);
  // Stored values opposite to the defaults, for every index.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(properties->SetBoolProperty(i, i < 4 || i == 16 ? 0 : 1), S_OK);
  // Only the version changes; the 30 values stay in storage. Those beyond the count of the stated
  // version must then be ignored, not picked up by chance.
  feature->SetComponentVersion(IID_BLXIPropertyAccess, DRXComponentVersion{row.major, row.minor, 1});
  unsigned char value = 9;
  ASSERT_EQ(properties->GetBoolProperty(0, value), row.read);
  if (FAILED(row.read)) return;
  // Number of leading properties taken from storage. For 1.1 this is 18: property 16 keeps its
  // stored 0, while property 18 goes back to its default 0 although 1 was stored.
  const int kept = row.major == 0 ? 0 : row.minor < 2 ? 18 : 30;
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(properties->GetBoolProperty(i, value), S_OK);
    const bool defaultValue = i < 4 || i == 16;
    EXPECT_EQ(value != 0, i < kept ? !defaultValue : defaultValue) << i;
  }
  // After the reads the data carries the head's minor version, so it is not converted again.
  EXPECT_EQ(feature->GetComponentVersion(IID_BLXIPropertyAccess).minor, 2);
}

// Covers a version with no properties kept, two with 18, the head itself, and two newer versions
// that must be refused.
INSTANTIATE_TEST_SUITE_P(StoredVersions, PatchFromCurves2PropertyVersions,
                         testing::Values(PropertyRow{"From03", 0, 3, S_OK}, PropertyRow{"From11", 1, 1, S_OK},
                                         PropertyRow{"From10", 1, 0, S_OK}, PropertyRow{"From12", 1, 2, S_OK},
                                         PropertyRow{"From13Unknown", 1, 3, E_FAIL},
                                         PropertyRow{"From20Unknown", 2, 0, E_FAIL}),
                         [](const testing::TestParamInfo<PropertyRow>& info) { return info.param.name; });
