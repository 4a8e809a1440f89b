// Algorithm versions and the algorithm-versioning service.
//
// A component that must replay old behaviour registers its identifier with the
// model's software configuration at its current version; a model that holds no
// version for the component takes that one, a model that holds one keeps it, and
// the component then reads back the stored version.
#pragma once

#include "BLXProductServicesExport.h"
#include "DRXGuid.h"
#include "DRXHostTypes.h"
#include "DRXSoftwareConfiguration.h"

// A component identifier with a version.
class BLX_PRODUCT_SERVICES_API BLXUtlAlgorithmVersion {
 public:
  BLXUtlAlgorithmVersion() = default;
  BLXUtlAlgorithmVersion(const GUID& component, short version) : component_(component), version_(version) {}
  virtual ~BLXUtlAlgorithmVersion();

  virtual short GetVersion() const { return version_; }
  virtual GUID GetComponentId() const { return component_; }

 private:
  GUID component_{};
  short version_ = -1;
};

class BLX_PRODUCT_SERVICES_API BLXUtlAlgorithmVersioningService {
 public:
  // The service keeps one reference on its configuration (which may be null).
  explicit BLXUtlAlgorithmVersioningService(DRXSoftwareConfiguration* configuration = nullptr);
  BLXUtlAlgorithmVersioningService(const BLXUtlAlgorithmVersioningService& other);
  BLXUtlAlgorithmVersioningService& operator=(const BLXUtlAlgorithmVersioningService& other);
  ~BLXUtlAlgorithmVersioningService();

  void SetSoftwareConfiguration(DRXSoftwareConfiguration* configuration);
  // Takes `configuration` and registers the version's component at the version's
  // version when the configuration holds none for it: S_OK when registered now,
  // S_FALSE when a version was already stored, E_FAIL without a configuration,
  // E_INVALIDARG for a null version.
  HRESULT SetSoftwareConfiguration(DRXSoftwareConfiguration* configuration, const BLXUtlAlgorithmVersion* version);
  HRESULT SetSoftwareConfiguration(DRXSoftwareConfiguration* configuration, const BLXUtlAlgorithmVersion& version) {
    return SetSoftwareConfiguration(configuration, &version);
  }
  DRXSoftwareConfiguration* GetSoftwareConfiguration() const noexcept { return configuration_; }

  // The version stored for the component of `version`; -1 without a
  // configuration, without an entry, or for a null version.
  short GetStoredVersion(const BLXUtlAlgorithmVersion* version) const;
  short GetStoredVersion(const BLXUtlAlgorithmVersion& version) const { return GetStoredVersion(&version); }

 private:
  DRXSoftwareConfiguration* configuration_ = nullptr;
};
