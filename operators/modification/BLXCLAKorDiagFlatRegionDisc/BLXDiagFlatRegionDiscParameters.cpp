// The flat-region diagnosis (disc) operator's own parameter component.
#include "BLXDiagFlatRegionDiscParameters.h"

// Defines the identifiers that the header only declares, by reading the same list under the other
// macro, and supplies the version table for the base class. The table is built on first use and
// shared by all instances.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXDiagFlatRegionDiscIdentifiers.def"
#undef DRX_GUID

const BLXDiagFlatRegionDiscParameters::Table& BLXDiagFlatRegionDiscParameters::VersionTable() {
  static const Table table{&GUID_BLXDiagFlatRegionDiscParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Any(), {}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXDiagFlatRegionDiscParameters::BLXDiagFlatRegionDiscParameters() : BLXPluginParameters(VersionTable()) {}

BLXDiagFlatRegionDiscParameters::~BLXDiagFlatRegionDiscParameters() = default;
