// The global surface-offset operator's own parameter component, its version
// table and the localization of its approximation mapping.
#include "BLXGlobalSurfaceOffsetParameters.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXGlobalSurfaceOffsetIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 30;  // a stored version the table does not know
}  // namespace

const BLXGlobalSurfaceOffsetParameters::Table& BLXGlobalSurfaceOffsetParameters::VersionTable() {
  static const Table table{&GUID_BLXGlobalSurfaceOffsetParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {0, 0}},
                            {BLXVersionCondition::Only({1}), {1, 0}},
                            {BLXVersionCondition::Only({2, -1}), {1, 1}}},
                           BLXUnknownVersionPolicy::Refuse(__FILE__, kAtUnknownVersion)};
  return table;
}

BLXGlobalSurfaceOffsetParameters::BLXGlobalSurfaceOffsetParameters() : BLXPluginParameters(VersionTable()) {}

BLXGlobalSurfaceOffsetParameters::~BLXGlobalSurfaceOffsetParameters() = default;

BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization::
    BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization(bool specificApproximation, int resultConstraint,
                                                                     double toleranceLength)
    : specific_(specificApproximation), constraint_(resultConstraint), tolerance_(toleranceLength) {}

HRESULT BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization::Localize(
    BLXApproximationMappingParameters* component, const BLXOperatorComponentParameters*) {
  if (!component) return E_FAIL;
  if (component->GetVersion() != 0 || !specific_) return S_OK;
  if (constraint_ == 2) {
    component->SetChangeTolerance(true);
    component->SetTolerance(tolerance_);
  } else {
    component->SetApproximationMode(static_cast<BLXApproximationParameters::ApproximationMode>(1));
    component->SetForceEnableTolerance(true);
    component->SetChangePrecision(true);
    component->SetPrecision(tolerance_);
  }
  return S_OK;
}
