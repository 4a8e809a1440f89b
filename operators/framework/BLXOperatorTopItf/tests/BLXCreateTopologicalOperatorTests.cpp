// Tests of the operator factory and the version services against a fake
// operator component served in-process: the interface-to-class table, the
// order of SetTopData and SetFactory, reference handling and every failure path.
#include "BLXCreateTopologicalOperator.h"
#include "BLXOperatorInterfaces.h"
#include "BLXOperatorVersionServices.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXFakeOperator.h"

namespace {
// Ties an operation to its two identifiers. The name is also used to build the expected class
// name, so "Fill" must belong to BLXIFillOperator.
struct OperationRow {
  std::string name;
  const IID* iid;
  const CLSID* clsid;
};

// Every operation pairs IID_BLXI<Op>Operator with CLSID_BLXFactoryAccessKor<Op>,
// except merge bodies, whose class identifier has no "Kor".
#define BLX_OP(Op) {#Op, &IID_BLXI##Op##Operator, &CLSID_BLXFactoryAccessKor##Op},
// The macro ends each row with its own comma, which is why the entries follow one another without
// separators. A new operation needs a row here and higher counts in
// IdentifiersAreUniqueAndCounted.
const std::vector<OperationRow> kOperations = {
    BLX_OP(AcceleratedSurface) BLX_OP(Adjust) BLX_OP(AssembleShells) BLX_OP(CellRestructuring) BLX_OP(Conversion)
        BLX_OP(CornerFillet) BLX_OP(CreateGapMain) BLX_OP(CreateGapSide) BLX_OP(CurveBlend) BLX_OP(CurveOffset) BLX_OP(
            DiagDeviation) BLX_OP(DiagFlatRegionDisc) BLX_OP(DiagFlatRegionShell) BLX_OP(DiagGap) BLX_OP(DiagHeadImpact)
            BLX_OP(DiagIsoCurvature) BLX_OP(DiagSSI) BLX_OP(Extrapolation) BLX_OP(ExtrapolationFeat) BLX_OP(
                FeatureModeling) BLX_OP(Fill) BLX_OP(Fillet) BLX_OP(FilletFlange) BLX_OP(Flange) BLX_OP(GlobalBlend)
                BLX_OP(GlobalSurfaceOffset) BLX_OP(Helix) BLX_OP(Invert) BLX_OP(Isoline) BLX_OP(Loft) BLX_OP(Move)
                    BLX_OP(MovingFrames) BLX_OP(Order) BLX_OP(Overcrowning) BLX_OP(PatchFromCurves)
                        BLX_OP(PatchFromCurves2) BLX_OP(PatchFromPatches) BLX_OP(PlaneSections) BLX_OP(PrepareCurves)
                            BLX_OP(Project) BLX_OP(Reduction) BLX_OP(Refit) BLX_OP(RevolSurface) BLX_OP(ShadowBorder)
                                BLX_OP(ShapeDevelop) BLX_OP(ShapeMapping) BLX_OP(ShapeModeling) BLX_OP(SingleCell)
                                    BLX_OP(Smoothing) BLX_OP(StylingCorner) BLX_OP(SurfaceBlend) BLX_OP(SurfaceBlend2)
                                        BLX_OP(SurfaceCheckerNoneTop) BLX_OP(SurfaceCheckerTop)
                                            BLX_OP(SurfaceConversion) BLX_OP(SurfaceGeneration) BLX_OP(SurfaceOffset)
                                                BLX_OP(SurfaceOffset2) BLX_OP(Sweep) BLX_OP(TriTangentFillet)
                                                    BLX_OP(Trim)
                                                        BLX_OP(Tubing){"MergeBodies", &IID_BLXIMergeBodiesOperator,
                                                                       &CLSID_BLXFactoryAccessMergeBodies},
};
#undef BLX_OP

// Classes that no operation maps to. They take part in the uniqueness check, and one of them
// serves as an identifier the factory has to reject.
const CLSID* const kSupportClasses[] = {
    &CLSID_BLXFactoryAccessKorSupApproximation, &CLSID_BLXFactoryAccessKorSupBezierConversion,
    &CLSID_BLXFactoryAccessKorSupCellReduction, &CLSID_BLXFactoryAccessKorSupCellRestructuring,
    &CLSID_BLXFactoryAccessKorSupport};

// A code no runtime produces, to see it passed through unchanged.
const HRESULT kDistinctFailure = static_cast<HRESULT>(0x80041234UL);

class Factory : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeWorld().Reset();
    DRXClearCreateInstanceSwitches();
  }
  void TearDown() override {
    // The handles declared in a test body are gone by the time this runs, so an operator that is
    // still alive means a reference was not given back.
    DRXClearCreateInstanceSwitches();
    EXPECT_EQ(FakeWorld().live, 0) << "an operator outlived its handles";
  }
  // Called by the tests that need an operator or a recorded request. The others stay with the
  // host's own answers or with a forced one.
  static void ServeFake() { ServeOperatorClassesWithFake(); }

  DRXGeoFactory_var geoFactory = DRXAdopt(new DRXGeoFactory());
};

// ---- identifiers -------------------------------------------------------------

TEST_F(Factory, IdentifiersAreUniqueAndCounted) {
  // Starts with the generic interface, which has no row in the table. This explains 64 interfaces
  // for 63 operations, while the classes come to 63 + 5 = 68. A duplicate would make a set smaller
  // than expected.
  std::set<GUID> interfaces{IID_BLXITopologicalOperator};
  std::set<GUID> classes;
  for (const OperationRow& row : kOperations) {
    interfaces.insert(*row.iid);
    classes.insert(*row.clsid);
  }
  for (const CLSID* clsid : kSupportClasses) classes.insert(*clsid);
  EXPECT_EQ(kOperations.size(), 63u);
  EXPECT_EQ(interfaces.size(), 64u);
  EXPECT_EQ(classes.size(), 68u);
  // No identifier may be both an interface and a class, otherwise a class identifier passed by
  // mistake could match an operation.
  for (const GUID& g : interfaces) EXPECT_EQ(classes.count(g), 0u) << DRXGuidToText(g);
  EXPECT_EQ(DRXGuidToText(IID_BLXITopologicalOperator), "D295E600-2689-4A17-8BE1-3B6ACC42D1AE");
}

TEST_F(Factory, InterfacesAreRegisteredWithTheirMetaObjects) {
  const DRXMetaClass* generic = DRXMetaClass::FindInterface(IID_BLXITopologicalOperator);
  ASSERT_NE(generic, nullptr);
  EXPECT_STREQ(generic->ClassName(), "BLXITopologicalOperator");
  EXPECT_EQ(generic->Base(), &DRXBaseUnknown::MetaObject());
  for (const OperationRow& row : kOperations) {
    const DRXMetaClass* meta = DRXMetaClass::FindInterface(*row.iid);
    ASSERT_NE(meta, nullptr) << row.name;
    EXPECT_EQ(std::string(meta->ClassName()), "BLXI" + row.name + "Operator");
    // The operation interfaces derive directly from DRXBaseUnknown and not from the generic
    // operator interface, so one cannot be reached from the other by a plain conversion to a base.
    EXPECT_EQ(meta->Base(), &DRXBaseUnknown::MetaObject()) << row.name;
  }
}

// ---- the interface-to-class table ---------------------------------------------

TEST_F(Factory, EveryOperationMapsToItsOwnClass) {
  ServeFake();
  // The fake notes the requested class and then refuses it with the given code. The mapping can
  // thus be checked for each operation without building an operator, and the unusual code shows
  // that the answer really came from the fake.
  FakeWorld().creation = BLXFakeCreation::RefuseClass;
  FakeWorld().code = kDistinctFailure;
  for (const OperationRow& row : kOperations) {
    FakeWorld().requests.clear();
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(*row.iid, op, geoFactory, nullptr), kDistinctFailure) << row.name;
    EXPECT_FALSE(op) << row.name;
    // Stops the test here if nothing was requested, because the next line reads the first element.
    ASSERT_EQ(FakeWorld().requests.size(), 1u) << row.name;
    EXPECT_EQ(FakeWorld().requests[0], *row.clsid) << row.name;

    FakeWorld().requests.clear();
    // The variant without a factory must choose the same class, so it is checked against the same
    // row.
    EXPECT_EQ(BLXCreateTopologicalOperatorAndDontSetFactory(*row.iid, op), kDistinctFailure) << row.name;
    ASSERT_EQ(FakeWorld().requests.size(), 1u) << row.name;
    EXPECT_EQ(FakeWorld().requests[0], *row.clsid) << row.name;
  }
}

// A class identifier is no valid input, even when an operation maps to that class. The lookup
// fails before the host is asked, which the empty request list shows, and it raises no assertion.
TEST_F(Factory, IdentifiersOutsideTheTableFailWithoutCreating) {
  ServeFake();
  const GUID unknown = DRXGuidFromText("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
  const std::vector<std::pair<std::string, GUID>> cases = {
      {"generic interface", IID_BLXITopologicalOperator},
      {"unknown identifier", unknown},
      {"null identifier", DRXNullGuid},
      {"a class identifier", CLSID_BLXFactoryAccessKorAdjust},
      {"a support class identifier", CLSID_BLXFactoryAccessKorSupport},
  };
  BLXAssertionRecorder hooks;
  for (const auto& [name, iid] : cases) {
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(iid, op, geoFactory, nullptr), E_FAIL) << name;
    EXPECT_FALSE(op) << name;
    EXPECT_EQ(BLXCreateTopologicalOperatorAndDontSetFactory(iid, op), E_FAIL) << name;
    EXPECT_FALSE(op) << name;
  }
  EXPECT_TRUE(FakeWorld().requests.empty());
  EXPECT_EQ(hooks.Count(), 0);
}

TEST_F(Factory, AFailedCallLetsGoOfTheOperatorTheHandleHeld) {
  ServeFake();
  BLXITopologicalOperator_var op;
  ASSERT_EQ(BLXCreateTopologicalOperatorAndDontSetFactory(IID_BLXIFillOperator, op), S_OK);
  ASSERT_TRUE(op);
  ASSERT_EQ(FakeWorld().live, 1);
  // The generic interface is not in the table, so this call fails. The handle still held the fill
  // operator, and it must not keep that one, or a caller who ignores the return code would go on
  // working with the wrong operator.
  EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXITopologicalOperator, op, geoFactory, nullptr), E_FAIL);
  EXPECT_FALSE(op);
  EXPECT_EQ(FakeWorld().live, 0);
}

// ---- creation failures of the host ------------------------------------------

TEST_F(Factory, HostCreationFailuresPassThroughUnchanged) {
  for (HRESULT code : {E_NOTIMPL, E_OUTOFMEMORY, E_FAIL, kDistinctFailure}) {
    DRXFailNextCreateInstance(code);
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXISweepOperator, op, geoFactory, nullptr), code);
    EXPECT_FALSE(op);
    // The switch covers only the next creation, so it has to be set again for the second call.
    DRXFailNextCreateInstance(code);
    EXPECT_EQ(BLXCreateTopologicalOperatorAndDontSetFactory(IID_BLXISweepOperator, op), code);
    EXPECT_FALSE(op);
  }
  EXPECT_TRUE(FakeWorld().calls.empty());
}

TEST_F(Factory, AnOperationNoModuleServesReportsTheHostsFailure) {
  // Once an earlier test has registered the fake, it serves the classes for the rest of the
  // process. The host's answer for an unserved class can then no longer be seen, and the outcome
  // would depend on the order of the tests.
  if (FakeServesOperatorClasses()) GTEST_SKIP() << "the fake serves every operator class in this process";
  BLXITopologicalOperator_var op;
  const HRESULT hr = BLXCreateTopologicalOperator(IID_BLXILoftOperator, op, geoFactory, nullptr);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(hr, E_NOTIMPL);  // the host's answer when no module serves a class
  EXPECT_FALSE(op);
}

TEST_F(Factory, AnObjectHandedOutWithAFailureIsReleased) {
  ServeFake();
  // Makes the creation return an error code and an object at the same time. The factory must go by
  // the code, yet it still has to release the object, which the count of living operators
  // confirms.
  FakeWorld().creation = BLXFakeCreation::FailWithObject;
  FakeWorld().code = kDistinctFailure;
  BLXITopologicalOperator_var op;
  EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXIInvertOperator, op, geoFactory, nullptr), kDistinctFailure);
  EXPECT_FALSE(op);
  EXPECT_TRUE(FakeWorld().calls.empty());  // neither SetTopData nor SetFactory
  EXPECT_EQ(FakeWorld().live, 0);
}

TEST_F(Factory, SuccessWithoutAnObjectIsReportedAndFails) {
  BLXAssertionRecorder hooks;
  BLXITopologicalOperator_var op;
  // Forces the contradictory answer of success with a null object. Passing that success on would
  // lead the caller to use an empty handle, so it is turned into E_FAIL and reported through the
  // assertion hook.
  DRXSucceedNextCreateInstanceWithNull();
  EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXISurfaceOffset2Operator, op, geoFactory, nullptr), E_FAIL);
  EXPECT_FALSE(op);
  DRXSucceedNextCreateInstanceWithNull();
  EXPECT_EQ(BLXCreateTopologicalOperatorAndDontSetFactory(IID_BLXISurfaceOffset2Operator, op), E_FAIL);
  EXPECT_FALSE(op);
  // One entry for each of the two calls, both with the same name and number.
  EXPECT_EQ(hooks.Entries(), (std::vector<BLXAssertionRecorder::Entry>{{"BLXCreateTopologicalOperator", 323},
                                                                       {"BLXCreateTopologicalOperator", 323}}));
}

// ---- successful creation ------------------------------------------------------

TEST_F(Factory, TopDataIsSetBeforeTheFactory) {
  ServeFake();
  DRXTopData topData;
  BLXITopologicalOperator_var op;
  ASSERT_EQ(BLXCreateTopologicalOperator(IID_BLXIPatchFromCurves2Operator, op, geoFactory, &topData), S_OK);
  ASSERT_TRUE(op);
  EXPECT_EQ(FakeWorld().calls, (std::vector<std::string>{"SetTopData", "SetFactory"}));
  EXPECT_EQ(FakeWorld().topDataSeen, &topData);
  // The fake looks for a factory at the moment the top data arrives, which confirms the order seen
  // in the call list from the operator's side.
  EXPECT_FALSE(FakeWorld().factorySetAtTopData);
  DRXGeoFactory_var stored;
  EXPECT_EQ(op->GetFactory(stored), S_OK);
  EXPECT_EQ(stored.get(), geoFactory.get());
  EXPECT_STREQ(op->IsA(), "BLXFakeOperator");
}

TEST_F(Factory, TheHandleHoldsTheOnlyReference) {
  ServeFake();
  BLXITopologicalOperator_var op;
  ASSERT_EQ(BLXCreateTopologicalOperator(IID_BLXITubingOperator, op, geoFactory, nullptr), S_OK);
  ASSERT_TRUE(op);
  // A count of 2 would mean that the creation kept a reference of its own, and the operator would
  // outlive the handle cleared below.
  EXPECT_EQ(op->GetRefCount(), 1u);
  EXPECT_EQ(FakeWorld().live, 1);
  op = nullptr;
  EXPECT_EQ(FakeWorld().live, 0);
}

TEST_F(Factory, NullTopDataAndNullFactoryAreHandedOn) {
  ServeFake();
  DRXGeoFactory_var none;
  BLXITopologicalOperator_var op;
  ASSERT_EQ(BLXCreateTopologicalOperator(IID_BLXIMergeBodiesOperator, op, none, nullptr), S_OK);
  ASSERT_TRUE(op);
  // Null arguments do not skip the calls: both setters still run, and the missing factory shows
  // only when GetFactory is asked for it.
  EXPECT_EQ(FakeWorld().calls, (std::vector<std::string>{"SetTopData", "SetFactory"}));
  EXPECT_EQ(FakeWorld().topDataSeen, nullptr);
  DRXGeoFactory_var stored;
  EXPECT_EQ(op->GetFactory(stored), E_FAIL);
}

TEST_F(Factory, WithoutFactoryOnlyTheTopDataIsSet) {
  ServeFake();
  BLXITopologicalOperator_var op;
  ASSERT_EQ(BLXCreateTopologicalOperatorAndDontSetFactory(IID_BLXIRefitOperator, op), S_OK);
  ASSERT_TRUE(op);
  // SetTopData is called here as well, with null, so the operator goes through the same first step
  // as with a factory.
  EXPECT_EQ(FakeWorld().calls, (std::vector<std::string>{"SetTopData"}));
  EXPECT_EQ(FakeWorld().topDataSeen, nullptr);
  EXPECT_EQ(op->GetRefCount(), 1u);
}

TEST_F(Factory, TheHostsSuccessCodeIsReturned) {
  ServeFake();
  FakeWorld().creation = BLXFakeCreation::SucceedWithCode;
  // S_FALSE is a success code other than S_OK. It comes back unchanged and the operator is fully
  // set up, so callers should test with SUCCEEDED and not compare with S_OK.
  FakeWorld().code = S_FALSE;
  BLXITopologicalOperator_var op;
  EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXIProjectOperator, op, geoFactory, nullptr), S_FALSE);
  ASSERT_TRUE(op);
  EXPECT_EQ(FakeWorld().calls, (std::vector<std::string>{"SetTopData", "SetFactory"}));
}

TEST_F(Factory, TheOperationInterfaceIsAskedOfTheOperator) {
  ServeFake();
  BLXITopologicalOperator_var op;
  // Creation succeeds although the fake does not offer the reduction interface. S_OK therefore
  // does not promise that the operation's own interface is there, and the caller must check the
  // handle after the cast.
  ASSERT_EQ(BLXCreateTopologicalOperator(IID_BLXIReductionOperator, op, geoFactory, nullptr), S_OK);
  ASSERT_TRUE(op);
  // The fake answers only the generic interface: the handle's cast gives null.
  BLXIReductionOperator_var reduction = op.get();
  EXPECT_FALSE(reduction);
}

// ---- version services -------------------------------------------------------

class VersionServices : public Factory {};

TEST_F(VersionServices, OperatorVersionComesFromATemporaryOperator) {
  ServeFake();
  FakeWorld().version = 7;
  const BLXUtlAlgorithmVersion* version = nullptr;
  EXPECT_EQ(BLXOperatorVersionServices::GetOperatorVersion(IID_BLXISurfaceOffset2Operator, version), S_OK);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetVersion(), 7);
  // The version object belongs to the caller and outlives the temporary operator it was read from.
  delete version;
  EXPECT_EQ(FakeWorld().requests, (std::vector<CLSID>{CLSID_BLXFactoryAccessKorSurfaceOffset2}));
  EXPECT_EQ(FakeWorld().calls, (std::vector<std::string>{"SetTopData"}));  // no factory
  EXPECT_EQ(FakeWorld().topDataSeen, nullptr);
  EXPECT_EQ(FakeWorld().live, 0);  // released on return
}

TEST_F(VersionServices, OperatorVersionPassesTheOperatorsFailureOn) {
  ServeFake();
  FakeWorld().versionResult = E_FAIL;
  const BLXUtlAlgorithmVersion* version = nullptr;
  EXPECT_EQ(BLXOperatorVersionServices::GetOperatorVersion(IID_BLXIFillOperator, version), E_FAIL);
  EXPECT_EQ(version, nullptr);
}

TEST_F(VersionServices, OperatorVersionNeedsANullPointer) {
  ServeFake();
  // Lives on the stack, so the service may neither delete nor replace it. The pointer must come
  // back unchanged.
  const BLXUtlAlgorithmVersion existing(CLSID_BLXFactoryAccessKorFill, 1);
  const BLXUtlAlgorithmVersion* version = &existing;
  EXPECT_EQ(BLXOperatorVersionServices::GetOperatorVersion(IID_BLXIFillOperator, version), E_FAIL);
  EXPECT_EQ(version, &existing);
  EXPECT_TRUE(FakeWorld().requests.empty());  // no operator was created
}

// The factory passes the host's code through, but the version services reduce each creation
// failure to E_FAIL: E_OUTOFMEMORY from the host arrives as E_FAIL.
TEST_F(VersionServices, CreationFailuresBecomeEFail) {
  ServeFake();
  struct Case {
    const char* name;
    const GUID* iid;
    // Prepares the host for one creation. The lambdas capture nothing, so they convert to a plain
    // function pointer.
    void (*arm)();
  };
  const std::vector<Case> cases = {
      {"unknown identifier", &IID_BLXITopologicalOperator, [] {}},
      {"host failure", &IID_BLXIFillOperator, [] { DRXFailNextCreateInstance(E_OUTOFMEMORY); }},
      {"host success without object", &IID_BLXIFillOperator, [] { DRXSucceedNextCreateInstanceWithNull(); }},
  };
  BLXAssertionRecorder hooks;
  for (const Case& c : cases) {
    c.arm();
    const BLXUtlAlgorithmVersion* version = nullptr;
    EXPECT_EQ(BLXOperatorVersionServices::GetOperatorVersion(*c.iid, version), E_FAIL) << c.name;
    EXPECT_EQ(version, nullptr) << c.name;
    // Armed again, because the first service call has used up the switch.
    c.arm();
    DRXRawCollPV versions;
    EXPECT_EQ(BLXOperatorVersionServices::GetAllOperatorComponentVersions(*c.iid, versions), E_FAIL) << c.name;
    EXPECT_TRUE(versions.IsEmpty()) << c.name;
  }
  // Only the last case raises the assertion, once for each of the two services.
  EXPECT_EQ(hooks.CountOf("BLXCreateTopologicalOperator", 323), 2);
}

void DeleteVersions(DRXRawCollPV& versions) {
  // The list knows its elements only as void pointers, so they must be cast back to their real
  // type before deletion for the right destructor to run. Emptying the list afterwards leaves no
  // dangling pointers behind.
  for (void* v : versions) delete static_cast<BLXUtlAlgorithmVersion*>(v);
  versions.RemoveAll();
}

std::vector<short> VersionNumbers(const DRXRawCollPV& versions) {
  std::vector<short> numbers;
  for (void* v : versions) numbers.push_back(static_cast<const BLXUtlAlgorithmVersion*>(v)->GetVersion());
  return numbers;
}

TEST_F(VersionServices, AllComponentVersionsComeFromATemporaryOperator) {
  ServeFake();
  FakeWorld().componentVersions = {1, 8, 0};
  DRXRawCollPV versions;
  EXPECT_EQ(BLXOperatorVersionServices::GetAllOperatorComponentVersions(IID_BLXIPatchFromPatchesOperator, versions),
            S_OK);
  // The numbers arrive in the order the operator delivered them, and a version of 0 is a valid
  // entry that is not left out.
  EXPECT_EQ(VersionNumbers(versions), (std::vector<short>{1, 8, 0}));
  DeleteVersions(versions);
  EXPECT_EQ(FakeWorld().calls, (std::vector<std::string>{"SetTopData"}));
  EXPECT_EQ(FakeWorld().live, 0);
}

// A walk that stops part-way is a failure, not a success: the caller learns
// that the list is incomplete and still owns what was gathered.
TEST_F(VersionServices, APartWayFailureOfTheOperatorIsReported) {
  ServeFake();
  FakeWorld().componentVersions = {5, 2};
  FakeWorld().componentVersionsResult = E_FAIL;
  DRXRawCollPV versions;
  EXPECT_EQ(BLXOperatorVersionServices::GetAllOperatorComponentVersions(IID_BLXIPatchFromPatchesOperator, versions),
            E_FAIL);
  // Both versions gathered before the failure are still in the list, so the caller has to delete
  // them even though the call returned E_FAIL.
  EXPECT_EQ(VersionNumbers(versions), (std::vector<short>{5, 2}));
  DeleteVersions(versions);
}

TEST_F(VersionServices, AllComponentVersionsNeedAnEmptyList) {
  ServeFake();
  FakeWorld().componentVersions = {1};
  DRXRawCollPV versions;
  // Its address serves as a foreign entry. The service must refuse the list without touching it,
  // since treating this entry as a version object would be undefined behaviour.
  int marker = 0;
  versions.Append(&marker);
  EXPECT_EQ(BLXOperatorVersionServices::GetAllOperatorComponentVersions(IID_BLXIFillOperator, versions), E_FAIL);
  ASSERT_EQ(versions.Size(), 1);
  // This collection counts from 1, so index 1 is the only element.
  EXPECT_EQ(versions[1], &marker);
  EXPECT_TRUE(FakeWorld().requests.empty());
}
}  // namespace
