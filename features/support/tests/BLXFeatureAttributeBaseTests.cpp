// The feature framework's attribute access: addressing (null component, wrong
// type, index or component), defaults, parameters, stored versions older and
// newer than the head, sub-feature lists and propagation, and the
// approximation component's defaults and mapping.
#include <gtest/gtest.h>

#include <limits>

#include "BLXFeatureSupportTestSupport.h"

using namespace BLXSupportTest;

// Setting through a null component and reading through kOwn shows that null stands for the
// identifier GetMajorComponentId returns. Each row below breaks one part of an address or a value
// and must give a negative HRESULT.
TEST(FeatureAttributeBase, NullComponentIsTheMajorOneAndBadAddressesFail) {
  Part part;
  DRXSpecObject* feature = part.New();
  ASSERT_NE(feature, nullptr);
  BLXIAttributeAccess_var a = Access(feature);
  EXPECT_EQ(a->SetIntAttrib(0, 42, nullptr), S_OK);
  int value = 0;
  EXPECT_EQ(a->GetIntAttrib(0, value, &kOwn), S_OK);
  EXPECT_EQ(value, 42);
  const GUID copy = kOwn;  // an equal identifier held elsewhere addresses the same component
  EXPECT_EQ(a->GetIntAttrib(0, value, &copy), S_OK);
  struct Row {
    const char* name;
    std::function<HRESULT()> call;
  };
  // Well-formed identifier that matches none of the three components Feature::GetComponents lists.
  const GUID unknown = DRXGuidFromText("00000000-0000-0000-0000-0000000000AA");
  // The rows hold lambdas that capture by reference, so nothing is called while the table is
  // built; each call runs in the loop below, after value has been reset.
  const Row rows[] = {
      {"index beyond the table", [&] { return a->GetIntAttrib(1, value, nullptr); }},
      {"negative index", [&] { return a->GetIntAttrib(-1, value, nullptr); }},
      {"type the component lacks", [&] { return a->GetIntAttrib(0, value, &IID_BLXICellRestructuring); }},
      {"unknown component", [&] { return a->GetIntAttrib(0, value, &unknown); }},
      {"string of a component without strings",
       [&] {
         DRXUnicodeString s;
         return a->GetStringAttrib(0, s, nullptr);
       }},
      {"non-finite parameter",
       [&] { return a->SetParmLengthAttrib(0, std::numeric_limits<double>::infinity(), nullptr); }},
      {"parameter of another kind", [&] { return a->SetParmAngleAttrib(0, 1.0, nullptr); }},
      {"unset point",
       [&] {
         // Nothing has set math attribute 0 on this feature and its definition gives it no
         // default, so there is no point to read.
         DRXMathPoint p;
         return a->GetPointAttrib(0, p, nullptr);
       }},
      {"object of another part",
       [&] {
         // The second part lives until the lambda returns, so its datum still exists during the
         // call and is refused for belonging to another document.
         Part other;
         return a->SetSpecObjAttrib(0, other.Datum(), nullptr);
       }},
  };
  for (const Row& r : rows) {
    // Reset for each row, so that an output written by one failing getter cannot hide behind the
    // next one.
    value = 42;
    // Failure codes are negative HRESULTs, so a positive code such as 1, which other services use
    // for "nothing done", would not pass here.
    EXPECT_LT(r.call(), 0) << r.name;
    EXPECT_EQ(value, 42) << r.name;
  }
}

// The expected values come from kFlag, kCount and kLength in the support header. No setter runs
// before the first reads, so they show what creation alone leaves in the feature.
TEST(FeatureAttributeBase, DefaultsAndParametersReadInSystemUnits) {
  Part part;
  BLXIAttributeAccess_var a = Access(part.New());
  unsigned char flag = 0;
  int count = 0;
  double length = 0.0;
  EXPECT_EQ(a->GetBoolAttrib(0, flag, nullptr), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(a->GetIntAttrib(0, count, nullptr), S_OK);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(a->GetParmAttrib(0, length, nullptr), S_OK);
  EXPECT_DOUBLE_EQ(length, 2.5);
  DRXCkeParm_var parameter;
  // This overload hands out the parameter object and not its number. The 2.5 read above is held
  // there as 0.0025, a factor of 1000.
  a->GetParmAttrib(0, parameter, nullptr, false);
  EXPECT_DOUBLE_EQ(parameter->GetValue(), 0.0025);  // metres in the parameter
  ASSERT_EQ(a->SetParmLengthAttrib(0, 12.0, nullptr), S_OK);
  DRXCkeParm_var same;
  a->GetParmAttrib(0, same, nullptr, false);
  EXPECT_EQ(same.get(), parameter.get());  // the stored parameter keeps its object
  // Read through the handle taken before the change: 12.0 arrives as 0.012, so holders of the
  // parameter see new values without fetching it again.
  EXPECT_DOUBLE_EQ(parameter->GetValue(), 0.012);
}

// The head of the own component is 0.1. An older stored version goes through ConvertToHeadVersion
// before the read, while a newer one fails without a conversion being tried.
TEST(FeatureAttributeBase, OlderComponentsAreConvertedOnceAndNewerOnesRefused) {
  Part part;
  struct Row {
    const char* name;
    // Given as major, minor, revision: {0, 2, 1} is newer than head 0.1 by its minor number, {1,
    // 0, 1} by its major one.
    DRXComponentVersion stored;
    bool refuse;
    HRESULT read;
    int conversions;
    // Tells where the value came from: 0 is the default of "Later", 1 is what the conversion
    // writes, and 9 is the starting value, left alone when the read fails.
    unsigned char later;
  };
  const Row rows[] = {
      {"at the head", {0, 1, 1}, false, S_OK, 0, 0},     {"older", {0, 0, 0}, false, S_OK, 1, 1},
      {"older, refused", {0, 0, 0}, true, E_FAIL, 1, 9}, {"newer minor", {0, 2, 1}, false, E_FAIL, 0, 9},
      {"newer major", {1, 0, 1}, false, E_FAIL, 0, 9},
  };
  for (const Row& r : rows) {
    DRXSpecObject* feature = part.New();
    // Overwriting the version is what makes the feature look stored by another head. At 0.0 the
    // definition has one bool, so index 1 can be read only once the data has been converted.
    feature->SetComponentVersion(kOwn, r.stored);
    // Zeroed after the feature is made, so the count covers the read alone.
    g_conversions = 0;
    g_refuseConversion = r.refuse;
    unsigned char later = 9;
    // For "older" the conversion runs once, puts 1 into bool slot 1 and the read gives 1. For
    // "older, refused" it is also counted once, but returns E_FAIL and later stays 9.
    EXPECT_EQ(Access(feature)->GetBoolAttrib(1, later, nullptr), r.read) << r.name;
    EXPECT_EQ(g_conversions, r.conversions) << r.name;
    EXPECT_EQ(later, r.later) << r.name;
    EXPECT_EQ(feature->GetUpdateError() != nullptr, r.read != S_OK) << r.name;  // unread data: in error
    // The flag is global; clearing it here lets the next row create its feature with conversions
    // allowed.
    g_refuseConversion = false;
  }
  // Converted data stays at the head.
  DRXSpecObject* old = part.New();
  old->SetComponentVersion(kOwn, DRXComponentVersion{0, 0, 0});
  unsigned char later = 0;
  Access(old)->GetBoolAttrib(1, later, nullptr);
  // Drops the count of the first read, which did convert. A count of 0 after the second read then
  // means it found the data already at the head.
  g_conversions = 0;
  Access(old)->GetBoolAttrib(1, later, nullptr);
  EXPECT_EQ(g_conversions, 0);
  EXPECT_EQ(old->GetComponentVersion(kOwn).minor, 1);
  EXPECT_EQ(old->GetComponentVersion(kOwn).revision, BLXFeatureStorageRevision);
}

// Setting the list makes one sub-feature for each input through SubDefinition and hands it the
// shared component. Setting it again compares inputs, keeps the sub-features whose input is still
// there and removes the others.
TEST(FeatureAttributeBase, SubFeatureListsKeepMakeAndRemoveSubFeatures) {
  Part part;
  DRXSpecObject* main = part.New();
  BLXIAttributeAccess_var a = Access(main);
  // Set before the list has any entries, and different from the default 1, so that a 5 in a
  // sub-feature can only have been copied from main.
  ASSERT_EQ(a->SetIntAttrib(0, 5, &kShared), S_OK);
  // A second spec object over the same body: the list tells its inputs apart by object, not by
  // geometry.
  DRXSpecObject* second = part.Model()->CreateDatum(part.Datum()->GetDatumBody());
  ASSERT_EQ(a->SetListOfSpecObjAttrib(0, {DRXBaseUnknown_var(part.Datum()), DRXBaseUnknown_var(second)}, nullptr),
            S_OK);
  BLXListOfSpecObj subs, inputs;
  // The same list is read two ways: BLX_Objects gives the sub-features, BLX_Elements the inputs
  // they were made for. Both come in input order, so subs[1] belongs to second.
  a->GetListOfSpecObjAttrib(0, subs, nullptr, BLXIAttributeAccess::BLX_Objects);
  a->GetListOfSpecObjAttrib(0, inputs, nullptr, BLXIAttributeAccess::BLX_Elements);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(BLXGetSpecObject(inputs[0]), part.Datum());
  EXPECT_EQ(BLXGetSpecObject(inputs[1]), second);
  EXPECT_EQ(BLXGetSpecObject(subs[0])->GetParent(), main);
  // One PostProcessSubfeatureCreation call for each sub-feature made; the Part constructor set the
  // counter to 0.
  EXPECT_EQ(g_postProcessed, 2);
  int shared = 0;
  Access(BLXGetSpecObject(subs[1]))->GetIntAttrib(0, shared, &kShared);
  EXPECT_EQ(shared, 5);  // carried to the new sub-feature
  a->SetIntAttrib(0, 6, &kShared);
  Access(BLXGetSpecObject(subs[0]))->GetIntAttrib(0, shared, &kShared);
  EXPECT_EQ(shared, 6);  // and propagated on a change

  // The second input only: its sub-feature stays, the first goes.
  DRXSpecObject_var firstSub(BLXGetSpecObject(subs[0]));
  // The input second moves from index 1 to index 0, yet must keep its sub-feature: entries are
  // matched by input object and not by position.
  ASSERT_EQ(a->SetListOfSpecObjAttrib(0, {DRXBaseUnknown_var(second)}, nullptr), S_OK);
  BLXListOfSpecObj now;
  a->GetListOfSpecObjAttrib(0, now, nullptr, BLXIAttributeAccess::BLX_Objects);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(BLXGetSpecObject(now[0]), BLXGetSpecObject(subs[1]));
  EXPECT_TRUE(firstSub->IsRemoved());
  // Still 2 from the first call, so the kept sub-feature was not made anew.
  EXPECT_EQ(g_postProcessed, 2);
}

TEST(FeatureAttributeBase, MathematicalValuesKeepTheirCoordinates) {
  Part part;
  BLXIAttributeAccess_var a = Access(part.New());
  const DRXMathPlane plane(DRXMathPoint(1, 2, 3), DRXMathVector(0, 1, 0), DRXMathVector(0, 0, 1));
  ASSERT_EQ(a->SetPlaneAttrib(0, plane, nullptr), S_OK);
  DRXMathPlane back;
  ASSERT_EQ(a->GetPlaneAttrib(0, back, nullptr), S_OK);
  EXPECT_EQ(back.GetOrigin(), plane.GetOrigin());
  EXPECT_EQ(back.GetSecondDirection().GetZ(), 1.0);
  // Overwrites the plane, as math attribute 0 holds one value of whichever kind was set last. The
  // direction is normalised: (0, 3, 4) has length 5, so z reads back as 4 / 5 = 0.8.
  ASSERT_EQ(a->SetDirectionAttrib(0, DRXMathDirection(0, 3, 4), nullptr), S_OK);
  DRXMathDirection d;
  ASSERT_EQ(a->GetDirectionAttrib(0, d, nullptr), S_OK);
  EXPECT_DOUBLE_EQ(d.GetZ(), 0.8);
  EXPECT_EQ(a->GetPlaneAttrib(0, back, nullptr), E_FAIL);  // a direction is no plane
  EXPECT_EQ(a->SetPointAttrib(0, DRXMathPoint(std::numeric_limits<double>::quiet_NaN(), 0, 0), nullptr), E_FAIL);
  // Puts the attribute back to having no value, so the next read fails just as for a point that
  // was never set.
  EXPECT_EQ(a->UnsetMathAttrib(0, nullptr), S_OK);
  EXPECT_EQ(a->GetDirectionAttrib(0, d, nullptr), E_FAIL);
}

TEST(ApproximationAttributes, DefaultsMapToTheParameterDefaultsAndChangesReachThem) {
  Part part;
  BLXIAttributeAccess_var a = Access(part.New());
  BLXApproximationParameters mapped, defaults;
  // Starts away from the defaults, so the comparisons below hold only if the mapping really writes
  // the tolerance and the minimum order.
  mapped.SetTolerance(42.0);
  mapped.SetMinOrderU(9);
  ASSERT_EQ(BLXApproximationMapToTopOperator(a, mapped), S_OK);
  EXPECT_EQ(mapped.GetTolerance(), defaults.GetTolerance());
  EXPECT_EQ(mapped.GetMinOrderU(), defaults.GetMinOrderU());
  EXPECT_EQ(mapped.GetG1AngleTolerance(), defaults.GetG1AngleTolerance());
  EXPECT_EQ(mapped.GetApproxEnabled(), defaults.GetApproxEnabled());
  a->SetBoolAttrib(BLXApproximationAttributes::ApproxEnabled, 1, &IID_BLXIApproximation);
  // Attributes of the approximation component need its identifier; a null component would address
  // the own component instead.
  a->SetDoubleAttrib(BLXApproximationAttributes::Tolerance, 0.01, &IID_BLXIApproximation);
  ASSERT_EQ(BLXApproximationMapToTopOperator(a, mapped), S_OK);
  EXPECT_TRUE(mapped.GetApproxEnabled());
  EXPECT_EQ(mapped.GetTolerance(), 0.01);
  // A feature without the component cannot be mapped.
  BLXCellRestructuringParameters cells;
  EXPECT_LT(BLXCellRestructuringMapToTopOperator(a, cells), 0);
  EXPECT_LT(BLXApproximationMapToTopOperator(nullptr, mapped), 0);
}
