// The flat-region diagnosis (disc) operator's own parameter component.
#include "BLXDiagFlatRegionDiscParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXDiagFlatRegionDiscIdentifiers.def"
#undef DRX_GUID

namespace {
BLXUnknownVersionPolicy AcceptEveryVersion() {
  BLXUnknownVersionPolicy policy;
  policy.settings = BLXUnknownVersionPolicy::KeepSettings;
  policy.result = S_OK;
  return policy;
}
}  // namespace

const BLXDiagFlatRegionDiscParameters::Table& BLXDiagFlatRegionDiscParameters::VersionTable() {
  static const Table table{
      &GUID_BLXDiagFlatRegionDiscParameters, HeadVersion, {{BLXVersionCondition::Any(), {}}}, AcceptEveryVersion()};
  return table;
}

BLXDiagFlatRegionDiscParameters::BLXDiagFlatRegionDiscParameters() : BLXPluginParameters(VersionTable()) {}

BLXDiagFlatRegionDiscParameters::~BLXDiagFlatRegionDiscParameters() = default;
