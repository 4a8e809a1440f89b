// BLXOperatorComponentParameters: base of the versioned parameter components of
// an operator. A component has a fixed identifier and a head version; when the
// operator receives its top data the component registers itself with the
// algorithm-versioning service of the model and adapts its behaviour switches
// to the version stored for it there.
#pragma once

#include "BLXOperatorTopBaseExport.h"
#include "BLXUtlAlgorithmVersioningService.h"
#include "DRXGuid.h"
#include "DRXHostTypes.h"

class BLXOperatorComponentParametersLocalization;

class BLX_OPERATOR_TOP_BASE_API BLXOperatorComponentParameters {
 public:
  // Takes ownership of the localization (may be null).
  explicit BLXOperatorComponentParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  // Deletes the localization.
  virtual ~BLXOperatorComponentParameters();

  BLXOperatorComponentParameters(const BLXOperatorComponentParameters&) = delete;
  BLXOperatorComponentParameters& operator=(const BLXOperatorComponentParameters&) = delete;

  // The persisted identifier under which the model stores this component's version.
  virtual const GUID& GetVersionId() const = 0;

  // The stored version after registration; -1 (the head version) before.
  short GetVersion() const { return version_; }
  bool IsComponentRegistered() const { return registered_; }

  // Registers the component with the model's configuration held by the service
  // (a model without an entry takes the head version), reads back the stored
  // version and adapts the switches to it. A stored version above the head
  // version is refused with E_FAIL. The component counts as registered when
  // the result is not a failure; a failure leaves the flag as it was.
  HRESULT RegisterVersionAndProperlyAdaptParameters(BLXUtlAlgorithmVersioningService& service,
                                                    const BLXOperatorComponentParameters* ownParameters);

  // A new version object with this component's identifier and head version;
  // the caller deletes it. Null when it cannot be allocated.
  const BLXUtlAlgorithmVersion* GetAlgorithmVersion() const;

  // True when WKT_ALLOW_INVALID_APPROX_RESULT existed in the environment when
  // the library was loaded (read once).
  static bool IsInvalidApproximationResultAllowed();

 protected:
  virtual short GetHeadVersion() const = 0;
  // Sets the switches to the values of GetVersion() (-1 is the head version).
  virtual HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) = 0;

  BLXOperatorComponentParametersLocalization* Localization() const { return localization_; }
  // Called by every setter: the component no longer counts as registered until
  // the next registration.
  void ParameterHasBeenChanged() { registered_ = false; }

 private:
  // The version this component registers and reports as its algorithm version.
  short RegistrationVersion() const;

  short version_;
  bool registered_;
  BLXOperatorComponentParametersLocalization* localization_;  // owned
};
