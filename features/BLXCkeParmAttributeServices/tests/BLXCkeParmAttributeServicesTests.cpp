// Knowledge-parameter attribute services on the parameters of a small test
// feature: conversions and changes, creation with names and ranges, range
// changes that clamp, visibility of single parameters and lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BLXAssertionRecorder.h"
#include "BLXCkeParmAttributeServices.h"
#include "BLXFeatureAttributeBase.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXPartModel.h"

namespace {
// Builds a small part feature with two parameter attributes and one parameter-list attribute, then
// drives the static services against it. The feature type is registered during static
// initialization, so that CkePart can create it by name and fill it with defaults. Each test, or
// each row of a table test, works on its own CkePart, so a changed value or range does not reach
// the next case. Results are read back either through the attribute access, in system units, or
// straight from the parameter, in the units it stores.
const GUID kCkeTestComponent = DRXGuidFromText("3E1F0A77-5B2C-4D19-8E64-A0C7D9F2B351");
// Only the lower bound counts: with BLX_NoBound the 9999.0 is ignored, which the 12000.0 row of
// the clamping test relies on.
const BLXCkeParmRangeDefData kCkeTestRange(BLX_InclusiveBound, 0.0, BLX_NoBound, 9999.0, true, 1.0);
const BLXParmAttributeDefData kCkeLength("OffsetDistanceConstant", 1, BLX_ParmLength, 1.0, &kCkeTestRange, false,
                                         false);
const BLXParmAttributeDefData kCkeAngle("Angle_Parm", 1, BLX_ParmAngle, 0.5, false, false);
const BLXParmAttributeDefData kCkeList("Length_Parm", 1, BLX_ParmLength, 0.0, &kCkeTestRange, false, false);
// The position here is the attribute index the tests pass: index 0 reaches the length, index 1 the
// angle.
const BLXAttributeDefData* const kCkeParms[] = {&kCkeLength, &kCkeAngle};
const BLXAttributeDefData* const kCkeParmLists[] = {&kCkeList};

class CkeTestDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXCkeTestFeatureLT"; }
  // Must equal the length of kCkeParms, because the array itself is handed out as a bare pointer.
  // The same holds for the list count and kCkeParmLists.
  int n_parm_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override { return kCkeParms; }
  int n_listofparm_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* listofparm_attribute_data_as_array(short, short) const override {
    return kCkeParmLists;
  }
};

class CkeTestFeature : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  // Allocates a new array and a new component on each call and keeps no pointer to either. The
  // component takes the GUID by address, so that constant must have static lifetime.
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override {
    count = 1;
    components = new BLXFeatureAttributeDefinitionComponent*[1];
    components[0] = new BLXFeatureAttributeDefinitionComponent(&kCkeTestComponent, new CkeTestDefinition(), 0);
    return S_OK;
  }
};

DRXBaseUnknown* CreateCkeTestFeature(DRXBaseUnknown* extended) {
  return DRXNew<CkeTestFeature>(extended);
}
// The type name is registered first, and the dictionary entry is attempted only if that succeeds.
// CkePart checks the combined result before it creates the feature.
const bool g_ckeTestRegistered =
    DRXRegisterLateType("BLXCkeTestFeatureLT") &&
    DRXDictionary::Register("BLXCkeTestFeatureLT", IID_BLXIAttributeAccess, CreateCkeTestFeature);

// A part with one test feature, defaults set.
class CkePart {
 public:
  // EXPECT is used because the fatal ASSERT macros return from the function and cannot be used in
  // a constructor. SetDefaults must run before the tests, as they read and change the parameters
  // it fills in.
  CkePart() : document_(DRXAdopt(new DRXDocument("Part"))) {
    EXPECT_TRUE(g_ckeTestRegistered);
    feature_ = DRXGetPartModel(document_)->CreateFeature("BLXCkeTestFeatureLT", nullptr);
    access_ = BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(feature_));
    EXPECT_EQ(access_->SetDefaults(), S_OK);
  }
  BLXIAttributeAccess* Access() const { return access_; }
  DRXCkeParmFactory* Factory() const { return DRXGetPartModel(document_)->GetParmFactory(); }
  // The status of the read is dropped, so a test that needs the parameter has to check the
  // returned handle.
  DRXCkeParm_var Parm(int index) const {
    DRXCkeParm_var p;
    access_->GetParmAttrib(index, p, nullptr, false);
    return p;
  }

 private:
  // Declared first so that it is destroyed last: access_ lets go of the feature while the document
  // still exists. feature_ is a plain pointer and holds no reference.
  DRX_var<DRXDocument> document_;
  DRXSpecObject* feature_ = nullptr;
  BLXIAttributeAccess_var access_;
};
}  // namespace

TEST(CkeParmAttributeAcc, ChangeConvertsAndSkipsEqualValues) {
  CkePart part;
  DRXCkeParm_var length = part.Parm(0);
  ASSERT_TRUE(length);
  EXPECT_EQ(BLXCkeParmAttributeAcc::ChangeCkeParm(length, 25.0, BLX_ParmLength), S_OK);
  EXPECT_DOUBLE_EQ(length->GetValue(), 0.025);
  // Half an epsilon away from the current 25 mm counts as equal, so the call returns 1 and the
  // stored 0.025 m stays as it was.
  EXPECT_EQ(BLXCkeParmAttributeAcc::ChangeCkeParm(length, 25.0 + DRXEpsilon / 2, BLX_ParmLength), 1);
  EXPECT_DOUBLE_EQ(length->GetValue(), 0.025);
  EXPECT_EQ(BLXCkeParmAttributeAcc::ChangeCkeParm(length, std::numeric_limits<double>::quiet_NaN(), BLX_ParmLength),
            E_FAIL);
  EXPECT_EQ(BLXCkeParmAttributeAcc::ChangeCkeParm(nullptr, 1.0, BLX_ParmLength), E_FAIL);
  double value = 0.0;
  ASSERT_EQ(BLXCkeParmAttributeAcc::ConvertParmToDouble(length, value), S_OK);
  EXPECT_DOUBLE_EQ(value, 25.0);
}

TEST(CkeParmAttributeAcc, CreationConvertsNamesAndTypesEachKind) {
  CkePart part;
  struct Row {
    int kind;
    double value, stored;
  };
  // Each row gives the value in system units and the value stored: 25 mm become 0.025 m, 2.0e6 mm²
  // become 2 m², while angles and reals pass through unchanged.
  const Row rows[] = {
      {BLX_ParmLength, 25.0, 0.025}, {BLX_ParmAngle, 0.5, 0.5}, {BLX_ParmReal, 3.0, 3.0}, {BLX_ParmArea, 2.0e6, 2.0}};
  for (const Row& r : rows) {
    DRXCkeParm_var p =
        DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(part.Factory(), "Length_Parm", r.value, r.kind, 2, nullptr));
    ASSERT_TRUE(p) << r.kind;
    EXPECT_DOUBLE_EQ(p->GetValue(), r.stored);
    // The name follows the attribute name and the list index, not the kind: "Length_Parm" with
    // index 2 gives "Length.2" for the angle, real and area rows too.
    EXPECT_EQ(p->GetName(), "Length.2");
    EXPECT_EQ(BLXCkeParmAttributeAcc::IsParmOfGivenType(p, r.kind), S_OK);
    for (int other = 0; other < 4; ++other) {
      if (other != r.kind) {
        EXPECT_EQ(BLXCkeParmAttributeAcc::IsParmOfGivenType(p, other), E_FAIL);
      }
    }
    double back = 0.0;
    BLXCkeParmAttributeAcc::ConvertParmToDouble(p, back);
    EXPECT_DOUBLE_EQ(back, r.value);
  }
  // The recorder is installed just before the unknown kind is tried, so the count of 1 belongs to
  // that call alone.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(BLXCkeParmAttributeAcc::CreateCkeParm(part.Factory(), "X", 1.0, 7, 0, nullptr), nullptr);
  EXPECT_EQ(hooks.CountOf("BLXCkeParmAttributeServices"), 1);
  EXPECT_EQ(BLXCkeParmAttributeAcc::CreateCkeParm(nullptr, "X", 1.0, 0, 0, nullptr), nullptr);
  // An attribute name without a known text still yields a parameter, only with an empty name.
  DRXCkeParm_var unnamed =
      DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(part.Factory(), "NoSuchKey", 1.0, 0, 0, nullptr));
  EXPECT_EQ(unnamed->GetName(), "");
}

TEST(CkeParmAttributeRange, AngleBoundsGoToTheManipulatorInDegrees) {
  CkePart part;
  DRXCkeParm_var angle =
      DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(part.Factory(), "Angle_Parm", 0.1, BLX_ParmAngle, 0, nullptr));
  // The bounds go in as radians and come out of the manipulator as degrees, so the upper bound of
  // pi reads back as 180. The codes 3 and 4 read back below stand for the inclusive low and the
  // exclusive high bound.
  ASSERT_EQ(BLXCkeParmAttributeRange::SetCkeParmRange(part.Factory(), angle, BLX_InclusiveBound, 0.0,
                                                      BLX_ExclusiveBound, std::acos(-1.0), true, 0.5),
            S_OK);
  double low, high;
  int lowCode, highCode;
  angle->GetManipulator()->GetRange(low, lowCode, high, highCode);
  EXPECT_EQ(lowCode, 3);
  EXPECT_EQ(highCode, 4);
  EXPECT_DOUBLE_EQ(high, 180.0);
  EXPECT_EQ(angle->GetManipulator()->GetCurrentStep(), 0.5);  // a new manipulator keeps the new step
  EXPECT_TRUE(BLXCkeParmAttributeRange::HasARestrictedRange(angle));
  // An existing manipulator keeps its current step.
  BLXCkeParmAttributeRange::SetCkeParmRange(part.Factory(), angle, 0, 0.0, 0, 0.0, true, 2.0);
  EXPECT_EQ(angle->GetManipulator()->GetCurrentStep(), 0.5);
  EXPECT_EQ(BLXCkeParmAttributeRange::SetCkeParmRange(part.Factory(), nullptr, 0, 0, 0, 0, false, 0), E_FAIL);
  // Non-finite bounds or steps are refused and change nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(BLXCkeParmAttributeRange::SetCkeParmRange(part.Factory(), angle, BLX_InclusiveBound, nan, 0, 0.0, false, 0),
            E_FAIL);
  EXPECT_EQ(BLXCkeParmAttributeRange::SetCkeParmRange(part.Factory(), angle, 0, 0.0, 0, 0.0, true, nan), E_FAIL);
  angle->GetManipulator()->GetRange(low, lowCode, high, highCode);
  EXPECT_DOUBLE_EQ(high, 180.0);
  EXPECT_EQ(BLXCkeParmAttributeRange::ChangeCkeParmRange(
                part.Access(), 0, nullptr, BLX_ParmLength,
                BLXCkeParmRangeDefData(BLX_InclusiveBound, nan, BLX_NoBound, 0.0, false, 0.0)),
            E_FAIL);
}

TEST(CkeParmAttributeRange, ChangingTheRangeClampsTheValue) {
  struct Row {
    double value;
    BLXCkeParmRangeDefData range;
    double expected;
  };
  // An inclusive bound clamps onto the bound itself, so 50 with a maximum of 20 becomes 20. An
  // exclusive bound clamps one DRXEpsilon inside it, so a value exactly on the bound moves as
  // well: 0 becomes DRXEpsilon and 20 becomes 20 - DRXEpsilon.
  const Row rows[] = {
      {-1.0, BLXCkeParmRangeDefData(BLX_InclusiveBound, 0.0, BLX_NoBound, 9999.0, true, 1.0), 0.0},
      {12000.0, BLXCkeParmRangeDefData(BLX_InclusiveBound, 0.0, BLX_NoBound, 9999.0, true, 1.0), 12000.0},
      {0.0, BLXCkeParmRangeDefData(BLX_ExclusiveBound, 0.0, BLX_NoBound, 0.0, false, 0.0), DRXEpsilon},
      {50.0, BLXCkeParmRangeDefData(BLX_NoBound, 0.0, BLX_InclusiveBound, 20.0, false, 0.0), 20.0},
      {20.0, BLXCkeParmRangeDefData(BLX_NoBound, 0.0, BLX_ExclusiveBound, 20.0, false, 0.0), 20.0 - DRXEpsilon},
  };
  for (const Row& r : rows) {
    CkePart part;
    DRXCkeParm_var p = part.Parm(0);
    ASSERT_TRUE(p);
    // Writes the parameter directly, which takes metres, hence the factor: the row value -1.0 mm
    // is stored as -0.001.
    p->SetValue(r.value * 0.001);
    ASSERT_EQ(BLXCkeParmAttributeRange::ChangeCkeParmRange(part.Access(), 0, nullptr, BLX_ParmLength, r.range), S_OK);
    double value = 0.0;
    part.Access()->GetParmAttrib(0, value, nullptr);
    // The tolerance absorbs rounding from the trip through metres. It has to stay below
    // DRXEpsilon, or the rows with exclusive bounds would also pass for a value left on the bound.
    EXPECT_NEAR(value, r.expected, 1e-12) << r.value;
  }
}

TEST(CkeParmAttributeVis, HidingReplacesTheParameterByAHiddenCopy) {
  CkePart part;
  DRXCkeParm_var before = part.Parm(0);
  // Step and current step get different values, so the check for 1.0 on the copy shows that the
  // current step was carried over and not the step.
  before->GetManipulator()->SetStep(0.25);
  before->GetManipulator()->SetCurrentStep(1.0);
  EXPECT_EQ(BLXCkeParmAttributeVis::ChangeCkeParmVisibility(part.Access(), 0, nullptr, false), S_OK);
  DRXCkeParm_var after = part.Parm(0);
  ASSERT_TRUE(after);
  // After hiding, the feature holds another object, so a handle taken earlier no longer leads to
  // its parameter and must be fetched again. The old object itself stays visible.
  EXPECT_NE(after.get(), before.get());
  EXPECT_TRUE(after->IsHidden());
  EXPECT_FALSE(before->IsHidden());
  ASSERT_NE(after->GetManipulator(), nullptr);
  double low, high;
  int lowCode, highCode;
  after->GetManipulator()->GetRange(low, lowCode, high, highCode);
  EXPECT_EQ(lowCode, 3);
  EXPECT_EQ(after->GetManipulator()->GetCurrentStep(), 1.0);
  // Already hidden: nothing changes, no copy.
  EXPECT_EQ(BLXCkeParmAttributeVis::ChangeCkeParmVisibility(part.Access(), 0, nullptr, false), 1);
  EXPECT_EQ(part.Parm(0).get(), after.get());
  // Shown again in place.
  EXPECT_EQ(BLXCkeParmAttributeVis::ChangeCkeParmVisibility(part.Access(), 0, nullptr, true), S_OK);
  EXPECT_FALSE(part.Parm(0)->IsHidden());
  // Unreadable attribute.
  EXPECT_EQ(BLXCkeParmAttributeVis::ChangeCkeParmVisibility(part.Access(), 9, nullptr, false), 1);
}

TEST(CkeParmAttributeVis, WithoutAHiddenCopyNothingChanges) {
  CkePart part;
  DRXCkeParm_var before = part.Parm(0);
  // Armed only after the part is built and its parameter read, so that the failure hits the hidden
  // copy and not the creation of the defaults. It is cleared afterwards to keep it out of later
  // tests.
  DRXCkeFailNext(DRXCkeFailPoint::CreateParm);  // the copy cannot be made
  EXPECT_EQ(BLXCkeParmAttributeVis::ChangeCkeParmVisibility(part.Access(), 0, nullptr, false), 1);
  DRXCkeClearFailures();
  EXPECT_EQ(part.Parm(0).get(), before.get());
  EXPECT_FALSE(before->IsHidden());
}

TEST(CkeParmAttributeVis, ListModesShowTheirElements) {
  struct Row {
    int count, mode;
    std::vector<bool> shown;
  };
  // The rows include the edge cases: a list of one under BLX_ShowLast shows its only element, and
  // the unknown mode 9 shows none.
  const Row rows[] = {{3, BLX_ShowFirstAndLast, {true, false, true}}, {1, BLX_ShowLast, {true}},
                      {3, BLX_ShowLast, {false, false, true}},        {3, BLX_ShowFirst, {true, false, false}},
                      {3, BLX_ShowAll, {true, true, true}},           {2, 9, {false, false}}};
  for (const Row& r : rows) {
    CkePart part;
    ASSERT_EQ(
        part.Access()->SetListOfParmLengthAttrib(0, BLXListOfDouble(static_cast<std::size_t>(r.count), 1.0), nullptr),
        S_OK);
    // Both 0 and 1 are accepted, since whether anything has to change depends on the mode; a
    // failure code is negative.
    EXPECT_GE(BLXCkeParmAttributeVis::ChangeListOfCkeParmVisibility(part.Access(), 0, nullptr, r.mode), 0);
    // Read after the change, because hiding an element may put a copy in its place.
    BLXListOfParm list;
    part.Access()->GetListOfParmAttrib(0, list, nullptr, false);
    ASSERT_EQ(list.size(), r.shown.size());
    for (std::size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(!list[i]->IsHidden(), r.shown[i]) << "mode " << r.mode << " element " << i + 1;
  }
}
