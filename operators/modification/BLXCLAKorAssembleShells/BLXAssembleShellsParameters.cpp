// The assemble-shells operator's own parameter component and its version table.
#include "BLXAssembleShellsParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXAssembleShellsIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXAssembleShellsParameters::Table& BLXAssembleShellsParameters::VersionTable() {
  static const Table table{&GUID_BLXAssembleShellsParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {false, false, false, true, false}},
                            {BLXVersionCondition::Only({1}), {true, false, false, true, false}},
                            {BLXVersionCondition::Only({2}), {false, true, true, true, false}},
                            {BLXVersionCondition::Only({3}), {false, true, true, false, false}},
                            {BLXVersionCondition::Only({4, -1}), {false, true, true, false, true}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXAssembleShellsParameters::BLXAssembleShellsParameters() : BLXPluginParameters(VersionTable()) {}

BLXAssembleShellsParameters::~BLXAssembleShellsParameters() = default;
