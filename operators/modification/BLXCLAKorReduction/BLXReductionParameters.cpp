// The reduction operator's own parameter component and its version table.
#include "BLXReductionParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXReductionIdentifiers.def"
#undef DRX_GUID

namespace {
BLXUnknownVersionPolicy AcceptEveryVersion() {
  BLXUnknownVersionPolicy policy;
  policy.settings = BLXUnknownVersionPolicy::KeepSettings;
  policy.result = S_OK;
  return policy;
}
}  // namespace

const BLXReductionParameters::Table& BLXReductionParameters::VersionTable() {
  static const Table table{
      &GUID_BLXReductionParameters, HeadVersion, {{BLXVersionCondition::Any(), {}}}, AcceptEveryVersion()};
  return table;
}

BLXReductionParameters::BLXReductionParameters() : BLXPluginParameters(VersionTable()) {}

BLXReductionParameters::~BLXReductionParameters() = default;
