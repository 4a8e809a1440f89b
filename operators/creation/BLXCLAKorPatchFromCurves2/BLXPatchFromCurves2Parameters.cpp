// The patch-from-curves (second generation) operator's own parameter component,
// its version table and its cell-restructuring localization.
#include "BLXPatchFromCurves2Parameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXPatchFromCurves2Identifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXPatchFromCurves2Parameters::Table& BLXPatchFromCurves2Parameters::VersionTable() {
  static const Table table{&GUID_BLXPatchFromCurves2Parameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {true, false}},
                            {BLXVersionCondition::Only({1}), {false, false}},
                            {BLXVersionCondition::Only({2, -1}), {false, true}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXPatchFromCurves2Parameters::BLXPatchFromCurves2Parameters() : BLXPluginParameters(VersionTable()) {}

BLXPatchFromCurves2Parameters::~BLXPatchFromCurves2Parameters() = default;

BLXPluginCellRestructuringLocalization* BLXMakePatchFromCurves2CellRestructuringLocalization() {
  return BLXPluginCellRestructuringLocalization::Make(
      {{BLXVersionCondition::Between(2, 0x7fff),
        [](BLXCellRestructuringMappingParameters& c) { c.DisableUsageOfBezierSingleCellMode(); }}});
}
