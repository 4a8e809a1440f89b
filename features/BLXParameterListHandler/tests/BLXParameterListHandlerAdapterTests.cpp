// The parameter-list handler adapter through a test feature deriving from it
// and from the framework's attribute access: insertion, removal and moves of
// points with their parallel length, angle and revert-flag lists, active
// manipulators, visibility, end-point clamping on open and closed curves (told
// by the wire-position inspection), neutral answers and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXCkeParmAttributeServices.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXParameterListHandlerAdapter.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"

namespace {
// Runs point insertions, removals and moves on a feature living in a real document and compares
// its stored lists with hand-computed ones. PlhPart creates the document and the feature, writes
// the starting lists through the attribute access and reads them back the same way, so the checks
// see what an edit stored. In between, the edit finds its lists through the accessor overrides of
// PlhTestFeature, which turn set numbers and list ids into attribute indices of that same feature.
// Failures are told apart by status and by the soft assertions BLXAssertionRecorder catches.
// PlhBareHandler covers the handler with no feature behind it.
constexpr const char* kPlhStem = "BLXParameterListHandlerAdapter";
const GUID kPlhComponent = DRXGuidFromText("6A0E2D41-93C7-4B58-A1F6-2C8D5E07B3A9");

const BLXDoubleAttributeDefData kPlhCurveParms("CurveParms", 1, 0.0);
const BLXParmAttributeDefData kPlhLengths("Lengths", 1, BLX_ParmLength, 0.0, false, false);
const BLXParmAttributeDefData kPlhAngles("Angles", 1, BLX_ParmAngle, 0.0, false, false);
const BLXParmAttributeDefData kPlhShared("Shared", 1, BLX_ParmLength, 0.0, false, false);
const BLXBoolAttributeDefData kPlhRevertLength("RevertLength", 1, false, nullptr, 0, 0, nullptr);
const BLXBoolAttributeDefData kPlhRevertAngle("RevertAngle", 1, false, nullptr, 0, 0, nullptr);
const BLXSpecObjectAttributeDefData kPlhCurve("Curve", 1, nullptr, 0, nullptr, 0, false, 0, nullptr, nullptr);
const BLXAttributeDefData* const kPlhDoubleLists[] = {&kPlhCurveParms};
// The order in these arrays fixes the attribute indices used as bare numbers below: lengths 0,
// angles 1, shared length 2, and among the booleans length flags 0, angle flags 1. Reordering an
// array means changing the accessors of PlhTestFeature and the helper calls in the tests as well.
const BLXAttributeDefData* const kPlhParmLists[] = {&kPlhLengths, &kPlhAngles, &kPlhShared};
const BLXAttributeDefData* const kPlhBoolLists[] = {&kPlhRevertLength, &kPlhRevertAngle};
const BLXAttributeDefData* const kPlhSpecObjects[] = {&kPlhCurve};

class PlhTestDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXPlhTestFeatureLT"; }
  // Each count has to equal the length of the array returned by the method after it (1, 3, 2 and
  // 1), since the arrays are passed as bare pointers without a length.
  int n_listofdouble_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* listofdouble_attribute_data_as_array(short, short) const override {
    return kPlhDoubleLists;
  }
  int n_listofparm_attributes(short, short) const override { return 3; }
  const BLXAttributeDefData* const* listofparm_attribute_data_as_array(short, short) const override {
    return kPlhParmLists;
  }
  int n_listofbool_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* listofbool_attribute_data_as_array(short, short) const override {
    return kPlhBoolLists;
  }
  int n_specobj_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* specobj_attribute_data_as_array(short, short) const override {
    return kPlhSpecObjects;
  }
};

// A feature with values along a curve: set 0 carries lengths (list 1) and
// angles (list 2) with their revert flags (lists 1 and 2), set 1 one shared
// length (list 3). All sets share the curve parameters; list ids are
// attribute indices plus 1.
class PlhTestFeature : public BLXFeatureAttributeBase, public BLXParameterListHandlerAdapter {
 public:
  explicit PlhTestFeature(DRXBaseUnknown* extended) : BLXFeatureAttributeBase(extended) {}
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override {
    count = 1;
    components = new BLXFeatureAttributeDefinitionComponent*[1];
    components[0] = new BLXFeatureAttributeDefinitionComponent(&kPlhComponent, new PlhTestDefinition(), 0);
    return S_OK;
  }

  // Tests change these public switches between edits to steer the answers below. Both arrays have
  // one entry per set, so the accessors test the set number for 0 or 1 before indexing; any other
  // set is reported as having no manipulator and as disabled.
  ManipulatorType types[2] = {TwoParmLists, OneParmList};
  bool enabled[2] = {true, true};
  bool lengthEnabled = true;
  bool tension = false;  // set 0 names its lists through the five-output query
  int refusedList = 0;   // a list id whose access fails

  int GetNumberOfManipulatorSets() override { return 2; }
  ManipulatorType GetManipulatorType(int set) override { return set == 0 || set == 1 ? types[set] : NoManipulator; }
  bool IsManipulatorSetEnabled(int set) override { return (set == 0 || set == 1) && enabled[set]; }
  bool IsLengthEnabled(int) override { return lengthEnabled; }
  bool IsTensionVector(int set) override { return tension && set == 0; }
  // Answers for set 0 whether or not tension is on; it is the three-output query that changes with
  // the switch. Unused outputs are set to 0, which is no list id because ids start at 1.
  HRESULT GetManipulatorComponents(int set, int& a, int& b, int& c, int& d, int& e) override {
    if (set != 0) return E_FAIL;
    a = 1, b = 2, c = d = e = 0;
    return S_OK;
  }
  // Only the five-output query names the lists while set 0 is a tension vector.
  using BLXParameterListHandlerAdapter::GetManipulatorComponents;
  // Declaring these two overloads here would hide the remaining base overload by name, hence the
  // using-declaration. Set 0 names lists 1 and 2, set 1 only list 3, and with tension on set 0 is
  // refused, so a caller that does not ask the five-output query gets no lists for it.
  HRESULT GetManipulatorComponents(int set, int& a, int& b, int& c) override {
    if (set == 0 && tension) return E_FAIL;
    if (set == 0) {
      a = 1, b = 2, c = 0;
      return S_OK;
    }
    if (set == 1) {
      a = 3, b = c = 0;
      return S_OK;
    }
    return E_FAIL;
  }
  // The set number is ignored because both sets lie on the same curve parameters. The output is
  // emptied even when the read fails, so no old entries remain beside a failing status.
  HRESULT GetCurveParmList(int, DRXRawColldouble& parameters) override {
    BLXListOfDouble values;
    HRESULT hr = GetListOfDoubleAttrib(0, values, nullptr);
    parameters.RemoveAll();
    for (double v : values) parameters.Append(v);
    return hr;
  }
  HRESULT GetCurveParmListAccess(int, int& attribute, const GUID*& component) override {
    attribute = 0;
    component = nullptr;
    return S_OK;
  }
  // List 3 is one shared parameter standing for every point: its first
  // stored parameter at every position.
  HRESULT GetParmList(int listId, DRXListValDRXICkeParm_var& parameters) override {
    BLXListOfParm list;
    HRESULT hr = GetListOfParmAttrib(listId - 1, list, nullptr, false);
    parameters.RemoveAll();
    if (listId == 3 && !list.empty()) list.assign(list.size(), list[0]);
    for (const DRXCkeParm_var& p : list) parameters.Append(p);
    return hr;
  }
  HRESULT GetParmListAccess(int listId, int& attribute, const GUID*& component) override {
    // The refusal comes before the outputs are touched and uses E_INVALIDARG, while an id outside
    // 1 to 3 gives E_FAIL. The different code lets a test see that an edit hands on this very
    // status. The default 0 matches none of the list ids 1 to 3.
    if (listId == refusedList) return E_INVALIDARG;
    attribute = listId - 1;
    component = nullptr;
    return listId >= 1 && listId <= 3 ? S_OK : E_FAIL;
  }
  HRESULT GetManipulatorRevertFlagIdsSize(int set, unsigned char, int& count) override {
    // A set without revert flags is a normal answer: set 1 gets the count 0 with S_OK, whereas
    // asking for its ids in the next method fails.
    count = set == 0 ? 2 : 0;
    return S_OK;
  }
  HRESULT GetManipulatorRevertFlagIds(int set, unsigned char, DRXRawCollint& ids) override {
    ids.RemoveAll();
    if (set != 0) return E_FAIL;
    ids.Append(1);
    ids.Append(2);
    return S_OK;
  }
  HRESULT GetRevertFlagList(int listId, DRXRawCollint& flags) override {
    BLXListOfInt values;
    HRESULT hr = GetListOfBoolAttrib(listId - 1, values, nullptr);
    flags.RemoveAll();
    for (int v : values) flags.Append(v);
    return hr;
  }
  HRESULT GetRevertFlagListAccess(int listId, int& attribute, const GUID*& component) override {
    attribute = listId - 1;
    component = nullptr;
    return S_OK;
  }
  HRESULT GetCurve(int, DRXISpecObject_var& object) override {
    DRXBaseUnknown_var curve;
    HRESULT hr = GetSpecObjAttrib(0, curve, nullptr, BLX_Objects, nullptr);
    object = curve;
    return hr;
  }
};

DRXBaseUnknown* CreatePlhTestFeature(DRXBaseUnknown* extended) {
  // The object lives as its attribute access (the handler's DRXBaseUnknown
  // is not counted).
  return static_cast<BLXFeatureAttributeBase*>(DRXNew<PlhTestFeature>(extended));
}
// Registration happens while the namespace-scope objects are initialized, and the second step runs
// only if the first succeeded. The name has to stay the same as the one PlhPart creates its
// feature from; PlhPart checks the flag before it does so.
const bool g_plhTestRegistered =
    DRXRegisterLateType("BLXPlhTestFeatureLT") &&
    DRXDictionary::Register("BLXPlhTestFeatureLT", IID_BLXIAttributeAccess, CreatePlhTestFeature);

// A part with one test feature and its lists.
class PlhPart {
 public:
  // The steps depend on each other: the feature is created in the document's part model, its
  // attribute access is obtained from it, and the cast recovers the test class behind that
  // interface so that tests can reach its switches and the handler methods. Defaults are set last,
  // before a test writes its own lists.
  PlhPart() : document_(DRXAdopt(new DRXDocument("Part"))) {
    EXPECT_TRUE(g_plhTestRegistered);
    spec_ = DRXGetPartModel(document_)->CreateFeature("BLXPlhTestFeatureLT", nullptr);
    access_ = BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(spec_));
    feature_ = dynamic_cast<PlhTestFeature*>(access_.get());
    EXPECT_TRUE(feature_);
    EXPECT_EQ(access_->SetDefaults(), S_OK);
  }
  PlhTestFeature& F() { return *feature_; }
  BLXIAttributeAccess* Access() { return access_; }

  void SetCurveParms(const BLXListOfDouble& values) {
    ASSERT_EQ(access_->SetListOfDoubleAttrib(0, values, nullptr), 0);
  }
  BLXListOfDouble CurveParms() {
    BLXListOfDouble values;
    access_->GetListOfDoubleAttrib(0, values, nullptr);
    return values;
  }
  // Lengths (attribute 0) and shared (2) in mm, angles (1) in rad.
  void SetValues(int attribute, const BLXListOfDouble& values) {
    if (attribute == 1)
      ASSERT_EQ(access_->SetListOfParmAngleAttrib(1, values, nullptr), 0);
    else
      ASSERT_EQ(access_->SetListOfParmLengthAttrib(attribute, values, nullptr), 0);
  }
  BLXListOfDouble Values(int attribute) {
    BLXListOfDouble values;
    access_->GetListOfParmAttrib(attribute, values, nullptr);
    return values;
  }
  BLXListOfParm Parms(int attribute) {
    BLXListOfParm list;
    access_->GetListOfParmAttrib(attribute, list, nullptr, false);
    return list;
  }
  // The shared length (list 3): as many stored values as points, handed out
  // as one parameter at every position, so that only the sharing tells it
  // from a list of point values.
  void ShareOneLength(double mm, std::size_t count) { SetValues(2, BLXListOfDouble(count, mm)); }
  // The stored count is what reveals an unwanted edit: an insertion into attribute 2 would make it
  // count + 1, a removal count - 1. The second half confirms that the handler still receives one
  // parameter at its first two positions; the framework list counts from 1. The count must be at
  // least 2 for list[2] to exist.
  bool StillShared(std::size_t count) {
    DRXListValDRXICkeParm_var list;
    return Values(2).size() == count && SUCCEEDED(feature_->GetParmList(3, list)) &&
           list.Size() == static_cast<int>(count) && list[1]->IsEqual(list[2]);
  }
  void SetFlags(int attribute, const BLXListOfInt& flags) {
    ASSERT_EQ(access_->SetListOfBoolAttrib(attribute, flags, nullptr), 0);
  }
  BLXListOfInt Flags(int attribute) {
    BLXListOfInt flags;
    access_->GetListOfBoolAttrib(attribute, flags, nullptr);
    return flags;
  }
  // The attribute refers to a spec object and not to bare geometry, so the wire is first put into
  // a body of the document and then wrapped in a datum feature. End-point moves need this call
  // beforehand unless the failure without a curve is what is being tested.
  void SetCurve(KorBrWire* wire) {
    DRXBody* body = document_->AddBody("Curve");
    body->AddMember(wire);
    DRXSpecObject* datum = DRXGetPartModel(document_)->CreateDatum(body);
    ASSERT_EQ(access_->SetSpecObjAttrib(0, datum, nullptr), 0);
  }

 private:
  // Members are destroyed in reverse order, so the attribute access is let go before the document
  // that contains the feature. The plain pointer feature_ points to the same object as access_ and
  // is to be used only while this part exists.
  DRX_var<DRXDocument> document_;
  DRXSpecObject* spec_ = nullptr;
  BLXIAttributeAccess_var access_;
  PlhTestFeature* feature_ = nullptr;
};

// The edits take their set list by non-const reference, so a test has to keep the result in a
// named variable and cannot pass this call directly.
DRXRawCollint PlhSets(std::initializer_list<int> sets) {
  DRXRawCollint out;
  for (int s : sets) out.Append(s);
  return out;
}

void ExpectList(const BLXListOfDouble& got, const BLXListOfDouble& expected, double tolerance = 1e-12) {
  // A different size ends the helper here, which keeps the loop from indexing past the end of the
  // shorter list.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "entry " << i;
}

// ---- InsertPoint

struct InsertCase {
  const char* name;
  double t;
  // The status is S_OK, 1 for a parameter at which nothing is inserted, or E_FAIL. The lists after
  // it are the expected state once the call has returned, so for a refused parameter they repeat
  // the starting values.
  HRESULT status;
  BLXListOfDouble curve, lengths;
  BLXListOfInt lengthFlags;
};

class BLXParameterListHandlerInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(BLXParameterListHandlerInsert, InsertsIntoEveryParallelList) {
  const InsertCase& c = GetParam();
  PlhPart part;
  part.SetCurveParms({0.0, 0.5, 1.0});
  part.SetValues(0, {10.0, 20.0, 40.0});
  part.SetValues(1, {0.1, 0.2, 0.3});
  part.ShareOneLength(5.0, 3);
  part.SetFlags(0, {1, 1, 0});
  part.SetFlags(1, {0, 1, 1});
  DRXRawCollint sets = PlhSets({0, 1});
  // Point 2 is active in set 0 and point 1 in set 1, so an insertion at position 2 has to move the
  // first on to 3 and leave the second alone, while an insertion at position 3 moves neither.
  ASSERT_EQ(part.F().SetActiveManipulator(0, 2), S_OK);
  ASSERT_EQ(part.F().SetActiveManipulator(1, 1), S_OK);
  EXPECT_EQ(part.F().InsertPoint(0, c.t, sets, BLXIInspectionFunctionsInspection::Linear,
                                 BLXIInspectionFunctionsInspection::ShapePreserving, 0),
            c.status);
  ExpectList(part.CurveParms(), c.curve);
  ExpectList(part.Values(0), c.lengths);
  EXPECT_EQ(part.Flags(0), c.lengthFlags);
  // The shared length stays one parameter, whatever happened.
  EXPECT_TRUE(part.StillShared(3));
  // A refused insertion must leave no trace: besides the lists compared above, the angles, the
  // active manipulator and the recreation mark are as before.
  if (c.status != S_OK) {
    ExpectList(part.Values(1), {0.1, 0.2, 0.3});
    EXPECT_EQ(part.F().GetActiveManipulator(0), 2);
    EXPECT_FALSE(part.F().IsRecreationNecessary(0));
    return;
  }
  // Angles: the shape-preserving interpolant of values on a line is that line.
  const double t = c.t;
  const double angle = t < 0.5 ? 0.1 + 0.2 * t : 0.2 + 0.2 * (t - 0.5);
  // d is the position, counted from 1, that the new point takes: 2 for t = 0.25 and 3 for t =
  // 0.75. The iterator below counts from 0, hence d - 1.
  const int d = t < 0.5 ? 2 : 3;
  BLXListOfDouble angles = {0.1, 0.2, 0.3};
  angles.insert(angles.begin() + (d - 1), angle);
  ExpectList(part.Values(1), angles, 1e-12);
  // Active manipulator 2 moves on when the point comes in at 2; 1 stays.
  EXPECT_EQ(part.F().GetActiveManipulator(0), d <= 2 ? 3 : 2);
  EXPECT_EQ(part.F().GetActiveManipulator(1), 1);
  EXPECT_TRUE(part.F().IsRecreationNecessary(0));
  EXPECT_TRUE(part.F().IsRecreationNecessary(1));
}

// Lengths are interpolated linearly within their interval: at 0.25, halfway from 10 to 20, the
// result is 15; at 0.75, halfway from 20 to 40, it is 30. In both cases the new revert flag equals
// that of the point after it, 1 before the middle point and 0 before the last. Half of
// DRXFunctionEpsilon away from 0.5 still counts as on the point, and NaN gives E_FAIL where a
// number out of range gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BLXParameterListHandlerInsert,
    ::testing::Values(
        InsertCase{"AtAQuarter", 0.25, S_OK, {0.0, 0.25, 0.5, 1.0}, {10.0, 15.0, 20.0, 40.0}, {1, 1, 1, 0}},
        InsertCase{"AtThreeQuarters", 0.75, S_OK, {0.0, 0.5, 0.75, 1.0}, {10.0, 20.0, 30.0, 40.0}, {1, 1, 0, 0}},
        InsertCase{"OnAPoint", 0.5, 1, {0.0, 0.5, 1.0}, {10.0, 20.0, 40.0}, {1, 1, 0}},
        InsertCase{"WithinTheToleranceOfAPoint",
                   0.5 + 0.5 * DRXFunctionEpsilon,
                   1,
                   {0.0, 0.5, 1.0},
                   {10.0, 20.0, 40.0},
                   {1, 1, 0}},
        InsertCase{"BeyondTheEnd", 1.2, 1, {0.0, 0.5, 1.0}, {10.0, 20.0, 40.0}, {1, 1, 0}},
        InsertCase{"BeforeTheStart", -0.1, 1, {0.0, 0.5, 1.0}, {10.0, 20.0, 40.0}, {1, 1, 0}},
        InsertCase{"NotANumber", NAN, E_FAIL, {0.0, 0.5, 1.0}, {10.0, 20.0, 40.0}, {1, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BLXParameterListHandler, InsertionHidesLongListsAndSkipsListsOfAnotherSizeOrSet) {
  PlhPart part;
  part.SetCurveParms({0.0, 0.5, 1.0});
  part.SetValues(0, {10.0, 20.0, 40.0});
  part.SetValues(1, {0.1, 0.2});  // not parallel: left alone
  part.SetFlags(0, {1, 1, 0});
  // Set 1 stays in the list of sets passed to the edit, so its missing recreation mark below shows
  // that being disabled is enough to leave it out.
  part.F().enabled[1] = false;
  DRXRawCollint sets = PlhSets({0, 1});
  ASSERT_EQ(part.F().InsertPoint(0, 0.25, sets, BLXIInspectionFunctionsInspection::Linear,
                                 BLXIInspectionFunctionsInspection::Linear, 1),
            S_OK);
  ExpectList(part.Values(1), {0.1, 0.2});
  ASSERT_EQ(part.Parms(0).size(), 4u);
  for (const DRXCkeParm_var& p : part.Parms(0)) EXPECT_TRUE(p->IsHidden());
  // A disabled set is neither edited nor marked; a set of type 2 is marked only.
  EXPECT_FALSE(part.F().IsRecreationNecessary(1));
  part.F().types[0] = BLXIParameterListHandler::NoParmList;
  // Clears the mark left by the first insertion; otherwise the last expectation would hold without
  // the second one. At this point the curve parameters and the lengths both have four entries, so
  // the lengths stay at four because of the set's type and not because of a size mismatch, while
  // the curve parameters grow to five.
  ASSERT_EQ(part.F().SetRecreation(0, 0), S_OK);
  ASSERT_EQ(part.F().InsertPoint(0, 0.75, sets, BLXIInspectionFunctionsInspection::Linear,
                                 BLXIInspectionFunctionsInspection::Linear, 1),
            S_OK);
  ExpectList(part.CurveParms(), {0.0, 0.25, 0.5, 0.75, 1.0});
  EXPECT_EQ(part.Values(0).size(), 4u);
  EXPECT_EQ(part.Flags(0).size(), 4u);
  EXPECT_TRUE(part.F().IsRecreationNecessary(0));
}

TEST(BLXParameterListHandler, ATensionVectorSetNamesItsListsThroughTheFiveOutputQuery) {
  PlhPart part;
  // With tension on, the three-output query fails for set 0, so the interpolated midpoints 20 and
  // 0.3 can only appear if the edit got the list ids from the five-output query.
  part.F().tension = true;
  part.SetCurveParms({0.0, 1.0});
  part.SetValues(0, {10.0, 30.0});
  part.SetValues(1, {0.2, 0.4});
  DRXRawCollint sets = PlhSets({0});
  ASSERT_EQ(part.F().InsertPoint(0, 0.5, sets, BLXIInspectionFunctionsInspection::Linear,
                                 BLXIInspectionFunctionsInspection::Linear, 0),
            S_OK);
  ExpectList(part.Values(0), {10.0, 20.0, 30.0});
  ExpectList(part.Values(1), {0.2, 0.3, 0.4});
}

TEST(BLXParameterListHandler, AFailingCallStopsTheEditAndKeepsWhatWasWritten) {
  PlhPart part;
  // List 2, the angles, is the second list of set 0, so the refusal strikes after the lengths have
  // been handled and leaves a half-finished edit to look at.
  part.F().refusedList = 2;
  part.SetCurveParms({0.0, 1.0});
  part.SetValues(0, {10.0, 30.0});
  part.SetValues(1, {0.2, 0.4});
  DRXRawCollint sets = PlhSets({0});
  BLXAssertionRecorder hooks;
  EXPECT_EQ(part.F().InsertPoint(0, 0.5, sets, BLXIInspectionFunctionsInspection::Linear,
                                 BLXIInspectionFunctionsInspection::Linear, 0),
            E_INVALIDARG);
  EXPECT_TRUE(hooks.Contains(kPlhStem, 463));
  // The lengths were extended before the angles failed; the curve parameters,
  // written last, were not.
  ExpectList(part.Values(0), {10.0, 20.0, 30.0});
  ExpectList(part.Values(1), {0.2, 0.4});
  ExpectList(part.CurveParms(), {0.0, 1.0});
}

// ---- RemovePoint

TEST(BLXParameterListHandler, RemovalShortensTheParallelListsAndShowsTheEnds) {
  // Each pass builds a fresh part, because the removal changes the lists and the visibility that
  // the other pass has to start from.
  for (bool lengthEnabled : {true, false}) {
    PlhPart part;
    part.F().lengthEnabled = lengthEnabled;
    part.SetCurveParms({0.0, 0.5, 1.0});
    part.SetValues(0, {10.0, 20.0, 40.0});
    part.SetValues(1, {0.1, 0.2, 0.3});
    part.ShareOneLength(5.0, 3);
    part.SetFlags(0, {1, 1, 0});
    // All lengths are hidden first, so a parameter found visible at the end was shown by the
    // removal itself.
    ASSERT_EQ(BLXCkeParmAttributeVis::ChangeListOfCkeParmVisibility(part.Access(), 0, nullptr, BLX_ShowNone), S_OK);
    ASSERT_EQ(part.F().SetActiveManipulator(0, 3), S_OK);
    DRXRawCollint sets = PlhSets({0, 1});
    BLXAssertionRecorder hooks;
    // Both ends are refused with E_FAIL but without a soft assertion: the recorder is still empty
    // after these two calls and the successful one. The removal at position 2 then takes out 0.5,
    // 20, 0.2 and the middle flag, while the shared list keeps its three stored values beside two
    // curve parameters. The active point 3 becomes 2, as one point before it has gone.
    EXPECT_EQ(part.F().RemovePoint(0, 1, sets, 1), E_FAIL);
    EXPECT_EQ(part.F().RemovePoint(0, 3, sets, 1), E_FAIL);
    ASSERT_EQ(part.F().RemovePoint(0, 2, sets, 1), S_OK);
    EXPECT_EQ(hooks.Count(), 0);
    ExpectList(part.CurveParms(), {0.0, 1.0});
    ExpectList(part.Values(0), {10.0, 40.0});
    ExpectList(part.Values(1), {0.1, 0.3});
    EXPECT_EQ(part.Flags(0), (BLXListOfInt{1, 0}));
    EXPECT_TRUE(part.StillShared(3));
    EXPECT_EQ(part.F().GetActiveManipulator(0), 2);
    // Both ends of the length list are shown when lengths are enabled.
    for (const DRXCkeParm_var& p : part.Parms(0)) EXPECT_EQ(p->IsHidden(), !lengthEnabled);
  }
}

TEST(BLXParameterListHandler, RemovingTheActivePointMakesTheFirstActive) {
  PlhPart part;
  part.SetCurveParms({0.0, 0.25, 0.5, 1.0});
  part.SetValues(0, {1.0, 2.0, 3.0, 4.0});
  // The active point is the very one removed, so there is no point left to follow: the position
  // goes back to 1 instead of staying at 3, which would now mean the former fourth point.
  ASSERT_EQ(part.F().SetActiveManipulator(0, 3), S_OK);
  DRXRawCollint sets = PlhSets({0});
  ASSERT_EQ(part.F().RemovePoint(0, 3, sets, 0), S_OK);
  EXPECT_EQ(part.F().GetActiveManipulator(0), 1);
  ExpectList(part.Values(0), {1.0, 2.0, 4.0});
}

// ---- ReplacePoint

TEST(BLXParameterListHandler, MovingAnInteriorPointPastOthersCarriesItsEntries) {
  PlhPart part;
  part.SetCurveParms({0.0, 0.25, 0.5, 1.0});
  part.SetValues(0, {10.0, 20.0, 30.0, 40.0});
  part.ShareOneLength(5.0, 4);
  part.SetFlags(0, {0, 1, 0, 0});
  ASSERT_EQ(part.F().SetActiveManipulator(0, 2), S_OK);
  DRXRawCollint sets = PlhSets({0, 1});
  // Moving 0.25 to 0.75 passes the point at 0.5, so the point goes from position 2 to 3. Its
  // length 20 and its flag 1 travel with it and are not interpolated anew: {10, 20, 30, 40}
  // becomes {10, 30, 20, 40}. The active manipulator follows the point from 2 to 3.
  ASSERT_EQ(part.F().ReplacePoint(0, 2, 0.75, sets, 1), S_OK);
  ExpectList(part.CurveParms(), {0.0, 0.5, 0.75, 1.0});
  ExpectList(part.Values(0), {10.0, 30.0, 20.0, 40.0});
  EXPECT_EQ(part.Flags(0), (BLXListOfInt{0, 0, 1, 0}));
  EXPECT_EQ(part.F().GetActiveManipulator(0), 3);
  EXPECT_TRUE(part.StillShared(4));
  EXPECT_TRUE(part.F().IsRecreationNecessary(0));
}

TEST(BLXParameterListHandler, MovingAnInteriorPointWithinItsIntervalChangesNothingElse) {
  PlhPart part;
  part.SetCurveParms({0.0, 0.5, 1.0});
  part.SetValues(0, {10.0, 20.0, 40.0});
  DRXRawCollint sets = PlhSets({0});
  // 0.8 still lies between the neighbours 0 and 1, so the point keeps position 2. Only its curve
  // parameter is written; with no entries reordered, the set is not marked for recreation.
  ASSERT_EQ(part.F().ReplacePoint(0, 2, 0.8, sets, 1), S_OK);
  ExpectList(part.CurveParms(), {0.0, 0.8, 1.0});
  ExpectList(part.Values(0), {10.0, 20.0, 40.0});
  EXPECT_FALSE(part.F().IsRecreationNecessary(0));
  // 0.8 is where the point already is, 0 and 1 are occupied by the ends, and 1.5 and -0.2 lie
  // outside the curve's range. All five give status 1 and leave the parameters alone, unlike the
  // positions 0 and 4 below, which do not exist in a list of three and give E_FAIL.
  for (double t : {0.8, 0.0, 1.0, 1.5, -0.2}) {
    EXPECT_EQ(part.F().ReplacePoint(0, 2, t, sets, 1), 1) << t;
    ExpectList(part.CurveParms(), {0.0, 0.8, 1.0});
  }
  EXPECT_EQ(part.F().ReplacePoint(0, 0, 0.3, sets, 1), E_FAIL);
  EXPECT_EQ(part.F().ReplacePoint(0, 4, 0.3, sets, 1), E_FAIL);
  EXPECT_EQ(part.F().ReplacePoint(0, 2, NAN, sets, 1), E_FAIL);
}

struct EndCase {
  const char* name;
  bool closed;
  BLXListOfDouble before;
  // Counted from 1; a negative value stands for the last position, whatever the length of the
  // list.
  int position;
  double t;
  BLXListOfDouble after;
};

class BLXParameterListHandlerEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(BLXParameterListHandlerEnds, EndPointMovesAreClampedAlongTheCurve) {
  const EndCase& c = GetParam();
  PlhPart part;
  // A closed square of side 1 or an open polyline, as the wire-position
  // inspection tells.
  part.SetCurve(c.closed ? KorBrTest_make_polyline_wire({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}})
                         : KorBrTest_make_polyline_wire({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  part.SetCurveParms(c.before);
  BLXListOfDouble lengths;
  // One length per point (10, 20, 30 and so on) makes the list parallel to the curve parameters,
  // so its size afterwards shows whether the removed interior points took their lengths with them.
  for (std::size_t i = 0; i < c.before.size(); ++i) lengths.push_back(10.0 * static_cast<double>(i + 1));
  part.SetValues(0, lengths);
  DRXRawCollint sets = PlhSets({0});
  const int position = c.position < 0 ? static_cast<int>(c.before.size()) : c.position;
  ASSERT_EQ(part.F().ReplacePoint(0, position, c.t, sets, 1), S_OK);
  ExpectList(part.CurveParms(), c.after);
  // The lengths of the points that went went with them.
  EXPECT_EQ(part.Values(0).size(), c.after.size());
}

// On an open curve the range keeps at least the step: a start moved to 1.3 ends as {0.999, 1}, an
// end moved to -1 as {0, 0.001}. On the closed curve an end at 0.9995, less than a step from 1,
// snaps to 1, and a start brought that close to an end at 1 opens the full range {0, 1}. An end
// moved to 0.3 drops the interior point at 0.3 too, because a point on the new limit is not
// strictly inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, BLXParameterListHandlerEnds,
    ::testing::Values(EndCase{"OpenStartBeyondTheEnd", false, {0.2, 0.6}, 1, 1.3, {0.999, 1.0}},
                      EndCase{"OpenStartInside", false, {0.2, 0.6}, 1, 0.1, {0.1, 0.6}},
                      EndCase{"OpenEndBelowTheStart", false, {0.2, 0.6}, -1, -1.0, {0.0, 0.001}},
                      EndCase{"ClosedEndNearTheEnd", true, {0.2, 0.6}, -1, 0.9995, {0.2, 1.0}},
                      EndCase{"ClosedStartNearTheEnd", true, {0.2, 1.0}, 1, 0.9995, {0.0, 1.0}},
                      EndCase{"ClosedEndNearTheStart", true, {0.0005, 0.6}, -1, 0.0002, {0.0, 1.0}},
                      EndCase{"OpenStartPastInteriorPoints", false, {0.0, 0.3, 0.6, 1.0}, 1, 0.5, {0.5, 0.6, 1.0}},
                      EndCase{"OpenEndPastInteriorPoints", false, {0.0, 0.3, 0.6, 1.0}, -1, 0.3, {0.0, 0.3}},
                      EndCase{"SingleEntry", false, {0.4}, 1, 1.7, {1.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BLXParameterListHandler, EndPointMoveWithoutCurveFailsWithItsHook) {
  PlhPart part;
  part.SetCurveParms({0.2, 0.6});
  DRXRawCollint sets = PlhSets({0});
  BLXAssertionRecorder hooks;
  // The same move on the same two parameters succeeds in the OpenStartInside case, so the missing
  // curve alone causes this failure. The parameters must be unchanged afterwards.
  EXPECT_EQ(part.F().ReplacePoint(0, 1, 0.1, sets, 1), E_FAIL);
  EXPECT_TRUE(hooks.Contains(kPlhStem, 731));
  ExpectList(part.CurveParms(), {0.2, 0.6});
}

// ---- neutral answers and the handler without a feature

class PlhBareHandler : public BLXParameterListHandlerAdapter {
 public:
  // One set and two curve parameters are enough for the edits to have something to work on; what
  // this class lacks is the attribute-access base that PlhTestFeature has.
  int GetNumberOfManipulatorSets() override { return 1; }
  HRESULT GetCurveParmList(int, DRXRawColldouble& parameters) override {
    parameters.RemoveAll();
    parameters.Append(0.0);
    parameters.Append(1.0);
    return S_OK;
  }
};

TEST(BLXParameterListHandler, WithoutAttributeAccessEveryEditFails) {
  PlhBareHandler bare;
  DRXRawCollint sets = PlhSets({0});
  // The status alone would not show the reason, since removing the last of two points gives E_FAIL
  // in any case. The refusal of an end point raises no soft assertion, so the recorded ones show
  // that the missing attribute access was noticed.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(bare.InsertPoint(0, 0.5, sets, BLXIInspectionFunctionsInspection::Linear,
                             BLXIInspectionFunctionsInspection::Linear, 0),
            E_FAIL);
  EXPECT_EQ(bare.RemovePoint(0, 2, sets, 0), E_FAIL);
  EXPECT_EQ(bare.ReplacePoint(0, 1, 0.5, sets, 0), E_FAIL);
  EXPECT_TRUE(hooks.Contains(kPlhStem, 412));
  EXPECT_TRUE(hooks.Contains(kPlhStem, 571));
  EXPECT_TRUE(hooks.Contains(kPlhStem, 701));
}

TEST(BLXParameterListHandler, NeutralAnswersAndStateOutsideTheSets) {
  PlhBareHandler bare;
  BLXParameterListHandlerAdapter& a = bare;
  EXPECT_EQ(a.GetInsertManipulatorID(), -1);
  EXPECT_EQ(a.GetManipulatorType(0), BLXIParameterListHandler::NoManipulator);
  // Outputs start with values the call must overwrite: ones before the query that has to clear
  // them, then the resulting zeros before the one that has to set them. The 9 put into the list
  // and the count further down serves the same purpose.
  unsigned char x = 1, y = 1, z = 1;
  EXPECT_FALSE(a.IsManipulatorSetEnabled(0, x, y, z));
  EXPECT_EQ(x + y + z, 0);
  EXPECT_TRUE(a.IsAngleEnabled(0, x, y, z));
  EXPECT_EQ(x + y + z, 3);
  EXPECT_TRUE(a.EnableSetShowAll(0) && a.IsLengthEnabled(0) && a.AllAnglesEnabled(0) && a.IsDynamicUpdate(0));
  EXPECT_FALSE(a.IsTensionVector(0) || a.HasOffset(0) || a.IsInvertEnabled(0) || a.IsScaled(0, 0));
  DRXRawCollint lists;
  lists.Append(9);
  EXPECT_EQ(a.GetManipulatorComponentsForModify(0, lists), E_FAIL);
  EXPECT_EQ(lists.Size(), 0);
  int count = 9;
  EXPECT_EQ(a.GetManipulatorRevertFlagIdsSize(0, 1, count), S_OK);
  EXPECT_EQ(count, 0);
  lists.Append(1);
  EXPECT_EQ(a.GetRevertLengthFlagsList(0, lists), 1);
  EXPECT_EQ(lists.Size(), 0);
  // Entries of the lists: inside only.
  double value = 7.0;
  EXPECT_EQ(a.GetCurveParm(0, 2, value), S_OK);
  EXPECT_EQ(value, 1.0);
  // 7 marks an untouched output: positions count from 1, so 0 and 3 both miss the two-entry list
  // and must leave the value as it was.
  value = 7.0;
  EXPECT_EQ(a.GetCurveParm(0, 0, value), E_FAIL);
  EXPECT_EQ(a.GetCurveParm(0, 3, value), E_FAIL);
  EXPECT_EQ(value, 7.0);
  DRXMathPoint point;
  EXPECT_EQ(a.GetPoint(0, 1, point), E_FAIL);
  // Active manipulator and recreation of the one set; others refused.
  EXPECT_EQ(a.GetActiveManipulator(0), 0);
  // The position is stored as given, without a look at the two curve parameters; only the set
  // number is checked, here against the single set 0.
  EXPECT_EQ(a.SetActiveManipulator(0, 4), S_OK);
  EXPECT_EQ(a.GetActiveManipulator(0), 4);
  EXPECT_EQ(a.SetActiveManipulator(1, 4), E_FAIL);
  EXPECT_EQ(a.SetActiveManipulator(-1, 4), E_FAIL);
  EXPECT_EQ(a.GetActiveManipulator(1), 0);
  // Any nonzero flag reads back as true, as the 7 shows.
  EXPECT_EQ(a.SetRecreation(0, 7), S_OK);
  EXPECT_TRUE(a.IsRecreationNecessary(0));
  EXPECT_EQ(a.SetRecreation(1, 1), E_FAIL);
  EXPECT_FALSE(a.IsRecreationNecessary(1));
  // Copies carry the state.
  PlhBareHandler copy(bare);
  EXPECT_EQ(copy.GetActiveManipulator(0), 4);
  // Resetting the original must not reach the copy, which keeps 4: each handler has its own lists
  // for this state.
  EXPECT_EQ(a.ResetActiveManipulator(0), S_OK);
  EXPECT_EQ(a.GetActiveManipulator(0), 0);
  EXPECT_EQ(copy.GetActiveManipulator(0), 4);
}

}  // namespace
