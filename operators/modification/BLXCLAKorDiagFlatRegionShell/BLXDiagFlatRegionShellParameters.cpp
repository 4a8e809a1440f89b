// The flat-region diagnosis (shell) operator's own parameter component.
#include "BLXDiagFlatRegionShellParameters.h"

// Defines the identifiers that the header only declares, by reading the shared list under the
// defining macro, and supplies the version table passed to the base class. One table, built on
// first use, serves all instances.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXDiagFlatRegionShellIdentifiers.def"
#undef DRX_GUID

const BLXDiagFlatRegionShellParameters::Table& BLXDiagFlatRegionShellParameters::VersionTable() {
  static const Table table{&GUID_BLXDiagFlatRegionShellParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Any(), {}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXDiagFlatRegionShellParameters::BLXDiagFlatRegionShellParameters() : BLXPluginParameters(VersionTable()) {}

BLXDiagFlatRegionShellParameters::~BLXDiagFlatRegionShellParameters() = default;
