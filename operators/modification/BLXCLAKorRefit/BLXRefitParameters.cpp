// The refit operator's own parameter component, its version table and its
// cell-restructuring localization.
#include "BLXRefitParameters.h"

#include "BLXCellRestructuringMappingParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXRefitIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 40;  // a stored version the table does not know

}  // namespace

const BLXRefitParameters::Table& BLXRefitParameters::VersionTable() {
  static const Table table{&GUID_BLXRefitParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0, 1}), {0, 0, 0, 0, 1, 1, 0}},
                            {BLXVersionCondition::Only({2}), {1, 1, 0, 1, 1, 1, 0}},
                            {BLXVersionCondition::Only({3}), {1, 1, 0, 1, 0, 1, 0}},
                            {BLXVersionCondition::Only({4}), {1, 1, 0, 1, 0, 0, 0}},
                            {BLXVersionCondition::Only({5, -1}), {1, 1, 0, 1, 0, 0, 1}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXRefitParameters::BLXRefitParameters() : BLXPluginParameters(VersionTable()) {}

BLXRefitParameters::~BLXRefitParameters() = default;

HRESULT BLXRefitCellRestructuringMappingParametersLocalization::Localize(
    BLXCellRestructuringMappingParameters* component, const BLXOperatorComponentParameters* own) {
  if (!component || !own) return E_FAIL;
  const short version = own->GetVersion();
  if (version == -1 || version > 0)
    component->DisableUsageOfSpecializedInsteadOfGenericOperator();
  else
    component->EnableUsageOfSpecializedInsteadOfGenericOperator();
  return S_OK;
}
