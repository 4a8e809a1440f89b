// Tests of the patch-from-curves component: counts per stored version, the
// conversion of older data read through a feature, the selection-set
// properties and the edge sub-feature creator.
#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXGeoUtils.h"
#include "BLXPatchFromCurves2TestSupport.h"

using namespace BLXPatchFromCurves2Test;

namespace {
// Expected number of attributes of each type for one stored version.
struct CountRow {
  short major, minor;
  int bools, ints, specObjs, lists, parms, maths;
};
}  // namespace

// These counts decide which attributes are expected in data of a given version, so a row for an
// already stored version must not change when attributes are added.
TEST(PatchFromCurves2Definition, CountsFollowTheStoredVersion) {
  BLXPatchFromCurves2AttributeDefinition def;
  EXPECT_STREQ(def.GetComponentName(), "BLXPatchFromCurves2LT");
  EXPECT_EQ(def.MajorHeadVersion(), 0);
  EXPECT_EQ(def.MinorHeadVersion(), 2);
  EXPECT_EQ(def.GetNComponentSelectionSets(), 8);
  // Version 0.1 adds one integer, 12 parameters (16 to 28) and four positions (16 to 20); version
  // 0.2 adds four booleans (9 to 13).
  const CountRow rows[] = {{0, 0, 9, 3, 4, 4, 16, 16}, {0, 1, 9, 4, 4, 4, 28, 20}, {0, 2, 13, 4, 4, 4, 28, 20}};
  for (const CountRow& r : rows) {
    SCOPED_TRACE(testing::Message() << r.major << "." << r.minor);
    EXPECT_EQ(def.n_bool_attributes(r.major, r.minor), r.bools);
    EXPECT_EQ(def.n_int_attributes(r.major, r.minor), r.ints);
    EXPECT_EQ(def.n_specobj_attributes(r.major, r.minor), r.specObjs);
    EXPECT_EQ(def.n_listofspecobj_attributes(r.major, r.minor), r.lists);
    EXPECT_EQ(def.n_parm_attributes(r.major, r.minor), r.parms);
    EXPECT_EQ(def.n_math_attributes(r.major, r.minor), r.maths);
  }
  // Another major version: the head's counts and the assertion hook.
  BLXAssertionRecorder hooks;
  // An unknown major version is reported but still gets a usable count, that of the head.
  EXPECT_EQ(def.n_parm_attributes(1, 0), 28);
  EXPECT_TRUE(hooks.Contains("BLXPatchFromCurves2AttributeDefinition", 212));
}

// Attributes are addressed by index, so the names are checked at chosen indexes to catch an entry
// inserted or moved in the tables.
TEST(PatchFromCurves2Definition, RecordsCarryTheTablesNamesAndSelectionSets) {
  BLXPatchFromCurves2AttributeDefinition def;
  auto name = [&](BLXAttrDefType type, int index) {
    return std::string(def.attribute_data_def(type, index, 0, 2)->GetName());
  };
  EXPECT_EQ(name(BLXAttrDefType::Bool, 8), "Adapt");
  EXPECT_EQ(name(BLXAttrDefType::Bool, 12), "Reparam4");
  EXPECT_EQ(name(BLXAttrDefType::Int, 3), "FormulaAlignment");
  EXPECT_EQ(name(BLXAttrDefType::Parm, 21), "G1DeviationCorner2");
  EXPECT_EQ(name(BLXAttrDefType::Parm, 27), "T1DeviationCorner4");
  EXPECT_EQ(name(BLXAttrDefType::Math, 19), "PositionCorner4");
  for (int i = 0; i < 4; ++i) {
    // The selection set and sub-feature getters belong to the derived record types; a record of
    // the wrong type gives null and stops at the ASSERT below.
    auto* edge =
        dynamic_cast<const BLXSpecObjectAttributeDefData*>(def.attribute_data_def(BLXAttrDefType::SpecObj, i, 0, 2));
    auto* support = dynamic_cast<const BLXSpecObjectListAttributeDefData*>(
        def.attribute_data_def(BLXAttrDefType::SpecObjList, i, 0, 2));
    ASSERT_TRUE(edge && support);
    EXPECT_EQ(edge->GetSelectionSet(), i);
    // Supports follow the four edges, so the edge in set 2 has its support in set 6.
    EXPECT_EQ(support->GetSelectionSet(), 4 + i);
    EXPECT_EQ(support->GetSelectionTypes(), (std::vector<int>{5, 3}));
    ASSERT_NE(edge->GetSubFeatureDefinition(), nullptr);
    EXPECT_EQ(*edge->GetSubFeatureDefinition()->GetComponent(), IID_BLXIPrepareCurves);
    EXPECT_EQ(edge->GetSubFeatureDefinition()->GetArray(), std::vector<int>{6});
    // Edges 3 and 4 and their supports share one properties object.
    EXPECT_EQ(edge->GetSelectionSetProperties() != nullptr, i >= 2);
    // Pointers are compared, so equal contents in two objects would not do. For the first two
    // edges both are null.
    EXPECT_EQ(support->GetSelectionSetProperties(), edge->GetSelectionSetProperties());
  }
  auto* parm = dynamic_cast<const BLXParmAttributeDefData*>(def.attribute_data_def(BLXAttrDefType::Parm, 24, 0, 2));
  ASSERT_TRUE(parm);
  EXPECT_EQ(parm->GetKind(), BLX_ParmReal);
  EXPECT_EQ(parm->GetDefault(), -1.0);
  EXPECT_EQ(parm->GetDirection(), 0);
}

// Calls the conversion directly, with plain vectors and no feature, to reach its refusals.
TEST(PatchFromCurves2Definition, ConversionRefusesHeadAndOtherMajorVersions) {
  BLXPatchFromCurves2AttributeDefinition def;
  // Filled with values that differ from what the conversion writes, so that each change can be
  // seen.
  BLXListOfInt bools(13, 1), ints(4, 9);
  BLXAttributeConversionSlots slots;
  slots.bools = &bools;
  slots.ints = &ints;
  BLXAssertionRecorder hooks;
  // Data already at the head version has nothing to convert, and this is treated as an error, so
  // callers must compare versions first.
  EXPECT_EQ(def.ConvertToHeadVersion(nullptr, 0, 2, 1, slots), E_FAIL);
  EXPECT_TRUE(hooks.Contains("BLXPatchFromCurves2AttributeDefinition", 268));
  EXPECT_EQ(def.ConvertToHeadVersion(nullptr, 1, 0, 1, slots), E_FAIL);
  EXPECT_TRUE(hooks.Contains("BLXPatchFromCurves2AttributeDefinition", 247));
  // A third version number above 2 is refused, the values set stay set.
  EXPECT_EQ(def.ConvertToHeadVersion(nullptr, 0, 0, 3, slots), E_FAIL);
  // FormulaAlignment went from 9 to 2 and the first Reparam flag from 1 to 0 before the refusal,
  // so after E_FAIL the slots cannot be taken as unchanged.
  EXPECT_EQ(ints[3], 2);
  EXPECT_EQ(bools[9], 0);
}

namespace {
// One older version to convert from. cornersAtOrigin tells whether the conversion creates the
// missing corner positions at the origin or leaves them unset.
struct ConversionRow {
  const char* name;
  short minor, revision;
  bool cornersAtOrigin;
};

// A feature stored with an older version: every value of that version
// written, then reopened as such by lowering its stored version.
class PatchFromCurves2Conversion : public testing::TestWithParam<ConversionRow> {};
}  // namespace

// Builds older data out of a new feature in three steps: write values, lower the version, remove
// what is to be missing from storage. The reads that follow must then see completed data.
TEST_P(PatchFromCurves2Conversion, CompletesTheValuesTheStoredVersionLacked) {
  const ConversionRow row = GetParam();
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  ASSERT_NE(feature, nullptr);
  {
    // This access ends with the block, and a new one is taken once the version has been lowered.
    BLXIAttributeAccess_var access = Access(feature);
    // Values the stored version lacks, written before the version is lowered:
    // the conversion must not take them.
    ASSERT_EQ(access->SetIntAttrib(A::FormulaAlignment, 7, nullptr), S_OK);
    ASSERT_EQ(access->SetBoolAttrib(A::Reparam1 + 1, 1, nullptr), S_OK);
    // EdgeCount and the Linear flags exist in each stored version, so these two values must
    // survive the conversion.
    ASSERT_EQ(access->SetIntAttrib(A::EdgeCount, 3, nullptr), S_OK);
    ASSERT_EQ(access->SetBoolAttrib(A::Linear1 + 2, 1, nullptr), S_OK);
  }
  // Only the values the stored version had are kept in storage.
  feature->SetComponentVersion(IID_BLXIPatchFromCurves2, DRXComponentVersion{0, row.minor, row.revision});
  // Version 0.0 had 16 parameters, so 16 to 27 are removed; for 0.1 the loop has nothing to do.
  const int parms = row.minor == 0 ? 16 : 28;
  for (int i = parms; i < 28; ++i) feature->RemoveAttribute(IID_BLXIPatchFromCurves2, DRXAttrType::Parm, i);
  // The corner positions are removed for 0.1 as well, although that version counts 20, so that
  // both versions show whether the conversion creates them.
  for (int i = 16; i < 20; ++i)
    feature->RemoveAttribute(IID_BLXIPatchFromCurves2, BLXStorageType(BLXAttrDefType::Math), i);
  if (row.minor == 0) feature->RemoveAttribute(IID_BLXIPatchFromCurves2, DRXAttrType::Int, A::FormulaAlignment);

  BLXIAttributeAccess_var access = Access(feature);
  int value = 0;
  ASSERT_EQ(access->GetIntAttrib(A::FormulaAlignment, value, nullptr), S_OK);
  // Version 0.0 lacked this attribute and gets 2, not the 7 written above; version 0.1 had it and
  // keeps the 7.
  EXPECT_EQ(value, row.minor == 0 ? 2 : 7);
  for (int i = 0; i < 4; ++i) {
    unsigned char flag = 1;
    ASSERT_EQ(access->GetBoolAttrib(A::Reparam1 + i, flag, nullptr), S_OK);
    // The Reparam flags came with 0.2, so they are reset for both older versions, including the
    // second one, which was set to 1 above.
    EXPECT_EQ(flag, 0) << "Reparam" << i + 1;
  }
  // Values the stored version had are kept.
  ASSERT_EQ(access->GetIntAttrib(A::EdgeCount, value, nullptr), S_OK);
  EXPECT_EQ(value, 3);
  unsigned char linear = 0;
  ASSERT_EQ(access->GetBoolAttrib(A::Linear1 + 2, linear, nullptr), S_OK);
  EXPECT_EQ(linear, 1);
  // Corner positions: at the origin when made by the conversion, else unset.
  for (int k = 0; k < 4; ++k) {
    // Starts away from the origin, so that zeros can only come from the read.
    DRXMathPoint corner(5.0, 5.0, 5.0);
    const HRESULT hr = access->GetPointAttrib(A::PositionCorner1 + k, corner, nullptr);
    if (row.cornersAtOrigin) {
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(corner.GetX(), 0.0);
      EXPECT_EQ(corner.GetY(), 0.0);
      EXPECT_EQ(corner.GetZ(), 0.0);
    } else {
      EXPECT_TRUE(FAILED(hr));
    }
  }
  // The corner deviation parameters are created with their default.
  double deviation = 0.0;
  ASSERT_EQ(access->GetParmAttrib(A::G1DeviationCorner1 + 1, deviation, nullptr), S_OK);
  // For 0.0 this parameter was removed and has to be made anew; for 0.1 it was kept and still
  // holds its default.
  EXPECT_EQ(deviation, -1.0);
  // Converted once, kept at the head version.
  EXPECT_EQ(feature->GetComponentVersion(IID_BLXIPatchFromCurves2).minor, 2);
}

// Combines both older minor versions with revisions 0 and 1. Whether the corners are made depends
// on the revision alone.
INSTANTIATE_TEST_SUITE_P(StoredVersions, PatchFromCurves2Conversion,
                         testing::Values(ConversionRow{"From00Revision0", 0, 0, true},
                                         ConversionRow{"From00Revision1", 0, 1, false},
                                         ConversionRow{"From01Revision0", 1, 0, true},
                                         ConversionRow{"From01Revision1", 1, 1, false}),
                         [](const testing::TestParamInfo<ConversionRow>& info) { return info.param.name; });

// Data that cannot be converted must fail on reading and also mark the feature itself.
TEST(PatchFromCurves2Definition, UnreadableStoredVersionsPutTheFeatureInError) {
  // In turn: another major version, a minor version above the head's 2, and a revision above the
  // highest accepted, 2.
  const DRXComponentVersion bad[] = {{1, 0, 1}, {0, 3, 1}, {0, 1, 3}};
  for (const DRXComponentVersion& version : bad) {
    SCOPED_TRACE(testing::Message() << version.major << "." << version.minor << " r" << version.revision);
    Part part;
    DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
    ASSERT_NE(feature, nullptr);
    feature->SetComponentVersion(IID_BLXIPatchFromCurves2, version);
    BLXAssertionRecorder hooks;
    int value = 0;
    // EdgeCount exists in each known version, yet its read fails too: the component is refused as
    // a whole, not attribute by attribute.
    EXPECT_EQ(Access(feature)->GetIntAttrib(A::EdgeCount, value, nullptr), E_FAIL);
    EXPECT_EQ(feature->GetResultStatus(), 0);
    // The error stays on the feature, so it can still be seen after the failing read has returned.
    EXPECT_NE(feature->GetUpdateError(), nullptr);
  }
}

// A set is in use when its edge number, set % 4, is below EdgeCount. With 3 edges, sets 3 and 7
// drop out, the fourth edge and its support.
TEST(PatchFromCurves2SelectionSetProperties, SetsOfUnusedEdgesAreNotInUse) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXIAttributeAccess_var access = Access(feature);
  const BLXPatchFromCurves2SelectionSetPropertiesAccess properties;
  // Rows: EdgeCount, then "in use" for sets 0 to 7.
  const int table[][9] = {{2, 1, 1, 0, 0, 1, 1, 0, 0}, {3, 1, 1, 1, 0, 1, 1, 1, 0}, {4, 1, 1, 1, 1, 1, 1, 1, 1}};
  for (const auto& row : table) {
    ASSERT_EQ(access->SetIntAttrib(A::EdgeCount, row[0], nullptr), S_OK);
    for (int set = 0; set < 8; ++set) {
      int used = -1;
      // The same properties object serves each pass, so the answer has to follow the EdgeCount
      // just written and not an earlier one.
      ASSERT_EQ(properties.IsSelectionSetUsed(access, set, used), S_OK);
      EXPECT_EQ(used, row[set + 1]) << "EdgeCount " << row[0] << " set " << set;
    }
  }
  int used = 7;
  EXPECT_EQ(properties.IsSelectionSetUsed(BLXIAttributeAccess_var(), 2, used), E_FAIL);
  // A feature without the component: the read's failure, output untouched.
  DRXSpecObject* other = part.NewFeature(IID_BLXIPrepareCurves);
  // The result must be checked before the output is used: after a failure it still holds the
  // caller's old value, here 7.
  EXPECT_TRUE(FAILED(properties.IsSelectionSetUsed(Access(other), 2, used)));
  EXPECT_EQ(used, 7);
}

// The creator has to deliver a sub-feature that is ready for use: joining on, gap and angle taken
// from the host's G0 and G1 tolerances.
TEST(PatchFromCurves2EdgeCreator, MakesAPreparationWithTheHostTolerances) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXPfc2CurvesPreprocessingSubFeatureDefinition creator;
  DRXBaseUnknown_var sub;
  ASSERT_EQ(creator.CreateSubFeature(feature, sub), S_OK);
  DRX_var<BLXIPrepareCurves> prepared(sub.get());
  ASSERT_TRUE(prepared);
  BLXIAttributeAccess_var access(sub.get());
  // The outputs start at 0, so the expected 1 and the host tolerances must really have been read
  // from the sub-feature.
  unsigned char join = 0;
  double gap = 0.0, angle = 0.0, hostG0 = 0.0, hostG1 = 0.0;
  ASSERT_EQ(access->GetBoolAttrib(0, join, &IID_BLXIPrepareCurves), S_OK);
  ASSERT_EQ(access->GetParmAttrib(0, gap, &IID_BLXIPrepareCurves), S_OK);
  ASSERT_EQ(access->GetParmAttrib(1, angle, &IID_BLXIPrepareCurves), S_OK);
  ASSERT_EQ(BLXGlobalOptions::GetG0ToleranceForTopologyCreation(hostG0), S_OK);
  ASSERT_EQ(BLXGlobalOptions::GetG1ToleranceForTopologyCreation(hostG1), S_OK);
  EXPECT_EQ(join, 1);
  EXPECT_NEAR(gap, hostG0, 1e-15);
  EXPECT_NEAR(angle, hostG1, 1e-15);
  // Made under the feature.
  EXPECT_EQ(BLXGetSpecObject(sub)->GetParent(), feature);
}

// Makes the creator fail at each tolerance it needs, first G0, then G1, and checks that the model
// is left as it was.
TEST(PatchFromCurves2EdgeCreator, FailuresLeaveNoHalfBuiltPreparation) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXIPatchFromCurves2);
  BLXPfc2CurvesPreprocessingSubFeatureDefinition creator;
  DRXBaseUnknown_var sub;
  EXPECT_EQ(creator.CreateSubFeature(nullptr, sub), E_FAIL);
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    // The object count before the attempt is the reference: a sub-feature made before the
    // tolerance failed has to be removed again.
    const std::size_t before = part.Model()->GetObjects().size();
    // Declared inside the loop so that the failure ends with each pass and does not carry over to
    // the next.
    BLXScopedToleranceFailure failing(order);
    BLXAssertionRecorder hooks;
    EXPECT_TRUE(FAILED(creator.CreateSubFeature(feature, sub)));
    // Both tolerances lead to the same report, so the number alone does not tell which one was
    // unreadable.
    EXPECT_TRUE(hooks.Contains("BLXPatchFromCurves2AttributeDefinition", 331));
    EXPECT_EQ(part.Model()->GetObjects().size(), before);
  }
}
