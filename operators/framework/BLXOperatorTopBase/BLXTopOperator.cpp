// BLXTopOperator: common implementation of every operator component: output
// body hand-over, parameter mapping through the versioned components, their
// attachment and registration, run frame, result-quality check and state codes.
#include "BLXTopOperator.h"

#include <utility>

#include "BLXApproximationMappingParameters.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXDataMappingParameters.h"
#include "BLXErrors.h"
#include "BLXOpaqueOperationBehaviourParameters.h"
#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXOperatorResultQualities.h"
#include "BLXOperatorResultQualitiesMappingComponent.h"
#include "DRXAllocation.h"
#include "src/BLXTopBaseSupport.h"

DRX_IMPLEMENT_CLASS(BLXTopOperator, BLXITopologicalOperator)

namespace {
const char* const kSource = "BLXTopOperator";

BLXOperatorComponentParameters* AsComponent(void* p) {
  return static_cast<BLXOperatorComponentParameters*>(p);
}
}  // namespace

BLXTopOperator::BLXTopOperator()
    : _journal(nullptr),
      _errorClassification(NoClassification),
      _state(nullptr),
      _versioningService(nullptr),
      _attached(false) {}

BLXTopOperator::BLXTopOperator(DRXGeoFactory_var& factory) : BLXTopOperator() {
  _factory = factory;
}

BLXTopOperator::BLXTopOperator(const BLXTopOperator& other) : BLXTopOperator() {
  _factory = other._factory;
  _journal = other._journal;
}

BLXTopOperator& BLXTopOperator::operator=(const BLXTopOperator& other) {
  if (this != &other) {
    // The body is disposed of here and forgotten, so that the destructor does
    // not dispose of it a second time.
    DestroyBLXBody(_factory, _outputBody);
    _outputBody = NULL_var;
    _factory = other._factory;
    _journal = other._journal;
  }
  return *this;
}

BLXTopOperator::~BLXTopOperator() {
  // An output body that was never taken is disposed of.
  DestroyBLXBody(_factory, _outputBody);
  _journal = nullptr;
  if (_state) {
    _state->Release();
    _state = nullptr;
  }
  DeleteComponents();
}

void BLXTopOperator::DeleteComponents() {
  for (int i = _components.Size(); i >= 1; --i) delete AsComponent(_components[i]);
  _components.RemoveAll();
  _componentTypes.RemoveAll();
}

bool BLXTopOperator::ComponentListsAgree() const {
  return _componentTypes.Size() == _components.Size();
}

int BLXTopOperator::FindComponentType(int type) const {
  return _componentTypes.Locate(type);
}

// ---- factory, top data, journal --------------------------------------------------

void BLXTopOperator::SetFactory(DRXGeoFactory_var& factory) {
  _factory = factory;
}

DRXGeoFactory_var BLXTopOperator::GetFactory() const {
  return _factory;
}

HRESULT BLXTopOperator::GetFactory(DRXGeoFactory_var& factory) const {
  factory = _factory;
  return factory ? S_OK : E_FAIL;
}

void BLXTopOperator::SetTopData(DRXTopData* topData) {
  if (topData) {
    _versioningService.SetSoftwareConfiguration(topData->GetSoftwareConfiguration());
    _journal = topData->GetJournal();
  }

  if (!_attached) {
    if (SUCCEEDED(AttachOperatorComponentParameters())) {
      _attached = true;
    } else if (!ComponentListsAgree()) {
      BLXTopBase::Assert(kSource, 198);
      return;
    }
    // Otherwise the components attached so far are registered; the next call
    // attaches again.
  }

  const int ownPosition = FindComponentType(OwnParameters);
  if (ownPosition == 0) {
    BLXTopBase::Assert(kSource, 240);
    return;
  }
  // The own component comes first: the others localize against its version.
  if (ownPosition != 1) {
    _componentTypes.Swap(1, ownPosition);
    _components.Swap(1, ownPosition);
  }

  const BLXOperatorComponentParameters* own = AsComponent(_components[1]);
  for (int i = 1; i <= _components.Size(); ++i) {
    BLXOperatorComponentParameters* component = AsComponent(_components[i]);
    if (component && FAILED(component->RegisterVersionAndProperlyAdaptParameters(_versioningService, own)))
      BLXTopBase::Assert(kSource, 234);
  }
}

void BLXTopOperator::GetTopData(DRXTopData& topData) const {
  topData.SetSoftwareConfiguration(GetSoftwareConfiguration());
  topData.SetJournal(GetJournal());
}

DRXSoftwareConfiguration* BLXTopOperator::GetSoftwareConfiguration() const {
  return _versioningService.GetSoftwareConfiguration();
}

DRXCGMJournalList* BLXTopOperator::GetJournal() const {
  return _journal;
}

// ---- parameters --------------------------------------------------------------------

const BLXApproximationParameters& BLXTopOperator::GetApproximationParameters() const {
  return _approximationParameters;
}

void BLXTopOperator::SetApproximationParameters(const BLXApproximationParameters& parameters) {
  if (BLXOperatorComponentParameters* component = GetComponentParameters(ApproximationMapping)) {
    if (auto* mapping = dynamic_cast<BLXApproximationMappingParameters*>(component)) {
      BLXApproximationParameters mapped(parameters);
      mapping->MapToApproximationParameters(mapped);
      _approximationParameters = mapped;
      return;
    }
    BLXTopBase::Assert(kSource, 344);
  }
  _approximationParameters = parameters;
}

const BLXCellRestructuringParameters& BLXTopOperator::GetCellRestructuringParameters() const {
  return _cellRestructuringParameters;
}

void BLXTopOperator::SetCellRestructuringParameters(const BLXCellRestructuringParameters& parameters) {
  if (BLXOperatorComponentParameters* component = GetComponentParameters(CellRestructuringMapping)) {
    if (auto* mapping = dynamic_cast<BLXCellRestructuringMappingParameters*>(component)) {
      BLXCellRestructuringParameters mapped(parameters);
      mapping->MapToCellRestructuringParameters(mapped);
      _cellRestructuringParameters = mapped;
      return;
    }
    BLXTopBase::Assert(kSource, 387);
  }
  _cellRestructuringParameters = parameters;
}

const BLXBodyCountingParameters& BLXTopOperator::GetBodyCountingParameters() const {
  return _bodyCountingParameters;
}

void BLXTopOperator::SetBodyCountingParameters(const BLXBodyCountingParameters& parameters) {
  _bodyCountingParameters = parameters;
}

// ---- output body and state ---------------------------------------------------------

BLXBody_var& BLXTopOperator::GetOutputBody() {
  return _outputBody;
}

HRESULT BLXTopOperator::GetOutputBody(BLXBody_var& body) {
  body = GetOutputBody();
  return body ? S_OK : E_FAIL;
}

BLXBody_var BLXTopOperator::GetResult() {
  BLXBody_var result = std::move(_outputBody);
  _outputBody = NULL_var;
  return result;
}

HRESULT BLXTopOperator::GetResult(BLXBody_var& body) {
  body = GetResult();
  return body ? S_OK : E_FAIL;
}

BLXBody_var& BLXTopOperator::CreateResultBody(BLXBody_var& body) {
  if (_outputBody) {
    // The previous result was not taken: it stays, the new body stays the caller's.
    BLXTopBase::Assert(kSource, 413);
  } else if (!body) {
    BLXTopBase::Assert(kSource, 423);
  } else {
    _outputBody = std::move(body);
    body = NULL_var;
  }
  return _outputBody;
}

DRXError* BLXTopOperator::GetState() {
  return std::exchange(_state, nullptr);
}

void BLXTopOperator::SetState(DRXError*& error) {
  if (_state) _state->Release();
  _state = std::exchange(error, nullptr);
}

void BLXTopOperator::SetErrorClassification(ErrorClassification classification) {
  _errorArguments.RemoveAll();
  _errorClassification = classification;
}

void BLXTopOperator::SetErrorArguments(const DRXListValDRXUnicodeString& arguments) {
  _errorArguments.Resize(arguments.Size());
  for (int i = 1; i <= arguments.Size(); ++i) _errorArguments[i] = arguments[i];
}

void BLXTopOperator::SetState(int code) {
  DRXError* error = nullptr;
  if (code > 20) {
    const DRXString* operatorId = GetOperatorId();
    const char* ownCatalogue = operatorId ? operatorId->c_str() : nullptr;
    switch (_errorClassification) {
      case NoClassification:
        error = DRXNew<BLXInternalError>(8, -1, nullptr);
        break;
      case InputErrorClass:
        error = DRXNew<BLXInputError>(code, code - 20, ownCatalogue);
        break;
      case InternalErrorClass:
        error = DRXNew<BLXInternalError>(code, code - 20, ownCatalogue);
        break;
      case ResourceErrorClass:
        error = DRXNew<BLXResourceError>(code, code - 20, ownCatalogue);
        break;
      case ResultQualityClass:
        error = DRXNew<BLXInputError>(code, code - 20, "BLXOperatorResultQualities");
        break;
      default:
        error = DRXNew<BLXInternalError>(8, -1, nullptr);
        break;
    }
    // The message arguments of a classified code become the error's parameters.
    if (error && _errorClassification != NoClassification) {
      const int count = _errorArguments.Size();
      if (count > DRXError::MaxNLSParameters)
        BLXTopBase::Assert(kSource, 561);
      else if (count > 0)
        error->SetNLSParameters(_errorArguments);
    }
  } else {
    switch (code) {
      case 0:
        break;
      case 1:
        error = DRXNew<BLXInputError>(1, -1, nullptr);
        break;
      case 2:
        error = DRXNew<BLXInputError>(2, -1, nullptr);
        break;
      case 3:
        error = DRXNew<BLXInternalError>(1, -1, nullptr);
        break;
      case 4:
        error = DRXNew<BLXInternalError>(2, -1, nullptr);
        break;
      case 5:
        error = DRXNew<BLXInternalError>(3, -1, nullptr);
        break;
      case 6:
        error = DRXNew<BLXResourceError>(1, -1, nullptr);
        break;
      case 7:
        error = DRXNew<BLXInputError>(3, -1, nullptr);
        break;
      case 8:
        error = DRXNew<BLXInputError>(4, -1, nullptr);
        break;
      case 9:
        error = DRXNew<BLXInternalError>(7, -1, nullptr);
        break;
      default:  // 10 to 20 and negative codes
        error = DRXNew<BLXInternalError>(8, -1, nullptr);
        break;
    }
  }
  SetState(error);
}

// ---- components --------------------------------------------------------------------

HRESULT BLXTopOperator::AttachComponentParameters(ComponentParametersTypes type,
                                                  BLXOperatorComponentParametersLocalization* localization) {
  if (!ComponentListsAgree() || FindComponentType(type) != 0) {
    BLXTopBase::Assert(kSource, 641);
    delete localization;
    return E_FAIL;
  }

  BLXOperatorComponentParameters* component = nullptr;
  switch (type) {
    case OwnParameters:
      // The own and the result-qualities components take no localization: one
      // passed anyway is deleted rather than lost.
      delete localization;
      component = CreateOperatorParameters();
      break;
    case DataMapping:
      component = DRXNew<BLXDataMappingParameters>(localization);
      break;
    case ApproximationMapping:
      component = DRXNew<BLXApproximationMappingParameters>(localization);
      break;
    case CellRestructuringMapping:
      component = DRXNew<BLXCellRestructuringMappingParameters>(localization);
      break;
    case ResultQualitiesMapping:
      delete localization;
      component = DRXNew<BLXOperatorResultQualitiesMappingComponent>();
      break;
    case OpaqueOperationBehaviour:
      component = DRXNew<BLXOpaqueOperationBehaviourParameters>(localization);
      break;
    default:
      delete localization;
      return E_FAIL;
  }

  if (!component) {
    // Not made (allocation failed): the localization went nowhere, and the
    // caller learns that nothing was attached.
    if (type != OwnParameters && type != ResultQualitiesMapping) delete localization;
    return E_FAIL;
  }
  _componentTypes.Append(type);
  _components.Append(component);
  return S_OK;
}

BLXOperatorComponentParameters* BLXTopOperator::GetComponentParameters(ComponentParametersTypes type) const {
  if (!ComponentListsAgree()) return nullptr;
  const int position = FindComponentType(type);
  if (position == 0) return nullptr;
  BLXOperatorComponentParameters* component = AsComponent(_components[position]);
  return component && component->IsComponentRegistered() ? component : nullptr;
}

// ---- run frame and result qualities --------------------------------------------------

BLXUtmSupport::ReturnCode BLXTopOperator::CreateTestcase() {
  BLXUtmSupport* agent = BLXUtmSupportAgent::GetInterface();
  if (!agent) return BLXUtmSupport::CaptureNotActive;
  const BLXUtmSupport::ReturnCode code = agent->CreateTestcase(this, GetStoredVersion(), nullptr, nullptr);
  if (code > BLXUtmSupport::CaptureDeclined) BLXTopBase::Assert(kSource, 611);
  return code;
}

BLXUtmSupport::ReturnCode BLXTopOperator::PreRun() {
  const BLXUtmSupport::ReturnCode code = CreateTestcase();
  BLXUtlCheckPerformanceAgent::MakeStartPoint(1);
  return code;
}

BLXUtmSupport::ReturnCode BLXTopOperator::PostRun() {
  BLXUtlCheckPerformanceAgent::MakeStopPoint(1);
  return BLXUtmSupport::CaptureDone;
}

int BLXTopOperator::CheckOperatorResultQualities(const BLXOperatorResultQualities& qualities) {
  if (!_approximationParameters.GetApproxEnabled()) return 0;
  BLXOperatorComponentParameters* component = GetComponentParameters(ResultQualitiesMapping);
  if (!component) {
    BLXTopBase::Assert(kSource, 795);
    return 0;
  }
  auto* qualityComponent = dynamic_cast<BLXOperatorResultQualitiesMappingComponent*>(component);
  if (!qualityComponent || !qualityComponent->CheckOperatorResultQualitiesEnabled()) return 0;

  DRXListValDRXUnicodeString arguments;
  // Checking synchronises the tolerance-control options of the stored parameters.
  const int code = qualities.check(_approximationParameters, arguments);
  if (code != 0) {
    SetErrorClassification(ResultQualityClass);
    SetErrorArguments(arguments);
  }
  return code;
}

// ---- versions ----------------------------------------------------------------------

short BLXTopOperator::GetStoredVersion() const {
  if (const BLXOperatorComponentParameters* own = GetComponentParameters(OwnParameters)) return own->GetVersion();
  BLXTopBase::Assert(kSource, 266);
  return -1;
}

HRESULT BLXTopOperator::GetOperatorVersion(const BLXUtlAlgorithmVersion*& version) const {
  if (version != nullptr) {
    // An object already given is not replaced, and the call does not pretend
    // that it now holds this operator's version.
    BLXTopBase::Assert(kSource, 735);
    return E_FAIL;
  }
  if (const BLXOperatorComponentParameters* own = GetComponentParameters(OwnParameters))
    version = own->GetAlgorithmVersion();
  else
    BLXTopBase::Assert(kSource, 735);
  if (version == nullptr) {
    BLXTopBase::Assert(kSource, 742);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT BLXTopOperator::GetAllOperatorComponentVersions(DRXRawCollPV& versions) const {
  if (!versions.IsEmpty()) {
    BLXTopBase::Assert(kSource, 757);
    return E_FAIL;
  }
  for (int i = _components.Size(); i >= 1; --i) {
    const BLXOperatorComponentParameters* component = AsComponent(_components[i]);
    if (!component) {
      BLXTopBase::Assert(kSource, 765);
      return E_FAIL;
    }
    const BLXUtlAlgorithmVersion* version = component->GetAlgorithmVersion();
    if (!version) {
      // A version that cannot be made leaves the list incomplete: a failure.
      return E_FAIL;
    }
    versions.Append(const_cast<BLXUtlAlgorithmVersion*>(version));
  }
  return S_OK;
}

HRESULT BLXTopOperator::GetAllComponentParametersVersions(DRXRawCollPV& versions) const {
  return GetAllOperatorComponentVersions(versions);
}
