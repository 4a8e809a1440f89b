// The surface-conversion operator's own parameter component and its version
// table.
#include "BLXSurfaceConversionParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXSurfaceConversionIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownConversionVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXSurfaceConversionParameters::Table& BLXSurfaceConversionParameters::VersionTable() {
  static const Table table{&GUID_BLXSurfaceConversionParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {0, 1, 0}},
                            {BLXVersionCondition::Only({1}), {1, 1, 0}},
                            {BLXVersionCondition::Only({2}), {1, 0, 0}},
                            {BLXVersionCondition::Only({3, -1}), {1, 0, 1}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownConversionVersion)};
  return table;
}

BLXSurfaceConversionParameters::BLXSurfaceConversionParameters() : BLXPluginParameters(VersionTable()) {}

BLXSurfaceConversionParameters::~BLXSurfaceConversionParameters() = default;
