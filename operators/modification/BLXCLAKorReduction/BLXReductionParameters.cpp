// The reduction operator's own parameter component and its version table.
#include "BLXReductionParameters.h"

// Makes each DRX_GUID entry of the included list expand to a definition in this translation unit.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXReductionIdentifiers.def"
#undef DRX_GUID

const BLXReductionParameters::Table& BLXReductionParameters::VersionTable() {
  // Built on the first call, so it does not depend on the initialization order of other statics.
  // The single row matches any version and adapts nothing.
  static const Table table{&GUID_BLXReductionParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Any(), {}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXReductionParameters::BLXReductionParameters() : BLXPluginParameters(VersionTable()) {}

BLXReductionParameters::~BLXReductionParameters() = default;
