// The shadow-border operator's own parameter component and its version table.
#include "BLXShadowBorderParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXShadowBorderIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtUnknownVersion = 40;  // a stored version the table does not know

}  // namespace

const BLXShadowBorderParameters::Table& BLXShadowBorderParameters::VersionTable() {
  static const Table table{&GUID_BLXShadowBorderParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {1, 0, 1, 0, 0, 1, 0, 0}},
                            {BLXVersionCondition::Only({1, 2}), {0, 1, 1, 0, 0, 1, 0, 0}},
                            {BLXVersionCondition::Only({3}), {0, 1, 0, 1, 0, 1, 0, 0}},
                            {BLXVersionCondition::Only({4}), {0, 1, 0, 0, 1, 1, 0, 0}},
                            {BLXVersionCondition::Only({5}), {0, 1, 0, 0, 1, 0, 0, 0}},
                            {BLXVersionCondition::Only({6, -1}), {0, 1, 0, 0, 1, 0, 1, 1}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXShadowBorderParameters::BLXShadowBorderParameters() : BLXPluginParameters(VersionTable()) {}

BLXShadowBorderParameters::~BLXShadowBorderParameters() = default;
