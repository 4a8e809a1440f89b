// The surface-generation operator's own parameter component.
#include "BLXSurfaceGenerationParameters.h"

// Defines the identifiers the header only declares and gives the parameter base its version table,
// whose one entry covers any version.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXSurfaceGenerationIdentifiers.def"
#undef DRX_GUID

const BLXSurfaceGenerationParameters::Table& BLXSurfaceGenerationParameters::VersionTable() {
  // Built on the first call and then shared, so the constructor can pass it on at any time.
  static const Table table{&GUID_BLXSurfaceGenerationParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Any(), {}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXSurfaceGenerationParameters::BLXSurfaceGenerationParameters() : BLXPluginParameters(VersionTable()) {}

BLXSurfaceGenerationParameters::~BLXSurfaceGenerationParameters() = default;
