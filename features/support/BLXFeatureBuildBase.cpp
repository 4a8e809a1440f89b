// The feature framework's build base, results, feature factory and the part's
// geometry factory.
#include "BLXFeatureBuildBase.h"

#include <map>
#include <string>

#include "BLXGSMMultiSelAccessBase.h"
#include "BLXKorBody.h"
#include "BLXUtlAlgorithmVersioningService.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXError.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtCopyFactory.h"

namespace {
constexpr const char* kGeoFactoryKey = "DRXGeoFactory";

// The map is created on first use, so registrations made during static initialization work in
// whatever order the files are initialized. It is never deleted, which keeps it usable during
// static destruction as well.
std::map<GUID, std::string>& FeatureTypes() {
  static auto* types = new std::map<GUID, std::string>;
  return *types;
}

DRXBaseUnknown* CreateFeatureFactory(DRXBaseUnknown* extended) {
  return DRXNew<BLXFeatureFactory>(extended);
}
DRXFillDictionaryText("DRXFeatureContainer", BLXIFeatureFactory, CreateFeatureFactory)
}  // namespace

// The first registration of a component wins. A repeat returns false and leaves the earlier type
// name in place, as does a null or empty name.
bool BLXRegisterFeatureType(const GUID& majorComponent, const char* lateType) {
  if (!lateType || !*lateType) return false;
  return FeatureTypes().emplace(majorComponent, lateType).second;
}

// The returned text belongs to the map. It stays valid because entries are neither erased nor
// overwritten here and map nodes do not move on insertion.
const char* BLXFindFeatureType(const GUID& majorComponent) {
  auto it = FeatureTypes().find(majorComponent);
  return it == FeatureTypes().end() ? nullptr : it->second.c_str();
}

// Gives one geometry factory per part model, made on the first request and attached under a fixed
// key so that later calls find the same one. The result is null if the object leads to no model.
DRXGeoFactory* BLXGetPartGeoFactory(DRXBaseUnknown* object) {
  DRXSpecObject* spec = BLXGetSpecObject(object);
  DRXPartModel* model = spec ? spec->GetModel() : nullptr;
  if (!model) return nullptr;
  if (auto* factory = dynamic_cast<DRXGeoFactory*>(model->GetAttachment(kGeoFactoryKey))) return factory;
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory());
  model->SetAttachment(kGeoFactoryKey, factory);
  // The local handle is released on return, so the pointer relies on the model's attachment to
  // keep the factory alive.
  return factory;
}

HRESULT BLXFeatureAdditionalResults::GetResultStatus(int& state) {
  DRXSpecObject* spec = BLXGetSpecObject(GetExtendedObject());
  if (!spec) return E_FAIL;
  // Reports what the last Build recorded: 1 after a success, 0 after a failure.
  state = spec->GetResultStatus();
  return S_OK;
}

// The container, its model and the registered type are checked before anything is created, so
// those failures leave the model untouched.
HRESULT BLXFeatureFactory::CreateFeature(const GUID& majorComponent, DRXBaseUnknown_var& feature) {
  DRXSpecObject* container = BLXGetSpecObject(GetExtendedObject());
  const char* lateType = BLXFindFeatureType(majorComponent);
  if (!container || !container->GetModel() || !lateType) return E_FAIL;
  DRXSpecObject* made = container->GetModel()->CreateFeature(lateType, nullptr);
  if (!made) return E_FAIL;
  BLXIAttributeAccess_var access(static_cast<DRXBaseUnknown*>(made));
  if (!access || FAILED(access->SetDefaults())) {
    // A feature that cannot take its defaults is removed again, so the caller does not find a
    // half-initialized object in the model.
    made->Remove();
    return E_FAIL;
  }
  // The type's own defaults; their failures are the type's to report.
  if (auto* base = dynamic_cast<BLXFeatureAttributeBase*>(access.get())) base->SetSubFeatureDefaults();
  // A type whose library asks for it gives a multi-selection under the insertion object.
  if (BLXGSMMultiSelTest test = BLXFindGSMMultiSelTest(lateType); test && test(made)) {
    DRXSpecObject* multiSel = BLXMakeGSMMultiSel(made);
    if (!multiSel) return E_FAIL;
    // From here the multi-selection replaces the new feature as the object handed to the caller.
    made = multiSel;
  }
  feature = static_cast<DRXBaseUnknown*>(made);
  return S_OK;
}

HRESULT BLXCreateFeatureUnder(DRXBaseUnknown* parent, const GUID& majorComponent, DRXBaseUnknown_var& feature) {
  DRXSpecObject* spec = BLXGetSpecObject(parent);
  DRXPartModel* model = spec ? spec->GetModel() : nullptr;
  // The factory is looked up on the container holding the parent, not on the parent itself.
  BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(spec ? spec->GetContainer() : nullptr));
  if (!model || !factory) return E_FAIL;
  DRXSpecObject* insertion = model->GetInsertionObject();
  // The insertion object is model-wide state, switched to the parent only for the duration of the
  // creation.
  model->SetInsertionObject(spec);
  DRXBaseUnknown_var made;
  const HRESULT hr = factory->CreateFeature(majorComponent, made);
  // Restored before the result is examined, so a failed creation also leaves the previous
  // insertion object in effect.
  model->SetInsertionObject(insertion);
  if (FAILED(hr) || !made) return E_FAIL;
  feature = made;
  return S_OK;
}

// Destroys the bodies handed out by Make, so they must not be used after this object is gone, nor
// destroyed by the caller.
BLXBuildInputBodies::~BLXBuildInputBodies() {
  for (BLXBody_var& body : bodies_)
    if (body) DestroyBLXBody(factory_, body);
}

BLXBody_var BLXBuildInputBodies::Make(DRXBaseUnknown* object) {
  BLXBody_var body = BLXFeatureBuildBase::GetBodyFromSpecObj(object, factory_);
  // Only real bodies are recorded; an object without usable geometry gives a null body to the
  // caller.
  if (body) bodies_.push_back(body);
  return body;
}

// Runs the feature's ComputeResult and records the outcome on its spec object as a result, an
// error and a status. The body is only an intermediate, destroyed on each path once computed.
HRESULT BLXFeatureBuildBase::Build() {
  DRXBaseUnknown* feature = GetExtendedObject();
  DRXSpecObject* spec = BLXGetSpecObject(feature);
  DRXGeoFactory_var factory = BLXGetPartGeoFactory(feature);
  if (!spec || !factory) return E_FAIL;
  DRXPartModel* model = spec->GetModel();
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // Seeding with the part's recorded versions lets the computation see the versions this part
  // already uses.
  for (const auto& [component, version] : model->SoftwareConfiguration()) configuration->SetVersion(component, version);
  DRXTopData topData(configuration);
  BLXBody_var body;
  void* extra = nullptr;
  DRXError* error = ComputeResult(feature, factory, &topData, body, &extra);
  // Versions first used by this build join the part's configuration.
  auto& stored = model->SoftwareConfiguration();
  // Entries are numbered from 1. This merge comes before the error test, so versions are kept even
  // when the build fails. With A at 2 stored and A at 2, B at 1 in the configuration, only B is
  // appended.
  for (int i = 1; i <= configuration->GetEntryCount(); ++i) {
    GUID component;
    short version = 0;
    configuration->GetEntry(i, component, version);
    bool known = false;
    for (const auto& entry : stored) known = known || entry.first == component;
    if (!known) stored.emplace_back(component, version);
  }
  if (error) {
    // A failed build drops the previous result, so stale geometry is not left beside the error.
    spec->SetResult(nullptr);
    spec->SetUpdateError(error);
    spec->SetResultStatus(0);
    if (body) DestroyBLXBody(factory, body);
    return E_FAIL;
  }
  // Stays null when the body has no container; the build then still succeeds, with no result
  // geometry.
  KorBtContainer* result = nullptr;
  if (const KorBtContainer* content = BLXGetBodyContainer(body)) {
    result = new KorBtContainer;
    KorBtCopyFactory copier;
    // The result is a copy because the body is destroyed at the end of the build. A failed copy is
    // discarded and reported as an update error.
    if (!copier.copy_container(content, result).ok()) {
      KorBt_destroy_container(result);
      spec->SetResult(nullptr);
      spec->SetUpdateError(new DRXError("ResultNotKept", "BLXInternalError"));
      spec->SetResultStatus(0);
      DestroyBLXBody(factory, body);
      return E_FAIL;
    }
  }
  spec->SetResult(result);
  spec->SetUpdateError(nullptr);
  spec->SetResultStatus(1);
  if (body) DestroyBLXBody(factory, body);
  return S_OK;
}

BLXBody_var BLXFeatureBuildBase::GetBodyFromSpecObj(DRXBaseUnknown* object, DRXGeoFactory_var& factory) {
  DRXSpecObject* spec = BLXGetSpecObject(object);
  BLXBody_var body;
  if (!spec || !factory) return body;
  // Anything but a reference to a boundary cell gives a copy of its whole geometry, or a null body
  // if that is missing or empty. For a reference, only the one cell is cloned and wrapped.
  if (spec->GetKind() != DRXSpecObject::Kind::BRepRef) {
    const KorBrContainer* geometry = spec->GetGeometry();
    if (geometry && !geometry->empty()) BLXCreateBodyFromContainerCopy(factory, geometry, body);
    return body;
  }
  const KorBrEntity* cell = spec->GetCell();
  KorCgEntity* made = nullptr;
  if (auto* face = dynamic_cast<const KorBrFace*>(cell)) {
    KorBrFace* copy = face->clone();
    // The orientation is taken from the original face and put back on the shell's face after
    // creation, so the body's face matches its source.
    const unsigned char orientation = static_cast<unsigned char>(face->orientation());
    KorBrShellOptions options;
    options.orientate = false;
    KorBrShell* shell = nullptr;
    if (copy && KorBr_CreateShell(copy, shell, &options).ok() && shell) {
      shell->face(0)->set_orientation(orientation);
      made = shell;
    } else {
      // Without a shell the cloned face has no other owner. Deleting a null clone has no effect.
      delete copy;
    }
  } else if (auto* edge = dynamic_cast<const KorBrEdge*>(cell)) {
    KorArray<KorBrEdge*> edges;
    edges.append(edge->clone());
    made = new KorBrWire(edges, edge->tolerance());
  } else if (auto* vertex = dynamic_cast<const KorBrVertex*>(cell)) {
    made = vertex->clone();
  }
  // If no body could be made from the entity, it is still owned here and has to be freed. A cell
  // of another kind leaves it null and the body empty.
  if (made && FAILED(BLXCreateBodyFromEntity(factory, made, body))) delete made;
  return body;
}

BLXUtlAlgorithmVersion* BLXFeatureBuildBase::CreateVersionClassInstance(short version, const GUID& algorithm) {
  return new BLXUtlAlgorithmVersion(algorithm, version);
}

// The added reference belongs to the caller, who must release it. Null means no spec object or no
// recorded error, as after a successful Build.
DRXError* BLXFeatureBuildBase::RetrieveUpdateError(DRXBaseUnknown* feature) {
  DRXSpecObject* spec = BLXGetSpecObject(feature);
  DRXError* error = spec ? spec->GetUpdateError() : nullptr;
  if (error) error->AddRef();
  return error;
}
