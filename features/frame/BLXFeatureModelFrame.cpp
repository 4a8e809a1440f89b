// The feature-model frame: registration, the validation of stored features
// and the build protocol.
#include "BLXFeatureModelFrame.h"

#include "BLXApproximationAttributeDefinition.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXFeaturePropertyBase.h"
#include "DRXPartModel.h"

// Registers feature late types with their extension creators, checks stored features against their
// attribute definitions and runs operator builds. The parts meet in registration: the validator
// defined here is handed to the modeller together with the late type. Validation settles the
// stored component versions first, because the attribute checks that follow look up tables by
// those versions. A build calls the caller's BLXOperatorBuildSteps around a single run of the
// operator, and a failure comes back as an error object.
bool BLXRegisterFeatureExtension(const char* lateType, const IID& iid, DRXCreator creator) {
  return DRXDictionary::Register(lateType, iid, creator);
}

// All three registrations are attempted, since each result is stored before the results are
// combined. A return of false can therefore leave the late type partly registered.
bool BLXRegisterFeatureLateType(const char* lateType, const GUID& majorComponent) {
  const bool known = DRXRegisterLateType(lateType, BLXValidateStoredFeature);
  const bool typed = BLXRegisterFeatureType(majorComponent, lateType);
  const bool results =
      BLXRegisterFeatureExtension(lateType, IID_BLXIAdditionalResults, BLXCreateExtension<BLXFeatureAdditionalResults>);
  return known && typed && results;
}

namespace {
// Inverts BLXStorageType by trying the definition types in order, so the first one with the stored
// type wins. On false the output is left unset and must not be read.
bool DefinitionType(DRXAttrType stored, BLXAttrDefType& type) {
  for (int t = 0; t < static_cast<int>(BLXAttrDefType::Count); ++t)
    if (BLXStorageType(static_cast<BLXAttrDefType>(t)) == stored) {
      type = static_cast<BLXAttrDefType>(t);
      return true;
    }
  return false;
}
}  // namespace

// The message is written only on failure. The object must be a feature whose attribute access
// derives from BLXFeatureAttributeBase, because the components come from that class and not from
// the interface.
bool BLXValidateStoredFeature(const DRXSpecObject& object, std::string& message) {
  if (object.GetKind() != DRXSpecObject::Kind::Feature) {
    message = "a feature type names an object that is no feature";
    return false;
  }
  BLXIAttributeAccess_var access(const_cast<DRXSpecObject*>(static_cast<const DRXSpecObject*>(&object)));
  auto* base = dynamic_cast<BLXFeatureAttributeBase*>(access.get());
  if (!base) {
    message = "the feature's type serves no attribute access";
    return false;
  }
  int count = 0;
  BLXFeatureAttributeDefinitionComponent** components = nullptr;
  if (FAILED(base->GetComponents(count, components))) {
    message = "the feature's components are missing";
    return false;
  }
  // Compares identifiers by value, as the stored ones are copies with other addresses; components
  // without an identifier are passed over.
  auto findComponent = [&](const GUID& id) -> BLXFeatureAttributeDefinitionComponent* {
    for (int i = 0; i < count; ++i)
      if (components[i]->GetComponentId() && *components[i]->GetComponentId() == id) return components[i];
    return nullptr;
  };
  // From here on failures clear this flag instead of returning, so that the components are still
  // deleted at the end.
  bool ok = true;
  for (const auto& [id, version] : object.GetComponentVersions()) {
    if (id == IID_BLXIPropertyAccess) continue;  // display properties, checked below
    BLXFeatureAttributeDefinitionComponent* c = findComponent(id);
    BLXFeatureAttributeDefinition* def = c ? c->GetDefinition() : nullptr;
    if (!def) {
      message = "a component is not the feature's";
      ok = false;
      break;
    }
    // The major number decides first and the minor only on a tie: with a head of 0.2, a stored 0.1
    // passes while 0.3 and 1.0 are refused.
    if (version.major > def->MajorHeadVersion() ||
        (version.major == def->MajorHeadVersion() && version.minor > def->MinorHeadVersion())) {
      message = std::string("component ") + def->GetComponentName() + " is newer than this build reads";
      ok = false;
      break;
    }
  }
  for (const auto& [key, value] : object.GetAttributes()) {
    // Also stops the loop when the version check above has failed, which keeps the first message.
    if (!ok) break;
    if (key.component == IID_BLXIPropertyAccess) {
      const bool scalar = key.type == DRXAttrType::Bool || key.type == DRXAttrType::Int ||
                          key.type == DRXAttrType::Double || key.type == DRXAttrType::String;
      if (!scalar || key.index >= 64 || value.numbers.size() + value.texts.size() != 1) {
        message = "a display property does not read";
        ok = false;
      }
      continue;
    }
    BLXFeatureAttributeDefinitionComponent* c = findComponent(key.component);
    BLXAttrDefType type;
    // The order matters: DefinitionType fills the type only when it succeeds. A component with a
    // stored version has passed the first loop, so its definition is known to be non-null below.
    if (!c || !object.HasComponentVersion(key.component) || !DefinitionType(key.type, type)) {
      message = "an attribute belongs to no component of the feature";
      ok = false;
      break;
    }
    const DRXComponentVersion v = object.GetComponentVersion(key.component);
    // The limit comes from the stored version and not from the head, so an attribute added in a
    // later version is refused in an older feature.
    if (key.index >= c->GetDefinition()->n_attributes(type, v.major, v.minor)) {
      message = "an attribute index lies beyond its component's table";
      ok = false;
      break;
    }
    const bool list = type == BLXAttrDefType::BoolList || type == BLXAttrDefType::IntList ||
                      type == BLXAttrDefType::DoubleList || type == BLXAttrDefType::StringList ||
                      type == BLXAttrDefType::SpecObjList || type == BLXAttrDefType::ParmList ||
                      type == BLXAttrDefType::MathList;
    const std::size_t n = value.numbers.size() + value.texts.size() + value.objects.size() + value.parms.size();
    const bool math = type == BLXAttrDefType::Math || type == BLXAttrDefType::MathList;
    // A plain scalar needs exactly one value. Math values are stored as triples of numbers, so 3
    // pass and 4 fail; an empty MathList passes, an empty Math does not.
    if ((!list && !math && n != 1) || (math && (value.numbers.size() % 3 != 0 || (!list && n == 0)))) {
      message = "an attribute holds the wrong number of values";
      ok = false;
    }
  }
  BLXDeleteComponents(count, components);
  return ok;
}

// The caller owns the returned error and must release it. Null means success.
DRXError* BLXRunOperatorBuild(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData,
                              const GUID& operationIid, BLXBody_var& result, BLXOperatorBuildSteps& steps) {
  BLXIAttributeAccess_var access(feature);
  if (!access) return new BLXInternalError(8, -1);
  DRXGeoFactory_var factory = dynamic_cast<DRXGeoFactory*>(geoFactory);
  HRESULT status = steps.ReadInputs(access, factory);
  BLXApproximationParameters approximation;
  BLXCellRestructuringParameters cells;
  // Each stage runs only while the status is good, so the first failure skips the rest and
  // surfaces in the one check before SetInputs.
  if (SUCCEEDED(status)) status = BLXApproximationMapToTopOperator(access, approximation);
  if (SUCCEEDED(status)) status = BLXCellRestructuringMapToTopOperator(access, cells);
  BLXITopologicalOperator_var op;
  DRXBaseUnknown_var operation;
  if (SUCCEEDED(status)) status = BLXCreateTopologicalOperator(operationIid, op, factory, topData);
  if (SUCCEEDED(status) && op) {
    void* out = nullptr;
    // QueryInterface hands over a reference, which DRXAdopt takes without adding another.
    if (SUCCEEDED(op->QueryInterface(operationIid, &out)) && out)
      operation = DRXAdopt(static_cast<DRXBaseUnknown*>(out));
  }
  // Tests both handles as well as the status, because a good status alone does not prove that the
  // operator serves the requested interface.
  if (FAILED(status) || !op || !operation) return new BLXInternalError(8, -1);

  steps.SetInputs(operation);
  op->SetApproximationParameters(approximation);
  op->SetCellRestructuringParameters(cells);
  const int state = op->Run();
  // Result and error are fetched before the state is judged, so a failed write further down still
  // leaves the result filled in.
  op->GetResult(result);
  DRXError* error = op->GetState();
  if (state != 0) return error ? error : new BLXInternalError(8, -1);
  if (FAILED(steps.WriteOutputs(access, operation))) {
    // The new error replaces this one, which would leak if it were not released.
    if (error) error->Release();
    return new BLXInternalError(8, -1);
  }
  return error;
}
