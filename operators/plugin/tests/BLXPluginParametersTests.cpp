// The own parameter component of the plug-in frame, adapted through the
// model's versioning service: known versions, the unknown-version policies,
// the trace lines, refusal above the head.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXPluginParameters.h"
#include "BLXPluginProbeTable.h"
#include "BLXTraceCapture.h"
#include "DRXSoftwareConfiguration.h"

using namespace BLXPluginProbeTable;

namespace {
// Before registration the head version already comes from the table, while the settings still hold
// zero. GetVersion gives -1, the same value that stands for a new model, so only
// IsComponentRegistered tells the two states apart.
TEST(PluginParameters, ConstructionValuesAndIdentity) {
  const ProbeTable table = MakeTable({});
  ProbeParameters p(table);
  EXPECT_EQ(p.GetVersionId(), kProbeId);
  EXPECT_EQ(p.GetHeadVersion(), 3);
  EXPECT_EQ(p.GetVersion(), -1);
  EXPECT_FALSE(p.IsComponentRegistered());
  EXPECT_EQ(p.journalType, 0);
  EXPECT_EQ(p.legacyCopy, 0);
  EXPECT_EQ(p.newBehaviour, 0);
}

// A stored version that has a row in the probe table, with the settings that row gives; -1 is a
// new model.
struct KnownVersionCase {
  short stored;
  int journalType;
  unsigned char legacyCopy;
  unsigned char newBehaviour;
};

void PrintTo(const KnownVersionCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class PluginParametersKnownVersions : public ::testing::TestWithParam<KnownVersionCase> {};

// Each stored version here has its own row or is a new model, so the unknown-version policy stays
// out of play and no assertion may be recorded.
TEST_P(PluginParametersKnownVersions, TakeTheirRow) {
  const KnownVersionCase& c = GetParam();
  const ProbeTable table = MakeTable({});
  ProbeParameters p(table);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(Register(p, c.stored), S_OK);
  EXPECT_TRUE(p.IsComponentRegistered());
  EXPECT_EQ(p.journalType, c.journalType);
  EXPECT_EQ(p.legacyCopy, c.legacyCopy);
  EXPECT_EQ(p.newBehaviour, c.newBehaviour);
  EXPECT_EQ(hooks.Count(), 0);
}

// A new model must end with the same settings as head version 3. Version 2 shares the journal type
// 3 with the head but keeps the legacy copy of version 0.
INSTANTIATE_TEST_SUITE_P(Rows, PluginParametersKnownVersions,
                         ::testing::Values(KnownVersionCase{0, 2, 1, 0}, KnownVersionCase{2, 3, 1, 0},
                                           KnownVersionCase{3, 3, 0, 1}, KnownVersionCase{-1, 3, 0, 1}),
                         [](const auto& info) {
                           return info.param.stored < 0 ? std::string("NewModel")
                                                        : "V" + std::to_string(info.param.stored);
                         });

// A stored version without a row, the policy that handles it and what should follow. An empty
// trace means that no line at all may be written.
struct UnknownVersionCase {
  const char* name;
  BLXUnknownVersionPolicy policy;
  short stored;
  HRESULT result;
  int journalType;  // settings after the adaptation (construction value 0)
  bool assertion;
  std::vector<std::string> trace;
};

void PrintTo(const UnknownVersionCase& c, std::ostream* os) {
  *os << c.name;
}

class PluginParametersUnknownVersions : public ::testing::TestWithParam<UnknownVersionCase> {};

// The policy's result decides whether the component counts as registered, but settings, assertion
// and trace are checked independently of it, since a refused version may still change the
// settings.
TEST_P(PluginParametersUnknownVersions, FollowThePolicy) {
  const UnknownVersionCase& c = GetParam();
  const ProbeTable table = MakeTable(c.policy);
  ProbeParameters p(table);
  BLXAssertionRecorder hooks;
  BLXTraceCapture trace;
  EXPECT_EQ(Register(p, c.stored), c.result);
  EXPECT_EQ(p.IsComponentRegistered(), SUCCEEDED(c.result));
  // The stored version is kept even when the adaptation is refused, so -4 can still be read back
  // after E_FAIL.
  EXPECT_EQ(p.GetVersion(), c.stored);
  EXPECT_EQ(p.journalType, c.journalType);
  EXPECT_EQ(hooks.Count(), c.assertion ? 1 : 0);
  if (c.assertion) {
    // The policy names the source as a path, but the report is looked up by the bare file name,
    // without directory and extension.
    EXPECT_TRUE(hooks.Contains("ProbeParameters", 77));
  }
  EXPECT_EQ(trace.Lines(), c.trace);
}

// Builds a policy from the choices that the cases vary. A null source is what turns the assertion
// off; the line number is set either way.
BLXUnknownVersionPolicy Policy(BLXUnknownVersionPolicy::SettingsChoice settings, bool assertion, int lines,
                               HRESULT result) {
  BLXUnknownVersionPolicy p;
  p.settings = settings;
  p.source = assertion ? "src/ProbeParameters.cpp" : nullptr;
  p.line = 77;
  p.traceLines = lines;
  p.result = result;
  return p;
}

// Versions 1 and -4 have no row and are not above the head. With OldestSettings the adaptation
// fails and yet leaves journal type 2, the value of version 0; HeadSettings gives 3, and
// KeepSettings leaves the constructed 0. Two trace lines are the heading and the stored version; a
// third adds the current version.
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

// The policy here would accept an unknown version with head settings and three trace lines.
// Version 4 exceeds head 3 and is refused before that: the settings stay at 0, nothing is traced,
// and the assertion comes from BLXOperatorComponentParameters, not from the policy, which has no
// source.
TEST(PluginParameters, StoredVersionAboveHeadNeverReachesTheTable) {
  const ProbeTable table = MakeTable(Policy(BLXUnknownVersionPolicy::HeadSettings, false, 3, S_OK));
  ProbeParameters p(table);
  BLXAssertionRecorder hooks;
  BLXTraceCapture trace;
  EXPECT_EQ(Register(p, 4), E_FAIL);
  EXPECT_FALSE(p.IsComponentRegistered());
  EXPECT_EQ(p.journalType, 0);
  EXPECT_TRUE(hooks.Contains("BLXOperatorComponentParameters", 145));
  EXPECT_TRUE(trace.Lines().empty());
}

// A single Any row matches whatever is stored, including -3, which is neither a new model nor a
// version from 0 on. Each stored value gets a fresh component, so no registration carries over to
// the next.
TEST(PluginParameters, ComponentWithoutBehaviourAcceptsEveryVersion) {
  static const BLXPluginVersionTable<BLXNoBehaviourSettings> table{
      &kProbeId, 0, {{BLXVersionCondition::Any(), {}}}, {}};
  for (short stored : {short(-1), short(0), short(-3)}) {
    BLXPluginParameters<BLXNoBehaviourSettings> p(table);
    EXPECT_EQ(Register(p, stored), S_OK) << stored;
    EXPECT_TRUE(p.IsComponentRegistered());
  }
}
}  // namespace
