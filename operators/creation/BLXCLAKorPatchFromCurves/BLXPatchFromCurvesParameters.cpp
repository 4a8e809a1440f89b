// The first-generation patch-from-curves operator's own parameter component,
// its version table and its two localizations.
#include "BLXPatchFromCurvesParameters.h"

#include <cmath>

// The identifier list is expanded a second time here. The header has already read it with DRX_GUID
// set to the declaring macro; this pass uses the defining one, so it belongs in one source file
// only, or the linker sees each GUID defined twice.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXPatchFromCurvesIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

// The table is a function-local static, built on the first call and then shared by reference, so
// the constructor can hand it to the base class whatever the order in which static objects are
// initialized.
const BLXPatchFromCurvesParameters::Table& BLXPatchFromCurvesParameters::VersionTable() {
  // The values in a row follow the member order of BLXPatchFromCurvesBehaviour, so reordering that
  // struct silently changes their meaning. Stored 5, for example, gives journaling 0, consistency
  // on, result option off, qualifying on. The entry -1 (nothing stored) shares the row of version
  // 8; a new head version has to take the -1 along to its own row.
  static const Table table{&GUID_BLXPatchFromCurvesParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0, 3, 4}), {0, false, false, true}},
                            {BLXVersionCondition::Only({1}), {1, false, false, true}},
                            {BLXVersionCondition::Only({2}), {2, false, false, true}},
                            {BLXVersionCondition::Only({5}), {0, true, false, true}},
                            {BLXVersionCondition::Only({6, 7}), {0, true, true, true}},
                            {BLXVersionCondition::Only({8, -1}), {0, true, true, false}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXPatchFromCurvesParameters::BLXPatchFromCurvesParameters() : BLXPluginParameters(VersionTable()) {}

BLXPatchFromCurvesParameters::~BLXPatchFromCurvesParameters() = default;

BLXPluginApproximationLocalization* BLXMakePatchFromCurvesApproximationLocalization(double gap, double angle) {
  using A = BLXApproximationMappingParameters;
  // The entries are not exclusive. The first two split the versions at 4, while the third is
  // applied on top: stored 7 matches the first and the third, stored 5 only the first. The lambdas
  // hold gap and angle by value because they run after this function has returned.
  return BLXPluginApproximationLocalization::Make(
      {{BLXVersionCondition::FromOnAndHead(4),
        [gap, angle](A& a) {
          a.SetG1AngleTolerance(angle);
          a.SetG0LengthTolerance(gap);
        }},
       {BLXVersionCondition::Below(4),
        [gap, angle](A& a) {
          a.SetDesiredContinuity(static_cast<BLXApproximationParameters::DesiredContinuity>(1));
          a.SetG0LengthTolerance(gap);
          // Below version 4 the tolerance is handed over in degrees: 0.0174533 rad * 180 / pi
          // gives about 1.0.
          a.SetG1AngleTolerance(angle * 180.0 / M_PI);
        }},
       {BLXVersionCondition::FromOnAndHead(7), [](A& a) {
          a.SetCellFusionType(static_cast<BLXApproximationParameters::CellFusionType>(1));
          a.SetTransitionQuality(static_cast<BLXApproximationParameters::TransitionQuality>(1));
        }}});
}

BLXPluginCellRestructuringLocalization* BLXMakePatchFromCurvesCellRestructuringLocalization() {
  using C = BLXCellRestructuringMappingParameters;
  // Both entries set the same four switches, to opposite values, so the outcome never depends on
  // the component's defaults. A switch added to one entry needs its counterpart in the other.
  return BLXPluginCellRestructuringLocalization::Make({{BLXVersionCondition::FromOnAndHead(2),
                                                        [](C& c) {
                                                          c.DisableIgnoringCellRestructuringEnabledSwitch();
                                                          c.EnableInheritanceOfTargetQualifiersForAbsorption();
                                                          c.EnableUsageOfBezierSingleCellMode();
                                                          c.DisableUsageOfSpecializedAndGenericOperator();
                                                        }},
                                                       {BLXVersionCondition::Below(2), [](C& c) {
                                                          c.EnableIgnoringCellRestructuringEnabledSwitch();
                                                          c.DisableInheritanceOfTargetQualifiersForAbsorption();
                                                          c.DisableUsageOfBezierSingleCellMode();
                                                          c.EnableUsageOfSpecializedAndGenericOperator();
                                                        }}});
}
