// The fill operator's own component and its two localizations.
#include "BLXFillParameters.h"

#include "BLXAssertion.h"

// The header includes the same list with the declaring macro; here it is expanded into the
// definitions, which must happen in one source file only.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXFillIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version outside -1..7
}  // namespace

// The rows cover -1 to 7 without overlap. Each row's values follow the field order of
// BLXFillBehaviour, so moving a field there would shift the settings here without a compile error.
// The table is built once, on the first call.
const BLXFillParameters::Table& BLXFillParameters::VersionTable() {
  static const Table table{&GUID_BLXFillParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {2, false, false, false, false, false, false, true}},
                            {BLXVersionCondition::Only({1}), {2, true, true, false, false, false, false, true}},
                            {BLXVersionCondition::Only({2, 3}), {3, true, true, false, false, false, false, true}},
                            {BLXVersionCondition::Only({4}), {3, true, true, true, true, false, false, true}},
                            {BLXVersionCondition::Only({5}), {3, true, true, true, true, true, false, true}},
                            {BLXVersionCondition::Only({6}), {3, true, true, true, true, true, true, true}},
                            {BLXVersionCondition::Only({7, -1}), {3, true, true, true, true, true, true, false}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXFillParameters::BLXFillParameters() : BLXPluginParameters(VersionTable()) {}
BLXFillParameters::~BLXFillParameters() = default;

HRESULT BLXFillParameters::AdaptTo(short stored, BLXFillBehaviour& settings) {
  if (stored != -1 && stored > HeadVersion) WriteVersionProblem(stored, HeadVersion, 3);
  // The first matching row wins and ends the adaptation. Version 9 matches none, so it gets this
  // second problem report after the one above.
  for (const auto& row : VersionTable().rows)
    if (row.versions.Matches(stored)) {
      settings = row.settings;
      return S_OK;
    }
  WriteVersionProblem(stored, HeadVersion, 2);
  BLXSoftAssertion(__FILE__, kAtUnknownVersion);
  // Journal type 0 is what makes Run stop with state 4, since this method itself answers S_OK.
  settings.SurfaceJournalType = 0;
  // For -4 this gives true, the comparisons from 4, 5 and 6 on give false, and the copy targets
  // stay qualified; for 9 all are true except the copy targets.
  settings.RecognizeShellTopology = settings.UseTargetQualifierForFaceCreation = stored != 0;
  settings.UseContinuityPositions = settings.CheckReferenceInput = stored >= 4;
  settings.BehaviourOfVersion5 = stored >= 5;
  settings.BehaviourOfVersion6 = stored >= 6;
  settings.QualifyCopyTargets = stored < 7;
  return S_OK;
}

HRESULT BLXFillParameters::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) {
  // The settings are written straight into this component, which Run later reads; the argument is
  // not used.
  return AdaptTo(GetVersion(), *this);
}

BLXPluginApproximationLocalization* BLXMakeFillApproximationLocalization() {
  // A stored version such as 9 or -4 matches neither row, so the fusion type is left as it was.
  return BLXPluginApproximationLocalization::Make(
      {{BLXVersionCondition::Only({7, -1}), [](BLXApproximationMappingParameters& a) { a.SetCellFusionType(1); }},
       {BLXVersionCondition::Between(0, 6), [](BLXApproximationMappingParameters& a) { a.SetCellFusionType(0); }}});
}

BLXPluginCellRestructuringLocalization* BLXMakeFillCellRestructuringLocalization() {
  // The last row matches every version in addition to one of the first two, so it works only
  // because all matching rows are applied, unlike the version table above. The second row joins 2
  // and up, the head and -32768 to -2, which is everything but 0 and 1.
  return BLXPluginCellRestructuringLocalization::Make(
      {{BLXVersionCondition::Only({0, 1}),
        [](BLXCellRestructuringMappingParameters& c) {
          c.EnableUsageOfSpecializedInsteadOfGenericOperator();
          c.EnableIgnoringCellRestructuringEnabledSwitch();
        }},
       {BLXVersionCondition::FromOnAndHead(2) | BLXVersionCondition::Between(-0x8000, -2),
        [](BLXCellRestructuringMappingParameters& c) {
          c.DisableUsageOfSpecializedInsteadOfGenericOperator();
          c.DisableIgnoringCellRestructuringEnabledSwitch();
        }},
       {BLXVersionCondition::Any(),
        [](BLXCellRestructuringMappingParameters& c) { c.DisableUsageOfBezierSingleCellMode(); }}});
}
