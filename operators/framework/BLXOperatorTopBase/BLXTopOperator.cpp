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
const char* const kTopOperatorSource = "BLXTopOperator";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtComponentListsDisagree = 198;
constexpr int kAtComponentNotAdapted = 234;
constexpr int kAtNoOwnParameters = 240;
constexpr int kAtNoStoredVersion = 266;
constexpr int kAtNotAnApproximationMapping = 344;
constexpr int kAtNotACellRestructuringMapping = 387;
constexpr int kAtResultNotTaken = 413;
constexpr int kAtNoResultBody = 423;
constexpr int kAtTooManyErrorArguments = 561;
constexpr int kAtTestcaseFailed = 611;
constexpr int kAtComponentNotAttached = 641;
// Shared by two refusals in GetOperatorVersion: the caller's pointer was not null on entry, or no
// registered own component was found.
constexpr int kAtOperatorVersionRefused = 735;
constexpr int kAtNoOperatorVersion = 742;
constexpr int kAtVersionsNotEmpty = 757;
constexpr int kAtNoComponent = 765;
constexpr int kAtNoResultQualitiesMapping = 795;

// The list holds untyped pointers. The cast is valid because AttachComponentParameters converts
// each component to the base pointer before appending it; appending a derived pointer directly
// could yield a wrong address here.
BLXOperatorComponentParameters* AsComponent(void* p) {
  return static_cast<BLXOperatorComponentParameters*>(p);
}
}  // namespace

// Target of the other two constructors, so every new operator starts without components, state,
// journal or software configuration. It needs SetTopData before its parameter mappings can take
// effect.
BLXTopOperator::BLXTopOperator()
    : journal_(nullptr),
      errorClassification_(NoClassification),
      state_(nullptr),
      versioningService_(nullptr),
      attached_(false) {}

BLXTopOperator::BLXTopOperator(DRXGeoFactory_var& factory) : BLXTopOperator() {
  factory_ = factory;
}

// Copies the factory and journal only. Components, output body and state are owned by the source
// and released in its destructor, so sharing the raw pointers would release them twice. The copy
// attaches its own components at its first SetTopData.
BLXTopOperator::BLXTopOperator(const BLXTopOperator& other) : BLXTopOperator() {
  factory_ = other.factory_;
  journal_ = other.journal_;
}

// Takes over the factory and journal only; this object keeps its own components, software
// configuration, parameters and state.
BLXTopOperator& BLXTopOperator::operator=(const BLXTopOperator& other) {
  if (this != &other) {
    // The body is disposed of here and forgotten, so that the destructor does
    // not dispose of it a second time.
    DestroyBLXBody(factory_, outputBody_);
    outputBody_ = NULL_var;
    // Must follow the disposal above, which needs the factory held until now rather than the one
    // being assigned.
    factory_ = other.factory_;
    journal_ = other.journal_;
  }
  return *this;
}

BLXTopOperator::~BLXTopOperator() {
  // An output body that was never taken is disposed of.
  DestroyBLXBody(factory_, outputBody_);
  journal_ = nullptr;
  // A state that nobody collected through GetState still belongs to this object, so its reference
  // is given up here.
  if (state_) {
    state_->Release();
    state_ = nullptr;
  }
  DeleteComponents();
}

// Deletes from the last position to the first, so the own component, which SetTopData moves to
// position 1, goes after the components adapted against it. Both lists are emptied together to
// keep them parallel.
void BLXTopOperator::DeleteComponents() {
  for (int i = components_.Size(); i >= 1; --i) delete AsComponent(components_[i]);
  components_.RemoveAll();
  componentTypes_.RemoveAll();
}

// Position i in componentTypes_ describes position i in components_. Unequal sizes mean this
// pairing is broken, and lookups and attachments then refuse to work.
bool BLXTopOperator::ComponentListsAgree() const {
  return componentTypes_.Size() == components_.Size();
}

// Returns a position counted from 1; callers take 0 to mean that the type is not attached.
int BLXTopOperator::FindComponentType(int type) const {
  return componentTypes_.Locate(type);
}

// ---- factory, top data, journal --------------------------------------------------

void BLXTopOperator::SetFactory(DRXGeoFactory_var& factory) {
  factory_ = factory;
}

DRXGeoFactory_var BLXTopOperator::GetFactory() const {
  return factory_;
}

HRESULT BLXTopOperator::GetFactory(DRXGeoFactory_var& factory) const {
  factory = factory_;
  return factory ? S_OK : E_FAIL;
}

// Connects the operator to its model: takes configuration and journal, attaches the components
// once, then registers and adapts them. Call it before the parameter setters, because parameters
// stored earlier are not mapped again here.
void BLXTopOperator::SetTopData(DRXTopData* topData) {
  // With null top data the previous configuration and journal stay in force, and attachment and
  // registration still run.
  if (topData) {
    versioningService_.SetSoftwareConfiguration(topData->GetSoftwareConfiguration());
    journal_ = topData->GetJournal();
  }

  // Once attachment has succeeded, later calls skip it but register and adapt the existing
  // components again, so a changed configuration reaches them.
  if (!attached_) {
    if (SUCCEEDED(AttachOperatorComponentParameters())) {
      attached_ = true;
    } else if (!ComponentListsAgree()) {
      BLXTopBase::Assert(kTopOperatorSource, kAtComponentListsDisagree);
      return;
    }
    // Otherwise the components attached so far are registered; the next call
    // attaches again.
  }

  const int ownPosition = FindComponentType(OwnParameters);
  if (ownPosition == 0) {
    BLXTopBase::Assert(kTopOperatorSource, kAtNoOwnParameters);
    return;
  }
  // The own component comes first: the others localize against its version.
  if (ownPosition != 1) {
    // Both lists are swapped alike, or types and components would no longer match. For example,
    // data mapping, own, approximation has the own component at position 2 and becomes own, data
    // mapping, approximation.
    componentTypes_.Swap(1, ownPosition);
    components_.Swap(1, ownPosition);
  }

  const BLXOperatorComponentParameters* own = AsComponent(components_[1]);
  // Runs upwards from 1 so that the own component is registered, and its version known, before any
  // other component receives it as reference. A failing component is reported and the loop goes
  // on, so the remaining ones are still adapted.
  for (int i = 1; i <= components_.Size(); ++i) {
    BLXOperatorComponentParameters* component = AsComponent(components_[i]);
    if (component && FAILED(component->RegisterVersionAndProperlyAdaptParameters(versioningService_, own)))
      BLXTopBase::Assert(kTopOperatorSource, kAtComponentNotAdapted);
  }
}

void BLXTopOperator::GetTopData(DRXTopData& topData) const {
  topData.SetSoftwareConfiguration(GetSoftwareConfiguration());
  topData.SetJournal(GetJournal());
}

DRXSoftwareConfiguration* BLXTopOperator::GetSoftwareConfiguration() const {
  return versioningService_.GetSoftwareConfiguration();
}

DRXCGMJournalList* BLXTopOperator::GetJournal() const {
  return journal_;
}

// ---- parameters --------------------------------------------------------------------

const BLXApproximationParameters& BLXTopOperator::GetApproximationParameters() const {
  return approximationParameters_;
}

// Stores the parameters after the approximation component has adapted them to the model's version.
// If that component is not attached or not registered, they are stored as given, so the result
// depends on whether SetTopData ran first.
void BLXTopOperator::SetApproximationParameters(const BLXApproximationParameters& parameters) {
  if (BLXOperatorComponentParameters* component = GetComponentParameters(ApproximationMapping)) {
    if (auto* mapping = dynamic_cast<BLXApproximationMappingParameters*>(component)) {
      // The mapping works on a copy: the caller's object stays unchanged, and the member is
      // replaced only once the mapping has returned.
      BLXApproximationParameters mapped(parameters);
      mapping->MapToApproximationParameters(mapped);
      approximationParameters_ = mapped;
      return;
    }
    BLXTopBase::Assert(kTopOperatorSource, kAtNotAnApproximationMapping);
  }
  approximationParameters_ = parameters;
}

const BLXCellRestructuringParameters& BLXTopOperator::GetCellRestructuringParameters() const {
  return cellRestructuringParameters_;
}

// Follows the same path as SetApproximationParameters: mapped on a copy when a registered
// component exists, otherwise stored unchanged. A component of the wrong class is reported and the
// unmapped values are stored.
void BLXTopOperator::SetCellRestructuringParameters(const BLXCellRestructuringParameters& parameters) {
  if (BLXOperatorComponentParameters* component = GetComponentParameters(CellRestructuringMapping)) {
    if (auto* mapping = dynamic_cast<BLXCellRestructuringMappingParameters*>(component)) {
      BLXCellRestructuringParameters mapped(parameters);
      mapping->MapToCellRestructuringParameters(mapped);
      cellRestructuringParameters_ = mapped;
      return;
    }
    BLXTopBase::Assert(kTopOperatorSource, kAtNotACellRestructuringMapping);
  }
  cellRestructuringParameters_ = parameters;
}

const BLXBodyCountingParameters& BLXTopOperator::GetBodyCountingParameters() const {
  return bodyCountingParameters_;
}

// No component type maps these parameters, so they are stored as given for every model version.
void BLXTopOperator::SetBodyCountingParameters(const BLXBodyCountingParameters& parameters) {
  bodyCountingParameters_ = parameters;
}

// ---- output body and state ---------------------------------------------------------

BLXBody_var& BLXTopOperator::GetOutputBody() {
  return outputBody_;
}

HRESULT BLXTopOperator::GetOutputBody(BLXBody_var& body) {
  body = GetOutputBody();
  return body ? S_OK : E_FAIL;
}

// Hands the body to the caller and leaves the operator empty. The destructor then has nothing to
// dispose of, CreateResultBody accepts a new body, and a second call returns an empty handle.
BLXBody_var BLXTopOperator::GetResult() {
  BLXBody_var result = std::move(outputBody_);
  outputBody_ = NULL_var;
  return result;
}

HRESULT BLXTopOperator::GetResult(BLXBody_var& body) {
  body = GetResult();
  return body ? S_OK : E_FAIL;
}

// Moves the caller's body into the output body. On success the caller's handle is empty
// afterwards; on refusal it is untouched. The returned reference is the output body in each case,
// so after a refusal it may be the earlier result or empty.
BLXBody_var& BLXTopOperator::CreateResultBody(BLXBody_var& body) {
  if (outputBody_) {
    // The previous result was not taken: it stays, the new body stays the caller's.
    BLXTopBase::Assert(kTopOperatorSource, kAtResultNotTaken);
  } else if (!body) {
    BLXTopBase::Assert(kTopOperatorSource, kAtNoResultBody);
  } else {
    outputBody_ = std::move(body);
    body = NULL_var;
  }
  return outputBody_;
}

// Passes the reference to the caller, who must release it. The operator forgets the error, so a
// second call returns null.
DRXError* BLXTopOperator::GetState() {
  return std::exchange(state_, nullptr);
}

// Takes over the caller's reference without adding one and sets the caller's pointer to null, so
// that only one side releases it. A null error clears the state.
void BLXTopOperator::SetState(DRXError*& error) {
  if (state_) state_->Release();
  state_ = std::exchange(error, nullptr);
}

// Clears the arguments so that texts of an earlier error cannot end up in a message of the new
// class. It must therefore be called before SetErrorArguments.
void BLXTopOperator::SetErrorClassification(ErrorClassification classification) {
  errorArguments_.RemoveAll();
  errorClassification_ = classification;
}

void BLXTopOperator::SetErrorArguments(const DRXListValDRXUnicodeString& arguments) {
  errorArguments_.Resize(arguments.Size());
  for (int i = 1; i <= arguments.Size(); ++i) errorArguments_[i] = arguments[i];
}

// Kept only until the next SetState with a code, which uses it up whether or not an error results.
void BLXTopOperator::SetErrorDetail(const DRXUnicodeString& detail) {
  errorDetail_ = detail;
}

// Turns a state code into an error object and stores it. Codes above 20 need the classification,
// and optionally the arguments, set beforehand; codes up to 20 have a fixed translation and ignore
// both.
void BLXTopOperator::SetState(int code) {
  DRXError* error = nullptr;
  // The second constructor argument counts from 1 for codes above 20. Code 21 with InputErrorClass
  // gives BLXInputError(21, 1, own catalogue), and code 25 gives 5 as its second argument.
  if (code > 20) {
    const DRXString* operatorId = GetOperatorId();
    const char* ownCatalogue = operatorId ? operatorId->c_str() : nullptr;
    switch (errorClassification_) {
      // Without a classification the class of the error is unknown, so the code itself is lost and
      // the general internal error 8 is stored, as for an unknown class.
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
        // Result-quality codes come from the enumeration in BLXOperatorResultQualities and mean
        // the same for every operator, so that name replaces the operator's own catalogue. G0
        // deviation, code 21, becomes BLXInputError(21, 1, "BLXOperatorResultQualities").
        error = DRXNew<BLXInputError>(code, code - 20, "BLXOperatorResultQualities");
        break;
      default:
        error = DRXNew<BLXInternalError>(8, -1, nullptr);
        break;
    }
    // The message arguments of a classified code become the error's parameters.
    if (error && errorClassification_ != NoClassification) {
      // Too many arguments are reported and dropped as a whole, not truncated; the error itself is
      // still stored. With none, as for code 30 (missing curve reparametrization), no parameters
      // are set.
      const int count = errorArguments_.Size();
      if (count > DRXError::MaxNLSParameters)
        BLXTopBase::Assert(kTopOperatorSource, kAtTooManyErrorArguments);
      else if (count > 0)
        error->SetNLSParameters(errorArguments_);
    }
  } else {
    // Common codes are renumbered within their error class, so the two numbers usually differ:
    // code 7 becomes input error 3 and code 9 internal error 7. They carry no catalogue and -1 as
    // second argument.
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
  // The lower layer's reason goes with this state only.
  if (auto* product = dynamic_cast<BLXProductError*>(error); product && !errorDetail_.str().empty())
    product->SetDetail(errorDetail_);
  // Cleared even when no error was made, so that an old reason cannot attach itself to a later
  // state.
  errorDetail_ = DRXUnicodeString();
  // Goes to the overload that takes the pointer. For code 0 the error is still null, so this
  // releases the previous state and leaves none.
  SetState(error);
}

// ---- components --------------------------------------------------------------------

HRESULT BLXTopOperator::AttachComponentParameters(ComponentParametersTypes type,
                                                  BLXOperatorComponentParametersLocalization* localization) {
  // Each type can be attached once. This method takes over the localization on every path: it is
  // either passed to the new component or deleted, so callers must not use or delete it after a
  // failure.
  if (!ComponentListsAgree() || FindComponentType(type) != 0) {
    BLXTopBase::Assert(kTopOperatorSource, kAtComponentNotAttached);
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

  // The own and result-qualities cases have already deleted the localization in the switch;
  // leaving them out below prevents a second delete.
  if (!component) {
    // Not made (allocation failed): the localization went nowhere, and the
    // caller learns that nothing was attached.
    if (type != OwnParameters && type != ResultQualitiesMapping) delete localization;
    return E_FAIL;
  }
  // Appended only after the component exists, and always as a pair, which keeps the two lists the
  // same size.
  componentTypes_.Append(type);
  components_.Append(component);
  return S_OK;
}

// Returns null for a type that is not attached and also for a component that is attached but not
// registered. Callers thus never map or check with a component that has not yet learned its stored
// version. The operator keeps ownership.
BLXOperatorComponentParameters* BLXTopOperator::GetComponentParameters(ComponentParametersTypes type) const {
  if (!ComponentListsAgree()) return nullptr;
  const int position = FindComponentType(type);
  if (position == 0) return nullptr;
  BLXOperatorComponentParameters* component = AsComponent(components_[position]);
  return component && component->IsComponentRegistered() ? component : nullptr;
}

// ---- run frame and result qualities --------------------------------------------------

BLXUtmSupport::ReturnCode BLXTopOperator::CreateTestcase() {
  // Without a capture agent this is a normal outcome and not reported. Codes above CaptureDeclined
  // are reported but still returned, so the caller decides whether they matter.
  BLXUtmSupport* agent = BLXUtmSupportAgent::GetInterface();
  if (!agent) return BLXUtmSupport::CaptureNotActive;
  const BLXUtmSupport::ReturnCode code = agent->CreateTestcase(this, GetStoredVersion(), nullptr, nullptr);
  if (code > BLXUtmSupport::CaptureDeclined) BLXTopBase::Assert(kTopOperatorSource, kAtTestcaseFailed);
  return code;
}

// The testcase is created before start point 1 is set, so the work of capturing lies outside the
// span that PostRun closes with stop point 1.
BLXUtmSupport::ReturnCode BLXTopOperator::PreRun() {
  const BLXUtmSupport::ReturnCode code = CreateTestcase();
  BLXUtlCheckPerformanceAgent::MakeStartPoint(1);
  return code;
}

BLXUtmSupport::ReturnCode BLXTopOperator::PostRun() {
  BLXUtlCheckPerformanceAgent::MakeStopPoint(1);
  return BLXUtmSupport::CaptureDone;
}

// Returns 0 when there is nothing to check or nothing is violated, otherwise the violation code.
// It prepares classification and arguments but sets no state; passing the code to SetState creates
// the error. With an enabled G0 tolerance of 0.01 and an achieved 0.02, it returns 21 with both
// values as arguments.
int BLXTopOperator::CheckOperatorResultQualities(const BLXOperatorResultQualities& qualities) {
  if (!approximationParameters_.GetApproxEnabled()) return 0;
  BLXOperatorComponentParameters* component = GetComponentParameters(ResultQualitiesMapping);
  if (!component) {
    BLXTopBase::Assert(kTopOperatorSource, kAtNoResultQualitiesMapping);
    return 0;
  }
  auto* qualityComponent = dynamic_cast<BLXOperatorResultQualitiesMappingComponent*>(component);
  // The component enables the check only for a stored version of exactly 1, so models with other
  // versions skip it and keep their behaviour.
  if (!qualityComponent || !qualityComponent->CheckOperatorResultQualitiesEnabled()) return 0;

  DRXListValDRXUnicodeString arguments;
  // Checking synchronises the tolerance-control options of the stored parameters.
  const int code = qualities.check(approximationParameters_, arguments);
  if (code != 0) {
    // The classification comes first because setting it empties the arguments; in the reverse
    // order the limit and achieved value would be lost.
    SetErrorClassification(ResultQualityClass);
    SetErrorArguments(arguments);
  }
  return code;
}

// ---- versions ----------------------------------------------------------------------

short BLXTopOperator::GetStoredVersion() const {
  // Yields -1 until SetTopData has registered the own component, so -1 can mean a call made too
  // early.
  if (const BLXOperatorComponentParameters* own = GetComponentParameters(OwnParameters)) return own->GetVersion();
  BLXTopBase::Assert(kTopOperatorSource, kAtNoStoredVersion);
  return -1;
}

// The caller must pass a null pointer, which is filled from the own component. On failure the
// pointer keeps the value it had on entry.
HRESULT BLXTopOperator::GetOperatorVersion(const BLXUtlAlgorithmVersion*& version) const {
  if (version != nullptr) {
    // An object already given is not replaced, and the call does not pretend
    // that it now holds this operator's version.
    BLXTopBase::Assert(kTopOperatorSource, kAtOperatorVersionRefused);
    return E_FAIL;
  }
  if (const BLXOperatorComponentParameters* own = GetComponentParameters(OwnParameters))
    version = own->GetAlgorithmVersion();
  else
    BLXTopBase::Assert(kTopOperatorSource, kAtOperatorVersionRefused);
  // Covers both a missing own component and one that returned no version object.
  if (version == nullptr) {
    BLXTopBase::Assert(kTopOperatorSource, kAtNoOperatorVersion);
    return E_FAIL;
  }
  return S_OK;
}

// Collects the versions of all attached components, registered or not, into a list that must be
// empty. After a failure the entries appended so far remain in it, so the list is complete only
// with S_OK.
HRESULT BLXTopOperator::GetAllOperatorComponentVersions(DRXRawCollPV& versions) const {
  if (!versions.IsEmpty()) {
    BLXTopBase::Assert(kTopOperatorSource, kAtVersionsNotEmpty);
    return E_FAIL;
  }
  // Walks backwards, so the own component, at position 1 after SetTopData, supplies the last
  // entry.
  for (int i = components_.Size(); i >= 1; --i) {
    const BLXOperatorComponentParameters* component = AsComponent(components_[i]);
    if (!component) {
      BLXTopBase::Assert(kTopOperatorSource, kAtNoComponent);
      return E_FAIL;
    }
    const BLXUtlAlgorithmVersion* version = component->GetAlgorithmVersion();
    if (!version) {
      // A version that cannot be made leaves the list incomplete: a failure.
      return E_FAIL;
    }
    // The const is cast away only because the collection stores untyped, non-const pointers;
    // readers should treat the entries as read-only.
    versions.Append(const_cast<BLXUtlAlgorithmVersion*>(version));
  }
  return S_OK;
}

// Second name for the same query, with the same empty-list precondition and the same order of
// entries.
HRESULT BLXTopOperator::GetAllComponentParametersVersions(DRXRawCollPV& versions) const {
  return GetAllOperatorComponentVersions(versions);
}
