// Result-qualities component (type 4): the quality check runs only for models
// that stored version 1.
#include "BLXOperatorResultQualitiesMappingComponent.h"

#include "BLXOperatorComponentIdentifiers.h"

BLXOperatorResultQualitiesMappingComponent::BLXOperatorResultQualitiesMappingComponent()
    : BLXOperatorComponentParameters(nullptr), checkEnabled_(false) {}

BLXOperatorResultQualitiesMappingComponent::~BLXOperatorResultQualitiesMappingComponent() = default;

const GUID& BLXOperatorResultQualitiesMappingComponent::ComponentId() {
  return GUID_BLXOperatorResultQualitiesMappingComponent;
}

const GUID& BLXOperatorResultQualitiesMappingComponent::GetVersionId() const {
  return ComponentId();
}

HRESULT BLXOperatorResultQualitiesMappingComponent::AdaptParametersToCurrentVersion(
    const BLXOperatorComponentParameters*) {
  // -1 (no configuration) and 0 (first registered under the environment
  // switch) both leave the check off.
  checkEnabled_ = (GetVersion() == 1);
  return S_OK;
}
