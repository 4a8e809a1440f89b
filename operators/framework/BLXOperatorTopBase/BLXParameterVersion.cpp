// BLXParameterVersion: version and identifier of a parameter component.
#include "BLXParameterVersion.h"

BLXParameterVersion::BLXParameterVersion(short version, const GUID* componentId)
    : BLXUtlAlgorithmVersion(componentId ? *componentId : DRXNullGuid, version),
      _version(version),
      _componentId(componentId) {}

BLXParameterVersion::~BLXParameterVersion() = default;

GUID BLXParameterVersion::GetComponentId() const {
  return _componentId ? *_componentId : DRXNullGuid;
}
