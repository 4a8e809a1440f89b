// The isoline operator's own parameter component.
#include "BLXIsolineParameters.h"

// Defines the component's identifiers and its version table, whose single row matches any version
// without changing settings; the policy for unknown versions answers S_OK as well.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXIsolineIdentifiers.def"
#undef DRX_GUID

const BLXIsolineParameters::Table& BLXIsolineParameters::VersionTable() {
  BLXUnknownVersionPolicy every;
  every.result = S_OK;
  static const Table table{&GUID_BLXIsolineParameters, 0, {{BLXVersionCondition::Any(), {}}}, every};
  return table;
}

BLXIsolineParameters::BLXIsolineParameters() : BLXPluginParameters(VersionTable()) {}
BLXIsolineParameters::~BLXIsolineParameters() = default;
