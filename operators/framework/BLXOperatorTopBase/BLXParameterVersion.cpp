// BLXParameterVersion: version and identifier of a parameter component.
#include "BLXParameterVersion.h"

// A null componentId is replaced before it is dereferenced, so the base receives DRXNullGuid, the
// same value GetComponentId later returns for it.
BLXParameterVersion::BLXParameterVersion(short version, const GUID* componentId)
    : BLXUtlAlgorithmVersion(componentId ? *componentId : DRXNullGuid, version),
      version_(version),
      componentId_(componentId) {}

BLXParameterVersion::~BLXParameterVersion() = default;

GUID BLXParameterVersion::GetComponentId() const {
  return componentId_ ? *componentId_ : DRXNullGuid;
}
