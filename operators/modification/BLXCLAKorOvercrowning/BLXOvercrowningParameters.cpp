// The overcrowning operator's own parameter component, its version table and
// its data-mapping localization.
#include "BLXOvercrowningParameters.h"

#include "BLXDataMappingParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXOvercrowningIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtOvercrowningUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXOvercrowningParameters::Table& BLXOvercrowningParameters::VersionTable() {
  static const Table table{&GUID_BLXOvercrowningParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0, 1}), {1}}, {BLXVersionCondition::Only({2, -1}), {0}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtOvercrowningUnknownVersion)};
  return table;
}

BLXOvercrowningParameters::BLXOvercrowningParameters() : BLXPluginParameters(VersionTable()) {}

BLXOvercrowningParameters::~BLXOvercrowningParameters() = default;

HRESULT BLXOvercrowningDataMappingParametersLocalization::Localize(BLXDataMappingParameters* component,
                                                                   const BLXOperatorComponentParameters* own) {
  if (!component || component->GetVersion() != 0 || !own) return S_OK;
  const short version = own->GetVersion();
  if (version == -1 || version > 0)
    component->EnableMappingAdjustments();
  else if (version == 0)
    component->DisableMappingAdjustments();
  return S_OK;
}
