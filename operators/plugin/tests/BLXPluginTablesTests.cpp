// The table-driven parts of the plug-in frame: version conditions, the own
// parameter component adapted through the model's versioning service (known
// versions, the unknown-version policies, the trace lines, refusal above the
// head) and the mapping localizations applied by the mapping components.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BLXApproximationMappingParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXDataMappingParameters.h"
#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"
#include "BLXTraceCapture.h"
#include "BLXVersionCondition.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// ---- version conditions --------------------------------------------------------

struct ConditionCase {
  const char* name;
  BLXVersionCondition condition;
  // Both lists are needed: the first shows that the condition is wide enough, the second that it
  // is not too wide. Version -1 stands for a new model.
  std::vector<short> matching;
  std::vector<short> notMatching;
};

// The cases pin down that -1 is outside the numeric order. Below(2) takes 0 and 1 but neither -1
// nor -2, FromOnAndHead(4) takes -1 besides 4 and up, and Between(3, 2) is a valid condition that
// matches nothing.
TEST(PluginVersionCondition, MatchesExactlyItsVersions) {
  const std::vector<ConditionCase> cases = {
      {"Nothing", BLXVersionCondition(), {}, {-1, 0, 1, 7}},
      {"OnlyZero", BLXVersionCondition::Only({0}), {0}, {-1, 1}},
      {"OneAndHead", BLXVersionCondition::Only({1, -1}), {1, -1}, {0, 2}},
      {"Between2And3", BLXVersionCondition::Between(2, 3), {2, 3}, {-1, 1, 4}},
      {"EmptyRange", BLXVersionCondition::Between(3, 2), {}, {-1, 2, 3}},
      {"From4AndHead", BLXVersionCondition::FromOnAndHead(4), {-1, 4, 5, 300}, {0, 3}},
      {"Below2", BLXVersionCondition::Below(2), {0, 1}, {-1, 2, -2}},
      {"BelowZero", BLXVersionCondition::Below(0), {}, {-1, 0}},
      {"Head", BLXVersionCondition::Head(), {-1}, {0, 1}},
      {"Any", BLXVersionCondition::Any(), {-1, -7, 0, 9}, {}},
      {"Union", BLXVersionCondition::Only({0}) | BLXVersionCondition::FromOnAndHead(3), {-1, 0, 3, 8}, {1, 2}},
  };
  for (const ConditionCase& c : cases) {
    // EXPECT rather than ASSERT lets the remaining versions and cases run after a mismatch; the
    // streamed name and version identify the failing one.
    for (short v : c.matching) EXPECT_TRUE(c.condition.Matches(v)) << c.name << " version " << v;
    for (short v : c.notMatching) EXPECT_FALSE(c.condition.Matches(v)) << c.name << " version " << v;
  }
}

// ---- own parameter component -----------------------------------------------------

const GUID kProbeId = {0x1a2b3c4d, 0x5e6f, 0x4a1b, {0x8c, 0x2d, 0x3e, 0x4f, 0x50, 0x61, 0x72, 0x83}};

struct ProbeSettings {
  // Each row of the table gives a journal type of 2 or 3, so 0 after a registration proves that no
  // row was applied.
  int journalType = 0;
  unsigned char legacyCopy = 0;
  unsigned char newBehaviour = 0;
};

using ProbeTable = BLXPluginVersionTable<ProbeSettings>;

// Version 1 is deliberately missing: it is "unknown" although below the head.
ProbeTable MakeTable(BLXUnknownVersionPolicy policy) {
  // Stored 0 gives {2, 1, 0}, stored 2 gives {3, 1, 0}, and 3 or -1 gives {3, 0, 1}. The tests
  // below repeat these numbers, and the oldest-settings policy is expected to yield the first row,
  // so keep values and order in step with them.
  return ProbeTable{&kProbeId,
                    3,
                    {{BLXVersionCondition::Only({0}), {2, 1, 0}},
                     {BLXVersionCondition::Only({2}), {3, 1, 0}},
                     {BLXVersionCondition::Only({3, -1}), {3, 0, 1}}},
                    policy};
}

// The using-declaration makes GetHeadVersion callable from the tests.
class ProbeParameters : public BLXPluginParameters<ProbeSettings> {
 public:
  explicit ProbeParameters(const ProbeTable& table) : BLXPluginParameters<ProbeSettings>(table) {}
  using BLXPluginParameters<ProbeSettings>::GetHeadVersion;
};

// Registers the component against a model that stored `stored` (none for -1).
HRESULT Register(BLXOperatorComponentParameters& component, short stored) {
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // For -1 no entry is written at all; a new model is represented by the absence of a stored
  // version, not by a stored -1.
  if (stored != -1) configuration->SetVersion(component.GetVersionId(), stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // The component is passed a second time as the own component, because here it is itself the
  // plug-in's own parameter component.
  return component.RegisterVersionAndProperlyAdaptParameters(service, &component);
}

TEST(PluginParameters, ConstructionValuesAndIdentity) {
  const ProbeTable table = MakeTable({});
  ProbeParameters p(table);
  EXPECT_EQ(p.GetVersionId(), kProbeId);
  EXPECT_EQ(p.GetHeadVersion(), 3);
  // An unregistered component already reports -1, the same value as for a new model. Only
  // IsComponentRegistered tells the two apart.
  EXPECT_EQ(p.GetVersion(), -1);
  EXPECT_FALSE(p.IsComponentRegistered());
  EXPECT_EQ(p.journalType, 0);
  EXPECT_EQ(p.legacyCopy, 0);
  EXPECT_EQ(p.newBehaviour, 0);
}

struct KnownVersionCase {
  short stored;
  int journalType;
  unsigned char legacyCopy;
  unsigned char newBehaviour;
};

void PrintTo(const KnownVersionCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

// Empty fixture; it only binds the test body to its parameter type.
class PluginParametersKnownVersions : public ::testing::TestWithParam<KnownVersionCase> {};

TEST_P(PluginParametersKnownVersions, TakeTheirRow) {
  const KnownVersionCase& c = GetParam();
  // The default policy is enough, because each version in these cases has a row and the policy is
  // not consulted.
  const ProbeTable table = MakeTable({});
  ProbeParameters p(table);
  // Must exist before Register so that an assertion raised during the adaptation would be counted.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(Register(p, c.stored), S_OK);
  EXPECT_TRUE(p.IsComponentRegistered());
  EXPECT_EQ(p.journalType, c.journalType);
  EXPECT_EQ(p.legacyCopy, c.legacyCopy);
  EXPECT_EQ(p.newBehaviour, c.newBehaviour);
  EXPECT_EQ(hooks.Count(), 0);
}

// Stored 3 and -1 expect the same settings, since the head row lists both.
INSTANTIATE_TEST_SUITE_P(Rows, PluginParametersKnownVersions,
                         ::testing::Values(KnownVersionCase{0, 2, 1, 0}, KnownVersionCase{2, 3, 1, 0},
                                           KnownVersionCase{3, 3, 0, 1}, KnownVersionCase{-1, 3, 0, 1}),
                         [](const auto& info) {
                           // A test name may not contain a minus sign, so -1 is given a word
                           // instead of its number.
                           return info.param.stored < 0 ? std::string("NewModel")
                                                        : "V" + std::to_string(info.param.stored);
                         });

struct UnknownVersionCase {
  const char* name;
  BLXUnknownVersionPolicy policy;
  // Must be a version without a row and not above head 3, such as 1 or -4; a higher one is refused
  // before the policy applies.
  short stored;
  HRESULT result;
  int journalType;  // settings after the adaptation (construction value 0)
  bool assertion;
  // The exact lines in order; an empty list requires that nothing is traced.
  std::vector<std::string> trace;
};

void PrintTo(const UnknownVersionCase& c, std::ostream* os) {
  *os << c.name;
}

class PluginParametersUnknownVersions : public ::testing::TestWithParam<UnknownVersionCase> {};

// Settings and result are checked separately because the policy sets them independently: with the
// oldest settings and E_FAIL, stored version 1 still leaves journal type 2 although the
// registration fails.
TEST_P(PluginParametersUnknownVersions, FollowThePolicy) {
  const UnknownVersionCase& c = GetParam();
  const ProbeTable table = MakeTable(c.policy);
  ProbeParameters p(table);
  BLXAssertionRecorder hooks;
  BLXTraceCapture trace;
  EXPECT_EQ(Register(p, c.stored), c.result);
  EXPECT_EQ(p.IsComponentRegistered(), SUCCEEDED(c.result));
  // The stored version stays readable even after a refused registration.
  EXPECT_EQ(p.GetVersion(), c.stored);
  EXPECT_EQ(p.journalType, c.journalType);
  EXPECT_EQ(hooks.Count(), c.assertion ? 1 : 0);
  if (c.assertion) {
    // The file name and 77 come from the policy built below, which shows that the assertion is
    // reported at the table's position and not at one inside the frame.
    EXPECT_TRUE(hooks.Contains("ProbeParameters", 77));
  }
  EXPECT_EQ(trace.Lines(), c.trace);
}

BLXUnknownVersionPolicy Policy(BLXUnknownVersionPolicy::SettingsChoice settings, bool assertion, int lines,
                               HRESULT result) {
  BLXUnknownVersionPolicy p;
  p.settings = settings;
  // A null source is what turns the assertion off; the line number is filled in either way.
  p.source = assertion ? "src/ProbeParameters.cpp" : nullptr;
  p.line = 77;
  p.traceLines = lines;
  p.result = result;
  return p;
}

// The cases vary the settings choice, assertion, trace length and result. With stored version 1,
// the keep, oldest and head choices give journal types 0, 2 and 3. Two trace lines leave out the
// current version, which only the third line adds. The stored -4 shows that a negative version
// other than -1 also counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Policies, PluginParametersUnknownVersions,
    ::testing::Values(
        UnknownVersionCase{
            "KeepAssertFail", Policy(BLXUnknownVersionPolicy::KeepSettings, true, 0, E_FAIL), 1, E_FAIL, 0, true, {}},
        UnknownVersionCase{"OldestAssertFail",
                           Policy(BLXUnknownVersionPolicy::OldestSettings, true, 0, E_FAIL),
                           1,
                           E_FAIL,
                           2,
                           true,
                           {}},
        UnknownVersionCase{
            "HeadAccepts", Policy(BLXUnknownVersionPolicy::HeadSettings, false, 0, S_OK), 1, S_OK, 3, false, {}},
        UnknownVersionCase{"TwoTraceLines",
                           Policy(BLXUnknownVersionPolicy::KeepSettings, true, 2, E_FAIL),
                           -4,
                           E_FAIL,
                           0,
                           true,
                           {"A version problem found:", "Stored version  = -4"}},
        UnknownVersionCase{"ThreeTraceLines",
                           Policy(BLXUnknownVersionPolicy::HeadSettings, false, 3, S_OK),
                           1,
                           S_OK,
                           3,
                           false,
                           {"A version problem found:", "Stored version  = 1", "Current version = 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PluginParameters, StoredVersionAboveHeadNeverReachesTheTable) {
  // This policy would accept an unknown version with the head settings and three trace lines.
  // E_FAIL, journal type 0 and an empty trace below therefore prove that it was not consulted for
  // stored version 4 above head 3.
  const ProbeTable table = MakeTable(Policy(BLXUnknownVersionPolicy::HeadSettings, false, 3, S_OK));
  ProbeParameters p(table);
  BLXAssertionRecorder hooks;
  BLXTraceCapture trace;
  EXPECT_EQ(Register(p, 4), E_FAIL);
  EXPECT_FALSE(p.IsComponentRegistered());
  EXPECT_EQ(p.journalType, 0);
  // The refusal is reported by the base component at its own position, not by the table's policy.
  EXPECT_TRUE(hooks.Contains("BLXOperatorComponentParameters", 145));
  EXPECT_TRUE(trace.Lines().empty());
}

TEST(PluginParameters, ComponentWithoutBehaviourAcceptsEveryVersion) {
  // With Any as the only row, even -3 finds a row, so the default policy plays no part. None of
  // the versions tried is above the head 0.
  static const BLXPluginVersionTable<BLXNoBehaviourSettings> table{
      &kProbeId, 0, {{BLXVersionCondition::Any(), {}}}, {}};
  for (short stored : {short(-1), short(0), short(-3)}) {
    // A new component for each version, so that no registration carries over from the previous
    // pass.
    BLXPluginParameters<BLXNoBehaviourSettings> p(table);
    EXPECT_EQ(Register(p, stored), S_OK) << stored;
    EXPECT_TRUE(p.IsComponentRegistered());
  }
}

// ---- localizations ------------------------------------------------------------------

// The mapping components localize against this own component's stored version.
class OwnAtVersion : public BLXPluginParameters<ProbeSettings> {
 public:
  explicit OwnAtVersion(const ProbeTable& table) : BLXPluginParameters<ProbeSettings>(table) {}
};

struct LocalizationCase {
  short ownVersion;
  // A negative value means that no row sets the tolerance, and the component's default is expected
  // instead.
  double tolerance;  // of the approximation mapping after registration
  bool changeTolerance;
  bool reparametrization;  // of the data mapping
  bool specialized;        // cell-restructuring mapping: specialised instead of generic operator
};

void PrintTo(const LocalizationCase& c, std::ostream* os) {
  *os << "own version " << c.ownVersion;
}

class PluginLocalizations : public ::testing::TestWithParam<LocalizationCase> {};

TEST_P(PluginLocalizations, RowsFollowTheOwnVersion) {
  const LocalizationCase& c = GetParam();
  const ProbeTable table = MakeTable({});
  OwnAtVersion own(table);
  // ASSERT stops the test here, since the expectations below mean nothing unless the own component
  // has the intended version.
  ASSERT_EQ(Register(own, c.ownVersion), S_OK);

  const double copiedInput = 0.125;  // a value a plug-in copies from its inputs
  // All matching rows are applied, not just the first: own version 0 matches Below(3) and
  // Only({0}), so it gets both the flag and the tolerance 0.125. Version 2 gets the flag and 0.5;
  // 3 and -1 match no row.
  BLXApproximationMappingParameters approximation(BLXPluginApproximationLocalization::Make({
      {BLXVersionCondition::Below(3), [](BLXApproximationMappingParameters& m) { m.SetChangeTolerance(true); }},
      {BLXVersionCondition::Only({0}),
       [copiedInput](BLXApproximationMappingParameters& m) { m.SetTolerance(copiedInput); }},
      {BLXVersionCondition::Only({2}), [](BLXApproximationMappingParameters& m) { m.SetTolerance(0.5); }},
  }));
  BLXDataMappingParameters data(BLXPluginDataLocalization::Make(
      {{BLXVersionCondition::Only({0}), [](BLXDataMappingParameters& m) { m.DisableReparametrization(); }}}));
  // The two rows complement each other: versions 0 to 2 enable the specialised operator, 3 and up
  // and a new model disable it. Each tested version therefore sets the switch explicitly and does
  // not rely on its default.
  BLXCellRestructuringMappingParameters cells(BLXPluginCellRestructuringLocalization::Make({
      {BLXVersionCondition::Below(3),
       [](BLXCellRestructuringMappingParameters& m) { m.EnableUsageOfSpecializedInsteadOfGenericOperator(); }},
      {BLXVersionCondition::FromOnAndHead(3),
       [](BLXCellRestructuringMappingParameters& m) { m.DisableUsageOfSpecializedInsteadOfGenericOperator(); }},
  }));

  // The configuration stays empty, so the mapping components register as in a new model in each
  // case. Differences between the cases come only from the own component's version.
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  BLXUtlAlgorithmVersioningService service(configuration);
  // Never registered or localized, so it supplies the untouched default tolerance for comparison.
  const BLXApproximationMappingParameters defaults;
  EXPECT_EQ(approximation.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  EXPECT_EQ(data.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  EXPECT_EQ(cells.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);

  EXPECT_EQ(approximation.GetChangeTolerance(), c.changeTolerance);
  EXPECT_EQ(approximation.GetTolerance(), c.tolerance < 0 ? defaults.GetTolerance() : c.tolerance);
  EXPECT_EQ(data.IsReparametrizationEnabled(), c.reparametrization);
  EXPECT_EQ(cells.UseSpecializedInsteadOfGenericOperator(), c.specialized);
}

// Version 2 differs from 0 in the tolerance and in keeping reparametrization, which only the
// version 0 row disables. Version 3 and a new model must agree in all values.
INSTANTIATE_TEST_SUITE_P(
    OwnVersions, PluginLocalizations,
    ::testing::Values(LocalizationCase{0, 0.125, true, false, true}, LocalizationCase{2, 0.5, true, true, true},
                      LocalizationCase{3, -1.0, false, true, false}, LocalizationCase{-1, -1.0, false, true, false}),
    [](const auto& info) {
      return info.param.ownVersion < 0 ? std::string("NewModel") : "V" + std::to_string(info.param.ownVersion);
    });

TEST(PluginLocalization, MissingArgumentsAreRefused) {
  // An empty row list still yields an object; the unique_ptr takes ownership because no mapping
  // component receives it here.
  std::unique_ptr<BLXPluginDataLocalization> localization(BLXPluginDataLocalization::Make({}));
  ASSERT_NE(localization, nullptr);
  BLXAssertionRecorder hooks;
  BLXDataMappingParameters data;
  // The own component is required even though there is no row that could use its version.
  EXPECT_EQ(localization->Localize(&data, nullptr), E_FAIL);
  EXPECT_EQ(localization->Localize(nullptr, nullptr), E_FAIL);
  // Each refused call reports one assertion, including the one where both arguments are missing.
  EXPECT_EQ(hooks.Count(), 2);
}
}  // namespace
