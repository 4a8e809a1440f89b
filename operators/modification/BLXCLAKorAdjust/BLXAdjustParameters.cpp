// The adjust operator's own parameter component, its version table and its
// data-mapping localization.
#include "BLXAdjustParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXAdjustIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXAdjustParameters::Table& BLXAdjustParameters::VersionTable() {
  static const Table table{&GUID_BLXAdjustParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0, 1}), {0, 1}},
                            {BLXVersionCondition::Only({2}), {1, 1}},
                            {BLXVersionCondition::Only({3, -1}), {1, 0}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXAdjustParameters::BLXAdjustParameters() : BLXPluginParameters(VersionTable()) {}

BLXAdjustParameters::~BLXAdjustParameters() = default;
