// The project operator's own parameter component, version table and localizations.
#include "BLXProjectParameters.h"

// Turns a stored version number into the operator's settings. VersionTable gives one row of switch
// values for each known version, and the two localization functions tie version conditions to
// setters of the general approximation and cell restructuring components. The identifier list is
// included here in its defining form, while the header includes the same list in its declaring
// form.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXProjectIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

// Built once, on the first call, and shared by all instances. The values in a row are matched to
// the fields of BLXProjectBehaviour by position, so reordering those fields changes what each row
// means. Version 5, for example, reads as journal type 5, intermediate root on, reparametrization
// on domain 3 off, qualify on, and the last two off.
const BLXProjectParameters::Table& BLXProjectParameters::VersionTable() {
  static const Table table{&GUID_BLXProjectParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {1, false, true, true, false, false}},
                            {BLXVersionCondition::Only({1}), {2, false, true, true, false, false}},
                            {BLXVersionCondition::Only({2}), {3, false, true, true, false, false}},
                            {BLXVersionCondition::Only({3}), {4, false, true, true, false, false}},
                            {BLXVersionCondition::Only({4}), {5, false, true, true, false, false}},
                            {BLXVersionCondition::Only({5}), {5, true, false, true, false, false}},
                            {BLXVersionCondition::Only({6}), {5, true, true, false, false, false}},
                            {BLXVersionCondition::Only({7, -1}), {5, true, true, false, true, true}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXProjectParameters::BLXProjectParameters() : BLXPluginParameters(VersionTable()) {}
BLXProjectParameters::~BLXProjectParameters() = default;

BLXPluginApproximationLocalization* BLXMakeProjectApproximationLocalization() {
  using A = BLXApproximationMappingParameters;
  // The two conditions complement each other at 6 and must be moved together; raising only the
  // first to 7 would leave version 6 without a match.
  return BLXPluginApproximationLocalization::Make(
      {{BLXVersionCondition::FromOnAndHead(6), [](A& a) { a.SetCellFusionType(1); }},
       {BLXVersionCondition::Below(6), [](A& a) { a.SetCellFusionType(0); }}});
}

BLXPluginCellRestructuringLocalization* BLXMakeProjectCellRestructuringLocalization() {
  using C = BLXCellRestructuringMappingParameters;
  // The first two entries split the versions at 2, so version 1 takes the second and version 2 the
  // first. The third applies in addition to either.
  return BLXPluginCellRestructuringLocalization::Make(
      {{BLXVersionCondition::FromOnAndHead(2),
        [](C& c) {
          c.DisableIgnoringCellRestructuringEnabledSwitch();
          c.EnableInheritanceOfTargetQualifiersForAbsorption();
        }},
       {BLXVersionCondition::Below(2),
        [](C& c) {
          c.EnableIgnoringCellRestructuringEnabledSwitch();
          c.DisableInheritanceOfTargetQualifiersForAbsorption();
        }},
       {BLXVersionCondition::Any(), [](C& c) { c.DisableUsageOfBezierSingleCellMode(); }}});
}
