// BLXOperatorComponentParameters: registration of a parameter component with
// the model's versioning service, and the localization bases' destructors.
#include "BLXOperatorComponentParameters.h"

#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXOperatorResultQualitiesMappingComponent.h"
#include "BLXParameterVersion.h"
#include "DRXAllocation.h"
#include "DRXEnvironment.h"
#include "src/BLXTopBaseSupport.h"

#define DRX_GUID(name, text) BLX_OPERATOR_TOP_BASE_API DRX_GUID_DEFINE(name, text)
#include "BLXOperatorComponentIdentifiers.def"
#undef DRX_GUID

namespace {
// Read once when the library is loaded: with the variable present (whatever
// its value) the result-quality component registers version 0, so models that
// receive their first version now are never quality-checked.
const bool s_invalidApproximationResultAllowed = DRXGetEnv("WKT_ALLOW_INVALID_APPROX_RESULT") != nullptr;

const char* const kComponentParametersSource = "BLXOperatorComponentParameters";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtVersionTooNew = 145;
}  // namespace

BLXOperatorComponentParametersLocalization::~BLXOperatorComponentParametersLocalization() = default;

bool BLXOperatorComponentParameters::IsInvalidApproximationResultAllowed() {
  return s_invalidApproximationResultAllowed;
}

BLXOperatorComponentParameters::BLXOperatorComponentParameters(BLXOperatorComponentParametersLocalization* localization)
    : version_(-1), registered_(false), localization_(localization) {}

BLXOperatorComponentParameters::~BLXOperatorComponentParameters() {
  delete localization_;
}

short BLXOperatorComponentParameters::RegistrationVersion() const {
  if (s_invalidApproximationResultAllowed && dynamic_cast<const BLXOperatorResultQualitiesMappingComponent*>(this))
    return 0;
  return GetHeadVersion();
}

HRESULT BLXOperatorComponentParameters::RegisterVersionAndProperlyAdaptParameters(
    BLXUtlAlgorithmVersioningService& service, const BLXOperatorComponentParameters* ownParameters) {
  const BLXParameterVersion version(RegistrationVersion(), &GetVersionId());
  // A model without an entry for this identifier takes the version given here.
  service.SetSoftwareConfiguration(service.GetSoftwareConfiguration(), version);
  version_ = service.GetStoredVersion(version);

  HRESULT result;
  if (version_ > GetHeadVersion()) {
    // Made by newer software: this software cannot replay it.
    BLXTopBase::Assert(kComponentParametersSource, kAtVersionTooNew);
    result = E_FAIL;
  } else {
    result = AdaptParametersToCurrentVersion(ownParameters);
  }
  if (SUCCEEDED(result)) registered_ = true;
  return result;
}

const BLXUtlAlgorithmVersion* BLXOperatorComponentParameters::GetAlgorithmVersion() const {
  return DRXNew<BLXParameterVersion>(RegistrationVersion(), &GetVersionId());
}
