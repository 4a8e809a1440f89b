// Versioned parameter components: registration against a model's
// configuration, the version table of each component type, refused versions,
// localizations, setters and algorithm versions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "BLXApproximationMappingParameters.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXDataMappingParameters.h"
#include "BLXOpaqueOperationBehaviourParameters.h"
#include "BLXOperatorResultQualitiesMappingComponent.h"
#include "BLXTopBaseTestSupport.h"

using namespace BLXTopBaseTest;

namespace {
// Registers `component` with a model whose configuration holds `stored` for
// it (no entry when empty); `own` is handed on as the own parameters.
HRESULT RegisterAt(BLXOperatorComponentParameters& component, std::optional<short> stored,
                   const BLXOperatorComponentParameters* own = nullptr) {
  // Each call builds a fresh configuration, so nothing stored by an earlier registration of the
  // same component carries over. Tests that need to look at the configuration afterwards build
  // their own instead of using this helper.
  auto configuration = MakeConfiguration({});
  // The entry has to exist before the service is asked. With no entry, registration treats the
  // model as new and takes the head version, which is how the callers passing std::nullopt use it.
  if (stored) configuration->SetVersion(component.GetVersionId(), *stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  return component.RegisterVersionAndProperlyAdaptParameters(service, own);
}

// The head version of the result-qualities component depends on a setting: 0 when invalid
// approximation results are allowed, 1 otherwise. Tests that compare against its head must ask
// here, because the fixed 1 in the kKinds table covers only the second case.
short QualityHead() {
  return BLXOperatorComponentParameters::IsInvalidApproximationResultAllowed() ? 0 : 1;
}
}  // namespace

// ---- registration ------------------------------------------------------------------

struct ComponentKind {
  // Becomes the suffix of the generated test name, so it must be unique within the table and use
  // only characters googletest accepts there.
  const char* name;
  // A factory rather than an instance, so that each test starts from a newly constructed,
  // unregistered component.
  std::function<std::unique_ptr<BLXOperatorComponentParameters>()> make;
  // Text form of the component's identifier. It is compared with GetVersionId(), so a changed
  // identifier shows up here; the identifier is also the key under which a model's configuration
  // stores the version.
  const char* idText;
  // Highest version the component accepts. The tests use head + 1 as the first version that must
  // be refused, so this value has to move together with the component's own table.
  short head;
};

// One entry for each component type under test. When a component gains a version, raise its head
// here and also extend the version table for that type further down: for DataMapping the head is
// 8, so a stored 9 must be refused and row 8 must exist.
const ComponentKind kKinds[] = {
    {"DataMapping", [] { return std::make_unique<BLXDataMappingParameters>(); }, "430CD0D4-19F7-46F7-AB61-B3DAAB41912E",
     8},
    {"ApproximationMapping", [] { return std::make_unique<BLXApproximationMappingParameters>(); },
     "167D2BEC-DFDF-4116-987B-70D6B099F58B", 3},
    {"CellRestructuringMapping", [] { return std::make_unique<BLXCellRestructuringMappingParameters>(); },
     "D06E4EE2-C89A-456D-A943-982B13ED25B0", 5},
    {"ResultQualities", [] { return std::make_unique<BLXOperatorResultQualitiesMappingComponent>(); },
     "F737AE61-E768-406F-9BDE-814FECE4DCB7", 1},
    {"OpaqueBehaviour", [] { return std::make_unique<BLXOpaqueOperationBehaviourParameters>(); },
     "E506EF36-460C-4233-89D0-853C2ACF6655", 2},
};

class TopBaseComponentRegistration : public ::testing::TestWithParam<ComponentKind> {};

// Covers a configuration without an entry. Registration must change both sides: the component goes
// from -1 to the head, and the configuration receives the same number, so that the model keeps
// this version from then on.
TEST_P(TopBaseComponentRegistration, NewModelTakesTheHeadVersion) {
  const ComponentKind& kind = GetParam();
  auto component = kind.make();
  EXPECT_EQ(component->GetVersionId(), DRXGuidFromText(kind.idText));
  EXPECT_EQ(component->GetVersion(), -1);
  EXPECT_FALSE(component->IsComponentRegistered());

  // Only the result-qualities component is singled out, by identifier, because its head follows a
  // setting instead of the table.
  const short head = component->GetVersionId() == BLXOperatorResultQualitiesMappingComponent::ComponentId()
                         ? QualityHead()
                         : kind.head;
  // Kept in a local variable because the version written back by the registration is read from it
  // below.
  auto configuration = MakeConfiguration({});
  BLXUtlAlgorithmVersioningService service(configuration);
  // Collects the assertion hooks raised while it is in scope. A count of zero at the end shows
  // that the normal path raises none.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(component->RegisterVersionAndProperlyAdaptParameters(service, nullptr), S_OK);
  EXPECT_EQ(configuration->GetVersion(component->GetVersionId()), head);
  EXPECT_EQ(component->GetVersion(), head);
  EXPECT_TRUE(component->IsComponentRegistered());
  EXPECT_EQ(hooks.Count(), 0);
}

// A service without a configuration has nowhere to read or store a version. Registration still
// succeeds, and the component stays at -1, the value that stands for the head in the version
// tables below.
TEST_P(TopBaseComponentRegistration, WithoutConfigurationTheVersionStaysHead) {
  auto component = GetParam().make();
  BLXUtlAlgorithmVersioningService service(nullptr);
  EXPECT_EQ(component->RegisterVersionAndProperlyAdaptParameters(service, nullptr), S_OK);
  EXPECT_EQ(component->GetVersion(), -1);
  EXPECT_TRUE(component->IsComponentRegistered());
}

TEST_P(TopBaseComponentRegistration, StoredVersionAboveHeadIsRefused) {
  const ComponentKind& kind = GetParam();
  auto component = kind.make();
  BLXAssertionRecorder hooks;
  // Adding 1 promotes the short to int, hence the cast back. For ApproximationMapping this stores
  // 4 against a head of 3.
  EXPECT_EQ(RegisterAt(*component, short(kind.head + 1)), E_FAIL);
  // The stored version is taken over even though it is refused, so GetVersion() alone does not
  // tell whether a component is usable; the result code does.
  EXPECT_EQ(component->GetVersion(), kind.head + 1);
  EXPECT_FALSE(component->IsComponentRegistered());
  ASSERT_EQ(hooks.Count(), 1);
  // The refusal comes from the common base class, so the same source and number are expected for
  // each component type. Versions below the valid range are reported by the component itself, see
  // TopBaseUnknownVersion.
  EXPECT_TRUE(hooks.Contains("BLXOperatorComponentParameters", 145));
}

// A failed registration does not clear the flag set by an earlier successful one. After a second
// attempt callers therefore have to look at the HRESULT, since IsComponentRegistered() still
// answers true.
TEST_P(TopBaseComponentRegistration, FailureKeepsAnEarlierRegistration) {
  const ComponentKind& kind = GetParam();
  auto component = kind.make();
  ASSERT_EQ(RegisterAt(*component, std::nullopt), S_OK);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(RegisterAt(*component, short(kind.head + 1)), E_FAIL);
  EXPECT_TRUE(component->IsComponentRegistered());
}

TEST_P(TopBaseComponentRegistration, AlgorithmVersionIsHeadWithIdentifier) {
  const ComponentKind& kind = GetParam();
  auto component = kind.make();
  ASSERT_EQ(RegisterAt(*component, 0), S_OK);  // the stored version does not matter
  // GetAlgorithmVersion() hands over a raw pointer that the caller must release, so it goes
  // straight into a unique_ptr.
  std::unique_ptr<const BLXUtlAlgorithmVersion> version(component->GetAlgorithmVersion());
  ASSERT_NE(version, nullptr);
  const short head = component->GetVersionId() == BLXOperatorResultQualitiesMappingComponent::ComponentId()
                         ? QualityHead()
                         : kind.head;
  // The component was registered at 0, yet the answer is the head: DataMapping reports 8 here, not
  // 0. The algorithm version describes what the component can do, not what the model uses.
  EXPECT_EQ(version->GetVersion(), head);
  EXPECT_EQ(version->GetComponentId(), DRXGuidFromText(kind.idText));
}

// The prefix makes the generated suite AllSharedTypes/TopBaseComponentRegistration, which keeps it
// apart from the plain TEST below that uses the same suite name.
INSTANTIATE_TEST_SUITE_P(AllSharedTypes, TopBaseComponentRegistration, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Version 2 is valid but older than the head, 3. Registration must adopt it and leave the entry
// alone; raising it to 3 would change how an existing model is computed.
TEST(TopBaseComponentRegistration, ExistingEntryIsKept) {
  BLXApproximationMappingParameters component;
  auto configuration = MakeConfiguration({{BLXApproximationMappingParameters::ComponentId(), 2}});
  BLXUtlAlgorithmVersioningService service(configuration);
  EXPECT_EQ(component.RegisterVersionAndProperlyAdaptParameters(service, nullptr), S_OK);
  EXPECT_EQ(component.GetVersion(), 2);
  EXPECT_EQ(configuration->GetVersion(BLXApproximationMappingParameters::ComponentId()), 2);
}

// ---- versions outside a component's table ----------------------------------------

struct UnknownVersionCase {
  const char* name;
  std::function<std::unique_ptr<BLXOperatorComponentParameters>()> make;
  // Must be a version below the component's range. A value above the head would already be stopped
  // by the base class, and -1 is valid because it selects the head, so the cases start at -2.
  short stored;
  // Source name expected in the recorded hook, which shows that the component's own version table
  // refused the version and not the base class.
  const char* source;
  // Number recorded together with the source name. It has to be adjusted when the reporting place
  // in the component's source moves.
  int line;
};

class TopBaseUnknownVersion : public ::testing::TestWithParam<UnknownVersionCase> {};

// The version passes the upper-limit check of the base class and fails only when the component
// looks it up. As with a version above the head, the number is still taken over, the component
// stays unregistered and exactly one hook is raised.
TEST_P(TopBaseUnknownVersion, FailsWithTheComponentsHook) {
  const UnknownVersionCase& c = GetParam();
  auto component = c.make();
  BLXAssertionRecorder hooks;
  EXPECT_EQ(RegisterAt(*component, c.stored), E_FAIL);
  EXPECT_FALSE(component->IsComponentRegistered());
  EXPECT_EQ(component->GetVersion(), c.stored);
  ASSERT_EQ(hooks.Count(), 1);
  EXPECT_TRUE(hooks.Contains(c.source, c.line));
}

// The result-qualities component has no case here because it accepts unknown versions; the next
// test covers it. The source name in the Opaque case is spelled differently from the class name,
// and it is the spelling the hook is expected to report.
INSTANTIATE_TEST_SUITE_P(
    Tables, TopBaseUnknownVersion,
    ::testing::Values(UnknownVersionCase{"Data", [] { return std::make_unique<BLXDataMappingParameters>(); }, -2,
                                         "BLXDataMappingParameters", 271},
                      UnknownVersionCase{"Approximation",
                                         [] { return std::make_unique<BLXApproximationMappingParameters>(); }, -2,
                                         "BLXApproximationMappingParameters", 126},
                      UnknownVersionCase{"CellRestructuring",
                                         [] { return std::make_unique<BLXCellRestructuringMappingParameters>(); }, -5,
                                         "BLXCellRestructuringMappingParameters", 197},
                      UnknownVersionCase{"Opaque",
                                         [] { return std::make_unique<BLXOpaqueOperationBehaviourParameters>(); }, -2,
                                         "BLXOpaqueOperatorBehaviourParameters", 107}),
    [](const auto& info) { return std::string(info.param.name); });

// This component has no failing version below its head. Only version 1 switches the check on;
// other accepted versions, even -7, register successfully with the check off.
TEST(TopBaseUnknownVersion, ResultQualitiesTreatsEveryOtherVersionAsUnchecked) {
  // -1 is included on purpose: for the other component types it gives the head behaviour, here it
  // leaves the check off.
  for (short stored : {short(-7), short(-1), short(0)}) {
    BLXOperatorResultQualitiesMappingComponent component;
    EXPECT_EQ(RegisterAt(component, stored), S_OK) << stored;
    EXPECT_FALSE(component.CheckOperatorResultQualitiesEnabled()) << stored;
  }
  BLXOperatorResultQualitiesMappingComponent checked;
  EXPECT_EQ(RegisterAt(checked, 1), S_OK);
  EXPECT_TRUE(checked.CheckOperatorResultQualitiesEnabled());
}

// ---- type 1: data mapping ----------------------------------------------------------

struct DataRow {
  // Version placed in the configuration; -1 asks for the head behaviour.
  short stored;
  // The rows are filled by position, so the order of these ten flags must match the initializers
  // in the table. Swapping two of them would still compile, as they share one type.
  bool reparametrization, modelResolution, avoidDiscontinuities, cleanEdges, setEdgeTolerance, recompute,
      propagateNormal, objectDependencySplit, restrictUs, keepIsoLines;
  // Edge tolerance that belongs to the version. It is given even for rows where setEdgeTolerance
  // is false, because the test makes it visible by switching the option on afterwards.
  double tolerance;
};

class TopBaseDataMappingVersions : public ::testing::TestWithParam<DataRow> {};

TEST_P(TopBaseDataMappingVersions, SwitchesFollowTheTable) {
  const DataRow& row = GetParam();
  BLXDataMappingParameters component;
  component.DisableMappingAdjustments();  // not versioned: must survive adaptation
  // Both switches are turned on first so that the expected false further down proves that
  // registration turns them off. They would otherwise pass merely by having been off from the
  // start.
  component.EnableFixShellBeforeQrtImport();
  component.EnableMap3DCurveToSplineCurve();
  ASSERT_EQ(RegisterAt(component, row.stored), S_OK);
  EXPECT_TRUE(component.IsComponentRegistered());

  // The next three results are the same for each row, so they are not columns of the table. The
  // cut-off is false after construction, which means the true seen here was set by the
  // registration.
  EXPECT_TRUE(component.IsExtrapolationCutOffEnabled());
  EXPECT_FALSE(component.IsFixShellBeforeQrtImportEnabled());
  EXPECT_FALSE(component.IsMap3DCurveToSplineCurveEnabled());
  EXPECT_FALSE(component.UseMappingAdjustments());

  EXPECT_EQ(component.IsReparametrizationEnabled(), row.reparametrization);
  EXPECT_EQ(component.IsSetModelResolutionEnabled(), row.modelResolution);
  EXPECT_EQ(component.IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled(), row.avoidDiscontinuities);
  EXPECT_EQ(component.IsCleanDegeneratedEdgesEnabled(), row.cleanEdges);
  EXPECT_EQ(component.IsRecomputationOfTopologicalTolerancesEnabled(), row.recompute);
  EXPECT_EQ(component.IsPropagateShellNormalFlagEnabled(), row.propagateNormal);
  EXPECT_EQ(component.IsObjectDependencyConsiderSplitModificational(), row.objectDependencySplit);
  EXPECT_EQ(component.IsRestrictUsExtensionAndIncreaseIsotolEnabled(), row.restrictUs);
  EXPECT_EQ(component.IsTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbsEnabled(), row.keepIsoLines);

  // A value no row uses, so an unwanted write can be told from a real one. Row 4 has the option
  // off: the variable must still be -1.0 after the query, and 1e-8 once the option is enabled.
  double tolerance = -1.0;
  EXPECT_EQ(component.IsSetDegeneratedEdgeToleranceEnabled(tolerance), row.setEdgeTolerance);
  // The tolerance is written only when enabled; enabling shows the version's value.
  EXPECT_EQ(tolerance, row.setEdgeTolerance ? row.tolerance : -1.0);
  // Calling a setter clears the registered flag, so this step has to come after the check of
  // IsComponentRegistered() above. It changes only the switch and keeps the tolerance chosen by
  // the version.
  component.EnableSetDegeneratedEdgeTolerance();
  ASSERT_TRUE(component.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, row.tolerance);
}

// Switches do not simply accumulate with the version: modelResolution is on for 0 to 2, off for 3
// to 6 and on again from 7. The -1 row repeats the head row, so a new head version needs its own
// row and a matching change to the -1 row.
INSTANTIATE_TEST_SUITE_P(
    Table, TopBaseDataMappingVersions,
    ::testing::Values(DataRow{0, false, true, false, false, true, true, false, false, false, false, 1e-8},
                      DataRow{1, true, true, false, false, true, true, false, false, false, false, 1e-8},
                      DataRow{2, true, true, false, true, true, true, false, false, false, false, 1e-8},
                      DataRow{3, true, false, true, true, true, true, true, false, false, false, 1e-8},
                      DataRow{4, true, false, true, true, false, true, true, false, false, false, 1e-8},
                      DataRow{5, true, false, true, true, false, true, true, true, false, false, 1e-8},
                      DataRow{6, true, false, true, true, true, true, true, true, false, false, 0.001},
                      DataRow{7, true, true, true, true, true, false, true, true, true, false, 0.001},
                      DataRow{8, true, true, true, true, true, false, true, true, true, true, 0.001},
                      DataRow{-1, true, true, true, true, true, false, true, true, true, true, 0.001}),
    [](const auto& info) { return VersionLabel(info.param.stored); });

// State before any registration, which is not the same as version 0: the object-dependency switch
// starts true but is false in versions 0 to 4, and reparametrization starts false but is true from
// version 1.
TEST(TopBaseDataMappingVersions, ConstructionValues) {
  BLXDataMappingParameters component;
  EXPECT_FALSE(component.IsExtrapolationCutOffEnabled());
  EXPECT_FALSE(component.IsReparametrizationEnabled());
  EXPECT_TRUE(component.UseMappingAdjustments());
  EXPECT_TRUE(component.IsObjectDependencyConsiderSplitModificational());
  double tolerance = 0.0;
  EXPECT_FALSE(component.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  component.EnableSetDegeneratedEdgeTolerance();
  EXPECT_TRUE(component.IsSetDegeneratedEdgeToleranceEnabled(tolerance));
  EXPECT_EQ(tolerance, 1e-8);
}

// ---- type 2: approximation mapping -------------------------------------------------

struct ApproximationRow {
  short stored;
  // An integer choice, not a flag: version 0 expects 0, the later versions expect 1.
  int removeSegmentStrategy;
  bool eachDiscontinuityFixPoint, useMultiplicity, limitPostMatching;
};

class TopBaseApproximationMappingVersions : public ::testing::TestWithParam<ApproximationRow> {};

// Unlike the data mapping component, which keeps its unversioned adjustment switch, this one is
// reset as a whole. The tolerance 7.0 set first must read 1.0 afterwards and the fusion type 4
// must read 0; then only the four columns of the row depend on the version.
TEST_P(TopBaseApproximationMappingVersions, ResetsToHeadThenAppliesTheVersion) {
  const ApproximationRow& row = GetParam();
  BLXApproximationMappingParameters component;
  // Values set before registration are replaced by the head values.
  component.SetTolerance(7.0);
  component.SetSwapOrderUV(true);
  component.SetCellFusionType(4);
  ASSERT_EQ(RegisterAt(component, row.stored), S_OK);

  EXPECT_EQ(component.GetRemoveSegmentStrategy(), row.removeSegmentStrategy);
  EXPECT_EQ(component.GetReparametrizationParameters().GetEachDiscontIsAFixPoint(), row.eachDiscontinuityFixPoint);
  EXPECT_EQ(component.GetUseMultFromDesiredContinuityForInitialBspline(), row.useMultiplicity);
  EXPECT_EQ(component.GetLimitPostMatchingToG0Deviation(), row.limitPostMatching);

  // Head values of every other member.
  EXPECT_EQ(component.GetApproximationMode(), 0);
  EXPECT_EQ(component.GetModificationPreference(), 1);
  EXPECT_EQ(component.GetRefineStrategy(), 0);
  EXPECT_EQ(component.GetDesiredContinuity(), 2);
  EXPECT_EQ(component.GetNumberOfAdditionalMeasuringParameters(), 3);
  EXPECT_FALSE(component.GetSwapOrderUV());
  EXPECT_FALSE(component.GetForceEnableTolerance());
  EXPECT_FALSE(component.GetChangeTolerance());
  EXPECT_FALSE(component.GetChangePrecision());
  EXPECT_EQ(component.GetTolerance(), 1.0);
  EXPECT_EQ(component.GetPrecision(), 0.001);
  // These values sit in a nested object. Its fix-point flag is the only one of its members checked
  // against the version, above; the rest must have the same values for each row.
  const BLXReparametrizationParameters& r = component.GetReparametrizationParameters();
  EXPECT_EQ(r.GetReparametrizationMode(), 0);
  EXPECT_EQ(r.GetApproxTol(), 0.001);
  EXPECT_EQ(r.GetContinuity(), 1);
  EXPECT_EQ(r.GetAlgorithm(), 1);
  EXPECT_EQ(r.GetMappingType(), 0);
  EXPECT_EQ(r.GetParameterType(), 0);
  EXPECT_EQ(component.GetCellFusionType(), 0);
  EXPECT_EQ(component.GetBodyTypeOfFusedCells(), 1);
  EXPECT_EQ(component.GetTransitionQuality(), 2);
  EXPECT_EQ(component.GetG0LengthTolerance(), 0.001);
  // The two angle tolerances are compared with EXPECT_DOUBLE_EQ, which allows a few units in the
  // last place, while the short decimal values around them must match exactly.
  EXPECT_DOUBLE_EQ(component.GetG1AngleTolerance(), 0.004363323129985824);
  EXPECT_EQ(component.GetG2RelativeTolerance(), 5.0);
  EXPECT_DOUBLE_EQ(component.GetG3AngleTolerance(), 0.1308996938995747);
}

// Each version adds to the one before: 1 changes the segment strategy, 2 the fix points, and 3
// both multiplicity and post matching. -1 must equal row 3, the head.
INSTANTIATE_TEST_SUITE_P(Table, TopBaseApproximationMappingVersions,
                         ::testing::Values(ApproximationRow{0, 0, false, false, false},
                                           ApproximationRow{1, 1, false, false, false},
                                           ApproximationRow{2, 1, true, false, false},
                                           ApproximationRow{3, 1, true, true, true},
                                           ApproximationRow{-1, 1, true, true, true}),
                         [](const auto& info) { return VersionLabel(info.param.stored); });

// ---- type 3: cell-restructuring mapping --------------------------------------------

struct CellRow {
  short stored;
  // Filled by position like DataRow, but in a different order, and with the tolerance placed
  // between the flags. Rows cannot be copied from one table to the other.
  bool closedTopology, modelResolution, avoidDiscontinuities, propagateNormal, cleanEdges, setEdgeTolerance;
  double tolerance;
  bool recompute, orderIncrease, decreaseMultiplicities, partialWireFix;
};

class TopBaseCellRestructuringMappingVersions : public ::testing::TestWithParam<CellRow> {};

TEST_P(TopBaseCellRestructuringMappingVersions, SwitchesFollowTheTable) {
  const CellRow& row = GetParam();
  BLXCellRestructuringMappingParameters component;
  // The first five switches are not versioned.
  component.EnableIgnoringCellRestructuringEnabledSwitch();
  component.DisableUsageOfBezierSingleCellMode();
  component.DisableInheritanceOfTargetQualifiersForAbsorption();
  component.EnableUsageOfSpecializedAndGenericOperator();
  // Adaptation must leave the switches set above untouched. They were moved before this call so
  // that a reset during registration would show in the checks that follow.
  ASSERT_EQ(RegisterAt(component, row.stored), S_OK);

  EXPECT_TRUE(component.IgnoreCellRestructuringEnabledSwitch());
  EXPECT_TRUE(component.UseNoRestructuringInsteadOfBezierSingleCells());
  EXPECT_FALSE(component.ShouldObjDepAbsorptionInheritTargetQualifier());
  // Choosing both operators excludes choosing the specialized one instead, so this stays false as
  // a consequence of the last setter above.
  EXPECT_FALSE(component.UseSpecializedInsteadOfGenericOperator());
  EXPECT_TRUE(component.UseSpecializedAndGenericOperator());

  EXPECT_EQ(component.AllowClosedTopologyForCellReduction(), row.closedTopology);
  EXPECT_EQ(component.IsSetModelResolutionEnabled(), row.modelResolution);
  EXPECT_EQ(component.IsAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnlyEnabled(), row.avoidDiscontinuities);
  EXPECT_EQ(component.IsPropagateShellNormalFlagEnabled(), row.propagateNormal);
  EXPECT_EQ(component.IsCleanDegeneratedEdgesEnabled(), row.cleanEdges);
  EXPECT_EQ(component.IsRecomputationOfTopologicalTolerancesEnabled(), row.recompute);
  EXPECT_EQ(component.IsAutomaticOrderIncreaseForC2Enabled(), row.orderIncrease);
  EXPECT_EQ(component.IsDecreaseInnerMultiplicitiesForC2Enabled(), row.decreaseMultiplicities);
  EXPECT_EQ(component.IsApplyBugfixForPartialWireReductionEnabled(), row.partialWireFix);
  double tolerance = -1.0;
  EXPECT_EQ(component.IsSetDegeneratedEdgeToleranceEnabled(tolerance), row.setEdgeTolerance);
  EXPECT_EQ(tolerance, row.setEdgeTolerance ? row.tolerance : -1.0);
  component.EnableSetDegeneratedEdgeTolerance();
  // The return value is ignored because only the tolerance matters here. In row 2 the option was
  // off, so this is the first time its 1e-8 becomes visible.
  component.IsSetDegeneratedEdgeToleranceEnabled(tolerance);
  EXPECT_EQ(tolerance, row.tolerance);
}

// Version 1 turns the model resolution off and version 4 turns it on again, while recomputation is
// dropped from version 4. Version 3 differs from 2 in two ways: the edge tolerance is enabled
// again, and its value goes from 1e-8 to 0.001.
INSTANTIATE_TEST_SUITE_P(
    Table, TopBaseCellRestructuringMappingVersions,
    ::testing::Values(CellRow{0, false, true, false, false, false, false, 1e-8, true, false, false, false},
                      CellRow{1, true, false, true, true, true, true, 1e-8, true, false, false, false},
                      CellRow{2, true, false, true, true, true, false, 1e-8, true, false, false, false},
                      CellRow{3, true, false, true, true, true, true, 0.001, true, false, false, false},
                      CellRow{4, true, true, true, true, true, true, 0.001, false, false, false, false},
                      CellRow{5, true, true, true, true, true, true, 0.001, false, true, true, true},
                      CellRow{-1, true, true, true, true, true, true, 0.001, false, true, true, true}),
    [](const auto& info) { return VersionLabel(info.param.stored); });

// ---- type 5: opaque behaviour --------------------------------------------------------

struct OpaqueRow {
  short stored;
  bool curveTracer, avoidMiniSegments;
  // One expected value shared by the five integer settings checked below, since they change
  // together: 0 up to version 1 and 1 from version 2. A version that sets them differently would
  // need separate columns.
  int ints;
};

class TopBaseOpaqueBehaviourVersions : public ::testing::TestWithParam<OpaqueRow> {};

TEST_P(TopBaseOpaqueBehaviourVersions, SwitchesFollowTheTable) {
  const OpaqueRow& row = GetParam();
  BLXOpaqueOperationBehaviourParameters component;
  ASSERT_EQ(RegisterAt(component, row.stored), S_OK);
  EXPECT_EQ(component.CurveTracer_Create_C1_Curves(), row.curveTracer);
  EXPECT_EQ(component.AvoidMiniSegments(), row.avoidMiniSegments);
  EXPECT_EQ(component.G1SmoothingImprovement(), row.ints);
  EXPECT_EQ(component.MidValueCalculation(), row.ints);
  EXPECT_EQ(component.RootChainApproximation(), row.ints);
  EXPECT_EQ(component.LoftMode(), row.ints);
  EXPECT_EQ(component.FilletFlangeBaseMode(), row.ints);
}

INSTANTIATE_TEST_SUITE_P(Table, TopBaseOpaqueBehaviourVersions,
                         ::testing::Values(OpaqueRow{0, false, false, 0}, OpaqueRow{1, true, false, 0},
                                           OpaqueRow{2, true, true, 1}, OpaqueRow{-1, true, true, 1}),
                         [](const auto& info) { return VersionLabel(info.param.stored); });

// ---- localizations -------------------------------------------------------------------

struct LocalizationCase {
  const char* name;
  // Makes the component with the given localization.
  std::function<std::unique_ptr<BLXOperatorComponentParameters>(BLXOperatorComponentParametersLocalization*)> make;
  // A localization of the component's own base that logs and answers `answer`.
  std::function<BLXOperatorComponentParametersLocalization*(LocalizationLog*, HRESULT)> localization;
  const char* source;
  // Number recorded by the hook when the component is given a localization that is not derived
  // from its own localization base.
  int wrongClassLine;
};

template <class Base, class Component>
std::function<BLXOperatorComponentParametersLocalization*(LocalizationLog*, HRESULT)> Recording() {
  // The localization is created with new and returned as a raw pointer because the component that
  // receives it takes ownership. It must therefore be handed to exactly one component.
  return [](LocalizationLog* log, HRESULT answer) { return new RecordingLocalization<Base, Component>(log, answer); };
}

template <class Component>
std::function<std::unique_ptr<BLXOperatorComponentParameters>(BLXOperatorComponentParametersLocalization*)> Maker() {
  return [](BLXOperatorComponentParametersLocalization* l) { return std::make_unique<Component>(l); };
}

class TopBaseComponentLocalization : public ::testing::TestWithParam<LocalizationCase> {
 protected:
  // Stands for the parameters of the operator that uses the component. It is left unregistered
  // unless a test registers it, and the localization is called in either case.
  ProbeParameters own;
};

TEST_P(TopBaseComponentLocalization, CalledWithComponentAndOwnParameters) {
  const LocalizationCase& c = GetParam();
  // Declared before the component so that it outlives it: the localization writes to the log when
  // the component destroys it.
  LocalizationLog log;
  auto component = c.make(c.localization(&log, S_OK));
  // Registered at 2 while the component below uses 0, so the version seen by the localization can
  // only have come from the own parameters.
  ASSERT_EQ(RegisterAt(own, 2), S_OK);
  EXPECT_EQ(RegisterAt(*component, 0, &own), S_OK);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.ownVersionSeen, 2);
  EXPECT_EQ(log.componentSeen, component.get());
  EXPECT_TRUE(component->IsComponentRegistered());
  component.reset();
  EXPECT_TRUE(log.destroyed);  // the component owns its localization
}

TEST_P(TopBaseComponentLocalization, NotCalledWithoutOwnParameters) {
  const LocalizationCase& c = GetParam();
  LocalizationLog log;
  // The localization would answer E_FAIL, so an unwanted call would be noticed twice: through the
  // call count and through a failed registration.
  auto component = c.make(c.localization(&log, E_FAIL));
  EXPECT_EQ(RegisterAt(*component, 0, nullptr), S_OK);
  EXPECT_EQ(log.calls, 0);
}

// The component's version 0 is valid, so the failure can only come from the localization. Its
// result code is passed on, and the registered flag is not set.
TEST_P(TopBaseComponentLocalization, ItsFailureFailsTheRegistration) {
  const LocalizationCase& c = GetParam();
  LocalizationLog log;
  auto component = c.make(c.localization(&log, E_FAIL));
  EXPECT_EQ(RegisterAt(*component, 0, &own), E_FAIL);
  EXPECT_EQ(log.calls, 1);
  EXPECT_FALSE(component->IsComponentRegistered());
}

TEST_P(TopBaseComponentLocalization, LocalizationOfAnotherClassFails) {
  const LocalizationCase& c = GetParam();
  LocalizationLog log;
  // The constructor accepts any localization through the common base type. The mismatch is noticed
  // only during registration with own parameters, when the component needs its specific type.
  auto component = c.make(new ForeignLocalization(&log));
  BLXAssertionRecorder hooks;
  EXPECT_EQ(RegisterAt(*component, 0, &own), E_FAIL);
  EXPECT_FALSE(component->IsComponentRegistered());
  ASSERT_EQ(hooks.Count(), 1);
  EXPECT_TRUE(hooks.Contains(c.source, c.wrongClassLine));
  // The component owns even a localization it cannot use, and must still delete it.
  component.reset();
  EXPECT_TRUE(log.destroyed);
}

INSTANTIATE_TEST_SUITE_P(
    LocalizedTypes, TopBaseComponentLocalization,
    ::testing::Values(
        LocalizationCase{"Data", Maker<BLXDataMappingParameters>(),
                         Recording<BLXDataMappingParametersLocalization, BLXDataMappingParameters>(),
                         "BLXDataMappingParameters", 289},
        LocalizationCase{"Approximation", Maker<BLXApproximationMappingParameters>(),
                         Recording<BLXApproximationMappingParametersLocalization, BLXApproximationMappingParameters>(),
                         "BLXApproximationMappingParameters", 144},
        LocalizationCase{
            "CellRestructuring", Maker<BLXCellRestructuringMappingParameters>(),
            Recording<BLXCellRestructuringMappingParametersLocalization, BLXCellRestructuringMappingParameters>(),
            "BLXCellRestructuringMappingParameters", 217},
        LocalizationCase{
            "Opaque", Maker<BLXOpaqueOperationBehaviourParameters>(),
            Recording<BLXOpaqueOperationBehaviourParametersLocalization, BLXOpaqueOperationBehaviourParameters>(),
            "BLXOpaqueOperatorBehaviourParameters", 125}),
    [](const auto& info) { return std::string(info.param.name); });

// Setters normally clear the registered flag. A localization calls them in the middle of the
// registration, so the flag has to be set after it returns; with the reverse order a localized
// component would end up unregistered.
TEST(TopBaseComponentLocalization, SettersCalledByTheLocalizationKeepTheComponentRegistered) {
  ProbeParameters own;
  ASSERT_EQ(RegisterAt(own, 0), S_OK);
  auto* localization =
      new RecordingLocalization<BLXApproximationMappingParametersLocalization, BLXApproximationMappingParameters>(
          nullptr);
  // Runs after the reset to the head values. The head tolerance is 1.0, so reading 0.25 at the end
  // shows that the localization has the last word.
  localization->onLocalize = [](BLXApproximationMappingParameters* c) {
    c->SetChangeTolerance(true);
    c->SetTolerance(0.25);
  };
  BLXApproximationMappingParameters component(localization);
  EXPECT_EQ(RegisterAt(component, -1, &own), S_OK);
  EXPECT_TRUE(component.IsComponentRegistered());
  EXPECT_TRUE(component.GetChangeTolerance());
  EXPECT_EQ(component.GetTolerance(), 0.25);
}

// ---- setters -------------------------------------------------------------------------

template <class Component>
void ExpectEverySetterUnregisters(const std::vector<std::function<void(Component&)>>& setters) {
  for (std::size_t i = 0; i < setters.size(); ++i) {
    // A new component for each setter: once one setter has cleared the flag, a later one that
    // fails to clear it would go unnoticed on the same object.
    Component component;
    // A failed ASSERT leaves only this helper, not the calling test, which carries on with its
    // next statement. Such assertions also require the function to return void.
    ASSERT_EQ(RegisterAt(component, std::nullopt), S_OK);
    setters[i](component);
    // The number in the message is the zero-based position in the list passed by the caller, so 0
    // means its first lambda.
    EXPECT_FALSE(component.IsComponentRegistered()) << "setter " << i;
  }
}

TEST(TopBaseComponentSetters, ApproximationSettersUnregisterExceptReparametrization) {
  using C = BLXApproximationMappingParameters;
  // A setter added to the component has to be added here too, since the list is written by hand
  // and nothing reports a missing one.
  ExpectEverySetterUnregisters<C>({
      [](C& c) { c.SetApproximationMode(1); },
      [](C& c) { c.SetModificationPreference(0); },
      [](C& c) { c.SetRefineStrategy(1); },
      [](C& c) { c.SetRemoveSegmentStrategy(0); },
      [](C& c) { c.SetDesiredContinuity(1); },
      [](C& c) { c.SetNumberOfAdditionalMeasuringParameters(5); },
      [](C& c) { c.SetUseMultFromDesiredContinuityForInitialBspline(1); },
      [](C& c) { c.SetLimitPostMatchingToG0Deviation(1); },
      [](C& c) { c.SetSwapOrderUV(true); },
      [](C& c) { c.SetForceEnableTolerance(true); },
      [](C& c) { c.SetChangeTolerance(true); },
      [](C& c) { c.SetTolerance(0.5); },
      [](C& c) { c.SetChangePrecision(true); },
      [](C& c) { c.SetPrecision(0.01); },
      [](C& c) { c.SetCellFusionType(1); },
      [](C& c) { c.SetBodyTypeOfFusedCells(2); },
      [](C& c) { c.SetTransitionQuality(1); },
      [](C& c) { c.SetG0LengthTolerance(0.1); },
      [](C& c) { c.SetG1AngleTolerance(0.1); },
      [](C& c) { c.SetG2RelativeTolerance(0.1); },
      [](C& c) { c.SetG3AngleTolerance(0.1); },
  });

  // Checked apart from the list because the expectation is the opposite: replacing the
  // reparametrization parameters keeps the registration. Mode 3 differs from the head value 0, so
  // the new value must really have arrived.
  C component;
  ASSERT_EQ(RegisterAt(component, std::nullopt), S_OK);
  BLXReparametrizationParameters reparametrization;
  reparametrization.SetReparametrizationMode(3);
  component.SetReparametrizationParameters(reparametrization);
  EXPECT_TRUE(component.IsComponentRegistered());
  EXPECT_EQ(component.GetReparametrizationParameters().GetReparametrizationMode(), 3);
}

TEST(TopBaseComponentSetters, MultiplicityAndPostMatchingStoreWhetherTheArgumentIsOne) {
  BLXApproximationMappingParameters component;
  // The argument is compared with 1 and not converted the way C++ turns an int into a bool. Thus 2
  // and -1 store false, although both are nonzero.
  for (int value : {0, 1, 2, -1}) {
    component.SetUseMultFromDesiredContinuityForInitialBspline(value);
    component.SetLimitPostMatchingToG0Deviation(value);
    EXPECT_EQ(component.GetUseMultFromDesiredContinuityForInitialBspline(), value == 1) << value;
    EXPECT_EQ(component.GetLimitPostMatchingToG0Deviation(), value == 1) << value;
  }
}

TEST(TopBaseComponentSetters, CellRestructuringSwitchesUnregister) {
  using C = BLXCellRestructuringMappingParameters;
  // Of each Enable and Disable pair, one call sets the value already in force. Both must
  // unregister, so the flag has to be cleared by the call itself and not only when the value
  // changes.
  ExpectEverySetterUnregisters<C>({
      [](C& c) { c.EnableIgnoringCellRestructuringEnabledSwitch(); },
      [](C& c) { c.DisableIgnoringCellRestructuringEnabledSwitch(); },
      [](C& c) { c.EnableUsageOfBezierSingleCellMode(); },
      [](C& c) { c.DisableUsageOfBezierSingleCellMode(); },
      [](C& c) { c.EnableInheritanceOfTargetQualifiersForAbsorption(); },
      [](C& c) { c.DisableInheritanceOfTargetQualifiersForAbsorption(); },
      [](C& c) { c.EnableUsageOfSpecializedInsteadOfGenericOperator(); },
      [](C& c) { c.DisableUsageOfSpecializedInsteadOfGenericOperator(); },
      [](C& c) { c.EnableUsageOfSpecializedAndGenericOperator(); },
      [](C& c) { c.DisableUsageOfSpecializedAndGenericOperator(); },
      [](C& c) { c.EnableClosedTopologyForCellReduction(); },
      [](C& c) { c.DisableClosedTopologyForCellReduction(); },
      [](C& c) { c.EnableSetModelResolution(); },
      [](C& c) { c.DisableSetModelResolution(); },
      [](C& c) { c.EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly(); },
      [](C& c) { c.DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly(); },
      [](C& c) { c.EnablePropagateShellNormalFlag(); },
      [](C& c) { c.DisablePropagateShellNormalFlag(); },
      [](C& c) { c.EnableCleanDegeneratedEdges(); },
      [](C& c) { c.DisableCleanDegeneratedEdges(); },
      [](C& c) { c.EnableSetDegeneratedEdgeTolerance(); },
      [](C& c) { c.DisableSetDegeneratedEdgeTolerance(); },
      [](C& c) { c.EnableRecomputationOfTopologicalTolerances(); },
      [](C& c) { c.DisableRecomputationOfTopologicalTolerances(); },
      [](C& c) { c.EnableAutomaticOrderIncreaseForC2(); },
      [](C& c) { c.DisableAutomaticOrderIncreaseForC2(); },
      [](C& c) { c.EnableDecreaseInnerMultiplicitiesForC2(); },
      [](C& c) { c.DisableDecreaseInnerMultiplicitiesForC2(); },
      [](C& c) { c.EnableApplyBugfixForPartialWireReduction(); },
      [](C& c) { c.DisableApplyBugfixForPartialWireReduction(); },
  });
}

// The two selections are tested in both directions: enabling either one must switch the other off,
// so at most one is active. No registration is needed, since the switches work on a component that
// was just constructed.
TEST(TopBaseComponentSetters, CellRestructuringOperatorSelectionsExcludeEachOther) {
  BLXCellRestructuringMappingParameters component;
  component.EnableUsageOfSpecializedInsteadOfGenericOperator();
  EXPECT_TRUE(component.UseSpecializedInsteadOfGenericOperator());
  component.EnableUsageOfSpecializedAndGenericOperator();
  EXPECT_TRUE(component.UseSpecializedAndGenericOperator());
  EXPECT_FALSE(component.UseSpecializedInsteadOfGenericOperator());
  component.EnableUsageOfSpecializedInsteadOfGenericOperator();
  EXPECT_FALSE(component.UseSpecializedAndGenericOperator());

  // Bezier single-cell mode on means the cells are restructured.
  component.DisableUsageOfBezierSingleCellMode();
  // The query has the opposite sense of the switch: it answers true when the mode is disabled.
  EXPECT_TRUE(component.UseNoRestructuringInsteadOfBezierSingleCells());
  component.EnableUsageOfBezierSingleCellMode();
  EXPECT_FALSE(component.UseNoRestructuringInsteadOfBezierSingleCells());
}

TEST(TopBaseComponentSetters, DataMappingSwitchesUnregister) {
  using C = BLXDataMappingParameters;
  // Covers both calls of each switch, including those fixed for all versions and the mapping
  // adjustments that registration leaves alone. Changing any of them afterwards means the
  // component no longer matches what was registered.
  ExpectEverySetterUnregisters<C>({
      [](C& c) { c.EnableExtrapolationCutOff(); },
      [](C& c) { c.DisableExtrapolationCutOff(); },
      [](C& c) { c.EnableReparametrization(); },
      [](C& c) { c.DisableReparametrization(); },
      [](C& c) { c.EnableMappingAdjustments(); },
      [](C& c) { c.DisableMappingAdjustments(); },
      [](C& c) { c.EnableSetModelResolution(); },
      [](C& c) { c.DisableSetModelResolution(); },
      [](C& c) { c.EnableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly(); },
      [](C& c) { c.DisableAvoidSurfacecurveDiscontinuitiesOfBasicSurfaceOnly(); },
      [](C& c) { c.EnableCleanDegeneratedEdges(); },
      [](C& c) { c.DisableCleanDegeneratedEdges(); },
      [](C& c) { c.EnableSetDegeneratedEdgeTolerance(); },
      [](C& c) { c.DisableSetDegeneratedEdgeTolerance(); },
      [](C& c) { c.EnableRecomputationOfTopologicalTolerances(); },
      [](C& c) { c.DisableRecomputationOfTopologicalTolerances(); },
      [](C& c) { c.EnableFixShellBeforeQrtImport(); },
      [](C& c) { c.DisableFixShellBeforeQrtImport(); },
      [](C& c) { c.EnablePropagateShellNormalFlag(); },
      [](C& c) { c.DisablePropagateShellNormalFlag(); },
      [](C& c) { c.EnableMap3DCurveToSplineCurve(); },
      [](C& c) { c.DisableMap3DCurveToSplineCurve(); },
      [](C& c) { c.EnableObjectDependencyConsiderSplitModificational(); },
      [](C& c) { c.DisableObjectDependencyConsiderSplitModificational(); },
      [](C& c) { c.EnableRestrictUsExtensionAndIncreaseIsotol(); },
      [](C& c) { c.DisableRestrictUsExtensionAndIncreaseIsotol(); },
      [](C& c) { c.EnableTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbs(); },
      [](C& c) { c.DisableTryToKeepIsoDRXPLinesAsOneSegmentDegreeOneIsoPNurbs(); },
  });
}
