// The head-impact diagnosis operator's own parameter component.
#include "BLXDiagHeadImpactParameters.h"

// The header expands the same list with DRX_GUID_DECLARE; this second expansion supplies the
// definitions, so it belongs in one source file only.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXDiagHeadImpactIdentifiers.def"
#undef DRX_GUID

const BLXDiagHeadImpactParameters::Table& BLXDiagHeadImpactParameters::VersionTable() {
  // Built on the first call and shared by all instances, so the constructor can pass it to the
  // base whatever the order of static initialisation.
  static const Table table{&GUID_BLXDiagHeadImpactParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Any(), {}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXDiagHeadImpactParameters::BLXDiagHeadImpactParameters() : BLXPluginParameters(VersionTable()) {}

BLXDiagHeadImpactParameters::~BLXDiagHeadImpactParameters() = default;
