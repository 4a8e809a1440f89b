// Algorithm versions and the algorithm-versioning service.
#include "BLXUtlAlgorithmVersioningService.h"

// Ties a component's version to a shared, reference-counted configuration. Constructors,
// assignment and destructor go through the one-argument SetSoftwareConfiguration, which keeps the
// counting in one place. Registering comes first; GetStoredVersion then reads back the version the
// model holds, which may differ from the one offered.
BLXUtlAlgorithmVersion::~BLXUtlAlgorithmVersion() = default;

BLXUtlAlgorithmVersioningService::BLXUtlAlgorithmVersioningService(DRXSoftwareConfiguration* configuration) {
  SetSoftwareConfiguration(configuration);
}

BLXUtlAlgorithmVersioningService::BLXUtlAlgorithmVersioningService(const BLXUtlAlgorithmVersioningService& other) {
  SetSoftwareConfiguration(other.configuration_);
}

BLXUtlAlgorithmVersioningService& BLXUtlAlgorithmVersioningService::operator=(
    const BLXUtlAlgorithmVersioningService& other) {
  if (this != &other) SetSoftwareConfiguration(other.configuration_);
  return *this;
}

BLXUtlAlgorithmVersioningService::~BLXUtlAlgorithmVersioningService() {
  SetSoftwareConfiguration(nullptr);
}

void BLXUtlAlgorithmVersioningService::SetSoftwareConfiguration(DRXSoftwareConfiguration* configuration) {
  // AddRef comes before Release so that setting the same configuration again cannot drop its last
  // reference.
  if (configuration) configuration->AddRef();
  if (configuration_) configuration_->Release();
  configuration_ = configuration;
}

HRESULT BLXUtlAlgorithmVersioningService::SetSoftwareConfiguration(DRXSoftwareConfiguration* configuration,
                                                                   const BLXUtlAlgorithmVersion* version) {
  // The configuration is taken even when the version is null and E_INVALIDARG follows.
  SetSoftwareConfiguration(configuration);
  if (!version) return E_INVALIDARG;
  if (!configuration_) return E_FAIL;
  // With 2 stored and 5 offered, the answer is S_FALSE and 2 stays.
  return configuration_->RegisterVersion(version->GetComponentId(), version->GetVersion()) ? S_OK : S_FALSE;
}

short BLXUtlAlgorithmVersioningService::GetStoredVersion(const BLXUtlAlgorithmVersion* version) const {
  if (!version || !configuration_) return -1;
  return configuration_->GetVersion(version->GetComponentId());
}
