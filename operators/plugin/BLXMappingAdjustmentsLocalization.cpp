// The data-mapping localization that follows the own component's stored
// version for data-mapping version 0.
#include "BLXMappingAdjustmentsLocalization.h"

#include "BLXDataMappingParameters.h"

HRESULT BLXMappingAdjustmentsLocalization::Localize(BLXDataMappingParameters* component,
                                                    const BLXOperatorComponentParameters* own) {
  if (!component || component->GetVersion() != 0 || !own) return S_OK;
  const short version = own->GetVersion();
  if (version == -1 || version > 0)
    component->EnableMappingAdjustments();
  else if (version == 0)
    component->DisableMappingAdjustments();
  return S_OK;
}
