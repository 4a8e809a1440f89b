// The surface-offset components: tables and versions, the shared component
// stored at 0.0, conversions refused, and the reactor on the offset type.
#include <gtest/gtest.h>

#include "BLXAssertionRecorder.h"
#include "BLXSurfaceOffset2TestSupport.h"

using namespace BLXSurfaceOffset2Test;
namespace A = BLXSurfaceOffset2Attributes;

// Attributes are looked up by type, index and version. The index counts separately within each
// type, which is why index 0 appears for several types of the same definition.
TEST(SurfaceOffset2Definitions, TablesNameTheirAttributesInIndexOrder) {
  BLXSurfaceOffset2AttributeDefinition own;
  BLXSurfaceOffset2VariableAttributeDefinition variable;
  BLXSurfaceOffset2SharedAttributeDefinition shared;
  BLXSurfaceOffset2MainAttributeDefinition main;
  struct Row {
    const BLXFeatureAttributeDefinition* def;
    BLXAttrDefType type;
    int index;
    const char* name;
    int direction;
  };
  // Direction 0 marks the deviation values and positions, which the feature gives as results. The
  // other rows have direction 1. In the variable table the four distances take parameter indices 0
  // to 3, so the deviation value follows at 4.
  const Row rows[] = {
      {&own, BLXAttrDefType::SpecObj, 0, "Surface", 1},
      {&own, BLXAttrDefType::Bool, 0, "OffsetInvertFlagConstant", 1},
      {&own, BLXAttrDefType::Parm, 0, "DeviationValue", 0},
      {&own, BLXAttrDefType::Math, 0, "DeviationPosition", 0},
      {&variable, BLXAttrDefType::SpecObj, 2, "BoundaryVDirection", 1},
      {&variable, BLXAttrDefType::Bool, 3, "OffsetInvertFlagVariable4", 1},
      {&variable, BLXAttrDefType::Parm, 3, "OffsetDistanceVariable4", 1},
      {&variable, BLXAttrDefType::Parm, 4, "DeviationValue", 0},
      {&shared, BLXAttrDefType::Bool, 1, "UseBasicSurfaceForVariableOffset", 1},
      {&shared, BLXAttrDefType::Int, 0, "OffsetTypeValue", 1},
      {&shared, BLXAttrDefType::Parm, 0, "OffsetDistanceConstant", 1},
      {&main, BLXAttrDefType::SpecObjList, 1, "SurfacesVariable", 1},
      {&main, BLXAttrDefType::Parm, 0, "ResMaxDeviation", 0},
      {&main, BLXAttrDefType::Math, 0, "ResMaxDeviationPosition", 0},
  };
  for (const Row& r : rows) {
    const BLXAttributeDefData* d =
        r.def->attribute_data_def(r.type, r.index, r.def->MajorHeadVersion(), r.def->MinorHeadVersion());
    // The entry is dereferenced next, so a missing one has to stop the test and name its row.
    ASSERT_NE(d, nullptr) << r.name;
    EXPECT_STREQ(d->GetName(), r.name);
    EXPECT_EQ(d->GetDirection(), r.direction) << r.name;
  }
  EXPECT_STREQ(shared.GetComponentName(), "BLXSurfaceOffset2SharedLT");
  EXPECT_EQ(shared.MinorHeadVersion(), 1);
  EXPECT_EQ(variable.GetNComponentSelectionSets(), 3);
  auto* range = static_cast<const BLXParmAttributeDefData*>(variable.attribute_data_def(BLXAttrDefType::Parm, 0, 0, 0))
                    ->GetRange();
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->lowerRestrictionMode(), 1);
  EXPECT_EQ(range->upper_bound(), 9999.0);
  // The shared component has one switch at 0.0 and two at 0.1. The second, at index 1, is the
  // basic surface switch, so data stored at 0.0 lacks it.
  EXPECT_EQ(shared.n_bool_attributes(0, 0), 1);
  EXPECT_EQ(shared.n_bool_attributes(0, 1), 2);
  BLXAssertionRecorder hooks;
  // Version 1.0 is unknown. The answer is then the count of the head version, 2, together with one
  // report.
  EXPECT_EQ(shared.n_bool_attributes(1, 0), 2);
  EXPECT_EQ(hooks.CountOf("BLXSurfaceOffset2AttributeDefinition"), 1);
}

// Each row offers a stored version for conversion and checks the result, the reports and the
// converted data together.
TEST(SurfaceOffset2Definitions, OnlySharedDataStoredAt00IsConverted) {
  BLXSurfaceOffset2SharedAttributeDefinition shared;
  BLXSurfaceOffset2AttributeDefinition own;
  struct Row {
    BLXFeatureAttributeDefinition* def;
    short major, minor, revision;
    HRESULT expected;
  };
  // The shared component accepts 0.0 with revision 0 or 1. A higher revision, minor or major
  // number is refused, and the last row shows that the feature's own component refuses even the
  // 0.0.1 that the shared one takes.
  Row rows[] = {{&shared, 0, 0, 0, S_OK},   {&shared, 0, 0, 1, S_OK},   {&shared, 0, 0, 2, E_FAIL},
                {&shared, 0, 1, 1, E_FAIL}, {&shared, 1, 0, 1, E_FAIL}, {&own, 0, 0, 1, E_FAIL}};
  for (Row& r : rows) {
    // Index 1 is the basic surface switch and starts at 0. An accepted conversion turns it to 1,
    // while a refused one must leave it alone.
    BLXListOfInt bools{1, 0};
    BLXAttributeConversionSlots slots;
    // The slots point at the local list, so the conversion writes its result straight into it.
    slots.bools = &bools;
    // A new recorder for each row keeps the reports of earlier rows out of the count.
    BLXAssertionRecorder hooks;
    EXPECT_EQ(r.def->ConvertToHeadVersion(nullptr, r.major, r.minor, r.revision, slots), r.expected);
    EXPECT_EQ(hooks.Count(), r.expected == S_OK ? 0 : 1);
    EXPECT_EQ(bools[1], r.expected == S_OK ? 1 : 0);
  }
}

// The same switch reads differently by origin: 0 on a new feature, 1 on one whose data was stored
// before the switch existed.
TEST(SurfaceOffset2Definitions, SharedDataStoredAt00ReadsTheBasicSurfaceSwitchAsTrue) {
  Part part;
  DRXSpecObject* fresh = part.NewFeature(IID_BLXISurfaceOffset2);
  DRXSpecObject* old = part.NewFeature(IID_BLXISurfaceOffset2);
  // Old data is imitated in two steps, and both are needed: the attribute that 0.0 did not have is
  // removed, and the component is marked as stored at 0.0.0.
  old->RemoveAttribute(IID_BLXISurfaceOffset2Shared, DRXAttrType::Bool, A::UseBasicSurfaceForVariableOffset);
  old->SetComponentVersion(IID_BLXISurfaceOffset2Shared, DRXComponentVersion{0, 0, 0});
  unsigned char basic = 9;
  ASSERT_EQ(Access(fresh)->GetBoolAttrib(A::UseBasicSurfaceForVariableOffset, basic, &IID_BLXISurfaceOffset2Shared),
            S_OK);
  EXPECT_EQ(basic, 0);
  ASSERT_EQ(Access(old)->GetBoolAttrib(A::UseBasicSurfaceForVariableOffset, basic, &IID_BLXISurfaceOffset2Shared),
            S_OK);
  EXPECT_EQ(basic, 1);
  // After the read the component stands at minor version 1, so the conversion has updated the
  // feature itself and not just the answer.
  EXPECT_EQ(old->GetComponentVersion(IID_BLXISurfaceOffset2Shared).minor, 1);
}

// Writing the offset type on a main feature exchanges its whole set of sub-features, carries the
// distance over and changes what is visible. The test goes from constant to variable and back.
TEST(SurfaceOffset2Reactor, SwitchingAMainFeatureToVariableReplacesItsSubFeatures) {
  Part part;
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  BLXIAttributeAccess_var a = Access(main);
  // The distance is set before the switch because the new variable sub-feature takes its values
  // from it.
  a->SetParmLengthAttrib(A::OffsetDistanceConstant, 2.5, &IID_BLXISurfaceOffset2Shared);
  ASSERT_EQ(a->SetListOfSpecObjAttrib(A::Surfaces, {DRXBaseUnknown_var(part.Datum())}, &IID_BLXISurfaceOffset2Main),
            S_OK);
  BLXListOfSpecObj constant;
  a->GetListOfSpecObjAttrib(A::Surfaces, constant, &IID_BLXISurfaceOffset2Main, 1);
  ASSERT_EQ(constant.size(), 1u);
  // Holding a reference keeps the old sub-feature alive, so that it can still be asked whether it
  // was removed.
  DRXSpecObject_var oldSub(BLXGetSpecObject(constant[0]));

  ASSERT_EQ(a->SetIntAttrib(A::OffsetTypeValue, 2, &IID_BLXISurfaceOffset2Shared), S_OK);
  BLXListOfSpecObj now, surfaces;
  a->GetListOfSpecObjAttrib(A::Surfaces, now, &IID_BLXISurfaceOffset2Main, 1);
  EXPECT_TRUE(now.empty());  // the old sub-features are replaced, not kept beside the new ones
  EXPECT_TRUE(oldSub->IsRemoved());
  a->GetListOfSpecObjAttrib(A::SurfacesVariable, now, &IID_BLXISurfaceOffset2Main, 1);
  // The last argument selects the side of the list: 1 returns the sub-features, 0 the input
  // surfaces they were made from.
  a->GetListOfSpecObjAttrib(A::SurfacesVariable, surfaces, &IID_BLXISurfaceOffset2Main, 0);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(BLXGetSpecObject(surfaces[0]), part.Datum());
  DRXSpecObject* sub = BLXGetSpecObject(now[0]);
  EXPECT_STREQ(sub->GetInstanceLateType(), "BLXSurfaceOffset2VariableLT");
  // Each of the four distances starts from the constant one, so 2.5 is expected four times.
  for (int i = 0; i < 4; ++i) {
    double d = 0.0;
    Access(sub)->GetParmAttrib(i, d, &IID_BLXISurfaceOffset2Variable);
    EXPECT_DOUBLE_EQ(d, 2.5) << i;
  }
  DRXCkeParm_var distance;
  a->GetParmAttrib(A::OffsetDistanceConstant, distance, &IID_BLXISurfaceOffset2Shared, false);
  EXPECT_TRUE(distance->IsHidden());
  // And back: the distance shows again, constant sub-features replace the variable ones.
  ASSERT_EQ(a->SetIntAttrib(A::OffsetTypeValue, 1, &IID_BLXISurfaceOffset2Shared), S_OK);
  a->GetParmAttrib(A::OffsetDistanceConstant, distance, &IID_BLXISurfaceOffset2Shared, false);
  EXPECT_FALSE(distance->IsHidden());
  a->GetListOfSpecObjAttrib(A::SurfacesVariable, now, &IID_BLXISurfaceOffset2Main, 1);
  EXPECT_TRUE(now.empty());
  a->GetListOfSpecObjAttrib(A::Surfaces, now, &IID_BLXISurfaceOffset2Main, 1);
  EXPECT_EQ(now.size(), 1u);
}

// The reactor is called directly here, so its return codes can be checked: S_OK for a change, 1
// for nothing to do and E_FAIL for a wrong call.
TEST(SurfaceOffset2Reactor, VariableFeaturesShowTheirDistancesForVariableOffsetsOnly) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2Variable);
  BLXIAttributeAccess_var a = Access(feature);
  BLXSurfaceOffset2SharedAttributeChangedReactor reactor;
  EXPECT_EQ(reactor.react_on_int_attrib_change(a, A::OffsetTypeValue, 1), S_OK);  // hides the four
  for (int i = 0; i < 4; ++i) {
    DRXCkeParm_var p;
    a->GetParmAttrib(i, p, &IID_BLXISurfaceOffset2Variable, false);
    EXPECT_TRUE(p->IsHidden());
  }
  // The distances are already hidden, so repeating the same type must report no change.
  EXPECT_EQ(reactor.react_on_int_attrib_change(a, A::OffsetTypeValue, 1), 1);  // nothing changed
  EXPECT_EQ(reactor.react_on_int_attrib_change(a, A::OffsetTypeValue, 2), S_OK);
  // The reactor handles the offset type at index 0. Another index is refused, as is a missing
  // feature below.
  EXPECT_EQ(reactor.react_on_int_attrib_change(a, 1, 2), E_FAIL);
  EXPECT_EQ(reactor.react_on_int_attrib_change(nullptr, 0, 2), E_FAIL);
  DRXSpecObject* constant = part.NewFeature(IID_BLXISurfaceOffset2);
  // A constant sub-feature has no variable distances to show, which counts as nothing to do and
  // not as a failure.
  EXPECT_EQ(reactor.react_on_int_attrib_change(Access(constant), A::OffsetTypeValue, 2), 1);
}
