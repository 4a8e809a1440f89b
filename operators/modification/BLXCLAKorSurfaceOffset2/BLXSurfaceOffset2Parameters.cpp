// The surface-offset operator's own parameter component and its version table.
#include "BLXSurfaceOffset2Parameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXSurfaceOffset2Identifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXSurfaceOffset2Parameters::Table& BLXSurfaceOffset2Parameters::VersionTable() {
  static const Table table{&GUID_BLXSurfaceOffset2Parameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {1}}, {BLXVersionCondition::Only({1, -1}), {0}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXSurfaceOffset2Parameters::BLXSurfaceOffset2Parameters() : BLXPluginParameters(VersionTable()) {}

BLXSurfaceOffset2Parameters::~BLXSurfaceOffset2Parameters() = default;
