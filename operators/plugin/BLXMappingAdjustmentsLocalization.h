// BLXMappingAdjustmentsLocalization: the data-mapping localization of the
// operators whose mapping adjustments follow the stored version of their own
// parameter component. It acts only when the data-mapping component's stored
// version is 0: adjustments on when the own component's stored version is -1
// (the head) or above 0, off when it is 0. Any other data-mapping version, or
// a missing component, changes nothing. It answers 0 (S_OK) in every case.
// An operator's own localization class derives from it.
#pragma once

#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXOperatorPluginExport.h"

class BLX_OPERATOR_PLUGIN_API BLXMappingAdjustmentsLocalization : public BLXDataMappingParametersLocalization {
 public:
  HRESULT Localize(BLXDataMappingParameters* component, const BLXOperatorComponentParameters* own) override;
};
