// The smoothing operator's own parameter component and its version table.
#include "BLXSmoothingParameters.h"

// The header expands the same identifier list into declarations; this inclusion supplies the
// definitions.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXSmoothingIdentifiers.def"
#undef DRX_GUID

const BLXSmoothingParameters::Table& BLXSmoothingParameters::VersionTable() {
  // Built on the first call, so it is ready whenever a constructor asks for it, and shared by
  // later instances.
  static const Table table{&GUID_BLXSmoothingParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Any(), {}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXSmoothingParameters::BLXSmoothingParameters() : BLXPluginParameters(VersionTable()) {}

BLXSmoothingParameters::~BLXSmoothingParameters() = default;
